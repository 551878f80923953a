// "Drill-down: elegir el campo": the field the rows behind a clicked element
// are broken down by, each listed with the number of distinct values it has
// on those rows.
#pragma once

#include <QDialog>
#include <string>

#include "chart/uiechartdata.h"
#include "chart/uieruta.h"

class QLabel;
class QListWidget;
class QPushButton;

class TfrmDrillCampo : public QDialog {
    Q_OBJECT
public:
    TfrmDrillCampo(QWidget* parent, const std::string& descripcion, int64_t filas,
                   const TIEStringArray& campos, const TIEConteos& conteos);

    // The field of the selected item, or empty.
    std::string CampoElegido() const;

    // Shows the dialog with its place restored from settingsFile (and saved
    // after); true with the field only when "Desglosar" closed it.
    static bool Elegir(QWidget* parent, const std::string& settingsFile,
                       const std::string& descripcion, int64_t filas, const TIEStringArray& campos,
                       const TIEConteos& conteos, std::string& campo);

private:
    void AlCambiarSeleccion();
    void Aceptar();

    TIEStringArray listados_;  // the field of each list item
    QListWidget* lstCampos_ = nullptr;
    QPushButton* btnAceptar_ = nullptr;
};
