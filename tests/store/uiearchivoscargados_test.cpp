// The files a table holds: loads recorded by name and size, an earlier load
// found again, and a file's rows replaced in one transaction.
#include <gtest/gtest.h>

#include <regex>

#include "engine/uiederiva.h"
#include "storesupport.h"

namespace {

// n rows of file, marked with its name as an import marks them; the Id of
// row failAt (1-based) is null, which the table's NOT NULL refuses.
std::unique_ptr<TIETable> RowsOf(const std::string& file, int n, int failAt = -1) {
    auto table = MakeTable({{"Id", fkInteger}, {"Nombre", fkText}, {kSourceColumn, fkText}}, {});
    for (int i = 1; i <= n; ++i) {
        TIERow& row = table->AddRow();
        // An unset cell stays null. The default failAt of -1 never equals i, which starts at 1, so
        // by default no row is broken.
        if (i != failAt) row.SetValue(0, std::to_string(i));
        row.SetValue(1, file + " " + std::to_string(i));
        row.SetValue(2, file);
    }
    return table;
}

// Gives each test a table "ventas" that already holds two recorded loads: "enero.csv" with 3 rows
// and 300 bytes, and "febrero.csv" with 2 rows and 200 bytes. The expectations below count from
// these numbers.
class LoadedFiles : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The table is made by hand before the first load because the append would otherwise
        // create it from the rows, without the NOT NULL that failAt relies on.
        store->ExecSQL("CREATE TABLE ventas (Id INTEGER NOT NULL, Nombre TEXT, " +
                       std::string(kSourceColumn) + " TEXT)");
        Load("enero.csv", 3, 300, mcAnadir);
        Load("febrero.csv", 2, 200, mcAnadir);
    }
    // Passes the file's identity along with the rows, which is what lets the store record the
    // load. The size is just the number given here: the rows come from memory, not from a file on
    // disk.
    void Load(const std::string& file, int rows, int64_t bytes, TIEModoCarga mode,
              int failAt = -1) {
        const auto table = RowsOf(file, rows, failAt);
        TableLoadRowSource source(*table);
        const FileIdentity identity{file, bytes};
        TIEResultadoCarga result;
        store->LoadRows(result, source, "ventas", mode, &identity);
    }
    // "file=rows" per source file, by name, read apart from the store.
    std::vector<TCell> Files() {
        return RawColumn(
            path,
            "SELECT Archivo_Origen || '=' || COUNT(*) FROM ventas GROUP BY Archivo_Origen "
            "ORDER BY 1");
    }
    // One "file:bytes:rows" text per recorded load of "ventas". SQLite compares text with its case
    // here, so the record must hold the table name exactly as "ventas".
    std::vector<TCell> Records() {
        return RawColumn(path,
                         "SELECT Archivo || ':' || Bytes || ':' || Filas FROM "
                         "korvane_archivos_cargados WHERE Tabla = 'ventas' ORDER BY 1");
    }
};

}  // namespace

