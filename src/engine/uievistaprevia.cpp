/*
 * Shows what an import would store by opening the file through AbrirImportacion, as the import
 * workflow does, and pulling a limited number of rows with no store involved. Rows are turned into
 * text first, then the columns are listed, and last each file column gets its reason. That order
 * matters because a reason is worked out by scanning the stored text again, so its counts and
 * examples speak only of the rows shown.
 */
#include "engine/uievistaprevia.h"

#include <algorithm>
#include <charconv>

#include "core/uieformato.h"
#include "core/uieparseo.h"
#include "engine/uieimportacion.h"

namespace {

using PreviewCell = std::optional<std::string>;

PreviewCell StoredText(const TIEValorCarga& value) {
    char digits[32];
    switch (value.Tipo) {
        case TIEValorCarga::vcNulo:
            return std::nullopt;
        case TIEValorCarga::vcEntero:
            return std::to_string(value.Entero);
        case TIEValorCarga::vcReal: {
            // Without a precision to_chars gives the shortest text that reads back as the same
            // double, so 0.1 stays "0.1". It writes no terminator; r.ptr marks the end.
            const auto r = std::to_chars(digits, digits + sizeof digits, value.Real);
            return std::string(digits, r.ptr);
        }
        case TIEValorCarga::vcTexto:
            break;
    }
    return std::string(value.Texto);
}

bool IsFigure(std::string_view text) {
    double number = 0;
    int64_t whole = 0;
    return TryParseNumber(text, number) || TryParseInteger(text, whole);
}

// The first row (1-based) of column c whose value passes test, and how many do.
template <class Test>
std::pair<int, int> FirstAndCount(const ImportPreview& preview, size_t c, Test&& test) {
    // Nulls are skipped but still counted in the row number: "5", null, "x", "y" tested for
    // non-figures gives {3, 2}. With no match it is {0, 0}, so callers check count before indexing
    // with first - 1.
    int first = 0, count = 0;
    for (size_t r = 0; r < preview.Rows.size(); ++r) {
        const PreviewCell& cell = preview.Rows[r][c];
        if (!cell || !test(*cell)) continue;
        if (++count == 1) first = int(r) + 1;
    }
    return {first, count};
}

std::string ReasonFor(const ImportPreview& preview, size_t c, bool forced) {
    if (forced) return "como se ha indicado";
    const TIEFieldKind kind = preview.Columns[c].Kind;
    const int shown = int(preview.Rows.size());
    if (kind == fkText || kind == fkMemo) {
        const auto [first, count] =
            FirstAndCount(preview, c, [](const std::string& v) { return !IsFigure(v); });
        if (count == 0) return "sus valores no son todos de un mismo tipo";
        return Format(
            "%d valor(es) no numéricos en las primeras %d filas, p. ej. '%s' en la fila %d", count,
            shown, CutForLog(*preview.Rows[size_t(first - 1)][c], 40), first);
    }
    if (kind == fkFloat) {
        const auto [first, count] = FirstAndCount(
            preview, c, [](const std::string& v) { return v.find_first_of(".eE") != v.npos; });
        // Whole reals such as 2.0 are stored as "2" and do not match, so the shown rows may offer
        // no example.
        if (count == 0) return "algún valor no es entero";
        return Format("no es Entero: p. ej. %s en la fila %d", *preview.Rows[size_t(first - 1)][c],
                      first);
    }
    return Format("todos sus valores se leen como %s", NombresTipo[kind]);
}

}  // namespace

ImportPreview PreviewImport(const std::string& fileName, TIEFormat format,
                            const TIEOptions& options, int rows) {
    ImportPreview preview;
    const TIELogEvent collect = [&preview](const std::string& line) {
        preview.Log.push_back(line);
    };
    const std::unique_ptr<ImportSource> import =
        AbrirImportacion(fileName, format, &options, collect, nullptr);
    const TIETable& table = import->Table();
    std::unique_ptr<LoadRowSource> values = import->OpenRows();
    // The limit is tested before Next, so no row beyond it is pulled, and rows of 0 or less reads
    // none.
    while (int(preview.Rows.size()) < rows && values->Next()) {
        std::vector<PreviewCell> row;
        for (int c = 0; c < table.ColumnCount(); ++c)
            row.push_back(StoredText(values->Value(c)));
        preview.Rows.push_back(std::move(row));
    }
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TIEColumn& column = table.Column(c);
        preview.Columns.push_back({column.Name, column.Kind, "", c < import->FileColumns()});
    }
    // A second pass, since ReasonFor looks up the kind in preview.Columns.
    for (size_t c = 0; c < preview.Columns.size(); ++c) {
        const bool forced = std::any_of(
            options.ForcedKinds.begin(), options.ForcedKinds.end(),
            [&](const auto& f) { return SameTextAscii(f.first, preview.Columns[c].Name); });
        preview.Columns[c].Reason =
            preview.Columns[c].FromFile ? ReasonFor(preview, c, forced) : "columna derivada";
    }
    return preview;
}
