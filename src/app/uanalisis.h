// "Análisis gráfico": the window, not modal, in which the user says what to
// chart and how it should look. It edits the chart tab's definition
// directly; every change is copied at once and the chart is computed again
// or only redrawn, as the change needs.
#pragma once

#include <QDialog>

#include "chart/uiechartdata.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ChartHost;

// The chart the window configures.
class AnalysisTarget {
public:
    virtual ~AnalysisTarget() = default;
    virtual TIEChartSpec& Definition() = 0;
    // The data computed last, null when the chart has not been computed.
    virtual const TIEChartDatos* Datos() const = 0;
    // The data exists and is drawn.
    virtual bool HayGrafica() const = 0;
    // Computes from the open table and draws.
    virtual void Graficar() = 0;
    // Draws the data again (only the looks changed).
    virtual void Redibujar() = 0;
    virtual void ExportarPdf() = 0;
    virtual void VerTablaDatos() = 0;
};

class TfrmAnalisis : public QDialog {
    Q_OBJECT
public:
    TfrmAnalisis(ChartHost& host, AnalysisTarget& grafica, QWidget* parent = nullptr);

    // Fills the window from the definition and the open table.
    void Cargar();
    // Value fields, grouping, order, direction and format again, without
    // rebuilding the lists.
    void Refrescar();
    // The controls into the definition; the category limit only with
    // conLimite ("Graficar").
    void Leer(bool conLimite);
    void ActualizarEstado();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    enum TOrigen {
        orOtro,
        orCampoX,
        orCamposY,
        orAgrupar,
        orOrden,
        orDescendente,
        orResto,
        orFormato,
        orTablaDatos
    };
    void OpcionChange(TOrigen origen);
    void Graficar();
    QComboBox* Lista(const char* nombre, const char* const* nombres, int n);
    QCheckBox* Casilla(const char* nombre, const char* caption, bool checked, TOrigen origen);
    void MarcarValores(const std::vector<std::string>& campos);

    ChartHost& host_;
    AnalysisTarget& grafica_;
    bool actualizando_ = false;
    QComboBox* cmbTipoGraf_ = nullptr;
    QComboBox* cmbCampoX_ = nullptr;
    QListWidget* clbCamposY_ = nullptr;
    QComboBox* cmbAgregacion_ = nullptr;
    QComboBox* cmbOrden_ = nullptr;
    QCheckBox* chkDescendente_ = nullptr;
    QLineEdit* edtMaxCat_ = nullptr;
    QCheckBox* chkAgruparResto_ = nullptr;
    QLineEdit* edtTituloGraf_ = nullptr;
    QCheckBox* chkLeyenda_ = nullptr;
    QCheckBox* chkValores_ = nullptr;
    QCheckBox* chkRejilla_ = nullptr;
    QCheckBox* chkApilado_ = nullptr;
    QComboBox* cmbFormato_ = nullptr;
    QLineEdit* edtFormato_ = nullptr;
    QLabel* lblEjemplo_ = nullptr;
    QLabel* lblAyudaFormato_ = nullptr;
    QCheckBox* chkTablaDatos_ = nullptr;
    QPushButton* btnGraficar_ = nullptr;
    QPushButton* btnGrafPdf_ = nullptr;
    QPushButton* btnTablaDatos_ = nullptr;
};
