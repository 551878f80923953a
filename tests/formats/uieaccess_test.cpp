/*
 * Tests the Access importer and exporter against real ODBC drivers, so each group of tests skips
 * itself when its driver is absent. The driver name comes from a settings file that is state
 * shared by the whole process; the fixtures point it at a file in a temporary directory and reset
 * it after each test. Reading is checked on shared Access files through the mdbtools driver.
 * Writing goes through the SQLite driver instead, because a SQLite file can be created and
 * inspected directly with the sqlite3 library, bypassing the code under test. Failures are
 * expected as EIEError, whose message is checked for the file, table or driver concerned.
 */
#include "formats/uieaccess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>

#include "core/uieini.h"
#include "engine/uieengine.h"
#include "formats/uieodbc.h"
#include "testsupport.h"

using testing::HasSubstr;
using testsupport::SharedFixture;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

// Compares the whole name, case included, with what the ODBC installation lists. The fixtures use
// the answer to decide whether a test can run at all.
bool DriverInstalled(const std::string& name) {
    for (const std::string& d : InstalledOdbcDrivers())
        if (d == name) return true;
    return false;
}

// Points the Access formats at a settings file naming the driver; back to
// the built-in default afterwards.
class AccessTest : public testing::Test {
protected:
    // The settings path outlives the test object, so without this reset a later test would still
    // look for its driver in this test's ini file.
    void TearDown() override { SetAccessSettingsFile(""); }
    // Writes the setting and updates the file before its path is handed over, so the Access code
    // finds a complete file. A second call in the same test rewrites the same ini; an empty driver
    // stands for a setting without a value.
    void UseDriver(const std::string& driver) {
        const std::string ini = dir_.File("korvane.ini");
        TIEIniFile settings(ini);
        settings.WriteString("General", "DriverAccess", driver);
        settings.UpdateFile();
        SetAccessSettingsFile(ini);
    }
    struct Result {
        TIETable table;
        std::vector<std::string> log;
    };
    // Runs the importer directly, without the engine. The log callback refers to the local result,
    // which is fine because the importer holding the callback is destroyed before the result
    // leaves this function. An EIEError from the import passes through to the test.
    std::unique_ptr<Result> Import(const std::string& path, const TIEOptions& options = {}) {
        auto r = std::make_unique<Result>();
        TIEAccessImporter importer;
        importer.OnLog = [&r](const std::string& line) { r->log.push_back(line); };
        importer.Import(path, r->table, options);
        return r;
    }
    // Returns nullopt for a null and the text otherwise, so that an expectation can tell a null
    // cell from an empty text.
    static std::optional<std::string> Cell(const TIETable& t, int row, int column) {
        if (t.Row(row).IsNull(column)) return std::nullopt;
        return t.Row(row).GetValue(column);
    }
    TempDir dir_;
};

// ---- Pieces ----

TEST(AccessNames, SystemTablesAreNotUserTables) {
    // Four reasons to hide a table: the MSys prefix in any case, a leading tilde, the f_ name with
    // 32 hexadecimal digits and the _Data ending, and an empty name.
    for (const char* name : {"MSysObjects", "msysACEs", "MSYS", "~TMPCLP1234",
                             "f_898C46872CBB42C3B522A0546A9097AC_Data", ""})
        EXPECT_FALSE(IsUserTable(name)) << name;
    // Near misses of the same rules: MSy is one letter short of the prefix, the tilde of Mi~tabla
    // is not at the start, and the long f_ name lacks its _Data ending. These must stay visible,
    // or user data would vanish from the list.
    for (const char* name : {"Table1", "Clientes", "MSy", "data", "f_pedidos", "Mi~tabla",
                             "f_898C46872CBB42C3B522A0546A9097AC"})
        EXPECT_TRUE(IsUserTable(name)) << name;
}

