/*
 * Wraps ODBC handles in objects that free them, and turns checked calls that fail into exceptions
 * with the driver's own messages. A connection allocates its environment, then the connection
 * handle, connects and asks for manual commit; what is not committed by then is rolled back on
 * release. Statements borrow the connection's handle and must be destroyed before it.
 * Parameterised work goes through Prepare, the Bind calls and Execute, with ClearParameters
 * between sets of values; result rows are read with ExecDirect, Fetch and GetText.
 */
#include "formats/uieodbc.h"

#include <odbcinst.h>

#include <algorithm>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {

// The driver's diagnostic records of a handle, joined.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string out;
    // Records are numbered from 1 and read until the call finds no more; a message longer than the
    // buffer is cut but still counts as success.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {0};
        SQLCHAR message[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc)) break;
        if (!out.empty()) out += " ";
        out += Format("[%s] %s", reinterpret_cast<const char*>(state),
                      reinterpret_cast<const char*>(message));
    }
    return out.empty() ? "sin detalles del driver" : out;
}

// Must come right after the failing call and before the handle is freed, since another ODBC call
// on the handle discards its records. When an allocation fails, pass the parent handle, which
// holds the diagnostics.
[[noreturn]] void Raise(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
    throw EIEError(Format("Error de ODBC al %s: %s", what, Diagnostics(type, handle)));
}

}  // namespace

std::string OdbcAttributeValue(const std::string& value) {
    if (value.find_first_of(";{}") == std::string::npos &&
        (value.empty() || (value.front() != ' ' && value.back() != ' ')))
        return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        // Closing braces are doubled and opening ones are not: a}b;c becomes {a}}b;c}.
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::vector<std::string> InstalledOdbcDrivers() {
    // Of these 65536 bytes 65534 are offered: that fits a WORD, and the last two stay zero, so the
    // walk below always meets an end.
    std::vector<char> buffer(1 << 16);
    WORD length = 0;
    if (!SQLGetInstalledDrivers(buffer.data(), WORD(buffer.size() - 2), &length)) return {};
    std::vector<std::string> drivers;
    for (const char* p = buffer.data(); p < buffer.data() + buffer.size() && *p;) {
        const std::string name(p);
        drivers.push_back(name);
        p += name.size() + 1;
    }
    return drivers;
}

bool ConfigOdbcDataSource(int request, const std::string& driver, const std::string& attributes) {
    // The attributes hold zeros inside, so the string must be built with its length and not from a
    // plain C string, which stops at the first one.
    return SQLConfigDataSource(nullptr, WORD(request), driver.c_str(), attributes.c_str());
}

// ---- Connection ----

TIEOdbcConnection::TIEOdbcConnection(const std::string& connectionString) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        throw EIEError("Error de ODBC: no se puede iniciar el gestor de drivers.");
    // The version must be set before a connection handle is allocated, or the driver manager
    // refuses the allocation.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // The destructor does not run when a constructor throws, so the handles have to be released by
    // hand.
    try {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)))
            Raise("crear la conexion", SQL_HANDLE_ENV, env_);
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        std::string in = connectionString;
        const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                              SQLSMALLINT(in.size()), out, sizeof out, &outLength,
                                              SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) Raise("conectar", SQL_HANDLE_DBC, dbc_);
        connected_ = true;
        // A read-only driver may refuse transactions; reading needs none.
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    } catch (...) {
        Release();
        throw;
    }
}

TIEOdbcConnection::~TIEOdbcConnection() {
    Release();
}

void TIEOdbcConnection::Release() {
    if (dbc_ != SQL_NULL_HDBC) {
        if (connected_) {
            // Disconnecting fails while a transaction is open, so the rollback comes first.
            // Results are ignored because the destructor comes through here too.
            SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
            SQLDisconnect(dbc_);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
    }
    if (env_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = SQL_NULL_HENV;
    }
    connected_ = false;
}

void TIEOdbcConnection::Commit() {
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT)))
        Raise("confirmar la transaccion", SQL_HANDLE_DBC, dbc_);
}

void TIEOdbcConnection::ExecDirect(const std::string& sql) {
    TIEOdbcStatement statement(*this);
    statement.ExecDirect(sql);
}

std::vector<std::string> TIEOdbcConnection::TableNames() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt)))
        Raise("listar las tablas", SQL_HANDLE_DBC, dbc_);
    std::vector<std::string> names;
    // The type "TABLE" leaves out system tables and views.
    SQLCHAR type[] = "TABLE";
    const SQLRETURN rc = SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        // The text is taken before the handle is freed, as the records go with it. This is a bare
        // handle, so each way out must free it.
        const std::string detail = Diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw EIEError("Error de ODBC al listar las tablas: " + detail);
    }
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        char name[1024] = {0};
        SQLLEN length = 0;
        if (SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof name, &length)) &&
            length != SQL_NULL_DATA)
            names.emplace_back(name);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return names;
}

// ---- Statement ----

TIEOdbcStatement::TIEOdbcStatement(TIEOdbcConnection& connection) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &stmt_)))
        Raise("crear la consulta", SQL_HANDLE_DBC, connection.Handle());
}

TIEOdbcStatement::~TIEOdbcStatement() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void TIEOdbcStatement::Check(SQLRETURN rc, const char* what) {
    // SQL_NO_DATA is let through: an update or delete that touches no row returns it, and that is
    // no error.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(what, SQL_HANDLE_STMT, stmt_);
}

