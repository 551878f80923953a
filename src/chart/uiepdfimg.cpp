/*
 * Lays out a chart image with an optional data table on A4 pages and writes the PDF objects for
 * them. EscribirPdfGrafica takes the content box from PaginaPdf, lets DisenarTabla choose letter
 * size, column widths and page split, and fits the image into the width that is left.
 * ProporcionImagen runs the same layout beforehand, so that a caller can prepare pixels of a
 * matching shape. Measuring, cutting and drawing all rely on AnchoTexto, which reads one byte per
 * character, so texts have to pass through TextosPdfGrafica first. Object references are written
 * by hand and depend on the order of the writer calls.
 */
#include "chart/uiepdfimg.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "engine/uieengine.h"
#include "formats/uiecomun.h"
#include "formats/uiepdfescribe.h"

namespace {

// TPaginaPdf::AnchoUtil subtracts 72, twice this margin, so the two must change together.
constexpr double kMargen = 36;
constexpr double kSeparacion = 14;  // between the table and the image

// Advance widths of Helvetica and Helvetica-Bold for the codes 32 to 126
// (WinAnsi glyphs), in thousandths of the font size.
constexpr short kHelvetica[95] = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // 32-47
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 48-63
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 64-79
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 80-95
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 96-111
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // 112-126
constexpr short kHelveticaBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,  // 32-47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,  // 48-63
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,  // 64-79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,  // 80-95
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,  // 96-111
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};      // 112-126

// Codes 192 to 255 are measured as the plain letter they resemble.
constexpr char kParecidas[] = "AAAAAAWCEEEEIIIIDNOOOOO+OUUUUYPbaaaaaamceeeeffffonooooo+ouuuuypy";

int AnchoLetra(unsigned char c, bool negrita) {
    // The table has one letter for each of the 64 codes. é (233) is entry 41 and measures as "e",
    // 556; í measures as "f", because 278 is its regular width and a plain "i" has only 222.
    if (c >= 192) c = static_cast<unsigned char>(kParecidas[c - 192]);
    if (c >= 32 && c <= 126) return (negrita ? kHelveticaBold : kHelvetica)[c - 32];
    switch (c) {
        case 151:
            return 1000;
        case 160:
        case 183:
            return 278;
        case 161:
            return 333;
        case 176:
            return 400;
        case 191:
            return 611;
        // Other codes, the euro sign at 128 among them, count as wide as a digit.
        default:
            return 556;
    }
}

// "(", ")" and backslash escaped, line breaks as spaces; already code page 1252.
std::string Escapar(std::string_view cp1252) {
    std::string out;
    AppendPdfEscaped(out, cp1252, TIEPdfSaltos::Espacios);
    return out;
}

// The widths of every column at one font size.
void Medir(const TIETablaTexto& tabla, bool conTotales, double tamano, TDisenoTabla& d) {
    const size_t columnas = tabla.empty() ? 0 : tabla[0].size();
    d.Anchos.assign(columnas, 0);
    for (size_t r = 0; r < tabla.size(); ++r) {
        // The header and the totals row are drawn bold, so they have to be measured bold or their
        // text could outgrow the column.
        const bool negrita = r == 0 || (conTotales && r + 1 == tabla.size());
        // The header decides the number of columns: surplus cells in a longer row are ignored, and
        // a shorter row simply adds nothing.
        for (size_t c = 0; c < columnas && c < tabla[r].size(); ++c)
            d.Anchos[c] = std::max(d.Anchos[c], AnchoTexto(tabla[r][c], tamano, negrita));
    }
    d.AnchoTotal = 0;
    for (double& w : d.Anchos) {
        // Four points of padding on each side; DibujarTablaPagina relies on these same 8 points.
        w += 8;
        d.AnchoTotal += w;
    }
}

void Sumar(TDisenoTabla& d) {
    d.AnchoTotal = 0;
    for (double w : d.Anchos)
        d.AnchoTotal += w;
}

// Appends the numbers separated by spaces: "x y w h".
std::string Numeros(std::initializer_list<double> valores) {
    std::string out;
    for (double v : valores) {
        if (!out.empty()) out += ' ';
        AppendPdfNumber(out, v);
    }
    return out;
}

