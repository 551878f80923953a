// The chart view, checked on the pixels of charts rendered offscreen and on
// the series, axes and legend it builds.
#include <QAreaSeries>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QtTest>

#include "chartview/uiechartview.h"
#include "chartview/uievistagrafica.h"

namespace {

// Data by hand: categories and one row of values per series.
std::unique_ptr<TIEChartDatos> Datos(
    const std::vector<std::string>& categorias,
    const std::vector<std::pair<std::string, std::vector<double>>>& series) {
    auto d = std::make_unique<TIEChartDatos>();
    d->Categorias = categorias;
    for (const auto& [nombre, valores] : series) {
        TIEChartSerie& s = d->AgregarSerie(nombre);
        // Sizes the series to the categories first, because the loop writes by index. A series may
        // have fewer values than there are categories, but not more.
        s.Redimensionar(categorias.size());
        for (size_t i = 0; i < valores.size(); ++i) {
            s.ValoresY[i] = valores[i];
            // Kept in step by hand, as no calculation runs on this data.
            s.Total += valores[i];
        }
    }
    d->FilasLeidas = static_cast<int32_t>(categorias.size());
    return d;
}

std::vector<std::string> Nombres(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("Cat " + std::to_string(i + 1));
    return v;
}

// A chart laid out at the size it is rendered at, so that positions taken
// from it match the image.
struct TGrafica {
    TIEVistaGrafica vista;
    TIEChartSpec definition;
    // Kept here so that the data outlives Dibujar, since tests go on asking the chart for
    // positions and texts after it was drawn.
    std::unique_ptr<TIEChartDatos> datos;

