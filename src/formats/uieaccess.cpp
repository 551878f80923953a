/*
 * Moves tables between Access databases and TIETable through an ODBC driver chosen by the settings
 * or the platform. On import, ReadAccess runs in a child process and sends log lines, the header
 * and rows as tagged messages; the importing process rebuilds them into the table and turns an
 * unfinished reading into an error. Where no child can run, the same ReadAccess fills the table
 * directly. On export, the text columns are measured first, an absent or empty database is
 * created, a table of the same name is replaced, and the rows go in through prepared INSERTs. The
 * settings file name and the read deadline are process-wide values, to be set before the import or
 * export they should affect.
 */
#include "formats/uieaccess.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

#include "core/uiefechas.h"
#include "core/uieformato.h"
#include "core/uieinferencia.h"
#include "core/uieini.h"
#include "core/uiememoria.h"
#include "core/uienombres.h"
#include "core/uieparseo.h"
#include "core/uieproceso.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"
#include "engine/uiedataset.h"
#include "formats/uieodbc.h"

namespace fs = std::filesystem;

// Serves both as the Windows default and as the name quoted in the missing-driver message.
const char* const kAccessDriverWindows = "Microsoft Access Driver (*.mdb, *.accdb)";

namespace {

constexpr int kAddDataSource = 1;  // ODBC_ADD_DSN of the installer API

// A function-local static exists from its first use, so callers do not depend on the
// initialisation order of other files. The reference lets the setter assign through it.
std::string& SettingsFile() {
    static std::string fileName;
    return fileName;
}

// The Access driver that stands in for the Windows one where that is absent.
std::string PlatformDefaultDriver() {
#ifdef _WIN32
    return kAccessDriverWindows;
#else
    // The first installed name containing "mdbtools" wins. Without one, the plain name is returned
    // all the same, so that CheckAccessDriver has a driver to name in its error.
    for (const std::string& name : InstalledOdbcDrivers())
        if (PosText("mdbtools", name) > 0) return name;
    return "MDBTools";
#endif
}

std::string Bracketed(std::string_view name) {
    // For example, a]b becomes [a]]b]. Table and column names go through here before they enter an
    // SQL statement.
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';  // a bracket inside the name is doubled
    }
    return out + "]";
}

std::string ConnectionString(const std::string& driver, const std::string& fileName) {
    // DBQ names the file for Access drivers; Database for others that can
    // stand in (SQLite's), each driver ignoring the keyword it does not know.
    std::string braced = "{";
    // A closing brace would end the driver name early, so it is doubled: a}b is written as {a}}b}.
    for (char c : driver)
        braced += c == '}' ? "}}" : std::string(1, c);
    const std::string file = OdbcAttributeValue(fileName);
    return "DRIVER=" + braced + "};DBQ=" + file + ";Database=" + file + ";";
}

TIEDataType DataTypeOf(SQLSMALLINT sqlType) {
    // Date and time types appear twice because ODBC 2 and ODBC 3 use different codes for them.
    // Codes not listed, such as SQL_GUID, become dtUnknown, and FieldKindFromDataType settles
    // their kind.
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return dtString;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return dtMemo;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
            return dtInteger;
        case SQL_BIGINT:
            return dtLargeInt;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return dtFloat;
        case SQL_BIT:
            return dtBoolean;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return dtDate;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return dtTime;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return dtDateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return dtBlob;
        default:
            return dtUnknown;
    }
}

// Integers count as numbers too: TryParseNumber alone wants a separator.
bool ReadNumber(const std::string& text, double& value) {
    int64_t integer;
    if (TryParseInteger(text, integer)) {
        // Integers beyond 2^53 are rounded to the nearest double here.
        value = double(integer);
        return true;
    }
    return TryParseNumber(text, value);
}

