// The About box: the program's picture, its name and build label, "Aceptar".
#pragma once

#include <QDialog>

class TfrmAcerca : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAcerca(QWidget* parent = nullptr);
};
