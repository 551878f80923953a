// The chart's numbers as a table of texts, and that table as tab-separated
// text and as HTML for the clipboard.
#include "chart/uietabladatos.h"
#include "chart/uiemascara.h"

std::string TextoTotales(TIEAgregacion agregacion, int64_t n, const TIERegional& regional) {
    const char* label = "Totales";
    if (agregacion == agPromedio)
        label = "Promedio general";
    else if (agregacion == agMinimo)
        label = "Mínimo general";
    else if (agregacion == agMaximo)
        label = "Máximo general";
    // n goes through the mask as a double, and the caller decides what it counts: TablaDeDatos
    // passes the number of categories.
    return std::string(label) + " (No Registros " +
           FormatearConMascara(static_cast<double>(n), "#,##0", regional) + ")";
}

namespace {

// A figure of a series: exact when the series holds it exactly.
std::string Cifra(const TIEChartSerie& serie, double real, int64_t entero,
                  const TIEChartSpec* definition, const TIERegional& regional) {
    // A double holds every integer exactly only up to 2^53, so exact series are formatted from
    // their int64_t figure.
    return serie.Exacta ? FormatearEntero(entero, definition, regional)
                        : FormatearValor(real, definition, regional);
}

}  // namespace

TIETablaTexto TablaDeDatos(const TIEChartDatos* datos, const TIEChartSpec* definition,
                           const TIERegional& regional) {
    TIETablaTexto tabla;
    // Without datos not even a header is produced, whereas a chart with no categories still gets
    // its header and totals.
    if (!datos) return tabla;
    const std::string campo = definition ? Trim(definition->CampoX) : std::string();
    TIEStringArray cabecera{campo.empty() ? "Categoría" : campo};
    for (const auto& s : datos->Series)
        cabecera.push_back(s->Nombre);
    tabla.push_back(std::move(cabecera));
    for (int i = 0; i < datos->CategoriaCount(); ++i) {
        TIEStringArray fila{datos->Categorias[static_cast<size_t>(i)]};
        for (const auto& s : datos->Series)
            fila.push_back(Cifra(*s, s->ValorEn(i), s->EnteroEn(i), definition, regional));
        tabla.push_back(std::move(fila));
    }
    // Without a definition the label is that of a sum, "Totales".
    TIEStringArray totales{TextoTotales(definition ? definition->Agregacion : agSuma,
                                        datos->CategoriaCount(), regional)};
    // Totals come from the series and are not added up from the rows, since an average or a
    // maximum is not the sum of its parts.
    for (const auto& s : datos->Series)
        totales.push_back(Cifra(*s, s->Total, s->TotalEntero, definition, regional));
    tabla.push_back(std::move(totales));
    return tabla;
}

std::string TablaComoTexto(const TIETablaTexto& tabla) {
    std::string out;
    for (const auto& fila : tabla) {
        for (size_t i = 0; i < fila.size(); ++i) {
            if (i > 0) out += '\t';
            // A separator inside a cell would shift the columns or split the row; a CR LF pair
            // becomes two spaces.
            for (char c : fila[i])
                out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
        }
        out += "\r\n";
    }
    return out;
}

std::string EscaparHtml(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    // One pass over the input, so the ampersands it writes are not escaped again. UTF-8 letters
    // pass unchanged, because none of their bytes equals an ASCII character.
    for (char c : texto) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string TablaComoHtml(const TIETablaTexto& tabla, bool conTotales) {
    std::string out =
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
        "style=\"border-collapse:collapse;font-family:Calibri,Arial,sans-serif;font-size:11pt\">"
        "\r\n";
    const std::string destacado = "background:#D9E1F2;font-weight:bold;";
    for (size_t r = 0; r < tabla.size(); ++r) {
        const bool cabecera = r == 0;
        // r > 0 keeps a table of one row as a header even when conTotales is set.
        const bool totales = conTotales && r + 1 == tabla.size() && r > 0;
        const std::string tag = cabecera ? "th" : "td";
        // The conditional yields a temporary string, which this reference keeps alive to the end
        // of the row.
        const std::string& extra = (cabecera || totales) ? destacado : std::string();
        out += "<tr>";
        for (size_t c = 0; c < tabla[r].size(); ++c)
            out += "<" + tag + " style=\"" + extra + "text-align:" + (c == 0 ? "left" : "right") +
                   "\">" + EscaparHtml(tabla[r][c]) + "</" + tag + ">";
        out += "</tr>\r\n";
    }
    out += "</table>";
    return out;
}
