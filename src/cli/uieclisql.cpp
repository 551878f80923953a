/*
 * Runs one SQL statement and writes its outcome to standard output. The trimmed text is classified
 * first, so an empty statement or an unconfirmed change is refused before anything runs; the rest
 * runs under the progress object, through which Ctrl+C can stop it. Output starts only after that
 * run has ended uncancelled: a query's rows in the chosen form, or the number of changed rows.
 */
#include "cli/uieclisql.h"

#include <cstdio>

#include "cli/uieclisesion.h"
#include "core/uieformato.h"
#include "core/uienumtexto.h"
#include "core/uietexto.h"
#include "engine/uiedestino.h"
#include "store/uiecomandos.h"
#include "store/uiesentencia.h"

// A tab-separated value keeps one line per row: backslash, tab and line
// breaks are written as \\, \t, \r and \n.
std::string TsvValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An empty text is "", so that it differs from a null, which is nothing.
std::string CsvValue(std::string_view text) {
    // An empty text fails this test on purpose and falls through to the quoted form, which gives
    // "".
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside the value is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Inside a Markdown table cell a bar ends the cell and a line break the row.
std::string MarkdownValue(std::string_view text) {
    std::string out;
    // A CR followed by LF is skipped, so the pair gives a single <br> from its LF, while a lone CR
    // gives its own. The backslash is escaped along with the bar, or one already in the text would
    // join the escape written after it.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        else if (c == '\r' || c == '\n')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

namespace {

// The fixed texts around the values of a line and the function that escapes each value, so that
// WriteResult has one loop for all forms.
struct TForma {
    std::string (*value)(std::string_view);
    const char* before;     // at the start of a line
    const char* separator;  // between values
    const char* after;      // at the end of a line
};

// Values a and b come out as "| a | b |" in Markdown and as a,b in CSV; a form not named here is
// written as TSV.
TForma FormaDe(TSalidaSql form) {
    switch (form) {
        case TSalidaSql::Csv:
            return {CsvValue, "", ",", "\n"};
        case TSalidaSql::Markdown:
            return {MarkdownValue, "| ", " | ", " |\n"};
        default:
            return {TsvValue, "", "\t", "\n"};
    }
}

}  // namespace

void WriteResult(TIEDataset& result, TSalidaSql form,
                 const std::function<void(const std::string&)>& write) {
    const TForma f = FormaDe(form);
    const int fields = result.FieldCount();
    std::string out;
    // Builds one line in out, whose storage is reused from row to row, and hands it to write with
    // its line break included. valueOf gets the column index and must return text already escaped.
    auto line = [&](auto valueOf) {
        out = f.before;
        for (int i = 0; i < fields; ++i) {
            if (i > 0) out += f.separator;
            out += valueOf(i);
        }
        out += f.after;
        write(out);
    };
    line([&](int i) { return f.value(result.Field(i).Name); });
    // Markdown needs this row of dashes right under the header to read the lines as a table.
    if (form == TSalidaSql::Markdown) line([](int) { return std::string("---"); });
    // A null skips f.value and leaves the cell empty; passed through CsvValue it would become ""
    // and look like an empty text. With no rows, the header alone is written.
    for (result.First(); !result.Eof(); result.Next())
        line([&](int i) { return result.IsNull(i) ? std::string() : f.value(result.AsText(i)); });
}

int RunSqlCommand(const TArgumentosCli& args) {
    Session s(args);
    s.store.Connect();
    const std::string sql = Trim(args.Sql);
    const TIEClaseSentencia kind = s.store.ClassifyStatement(sql);
    if (kind == csVacia) return Fail("Escriba una sentencia SQL.");
    if (kind == csCambio && !args.Confirmado)
        return Fail(
            "Esta sentencia no es una consulta: puede cambiar o borrar datos. Para ejecutarla, "
            "repita la orden con --yes.");
    // Both are filled inside the lambdas and read after the run, so they have to outlive it.
    std::unique_ptr<TIEDataset> result;
    int64_t changed = 0;
    const bool done = s.ejecutor.RunWithProgress("SQL", sql, "", [&](TIEProgreso& p) {
        p.SetStatus("Ejecutando la sentencia...");
        s.store.RunInterruptible(
            [&p](int64_t current, int64_t total, bool& cancel) {
                // This is how Ctrl+C reaches the statement: Progress sets cancel once the
                // interrupt flag is up.
                p.Progress(current, total, cancel);
            },
            [&] {
                if (kind == csConsulta)
                    result = s.store.OpenQuery(sql);
                else
                    changed =
                        ExecLogged(s.store, sql, [&s](const std::string& t) { s.log.Log(t); });
            });
    });
    if (!done) {
        std::fprintf(stderr, "%s\n", kSentenciaCancelada);
        return kExitCancelled;
    }
    // Only the query branch sets result, so a null one means that changed holds the answer.
    if (result)
        WriteResult(*result, args.SalidaSql, WriteStandardOutput);
    else
        WriteStandardOutput(IntegerText(changed) + "\n");
    FlushStandardOutput();
    return kExitOk;
}