TEST(AccessNames, CreationKeywordFollowsTheExtension) {
    using namespace std::string_literals;
    // The attribute list ends with two null characters. The s suffix keeps them in the expected
    // string; compared as a plain C string, the text would end at the first null and a missing
    // terminator would go unnoticed.
    EXPECT_EQ(CreateDatabaseAttributes("/datos/a.mdb"), "CREATE_DB=\"/datos/a.mdb\" General\0\0"s);
    EXPECT_EQ(CreateDatabaseAttributes("A.MDB"), "CREATE_DB=\"A.MDB\" General\0\0"s);
    EXPECT_EQ(CreateDatabaseAttributes("a.accdb"), "CREATE_DBV12=\"a.accdb\" General\0\0"s);
    // An extension that is neither mdb nor accdb gets the newer keyword, so only mdb, in any case,
    // selects the old format.
    EXPECT_EQ(CreateDatabaseAttributes("a.dat"), "CREATE_DBV12=\"a.dat\" General\0\0"s);
}

// A path can carry ";" or braces; the connection string must not change.
TEST(AccessNames, ConnectionAttributesAreQuotedWhenNeeded) {
    EXPECT_EQ(OdbcAttributeValue("/datos/a.mdb"), "/datos/a.mdb");
    // Inside braces a closing brace is doubled and an opening one is left alone, so {X} becomes
    // {X}}. Without the doubling the value would end at X and the rest would be read as further
    // attributes.
    EXPECT_EQ(OdbcAttributeValue("/datos/a;DRIVER={X}.mdb"), "{/datos/a;DRIVER={X}}.mdb}");
    EXPECT_EQ(OdbcAttributeValue(" a.mdb"), "{ a.mdb}");
}

TEST_F(AccessTest, DriverComesFromTheSettingsOrThePlatform) {
    SetAccessSettingsFile("");
    // The built-in name depends on the platform, so it is read first and kept as the yardstick for
    // the fallbacks below.
    const std::string builtIn = AccessDriverName();
    if (DriverInstalled("MDBTools")) {
        EXPECT_EQ(builtIn, "MDBTools");
    }
    UseDriver("SQLite3");
    EXPECT_EQ(AccessDriverName(), "SQLite3");
    // An empty setting, and below it a settings file that does not exist, both count as no setting
    // and give the built-in name again.
    UseDriver("");
    EXPECT_EQ(AccessDriverName(), builtIn);
    SetAccessSettingsFile(dir_.File("no-existe.ini"));
    EXPECT_EQ(AccessDriverName(), builtIn);
}

TEST_F(AccessTest, MissingDriverIsReportedWithItsPackage) {
    UseDriver("Driver que no existe");
    const std::string path = dir_.File("x.accdb");
    // The file must exist, so that the error comes from the missing driver and not from a missing
    // file.
    testsupport::WriteAll(path, "x");
    TIETable table;
    TIEAccessImporter importer;
    try {
        importer.Import(path, table, TIEOptions());
        FAIL() << "no error";
    } catch (const EIEError& e) {
        const std::string message = e.what();
        // The text names the Microsoft driver and where to get it even though another driver is
        // configured. The two checks after it make sure the configured name and the Debian package
        // appear as well, so the message helps on either platform.
        EXPECT_THAT(message,
                    HasSubstr("No esta instalado el driver ODBC \"Microsoft Access Driver (*.mdb, "
                              "*.accdb)\" de 64 bits.\r\n\r\nSe instala con Microsoft Access o, "
                              "gratis, con \"Microsoft Access Database Engine 2016 "
                              "Redistributable\" (elija la version x64, la misma que este "
                              "programa)."));
        EXPECT_THAT(message, HasSubstr("\"Driver que no existe\""));
        EXPECT_THAT(message, HasSubstr("odbc-mdbtools"));
    }
    TIEAccessExporter exporter;
    TIETable one;
    one.AddColumn("A");
    EXPECT_THROW(exporter.Export(one, dir_.File("y.accdb"), TIEOptions()), EIEError);
    // The export must fail before it creates its target, or the user would be left with an empty
    // file.
    EXPECT_FALSE(fs::exists(dir_.File("y.accdb")));
}

// ---- Reading the shared Access files through mdbtools ----

