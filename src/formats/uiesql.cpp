/*
 * Reads a table from an SQL script and writes one back as a script. Import splits the text into
 * statements and goes through them twice: first the CREATE TABLE statements, which settle the
 * table and its columns, then the INSERT statements, whose tuples become rows. Both passes share
 * the members that hold the wanted table name, the dialect and the counters, and Import resets
 * these at its start. Export measures the text columns when it has to write a CREATE TABLE, then
 * writes a comment heading, the structure and the rows in batches, quoting names and values as
 * each needs.
 */
#include "formats/uiesql.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "core/uieinferencia.h"
#include "core/uienombres.h"
#include "core/uiepalabrasclave.h"
#include "core/uieparseo.h"
#include "core/uiesolotexto.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"
#include "formats/uiecomun.h"

namespace {

// Tells a table constraint from a column by the first word of a piece of the CREATE TABLE body.
// Without it "PRIMARY KEY (id)" would become a column called PRIMARY.
bool IsConstraintWord(std::string_view word) {
    for (std::string_view w : {"PRIMARY", "KEY", "UNIQUE", "CONSTRAINT", "FOREIGN", "INDEX",
                               "CHECK", "FULLTEXT", "SPATIAL", "PERIOD"})
        if (SameTextAscii(word, w)) return true;
    return false;
}

// Gives the position of the first match, or npos. Only the text is lowered while comparing, so
// lowerWord must already be in lower case or it can never match.
size_t FindNoCase(std::string_view text, std::string_view lowerWord) {
    auto it = std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                          [](char a, char b) { return LowerAsciiChar(a) == b; });
    return it == text.end() ? std::string_view::npos : size_t(it - text.begin());
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += separator;
        text += items[i];
    }
    return text;
}

}  // namespace

std::string TIESqlImporter::Description() const {
    return "Script SQL: CREATE TABLE para la estructura e INSERT para los datos";
}

// Keeps each skipped table once, in the spelling first met. Both passes call this, so a table with
// a CREATE TABLE and many INSERT statements would otherwise be listed again and again.
void TIESqlImporter::NoteOtherTable(const std::string& name) {
    for (const std::string& other : others_)
        if (SameTextAscii(other, name)) return;
    others_.push_back(name);
}

// Takes the structure from the first CREATE TABLE that fits wanted_ and yields at least one
// column; with wanted_ empty, any name fits. Other tables met are only noted. ReadWord moves rest
// forward past each word, so the calls must follow the order of the SQL grammar.
void TIESqlImporter::ReadCreateTable(std::string_view statement) {
    std::string_view rest = statement;
    if (!SameTextAscii(ReadWord(rest), "CREATE")) return;
    std::string_view word = ReadWord(rest);
    if (SameTextAscii(word, "TEMPORARY")) word = ReadWord(rest);
    if (!SameTextAscii(word, "TABLE")) return;
    std::string_view nameWord = ReadWord(rest);
    if (SameTextAscii(nameWord, "IF")) {
        ReadWord(rest);  // NOT
        ReadWord(rest);  // EXISTS
        nameWord = ReadWord(rest);
    }
    const std::string name = CleanIdentifier(nameWord);
    if (taken_ || (!wanted_.empty() && !SameTextAscii(name, wanted_))) {
        NoteOtherTable(name);
        return;
    }
    // A CREATE TABLE without a column list leaves taken_ false, so a later statement can still
    // supply the structure.
    const size_t open = rest.find('(');
    if (open == std::string_view::npos) return;
    const size_t close = MatchingParen(rest, open, dialect_);
    // When the closing parenthesis is not found, the length becomes npos and the body runs to the
    // end of the statement, so the columns that are there are still read.
    const std::string_view body =
        rest.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
    for (std::string_view piece : SplitTopLevel(body, dialect_)) {
        // ReadWord takes the name off the front of piece, so what is left for KindFromDefinition
        // is the type and its modifiers. An empty first word, as after a trailing comma, gives no
        // column.
        const std::string_view first = ReadWord(piece);
        if (first.empty() || IsConstraintWord(first)) continue;
        table_->AddColumn(CleanIdentifier(first), KindFromDefinition(piece));
    }
    if (table_->ColumnCount() == 0) return;
    taken_ = true;
    // The name is kept here as the script has it, because ReadInsert compares it with the names in
    // the INSERT statements; table_->Name gets the sanitized form, which may differ.
    wanted_ = name;
    table_->Name = SanitizeIdentifier(name, table_->Name);
    table_->TypesDeclared = true;
    LogFmt("CREATE TABLE \"%s\" con %d columna(s).", name, table_->ColumnCount());
}