// color is a complete fill operator with its values, such as "0.95 g", and stays in force for
// whatever is painted next.
void Banda(std::string& out, const char* color, double x, double y, double w, double h) {
    out += color;
    out += ' ';
    out += Numeros({x, y, w, h});
    out += " re f\n";
}

// One page of the table: header row and the rows primera..ultima (1-based
// into tabla), top edge at arriba.
void DibujarTablaPagina(std::string& out, const TIETablaTexto& tabla, const TDisenoTabla& d,
                        bool conTotales, int primera, int ultima, double x0, double arriba) {
    // A table with only a header arrives with ultima 0 and primera 1, so m is 0 and just the
    // header row is drawn.
    const int m = std::max(0, ultima - primera + 1);
    const double h = d.AltoFila;
    // -1 matches no row, so without totals nothing is highlighted.
    const int totales = conTotales ? static_cast<int>(tabla.size()) - 1 : -1;
    // Bands come first, then lines, then text, because later PDF operators paint over earlier
    // ones.
    Banda(out, "0.851 0.882 0.949 rg", x0, arriba - h, d.AnchoTotal, h);
    for (int i = 1; i <= m; ++i) {
        // PDF heights grow upwards and a rectangle starts at its lower edge. Row i lies below the
        // header and i - 1 rows, so its lower edge is i + 1 heights under the top.
        const double y = arriba - (i + 1) * h;
        if (primera + i - 1 == totales)
            Banda(out, "0.851 0.882 0.949 rg", x0, y, d.AnchoTotal, h);
        else if (i % 2 == 0)
            Banda(out, "0.95 g", x0, y, d.AnchoTotal, h);
    }
    out += "0.6 G 0.4 w\n";
    // m rows plus the header need m + 2 horizontal lines.
    for (int k = 0; k <= m + 1; ++k) {
        const double y = arriba - k * h;
        out += Numeros({x0, y}) + " m " + Numeros({x0 + d.AnchoTotal, y}) + " l S\n";
    }
    double x = x0;
    const double fondo = arriba - (m + 1) * h;
    for (size_t c = 0; c <= d.Anchos.size(); ++c) {
        out += Numeros({x, arriba}) + " m " + Numeros({x, fondo}) + " l S\n";
        if (c < d.Anchos.size()) x += d.Anchos[c];
    }
    // Back to black, since the last band's fill colour would otherwise colour the text.
    out += "0 g\n";
    const std::string tamano = PdfNumber(d.TamLetra);
    for (int i = 0; i <= m; ++i) {
        // Row 0 is repeated as the header on every page; the other rows continue from primera.
        const int fila = i == 0 ? 0 : primera + i - 1;
        const bool negrita = i == 0 || fila == totales;
        const double techo = arriba - i * h;
        // Centres the letter height in the row and lifts the baseline by 0.22 of the size to leave
        // room for descenders. At 9 points and a row of 14.4 the baseline is 9.72 below the row's
        // top.
        const double base = techo - h + (h - d.TamLetra) * 0.5 + d.TamLetra * 0.22;
        double celda = x0;
        for (size_t c = 0; c < d.Anchos.size(); ++c) {
            const double ancho = d.Anchos[c];
            const std::string_view texto = c < tabla[static_cast<size_t>(fila)].size()
                                               ? tabla[static_cast<size_t>(fila)][c]
                                               : std::string_view();
            const std::string ajustado = AjustarTexto(texto, ancho - 8, d.TamLetra, negrita);
            if (!ajustado.empty()) {
                // The first column is aligned left and the others right, measured on the text
                // after cutting so that its end meets the padding.
                const double tx =
                    c == 0 ? celda + 4
                           : celda + ancho - 4 - AnchoTexto(ajustado, d.TamLetra, negrita);
                out += negrita ? "BT /F2 " : "BT /F1 ";
                out += tamano + " Tf " + Numeros({tx, base}) + " Td (" + Escapar(ajustado) +
                       ") Tj ET\n";
            }
            celda += ancho;
        }
    }
}

