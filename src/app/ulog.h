// The "Registro de actividad" window: shows the activity log's lines.
#pragma once

#include <QDialog>

#include "flujo/uiebitacora.h"

class QCheckBox;
class QPlainTextEdit;
class TIEDialogosApp;

class TfrmLog : public QDialog {
    Q_OBJECT
public:
    TfrmLog(TIEBitacora& log, TIEDialogosApp& dialogs, QWidget* parent = nullptr);

    void SetLines(const std::deque<std::string>& lines);
    void AddLine(const std::string& line);
    // Fills the memo with every line of the log and brings the window up.
    void ShowLog();

private:
    void SaveAs();
    void ClearAll();
    void ShowLastLine();
    void FollowEnd();

    TIEBitacora& log_;
    TIEDialogosApp& dialogs_;
    QPlainTextEdit* memo_;
    QCheckBox* follow_;

signals:
    void Cleared();
};
