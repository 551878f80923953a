// Results read in pages: the rows and their order against the same statement
// run whole on a connection of its own, whatever the access pattern, over
// tables of many pages; changes behind an open result; walks and bookmarks.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/uieini.h"
#include "engine/uiedataset.h"
#include "engine/uieformat.h"
#include "formats/uieaccess.h"
#include "formats/uieodbc.h"
#include "formats/uieregistro.h"
#include "storesupport.h"

namespace {

constexpr int64_t kRows = 20000;  // about ten pages

class PagedTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // id is a permutation of 1..kRows, so its order is not the rowid's.
        store->ExecSQL(
            "CREATE TABLE t (id INTEGER, txt TEXT, n INTEGER);"
            "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            std::to_string(kRows - 1) + ") INSERT INTO t SELECT (i * 7919) % " +
            std::to_string(kRows) +
            " + 1, CASE WHEN i % 13 = 0 THEN NULL ELSE 'fila ' || i END, i % 100 FROM s");
    }

    // Rows of the access pattern: ends, the middle, steps backwards across
    // pages and random jumps.
    static std::vector<int64_t> Jumps(int64_t rows) {
        std::vector<int64_t> at = {0, rows - 1, rows / 2, rows / 2 - 1, 1, rows - 2, 2048, 2047};
        for (int64_t r = rows - 1; r >= 0; r -= 997)
            at.push_back(r);
        std::mt19937 random(26);
        for (int i = 0; i < 60; ++i)
            at.push_back(std::uniform_int_distribution<int64_t>(0, rows - 1)(random));
        return at;
    }

    static void ExpectRowsAt(const TIEDataset& q, const TRows& expected,
                             const std::vector<int64_t>& at) {
        ASSERT_EQ(q.RecordCount(), static_cast<int64_t>(expected.size()));
        for (const int64_t r : at)
            for (int f = 0; f < q.FieldCount(); ++f) {
                const TCell& want = expected[static_cast<size_t>(r)][static_cast<size_t>(f)];
                EXPECT_EQ(q.CellIsNull(r, f), !want) << "row " << r << " field " << f;
                if (want) {
                    EXPECT_EQ(q.Cell(r, f), *want) << "row " << r << " field " << f;
                }
            }
    }

    static void ExpectWalk(TIEDataset& q, const TRows& expected) {
        int64_t r = 0;
        for (q.First(); !q.Eof(); q.Next(), ++r) {
            ASSERT_LT(r, static_cast<int64_t>(expected.size()));
            for (int f = 0; f < q.FieldCount(); ++f) {
                const TCell& want = expected[static_cast<size_t>(r)][static_cast<size_t>(f)];
                ASSERT_EQ(q.IsNull(f), !want) << "row " << r << " field " << f;
                if (want) {
                    ASSERT_EQ(q.AsText(f), *want) << "row " << r << " field " << f;
                }
            }
        }
        EXPECT_EQ(r, static_cast<int64_t>(expected.size()));
    }
};

