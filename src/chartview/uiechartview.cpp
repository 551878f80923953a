/*
 * Draws a chart's data with Qt Charts, finds the point near a position and renders the chart to
 * pixels. DibujarGrafica clears the chart, then fills it as a pie or on axes, recording each drawn
 * series as a source in a formatter object that is a child of the chart. The value marks,
 * PuntoCercano and TextoDelPunto read those sources, so they need a drawing made before them.
 * PosicionDe maps a category to its place in the chart and must agree with how bars and slices
 * were laid out. Exporting repaints the chart at another size and then restores it.
 */
#include "chartview/uiechartview.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr QRgb kPaleta[10] = {0x2654A0, 0xD46B2B, 0x6BA34C, 0xC03C3C, 0x8C5AA4,
                              0xD0A060, 0x30A0B0, 0xA08080, 0xF0C040, 0x4080C0};
const QColor kGris(0x80, 0x80, 0x80);
// Object name under which the formatter is found again among the chart's direct children; the
// constructor sets it and each lookup must use the same one.
constexpr const char* kNombreFormateador = "IEFormateadorValores";
// Value marks beyond this many points would only blacken the chart.
constexpr size_t kMaxMarcas = 1000;
// Category labels along the axis; more categories label every k-th one.
constexpr int kMaxEtiquetas = 50;
// Pie slice labels only up to this many categories.
constexpr int kMaxEtiquetasPastel = 8;

QString Texto(const std::string& s) {
    return QString::fromStdString(s);
}

bool EnBlanco(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A blank title becomes a null QString, so that spaces alone do not pass for a title.
QString TextoSiNoBlanco(const std::string& s) {
    return EnBlanco(s) ? QString() : Texto(s);
}

bool EsSeparador(QChar c) {
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

// An axis of categories takes each label once: repeated texts get a
// different number of zero-width spaces so that they stay apart.
class TEtiquetasUnicas {
public:
    QString operator()(const QString& text) {
        QString label = text;
        // Three equal texts "A" come out as "A", "A" with one zero-width space and "A" with two,
        // which look alike but compare as different.
        while (seen_.contains(label))
            label += QChar(0x200B);
        seen_.insert(label);
        return label;
    }

private:
    QSet<QString> seen_;
};

// A step of 1, 2 or 5 times a power of ten giving about `wanted` intervals,
// and the range rounded out to it.
struct TEscala {
    double Min = 0, Max = 1, Paso = 1;
};

// wanted must be positive. For 0 to 37 with 8 intervals, raw is 4.625, mag 1 and norm 4.625, so
// the step is 5 and the range 0 to 40.
TEscala EscalaBonita(double lo, double hi, int wanted) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    if (hi < lo) std::swap(lo, hi);
    // An empty range would send log10 a zero. 0 alone becomes 0 to 1, and 50 alone becomes 45 to
    // 55.
    if (hi == lo) {
        const double extra = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= lo == 0 ? 0 : extra;
        hi += extra;
    }
    const double raw = (hi - lo) / wanted;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    TEscala e;
    e.Paso = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
    // The 1e-9 slack absorbs division noise: 0.3 / 0.1 gives slightly less than 3, and a bare
    // floor would start the axis a whole step too low.
    e.Min = std::floor(lo / e.Paso + 1e-9) * e.Paso;
    e.Max = std::ceil(hi / e.Paso - 1e-9) * e.Paso;
    return e;
}

double Finito(double v) {
    return std::isfinite(v) ? v : 0;
}

// The drawn points of one source: every category, or the reduced ones.
template <class F>
void CadaPunto(const TIEFuenteSerie& f, F&& accion) {
    // Empty Puntos means the series was not reduced, so every index of Valores is visited.
    if (f.Puntos.empty()) {
        for (size_t c = 0; c < f.Valores.size(); ++c)
            accion(static_cast<int32_t>(c));
    } else {
        for (int32_t c : f.Puntos)
            accion(c);
    }
}

size_t PuntosDibujados(const TIEFuenteSerie& f) {
    return f.Puntos.empty() ? f.Valores.size() : f.Puntos.size();
}

double ValorEn(const std::vector<double>& v, int32_t c) {
    // Reading 0 out of range is what lets an unstacked source leave Base empty.
    return c >= 0 && static_cast<size_t>(c) < v.size() ? v[static_cast<size_t>(c)] : 0;
}

}  // namespace

// ---- Palette and regional settings ----

QColor ColorSerie(int i) {
    // The colours repeat after ten, so index 12 gets colour 2; a negative index gets the first.
    return QColor(kPaleta[std::max(0, i) % 10]);
}