// The cell text of a field's text form, by the column's kind.
std::string CellText(TIEFieldKind kind, const std::string& text) {
    TIEDateTime moment;
    bool hasTime = false;
    // Dates, times and logicals that cannot be parsed come back as the driver gave them, so an odd
    // value is kept instead of lost.
    switch (kind) {
        case fkFloat:
            return NormalizeValue(fkFloat, text);
        case fkBool: {
            bool b;
            double number;
            if (TryParseBool(text, b)) return b ? "1" : "0";
            // Any number other than zero counts as true, so the -1 that Access uses for "yes" ends
            // up as "1".
            if (ReadNumber(text, number)) return number != 0 ? "1" : "0";
            return text;
        }
        case fkDate:
            return TryParseDateTime(text, moment, hasTime) ? FormatDate(moment) : text;
        case fkDateTime:
            return TryParseDateTime(text, moment, hasTime) ? FormatDateTime(moment) : text;
        case fkTime:
            // A driver may deliver a time column as a full timestamp; the second attempt reads
            // that form, and FormatTime writes only the time of day.
            if (TryParseTime(text, moment) || TryParseDateTime(text, moment, hasTime))
                return FormatTime(moment);
            return text;
        default:
            return text;
    }
}

// The database error names the file it happened in.
template <class F>
auto WithFileName(const std::string& fileName, F&& action) {
    // Only EIEError gets the file name added. Other exceptions, such as std::bad_alloc, pass
    // through unchanged, and the child in Import relies on that to report lack of memory
    // separately.
    try {
        return action();
    } catch (const EIECancelado&) {
        // Rethrown with its own type so that callers can still tell a cancellation from a database
        // error.
        throw;
    } catch (const EIEError& e) {
        throw EIEError(Format("%s Archivo: \"%s\".", e.what(), fileName));
    }
}

bool FileIsMissingOrEmpty(const std::string& fileName) {
    std::error_code ec;
    if (!fs::exists(fileName, ec)) return true;
    // With an error code, file_size returns the largest value on failure, not 0, so a file whose
    // size cannot be read does not count as empty. A directory does not either.
    return fs::is_regular_file(fileName, ec) && fs::file_size(fileName, ec) == 0;
}

// A new database file through the driver's setup; the engine's temporary
// target arrives empty and is handed over as a missing file.
bool CreateDatabase(const std::string& driver, const std::string& fileName) {
    std::error_code ec;
    // The only caller has already found the file missing or empty. Calling this for any other file
    // would delete its contents.
    if (fs::exists(fileName, ec)) fs::remove(fileName, ec);
    // The installer's success is not enough: the file must also be on disk before a connection is
    // tried.
    return ConfigOdbcDataSource(kAddDataSource, driver, CreateDatabaseAttributes(fileName)) &&
           fs::exists(fileName, ec);
}

void BindCell(TIEOdbcStatement& insert, int index, TIEFieldKind kind, const std::string& text) {
    int64_t integer;
    double number;
    bool logical;
    TIEDateTime moment;
    bool hasTime;
    // Each kind tries its own parser; a break means the text did not fit the kind, and it is then
    // bound as text at the end. Logicals are the exception and always bind a logical. The choices
    // have to agree with the column types in AccessType.
    switch (kind) {
        case fkInteger:
            if (TryParseInteger(text, integer)) {
                // BindInteger takes 32 bits. A larger value, such as 3000000000, is bound as a
                // double so that the cast cannot cut it.
                if (integer >= INT32_MIN && integer <= INT32_MAX)
                    return insert.BindInteger(index, int32_t(integer));
                return insert.BindDouble(index, double(integer));
            }
            break;
        case fkLargeInt:
            // Large integers are stored in a DOUBLE column, see AccessType, so they are bound as
            // doubles and are exact up to 2^53.
            if (TryParseInteger(text, integer)) return insert.BindDouble(index, double(integer));
            break;
        case fkFloat:
            if (ReadNumber(text, number)) return insert.BindDouble(index, number);
            break;
        case fkBool:
            // Canonical logicals are "1" and "0", which are numbers, not words.
            if (TryParseBool(text, logical)) return insert.BindBool(index, logical);
            return insert.BindBool(index, ReadNumber(text, number) && number != 0);
        case fkDate:
        case fkDateTime:
            if (TryParseDateTime(text, moment, hasTime)) return insert.BindDateTime(index, moment);
            break;
        case fkTime:
            if (TryParseTime(text, moment)) return insert.BindDateTime(index, moment);
            break;
        default:
            break;
    }
    insert.BindText(index, text);
}