TEST_F(PagedTest, RowsMatchTheStatementForAnyAccessPattern) {
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"whole table", [&] { store->OpenTable("t"); }},
        {"rowids with gaps",
         [&] {
             store->ExecSQL("DELETE FROM t WHERE n IN (3, 4, 50)");
             store->OpenTable("t");
         }},
        {"search and filter",
         [&] {
             std::string sql;
             store->OpenFiltered(sql, "t", "fila", {{"n", ofRango, "10", "60", fkInteger}});
         }},
        {"filter read through an index",
         [&] {
             store->ExecSQL("CREATE INDEX t_n ON t (n)");
             std::string sql;
             store->OpenFiltered(sql, "t", "", {{"n", ofRango, "10", "60", fkInteger}});
         }},
        {"any statement",
         [&] { store->OpenSQL("SELECT id, txt, n FROM t WHERE n <> 5 ORDER BY txt DESC, id;"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        TIEDataset& q = store->Query();
        ASSERT_TRUE(q.Active());
        EXPECT_TRUE(q.Paged());
        const TRows expected = RawQuery(path, q.SQL);
        ASSERT_GT(expected.size(), size_t(3 * TIEDataset::kPageRows));
        ExpectRowsAt(q, expected, Jumps(static_cast<int64_t>(expected.size())));
        ExpectWalk(q, expected);
    }
}

// A walk of some columns gives the whole walk's rows in the same order,
// also where fewer columns would let an index cover them, and numbers as
// their texts read.
TEST_F(PagedTest, AWalkOfSomeColumnsGivesTheWholeWalksRowsInTheSameOrder) {
    store->ExecSQL("ALTER TABLE t ADD COLUMN r DOUBLE; UPDATE t SET r = n / 7.0 + id");
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"whole table", [&] { store->OpenTable("t"); }},
        {"search and filter",
         [&] {
             std::string sql;
             store->OpenFiltered(sql, "t", "fila", {{"n", ofRango, "10", "60", fkInteger}});
         }},
        {"an index covering the columns walked",
         [&] {
             store->ExecSQL("CREATE INDEX t_txt ON t (txt, r, n)");
             store->OpenTable("t");
         }},
        {"filter read through an index",
         [&] {
             std::string sql;
             store->OpenFiltered(sql, "t", "", {{"n", ofRango, "10", "60", fkInteger}});
         }},
        {"any statement, sorted",
         [&] { store->OpenSQL("SELECT r, txt, n, id FROM t WHERE n <> 5 ORDER BY n DESC"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        const TIEDataset& q = store->Query();
        const std::vector<int> fields = {q.FieldIndex("txt"), q.FieldIndex("r"), q.FieldIndex("n"),
                                         q.FieldIndex("txt")};
        const std::unique_ptr<RowCursor> whole = q.OpenWalk();
        const std::unique_ptr<RowCursor> some = q.OpenWalk(fields);
        int64_t rows = 0;
        for (bool more = whole->Next(); more; more = whole->Next(), ++rows) {
            ASSERT_TRUE(some->Next()) << rows;
            for (size_t i = 0; i < fields.size(); ++i) {
                const int f = static_cast<int>(i);
                ASSERT_EQ(some->IsNull(f), whole->IsNull(fields[i])) << rows;
                ASSERT_EQ(some->Text(f), whole->Text(fields[i])) << rows;
                double number = 0, expected = 0;
                if (!some->Number(f, number)) continue;
                const std::string_view text = whole->Text(fields[i]);
                std::from_chars(text.data(), text.data() + text.size(), expected);
                ASSERT_EQ(number, expected) << text;
            }
        }
        EXPECT_FALSE(some->Next());
        EXPECT_EQ(rows, q.RecordCount());
    }
}

TEST_F(PagedTest, PagesInCacheStayBoundedAndAWalkKeepsNone) {
    store->OpenTable("t");
    const TIEDataset& q = store->Query();
    q.Cell(0, 0);
    const size_t onePage = q.MemoryBytes();
    for (int64_t r = 0; r < kRows; r += TIEDataset::kPageRows)
        q.Cell(r, 0);
    const size_t allPages = q.MemoryBytes();
    EXPECT_LE(allPages, (TIEDataset::kCachePages + 1) * onePage);
    EXPECT_LT(allPages, kRows / TIEDataset::kPageRows * onePage);

    const std::unique_ptr<TIETable> table = DatasetToTable(&store->Query(), 0, nullptr);
    EXPECT_EQ(table->RowCount(), kRows);
    EXPECT_EQ(q.MemoryBytes(), allPages);
}

TEST_F(PagedTest, BookmarksHoldAcrossPagesAndWalks) {
    store->OpenTable("t");
    TIEDataset& q = store->Query();
    const TRows expected = RawQuery(path, q.SQL);
    q.MoveTo(12345);
    const TIEDataset::TBookmark mark = q.GetBookmark();
    EXPECT_EQ(q.AsText(0), *expected[12345][0]);
    const std::unique_ptr<TIETable> table = DatasetToTable(&q, 0, nullptr);
    ASSERT_EQ(table->RowCount(), kRows);
    for (const int r : {0, 4095, 4096, 12345, 19999})
        EXPECT_EQ(table->Row(r).GetValue(0), *expected[static_cast<size_t>(r)][0]) << r;
    EXPECT_EQ(q.RecNo(), 12345);  // DatasetToTable goes back to where it was
    EXPECT_EQ(q.AsText(0), *expected[12345][0]);
    q.MoveTo(3);
    q.GotoBookmark(mark);
    EXPECT_EQ(q.AsText(2), *expected[12345][2]);
    q.MoveTo(kRows - 1);
    EXPECT_EQ(q.AsText(0), *expected[kRows - 1][0]);
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(PagedTest, AnOwnQueryIsReadAgainWhenTheTableChangesBehindIt) {
    const std::unique_ptr<TIEDataset> own = store->OpenQuery("SELECT * FROM t");
    ASSERT_EQ(own->RecordCount(), kRows);
    EXPECT_FALSE(own->Cell(kRows - 1, 0).empty());  // a page now cached
    store->ExecSQL("DELETE FROM t WHERE n >= 40");
    const TRows expected = RawQuery(path, "SELECT * FROM t");
    ExpectRowsAt(*own, expected, Jumps(static_cast<int64_t>(expected.size())));
    EXPECT_TRUE(own->Cell(expected.size(), 0).empty());  // no stale row past the end

    // A walk the data changes under stops instead of giving rows twice.
    own->First();
    own->AsText(0);
    own->Next();
    store->ExecSQL("UPDATE t SET n = n + 1");
    EXPECT_THROW(
        {
            for (; !own->Eof(); own->Next())
                own->AsText(0);
        },
        EIEError);
    ExpectWalk(*own, RawQuery(path, "SELECT * FROM t"));

    // An open walk does not lock the table: it can be dropped, and the
    // query closes.
    own->First();
    own->AsText(0);
    store->DropTable("t");
    EXPECT_FALSE(store->TableExists("t"));
    EXPECT_FALSE(own->Active());
    EXPECT_EQ(own->RecordCount(), 0);
}

TEST_F(PagedTest, StatementsOfAnyShapeOpen) {
    struct Case {
        const char* sql;
        const char* raw;  // the same rows for the independent look
    } cases[] = {
        // Nested WITH, untyped expressions (typed from their values), a
        // closing comment.
        {"WITH x(v) AS (SELECT n * 2 FROM t WHERE id < 50) SELECT v, v || 'a', v * 0.5 FROM x "
         "-- fin",
         "WITH x(v) AS (SELECT n * 2 FROM t WHERE id < 50) SELECT v, v || 'a', v * 0.5 FROM x"},
        // Repeated column names.
        {"SELECT id, id FROM t WHERE n = 7", "SELECT id, id FROM t WHERE n = 7"},
        // Not a statement that can stand inside another: read whole.
        {"PRAGMA table_info(t)", "PRAGMA table_info(t)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        store->OpenSQL(c.sql);
        const TIEDataset& q = store->Query();
        const TRows expected = RawQuery(path, c.raw);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(q.RecordCount(), static_cast<int64_t>(expected.size()));
        for (size_t r = 0; r < expected.size(); ++r)
            for (int f = 0; f < q.FieldCount() && f < 2; ++f)
                EXPECT_EQ(std::string(q.Cell(static_cast<int64_t>(r), f)),
                          expected[r][static_cast<size_t>(f)].value_or(""));
    }
    store->OpenSQL(cases[0].sql);
    EXPECT_EQ(store->Query().Field(0).DataType, dtLargeInt);
    EXPECT_EQ(store->Query().Field(1).DataType, dtString);
    EXPECT_EQ(store->Query().Field(2).DataType, dtFloat);
}

// Columns without a declared type take their kind from every value, also
// where the table is counted by blocks and each telling value sits in one
// block only.
TEST_F(PagedTest, UntypedColumnsAreTypedFromTheValuesOfEveryBlock) {
    store->ExecSQL(
        "CREATE TABLE u (entero, real, texto, largo, binario, cond INTEGER);"
        "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
        std::to_string(kRows - 1) +
        ") INSERT INTO u SELECT i, CASE i WHEN 15000 THEN 0.5 ELSE i END, "
        "CASE i WHEN 9000 THEN printf('%.40c', 'a') WHEN 3000 THEN 'b' ELSE i END, "
        "CASE i WHEN 18000 THEN printf('%.300c', 'c') ELSE 'd' END, "
        "CASE i WHEN 12000 THEN x'00ff' ELSE i END, i % 2 FROM s");
    std::string sql;
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "whole table");
        if (filtered)
            store->OpenFiltered(sql, "u", "", {{"cond", ofRango, "0", "0", fkInteger}});
        else
            store->OpenTable("u");
        const TIEDataset& q = store->Query();
        EXPECT_EQ(q.RecordCount(), filtered ? kRows / 2 : kRows);
        EXPECT_EQ(q.Field(0).DataType, dtLargeInt);
        EXPECT_EQ(q.Field(1).DataType, dtFloat);
        EXPECT_EQ(q.Field(2).DataType, dtString);
        EXPECT_EQ(q.Field(2).Size, 40);
        EXPECT_EQ(q.Field(3).DataType, dtMemo);
        EXPECT_EQ(q.Field(4).DataType, dtBlob);
    }
}

}  // namespace

namespace {

// The formats a test of exports compares: every one registered, Access
// through the SQLite driver standing in for its own where that is installed.
std::vector<TIEFormat> ExportFormats(const testsupport::TempDir& dir) {
    RegisterAllFormats();
    std::vector<TIEFormat> formats;
    for (const TIEExporterClass& cls : RegisteredExporters())
        if (cls.Format != ifAccess) formats.push_back(cls.Format);
    const std::vector<std::string> drivers = InstalledOdbcDrivers();
    if (std::find(drivers.begin(), drivers.end(), "SQLite3") != drivers.end()) {
        const std::string ini = dir.File("korvane.ini");
        TIEIniFile settings(ini);
        settings.WriteString("General", "DriverAccess", "SQLite3");
        settings.UpdateFile();
        SetAccessSettingsFile(ini);
        formats.push_back(ifAccess);
    }
    return formats;
}

class ExportStreamTest : public PagedTest {
protected:
    // Formats that stamp the time of writing then stamp the same one on both
    // files, however long the two writes take.
    void SetUp() override {
        PagedTest::SetUp();
        setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    }
    void TearDown() override {
        unsetenv("SOURCE_DATE_EPOCH");
        SetAccessSettingsFile("");
        PagedTest::TearDown();
    }

    // Every format's file of the open query, streamed, equals the one written
    // from the query's rows as a whole table, byte for byte, for each options.
    void ExpectSameFiles(const std::vector<TIEOptions>& variants) {
        for (const TIEFormat format : ExportFormats(dir)) {
            SCOPED_TRACE(FormatNames[format]);
            const std::string ext = FormatExtensions[format];
            for (size_t v = 0; v < variants.size(); ++v) {
                SCOPED_TRACE(v);
                const std::string streamed = dir.File("streamed" + std::to_string(v) + "." + ext);
                const std::string whole = dir.File("whole" + std::to_string(v) + "." + ext);
                if (format == ifAccess) {
                    FreshDatabase(streamed);
                    FreshDatabase(whole);
                }
                ExportDataset(&store->Query(), "", streamed, format, &variants[v], nullptr,
                              nullptr);
                const std::unique_ptr<TIETable> table = DatasetToTable(&store->Query(), 0, nullptr);
                ExportTable(table.get(), whole, format, &variants[v], nullptr, nullptr);
                const std::string a = testsupport::ReadAll(streamed);
                const std::string b = testsupport::ReadAll(whole);
                ASSERT_FALSE(a.empty());
                EXPECT_TRUE(a == b) << a.size() << " bytes streamed, " << b.size() << " whole";
            }
        }
    }

    // The driver standing in for Access adds tables to a database file; it
    // makes none.
    static void FreshDatabase(const std::string& file) {
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE previa (x)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    static std::vector<TIEOptions> Variants() {
        TIEOptions semicolons;
        semicolons.Delimiter = ';';
        // Tabs, no header row, no CREATE TABLE, statements that do not
        // divide the rows evenly, portrait pages, a title.
        TIEOptions other;
        other.Delimiter = '\t';
        other.WriteHeader = false;
        other.CreateTable = false;
        other.RowsPerInsert = 7;
        other.Landscape = false;
        other.Title = "Título";
        other.TableName = "destino";
        return {TIEOptions(), semicolons, other};
    }
};

// Many pages of rows with nulls, floats typed from their values (many
// decimals, too large for a field), texts that read as numbers, and a few
// texts wider than any format's field or record.
TEST_F(ExportStreamTest, EveryFormatWritesTheSameBytesStreamedAsFromAWholeTable) {
    store->ExecSQL(
        "INSERT INTO t VALUES (-1, 'comillas \"y\" ; punto y coma', 1), (-2, '', 2), "
        "(-3, 'línea\r\notra', 3), (-4, NULL, NULL);"
        // Sized texts longer than declared, some wider than any field.
        "ALTER TABLE t ADD COLUMN v VARCHAR(8);"
        "UPDATE t SET v = CASE WHEN id % 997 = 0 THEN replace(hex(zeroblob(200)), '0', txt) "
        "ELSE substr(txt, 1, 3 + id % 11) END");
    store->OpenSQL(
        "SELECT *, n / 7.0 AS f, CAST(n * 1.5 AS TEXT) AS g, 1e25 * n AS e, "
        "CASE WHEN id % 1999 = 0 THEN replace(hex(zeroblob(4500)), '0', 'x') "
        "WHEN id % 1999 = 1 THEN replace(hex(zeroblob(2100)), '00', '€') "
        "ELSE 'c' || n END AS w FROM t WHERE n <= 40 OR n IS NULL");
    ASSERT_EQ(store->Query().Field(4).DataType, dtFloat);
    ASSERT_GT(store->Query().RecordCount(), 4 * TIEDataset::kPageRows);
    ExpectSameFiles(Variants());
}

TEST_F(ExportStreamTest, AnEmptyQueryWritesTheSameBytesStreamedAsFromAWholeTable) {
    store->OpenSQL("SELECT *, n / 7.0 AS f FROM t WHERE n < 0");
    ASSERT_EQ(store->Query().RecordCount(), 0);
    ExpectSameFiles(Variants());
}

// Files larger than a limit cannot be written, as on a full disk, while it
// lives (the signal such a write raises is ignored, so the write fails).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit old_{};
    void (*signal_)(int) = nullptr;
};

// A cancel, a change to the data under the walk (while the columns are
// measured or while the rows are written) and a full disk leave the
// target as it was and no file beside it, whatever the format.
TEST_F(ExportStreamTest, AFailedOrCancelledExportLeavesTheTargetAsItWas) {
    store->OpenSQL("SELECT *, n / 7.0 AS f FROM t");
    const std::string changed = "Los datos cambiaron durante la lectura; vuelva a abrirlos.";
    struct Case {
        const char* name;
        bool early;     // at the first report of progress rather than past the middle
        bool change;    // changes the data instead of cancelling
        bool diskFull;  // no report does anything; the writes fail
    } cases[] = {
        {"cancel early", true, false, false}, {"cancel late", false, false, false},
        {"change early", true, true, false},  {"change late", false, true, false},
        {"full disk", false, false, true},
    };
    for (const TIEFormat format : ExportFormats(dir)) {
        SCOPED_TRACE(FormatNames[format]);
        const std::string target = dir.File(std::string("destino.") + FormatExtensions[format]);
        if (format == ifAccess)
            FreshDatabase(target);
        else
            testsupport::WriteAll(target, "contenido anterior");
        const std::string before = testsupport::ReadAll(target);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            bool acted = false;
            const TIEProgressEvent onProgress = [&](int64_t current, int64_t total, bool& cancel) {
                if (c.diskFull || acted || (!c.early && 2 * current <= total)) return;
                acted = true;
                if (c.change)
                    store->ExecSQL("UPDATE t SET n = n + 1 WHERE rowid = 1");
                else
                    cancel = true;
            };
            try {
                std::optional<TFileSizeLimit> limit;
                if (c.diskFull) limit.emplace(64 * 1024);
                ExportDataset(&store->Query(), "", target, format, nullptr, nullptr, onProgress);
                ADD_FAILURE() << "exported";
            } catch (const EIECancelado& e) {
                EXPECT_FALSE(c.change || c.diskFull) << e.what();
            } catch (const EIEError& e) {
                if (c.change) {
                    // Access adds the file the error met it in.
                    EXPECT_EQ(std::string(e.what()).rfind(changed, 0), 0u) << e.what();
                } else {
                    EXPECT_TRUE(c.diskFull) << e.what();
                    EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
                }
            }
            EXPECT_TRUE(c.diskFull || acted);
            EXPECT_TRUE(testsupport::ReadAll(target) == before);
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                if (entry.path().extension() == std::string(".") + FormatExtensions[format])
                    names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(target).filename()});
            store->OpenSQL("SELECT *, n / 7.0 AS f FROM t");  // a change closes the query
        }
    }
}