class AccessFixtures : public AccessTest {
protected:
    // A skip inside SetUp keeps the test body from running. The driver looked for is the one the
    // settings lead to, which is the built-in one here because these tests do not call UseDriver.
    void SetUp() override {
        SKIP_WITHOUT_SHARED_FIXTURES();
        if (!DriverInstalled(AccessDriverName()))
            GTEST_SKIP() << "the mdbtools ODBC driver (odbc-mdbtools) is not installed";
    }
    // A missing fixture is recorded as a failure but the path is still returned, because the fatal
    // gtest macros cannot be used in a function that returns a value. The import that follows then
    // fails on the same path.
    std::string Path(const char* name) {
        const std::string p = SharedFixture(std::string("access/") + name);
        if (!fs::exists(p)) ADD_FAILURE() << "missing fixture " << p;
        return p;
    }
};

// What one shared file must give. The list firstRow is sparse: only the columns it names are
// compared, and a nullopt there would demand a null cell.
struct FixtureCase {
    const char* file;
    const char* firstTable;
    int tables;
    int rows;
    int columns;
    std::vector<std::pair<int, std::optional<std::string>>> firstRow;  // column, value
};

class AccessFiles : public AccessFixtures, public testing::WithParamInterface<FixtureCase> {};

TEST_P(AccessFiles, FirstTableReadsAsDescribed) {
    const FixtureCase& c = GetParam();
    auto r = Import(Path(c.file));
    EXPECT_EQ(r->table.Name, c.firstTable);
    EXPECT_EQ(r->table.RowCount(), c.rows);
    EXPECT_EQ(r->table.ColumnCount(), c.columns);
    EXPECT_TRUE(r->table.TypesDeclared);
    ASSERT_FALSE(r->log.empty());
    // The expected text stops at the colon because the names of the tables follow it. For
    // testV1997.mdb it starts with Table1 and says that 4 are available.
    EXPECT_THAT(r->log.front(), HasSubstr(std::string("Tabla \"") + c.firstTable + "\" de " +
                                          std::to_string(c.tables) + " disponible(s): "));
    EXPECT_THAT(r->log, testing::Contains("Leídas " + std::to_string(c.rows) + " fila(s) y " +
                                          std::to_string(c.columns) + " campo(s) de \"" +
                                          c.firstTable + "\"."));
    for (const auto& [column, value] : c.firstRow)
        EXPECT_EQ(Cell(r->table, 0, column), value) << c.file << " column " << column;
}

// Shared by the files of three Access versions, which must read alike. Columns 3 to 5 are not
// listed and so are not compared.
const std::vector<std::pair<int, std::optional<std::string>>> kTable1Row = {
    {0, "a"}, {1, "b"}, {2, "0"}, {6, "1981-12-12 00:00:00"}, {7, "0"}, {8, "0"}};

// The numbers are tables, rows and columns, in that order: 4, 2, 9 means four user tables, the
// first with two rows of nine columns.
INSTANTIATE_TEST_SUITE_P(
    Access, AccessFiles,
    testing::Values(
        FixtureCase{"testV1997.mdb", "Table1", 4, 2, 9, kTable1Row},
        FixtureCase{"testV2007.accdb", "Table1", 4, 2, 9, kTable1Row},
        FixtureCase{"testV2010.accdb", "Table1", 4, 2, 9, kTable1Row},
        FixtureCase{"test2V1997.mdb", "MSP_PROJECTS", 1, 1, 74, {{0, "1"}, {1, "Project1"}}},
        FixtureCase{"test2V2000.mdb", "MSP_PROJECTS", 1, 1, 74, {{0, "1"}, {1, "Project1"}}},
        FixtureCase{"test2V2010.accdb", "MSP_PROJECTS", 1, 1, 74, {{0, "1"}, {1, "Project1"}}},
        FixtureCase{
            "testUnicodeCompV2003.mdb", "Table", 1, 8, 2, {{0, "1"}, {1, "only ascii chars"}}},
        FixtureCase{"oldDatesV2007.accdb", "Table1", 1, 4, 2, {{0, "1"}}},
        FixtureCase{"testEmoticonsV2010.accdb", "data", 1, 80, 2, {{0, "128512"}}},
        FixtureCase{"extDateTestV2019.accdb",
                    "Table1",
                    1,
                    9,
                    6,
                    {{0, "1"}, {1, "row1"}, {3, "2020-06-17 00:00:00"}}}));

