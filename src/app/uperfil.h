// The "Perfil de la columna" window: the figures of one column's profile, its
// most frequent values (a click on one asks for the grid filtered by it) and
// a small histogram. It only shows a profile the store has computed.
#pragma once

#include <QDialog>
#include <QString>

#include "store/uieperfil.h"

class ProfileDialog : public QDialog {
    Q_OBJECT
public:
    ProfileDialog(const ColumnProfile& profile, QWidget* parent = nullptr);

signals:
    // The user chose a frequent value of the field.
    void ValueChosen(const QString& field, const QString& value);
};