namespace {

std::string& FallbackCurrency() {
    static std::string symbol = TIERegional().Moneda;
    return symbol;
}

}  // namespace

void SetFallbackCurrency(const std::string& symbol) {
    // An empty symbol restores the default. RegionalDeLocale reads the value only for a locale
    // that has no currency symbol.
    FallbackCurrency() = symbol.empty() ? TIERegional().Moneda : symbol;
}

TIERegional RegionalDeLocale(const QLocale& locale) {
    TIERegional r;
    r.Decimal = locale.decimalPoint().toStdString();
    r.Miles = locale.groupSeparator().toStdString();
    const QString simbolo = locale.currencySymbol();
    if (simbolo.isEmpty()) {
        r.Moneda = FallbackCurrency();
        r.PosicionMoneda = pmDetrasEspacio;
        return r;
    }
    r.Moneda = simbolo.toStdString();
    // The layout is read off the locale's own currency texts of 1 and -1.
    const QString uno = locale.toCurrencyString(1.0);
    const int at = uno.indexOf(simbolo);
    // The symbol is in front when no digit comes before it. "1,00 €" has digits on its left and a
    // separator next to the symbol, hence pmDetrasEspacio; "€1.00" starts with it and a digit
    // follows, hence pmDelante. A symbol that is not found counts as behind.
    const bool delante = at == 0 || (at > 0 && !uno.left(at).contains(locale.zeroDigit()) &&
                                     !uno.left(at).contains(QChar('1')));
    if (delante) {
        const int after = at + static_cast<int>(simbolo.size());
        r.PosicionMoneda =
            after < uno.size() && EsSeparador(uno[after]) ? pmDelanteEspacio : pmDelante;
    } else {
        r.PosicionMoneda = at > 0 && EsSeparador(uno[at - 1]) ? pmDetrasEspacio : pmDetras;
    }
    const QString menos = locale.toCurrencyString(-1.0);
    const QString signo = locale.negativeSign();
    // Parentheses are tested first, since such a text need not hold a minus sign.
    if (menos.contains('(')) {
        r.NegativoMoneda = nmParentesis;
    } else {
        const int s = menos.indexOf(signo);
        // "-1,00 €" has the sign at 0 and "1.00-" at the end, while "$-1.00" has it between symbol
        // and number. A sign that is not found also counts as in front.
        if (s <= 0)
            r.NegativoMoneda = nmSignoDelante;
        else if (s + signo.size() >= menos.size())
            r.NegativoMoneda = nmSignoDetras;
        else
            r.NegativoMoneda = nmSignoNumero;
    }
    return r;
}

TIERegional RegionalDelSistema() {
    return RegionalDeLocale(QLocale::system());
}

// ---- The formatter and what was drawn ----

TIEFormateador::TIEFormateador(QChart* chart)
    : QObject(chart), chart_(chart), regional_(RegionalDelSistema()) {
    setObjectName(kNombreFormateador);
    // Marks are placed in chart coordinates, so they must move whenever the plot area changes, for
    // instance on a resize.
    connect(chart, &QChart::plotAreaChanged, this, &TIEFormateador::ColocarMarcas);
}

QString TIEFormateador::TextoMarca(double y) const {
    if (!definition_ || definition_->FormatoValores == fvAuto) {
        // Automatic format follows the chart's locale with nine significant digits and no
        // grouping; from 1e9 on, 'g' switches to an exponent.
        QLocale locale = chart_->locale();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(y, 'g', 9);
    }
    return TextoValor(y);
}

QString TIEFormateador::TextoValor(double y) const {
    return Texto(FormatearValor(y, definition_, regional_));
}

void TIEFormateador::Vaciar() {
    // Marks, marcaDe_ and Fuentes are emptied together, because ColocarMarcas uses marcaDe_ to
    // index Fuentes and a plot area change can call it at any time between drawings.
    for (auto* m : marcas_)
        delete m;
    marcas_.clear();
    marcaDe_.clear();
    Fuentes.clear();
    Categorias.clear();
    Apilado = false;
}

TIEFormateador* FormateadorDe(QChart* chart, const TIEChartSpec* definition) {
    // The formatter is reused from one drawing to the next, and the chart owns it as its parent;
    // only the definition is replaced. That pointer is kept, so definition has to outlive its use
    // here.
    auto* f = chart->findChild<TIEFormateador*>(kNombreFormateador, Qt::FindDirectChildrenOnly);
    if (!f) f = new TIEFormateador(chart);
    f->SetDefinition(definition);
    return f;
}