// Returns false only when the row limit is reached, which ends the import. Statements of other
// kinds and those for other tables return true, so that reading goes on.
bool TIESqlImporter::ReadInsert(std::string_view statement, const TIECellBudget& budget) {
    std::string_view rest = statement;
    const std::string_view verb = ReadWord(rest);
    if (!SameTextAscii(verb, "INSERT") && !SameTextAscii(verb, "REPLACE")) return true;
    std::string_view word = ReadWord(rest);
    if (SameTextAscii(word, "IGNORE")) word = ReadWord(rest);
    if (!SameTextAscii(word, "INTO")) return true;

    const std::string name = CleanIdentifier(ReadWord(rest));
    // Reached with wanted_ empty when no table was asked for and no CREATE TABLE was taken: the
    // first INSERT INTO then decides the table for the rest of the script.
    if (wanted_.empty()) {
        wanted_ = name;
        if (table_->Name.empty()) table_->Name = SanitizeIdentifier(name, "TABLA");
    }
    if (!SameTextAscii(name, wanted_)) {
        NoteOtherTable(name);
        return true;
    }
    ++insertsOfTable_;
    const int before = table_->RowCount();
    const bool more = ReadValues(TrimView(rest), budget);
    // The row count is compared because ReadValues also returns true for statements it skips. One
    // tuple read is enough for the statement to count as read.
    if (table_->RowCount() == before) ++insertsUnread_;
    return more;
}

// Handles what follows the table name: an optional column list, the word VALUES and the tuples. An
// unclosed column list or a missing VALUES gives up the statement without adding a row.
bool TIESqlImporter::ReadValues(std::string_view rest, const TIECellBudget& budget) {
    std::vector<std::string> listed;
    if (!rest.empty() && rest.front() == '(') {
        const size_t close = MatchingParen(rest, 0, dialect_);
        if (close == std::string_view::npos) return true;
        for (std::string_view piece : SplitTopLevel(rest.substr(1, close - 1), dialect_))
            listed.push_back(CleanIdentifier(piece));
        rest.remove_prefix(close + 1);
    }
    const size_t values = FindNoCase(rest, "values");
    if (values == std::string_view::npos) {
        Log("INSERT sin VALUES (no soportado: SET / SELECT); se omite.");
        return true;
    }
    // With no CREATE TABLE to go by, the listed names become the columns, all of them as text
    // since an INSERT declares no types.
    if (table_->ColumnCount() == 0 && !listed.empty()) {
        for (const std::string& column : listed)
            table_->AddColumn(column, fkText);
        Log("Estructura tomada de la lista de columnas del INSERT.");
    }

    const std::string_view tuples = rest.substr(values + 6);
    std::vector<int> targets;  // column of each listed name, found at the first tuple
    // Jumps from tuple to tuple and passes over whatever stands between them. In (1,'a'),(2,'b')
    // the first runs from 0 to 6; i then moves to the comma at 7 and the next tuple opens at 8. An
    // unclosed tuple ends the loop, but the rows before it stay.
    for (size_t i = 0; i < tuples.size(); ++i) {
        if (tuples[i] != '(') continue;
        const size_t close = MatchingParen(tuples, i, dialect_);
        if (close == std::string_view::npos) break;
        budget.Check(*table_);
        ReadTuple(tuples.substr(i + 1, close - i - 1), listed, targets);
        i = close;
        // Tested after the row is added, so a limit of 3 stops right after the third row. Zero or
        // a negative limit means no limit.
        if (maxRows_ > 0 && table_->RowCount() >= maxRows_) return false;
    }
    return true;
}