TEST_F(LoadedFiles, AFileIsFoundAgainByNameAndSize) {
    const struct {
        const char* name;
        int64_t bytes;
        int64_t rows;  // 0: not the same file
    } cases[] = {
        {"enero.csv", 300, 3},
        {"febrero.csv", 200, 2},
        {"enero.csv", 301, 0},  // another file under the same name
        {"marzo.csv", 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loads were made into "ventas" and are looked up under "VENTAS", so the table name
        // has to match whatever its case.
        const EarlierLoad e = store->FindEarlierLoad("VENTAS", FileIdentity{c.name, c.bytes});
        EXPECT_TRUE(e.Checkable);
        EXPECT_EQ(e.Rows, c.rows);
        if (c.rows > 0) {
            // Only the shape of the date, day first and without seconds, is checked, since its
            // value depends on when the test runs.
            EXPECT_TRUE(std::regex_match(e.Date, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)")))
                << e.Date;
        } else {
            EXPECT_EQ(e.Date, "");
        }
    }
    EXPECT_EQ(Records(), std::vector<TCell>({"enero.csv:300:3", "febrero.csv:200:2"}));
}

TEST_F(LoadedFiles, RowsWithoutARecordCountAsTheSameFileAndATableWithoutTheColumnCannotTell) {
    // A row inserted by SQL names its file but leaves no record. With no size to compare, the 10
    // bytes given do not matter: the name alone finds the row, and there is no date to report.
    store->ExecSQL("INSERT INTO ventas VALUES (9, 'a mano', 'viejo.csv')");
    EarlierLoad e = store->FindEarlierLoad("ventas", FileIdentity{"viejo.csv", 10});
    EXPECT_EQ(e.Rows, 1);
    EXPECT_EQ(e.Date, "");
    store->ExecSQL("CREATE TABLE otra (Id INTEGER)");
    e = store->FindEarlierLoad("otra", FileIdentity{"enero.csv", 300});
    // Checkable separates "cannot tell" from "not loaded": Rows is 0 in both cases.
    EXPECT_FALSE(e.Checkable);
    EXPECT_EQ(e.Rows, 0);
}

TEST_F(LoadedFiles, ReplacingAFileChangesOnlyItsRows) {
    // The size differs from the recorded 300, yet the rows are replaced: the name alone decides
    // here. The 3 old rows give way to 5, and the record is updated instead of gaining a second
    // entry.
    Load("enero.csv", 5, 500, mcReemplazarArchivo);
    EXPECT_EQ(Files(), std::vector<TCell>({"enero.csv=5", "febrero.csv=2"}));
    EXPECT_EQ(Records(), std::vector<TCell>({"enero.csv:500:5", "febrero.csv:200:2"}));
    EXPECT_TRUE(Logged("Filas anteriores de \"enero.csv\" en \"ventas\": 3 (se reemplazan)."));
    // A file the table does not hold yet is simply added.
    Load("marzo.csv", 1, 100, mcReemplazarArchivo);
    EXPECT_EQ(Files(), std::vector<TCell>({"enero.csv=5", "febrero.csv=2", "marzo.csv=1"}));
}

// An append commits every 2000 rows, but a file's replacement must stand or fall as one. With
// block commits, the failure at row 3001 would leave 2000 new rows and none of the old 3.
TEST_F(LoadedFiles, AReplaceThatFailsOrIsCancelledLeavesTheTableAsItWas) {
    // Past the first block of 2000 rows: nothing of it may stay.
    EXPECT_THROW(Load("enero.csv", 4500, 900, mcReemplazarArchivo, 3001), EIEError);
    EXPECT_FALSE(store->InTransaction());
    store->OnProgress = [](int64_t current, int64_t, bool& cancel) { cancel = current == 2500; };
    EXPECT_THROW(Load("enero.csv", 4500, 900, mcReemplazarArchivo), EIECancelado);
    EXPECT_TRUE(Logged("Carga cancelada: la tabla \"ventas\" se conserva como estaba."));
    store.reset();
    EXPECT_EQ(Files(), std::vector<TCell>({"enero.csv=3", "febrero.csv=2"}));
    EXPECT_EQ(Records(), std::vector<TCell>({"enero.csv:300:3", "febrero.csv:200:2"}));
}

TEST_F(LoadedFiles, ReplacingNeedsTheSourceColumnAndTheRecordsTableIsNotListed) {
    store->ExecSQL("CREATE TABLE otra (Id INTEGER, Nombre TEXT)");
    const auto table = RowsOf("enero.csv", 2);
    TableLoadRowSource rows(*table);
    const FileIdentity identity{"enero.csv", 1};
    TIEResultadoCarga result;
    // Without the source column there is no way to know which rows belong to the file, so the load
    // is refused rather than turned into an append.
    EXPECT_THROW(store->LoadRows(result, rows, "otra", mcReemplazarArchivo, &identity), EIEError);
    EXPECT_EQ(store->CountRows("otra"), 0);
    TIEStringArray names;
    store->GetTableNames(names);
    EXPECT_EQ(names, (TIEStringArray{"otra", "ventas"}));
    TableLoadRowSource again(*table);
    // The table of records cannot itself be the target of a load, not even of an append.
    EXPECT_THROW(store->LoadRows(result, again, kLoadsTable, mcAnadir, &identity), EIEError);
}