// Every count can be cancelled, the count of a whole table too (SQLite's one
// instruction for it never calls a progress handler), and a cancel leaves the
// grid with what it showed.
TEST_F(PagedTest, EveryCountCanBeCancelledAndKeepsThePreviousView) {
    std::string sql;
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"whole table", [&] { store->OpenTable("t"); }},
        {"any statement", [&] { store->OpenSQL("SELECT * FROM t"); }},
        {"search", [&] { store->OpenFiltered(sql, "t", "fila 1", {}); }},
    };
    store->OpenFiltered(sql, "t", "", {{"n", ofRango, "", "9", fkInteger}});
    const std::string shown = store->Query().SQL;
    const std::string firstCell(store->Query().Cell(0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        store->OnFetchProgress = [&](int64_t, int64_t, bool& cancel) {
            ++calls;
            cancel = true;
        };
        EXPECT_THROW(c.open(), EIECancelado);
        store->OnFetchProgress = nullptr;
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(store->Query().Active());
        EXPECT_EQ(store->Query().SQL, shown);
        EXPECT_EQ(store->Query().RecordCount(), kRows / 10);
        EXPECT_EQ(store->Query().Cell(0, 1), firstCell);
    }
    // Nothing of a cancel lingers: the same opens then run to the end.
    for (const Case& c : cases) {
        c.open();
        EXPECT_EQ(store->Query().RecordCount(),
                  static_cast<int64_t>(RawQuery(path, store->Query().SQL).size()));
    }
}