std::string Comprimir(const std::vector<uint8_t>& datos, size_t n) {
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
    // replaces largo with the size really used, and the string is cut to it.
    uLongf largo = compressBound(static_cast<uLong>(n));
    std::string out(largo, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &largo, datos.data(), static_cast<uLong>(n),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EIEError("No se pudo comprimir la imagen para el PDF.");
    out.resize(largo);
    return out;
}

// The footer with "página N de M" when there are several pages.
std::string PieDePagina(const std::string& pie, int pagina, int paginas) {
    std::string texto = pie;
    // Page numbers appear even when pie is empty; a single page without a footer text gets an
    // empty string and no footer.
    if (paginas >= 2) {
        if (!texto.empty()) texto += "   \xB7   ";
        // The escapes are code page 1252 bytes, because pie is already converted and the result
        // goes straight to Escapar.
        texto += Format("p\xE1gina %d de %d", pagina, paginas);
    }
    return texto;
}

}  // namespace

TPaginaPdf PaginaPdf(bool apaisado, bool conTitulo, bool conPie) {
    TPaginaPdf p;
    p.Ancho = apaisado ? 842 : 595;
    p.Alto = apaisado ? 595 : 842;
    // The title's baseline is 50 points below the page edge, so 62 leaves 12 points between it and
    // the content.
    p.Arriba = p.Alto - (conTitulo ? 62 : kMargen);
    // The footer's baseline is at 24, below the content with either value.
    p.Abajo = conPie ? 54 : kMargen;
    return p;
}

double AnchoTexto(std::string_view cp1252, double tamano, bool negrita) {
    // Whole thousandths are added first and scaled once, so no rounding error builds up along the
    // text.
    int64_t suma = 0;
    for (char c : cp1252)
        suma += AnchoLetra(static_cast<unsigned char>(c), negrita);
    return static_cast<double>(suma) * tamano / 1000;
}

std::string AjustarTexto(std::string_view cp1252, double ancho, double tamano, bool negrita) {
    // The tolerance matters because column widths come from this same measurement plus 8 and are
    // passed back less 8; a tiny rounding difference would otherwise cut the very text that set
    // the width.
    if (AnchoTexto(cp1252, tamano, negrita) <= ancho + 0.01) return std::string(cp1252);
    // The longest beginning that still leaves room for the dots, measured
    // once from the left instead of once per dropped character.
    const double puntos = AnchoTexto("...", tamano, negrita);
    size_t largo = 0;
    // Starting from the width of the dots reserves their room. If no letter fits beside them, the
    // dots alone are returned.
    double usado = puntos;
    for (char c : cp1252) {
        const double w = AnchoLetra(static_cast<unsigned char>(c), negrita) * tamano / 1000;
        if (usado + w > ancho) break;
        usado += w;
        ++largo;
    }
    std::string out(cp1252.substr(0, largo));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out + "...";
}

TDisenoTabla DisenarTabla(const TIETablaTexto& tabla, double anchoMax, double altoMax,
                          bool conTotales) {
    TDisenoTabla d;
    const int n = std::max(0, static_cast<int>(tabla.size()) - 1);
    // The table may take at most 42 percent of the usable width; the rest is for the gap and the
    // image.
    const double limite = anchoMax * 0.42;
    double tamano = 9;
    Medir(tabla, conTotales, tamano, d);
    // Steps down by half points from 9 and stops at 6 even if the table is still too wide; the
    // column cuts below deal with that.
    while (tamano > 6 && d.AnchoTotal > limite) {
        tamano -= 0.5;
        Medir(tabla, conTotales, tamano, d);
    }
    // The letter size at which header and rows together are exactly altoMax high: 479 points and
    // 40 rows give 479 / 65.6, about 7.3. It is taken only from 6 up and when smaller than the
    // size the width allowed.
    const double cabe = altoMax / ((n + 1) * 1.6);
    d.TamLetra = cabe >= 6 && cabe < tamano ? cabe : tamano;
    d.AltoFila = d.TamLetra * 1.6;
    // The height may have changed the size, so the widths are measured again before they are
    // limited.
    Medir(tabla, conTotales, d.TamLetra, d);
    if (d.AnchoTotal > limite && !d.Anchos.empty()) {
        // The first column gives way first, but not below 60 points, and AjustarTexto shortens its
        // texts. With a limit of 323, a total of 400 and a first column of 150 it shrinks to 73.
        // If the other columns alone are too wide, all are scaled by one factor.
        d.Anchos[0] = std::max(60.0, limite - (d.AnchoTotal - d.Anchos[0]));
        Sumar(d);
        if (d.AnchoTotal > limite) {
            const double factor = limite / d.AnchoTotal;
            for (double& w : d.Anchos)
                w *= factor;
            Sumar(d);
        }
    }
    d.FilasPorPagina = std::max(1, static_cast<int>((altoMax - d.AltoFila) / d.AltoFila));
    // Division rounded up: 45 rows at 20 per page need (45 + 19) / 20 = 3 pages. A table without
    // rows still gets one.
    d.Paginas = std::max(1, (n + d.FilasPorPagina - 1) / d.FilasPorPagina);
    return d;
}