    TGrafica() {
        vista.resize(900, 520);
        // A child widget counts as visible only while its window is shown, and the highlight tests
        // check the panel's visibility.
        vista.show();
        // Without a title there is less text on the image, which the search for near-black pixels
        // on the pie relies on.
        definition.Titulo.clear();
    }
    QChart* Chart() { return vista.chart(); }
    QImage Dibujar(std::unique_ptr<TIEChartDatos> d) {
        datos = std::move(d);
        vista.SetDefinition(&definition);
        DibujarGrafica(Chart(), datos.get(), &definition);
        // Runs the pending layout events before painting, so the image and the positions read
        // later come from the same layout.
        QCoreApplication::processEvents();
        // Painted at the size of the view, so a chart position can be used directly as a pixel
        // position.
        return PintarGrafica(Chart(), 900, 520, 1);
    }
    // Can be called before Dibujar, and a regional setting made through it still applies when the
    // chart is drawn.
    TIEFormateador* Fmt() { return FormateadorDe(Chart(), &definition); }
    // Uses the axes of the first series, so something must have been drawn. Category i stands at x
    // = i, and fractions fall between categories.
    QPointF Posicion(double x, double y) {
        return Chart()->mapToPosition(QPointF(x, y), Chart()->series().first());
    }
};

// Compares each channel on its own and ignores alpha. The default tolerance leaves room for
// blending; exact palette colours are searched with 6.
bool Cerca(QColor a, QColor b, int tol = 12) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// Colour c drawn with alpha over white.
QColor SobreBlanco(QColor c, int alpha) {
    // For example, a channel of 38 at alpha 215 gives (38 * 215 + 255 * 40) / 255 = 72.
    auto mix = [&](int v) { return (v * alpha + 255 * (255 - alpha)) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Left and right columns of the pixels of colour c on one image row.
std::pair<int, int> Tramo(const QImage& img, int y, QColor c, int from = 0, int to = -1) {
    // A negative end means the right edge of the image. The result runs from the first to the last
    // match and includes gaps, so callers narrow the range to one bar. Without a match both ends
    // are -1.
    if (to < 0) to = img.width() - 1;
    int lo = -1, hi = -1;
    for (int x = from; x <= to; ++x)
        if (Cerca(img.pixelColor(x, y), c, 6)) {
            if (lo < 0) lo = x;
            hi = x;
        }
    return {lo, hi};
}

// Topmost row holding colour c.
QPoint Cima(const QImage& img, QColor c) {
    // Scans row by row from the top, so it returns the leftmost pixel of the highest row that
    // holds the colour, or -1, -1 if there is none.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Cerca(img.pixelColor(x, y), c, 6)) return {x, y};
    return {-1, -1};
}

int Oscuros(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // All three channels must be dark, so the first palette colour, with green at 84 and
            // blue at 160, is not taken for text.
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++n;
        }
    return n;
}

}  // namespace

// QtTest runs each private slot as a test, so a new test has to be declared here to be run.
// Q_OBJECT is also why the generated moc file is included at the end.
class TestChartView : public QObject {
    Q_OBJECT
private slots:
    void PaletteAndFormatterObject();
    void TallestBarIsTheLargestCategoryInTheFirstColour();
    void BarsOfSeveralSeriesStandSideBySide();
    void PieLabelsUpToEightCategories();
    void StackedAreasCoverEachOther();
    void CategoryLabelsTurnPastEightCategories();
    void LegendRules();
    void AutoFormatKeepsTheChartsOwnAxis();
    void HighlightTextAndPosition();
    void HighlightPanelFollowsTheMouse();
    void RenderSizes();
    void LargeSeriesAreDrawnReduced();
    void NothingToDrawIsANoOp();
    void LocalesGiveTheirStyleAndACurrencyAlways();
};

void TestChartView::PaletteAndFormatterObject() {
    QCOMPARE(ColorSerie(0), QColor(0x26, 0x54, 0xA0));
    QCOMPARE(ColorSerie(3), QColor(0xC0, 0x3C, 0x3C));
    // The palette repeats after ten colours, and a negative index gives the first one.
    QCOMPARE(ColorSerie(13), ColorSerie(3));
    QCOMPARE(ColorSerie(-4), ColorSerie(0));
    QChart chart;
    TIEChartSpec a, b;
    TIEFormateador* f = FormateadorDe(&chart, &a);
    QCOMPARE(f->objectName(), QString("IEFormateadorValores"));
    QCOMPARE(FormateadorDe(&chart, &b), f);
    QCOMPARE(f->Definition(), &b);
    QCOMPARE(chart.findChildren<TIEFormateador*>().size(), 1);
}

void TestChartView::TallestBarIsTheLargestCategoryInTheFirstColour() {
    TGrafica g;
    const QImage img =
        g.Dibujar(Datos({"Norte", "Sur", "Este", "Oeste"}, {{"Ventas", {5, 12, 7, 3}}}));
    const QPoint top = Cima(img, ColorSerie(0));
    QVERIFY(top.x() >= 0);
    // The highest pixel of the first colour stands over "Sur".
    int nearest = -1;
    // top is the left end of the bar's upper edge, not its centre. At 70 % of a category wide the
    // bar reaches 0.35 of a category to the left, still nearer to its own centre than to the next.
    double best = 1e9;
    for (int i = 0; i < 4; ++i) {
        const double d = std::fabs(g.Posicion(i, 0).x() - top.x());
        if (d < best) best = d, nearest = i;
    }
    QCOMPARE(nearest, 1);
    // Ties the drawn height to the axis: the bar must end where the value 12 is, within two
    // pixels.
    QVERIFY(std::fabs(top.y() - g.Posicion(1, 12).y()) <= 2);
    // One series: 70 % of a category wide.
    const double spacing = g.Posicion(1, 0).x() - g.Posicion(0, 0).x();
    // Measured at value 6, halfway up the bar. "Este", with 7, also reaches that height in the
    // same colour, so the search stays between 0.5 and 1.5.
    const auto [lo, hi] =
        Tramo(img, static_cast<int>(g.Posicion(1, 6).y()), ColorSerie(0),
              static_cast<int>(g.Posicion(0.5, 0).x()), static_cast<int>(g.Posicion(1.5, 0).x()));
    // Both ends are part of the bar, hence the + 1.
    QVERIFY(std::fabs((hi - lo + 1) - 0.7 * spacing) <= 3);
}

void TestChartView::BarsOfSeveralSeriesStandSideBySide() {
    // Bar width and offset of each series, in percent of a category.
    struct Case {
        int series;
        double width;
        std::vector<double> offsets;
    };
    // The series share 70 % of a category: 70 / 2 = 35 each, or 23 when three share it. Centres
    // lie one bar width apart, placed evenly around the category's position.
    const Case cases[] = {{2, 35, {-17.5, 17.5}}, {3, 23, {-23, 0, 23}}};
    for (const Case& c : cases) {
        TGrafica g;
        std::vector<std::pair<std::string, std::vector<double>>> series;
        for (int j = 0; j < c.series; ++j)
            series.push_back({"S" + std::to_string(j), {10, 10}});
        const QImage img = g.Dibujar(Datos({"A", "B"}, series));
        const double spacing = g.Posicion(1, 0).x() - g.Posicion(0, 0).x();
        const double centre = g.Posicion(0, 0).x();
        // Half the height of the bars, which all have the value 10, so each of them crosses this
        // row.
        const int y = static_cast<int>(g.Posicion(0, 5).y());
        int previousRight = -1;
        for (int j = 0; j < c.series; ++j) {
            // The range is one category around "A", because the bar of the same series over "B"
            // has the same colour.
            const auto [lo, hi] =
                Tramo(img, y, ColorSerie(j), static_cast<int>(centre - spacing / 2),
                      static_cast<int>(centre + spacing / 2));
            QVERIFY2(lo >= 0, qPrintable(QString("series %1 of %2").arg(j).arg(c.series)));
            QVERIFY(lo > previousRight);  // side by side, left to right
            previousRight = hi;
            QVERIFY(std::fabs((hi - lo + 1) - c.width / 100 * spacing) <= 3);
            const double mid = (lo + hi) / 2.0;
            QVERIFY(std::fabs(mid - (centre + c.offsets[static_cast<size_t>(j)] / 100 * spacing)) <=
                    3);
        }
    }
}

void TestChartView::PieLabelsUpToEightCategories() {
    // The two sides of the limit: eight slices still carry labels, nine do not.
    for (int n : {8, 9}) {
        TGrafica g;
        g.definition.Tipo = ckPastel;
        // Legend text would add dark pixels and spoil the count below.
        g.definition.Leyenda = false;
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
            values.push_back(i + 1);
        const QImage img = g.Dibujar(Datos(Nombres(n), {{"Importe", values}}));
        auto* pie = qobject_cast<QPieSeries*>(g.Chart()->series().first());
        QVERIFY(pie);
        QCOMPARE(pie->count(), n);
        // A pie takes its colours by category, where the other charts take them by series.
        QCOMPARE(pie->slices().at(0)->brush().color(), ColorSerie(0));
        QCOMPARE(pie->slices().at(n - 1)->brush().color(), ColorSerie(n - 1));
        // Text is the only near-black ink on a pie without legend and title.
        if (n == 8) {
            QVERIFY(pie->slices().at(0)->isLabelVisible());
            QVERIFY(pie->slices().at(0)->label().startsWith("Cat 1 "));
            QVERIFY(pie->slices().at(0)->label().endsWith("%"));
            // Checks the painted image as well as the property, as a label could be marked visible
            // and still not be drawn.
            QVERIFY(Oscuros(img) > 50);
        } else {
            QVERIFY(!pie->slices().at(0)->isLabelVisible());
            QCOMPARE(Oscuros(img), 0);
        }
    }
}

void TestChartView::StackedAreasCoverEachOther() {
    TGrafica g;
    g.definition.Tipo = ckArea;
    g.definition.Apilado = true;
    const QImage img = g.Dibujar(Datos({"A", "B", "C"}, {{"Uno", {4, 4, 4}}, {"Dos", {2, 2, 2}}}));
    QCOMPARE(g.Chart()->series().size(), 2);
    // Two entries for two areas: whatever lines an area is built from must not show up in the
    // legend.
    const auto markers = g.Chart()->legend()->markers();
    QCOMPARE(markers.size(), 2);
    QCOMPARE(markers[0]->label(), QString("Uno"));
    QCOMPARE(markers[1]->label(), QString("Dos"));
    QVERIFY(g.Chart()->legend()->isVisible());
    // The second band lies on top of the first, each in its own colour.
    const int x = static_cast<int>(g.Posicion(1, 0).x());
    // The values are the same in every category, so a few pixels to the side the bands have the
    // same height. The first band covers 0 to 4 and the second 4 to 6, which puts 2, 5 and 6.6 in
    // the first, the second and above both.
    const QColor low = img.pixelColor(x + 7, static_cast<int>(g.Posicion(1, 2).y()));
    const QColor high = img.pixelColor(x + 7, static_cast<int>(g.Posicion(1, 5).y()));
    // Each band matches its own colour over white alone, which shows that the stacked areas do not
    // overlap.
    QVERIFY2(Cerca(low, SobreBlanco(ColorSerie(0), 215)), qPrintable(low.name()));
    QVERIFY2(Cerca(high, SobreBlanco(ColorSerie(1), 215)), qPrintable(high.name()));
    const QColor above = img.pixelColor(x + 7, static_cast<int>(g.Posicion(1, 6.6).y()));
    QVERIFY(Cerca(above, Qt::white, 20));

    // Without stacking both areas start at zero: the second covers the
    // first below its own top.
    TGrafica plain;
    plain.definition.Tipo = ckArea;
    const QImage img2 =
        plain.Dibujar(Datos({"A", "B", "C"}, {{"Uno", {4, 4, 4}}, {"Dos", {2, 2, 2}}}));
    const int x2 = static_cast<int>(plain.Posicion(1, 0).x());
    // At value 1 both areas are present, at 3 only the first, as the second ends at 2.
    const QColor overlap = img2.pixelColor(x2 + 7, static_cast<int>(plain.Posicion(1, 1).y()));
    const QColor firstOnly = img2.pixelColor(x2 + 7, static_cast<int>(plain.Posicion(1, 3).y()));
    QVERIFY2(Cerca(firstOnly, SobreBlanco(ColorSerie(0), 195)), qPrintable(firstOnly.name()));
    QVERIFY(!Cerca(overlap, firstOnly, 20));
    // The overlap is neither the first colour alone nor the second over white: the areas are
    // translucent and mix.
    QVERIFY(!Cerca(overlap, SobreBlanco(ColorSerie(1), 195), 10));

    // Bars ignore stacking.
    TGrafica bars;
    bars.definition.Apilado = true;
    bars.Dibujar(Datos({"A"}, {{"Uno", {4}}, {"Dos", {2}}}));
    // The width is the usual share of a category, and the second series has no base values to
    // start from, so both bars rise from zero.
    QCOMPARE(bars.Fmt()->AnchoBarras, 0.7);
    QVERIFY(bars.Fmt()->Fuentes[1].Base.empty());
}

void TestChartView::CategoryLabelsTurnPastEightCategories() {
    struct Case {
        TIEChartKind kind;
        int categories;
        qreal angle;
    };
    // Eight and nine categories are the two sides of the limit. Horizontal bars list their
    // categories down the vertical axis, where labels stay level even with 30 of them.
    const Case cases[] = {
        {ckLineas, 8, 0}, {ckLineas, 9, -90}, {ckBarras, 30, -90}, {ckBarrasH, 30, 0}};
    for (const Case& c : cases) {
        TGrafica g;
        g.definition.Tipo = c.kind;
        g.Dibujar(Datos(Nombres(c.categories), {{"V", std::vector<double>(c.categories, 1)}}));
        // Horizontal bars swap the axes, so their categories are looked up on the vertical one.
        const Qt::Orientation o = c.kind == ckBarrasH ? Qt::Vertical : Qt::Horizontal;
        auto* axis = qobject_cast<QCategoryAxis*>(g.Chart()->axes(o).first());
        QVERIFY(axis);
        QCOMPARE(axis->labelsAngle(), c.angle);
        QCOMPARE(axis->categoriesLabels().first(), QString("Cat 1"));
        QVERIFY(!axis->isGridLineVisible());
    }
}

void TestChartView::LegendRules() {
    struct Case {
        TIEChartKind kind;
        int series;
        bool leyenda;
        bool visible;
    };
    // One series gets no legend even when the definition asks for it, except on a pie, where the
    // entries name categories. Turning the legend off always wins in these cases.
    const Case cases[] = {{ckBarras, 1, true, false},
                          {ckBarras, 2, true, true},
                          {ckLineas, 2, false, false},
                          {ckPastel, 1, true, true},
                          {ckPastel, 1, false, false}};
    for (const Case& c : cases) {
        TGrafica g;
        g.definition.Tipo = c.kind;
        g.definition.Leyenda = c.leyenda;
        std::vector<std::pair<std::string, std::vector<double>>> series;
        for (int j = 0; j < c.series; ++j)
            series.push_back({"S" + std::to_string(j), {1, 2, 3}});
        g.Dibujar(Datos({"a", "b", "c"}, series));
        QCOMPARE(g.Chart()->legend()->isVisible(), c.visible);
    }
    // A pie's legend has one entry per slice, named after its category.
    TGrafica pie;
    pie.definition.Tipo = ckPastel;
    pie.Dibujar(Datos({"Norte", "Sur"}, {{"V", {1, 3}}}));
    const auto markers = pie.Chart()->legend()->markers();
    QCOMPARE(markers.size(), 2);
    QCOMPARE(markers[1]->label(), QString("Sur"));
}

void TestChartView::AutoFormatKeepsTheChartsOwnAxis() {
    TGrafica g;
    g.definition.FormatoValores = fvAuto;
    g.definition.TituloEjeY = "Importe";
    // A title made only of blanks counts as no title, as the check on the horizontal axis shows.
    g.definition.TituloEjeX = "  ";
    g.Dibujar(Datos({"a", "b"}, {{"V", {1500, 3000}}}));
    // With fvAuto the value axis is the numeric one of Qt Charts, which writes its own labels; it
    // starts at zero here although the smallest value is 1500.
    auto* value = qobject_cast<QValueAxis*>(g.Chart()->axes(Qt::Vertical).first());
    QVERIFY(value);
    QCOMPARE(value->min(), 0.0);
    QVERIFY(value->max() >= 3000);
    QCOMPARE(value->titleText(), QString("Importe"));
    QCOMPARE(g.Chart()->axes(Qt::Horizontal).first()->titleText(), QString());

    TGrafica f;
    f.definition.FormatoValores = fvEntero;
    f.definition.Rejilla = false;
    // Set before drawing, because the axis labels are written as texts while the chart is built.
    f.Fmt()->SetRegional(RegionalEspanol());
    f.Dibujar(Datos({"a", "b"}, {{"V", {1500, 3000}}}));
    // Other formats need an axis with free texts, so the value axis becomes a QCategoryAxis
    // holding the formatted marks.
    auto* marks = qobject_cast<QCategoryAxis*>(f.Chart()->axes(Qt::Vertical).first());
    QVERIFY(marks);
    QVERIFY(!marks->isGridLineVisible());
    QVERIFY(marks->categoriesLabels().contains("1.500"));
    QVERIFY(marks->categoriesLabels().contains("3.000"));
}

void TestChartView::HighlightTextAndPosition() {
    TGrafica g;
    g.definition.FormatoValores = fvMiles;
    g.Fmt()->SetRegional(RegionalEspanol());
    g.Dibujar(Datos({"Norte", "Sur"}, {{"Ventas", {1234.5, 20}}, {"Costes", {300, 10}}}));
    QString text;
    QPointF pos;
    // On the first bar of "Norte", a little below its top.
    const QPointF top = g.Fmt()->PosicionDe(g.Fmt()->Fuentes[0], 0);
    // The point is 20 pixels below the top and within the reach of 48. The returned position is
    // the value's own point, not that of the cursor.
    QVERIFY(TextoDelPunto(g.Chart(), top + QPointF(0, 20), &g.definition, 48, text, pos));
    QCOMPARE(text, QString("Ventas · Norte:  1.234,5"));
    QVERIFY(std::fabs(pos.x() - top.x()) < 1 && std::fabs(pos.y() - top.y()) < 1);
    // Returns the index of the category, here "Norte".
    QCOMPARE(PuntoCercano(g.Chart(), top, 48), 0);
    // Far from every point.
    QVERIFY(!TextoDelPunto(g.Chart(), QPointF(5, 5), &g.definition, 48, text, pos));

    // One series: no series name in front.
    TGrafica one;
    one.definition.Tipo = ckLineas;
    one.definition.FormatoValores = fvAuto;
    one.Dibujar(Datos({"Norte", "Sur"}, {{"Ventas", {2.5, 4}}}));
    const QPointF p = one.Fmt()->PosicionDe(one.Fmt()->Fuentes[0], 1);
    // An offset of 10 both ways is about 14 pixels away, well within 48.
    QVERIFY(TextoDelPunto(one.Chart(), p + QPointF(10, 10), &one.definition, 48, text, pos));
    // No regional settings are chosen for this chart, so the expected text is made with the ones
    // its formatter holds.
    QCOMPARE(text, "Sur:  " + QString::fromStdString(
                                  FormatearValor(4, &one.definition, one.Fmt()->Regional())));
}

void TestChartView::HighlightPanelFollowsTheMouse() {
    TGrafica g;
    g.Dibujar(Datos({"Norte", "Sur"}, {{"Ventas", {100, 40}}}));
    // PosicionDe answers in chart coordinates, while ResaltarValor and the panel use those of the
    // view.
    const QPoint top = g.vista.DeGrafica(g.Fmt()->PosicionDe(g.Fmt()->Fuentes[0], 0));
    g.vista.ResaltarValor(top);
    QLabel* panel = g.vista.findChild<QLabel*>("pnlResaltado");
    QVERIFY(panel && panel->isVisible());
    QVERIFY(panel->text().startsWith("Norte:  "));
    QVERIFY(panel->font().bold());
    // The size used until SetTamanoResaltado changes it.
    QCOMPARE(panel->font().pointSize(), 36);
    // The tallest bar reaches near the top edge: the panel goes below.
    QVERIFY(panel->y() >= top.y() + 18 || panel->y() + panel->height() + 14 <= top.y());
    // Above the point, the panel needs its height, a gap of 14 and a margin of 14. With the point
    // at 60 and a height of 50, 60 - 50 - 14 = -4 is less than 14, so it goes to 60 + 18 = 78.
    if (top.y() - panel->height() - 14 < 14) QCOMPARE(panel->y(), top.y() + 18);
    // Wherever it is placed, the panel must stay whole inside the view.
    QVERIFY(g.vista.viewport()->rect().contains(panel->geometry()));

    // Over the lower bar there is room above it.
    const QPoint low = g.vista.DeGrafica(g.Fmt()->PosicionDe(g.Fmt()->Fuentes[0], 1));
    // A smaller font makes a smaller panel, which fits above the bar and does not have to be moved
    // sideways.
    g.vista.SetTamanoResaltado(12);
    g.vista.ResaltarValor(low);
    QCOMPARE(panel->font().pointSize(), 12);
    QCOMPARE(panel->y() + panel->height() + 14, low.y());
    // Centred on the point; one pixel is allowed because halving an odd width loses a fraction.
    QVERIFY(std::abs(panel->x() + panel->width() / 2 - low.x()) <= 1);

    g.vista.ResaltarValor(QPoint(2, 2));
    QVERIFY(!panel->isVisible());
    // Brings the panel back, so that turning highlighting off has something to hide. After that,
    // further calls must not show it again.
    g.vista.ResaltarValor(low);
    g.vista.SetResaltar(false);
    QVERIFY(!panel->isVisible());
    g.vista.ResaltarValor(low);
    QVERIFY(!panel->isVisible());
}

void TestChartView::RenderSizes() {
    TGrafica g;
    g.Dibujar(Datos({"a"}, {{"V", {1}}}));
    // Makes the view smaller than the 900 by 520 that the exported image is based on, to show that
    // its size does not follow the window.
    g.vista.resize(400, 300);
    QCoreApplication::processEvents();
    int w = 0, h = 0;
    // A scale of 10 is cut to 6, and a proportion of 0 keeps the normal shape: 5400 by 3120.
    auto rgb = GraficaARgb(g.Chart(), 10, 0, w, h);
    QCOMPARE(w, 900 * 6);
    QCOMPARE(h, 520 * 6);
    // Three bytes for each pixel, with no padding at the end of a row.
    QCOMPARE(rgb.size(), size_t(w) * h * 3);
    // The proportion is height over width: 900 * 2 = 1800, and 1800 * 0.8 = 1440.
    rgb = GraficaARgb(g.Chart(), 2, 0.8, w, h);
    QCOMPARE(w, 1800);
    QCOMPARE(h, 1440);
    // 900 * 0.1 would be 90 pixels high, so the height is raised to 260.
    rgb = GraficaARgb(g.Chart(), 1, 0.1, w, h);
    QCOMPARE(w, 900);
    QCOMPARE(h, 260);
    // The chart keeps its own size and colour.
    QCOMPARE(g.Chart()->size(), QSizeF(400, 300));
    // Red, green, blue from the top row: the corner is white.
    QCOMPARE(int(rgb[0]), 255);
    QCOMPARE(int(rgb[2]), 255);
}

void TestChartView::LargeSeriesAreDrawnReduced() {
    std::vector<double> values(100000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i % 97);
    values[54321] = 5000;  // a spike survives the reduction
    values[77777] = -300;
    // The result holds indices into values, not the values, so each drawn point can be traced back
    // to its category.
    const std::vector<int32_t> points = PuntosReducidos(values);
    QVERIFY(!points.empty());
    QVERIFY(points.size() <= size_t(kMaxPuntosSerie));
    // The indices must be in order, or the line would run back and forth.
    QVERIFY(std::is_sorted(points.begin(), points.end()));
    QVERIFY(std::find(points.begin(), points.end(), 54321) != points.end());
    QVERIFY(std::find(points.begin(), points.end(), 77777) != points.end());
    // Both ends are kept, so the reduced line covers the full range of categories.
    QCOMPARE(points.front(), 0);
    QCOMPARE(points.back(), 99999);
    // Exactly at the limit there is nothing to reduce, and the empty result says so.
    QVERIFY(PuntosReducidos(std::vector<double>(kMaxPuntosSerie, 1)).empty());

    TGrafica g;
    g.definition.Tipo = ckLineas;
    std::vector<std::string> cats(values.size(), "x");
    g.Dibujar(Datos(cats, {{"V", values}}));
    auto* line = qobject_cast<QLineSeries*>(g.Chart()->series().first());
    QCOMPARE(size_t(line->count()), points.size());
    // Only the drawn line is reduced; the data keeps all its categories.
    QCOMPARE(g.datos->CategoriaCount(), 100000);
    // The nearest point search reports categories, not drawn points.
    const QPointF spike = g.Fmt()->PosicionDe(g.Fmt()->Fuentes[0], 54321);
    // A reach of 4 pixels is enough, as 5000 stands far above its neighbours, which are at most
    // 96.
    QCOMPARE(PuntoCercano(g.Chart(), spike, 4), 54321);
}

void TestChartView::NothingToDrawIsANoOp() {
    TGrafica g;
    g.Dibujar(Datos({"a"}, {{"V", {1}}}));
    QCOMPARE(g.Chart()->series().size(), 1);
    // Null data or a null definition returns before the chart is cleared, so the earlier drawing
    // stays.
    DibujarGrafica(g.Chart(), nullptr, &g.definition);
    DibujarGrafica(g.Chart(), g.datos.get(), nullptr);
    QCOMPARE(g.Chart()->series().size(), 1);
    QChart empty;
    // -1 means that there is no point, since 0 is a valid category.
    QCOMPARE(PuntoCercano(&empty, QPointF(1, 1), 48), -1);
    // A pie of no series shows no axes and no series.
    TGrafica pie;
    pie.definition.Tipo = ckPastel;
    // One category but no series, so there is nothing to make slices from.
    pie.Dibujar(Datos({"a"}, {}));
    QVERIFY(pie.Chart()->series().isEmpty());
    QVERIFY(pie.Chart()->axes().isEmpty());
}

// Expands to a main that creates the application object and runs the slots of the class. The test
// defined after it is included, as it is declared in the class.
QTEST_MAIN(TestChartView)
// Spanish numbers and euros from es_ES; from C its separators and, as it has
// no currency, the fallback symbol after the amount.
void TestChartView::LocalesGiveTheirStyleAndACurrencyAlways() {
    const struct {
        QLocale locale;
        const char* fallback;
        const char* number;
        const char* money;
    } cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), "", "1.234,57", "1.234,50 €"},
        {QLocale::c(), "", "1,234.57", "1,234.50 €"},
        {QLocale::c(), "$", "1,234.57", "1,234.50 $"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "$", "1.234,57", "1.234,50 €"},
    };
    for (const auto& c : cases) {
        // Set before RegionalDeLocale, which takes the fallback when the locale has no currency.
        // es_ES has its own, so "$" changes nothing there.
        SetFallbackCurrency(c.fallback);
        const TIERegional r = RegionalDeLocale(c.locale);
        // Checks the separators alone; the next line adds the symbol and its place.
        QCOMPARE(FormatearConMascara(1234.567, "#,##0.00", r), std::string(c.number));
        QCOMPARE(TextoMoneda(1234.5, r), std::string(c.money));
    }
    // The fallback is shared by the whole program, so it is put back for whatever runs later.
    SetFallbackCurrency("");
}

#include "uiechartview_test.moc"
