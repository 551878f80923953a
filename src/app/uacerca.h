// The About box: the program's picture, its name and build label, "Aceptar".
#pragma once

#include <QDialog>

// Shown here and in the main window's status bar.
inline constexpr const char* kBuildLabel = "Construido:261111_1715";

class TfrmAcerca : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAcerca(QWidget* parent = nullptr);
};