TTextosPdfGrafica TextosPdfGrafica(const std::string& titulo, const std::string& pie,
                                   const TIETablaTexto& tabla) {
    TTextosPdfGrafica t;
    t.Titulo = ToCp1252(titulo);
    // The date is filled in before the conversion, so both kinds of footer go through ToCp1252
    // exactly once.
    if (pie.empty()) {
        const TIEMoment m = CurrentMoment();
        t.Pie = ToCp1252(Format("Generado por Korvane el %02d/%02d/%d %02d:%02d", m.Day, m.Month,
                                m.Year, m.Hour, m.Minute));
    } else {
        t.Pie = ToCp1252(pie);
    }
    t.Tabla.reserve(tabla.size());
    for (const auto& fila : tabla) {
        TIEStringArray convertida;
        convertida.reserve(fila.size());
        for (const auto& celda : fila)
            convertida.push_back(ToCp1252(celda));
        t.Tabla.push_back(std::move(convertida));
    }
    return t;
}

std::string PieGraficaPdf(const std::string& titulo, const std::string& tabla) {
    // This text is not yet in code page 1252, unlike the one in PieDePagina, so it goes through
    // TextosPdfGrafica before it is written.
    const TIEMoment m = CurrentMoment();
    return Format("%s  \u00B7  tabla %s  \u00B7  %02d/%02d/%d %02d:%02d", titulo, tabla, m.Day,
                  m.Month, m.Year, m.Hour, m.Minute);
}

double ProporcionImagen(const TTextosPdfGrafica& textos, bool conTotales) {
    if (textos.Tabla.empty()) return 0;
    const TPaginaPdf p = PaginaPdf(true, !textos.Titulo.empty(), !textos.Pie.empty());
    const TDisenoTabla d = DisenarTabla(textos.Tabla, p.AnchoUtil(), p.AltoUtil(), conTotales);
    // Must stay equal to areaAncho in EscribirPdfGrafica, or the image no longer fills its room.
    // With a 300-point table beside 770 x 479 usable points, 456 are left and the proportion is
    // about 1.05.
    const double resto = p.AnchoUtil() - d.AnchoTotal - kSeparacion;
    return resto > 0 ? p.AltoUtil() / resto : 0;
}