QPointF TIEFormateador::PosicionDe(const TIEFuenteSerie& f, int32_t c, bool enBase) const {
    // With enBase the result is the foot of the bar or layer: the value is left out and only Base
    // counts, which reads as 0 when empty.
    const double v = (enBase ? 0 : Finito(ValorEn(f.Valores, c))) + Finito(ValorEn(f.Base, c));
    switch (Tipo) {
        case ckPastel: {
            auto* pie = qobject_cast<QPieSeries*>(f.Serie);
            if (!pie || c < 0 || c >= pie->count()) return {};
            const QPieSlice* slice = pie->slices().at(c);
            // Pie angles run clockwise from twelve o'clock in degrees, hence sin for x and -cos
            // for y. The point lies on the slice's bisector at two thirds of the radius.
            const double a = (slice->startAngle() + slice->angleSpan() / 2) * M_PI / 180;
            const QRectF area = chart_->plotArea();
            const double r = std::min(area.width(), area.height()) * pie->pieSize() / 2;
            return area.center() + QPointF(std::sin(a), -std::cos(a)) * (r * 2 / 3);
        }
        case ckBarras:
        case ckBarrasH: {
            const double n = std::max<size_t>(1, Fuentes.size());
            // Centre of one bar inside its category's group. With two series and AnchoBarras 0.7,
            // category 3 has its bars at 3 - 0.35 + 0.175 = 2.825 and at 3.175.
            const double x = c - AnchoBarras / 2 + (f.Conjunto + 0.5) * AnchoBarras / n;
            return Tipo == ckBarras ? chart_->mapToPosition(QPointF(x, v), f.Serie)
                                    : chart_->mapToPosition(QPointF(v, x), f.Serie);
        }
        default:
            return chart_->mapToPosition(QPointF(c, v), f.Serie);
    }
}

int32_t TIEFormateador::PorcionEn(const QPointF& p) const {
    if (Fuentes.empty()) return -1;
    auto* pie = qobject_cast<QPieSeries*>(Fuentes.front().Serie);
    if (!pie) return -1;
    const QRectF area = chart_->plotArea();
    const double r = std::min(area.width(), area.height()) * pie->pieSize() / 2;
    const QPointF d = p - area.center();
    if (d.x() * d.x() + d.y() * d.y() > r * r) return -1;
    // Inverse of the angle used in PosicionDe. A point straight left of the centre gives -90,
    // which becomes 270 to fit the 0 to 360 range of the slices.
    double a = std::atan2(d.x(), -d.y()) * 180 / M_PI;
    if (a < 0) a += 360;
    const auto slices = pie->slices();
    // Each slice includes its start angle but not its end, so a shared edge belongs to one slice
    // and a slice of zero value is never hit.
    for (int i = 0; i < slices.size(); ++i)
        if (a >= slices[i]->startAngle() && a < slices[i]->startAngle() + slices[i]->angleSpan())
            return i;
    return -1;
}

void TIEFormateador::CrearMarcas() {
    // A pie carries its values in the slice labels instead.
    if (!definition_ || !definition_->Valores || Tipo == ckPastel) return;
    size_t total = 0;
    for (const auto& f : Fuentes)
        total += PuntosDibujados(f);
    // The limit covers all series together, and beyond it none is marked: three series of 400
    // points make 1200 and get no marks.
    if (total > kMaxMarcas) return;
    QFont font = chart_->font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.85));
    for (size_t k = 0; k < Fuentes.size(); ++k) {
        CadaPunto(Fuentes[k], [&](int32_t c) {
            auto* m =
                new QGraphicsSimpleTextItem(TextoMarca(ValorEn(Fuentes[k].Valores, c)), chart_);
            m->setFont(font);
            m->setZValue(100);
            marcas_.push_back(m);
            // marcas_ and marcaDe_ run in parallel: entry i names the source and category that
            // mark i belongs to.
            marcaDe_.emplace_back(k, c);
        });
    }
    // The plot area may have settled before the marks existed, so they are placed once by hand.
    ColocarMarcas();
}

void TIEFormateador::ColocarMarcas() {
    for (size_t i = 0; i < marcas_.size(); ++i) {
        const auto [k, c] = marcaDe_[i];
        const QPointF p = PosicionDe(Fuentes[k], c);
        const QRectF r = marcas_[i]->boundingRect();
        // Horizontal bars get the mark to the right of their end, centred on the bar; the other
        // types get it centred above the point.
        if (Tipo == ckBarrasH)
            marcas_[i]->setPos(p.x() + 4, p.y() - r.height() / 2);
        else
            marcas_[i]->setPos(p.x() - r.width() / 2, p.y() - r.height() - 3);
    }
}

