// "Tabla de datos de la gráfica": the numbers behind a chart, one row per
// category and a bold totals row, with a copy to the clipboard as HTML and
// tab-separated text at once.
#pragma once

#include <QDialog>
#include <string>

#include "core/uietypes.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TfrmTablaDatos : public QDialog {
    Q_OBJECT
public:
    // settingsFile keeps the window's place ("Ventana.TablaDatos").
    explicit TfrmTablaDatos(const std::string& settingsFile, QWidget* parent = nullptr);

    // Fills the window; totals are shown only with conTotales and at least
    // two rows in the table (row 0 is the header).
    void Cargar(const TIETablaTexto& tabla, const std::string& titulo, const std::string& resumen,
                bool conTotales);
    // Cargar, then shown modally with its place restored and saved.
    void Mostrar(const TIETablaTexto& tabla, const std::string& titulo, const std::string& resumen,
                 bool conTotales);
    // "Copiar tabla" and Ctrl+C.
    void Copiar();

    bool TotalesVisibles() const { return totales_; }

private:
    void Dimensionar();

    std::string settingsFile_;
    TIETablaTexto tabla_;
    bool totales_ = false;
    QLabel* lblTitulo_ = nullptr;
    QLabel* lblResumen_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* btnCopiar_ = nullptr;
    QLabel* lblCopiado_ = nullptr;
};
