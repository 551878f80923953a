// The rows of one SELECT read on demand from the store's connection: the
// count from one COUNT(*) of the same query, pages by rowid where the
// statement reads a table in rowid order, by position otherwise, and forward
// walks through one statement of their own. Any change made through the
// connection makes the result stale; the dataset then reads it again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/uiedataset.h"
#include "engine/uieengine.h"
#include "engine/uieorigen.h"
#include "store/uiesqlite.h"

// What is read: any SELECT, or the rows of one table that meet a condition.
struct TIEPlanConsulta {
    std::string Sql;        // the statement, without a closing semicolon
    std::string Tabla;      // as written in SQL: "SELECT * FROM Tabla [WHERE Condicion]";
                            // empty for any other statement
    std::string Condicion;  // may be empty
    // The same rows as Sql without its ORDER BY, which their count does not
    // need (it would sort them all once more); empty: Sql.
    std::string Unordered;
};

class TIECuentaAparte;

class TIEConsultaSql : public RowSource {
public:
    // fields: the statement's column count; untyped[i] asks for the kinds of
    // values column i holds (see Abrir).
    TIEConsultaSql(std::shared_ptr<TIEEstadoSql> estado, TIEPlanConsulta plan, int fields);
    ~TIEConsultaSql() override;

    // What an untyped column holds, learnt in the same pass as the count.
    struct TValores {
        bool integer = false, real = false, text = false, blob = false;
        int64_t longest = 0;  // bytes of the longest text
        // The field type these values give a column without declared type.
        TIEDataType Type() const;
    };
    // Counts the rows (cancellable through onProgress: EIECancelado) and,
    // for each column flagged in untyped, what its values are. False when
    // the statement cannot be read in pages (a PRAGMA, say): the caller then
    // reads it whole.
    bool Abrir(const std::vector<bool>& untyped, std::vector<TValores>& valores,
               const TIEProgressEvent& onProgress);
    int64_t Filas() const { return rows_; }

    bool IsCurrent() const override;
    int64_t Reopen() override;
    void ReadRows(int64_t first, int64_t count, TIEFilas& page) override;
    std::unique_ptr<RowCursor> OpenCursor() override;
    // Reads only the columns asked for when SQLite runs that statement the
    // way it runs the whole one (so the rows come in the same order).
    std::unique_ptr<RowCursor> OpenColumnCursor(const std::vector<int>& columnas) override;

private:
    // The count's statement; byBlocks: over the rowids :kv_desde to
    // :kv_hasta only.
    std::string CountSql(const std::vector<bool>& untyped, bool byBlocks = false) const;
    // The count apart from this connection, or null: by blocks on several
    // threads where the statement scans the table in rowid order, else on
    // the reader connection.
    std::unique_ptr<TIECuentaAparte> StartAside(sqlite3* lector, const std::vector<bool>& untyped,
                                                const std::string& sql);
    // The count on this connection, cancellable where SQLite calls its
    // progress handler; its one row.
    std::vector<int64_t> CountHere(TIESqlStatement& count, const TIEProgressEvent& onProgress);
    // Waits for the count apart while the first page is read here; always
    // cancellable.
    std::vector<int64_t> CountAside(TIECuentaAparte& count, const TIEProgressEvent& onProgress);
    // The statement reading only columnas in the rows and order of the whole
    // one; empty when there is none.
    std::string ColumnsSql(const std::vector<int>& columnas);
    // inner's columns columnas (valid ones), by position.
    std::string WithColumns(const std::vector<int>& columnas, const std::string& inner) const;
    // The rows of one block of rowids (:kv_desde .. :kv_hasta) of a table
    // read in rowid order, and their condition.
    std::string BlockSql() const;
    std::string BlockWhere() const;
    // The walk of blockSql's rows (fields columns) read by blocks on several
    // threads, or null; asTexts: numbers written out by the threads.
    std::unique_ptr<RowCursor> ParallelWalk(const std::string& blockSql, int fields, bool asTexts);
    std::string PlanOf(const std::string& sql);
    void ChooseKeyset();
    void ReadFirstPage();
    void ReadByPosition(int64_t first, int64_t count, TIEFilas& page);
    void ReadByRowid(int64_t first, int64_t count, TIEFilas& page);
    TIESqlStatement& Prepared(std::unique_ptr<TIESqlStatement>& st, const std::string& sql);
    void Forget();  // statements and what was learnt about rowids

    std::shared_ptr<TIEEstadoSql> estado_;
    TIEPlanConsulta plan_;
    int fields_;
    sqlite3* db_ = nullptr;
    uint64_t cambios_ = 0;
    int64_t rows_ = 0;

    // Keyset paging: the rowid's name, rowids known by row, and whether rows
    // are exactly min .. max with no gap (row i is then rowid min + i).
    std::string rowid_;
    std::map<int64_t, int64_t> known_;
    bool dense_ = false;
    int64_t minRowid_ = 0, maxRowid_ = 0;
    bool haveRange_ = false;
    std::unique_ptr<TIESqlStatement> ascending_, descending_;

    // Paging by position; the statement stays where the last page ended, so
    // that the next page continues it.
    std::unique_ptr<TIESqlStatement> byPosition_;
    int64_t positionAt_ = -1;
    std::string scratch_;

    // The first page, read while the count ran, until the dataset asks for
    // it.
    TIEFilas firstPage_{size_t(256) << 10};
    bool haveFirstPage_ = false;
};
