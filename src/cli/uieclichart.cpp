/*
 * Runs the chart command: opens the selected rows, settles the chart definition, computes the
 * chart and sends it to files or to standard output. ChartDefinitionOf picks a base definition and
 * lays the given options over it. The field lookups and the computation both read the store's open
 * query, so the rows are opened before anything else is resolved. Remarks go to standard error or
 * the log, apart from the chart's data.
 */
#include "cli/uieclichart.h"

#include <charconv>
#include <cstdio>

#include "chart/uiecalculo.h"
#include "chart/uiechartini.h"
#include "chart/uielimite.h"
#include "chart/uieruta.h"
#include "chart/uietabladatos.h"
#include "cli/uieclifilas.h"
#include "cli/uiecligrafico.h"
#include "cli/uiecliregional.h"
#include "cli/uieclisesion.h"
#include "cli/uieclitty.h"
#include "cli/uieclivistas.h"
#include "core/uieformato.h"
#include "core/uienumtexto.h"
#include "core/uierutas.h"
#include "engine/uiedestino.h"

namespace {

void Nota(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Shortest text that reads back as the same double, "." as separator.
std::string Numero(double x) {
    char buf[64];
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer always suffices and the error code is not checked.
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, static_cast<size_t>(r.ptr - buf));
}

// A cell of the plain output: tabs and line breaks would split the line.
std::string Celda(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// The remembered chart of table; a damaged settings file is a note, never
// the end of the command.
void GraficaRecordada(const std::string& table, TIEChartSpec& definition) {
    try {
        const TIEIniFile ini(DefaultSettingsFile());
        LoadChartSettings(ini, table, definition, [](const std::string& l) { Nota(l); });
    } catch (const EIEError& e) {
        Nota(Format("%s Se usa la gráfica por omisión.", e.what()));
        // A load that threw may already have filled some fields, so the definition starts over
        // from the defaults, with the table's name as title.
        definition = TIEChartSpec();
        definition.Titulo = table;
    }
}

// The field of the table as it spells it; EIEError when there is none.
std::string CampoDeTabla(const TIEDataset& ds, const std::string& table, const std::string& name) {
    const int f = ds.FieldIndex(name);
    if (f < 0) throw EIEError(Format("La tabla \"%s\" no tiene el campo \"%s\".", table, name));
    return ds.Field(f).Name;
}

}  // namespace

TIEChartSpec ChartDefinitionOf(const TArgumentosCli& args, TIEDataset& ds) {
    const TArgumentosGrafica& g = args.Grafica;
    TIEChartSpec definition;
    // The base is chosen in this order: --config, then --x over plain defaults, then the
    // remembered chart. With both --config and --x, the saved configuration stays and only its
    // category field changes.
    if (!g.Configuracion.empty()) {
        definition = SavedChartOf(args.TablaOrigen, g.Configuracion, ds);
        if (g.CampoX) definition.CampoX = CampoDeTabla(ds, args.TablaOrigen, *g.CampoX);
    } else if (g.CampoX) {
        definition.CampoX = CampoDeTabla(ds, args.TablaOrigen, *g.CampoX);
        definition.Titulo = args.TablaOrigen;
    } else {
        GraficaRecordada(args.TablaOrigen, definition);
        // A blank category field also covers the case where GraficaRecordada fell back to the
        // defaults, so a damaged settings file still ends in a proposed chart.
        if (TrimView(definition.CampoX).empty()) {
            // Never charted: what the window proposes for a new table.
            ConfiguracionInicial(&ds, definition);
            Nota(Format("La tabla \"%s\" no tiene gráfica guardada: se usa %s.", args.TablaOrigen,
                        definition.CampoX));
        }
    }
    if (!g.CamposY.empty()) {
        // The fields given replace those of the base; they are not added to them.
        definition.CamposY.clear();
        for (const auto& y : g.CamposY)
            definition.CamposY.push_back(CampoDeTabla(ds, args.TablaOrigen, y));
    }
    if (g.Agregacion) definition.Agregacion = *g.Agregacion;
    if (g.Orden) definition.Orden = *g.Orden;
    // An optional bool tells "not given" from false, so --asc can undo a descending order that
    // came from the base.
    if (g.Descendente) definition.Descendente = *g.Descendente;
    if (g.MaxCategorias) definition.MaxCategorias = *g.MaxCategorias;
    if (g.AgruparResto) definition.AgruparResto = *g.AgruparResto;
    if (g.Formato) {
        definition.FormatoValores = *g.Formato;
        if (*g.Formato == fvPersonal) definition.FormatoPersonal = g.Mascara;
    }
    if (g.Tipo) definition.Tipo = *g.Tipo;
    // These switches work one way: leaving one out keeps the base's setting, so a saved stacked
    // chart stays stacked.
    if (g.Apilado) definition.Apilado = true;
    if (g.Valores) definition.Valores = true;
    if (g.SinLeyenda) definition.Leyenda = false;
    if (g.SinRejilla) definition.Rejilla = false;
    if (g.Titulo) definition.Titulo = *g.Titulo;
    if (g.TablaDatos) definition.TablaDatos = true;
    return definition;
}

namespace {

void EscribirGrafica(const TIEChartDatos& datos, const std::string& campoX) {
    std::string out = Celda(campoX);
    for (const auto& s : datos.Series)
        out += "\t" + Celda(s->Nombre);
    out += "\n";
    for (int i = 0; i < datos.CategoriaCount(); ++i) {
        out += Celda(datos.Categorias[static_cast<size_t>(i)]);
        // Exact series are printed from their integers, because a double cannot hold every integer
        // above 2^53: 9007199254740993 would come out as 9007199254740992.
        for (const auto& s : datos.Series)
            out += "\t" + (s->Exacta ? IntegerText(s->EnteroEn(i)) : Numero(s->ValorEn(i)));
        out += "\n";
    }
    WriteStandardOutput(out);
}

}  // namespace

int RunChartCommand(const TArgumentosCli& args) {
    Session s(args);
    if (!s.ConnectWithTable(args.TablaOrigen)) return kExitError;
    // Outside the try below: a filter or order on a missing field throws EUsoIncorrecto, which
    // passes to the caller as bad usage instead of ending in Fail.
    OpenSelectedRows(s.store, args);
    TIEDataset& ds = s.store.Query();
    TIEChartSpec definition;
    // A copy, since args is const and each step's field is rewritten below with the table's own
    // spelling.
    TIERutaDrill ruta = args.Grafica.Ruta;
    try {
        definition = ChartDefinitionOf(args, ds);
        for (auto& paso : ruta)
            paso.Campo = CampoDeTabla(ds, args.TablaOrigen, paso.Campo);
    } catch (const EIEError& e) {
        return Fail(e.what());
    }
    const auto aviso = [&](const std::string& line) { s.log.Log(line); };
    // Progress doubles as the cancel check: the counts are ignored and each call passes on whether
    // an interrupt was requested.
    const auto progreso = [](int64_t, int64_t, bool& cancel) { cancel = InterruptRequested(); };
    const TArgumentosGrafica& g = args.Grafica;
    if (g.TablaDatos && g.Pdf.empty()) return Fail("--data-table va con --pdf ARCHIVO.");
    if (g.Tamano && g.Png.empty()) return Fail("--size va con --png ARCHIVO.");
    // With --pdf and --png together the chart is computed once, as dcPdf, and both files are drawn
    // from that result.
    const TIEDestinoCalculo destino = !g.Pdf.empty() ? dcPdf : !g.Png.empty() ? dcDibujo : dcDatos;
    std::unique_ptr<TIEChartDatos> datos;
    try {
        datos = CalcularGrafica(&ds, definition, aviso, progreso, ruta, destino);
    } catch (const EIEExcesoGrafica& e) {
        // Only an excess of the chart's limits is turned into advice here, with the limit taken
        // from the exception; other errors go on to the caller.
        return Fail(Format("%s Limite las categorías con --max N (N hasta %d) para seguir.",
                           e.Exceso.Motivo, e.Exceso.Limite));
    }
    s.log.Log(
        Format("Gráfica de %s por %s: %d fila(s) leídas, %d sin valor numérico, %d categoría(s).",
               args.TablaOrigen, definition.CampoX, datos->FilasLeidas, datos->FilasSinValor,
               datos->CategoriaCount()));
    const int x = ds.FieldIndex(definition.CampoX);
    // An unknown category field is the first field, as the computation took it.
    const std::string campoX = x >= 0                ? ds.Field(x).Name
                               : ds.FieldCount() > 0 ? ds.Field(0).Name
                                                     : "";
    // File output ends the command, so --masked and --html have no effect alongside --pdf or
    // --png.
    if (!g.Pdf.empty() || !g.Png.empty()) {
        DibujarArchivos(*datos, definition, args.TablaOrigen, g, aviso);
        return kExitOk;
    }
    if (args.Grafica.Enmascarado || args.Grafica.Html) {
        const TIETablaTexto tabla = TablaDeDatos(datos.get(), &definition, RegionalDeLaMaquina());
        // --html wins when --masked is given too.
        const std::string text =
            args.Grafica.Html ? TablaComoHtml(tabla, true) + "\r\n" : TablaComoTexto(tabla);
        WriteStandardOutput(text);
    } else {
        EscribirGrafica(*datos, campoX);
    }
    FlushStandardOutput();
    return kExitOk;
}