std::vector<int32_t> PuntosReducidos(const std::vector<double>& valores) {
    const size_t n = valores.size();
    std::vector<int32_t> puntos;
    // An empty result tells CadaPunto to draw every value.
    if (n <= static_cast<size_t>(kMaxPuntosSerie)) return puntos;
    // Rounded up, so there are at most kColumnasReducidas stretches and each gives at most four
    // points.
    const size_t paso = (n + kColumnasReducidas - 1) / kColumnasReducidas;
    puntos.reserve(kColumnasReducidas * 4);
    for (size_t s = 0; s < n; s += paso) {
        const size_t e = std::min(n, s + paso);
        size_t lo = s, hi = s;
        for (size_t i = s + 1; i < e; ++i) {
            if (valores[i] < valores[lo]) lo = i;
            if (valores[i] > valores[hi]) hi = i;
        }
        // Keeping first, lowest, highest and last in index order preserves peaks and the joins
        // between stretches. The indices ascend, so comparing with the last one pushed is enough
        // to drop repeats: values 3, 3, 3 from index 0 give 0, 0, 0, 2 and leave 0 and 2.
        int32_t orden[4] = {static_cast<int32_t>(s), static_cast<int32_t>(std::min(lo, hi)),
                            static_cast<int32_t>(std::max(lo, hi)), static_cast<int32_t>(e - 1)};
        for (int32_t p : orden)
            if (puntos.empty() || puntos.back() != p) puntos.push_back(p);
    }
    return puntos;
}

// ---- Building the chart ----