TEST_F(AccessFixtures, KindsAndValuesOfTable1) {
    auto r = Import(Path("testV1997.mdb"));
    const TIETable& t = r->table;
    ASSERT_EQ(t.ColumnCount(), 9);
    // Expected kinds in column order. Columns 5 and 7 are both fkFloat although the second is a
    // currency in the file.
    const TIEFieldKind kinds[] = {fkText,  fkText,     fkInteger, fkInteger, fkInteger,
                                  fkFloat, fkDateTime, fkFloat,   fkBool};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(t.Column(c).Kind, kinds[c]) << t.Column(c).Name;
    EXPECT_EQ(Cell(t, 1, 5), "444.555");
    EXPECT_EQ(Cell(t, 1, 7), "3.5");  // currency 3.5000 in canonical form
    EXPECT_EQ(Cell(t, 1, 8), "1");
}

TEST_F(AccessFixtures, TableByNameByPositionAndLimit) {
    TIEOptions byName;
    // The blanks and the lower case show that a name is trimmed and matched without regard to
    // case, while the imported table takes its name as the file spells it. Table2 has no rows, and
    // its 89 columns must be read all the same.
    byName.SheetName = "  table2 ";
    auto named = Import(Path("testV1997.mdb"), byName);
    EXPECT_EQ(named->table.Name, "Table2");
    EXPECT_EQ(named->table.ColumnCount(), 89);
    EXPECT_EQ(named->table.RowCount(), 0);

    TIEOptions byPosition;
    // The position counts from 0: with Table1 to Table4 in the file, 2 gives Table3. A position
    // beyond the last table, such as 99, falls back to the first one instead of failing.
    byPosition.HtmlTableIndex = 2;
    EXPECT_EQ(Import(Path("testV1997.mdb"), byPosition)->table.Name, "Table3");
    byPosition.HtmlTableIndex = 99;
    EXPECT_EQ(Import(Path("testV1997.mdb"), byPosition)->table.Name, "Table1");

    TIEOptions limited;
    // The file has 80 rows, so a limit of 10 really cuts the reading short, and the log has to say
    // so.
    limited.MaxRows = 10;
    auto r = Import(Path("testEmoticonsV2010.accdb"), limited);
    EXPECT_EQ(r->table.RowCount(), 10);
    EXPECT_THAT(r->log, testing::Contains("Se alcanzó el límite de 10 fila(s)."));
}

TEST_F(AccessFixtures, MissingTableNamesTheOnesThereAre) {
    TIEOptions options;
    options.SheetName = "Clientes";
    const std::string path = Path("testV1997.mdb");
    try {
        Import(path, options);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr("La tabla \"Clientes\" no esta en el archivo. Hay: "
                                        "Table1, Table2, Table3, Table4"));
        EXPECT_THAT(e.what(), HasSubstr(path));
    }
}

TEST_F(AccessFixtures, CancelStopsReading) {
    TIETable table;
    TIEAccessImporter importer;
    std::vector<std::string> log;
    importer.OnLog = [&](const std::string& line) { log.push_back(line); };
    importer.OnProgress = [](int64_t current, int64_t total, bool& cancel) {
        // The total is 0 because the reader does not announce how many rows will come. The rows
        // read before the cancellation stay in the table, so stopping at 3 leaves exactly three.
        EXPECT_EQ(total, 0);
        cancel = current == 3;
    };
    importer.Import(Path("testEmoticonsV2010.accdb"), table, TIEOptions());
    EXPECT_TRUE(importer.Cancelled());
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_THAT(log, testing::Contains("Importación cancelada por el usuario."));
}

TEST_F(AccessFixtures, NotAnAccessFileIsAnError) {
    const std::string path = dir_.File("falso.mdb");
    testsupport::WriteAll(path, std::string(4096, 'x'));
    try {
        Import(path);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
    }
}

