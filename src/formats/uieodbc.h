// A thin layer over the ODBC API of the driver manager: a connection with its
// own transaction, statements with bound parameters, result columns read as
// text, the installed drivers and the creation of a data source. Every
// failure becomes an EIEError carrying the driver's diagnostics.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/uiefechas.h"

// The value of a connection-string attribute, braced when it holds
// characters that would otherwise end or change the attribute.
std::string OdbcAttributeValue(const std::string& value);

std::vector<std::string> InstalledOdbcDrivers();
// SQLConfigDataSource without a window; attributes are zero-separated and
// end with two zeros. True when the driver reports success.
bool ConfigOdbcDataSource(int request, const std::string& driver, const std::string& attributes);

class TIEOdbcConnection {
public:
    // Connects with the full connection string; manual commit.
    explicit TIEOdbcConnection(const std::string& connectionString);
    ~TIEOdbcConnection();  // rolls back what was not committed
    TIEOdbcConnection(const TIEOdbcConnection&) = delete;
    TIEOdbcConnection& operator=(const TIEOdbcConnection&) = delete;

    SQLHDBC Handle() const { return dbc_; }
    void Commit();
    void ExecDirect(const std::string& sql);
    // Names of the tables the driver lists as such, in its order: no views,
    // no tables the driver knows to be the system's.
    std::vector<std::string> TableNames();

private:
    void Release();

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

struct TIEOdbcColumn {
    std::string Name;
    SQLSMALLINT SqlType = SQL_UNKNOWN_TYPE;
    SQLULEN Size = 0;
};

class TIEOdbcStatement {
public:
    explicit TIEOdbcStatement(TIEOdbcConnection& connection);
    ~TIEOdbcStatement();
    TIEOdbcStatement(const TIEOdbcStatement&) = delete;
    TIEOdbcStatement& operator=(const TIEOdbcStatement&) = delete;

    void ExecDirect(const std::string& sql);
    void Prepare(const std::string& sql);  // "?" parameter markers
    void Execute();

    // Parameters by 0-based position, kept until ClearParameters.
    void ClearParameters();
    void BindText(int index, const std::string& text);
    void BindInteger(int index, int32_t value);
    void BindDouble(int index, double value);
    void BindBool(int index, bool value);
    void BindDateTime(int index, TIEDateTime value);

    int ColumnCount();
    TIEOdbcColumn Column(int index);
    bool Fetch();
    // The column's value as text (UTF-8 as the driver gives it); false when
    // it is null.
    bool GetText(int index, std::string& out);

private:
    struct Parameter {
        std::string text;
        int32_t integer = 0;
        double real = 0;
        unsigned char bit = 0;
        SQL_TIMESTAMP_STRUCT timestamp{};
        SQLLEN indicator = 0;
    };
    Parameter& NewParameter();
    void Bind(int index, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLPOINTER value,
              SQLLEN length, SQLLEN* indicator);
    void Check(SQLRETURN rc, const char* what);

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    std::deque<Parameter> parameters_;  // stable addresses for the driver
};