// A temporary table of the same name (made in the SQL console, say) hides
// the table: the count and the rows are both the temporary table's.
TEST_F(PagedTest, ATemporaryTableHidingTheTableIsWhatIsCounted) {
    store->ExecSQL(
        "CREATE TEMP TABLE t (id INTEGER, txt TEXT, n INTEGER);"
        "INSERT INTO temp.t VALUES (1, 'temporal', 1), (2, 'temporal', 2)");
    store->OnFetchProgress = [](int64_t, int64_t, bool&) {};
    store->OpenTable("t");
    store->OnFetchProgress = nullptr;
    EXPECT_EQ(store->Query().RecordCount(), 2);
    EXPECT_EQ(store->Query().Cell(1, 1), "temporal");
}

// Opening the same query again reuses its count only while the data is as
// it was: any change through the store, by another connection, or of the
// schema counts again.
TEST_F(PagedTest, ACountIsReusedOnlyWhileTheDataIsAsItWas) {
    const auto other = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"a row added through the store", [&] { store->ExecSQL("INSERT INTO t (id) VALUES (0)"); }},
        {"rows deleted by another connection", [&] { other("DELETE FROM t WHERE n = 7"); }},
        {"the table made anew by another connection",
         [&] {
             other(
                 "DROP TABLE t; CREATE TABLE t (id INTEGER, txt TEXT, n INTEGER);"
                 "INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2)");
         }},
        {"a row updated to leave the search",
         [&] { other("UPDATE t SET txt = 'x' WHERE id = 1"); }},
    };
    std::string sql;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool search : {false, true}) {
            if (search)
                store->OpenFiltered(sql, "t", "a", {});
            else
                store->OpenTable("t");
        }
        c.change();
        for (const bool search : {false, true}) {
            if (search)
                store->OpenFiltered(sql, "t", "a", {});
            else
                store->OpenTable("t");
            const TRows expected = RawQuery(path, store->Query().SQL);
            ASSERT_EQ(store->Query().RecordCount(), static_cast<int64_t>(expected.size()));
            if (!expected.empty()) {
                EXPECT_EQ(store->Query().Cell(0, 0), *expected[0][0]);
            }
        }
    }
}

}  // namespace