// Damaged files are read in a child process: cut short at several places, each
// fails with a message naming the file, the driver's warnings are summarised
// in the log instead of flooding the standard error, and none keeps us
// waiting past the (short) deadline.
TEST_F(AccessFixtures, TruncatedFilesAreReportedClearly) {
    SetAccessReadDeadline(1000);
    const std::string whole = testsupport::ReadAll(Path("testV1997.mdb"));
    // The sizes must stay below the length of the fixture, since substr would otherwise return the
    // whole file and the import could succeed. Each round overwrites the same file.
    for (const size_t size : {size_t(4096), size_t(20000), size_t(60000)}) {
        SCOPED_TRACE(size);
        const std::string path = dir_.File("cortado.mdb");
        testsupport::WriteAll(path, whole.substr(0, size));
        TIETable table;
        TIEAccessImporter importer;
        std::vector<std::string> log;
        importer.OnLog = [&](const std::string& line) { log.push_back(line); };
        try {
            importer.Import(path, table, TIEOptions());
            ADD_FAILURE() << "read a truncated file";
        } catch (const EIEError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path));
        }
        // The warnings must reach the log even though the import ended in an exception.
        EXPECT_THAT(log, testing::Contains(HasSubstr("El controlador de Access escribió")));
    }
    // The deadline is shared by the whole process like the settings path. The checks in the loop
    // are non-fatal, so a size that fails its expectations still gets here.
    SetAccessReadDeadline(0);
}

// mdbtools reads but cannot create a database: the export fails cleanly and
// the driver of the engine leaves nothing behind.
TEST_F(AccessFixtures, ReadOnlyDriverCannotExport) {
    // ExportTable finds its exporter through the registry, so the format has to be registered
    // first. Going through the engine is the point here: its clean-up after a failed export is
    // under test too.
    RegisterAccessFormat();
    TIETable table;
    table.AddColumn("A").FieldName = "A";
    table.AddRow().SetValue(0, "x");
    const std::string target = dir_.File("nuevo.accdb");
    try {
        ExportTable(&table, target, ifAccess, nullptr, nullptr, nullptr);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr("No se pudo crear"));
        EXPECT_THAT(e.what(), HasSubstr("Cree el archivo con Access y vuelva a exportar sobre el "
                                        "(la tabla se anade dentro)."));
    }
    // The directory must be completely empty, which works as a check because this test writes no
    // settings file of its own into it.
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// ---- Writing through the SQLite ODBC driver, which can create tables ----