// Adds one row. Values go to columns by position when the INSERT has no column list, widening the
// table if needed, and otherwise through targets, which the first tuple fills and the later tuples
// of the same statement reuse.
void TIESqlImporter::ReadTuple(std::string_view inside, const std::vector<std::string>& listed,
                               std::vector<int>& targets) {
    const std::vector<std::string_view> literals = SplitTopLevel(inside, dialect_);
    if (table_->ColumnCount() == 0) table_->EnsureColumns(int(literals.size()));
    if (!listed.empty() && targets.empty()) {
        // One look-up per listed name through an index of the columns, so
        // that a list of many names stays linear.
        std::unordered_map<std::string, int> index;
        // Runs from the last column to the first so that, of two columns whose names differ only
        // in case, the leftmost one overwrites the other and stays in the index.
        for (int c = table_->ColumnCount() - 1; c >= 0; --c)
            index[LowerAscii(table_->Column(c).Name)] = c;
        for (const std::string& column : listed) {
            // A listed name unknown to the table is entered with the current column count, which
            // is exactly the position AddColumn then gives it. A name listed twice finds the same
            // column again, and its later value replaces the earlier one.
            auto [it, fresh] = index.try_emplace(LowerAscii(column), table_->ColumnCount());
            if (fresh) table_->AddColumn(column, fkText);
            targets.push_back(it->second);
        }
    }
    TIERow& row = table_->AddRow();
    for (size_t k = 0; k < literals.size(); ++k) {
        int target = int(k);
        if (listed.empty()) {
            table_->EnsureColumns(target + 1);
        } else if (k < targets.size()) {
            target = targets[k];
        } else {
            if (!warnedExtraValues_)
                Log("Aviso: hay tuplas con más valores que columnas en la lista del INSERT; "
                    "los valores sobrantes se descartan.");
            // Set once per import, so a script with thousands of such tuples logs the warning a
            // single time.
            warnedExtraValues_ = true;
            break;
        }
        TIESqlValue value = LiteralValue(literals[k], dialect_);
        if (value.IsNull)
            row.SetNull(target);
        else
            row.SetValue(target, value.Text);
    }
}

namespace {

constexpr size_t kTextSample = 64 * 1024;

// Up to size bytes from the start of the file.
std::string ReadFileStart(const std::string& fileName, size_t size) {
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f)
        throw EIEError(
            Format("No se puede leer el archivo \"%s\": %s.", fileName, FileErrorReason(errno)));
    std::string bytes(size, '\0');
    // Cuts the buffer down to the bytes really read, so a file shorter than the sample does not
    // end in a run of zero bytes.
    bytes.resize(std::fread(bytes.data(), 1, size, f));
    std::fclose(f);
    return bytes;
}

}  // namespace

void TIESqlImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    table_ = &table;
    maxRows_ = options.MaxRows;
    wanted_ = Trim(options.SourceTable);
    taken_ = warnedExtraValues_ = false;
    insertsOfTable_ = insertsUnread_ = 0;
    others_.clear();

    // A script is looked at before it is read whole: a large binary file
    // with the extension .sql is refused at the cost of its first bytes.
    RequireText(DecodeText(ReadFileStart(fileName, kTextSample), fileName), fileName);
    std::string script = ReadTextFile(fileName);
    RequireText(script, fileName);
    const TIECellBudget budget(script.size(), fileName);
    dialect_ = DetectDialect(script);
    const TIEStatements statements = SplitStatements(script, dialect_);
    // Frees the script text before the rows are built, so that both need not be in memory
    // together. The budget, the dialect and the statements are all taken from script and must come
    // before this; statements is used afterwards and so must not refer to it.
    std::string().swap(script);
    LogFmt("El script contiene %d sentencia(s).", statements.Count());

    // A full pass of its own, because a script may place a CREATE TABLE after INSERT statements,
    // and the columns and their types must be known before the first value is stored.
    for (int i = 0; i < statements.Count(); ++i)
        ReadCreateTable(statements[i]);
    for (int i = 0; i < statements.Count(); ++i) {
        if (!ReadInsert(statements[i], budget)) break;
        if (!Progress(i + 1, statements.Count())) {
            Log("Importación cancelada por el usuario.");
            break;
        }
    }
    // Logged before the check for an empty table, so that when the table asked for is not in the
    // script the log still names those that are.
    if (!others_.empty())
        LogFmt("Otras tablas presentes en el script (no importadas): %s.", Join(others_, ", "));
    if (table.ColumnCount() == 0)
        RaiseFileError("El script no contiene ningun CREATE TABLE ni INSERT INTO reconocible.",
                       fileName);
    ReportUnreadInserts(fileName);
    // ReadValues checks the budget before each tuple, so what the last one added is only covered
    // here.
    budget.Check(table);
    table.NormalizeRows();
}

// Statements for the table that gave no row: a script none of whose
// INSERT statements could be read holds data that did not arrive, which is
// an error, not an empty table.
void TIESqlImporter::ReportUnreadInserts(const std::string& fileName) {
    // With 3 statements for the table, 3 unread raise the error, while 1 unread only logs a notice
    // and the rows of the other two are kept.
    if (insertsUnread_ == 0) return;
    if (insertsUnread_ == insertsOfTable_)
        RaiseFileError(Format("El script tiene %d sentencia(s) INSERT para la tabla \"%s\", pero "
                              "no se pudo leer ninguna.",
                              insertsOfTable_, wanted_),
                       fileName);
    LogFmt(
        "AVISO: %d de %d sentencia(s) INSERT de la tabla \"%s\" no se pudieron leer y se "
        "omitieron.",
        insertsUnread_, insertsOfTable_, wanted_);
}

// ---- Export ----