const char* AccessType(TIEFieldKind kind) {
    // A change here needs the matching change in BindCell. Dates, times and timestamps share
    // DATETIME, and kinds not listed become TEXT without a length.
    switch (kind) {
        case fkInteger:
            return "LONG";
        case fkLargeInt:
        case fkFloat:
            return "DOUBLE";
        case fkBool:
            return "YESNO";
        case fkDate:
        case fkDateTime:
        case fkTime:
            return "DATETIME";
        case fkMemo:
            return "MEMO";
        default:
            return "TEXT";
    }
}

std::string ColumnDefinition(const TIEColumn& column, const std::string& name) {
    std::string definition = Bracketed(name) + " " + AccessType(column.Kind);
    // Access allows 1 to 255 characters in a TEXT column, so a size of 0 gives TEXT(1) and 1000
    // gives TEXT(255). The size must have been measured before this is called.
    if (column.Kind == fkText)
        definition += Format("(%d)", std::clamp<int64_t>(column.Size, 1, 255));
    return definition;
}

}  // namespace

void SetAccessSettingsFile(const std::string& fileName) {
    SettingsFile() = fileName;
}
const std::string& AccessSettingsFile() {
    return SettingsFile();
}

std::string AccessDriverName() {
    const std::string fallback = PlatformDefaultDriver();
    if (SettingsFile().empty()) return fallback;
    // The settings are read again on each call, so a changed DriverAccess applies to the next
    // import or export. A blank value counts as not set.
    const TIEIniFile settings(SettingsFile());
    const std::string name = Trim(settings.ReadString("General", "DriverAccess", ""));
    return name.empty() ? fallback : name;
}

void CheckAccessDriver(const std::string& driver) {
    // The whole name has to match here, while the platform default is searched for by a part of
    // the name.
    for (const std::string& installed : InstalledOdbcDrivers())
        if (SameTextAscii(installed, driver)) return;
    throw EIEError(Format(
        "No esta instalado el driver ODBC \"%s\" de 64 bits.\r\n\r\nSe instala con Microsoft "
        "Access o, gratis, con \"Microsoft Access Database Engine 2016 Redistributable\" (elija "
        "la version x64, la misma que este programa).\r\nEn Linux se usa el driver \"%s\" "
        "(ajuste DriverAccess de la seccion General), que instala el paquete odbc-mdbtools.",
        kAccessDriverWindows, driver));
}

namespace {

// Access 2007 and later keep the values of attachment and multi-valued
// columns in hidden tables "f_" + 32 hex digits + "_" + column name; the
// mdbtools driver lists them as ordinary tables.
bool IsComplexValueTable(std::string_view name) {
    constexpr size_t kGuidDigits = 32;
    // The shortest match has 36 characters: 2 of prefix, 32 digits, an underscore and at least one
    // character of column name. This check also keeps the index of the underscore, 34, inside the
    // name.
    if (name.size() <= 2 + kGuidDigits + 1 || !SameTextAscii(name.substr(0, 2), "f_")) return false;
    const std::string_view guid = name.substr(2, kGuidDigits);
    return std::all_of(guid.begin(), guid.end(),
                       [](char c) { return std::isxdigit(uint8_t(c)); }) &&
           name[2 + kGuidDigits] == '_';
}

}  // namespace

bool IsUserTable(std::string_view name) {
    // front() on an empty view is undefined, so this test has to come first.
    if (name.empty()) return false;
    return name.front() != '~' && !SameTextAscii(name.substr(0, 4), "MSYS") &&
           !IsComplexValueTable(name);
}

std::string CreateDatabaseAttributes(const std::string& fileName) {
    std::string extension = ExtractFileExt(fileName);
    // Lower case makes ".MDB" choose the same keyword as ".mdb". Every other extension gets
    // CREATE_DBV12.
    for (char& c : extension)
        c = char(std::tolower(uint8_t(c)));
    const char* keyword = extension == ".mdb" ? "CREATE_DB" : "CREATE_DBV12";
    // The installer API takes a list of zero-terminated strings closed by an empty one, hence two
    // zeros. They are built with a count because a literal would be cut at its first zero.
    return std::string(keyword) + "=\"" + fileName + "\" General" + std::string(2, '\0');
}