void EscribirPdfGrafica(const std::string& archivo, const std::vector<uint8_t>& rgb, int ancho,
                        int alto, const std::string& titulo, const std::string& pie, bool apaisado,
                        const TIETablaTexto& tabla, bool conTotales) {
    if (ancho < 1 || alto < 1) throw EIEError("La imagen para el PDF está vacía.");
    // Widened before multiplying, because the product of large int dimensions could overflow.
    // Bytes in rgb beyond this count are ignored.
    const size_t bytes = static_cast<size_t>(ancho) * static_cast<size_t>(alto) * 3;
    if (rgb.size() < bytes)
        throw EIEError(
            Format("Faltan datos de imagen (%d bytes para %dx%d).", rgb.size(), ancho, alto));

    const TPaginaPdf p = PaginaPdf(apaisado, !titulo.empty(), !pie.empty());
    const bool conTabla = !tabla.empty();
    TDisenoTabla d;
    double areaX = kMargen;
    double areaAncho = p.AnchoUtil();
    if (conTabla) {
        d = DisenarTabla(tabla, p.AnchoUtil(), p.AltoUtil(), conTotales);
        areaX = kMargen + d.AnchoTotal + kSeparacion;
        areaAncho = p.AnchoUtil() - d.AnchoTotal - kSeparacion;
    }
    const int paginas = conTabla ? d.Paginas : 1;
    // The smaller of the two scales keeps the proportions and fits both ways: 1600 x 1000 pixels
    // in 770 x 479 points give 0.479, so 766.4 x 479.
    const double k = std::min(areaAncho / ancho, p.AltoUtil() / alto);
    const double dibAncho = ancho * k, dibAlto = alto * k;
    const double imgX = conTabla ? areaX + (areaAncho - dibAncho) / 2 : (p.Ancho - dibAncho) / 2;
    // The image hangs from the top of the content, level with the table header, and any spare
    // height stays below it.
    const double imgY = std::max(kMargen, p.Arriba - dibAlto);
    // Compressed before the file is opened for replacement, so a failure here happens before any
    // writing.
    const std::string imagen = Comprimir(rgb, bytes);
    const TIEMoment m = CurrentMoment();
    // -1 without a table, but then it is not read.
    const int filas = static_cast<int>(tabla.size()) - 1;

    ReplaceFileSafely(archivo, false, [&](const std::string& temporal) {
        TIEPdfWriter pdf(temporal);
        // The order of these calls fixes the numbers used in the references: 1 catalog, 2 page
        // tree, 3 and 4 the fonts, 5 the image, 6 the document information. Page i follows as 7 +
        // 2i and its content as 8 + 2i, so an object added in between means renumbering them all.
        pdf.AddObject("<< /Type /Catalog /Pages 2 0 R >>");
        std::string hijos;
        for (int i = 0; i < paginas; ++i)
            hijos += (i ? " " : "") + Format("%d 0 R", 7 + 2 * i);
        pdf.AddObject(Format("<< /Type /Pages /Kids [%s] /Count %d >>", hijos, paginas));
        pdf.AddObject(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        pdf.AddObject(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
            "/WinAnsiEncoding >>");
        pdf.AddStream(imagen,
                      Format("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace "
                             "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode ",
                             ancho, alto));
        pdf.AddObject(
            Format("<< /Producer (Korvane) /Title (%s) /CreationDate "
                   "(D:%d%02d%02d%02d%02d%02d) >>",
                   Escapar(titulo), m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Second));
        const std::string caja = Numeros({p.Ancho, p.Alto});
        std::string contenido;
        for (int i = 0; i < paginas; ++i) {
            contenido.clear();
            if (!titulo.empty())
                contenido += "BT /F1 14 Tf " + Numeros({kMargen, p.Alto - 50}) + " Td (" +
                             Escapar(titulo) + ") Tj ET\n";
            if (conTabla) {
                // With 20 rows per page and 45 rows the pages take 1-20, 21-40 and 41-45.
                const int primera = i * d.FilasPorPagina + 1;
                const int ultima = std::min((i + 1) * d.FilasPorPagina, filas);
                DibujarTablaPagina(contenido, tabla, d, conTotales, primera, ultima, kMargen,
                                   p.Arriba);
            }
            // Only the first page shows the image. An image fills a unit square, so the matrix
            // holds its size in points and its lower left corner; q and Q keep that scaling away
            // from the footer.
            if (i == 0)
                contenido += "q " + Numeros({dibAncho}) + " 0 0 " + Numeros({dibAlto}) + " " +
                             Numeros({imgX, imgY}) + " cm /Im0 Do Q\n";
            const std::string texto = PieDePagina(pie, i + 1, paginas);
            if (!texto.empty())
                contenido += "0 g BT /F1 8 Tf " + Numeros({kMargen, 24}) + " Td (" +
                             Escapar(texto) + ") Tj ET\n";
            pdf.AddObject(
                Format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s] /Resources << /Font << "
                       "/F1 3 0 R /F2 4 0 R >> /XObject << /Im0 5 0 R >> >> /Contents %d 0 R >>",
                       caja, 8 + 2 * i));
            pdf.AddStream(contenido, {}, false);
        }
        // Size must be one more than the highest object number, so it is read after the last page
        // has been added.
        pdf.Finish(Format("<< /Size %d /Root 1 0 R /Info 6 0 R >>", pdf.NextObject()));
    });
}
