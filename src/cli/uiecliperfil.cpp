/*
 * Profiles columns of one table and writes the result to standard output. RunProfileCommand
 * resolves the fields, runs ProfileColumn on each under a progress display and passes the
 * collected profiles to ProfilesText, which renders one block per column in the chosen form. The
 * output is written only after the last column is done, so a cancelled run leaves no partial
 * blocks there.
 */
#include "cli/uiecliperfil.h"

#include <cstdio>
#include <utility>

#include "cli/uieclifilas.h"
#include "cli/uieclisesion.h"
#include "cli/uieclisql.h"
#include "core/uieformato.h"
#include "engine/uiedestino.h"
#include "formats/uiejson.h"

namespace {

using FieldKinds = std::vector<std::pair<std::string, TIEFieldKind>>;

// The fields named, spelled as the table spells them, or every field.
FieldKinds FieldsToProfile(const TArgumentosCli& args, const TIEDataset& fields) {
    // Named fields keep the order of the command line, and a name given twice is profiled twice.
    FieldKinds out;
    const auto add = [&](int i) {
        out.emplace_back(fields.Field(i).Name, FieldKindFromDataType(fields.Field(i).DataType));
    };
    if (args.Campos.empty())
        for (int i = 0; i < fields.FieldCount(); ++i)
            add(i);
    for (const std::string& name : args.Campos) {
        const int i = fields.FieldIndex(name);
        if (i < 0) {
            // An unknown name stops the command before any column is read. The exception carries
            // the command, so whoever catches it can tell that the mistake belongs to profile.
            EUsoIncorrecto e(
                Format("La tabla \"%s\" no tiene el campo \"%s\".", args.TablaOrigen, name));
            e.Orden = TOrdenCli::Perfil;
            throw e;
        }
        add(i);
    }
    return out;
}

// The first cell of each line says what it holds, so lines can be picked by label. Figures take
// two cells, frequent values and intervals three, as in "Frecuente", the value, 12.
std::string TsvBlock(const ColumnProfile& p) {
    std::string text = "Campo\t" + TsvValue(p.Field) + "\nTipo\t" + NombresTipo[p.Kind] + "\n";
    for (const auto& [label, value] : ProfileFigures(p))
        text += label + "\t" + TsvValue(value) + "\n";
    for (const FrequentValue& f : p.Frequent)
        text += "Frecuente\t" + TsvValue(f.Value) + "\t" + std::to_string(f.Count) + "\n";
    for (const HistogramBin& b : p.Histogram)
        text += "Intervalo\t" + TsvValue(BinLabel(b)) + "\t" + std::to_string(b.Count) + "\n";
    return text;
}

// The headings of the last two tables are written only when they have rows, so an empty column
// gets no bare table.
std::string MarkdownBlock(const ColumnProfile& p) {
    std::string text = "## " + MarkdownValue(p.Field) + "\n\n| Medida | Valor |\n|---|---|\n" +
                       "| Tipo | " + NombresTipo[p.Kind] + " |\n";
    for (const auto& [label, value] : ProfileFigures(p))
        text += "| " + label + " | " + MarkdownValue(value) + " |\n";
    if (!p.Frequent.empty()) text += "\n| Valor más frecuente | Filas |\n|---|---|\n";
    for (const FrequentValue& f : p.Frequent)
        text += "| " + MarkdownValue(f.Value) + " | " + std::to_string(f.Count) + " |\n";
    if (!p.Histogram.empty()) text += "\n| Intervalo | Filas |\n|---|---|\n";
    for (const HistogramBin& b : p.Histogram)
        text += "| " + MarkdownValue(BinLabel(b)) + " | " + std::to_string(b.Count) + " |\n";
    return text;
}

void AppendJsonMember(std::string& out, const char* key, std::string_view text) {
    out += std::string(",\"") + key + "\":";
    AppendJsonString(out, text);
}

// A figure of numbers as a JSON number; null where there is none.
void AppendJsonNumber(std::string& out, const char* key, const std::string& figure) {
    // The figure goes in without quotes, so its text must already be a valid JSON number, with a
    // point for decimals and no grouping.
    out += std::string(",\"") + key + "\":" + (figure.empty() ? "null" : figure);
}

// Minimum and maximum are strings for every type, numbers included.
std::string JsonBlock(const ColumnProfile& p) {
    std::string out = "{\"campo\":";
    AppendJsonString(out, p.Field);
    AppendJsonMember(out, "tipo", NombresTipo[p.Kind]);
    out += ",\"filas\":" + std::to_string(p.Rows) + ",\"vacios\":" + std::to_string(p.Empty) +
           ",\"distintos\":" + std::to_string(p.Distinct);
    AppendJsonMember(out, "minimo", p.Minimum);
    AppendJsonMember(out, "maximo", p.Maximum);
    // A column that is not numeric lacks these three keys altogether; a numeric one without a
    // figure has them as null.
    if (p.Numeric) {
        AppendJsonNumber(out, "media", p.Mean);
        AppendJsonNumber(out, "mediana", p.Median);
        AppendJsonNumber(out, "suma", p.Sum);
    }
    out += ",\"frecuentes\":[";
    for (size_t i = 0; i < p.Frequent.size(); ++i) {
        out += i ? ",{\"valor\":" : "{\"valor\":";
        AppendJsonString(out, p.Frequent[i].Value);
        out += ",\"filas\":" + std::to_string(p.Frequent[i].Count) + "}";
    }
    out += "],\"histograma\":[";
    for (size_t i = 0; i < p.Histogram.size(); ++i) {
        out += i ? ",{\"desde\":" : "{\"desde\":";
        AppendJsonString(out, p.Histogram[i].From);
        AppendJsonMember(out, "hasta", p.Histogram[i].To);
        out += ",\"filas\":" + std::to_string(p.Histogram[i].Count) + "}";
    }
    return out + "]}";
}

}  // namespace