namespace {

// A name is written bare only when SQL reads it as a name (a table "order"
// or a column "select", made from such headers, would not parse); any other
// (a database field called "Fecha alta", or one holding quotes) is
// double-quoted so that it can never end the statement it stands in.
std::string ScriptName(std::string_view name) {
    if (IsPlainSqlName(name)) return std::string(name);
    // A quote inside the name is doubled: a"b is written as "a""b".
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The index is 0-based but the made-up name counts from 1, so a nameless first column is CAMPO_1.
std::string ColumnName(const TIEColumn& column, int index) {
    return ScriptName(column.FieldName.empty() ? "CAMPO_" + std::to_string(index + 1)
                                               : column.FieldName);
}

// Looks at the characters, not at their order: "-1.5e3" passes, "1,5" and "inf" do not, but "1-2"
// would. It is therefore only good for a value that has already parsed as a number.
bool IsNumericLiteral(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string_view::npos &&
           text.find_first_of("0123456789") != std::string_view::npos;
}

// Writes one value as a literal. Numbers and logical values go bare when they parse; one that does
// not, such as "abc" in an integer column, is quoted rather than lost. The kinds handled by the
// default case are quoted at once, so an empty text stays '' while a blank number becomes NULL.
std::string SqlValue(const TIEColumn& column, const TIERow& row, int c) {
    if (row.IsNull(c)) return "NULL";
    const std::string_view value = row.ValueView(c);
    int64_t integer = 0;
    double number = 0;
    bool parses = false;
    switch (column.Kind) {
        case fkInteger:
        case fkLargeInt:
            parses = TryParseInteger(value, integer);
            break;
        case fkFloat:
            parses = TryParseNumber(value, number) || TryParseInteger(value, integer);
            break;
        case fkBool: {
            // Logical words and the canonical 1/0 alike.
            const std::string canonical = NormalizeValue(fkBool, value);
            parses = canonical == "1" || canonical == "0";
            break;
        }
        default:
            return "'" + SqlQuote(value) + "'";
    }
    if (TrimView(value).empty()) return "NULL";
    if (parses) {
        std::string canonical = NormalizeValue(column.Kind, value);
        if (IsNumericLiteral(canonical)) return canonical;
    }
    return "'" + SqlQuote(value) + "'";
}

// A comment line ends at the first line break, so none may slip into one.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

}  // namespace

std::string TIESqlExporter::Description() const {
    return "Script SQL con CREATE TABLE e INSERT por lotes";
}

// The measuring pass comes first because CREATE TABLE is written ahead of the rows. If it is
// stopped, the method returns before the file is opened.
void TIESqlExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                const TIEOptions& options) {
    const TIETable& header = rows.Header();
    // VARCHAR(n) takes its n from the longest text of the column.
    if (options.CreateTable &&
        !MeasureColumns(rows, [](TIEFieldKind kind) { return kind == fkText; }))
        return;
    std::string name = SanitizeIdentifier(options.TableName, "");
    if (name.empty()) name = SanitizeIdentifier(header.Name, "TABLA");
    name = ScriptName(name);
    const int columnCount = header.ColumnCount();
    // Built once and used for both CREATE TABLE and INSERT, so the two cannot disagree on a name.
    std::vector<std::string> columns;
    for (int c = 0; c < columnCount; ++c)
        columns.push_back(ColumnName(header.Column(c), c));

    const TIEMoment now = CurrentMoment();
    const int64_t total = rows.Count();
    TIEArchivoLineas file(fileName);
    file.Line("-- Generado por Korvane el " + TwoDigits(now.Day) + "/" + TwoDigits(now.Month) +
              "/" + FourDigits(now.Year) + " " + TwoDigits(now.Hour) + ":" + TwoDigits(now.Minute) +
              ":" + TwoDigits(now.Second));
    if (!header.SourceFile.empty()) file.Line("-- Origen: " + OneLine(header.SourceFile));
    file.Line(Format("-- %d fila(s), %d columna(s)", total, columnCount));
    file.Line("");
    if (options.CreateTable) {
        file.Line("DROP TABLE IF EXISTS " + name + ";");
        file.Line("CREATE TABLE " + name + " (");
        for (int c = 0; c < columnCount; ++c)
            file.Line("  " + columns[c] + " " + SqlTypeName(header.Column(c)) +
                      (c + 1 < columnCount ? "," : ""));
        file.Line(");");
        file.Line("");
    }

    // At least one row per statement, even if the option is 0 or negative. With a batch of 2, five
    // rows give three INSERT statements of 2, 2 and 1 rows.
    const int batch = std::max(options.RowsPerInsert, 1);
    const std::string insert = Format("INSERT INTO %s (%s) VALUES", name, Join(columns, ", "));
    int64_t written = 0;
    int inBatch = 0;
    // Without columns no row is asked for, as an INSERT would have nothing to list.
    const TIERow* row = columnCount > 0 ? rows.Next() : nullptr;
    while (row) {
        if (inBatch == 0) file.Line(insert);
        std::string& line = file.Text();
        line += "  (";
        for (int c = 0; c < columnCount; ++c) {
            if (c) line += ", ";
            line += SqlValue(header.Column(c), *row, c);
        }
        ++written;
        // The last row of a statement ends it; only the next row tells
        // whether this one is the last of all.
        row = rows.Next();
        const bool last = ++inBatch == batch || !row;
        line += last ? ");" : "),";
        file.Line();
        if (last) {
            inBatch = 0;
            // Progress is asked only after a row that closed its statement with ");", so a
            // cancelled export still ends in a complete INSERT.
            if (!RowProgress(written, total)) break;
        }
    }
    file.Close();
}

void RegisterSqlFormat() {
    RegisterImporter<TIESqlImporter>();
    RegisterExporter<TIESqlExporter>();
}
