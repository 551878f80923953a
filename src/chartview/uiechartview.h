// The chart view on Qt Charts: turns computed chart data and its
// definition into the series, axes and legend of a QChart, finds the data
// point under the mouse and its text, and renders the chart into RGB pixels
// for the PDF and PNG files. The same routines fill the main chart and the
// charts of drill-down tabs.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <vector>

#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"

class QAbstractSeries;
class QChart;
class QGraphicsSimpleTextItem;
class QImage;

// The ten-colour palette: series by series index, pie slices by category.
QColor ColorSerie(int i);

// Decimal and thousands separators, currency symbol and layout of a locale
// (the system's by default). A locale without a currency of its own (C,
// C.UTF-8) gets the fallback symbol after the amount.
TIERegional RegionalDeLocale(const class QLocale& locale);
TIERegional RegionalDelSistema();
// The symbol for such locales: the euro unless the settings name another.
void SetFallbackCurrency(const std::string& symbol);

// What the chart was built from, kept with the chart: one entry per drawn
// series (per bar set for bars, per slice set for the pie), with the values
// and the category of each drawn point. Large series are drawn reduced, so a
// point's index in the series is not always its category.
struct TIEFuenteSerie {
    QString Nombre;
    QAbstractSeries* Serie = nullptr;
    int Conjunto = -1;            // bar set index within a bar series
    std::vector<double> Valores;  // per category
    std::vector<double> Base;     // stacked areas: the level the series starts at
    std::vector<int32_t> Puntos;  // category of each drawn point; empty: all
};

// Formats the value marks and the value axis of one chart with the chart definition it
// shows (held, not owned), and keeps what the chart was built from. A child
// of the chart named "IEFormateadorValores"; every chart has one.
class TIEFormateador : public QObject {
    Q_OBJECT
public:
    explicit TIEFormateador(QChart* chart);

    const TIEChartSpec* Definition() const { return definition_; }
    void SetDefinition(const TIEChartSpec* definition) { definition_ = definition; }
    const TIERegional& Regional() const { return regional_; }
    void SetRegional(const TIERegional& regional) { regional_ = regional; }

    // The text of a value on the axis and on the marks: FormatearValor,
    // except with fvAuto (or no definition), where the chart's own number text
    // stays.
    QString TextoMarca(double y) const;
    // The text of the highlight: always FormatearValor.
    QString TextoValor(double y) const;

    // ---- What was drawn (DibujarGrafica fills it) ----
    void Vaciar();
    TIEChartKind Tipo = ckBarras;
    bool Apilado = false;
    double AnchoBarras = 0.7;  // of a category, for the whole group
    std::vector<std::string> Categorias;
    std::vector<TIEFuenteSerie> Fuentes;
    // Value marks, placed again whenever the plot area moves.
    void CrearMarcas();
    const std::vector<QGraphicsSimpleTextItem*>& Marcas() const { return marcas_; }

    // Chart position of a drawn data point (top of a bar, vertex of a line,
    // middle of a slice at two thirds of the radius); enBase: where the bar
    // or band starts instead.
    QPointF PosicionDe(const TIEFuenteSerie& fuente, int32_t categoria, bool enBase = false) const;
    // The category of the pie slice under a chart position, or -1.
    int32_t PorcionEn(const QPointF& posicion) const;

private:
    void ColocarMarcas();

    QChart* chart_;
    const TIEChartSpec* definition_ = nullptr;
    TIERegional regional_;
    std::vector<QGraphicsSimpleTextItem*> marcas_;
    std::vector<std::pair<size_t, int32_t>> marcaDe_;  // source and category of each mark
};

TIEFormateador* FormateadorDe(QChart* chart, const TIEChartSpec* definition);

// Empties the chart and builds its series from datos and definition; nothing when
// any of the three is missing.
void DibujarGrafica(QChart* chart, const TIEChartDatos* datos, const TIEChartSpec* definition);

// Series drawn with more points than this are reduced to the first, lowest,
// highest and last value of each of kColumnasReducidas runs of categories.
constexpr int32_t kMaxPuntosSerie = 8192;
constexpr int32_t kColumnasReducidas = 2048;
// Categories of each drawn point of a series of n values.
std::vector<int32_t> PuntosReducidos(const std::vector<double>& valores);

// The nearest data point to a chart position within radio pixels: its
// category, or -1. serie, when given, receives the index of its source.
int PuntoCercano(QChart* chart, const QPointF& punto, double radio, int* serie = nullptr);
// The highlight text of the nearest point and its chart position.
bool TextoDelPunto(QChart* chart, const QPointF& punto, const TIEChartSpec* definition,
                   double radio, QString& texto, QPointF& posicion);

// The chart drawn on a white image of ancho x alto pixels, its layout made
// for ancho/escala x alto/escala so that fonts and pens grow by escala.
QImage PintarGrafica(QChart* chart, int ancho, int alto, double escala);
// The chart as RGB bytes for the PDF: at least 900 x 520 (or 900 wide with
// the height proporcion asks) times escala (1 to 6).
std::vector<uint8_t> GraficaARgb(QChart* chart, int escala, double proporcion, int& ancho,
                                 int& alto);