namespace {

QList<QPointF> PuntosDe(const TIEFuenteSerie& f, bool conBase) {
    QList<QPointF> pts;
    pts.reserve(static_cast<qsizetype>(PuntosDibujados(f)));
    CadaPunto(f, [&](int32_t c) {
        const double base = conBase ? Finito(ValorEn(f.Base, c)) : 0;
        pts.append(QPointF(c, base + Finito(ValorEn(f.Valores, c))));
    });
    return pts;
}

QList<QPointF> BaseDe(const TIEFuenteSerie& f) {
    QList<QPointF> pts;
    pts.reserve(static_cast<qsizetype>(PuntosDibujados(f)));
    // Visits the same points as PuntosDe, so the lower edge of an area matches the upper one point
    // for point.
    CadaPunto(f, [&](int32_t c) { pts.append(QPointF(c, Finito(ValorEn(f.Base, c)))); });
    return pts;
}

void DibujarPastel(QChart* chart, TIEFormateador& fmt, const TIEChartDatos& datos,
                   const TIEChartSpec& definition) {
    // Replaces the rule of DibujarGrafica, which wants two series for a legend: a pie's legend
    // lists categories and is useful with one.
    chart->legend()->setVisible(definition.Leyenda);
    if (datos.SerieCount() == 0) return;
    const TIEChartSerie& serie = datos.Serie(0);
    auto* pie = new QPieSeries;
    pie->setName(Texto(serie.Nombre));
    const int n = datos.CategoriaCount();
    const bool etiquetas = n <= kMaxEtiquetasPastel;
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += std::max(0.0, Finito(serie.ValorEn(i)));
    // Every category gets a slice, even a negative one, drawn as zero. Slice i is therefore
    // category i, which PosicionDe and PorcionEn rely on.
    for (int i = 0; i < n; ++i)
        pie->append(Texto(datos.Categorias[static_cast<size_t>(i)]),
                    std::max(0.0, Finito(serie.ValorEn(i))));
    chart->addSeries(pie);
    const TIERegional& regional = fmt.Regional();
    for (int i = 0; i < n; ++i) {
        QPieSlice* slice = pie->slices().at(i);
        slice->setBrush(ColorSerie(i));
        slice->setPen(QPen(Qt::white, 1));
        if (!etiquetas) continue;
        const QString label = Texto(datos.Categorias[static_cast<size_t>(i)]);
        const double y = serie.ValorEn(i);
        QString texto;
        if (definition.Valores) {
            texto = label + ' ' + fmt.TextoMarca(y);
        } else {
            // Shares are taken of the positive values only: 30, 70 and -10 give 30 %, 70 % and 0
            // %. A total of zero gives 0 instead of a division by zero.
            const double pct = total > 0 ? std::max(0.0, y) * 100 / total : 0;
            texto = label + ' ' + Texto(FormatearConMascara(pct, "0.00", regional)) + '%';
        }
        slice->setLabel(texto);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelColor(Qt::black);
        slice->setLabelArmLengthFactor(0.12);
    }
    // The legend names the categories, whatever the slice labels say.
    const auto markers = chart->legend()->markers(pie);
    // Done after the slice labels, because a marker takes over its slice's label, with value or
    // percentage included.
    for (int i = 0; i < markers.size() && i < n; ++i)
        markers[i]->setLabel(Texto(datos.Categorias[static_cast<size_t>(i)]));
    TIEFuenteSerie f;
    f.Nombre = pie->name();
    f.Serie = pie;
    f.Valores = serie.ValoresY;
    fmt.Fuentes.push_back(std::move(f));
}

QCategoryAxis* EjeCategorias(const TIEChartDatos& datos, const TIEChartSpec& definition) {
    auto* eje = new QCategoryAxis;
    const int n = datos.CategoriaCount();
    eje->setStartValue(-0.5);
    // Category i sits at position i with half a unit on either side, so the first and last bars
    // fit; with no categories the range is still one unit wide.
    eje->setRange(-0.5, std::max(0, n - 1) + 0.5);
    eje->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    eje->setGridLineVisible(false);
    eje->setTitleText(TextoSiNoBlanco(definition.TituloEjeX));
    eje->setLabelsAngle(definition.Tipo != ckBarrasH && n > 8 ? -90 : 0);
    // Rounded up to respect the limit: 120 categories give 169 / 50 = 3, so every third one is
    // labelled, 40 in all.
    const int paso = std::max(1, (n + kMaxEtiquetas - 1) / kMaxEtiquetas);
    TEtiquetasUnicas unica;
    for (int i = 0; i < n; i += paso)
        eje->append(unica(Texto(datos.Categorias[static_cast<size_t>(i)])), i);
    return eje;
}

QAbstractAxis* EjeValores(const TIEChartSpec& definition, const TIEFormateador& fmt, double lo,
                          double hi) {
    const TEscala e = EscalaBonita(lo, hi, 8);
    // The quotient can fall just short of a whole number, so it is rounded and not cut.
    const int intervalos = std::max(1, static_cast<int>(std::lround((e.Max - e.Min) / e.Paso)));
    QAbstractAxis* eje;
    if (definition.FormatoValores == fvAuto) {
        auto* valor = new QValueAxis;
        valor->setRange(e.Min, e.Max);
        valor->setTickCount(intervalos + 1);
        eje = valor;
    } else {
        // A value axis cannot call the formatter, so for the other formats the rungs are entered
        // as labelled categories placed at their values.
        auto* cat = new QCategoryAxis;
        cat->setStartValue(e.Min);
        cat->setRange(e.Min, e.Max);
        cat->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // A format with few decimals can give neighbouring rungs the same text, and the axis would
        // drop the second one.
        TEtiquetasUnicas unica;
        for (int i = 0; i <= intervalos; ++i) {
            const double v = e.Min + i * e.Paso;
            // A rung within rounding error of zero is labelled as plain 0; its position keeps the
            // computed value.
            cat->append(unica(fmt.TextoMarca(std::fabs(v) < e.Paso * 1e-9 ? 0 : v)), v);
        }
        eje = cat;
    }
    eje->setGridLineVisible(definition.Rejilla);
    eje->setTitleText(TextoSiNoBlanco(definition.TituloEjeY));
    return eje;
}

void Conectar(QChart* chart, QAbstractSeries* s, QAbstractAxis* x, QAbstractAxis* y) {
    // The series has to be in the chart before axes are attached to it, and the axes must have
    // been added by then too.
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
}

void DibujarEjes(QChart* chart, TIEFormateador& fmt, const TIEChartDatos& datos,
                 const TIEChartSpec& definition) {
    const int n = datos.CategoriaCount();
    const int m = datos.SerieCount();
    const bool horizontal = definition.Tipo == ckBarrasH;
    const bool barras = definition.Tipo == ckBarras || horizontal;
    const bool area = definition.Tipo == ckArea;
    fmt.Apilado = area && definition.Apilado && m >= 2;

    // The sources first: the value range depends on them.
    std::vector<double> base(static_cast<size_t>(n), 0.0);
    for (int j = 0; j < m; ++j) {
        TIEFuenteSerie f;
        f.Nombre = Texto(datos.Serie(j).Nombre);
        f.Valores = datos.Serie(j).ValoresY;
        // Brings every series to n values, so the loops over categories below can index it
        // directly.
        f.Valores.resize(static_cast<size_t>(n), 0.0);
        if (fmt.Apilado) {
            f.Base = base;
            for (int c = 0; c < n; ++c)
                base[static_cast<size_t>(c)] += Finito(f.Valores[static_cast<size_t>(c)]);
        }
        if (barras) f.Conjunto = j;
        fmt.Fuentes.push_back(std::move(f));
    }
    // Bars and areas grow from zero, so zero must be in the range. Lines and points start from an
    // empty interval and take only their own values; if nothing fills it, it falls back to 0.
    double lo = barras || area ? 0 : HUGE_VAL, hi = barras || area ? 0 : -HUGE_VAL;
    for (const auto& f : fmt.Fuentes)
        for (int c = 0; c < n; ++c) {
            const double v = Finito(ValorEn(f.Base, c)) + Finito(f.Valores[static_cast<size_t>(c)]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (lo > hi) lo = hi = 0;

    QCategoryAxis* ejeCat = EjeCategorias(datos, definition);
    QAbstractAxis* ejeVal = EjeValores(definition, fmt, lo, hi);
    chart->addAxis(ejeCat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(ejeVal, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // Horizontal bars swap the roles: categories on the left, values along the bottom.
    QAbstractAxis* ejeX = horizontal ? ejeVal : ejeCat;
    QAbstractAxis* ejeY = horizontal ? ejeCat : ejeVal;

    if (barras) {
        QAbstractBarSeries* serie = horizontal
                                        ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                        : static_cast<QAbstractBarSeries*>(new QBarSeries);
        // Each bar is 70 % of a category with one series, 70 div n with n.
        fmt.AnchoBarras = m >= 2 ? m * (70 / m) / 100.0 : 0.7;
        serie->setBarWidth(fmt.AnchoBarras);
        for (auto& f : fmt.Fuentes) {
            auto* set = new QBarSet(f.Nombre);
            QList<qreal> valores;
            valores.reserve(n);
            for (double v : f.Valores)
                valores.append(Finito(v));
            set->append(valores);
            serie->append(set);
            // All bar sources share one series object; Conjunto tells their bars apart.
            f.Serie = serie;
        }
        Conectar(chart, serie, ejeX, ejeY);
        for (int j = 0; j < m; ++j) {
            QBarSet* set = serie->barSets().at(j);
            set->setColor(ColorSerie(j));
            set->setBorderColor(kGris);
        }
        return;
    }

    // The reduced points of stacked areas follow the top of the stack.
    std::vector<int32_t> comunes;
    // Layers must share their points: reduced one by one, the top of one layer and the bottom of
    // the next would no longer coincide.
    if (fmt.Apilado) comunes = PuntosReducidos(base);
    for (int j = 0; j < m; ++j) {
        TIEFuenteSerie& f = fmt.Fuentes[static_cast<size_t>(j)];
        f.Puntos = fmt.Apilado ? comunes : PuntosReducidos(f.Valores);
        const QColor color = ColorSerie(j);
        if (area) {
            auto* arriba = new QLineSeries;
            auto* abajo = new QLineSeries;
            arriba->replace(PuntosDe(f, true));
            abajo->replace(BaseDe(f));
            auto* s = new QAreaSeries(arriba, abajo);
            // The area series uses both lines while it exists; parenting them to it makes them go
            // when it goes.
            arriba->setParent(s);
            abajo->setParent(s);
            s->setName(f.Nombre);
            f.Serie = s;
            Conectar(chart, s, ejeX, ejeY);
            QColor relleno = color;
            // Left translucent so that grid and overlapping areas show through; unstacked areas,
            // which can cover each other, a little more so.
            relleno.setAlpha(255 - (fmt.Apilado ? 40 : 60));
            s->setBrush(relleno);
            s->setPen(QPen(kGris, 1));
            continue;
        }
        QXYSeries* s;
        if (definition.Tipo == ckPuntos) {
            auto* puntos = new QScatterSeries;
            puntos->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            puntos->setMarkerSize(8);
            s = puntos;
        } else {
            s = new QLineSeries;
        }
        s->setName(f.Nombre);
        s->replace(PuntosDe(f, false));
        f.Serie = s;
        Conectar(chart, s, ejeX, ejeY);
        s->setColor(color);
        if (auto* puntos = qobject_cast<QScatterSeries*>(s)) {
            puntos->setBorderColor(color);
        } else {
            s->setPen(QPen(color, 2));
            s->setPointsVisible(true);
            s->setMarkerSize(6);
        }
    }
}

}  // namespace

void DibujarGrafica(QChart* chart, const TIEChartDatos* datos, const TIEChartSpec* definition) {
    if (!chart || !datos || !definition) return;
    TIEFormateador* fmt = FormateadorDe(chart, definition);
    // Must come before removeAllSeries, which deletes the series that the sources point to.
    fmt->Vaciar();
    chart->removeAllSeries();
    // removeAxis hands the axis back to the caller, hence the delete. axes() returns a list of its
    // own, so removing while looping does not disturb it.
    for (QAbstractAxis* eje : chart->axes()) {
        chart->removeAxis(eje);
        delete eje;
    }
    chart->setTitle(TextoSiNoBlanco(definition->Titulo));
    chart->setBackgroundBrush(Qt::white);
    chart->setLocalizeNumbers(true);
    // Set before drawing, because TextoMarca reads the chart's locale for automatic formats.
    chart->setLocale(QLocale::system());
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setVisible(definition->Leyenda && datos->SerieCount() >= 2);
    fmt->Tipo = definition->Tipo;
    fmt->Categorias = datos->Categorias;
    if (definition->Tipo == ckPastel)
        DibujarPastel(chart, *fmt, *datos, *definition);
    else
        DibujarEjes(chart, *fmt, *datos, *definition);
    // Last, since placing a mark needs the sources, their series and the attached axes.
    fmt->CrearMarcas();
}

// ---- Nearest point and highlight text ----

int PuntoCercano(QChart* chart, const QPointF& punto, double radio, int* serie) {
    if (serie) *serie = -1;
    if (!chart) return -1;
    auto* fmt = chart->findChild<TIEFormateador*>(kNombreFormateador, Qt::FindDirectChildrenOnly);
    if (!fmt || fmt->Fuentes.empty() || chart->series().isEmpty()) return -1;
    if (fmt->Tipo == ckPastel) {
        const int32_t c = fmt->PorcionEn(punto);
        if (c >= 0 && serie) *serie = 0;
        return c;
    }
    // Distances are compared squared. The test is strict, so a point exactly radio away is not
    // found and a tie stays with the earlier one.
    double mejor = radio * radio;
    int32_t hallado = -1;
    const bool barras = fmt->Tipo == ckBarras || fmt->Tipo == ckBarrasH;
    // Half a bar in category units: 0.7 shared by two series gives 0.175.
    const double media = fmt->AnchoBarras / std::max<size_t>(1, fmt->Fuentes.size()) / 2;
    for (size_t k = 0; k < fmt->Fuentes.size(); ++k) {
        const TIEFuenteSerie& f = fmt->Fuentes[k];
        if (!f.Serie || !f.Serie->isVisible()) continue;
        CadaPunto(f, [&](int32_t c) {
            const QPointF p = fmt->PosicionDe(f, c);
            double d = (p.x() - punto.x()) * (p.x() - punto.x()) +
                       (p.y() - punto.y()) * (p.y() - punto.y());
            if (barras) {
                // Anywhere on the bar itself counts as on its point.
                const bool h = fmt->Tipo == ckBarrasH;
                const QPointF b = fmt->PosicionDe(f, c, true);
                // The half width in pixels depends on the current scale, so it is measured by
                // mapping two points that lie media apart.
                const QPointF lado = h ? chart->mapToPosition(QPointF(0, c + media), f.Serie) -
                                             chart->mapToPosition(QPointF(0, c), f.Serie)
                                       : chart->mapToPosition(QPointF(c + media, 0), f.Serie) -
                                             chart->mapToPosition(QPointF(c, 0), f.Serie);
                const double w = std::fabs(h ? lado.y() : lado.x());
                const QRectF rect =
                    h ? QRectF(QPointF(b.x(), p.y() - w), QPointF(p.x(), p.y() + w))
                      : QRectF(QPointF(p.x() - w, p.y()), QPointF(p.x() + w, b.y()));
                // A negative bar has its foot on the other side of its end, which turns the
                // rectangle inside out until normalized.
                if (rect.normalized().contains(punto)) d = 0;
            }
            // The second test admits an exact hit when radio is 0, where d < mejor cannot hold.
            if (d < mejor || (d == 0 && hallado < 0)) {
                mejor = d;
                hallado = c;
                if (serie) *serie = static_cast<int>(k);
            }
        });
    }
    return hallado;
}

bool TextoDelPunto(QChart* chart, const QPointF& punto, const TIEChartSpec* definition,
                   double radio, QString& texto, QPointF& posicion) {
    int k = -1;
    const int c = PuntoCercano(chart, punto, radio, &k);
    // On false, texto and posicion are left as the caller passed them.
    if (c < 0 || k < 0) return false;
    // Not null here: PuntoCercano could only report a hit after finding the formatter by the same
    // lookup.
    auto* fmt = chart->findChild<TIEFormateador*>(kNombreFormateador, Qt::FindDirectChildrenOnly);
    const TIEFuenteSerie& f = fmt->Fuentes[static_cast<size_t>(k)];
    const QString valor = Texto(FormatearValor(ValorEn(f.Valores, c), definition, fmt->Regional()));
    const QString label = static_cast<size_t>(c) < fmt->Categorias.size()
                              ? Texto(fmt->Categorias[static_cast<size_t>(c)])
                              : QString();
    texto = label.isEmpty() ? valor : label + ":  " + valor;
    // The series name is added only where there is a choice of series, as in "Ventas · Norte:
    // 1.234".
    if (fmt->Fuentes.size() > 1 && !f.Nombre.trimmed().isEmpty())
        texto = f.Nombre + QString::fromUtf8(" · ") + texto;
    posicion = fmt->PosicionDe(f, c);
    // A position far outside any view is replaced by the one asked about, which keeps the
    // highlight near the pointer.
    if (std::fabs(posicion.x()) > 100000 || std::fabs(posicion.y()) > 100000) posicion = punto;
    return true;
}

// ---- Rendering ----

QImage PintarGrafica(QChart* chart, int ancho, int alto, double escala) {
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    imagen.fill(Qt::white);
    std::unique_ptr<QGraphicsScene> temporal;
    // Rendering goes through a scene, so a chart without one is lent a temporary scene.
    if (!chart->scene()) {
        temporal = std::make_unique<QGraphicsScene>();
        temporal->addItem(chart);
    }
    const QSizeF antes = chart->size();
    const QBrush fondo = chart->backgroundBrush();
    chart->setBackgroundBrush(Qt::white);
    // The chart is laid out at the unscaled size and enlarged while painting, so text and lines
    // grow with the image: 1800 pixels at escala 2 show a chart 900 wide. escala must be above 0.
    chart->resize(ancho / escala, alto / escala);
    // A resize leaves the layout for later; activating it now makes the picture use the new size.
    if (chart->layout()) chart->layout()->activate();
    {
        // The inner block ends the painter before imagen is returned.
        QPainter painter(&imagen);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        chart->scene()->render(&painter, QRectF(0, 0, ancho, alto),
                               chart->mapRectToScene(QRectF(QPointF(0, 0), chart->size())));
    }
    chart->setBackgroundBrush(fondo);
    chart->resize(antes);
    if (chart->layout()) chart->layout()->activate();
    // A scene deletes its items, so the chart is taken out before temporal goes.
    if (temporal) temporal->removeItem(chart);
    return imagen;
}

std::vector<uint8_t> GraficaARgb(QChart* chart, int escala, double proporcion, int& ancho,
                                 int& alto) {
    escala = std::clamp(escala, 1, 6);
    const QSizeF tam = chart ? chart->size() : QSizeF();
    ancho = std::max(static_cast<int>(tam.width()), 900) * escala;
    alto = std::max(static_cast<int>(tam.height()), 520) * escala;
    // proporcion is height over width. With 0.5 and escala 2 the image is 1800 by 900; very flat
    // ratios are held at half the usual minimum height, here 520.
    if (proporcion > 0) {
        ancho = 900 * escala;
        alto = std::max(520 * escala / 2, static_cast<int>(std::lround(proporcion * ancho)));
    }
    // ancho and alto are already written when this throws, so the caller should not read them as a
    // valid size.
    if (!chart || ancho < 1 || alto < 1)
        throw EIEError("La gráfica no tiene tamaño; muéstrela antes de exportarla.");
    const QImage imagen = PintarGrafica(chart, ancho, alto, escala);
    // Three bytes per pixel in R, G, B order, top row first, with no padding between rows.
    std::vector<uint8_t> rgb(static_cast<size_t>(ancho) * static_cast<size_t>(alto) * 3);
    // Painting into 32-bit pixels is many times faster than into 24-bit ones;
    // the bytes are taken out here.
    uint8_t* out = rgb.data();
    for (int y = 0; y < alto; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
        for (int x = 0; x < ancho; ++x) {
            *out++ = static_cast<uint8_t>(qRed(line[x]));
            *out++ = static_cast<uint8_t>(qGreen(line[x]));
            *out++ = static_cast<uint8_t>(qBlue(line[x]));
        }
    }
    return rgb;
}