// JSON is framed here, not in JsonBlock: two profiles give "[", a block, a comma, a block and "]"
// on its own line. With no profiles the opening bracket was never written, hence the separate
// "[]". The other forms put a blank line between blocks.
std::string ProfilesText(const std::vector<ColumnProfile>& profiles, ProfileOutput form) {
    std::string text;
    for (size_t i = 0; i < profiles.size(); ++i) {
        switch (form) {
            case ProfileOutput::Json:
                text += (i ? ",\n" : "[\n") + JsonBlock(profiles[i]);
                break;
            case ProfileOutput::Markdown:
                text += (i ? "\n" : "") + MarkdownBlock(profiles[i]);
                break;
            default:
                text += (i ? "\n" : "") + TsvBlock(profiles[i]);
        }
    }
    if (form == ProfileOutput::Json) text += profiles.empty() ? "[]\n" : "\n]\n";
    return text;
}

int RunProfileCommand(const TArgumentosCli& args) {
    Session s(args);
    if (!s.ConnectWithTable(args.TablaOrigen)) return kExitError;
    TIEDataset catalogue;
    // Fields are resolved before the progress display starts, so a wrong name fails at once.
    const FieldKinds fields =
        FieldsToProfile(args, TableFields(s.store, args.TablaOrigen, catalogue));
    const ProfileRows rows{args.TablaOrigen, args.Busqueda, args.BusquedaRegex,
                           SelectedFilters(s.store, args)};
    std::vector<ColumnProfile> profiles;
    const bool done =
        s.ejecutor.RunWithProgress("Perfil", args.TablaOrigen, "", [&](TIEProgreso& p) {
            for (const auto& [name, kind] : fields) {
                p.SetStatus("Perfil de la columna " + name + "...");
                profiles.push_back(ProfileColumn(
                    s.store, rows, name, kind, [&p](int64_t current, int64_t total, bool& cancel) {
                        // cancel is passed on by reference, so a request to stop can travel back
                        // to ProfileColumn.
                        p.Progress(current, total, cancel);
                    }));
            }
        });
    // The notice goes to standard error, which keeps redirected output free of it.
    if (!done) {
        std::fprintf(stderr, "%s\n", kPerfilCancelado);
        return kExitCancelled;
    }
    WriteStandardOutput(ProfilesText(profiles, args.SalidaPerfil));
    FlushStandardOutput();
    return kExitOk;
}