// ---- Import ----

// ---- Import ----
//
// The driver reads the file in a child process: on some damaged files it
// loops for ever, growing without bound and flooding its standard error. The
// child has a memory limit and is stopped when no row comes for a while; its
// standard error is summarised in the log. Rows and log lines come back
// through a pipe as messages: a tag, a 32-bit length and the payload.

namespace {

int& DeadlineSetting() {
    static int ms = 30000;
    return ms;
}

// Where the reading of one table sends what it produces.
struct TAccessSink {
    // Log can be called at any point. Header comes once, before the first Row, and Row hands over
    // the ownership of the row.
    std::function<void(const std::string&)> Log;
    std::function<void(const TIETable&)> Header;       // columns, Name, TypesDeclared
    std::function<bool(std::unique_ptr<TIERow>)> Row;  // false: stop reading
};

void ReadAccess(const std::string& driver, const std::string& fileName, const TIEOptions& options,
                TIETable& table, const TAccessSink& sink) {
    // Used in the child and, where there is none, in the importing process, so results leave only
    // through table and sink. Rows go to the sink alone and are not added to table here.
    WithFileName(fileName, [&] {
        TIEOdbcConnection database(ConnectionString(driver, fileName));
        std::vector<std::string> tables = database.TableNames();
        // Filtered before the choice, so that positions, names and the lists shown in messages
        // refer to user tables only.
        std::erase_if(tables, [](const std::string& n) { return !IsUserTable(n); });
        if (tables.empty())
            throw EIEError("El archivo de Access no tiene ninguna tabla de usuario.");

        std::string chosen;
        const std::string wanted = Trim(options.SheetName);
        if (!wanted.empty()) {
            const auto it = std::find_if(tables.begin(), tables.end(), [&](const std::string& n) {
                return SameTextAscii(n, wanted);
            });
            if (it == tables.end())
                throw EIEError(Format("La tabla \"%s\" no esta en el archivo. Hay: %s",
                                      options.SheetName, JoinText(tables, ", ")));
            // Takes the spelling found in the file, which may differ in case from the one
            // requested.
            chosen = *it;
        } else {
            // A name in SheetName takes precedence over the position. The position counts from 0:
            // with three tables, 1 picks the second, while -1 or 5 falls back to the first.
            const int position = options.HtmlTableIndex;
            chosen = position >= 0 && position < int(tables.size()) ? tables[size_t(position)]
                                                                    : tables.front();
        }
        sink.Log(Format("Tabla \"%s\" de %d disponible(s): %s", chosen, tables.size(),
                        JoinText(tables, ", ")));

        TIEOdbcStatement query(database);
        query.ExecDirect("SELECT * FROM " + Bracketed(chosen));
        table.Name = chosen;
        const int fields = query.ColumnCount();
        for (int i = 0; i < fields; ++i) {
            const TIEOdbcColumn column = query.Column(i);
            table.AddColumn(column.Name, FieldKindFromDataType(DataTypeOf(column.SqlType)));
        }
        table.TypesDeclared = true;
        // Has to go out before any row, because the importing side creates its columns from it.
        sink.Header(table);

        const int64_t limit = options.MaxRows > 0 ? options.MaxRows : 0;
        std::string text;
        int64_t count = 0;
        while (query.Fetch()) {
            auto row = std::make_unique<TIERow>();
            row->Reserve(fields, 0);
            for (int i = 0; i < fields; ++i) {
                // GetText gives false for a database NULL, which keeps it distinct from an empty
                // text.
                if (query.GetText(i, text))
                    row->Append(CellText(table.Column(i).Kind, text));
                else
                    row->AppendNull();
            }
            ++count;
            // Leaves the whole reading, so a cancelled import does not log the closing "Leídas"
            // line.
            if (!sink.Row(std::move(row))) return;
            // Checked after the row is delivered: a limit of 10 gives exactly 10 rows. The message
            // also appears when the table holds just 10.
            if (limit > 0 && count >= limit) {
                sink.Log(Format("Se alcanzó el límite de %d fila(s).", limit));
                break;
            }
        }
        sink.Log(Format("Leídas %d fila(s) y %d campo(s) de \"%s\".", count, fields, chosen));
    });
}

// ---- Messages between the child and the importer ----

void Put32(std::string& out, uint32_t v) {
    // Bytes are written in the machine's own order, which is enough because both ends of the pipe
    // are the same program on the same machine.
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void PutText(std::string& out, std::string_view text) {
    Put32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// Writes whole messages to the pipe of the child.
class TChildChannel {
public:
    // The descriptor is borrowed; this class does not close it.
    explicit TChildChannel(int fd) : fd_(fd) {}
    void Send(char tag, const std::string& payload) {
        std::string message(1, tag);
        PutText(message, payload);
        // write may accept only part of the message, so the loop continues from the bytes already
        // sent. A log line "abc" takes 8 bytes: the tag, 4 of length and 3 of text.
        for (size_t done = 0; done < message.size();) {
            const ssize_t n = ::write(fd_, message.data() + done, message.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // _exit ends the child at once, without running the destructors and exit handlers it
            // inherited from the importing process.
            if (n <= 0) _exit(3);  // the importer is gone
            done += static_cast<size_t>(n);
        }
    }

private:
    int fd_;
};

std::string HeaderPayload(const TIETable& table) {
    std::string out;
    // The order is table name, column count, then name and kind per column. The 'N' case of Import
    // reads the same order, so both must change together.
    PutText(out, table.Name);
    Put32(out, static_cast<uint32_t>(table.ColumnCount()));
    for (const auto& column : table.Columns) {
        PutText(out, column->Name);
        Put32(out, static_cast<uint32_t>(column->Kind));
    }
    return out;
}

std::string RowPayload(const TIERow& row) {
    std::string out;
    // The cell count comes first, then one flag byte per cell, followed by the text unless the
    // cell is null. A row with "ab" and a null takes 4 + (1 + 4 + 2) + 1 = 12 bytes. The 'R' case
    // of Import mirrors this.
    Put32(out, static_cast<uint32_t>(row.Count()));
    for (int i = 0; i < row.Count(); ++i) {
        out += row.IsNull(i) ? '\1' : '\0';
        if (!row.IsNull(i)) PutText(out, row.ValueView(i));
    }
    return out;
}

// Reads the payloads back; a short or inconsistent payload raises.
class TPayloadReader {
public:
    // Only a view is kept, and Text() returns views into the same bytes, so the payload must
    // outlive both the reader and those results.
    explicit TPayloadReader(std::string_view bytes) : bytes_(bytes) {}
    uint32_t U32() {
        Need(4);
        uint32_t v;
        // Copied with memcpy because the position inside the payload need not be aligned for a
        // 32-bit read.
        std::memcpy(&v, bytes_.data() + at_, 4);
        at_ += 4;
        return v;
    }
    std::string_view Text() {
        const uint32_t n = U32();
        Need(n);
        const std::string_view t = bytes_.substr(at_, n);
        at_ += n;
        return t;
    }
    char Byte() {
        Need(1);
        return bytes_[at_++];
    }

private:
    void Need(size_t n) const {
        // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + n could overflow
        // with a huge length.
        if (bytes_.size() - at_ < n)
            throw EIEError("El proceso de lectura envió datos incompletos.");
    }
    std::string_view bytes_;
    size_t at_ = 0;
};

// The child's standard error as one log line: how much and the first lines.
class TStderrSummary {
public:
    void Add(std::string_view bytes) {
        bytes_ += bytes.size();
        // Chunks can end in the middle of a line, so the unfinished line waits in current_ for the
        // next call. Only 400 characters of a line and the first three non-empty lines are kept,
        // so memory stays bounded however much the driver writes.
        for (char c : bytes) {
            if (c == '\n') {
                ++lines_;
                if (first_.size() < 3 && !current_.empty()) first_.push_back(CutForLog(current_));
                current_.clear();
            } else if (current_.size() < 400) {
                current_ += c;
            }
        }
    }
    bool Any() const { return bytes_ > 0; }
    // Falls back to the unfinished line, for a driver that stopped before writing a line end.
    std::string First() const { return first_.empty() ? CutForLog(current_) : first_.front(); }
    std::string Line() const {
        if (bytes_ == 0) return "";
        std::string shown;
        for (const std::string& l : first_)
            shown += (shown.empty() ? "" : " | ") + l;
        return Format(
            "El controlador de Access escribió %d línea(s) de avisos (%s bytes); las "
            "primeras: %s",
            lines_, GroupThousands(static_cast<int64_t>(bytes_)), shown);
    }

private:
    uint64_t bytes_ = 0;
    int64_t lines_ = 0;
    std::string current_;
    std::vector<std::string> first_;
};

std::string SignalReason(int signal, uint64_t memoryLimit) {
    // Shifting by 20 bits turns bytes into megabytes: 1073741824 gives 1024. The signal alone does
    // not prove that memory ran out, so the text says "quizá".
    return Format(
        "el lector terminó con la señal %d, quizá al agotar los %s MB de memoria que "
        "tiene permitidos",
        signal, GroupThousands(static_cast<int64_t>(memoryLimit >> 20)));
}

}  // namespace

void SetAccessReadDeadline(int milliseconds) {
    // Zero or a negative value restores the 30 seconds. Import copies the setting when it starts,
    // so a change applies to the next one.
    DeadlineSetting() = milliseconds > 0 ? milliseconds : 30000;
}

void TIEAccessImporter::Import(const std::string& fileName, TIETable& table,
                               const TIEOptions& options) {
    const std::string driver = AccessDriverName();
    // Checked before the child starts, so an absent driver raises its own message and is not
    // reported as a damaged file.
    CheckAccessDriver(driver);
    int64_t count = 0;
    // Runs in the importing process in both modes. The row is stored before the progress call, so
    // the row during which the user cancels stays in the table. The total is passed as 0 because
    // the row count is not known in advance.
    const auto keep = [&](std::unique_ptr<TIERow> row) {
        table.Rows.push_back(std::move(row));
        if (Progress(++count, 0)) return true;
        Log("Importación cancelada por el usuario.");
        return false;
    };
    if (!CanRunInChild()) {
        // Header does nothing here because ReadAccess has already put the columns into this same
        // table.
        ReadAccess(driver, fileName, options, table,
                   {[this](const std::string& l) { Log(l); }, [](const TIETable&) {}, keep});
        return;
    }

    // pending holds bytes that do not yet form a whole message. done is set only by the child's
    // last message; without it or an error, the reading counts as broken off.
    std::string pending, error;
    bool done = false;
    // Returns false to stop the reading, which only a cancelled row does.
    const auto handle = [&](char tag, std::string_view payload) {
        TPayloadReader in(payload);
        switch (tag) {
            case 'L':
                Log(std::string(payload));
                return true;
            case 'N': {
                table.Name = std::string(in.Text());
                const uint32_t columns = in.U32();
                for (uint32_t i = 0; i < columns; ++i) {
                    const std::string name(in.Text());
                    // The remainder keeps the received number within the known kinds, whatever
                    // arrives.
                    table.AddColumn(name, static_cast<TIEFieldKind>(in.U32() % kFieldKindCount));
                }
                table.TypesDeclared = true;
                return true;
            }
            case 'R': {
                auto row = std::make_unique<TIERow>();
                const uint32_t cells = in.U32();
                for (uint32_t i = 0; i < cells; ++i) {
                    if (in.Byte())
                        row->AppendNull();
                    else
                        row->Append(in.Text());
                }
                return keep(std::move(row));
            }
            case 'E':
                error = std::string(payload);
                return true;
            // Of the tags the child sends, only 'D' gets here: the reading reached its end.
            default:
                done = true;
                return true;
        }
    };
    TStderrSummary warnings;
    TIETrabajoHijo work;
    work.Body = [&](int out) {
        TChildChannel channel(out);
        // The child has its own memory, so filling the caller's table there would have no effect
        // here. This local one holds just the columns; each row is sent and then freed.
        TIETable local;
        try {
            ReadAccess(driver, fileName, options, local,
                       {[&](const std::string& l) { channel.Send('L', l); },
                        [&](const TIETable& t) { channel.Send('N', HeaderPayload(t)); },
                        [&](std::unique_ptr<TIERow> row) {
                            channel.Send('R', RowPayload(*row));
                            return true;
                        }});
            channel.Send('D', "");
        } catch (const std::bad_alloc&) {
            // Caught ahead of std::exception, its base class, to send a message that names the
            // operation and the file.
            channel.Send('E', OutOfMemoryMessage("importar", fileName));
        } catch (const std::exception& e) {
            channel.Send('E', e.what());
        }
        // Failures have already been sent as 'E' messages, so the exit status is 0 for them too.
        return 0;
    };
    work.OnData = [&](std::string_view bytes) {
        pending += bytes;
        size_t at = 0;
        bool go = true;
        // Five bytes are the tag and the length. If only 6 of the 8 bytes of a message with a
        // 3-byte payload have arrived, the loop stops and the rest is awaited.
        while (go && pending.size() - at >= 5) {
            uint32_t n;
            std::memcpy(&n, pending.data() + at + 1, 4);
            if (pending.size() - at - 5 < n) break;
            go = handle(pending[at], std::string_view(pending).substr(at + 5, n));
            at += 5 + n;
        }
        // Removed once per chunk, after the loop, since the payload views passed to handle point
        // into pending.
        pending.erase(0, at);
        return go;
    };
    work.OnStderr = [&](std::string_view bytes) { warnings.Add(bytes); };
    // Keeps the display alive and lets the user cancel while the driver delivers nothing.
    work.OnIdle = [&] { return Progress(count, 0); };
    work.IdleDeadlineMs = DeadlineSetting();
    // The child may use the import budget plus 512 MB.
    work.MemoryLimit = ImportMemoryBudget() + (uint64_t(512) << 20);

    const TIEResultadoHijo result = RunInChild(work);
    if (const std::string line = warnings.Line(); !line.empty()) Log(line);
    // Must come before the checks below: a cancelled child sends no 'D', and would otherwise be
    // reported as a damaged file.
    if (Cancelled()) return;
    // A driver that complained on its way to the failure read a damaged file.
    if (!error.empty() && warnings.Any())
        throw EIEError(
            Format("El archivo de Access \"%s\" parece dañado (el controlador avisó: "
                   "%s). %s",
                   fileName, warnings.First(), error));
    if (!error.empty()) throw EIEError(error);
    if (done) return;
    std::string reason;
    // Neither an error nor 'D' arrived, so the way the child ended is the only explanation left:
    // the deadline, a signal or an early exit.
    switch (result.Fin) {
        case fhPlazo:
            reason =
                Format("su lectura no avanzó en %d s y se ha detenido", DeadlineSetting() / 1000);
            break;
        case fhSenal:
            reason = SignalReason(result.Status, work.MemoryLimit);
            break;
        default:
            reason = Format("el lector terminó sin acabar la lectura (estado %d)", result.Status);
    }
    throw EIEError(Format("El archivo de Access \"%s\" parece dañado: %s.", fileName, reason));
}

// ---- Export ----

void TIEAccessExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                   const TIEOptions& options) {
    const TIETable& table = rows.Header();
    const std::string driver = AccessDriverName();
    CheckAccessDriver(driver);
    if (table.ColumnCount() == 0) throw EIEError("No hay columnas que exportar.");
    // TEXT(n) takes its n from the longest text of the column.
    if (!MeasureColumns(rows, [](TIEFieldKind kind) { return kind == fkText; })) return;
    // Reached only after the driver, the columns and the measuring have passed, so an export that
    // fails earlier leaves the target untouched.
    if (FileIsMissingOrEmpty(fileName) && !CreateDatabase(driver, fileName))
        throw EIEError(
            Format("No se pudo crear \"%s\". Cree el archivo con Access y vuelva a "
                   "exportar sobre el (la tabla se anade dentro).",
                   fileName));

    std::string name = Trim(options.TableName);
    if (name.empty()) name = table.Name;
    name = SanitizeIdentifier(name, "TABLA");
    std::vector<std::string> fields;
    for (int i = 0; i < table.ColumnCount(); ++i) {
        const TIEColumn& column = table.Column(i);
        // A FieldName already set is used as it is. Otherwise the column name is sanitised, with a
        // numbered fallback: the third column gets CAMPO_3.
        fields.push_back(column.FieldName.empty()
                             ? SanitizeIdentifier(column.Name, Format("CAMPO_%d", i + 1))
                             : column.FieldName);
    }

    WithFileName(fileName, [&] {
        TIEOdbcConnection database(ConnectionString(driver, fileName));
        for (const std::string& existing : database.TableNames()) {
            if (!SameTextAscii(existing, name)) continue;
            // Uses the spelling found in the database, which can differ in case from the new name.
            database.ExecDirect("DROP TABLE " + Bracketed(existing));
            database.Commit();
            LogFmt("La tabla \"%s\" ya existía: se reemplaza.", existing);
            break;
        }
        std::string definitions;
        for (int i = 0; i < table.ColumnCount(); ++i)
            definitions += (i ? ", " : "") + ColumnDefinition(table.Column(i), fields[size_t(i)]);
        database.ExecDirect("CREATE TABLE " + Bracketed(name) + " (" + definitions + ")");
        database.Commit();
        LogFmt("Tabla \"%s\" creada en %s.", name, fileName);

        // One prepared INSERT per set of present columns, prepared again
        // only when the set changes from one row to the next.
        TIEOdbcStatement insert(database);
        // Starts empty and so differs from the set of any row, which makes the first row with
        // values prepare the statement.
        std::vector<bool> prepared;
        int64_t written = 0;
        for (const TIERow* next = rows.Next(); next; next = rows.Next()) {
            const TIERow& row = *next;
            std::vector<bool> present(size_t(table.ColumnCount()));
            bool any = false;
            for (int i = 0; i < table.ColumnCount(); ++i) {
                // Nulls and empty texts are treated alike: the column is left out of the INSERT.
                present[size_t(i)] = !row.IsNull(i) && !row.ValueView(i).empty();
                any = any || present[size_t(i)];
            }
            if (!any) {
                // An INSERT needs at least one column, so a wholly empty row names the first one
                // with NULL and still counts as a row. It runs outside the prepared statement,
                // which stays valid for the next row.
                database.ExecDirect("INSERT INTO " + Bracketed(name) + " (" + Bracketed(fields[0]) +
                                    ") VALUES (NULL)");
            } else {
                if (present != prepared) {
                    std::string columns, markers;
                    for (int i = 0; i < table.ColumnCount(); ++i) {
                        if (!present[size_t(i)]) continue;
                        columns += (columns.empty() ? "" : ", ") + Bracketed(fields[size_t(i)]);
                        markers += markers.empty() ? "?" : ", ?";
                    }
                    // With columns A, B and C and an empty B, this gives ([A], [C]) VALUES (?, ?).
                    insert.Prepare("INSERT INTO " + Bracketed(name) + " (" + columns +
                                   ") VALUES (" + markers + ")");
                    prepared = present;
                }
                insert.ClearParameters();
                int position = 0;
                // position advances only for present columns, in the order the markers were
                // written; in the same example C is bound at 1, not 2.
                for (int i = 0; i < table.ColumnCount(); ++i)
                    if (present[size_t(i)])
                        BindCell(insert, position++, table.Column(i).Kind, row.GetValue(i));
                insert.Execute();
            }
            ++written;
            if (!RowProgress(written, rows.Count())) break;
        }
        // A cancelled export leaves the loop and also reaches this commit, so the rows inserted
        // until then remain.
        database.Commit();
        LogFmt("Escritas %d fila(s) y %d campo(s) en \"%s\".", written, table.ColumnCount(),
               fileName);
    });
}

void RegisterAccessFormat() {
    RegisterImporter<TIEAccessImporter>();
    RegisterExporter<TIEAccessExporter>();
}