void TIEOdbcStatement::ExecDirect(const std::string& sql) {
    std::string text = sql;
    Check(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())),
          "ejecutar la sentencia");
}

void TIEOdbcStatement::Prepare(const std::string& sql) {
    SQLFreeStmt(stmt_, SQL_CLOSE);
    // The old bindings go as well, so parameters must be bound after Prepare.
    ClearParameters();
    std::string text = sql;
    Check(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())),
          "preparar la sentencia");
}

void TIEOdbcStatement::Execute() {
    Check(SQLExecute(stmt_), "ejecutar la sentencia");
    // Closing the cursor lets the prepared statement run again with its bindings kept, but drops
    // any result rows; those need ExecDirect.
    SQLFreeStmt(stmt_, SQL_CLOSE);
}

void TIEOdbcStatement::ClearParameters() {
    // The driver is made to forget the addresses before the memory behind them goes.
    SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    parameters_.clear();
}

TIEOdbcStatement::Parameter& TIEOdbcStatement::NewParameter() {
    // Each bind adds an entry, even for an index bound before, and entries stay until
    // ClearParameters.
    return parameters_.emplace_back();
}

void TIEOdbcStatement::Bind(int index, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                            SQLPOINTER value, SQLLEN length, SQLLEN* indicator) {
    // ODBC counts parameters from 1. It keeps the pointers and reads through them only on
    // execution, so value and indicator must point into a stored Parameter, not at a local.
    Check(SQLBindParameter(stmt_, SQLUSMALLINT(index + 1), SQL_PARAM_INPUT, cType, sqlType, size, 0,
                           value, length, indicator),
          "asignar un parametro");
}

void TIEOdbcStatement::BindText(int index, const std::string& text) {
    Parameter& p = NewParameter();
    p.text = text;
    p.indicator = SQLLEN(p.text.size());
    // An empty text still declares a size of 1, while its indicator of 0 keeps it empty rather
    // than null. A text of 255 bytes goes as SQL_VARCHAR, one of 256 as SQL_LONGVARCHAR.
    const SQLULEN size = std::max<SQLULEN>(1, p.text.size());
    Bind(index, SQL_C_CHAR, size > 255 ? SQL_LONGVARCHAR : SQL_VARCHAR, size, p.text.data(),
         SQLLEN(p.text.size()), &p.indicator);
}

void TIEOdbcStatement::BindInteger(int index, int32_t value) {
    Parameter& p = NewParameter();
    p.integer = value;
    Bind(index, SQL_C_SLONG, SQL_INTEGER, 0, &p.integer, 0, &p.indicator);
}

void TIEOdbcStatement::BindDouble(int index, double value) {
    Parameter& p = NewParameter();
    p.real = value;
    Bind(index, SQL_C_DOUBLE, SQL_DOUBLE, 0, &p.real, 0, &p.indicator);
}

void TIEOdbcStatement::BindBool(int index, bool value) {
    Parameter& p = NewParameter();
    p.bit = value ? 1 : 0;
    Bind(index, SQL_C_BIT, SQL_BIT, 1, &p.bit, 0, &p.indicator);
}

void TIEOdbcStatement::BindDateTime(int index, TIEDateTime value) {
    Parameter& p = NewParameter();
    int year, month, day, hour, minute, second;
    DecodeDateTime(value, year, month, day, hour, minute, second);
    p.timestamp = {SQLSMALLINT(year),
                   SQLUSMALLINT(month),
                   SQLUSMALLINT(day),
                   SQLUSMALLINT(hour),
                   SQLUSMALLINT(minute),
                   SQLUSMALLINT(second),
                   0};
    // The size of 19 is the length of "2024-01-31 08:05:00", 10 + 1 + 8, with no fraction of a
    // second.
    Bind(index, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, &p.timestamp, 0, &p.indicator);
}

int TIEOdbcStatement::ColumnCount() {
    SQLSMALLINT n = 0;
    Check(SQLNumResultCols(stmt_, &n), "leer las columnas");
    return n;
}

TIEOdbcColumn TIEOdbcStatement::Column(int index) {
    SQLCHAR name[512] = {0};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeCol(stmt_, SQLUSMALLINT(index + 1), name, sizeof name, &nameLength, &type,
                         &size, &digits, &nullable),
          "leer las columnas");
    return {reinterpret_cast<const char*>(name), type, size};
}

bool TIEOdbcStatement::Fetch() {
    const SQLRETURN rc = SQLFetch(stmt_);
    // Tested first because Check accepts this code as well, and the caller would then go on past
    // the last row.
    if (rc == SQL_NO_DATA) return false;
    Check(rc, "leer una fila");
    return true;
}

bool TIEOdbcStatement::GetText(int index, std::string& out) {
    out.clear();
    char chunk[4096];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc =
            SQLGetData(stmt_, SQLUSMALLINT(index + 1), SQL_C_CHAR, chunk, sizeof chunk, &length);
        if (rc == SQL_NO_DATA) break;
        Check(rc, "leer un valor");
        if (length == SQL_NULL_DATA) return false;
        // A long value comes in pieces, each ended by a zero the driver adds.
        const size_t got = (length == SQL_NO_TOTAL || size_t(length) >= sizeof chunk)
                               ? sizeof chunk - 1
                               : size_t(length);
        out.append(chunk, got);
        if (rc == SQL_SUCCESS) break;
    }
    return true;
}