class AccessSqlite : public AccessTest {
protected:
    void SetUp() override {
        if (!DriverInstalled("SQLite3")) GTEST_SKIP() << "libsqliteodbc is not installed";
        UseDriver("SQLite3");
        path_ = dir_.File("destino.accdb");
        // Opening the path creates a SQLite database under an accdb name, so the exporter finds an
        // existing file and need not create one. Previa shows later whether tables already there
        // are left alone.
        Sql("CREATE TABLE [Previa] (x INTEGER); INSERT INTO [Previa] VALUES (7);");
    }
    // Runs SQL on the file directly; returns the rows as "a|b" lines.
    std::vector<std::string> Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        std::vector<std::string> rows;
        // A lambda without captures converts to the C callback that sqlite3_exec wants, so the
        // result vector travels through the void pointer. Returning 0 lets the query go on.
        auto collect = [](void* out, int n, char** values, char**) {
            std::string line;
            // sqlite3_exec hands over values as text and a null as a null pointer, shown here as
            // NULL. Tests that must tell a null from that word have to ask with IS NULL or typeof.
            for (int i = 0; i < n; ++i)
                line += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
            static_cast<std::vector<std::string>*>(out)->push_back(line);
            return 0;
        };
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), collect, &rows, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return rows;
    }
    std::vector<std::string> Export(const TIETable& table, const TIEOptions& options = {}) {
        std::vector<std::string> log;
        TIEAccessExporter exporter;
        exporter.OnLog = [&](const std::string& line) { log.push_back(line); };
        exporter.Export(table, path_, options);
        return log;
    }
    // Five rows with one purpose each: values that fit their kinds, an integer beyond 32 bits
    // among nulls, texts that do not fit their kinds, a row with nothing but an empty text, and a
    // row with a single value. The sizes 400 and 0 probe both ends of the text length.
    static std::unique_ptr<TIETable> Sample() {
        auto t = std::make_unique<TIETable>();
        const struct {
            const char* name;
            TIEFieldKind kind;
            int size;
        } columns[] = {{"Entero", fkInteger, 10}, {"Grande", fkLargeInt, 12},
                       {"Real", fkFloat, 8},      {"Logico", fkBool, 1},
                       {"Fecha", fkDate, 10},     {"Momento", fkDateTime, 19},
                       {"Hora", fkTime, 8},       {"Nota", fkMemo, 500},
                       {"Nombre", fkText, 400},   {"Corto", fkText, 0}};
        for (const auto& c : columns) {
            TIEColumn& column = t->AddColumn(c.name, c.kind);
            column.Size = c.size;
        }
        auto row = [&](std::vector<std::optional<std::string>> cells) {
            TIERow& r = t->AddRow();
            // Cells given as nullopt are simply not set, which relies on a new row starting out
            // with nulls.
            for (size_t i = 0; i < cells.size(); ++i)
                if (cells[i]) r.SetValue(int(i), *cells[i]);
        };
        row({"42", "123456789012", "3.25", "1", "2024-02-29", "2024-02-29 23:59:58", "07:05:00",
             "línea\r\ndos", "Año niño", "x"});
        row({"3000000000", "7", "-0.5", "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
             "", std::nullopt});
        row({"4x2", "no", "abc", "quizas", "mañana", "luego", "tarde", "", std::nullopt, ""});
        row({std::nullopt, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt});
        row({"1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        t->Name = "Mi tabla";
        for (auto& c : t->Columns)
            c->FieldName = c->Name;
        return t;
    }
    std::string path_;
};

TEST_F(AccessSqlite, TableTypesAndRowsReachTheFile) {
    const auto log = Export(*Sample());
    EXPECT_THAT(log, testing::Contains("Tabla \"Mi_tabla\" creada en " + path_ + "."));
    EXPECT_THAT(log, testing::Contains("Escritas 5 fila(s) y 10 campo(s) en \"" + path_ + "\"."));
    // SQLite keeps the CREATE TABLE statement as it was written, so the declared types can be
    // compared word for word. The size 400 is capped to TEXT(255) and the size 0 raised to
    // TEXT(1); the blank in the table name became an underscore.
    EXPECT_EQ(Sql("SELECT sql FROM sqlite_master WHERE name = 'Mi_tabla'"),
              std::vector<std::string>{
                  "CREATE TABLE [Mi_tabla] ([Entero] LONG, [Grande] DOUBLE, [Real] DOUBLE, "
                  "[Logico] YESNO, [Fecha] DATETIME, [Momento] DATETIME, [Hora] DATETIME, "
                  "[Nota] MEMO, [Nombre] TEXT(255), [Corto] TEXT(1))"});
    // The binding table: each value goes in as its kind says, or as text.
    EXPECT_THAT(Sql("SELECT typeof(Entero), Entero, typeof(Grande), typeof(Real), Logico, "
                    "typeof(Nombre), Nombre, Nota, Corto FROM Mi_tabla WHERE rowid = 1"),
                testing::ElementsAre("integer|42|real|real|1|text|Año niño|línea\r\ndos|x"));
    // The value 3000000000 does not fit 32 bits and must still arrive as an integer. The empty
    // Nombre arrives as NULL.
    EXPECT_THAT(Sql("SELECT typeof(Entero), Entero, Grande, Real, Logico, Nombre FROM Mi_tabla "
                    "WHERE rowid = 2"),
                testing::ElementsAre("integer|3000000000|7.0|-0.5|0|NULL"));
    // SQLite lets a text stay in a numeric column, so values that do not parse are seen arriving
    // unchanged. The exception is Logico, where the unknown word becomes 0.
    EXPECT_THAT(Sql("SELECT Entero, Grande, Real, Logico, Fecha, Momento, Hora FROM Mi_tabla "
                    "WHERE rowid = 3"),
                testing::ElementsAre("4x2|no|abc|0|mañana|luego|tarde"));
    // A row without values is still a row.
    EXPECT_THAT(Sql("SELECT count(*) FROM Mi_tabla WHERE Entero IS NULL AND Grande IS NULL"),
                testing::ElementsAre("1"));
    EXPECT_THAT(Sql("SELECT count(*) FROM Mi_tabla"), testing::ElementsAre("5"));
    EXPECT_THAT(Sql("SELECT x FROM Previa"), testing::ElementsAre("7"));
}

TEST_F(AccessSqlite, RowsComeBackThroughTheReader) {
    Export(*Sample());
    TIEOptions options;
    options.SheetName = "mi_TABLA";
    auto r = Import(path_, options);
    const TIETable& t = r->table;
    ASSERT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.Name, "Mi_tabla");
    EXPECT_EQ(Cell(t, 0, 0), "42");
    EXPECT_EQ(Cell(t, 0, 3), "1");
    // DATETIME is the one type of dates and times: they all come back so.
    EXPECT_EQ(t.Column(4).Kind, fkDateTime);
    EXPECT_EQ(Cell(t, 0, 4), "2024-02-29 00:00:00");
    EXPECT_EQ(Cell(t, 0, 5), "2024-02-29 23:59:58");
    // A time alone comes back on 1899-12-30, the day zero of Access dates.
    EXPECT_EQ(Cell(t, 0, 6), "1899-12-30 07:05:00");
    EXPECT_EQ(Cell(t, 0, 8), "Año niño");
    EXPECT_EQ(Cell(t, 3, 0), std::nullopt);
}

TEST_F(AccessSqlite, ExistingTableIsReplaced) {
    auto table = Sample();
    TIEOptions options;
    // The name is trimmed and matched without regard to case, so this replaces Previa and does not
    // add a second table; the count of tables below proves it.
    options.TableName = " previa ";
    const auto log = Export(*table, options);
    EXPECT_THAT(log, testing::Contains("La tabla \"Previa\" ya existía: se reemplaza."));
    EXPECT_THAT(Sql("SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
                testing::ElementsAre("1"));
    // A comparison in SQLite yields 1 or 0 and sum skips nulls, so this counts the rows whose
    // Entero is 42: one of the five.
    EXPECT_THAT(Sql("SELECT count(*), sum(Entero = 42) FROM previa"), testing::ElementsAre("5|1"));
}

TEST_F(AccessSqlite, SystemTablesAreNeverOffered) {
    // Previa from SetUp is dropped first, leaving only names that IsUserTable refuses. The import
    // then has to fail instead of offering a system table.
    Sql("DROP TABLE Previa; CREATE TABLE MSysObjetos (a); CREATE TABLE [~tmp] (a);");
    try {
        Import(path_);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr("El archivo de Access no tiene ninguna tabla de usuario."));
    }
    Sql("CREATE TABLE Clientes (a); INSERT INTO Clientes VALUES ('');");
    auto r = Import(path_);
    EXPECT_EQ(r->table.Name, "Clientes");
    EXPECT_EQ(Cell(r->table, 0, 0), "");  // an empty text stays a text
    EXPECT_THAT(r->log.front(), HasSubstr("de 1 disponible(s): Clientes"));
}

TEST_F(AccessSqlite, CancelStopsWritingRows) {
    TIEAccessExporter exporter;
    std::vector<std::string> log;
    exporter.OnLog = [&](const std::string& line) { log.push_back(line); };
    // The exporter knows its row count, so the total is 5 here, unlike the 0 that the reader
    // reports.
    exporter.OnProgress = [](int64_t current, int64_t total, bool& cancel) {
        EXPECT_EQ(total, 5);
        cancel = current == 2;
    };
    exporter.Export(*Sample(), path_, TIEOptions());
    EXPECT_TRUE(exporter.Cancelled());
    EXPECT_THAT(log, testing::Contains("Exportación cancelada por el usuario."));
}

TEST_F(AccessSqlite, NoColumnsIsAnError) {
    TIETable empty;
    TIEAccessExporter exporter;
    try {
        exporter.Export(empty, path_, TIEOptions());
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr("No hay columnas que exportar."));
    }
}

}  // namespace
