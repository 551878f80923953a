#include "engine/uieimportacion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

#include "core/uieinferencia.h"
#include "core/uiememoria.h"
#include "core/uienombres.h"
#include "core/uieresumen.h"
#include "core/uietexto.h"
#include "engine/uiederiva.h"
#include "engine/uiefilas.h"
#include "engine/uietrozos.h"
#include "engine/uietuberia.h"

namespace fs = std::filesystem;

namespace {

void CheckImportFile(const std::string& fileName) {
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (ec || !fs::exists(status)) throw EIEError(Format("No existe el archivo \"%s\".", fileName));
    if (fs::is_directory(status))
        throw EIEError(Format("\"%s\" es una carpeta, no un archivo.", fileName));
    // A pipe or a device could block the reading or never end.
    if (!fs::is_regular_file(status))
        throw EIEError(Format("\"%s\" no es un archivo normal.", fileName));
}

// The importer of the format, the one of the file's content for ifUnknown.
std::unique_ptr<TIEImporter> CreateImporter(const std::string& fileName, TIEFormat format,
                                            const TIELogEvent& onLog,
                                            const TIEProgressEvent& onProgress) {
    if (format == ifUnknown) {
        format = DetectFormat(fileName);
        if (onLog) onLog(Format("Formato detectado: %s", FormatName(format)));
    }
    const TIEImporterClass* cls = FindImporter(format);
    if (!cls)
        throw EIEError(
            Format("No hay importador registrado para el formato %s.", FormatName(format)));
    std::unique_ptr<TIEImporter> importer = cls->Create();
    importer->OnLog = onLog;
    importer->OnProgress = onProgress;
    return importer;
}

[[noreturn]] void RaiseCancelled() {
    throw EIECancelado("Importación cancelada por el usuario.");
}

// The work after reading takes seconds on a million rows; a press of
// "Cancelar" is looked for between its steps.
class TAnalysisSteps {
public:
    TAnalysisSteps(const TIEProgressEvent& onProgress, int64_t total)
        : onProgress_(onProgress), total_(total) {}
    void Next() {
        if (!onProgress_) return;
        bool cancel = false;
        onProgress_(++done_, total_, cancel);
        if (cancel) RaiseCancelled();
    }

private:
    const TIEProgressEvent& onProgress_;
    int64_t total_;
    int64_t done_ = 0;
};

// A date or time column whose values all carry one time-zone offset is
// stored without it; the offset is named so that it is not lost unseen.
void ReportDroppedOffset(const TIEColumn& column, const std::string& offset,
                         const TIELogEvent& onLog) {
    if (!onLog || offset.empty()) return;
    onLog(
        Format("AVISO: las horas de la columna \"%s\" llevan la zona horaria %s; se guardan "
               "sin ella.",
               column.Name, offset));
}

// How the columns' kinds were settled, column by column, for what comes
// after: the month-first dates to rewrite and the date-times with a clock.
using TFechasColumnas = std::vector<TIEResumenColumna::TFechas>;

// The positions of the columns the user keeps, in the file's order; empty
// when every column is kept. A name the file lacks is an error naming it.
std::vector<int> KeptColumnPositions(const TIETable& table, const TIEOptions& options) {
    std::vector<int> kept;
    if (options.KeptColumns.empty()) return kept;
    for (const std::string& name : options.KeptColumns)
        if (std::none_of(table.Columns.begin(), table.Columns.end(),
                         [&](const auto& c) { return SameTextAscii(c->Name, name); }))
            throw EIEError(
                Format("No hay ninguna columna \"%s\" en \"%s\".", name, table.SourceFile));
    for (int c = 0; c < table.ColumnCount(); ++c)
        if (std::any_of(
                options.KeptColumns.begin(), options.KeptColumns.end(),
                [&](const std::string& name) { return SameTextAscii(table.Column(c).Name, name); }))
            kept.push_back(c);
    return kept;
}

// The row with only the cells at kept.
void KeepCells(TIERow& row, const std::vector<int>& kept) {
    TIERow projected;
    for (const int c : kept) {
        if (c >= row.Count() || row.IsNull(c))
            projected.AppendNull();
        else
            projected.Append(row.ValueView(c));
    }
    row = std::move(projected);
}

template <class T>
void KeepItems(std::vector<T>& items, const std::vector<int>& kept) {
    std::vector<T> projected;
    for (const int c : kept)
        projected.push_back(std::move(items[size_t(c)]));
    items = std::move(projected);
}

// The kinds the user gave win over the inferred ones; a value that does not
// read as the given kind is stored as NULL and counted by the load.
void ApplyForcedKinds(TIETable& table, const TIEOptions& options, TFechasColumnas& dates,
                      const TIELogEvent& onLog) {
    for (const auto& forced : options.ForcedKinds) {
        // Named references rather than a structured binding: clang 14, which
        // builds the fuzz targets, cannot capture a binding in a lambda.
        const std::string& name = forced.first;
        const TIEFieldKind kind = forced.second;
        const auto column =
            std::find_if(table.Columns.begin(), table.Columns.end(),
                         [&](const auto& c) { return SameTextAscii(c->Name, name); });
        if (column == table.Columns.end())
            throw EIEError(
                Format("No hay ninguna columna \"%s\" en \"%s\" a la que dar el tipo %s.", name,
                       table.SourceFile, NombresTipo[kind]));
        TIEColumn& target = **column;
        if (onLog)
            onLog(Format("Tipo de la columna \"%s\": %s, como se ha indicado (deducido: %s).",
                         target.Name, NombresTipo[kind], NombresTipo[target.Kind]));
        target.Kind = kind == fkText && target.Size > 255 ? fkMemo : kind;
        // Month-first texts are rewritten only for a column inferred so.
        TIEResumenColumna::TFechas& settled = dates[size_t(column - table.Columns.begin())];
        settled = {};
        settled.Clock = kind == fkDateTime || kind == fkTime;
    }
}

// Kinds and sizes of columns summed up in summary (declared kinds are not
// among them): inferred, otherwise text or memo by size.
TFechasColumnas SettleFromSummaries(TIETable& table, const std::vector<TIEResumenColumna>& summary,
                                    const TIEOptions& options, const TIELogEvent& onLog,
                                    const std::function<void()>& step) {
    TFechasColumnas dates(table.Columns.size());
    for (int c = 0; c < table.ColumnCount(); ++c) {
        TIEColumn& column = table.Column(c);
        if (options.InferTypes) {
            dates[c] = summary[c].Infer(column);
            ReportDroppedOffset(column, dates[c].Offset, onLog);
            step();
        } else {
            summary[c].Measure(column, true);
        }
    }
    ApplyForcedKinds(table, options, dates, onLog);
    return dates;
}

const char* const kDeclaredTypes = "El origen declara los tipos de campo; no se aplica inferencia.";

void LogRead(const TIETable& table, int64_t rows, std::chrono::steady_clock::time_point start,
             const TIELogEvent& onLog) {
    if (onLog)
        onLog(Format("Leídas %d fila(s) y %d columna(s) en %.2f s.", rows, table.ColumnCount(),
                     SecondsSince(start)));
}

void LogDiscarded(int64_t removed, const TIELogEvent& onLog) {
    if (removed > 0 && onLog) onLog(Format("Descartadas %d fila(s) vacía(s).", removed));
}

// ---- A whole table ----

// Kinds and sizes: declared kinds are kept, otherwise inferred (month-first
// dates rewritten), otherwise text.
void SettleKinds(TIETable& table, const TIEOptions& options, const TIELogEvent& onLog,
                 TAnalysisSteps& steps) {
    if (table.TypesDeclared) {
        MeasureColumns(table, false);
        if (onLog) onLog(kDeclaredTypes);
        return;
    }
    std::vector<TIEResumenColumna> summary;
    for (int c = 0; c < table.ColumnCount(); ++c)
        summary.push_back(SummarizeColumn(table, c));
    const TFechasColumnas dates =
        SettleFromSummaries(table, summary, options, onLog, [&] { steps.Next(); });
    for (int c = 0; c < table.ColumnCount(); ++c)
        if (dates[c].MonthFirst) RewriteDates(table, c, 1, dates[c].WithTime);
}

// The derived columns are appended to every row; making room for them at
// once spares each of a million rows three or four reallocations. The room
// asked for is an upper bound of what the derivations below write.
void ReserveForDerived(TIETable& table, const std::string& fileName, const TIEOptions& options) {
    int cells = 0;
    size_t bytes = 0;
    for (const auto& column : table.Columns) {
        const TIEFieldKind k = column->Kind;
        if (options.DeriveDates && (k == fkDate || k == fkDateTime)) cells += 4, bytes += 15;
        if (options.DeriveDates && (k == fkDateTime || k == fkTime)) cells += 2, bytes += 4;
        if (options.DeriveLogicals && k == fkBool) cells += 1, bytes += 1;
    }
    if (options.AddSourceColumn) cells += 1, bytes += ValorArchivoOrigen(fileName).size();
    if (cells == 0) return;
    const int width = table.ColumnCount() + cells;
    for (auto& row : table.Rows)
        row->Reserve(width, row->TextBytes() + bytes);
}

void AddDerivedColumns(TIETable& table, const std::string& fileName, const TIEOptions& options,
                       const TIELogEvent& onLog, TAnalysisSteps& steps) {
    ReserveForDerived(table, fileName, options);
    steps.Next();
    TIEColumnasDerivadas derived;
    derived.Preparar(
        table, fileName, options, [&table](int c) { return TieneHora(table, c); }, table.RowCount(),
        onLog);
    steps.Next();
    for (const auto& row : table.Rows)
        derived.Rellenar(*row);
    steps.Next();
    steps.Next();
}

// fileColumns, when given, receives how many columns come from the file,
// before the derived ones.
std::unique_ptr<TIETable> ReadAndSettle(TIEImporter& importer, const std::string& fileName,
                                        const TIEOptions& opts, const TIELogEvent& onLog,
                                        const TIEProgressEvent& onProgress,
                                        int* fileColumns = nullptr) {
    auto table = std::make_unique<TIETable>();
    table->SourceFile = fileName;
    table->Name = TableNameFromFile(fileName);

    const auto start = std::chrono::steady_clock::now();
    importer.Import(fileName, *table, opts);
    if (importer.Cancelled()) RaiseCancelled();

    // Empty rows go before the others are padded: a blank line of a wide
    // file then costs nothing.
    const int removed = table->RemoveEmptyRows();
    table->NormalizeRows();
    LogDiscarded(removed, onLog);
    if (opts.MaxRows >= 1) table->TruncateRows(opts.MaxRows);
    if (const std::vector<int> kept = KeptColumnPositions(*table, opts); !kept.empty()) {
        for (auto& row : table->Rows)
            KeepCells(*row, kept);
        KeepItems(table->Columns, kept);
    }

    TAnalysisSteps steps(onProgress, table->ColumnCount() + 4);
    SettleKinds(*table, opts, onLog, steps);
    if (fileColumns) *fileColumns = table->ColumnCount();
    AddDerivedColumns(*table, fileName, opts, onLog, steps);
    AssignFieldNames(*table);
    LogRead(*table, table->RowCount(), start, onLog);
    return table;
}

class TImportacionEnTabla : public ImportSource {
public:
    TImportacionEnTabla(std::unique_ptr<TIETable> table, int fileColumns)
        : table_(std::move(table)), fileColumns_(fileColumns) {}
    const TIETable& Table() const override { return *table_; }
    int FileColumns() const override { return fileColumns_; }
    int64_t RowCount() const override { return table_->RowCount(); }
    std::unique_ptr<LoadRowSource> OpenRows() override {
        return std::make_unique<TableLoadRowSource>(*table_);
    }

private:
    std::unique_ptr<TIETable> table_;
    int fileColumns_;
};

// ---- Streamed: two passes over the records ----

std::atomic<int> workerThreads{-1};

// What the second pass does to each record, as the first pass settled it.
struct TPlan {
    bool header = false;      // the first record names the columns
    int64_t recordLimit = 0;  // records read at most, the header's included; 0: all
    int columns = 0;          // read from the file, before the derived ones
    std::vector<int> kept;    // the cells of a record kept; empty: all
    std::vector<std::pair<int, bool>> monthFirst;  // column, with time
    TIEColumnasDerivadas derived;
};

// Walks the records of a chunk as both passes must: onRecord sees every
// record, onHeader the first one of the file when it names the columns,
// onRow each data row that is not empty. Under a limit reading stops at it;
// records counts the records read before (the chunks are then read in
// order, on one thread, and it is kept across them).
template <class OnRecord, class OnHeader, class OnRow>
void WalkRecords(const TPlan& plan, const ChunkSource& chunks, const Chunk& chunk, int64_t& records,
                 int64_t& empties, OnRecord&& onRecord, OnHeader&& onHeader, OnRow&& onRow) {
    if (chunk.IsFirst) records = 0;
    const auto limitReached = [&] { return plan.recordLimit > 0 && records >= plan.recordLimit; };
    bool first = chunk.IsFirst;
    chunks.ReadRecords(chunk, [&](TIERow& row) {
        if (limitReached()) return false;
        ++records;
        onRecord(row);
        if (first && plan.header)
            onHeader(row);
        else if (IsEmptyRow(row))
            ++empties;
        else
            onRow(row);
        first = false;
        return !limitReached();
    });
}

// The first pass's findings over some records; the findings of consecutive
// chunks merge into those of all of them.
struct TFindings {
    int64_t rows = 0;
    int64_t empties = 0;
    int cells = 0;  // the most cells of any record, header and empty ones included
    std::vector<TIEResumenColumna> columns;
    std::vector<int64_t> seen;  // cells seen per column (short rows miss some)
    std::unique_ptr<TIERow> header;
    bool limitReached = false;

    void AddRow(const TIERow& row) {
        ++rows;
        const int n = row.Count();
        if (int(columns.size()) < n) columns.resize(n), seen.resize(n);
        for (int c = 0; c < n; ++c)
            columns[c].Add(row.ValueView(c), row.IsNull(c));
        for (int c = 0; c < n; ++c)
            ++seen[c];
    }
    void Merge(TFindings&& next) {
        if (next.header) header = std::move(next.header);
        rows += next.rows;
        empties += next.empties;
        cells = std::max(cells, next.cells);
        if (columns.size() < next.columns.size())
            columns.resize(next.columns.size()), seen.resize(next.columns.size());
        for (size_t c = 0; c < next.columns.size(); ++c) {
            columns[c].Merge(next.columns[c]);
            seen[c] += next.seen[c];
        }
        limitReached = next.limitReached;
    }
    // Column i becomes the one that was column order[i] (none when no row
    // reached it): the fields of a format that names them, in file order.
    void Reorder(const std::vector<int>& order) {
        std::vector<TIEResumenColumna> ordered(order.size());
        std::vector<int64_t> orderedSeen(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const size_t from = size_t(order[i]);
            if (from >= columns.size()) continue;
            ordered[i] = std::move(columns[from]);
            orderedSeen[i] = seen[from];
        }
        columns = std::move(ordered);
        seen = std::move(orderedSeen);
        cells = int(order.size());
    }
    // The missing cells of short rows are nulls.
    void PadColumns(int width) {
        columns.resize(width);
        seen.resize(width);
        for (int c = 0; c < width; ++c)
            columns[c].AddNulls(rows - seen[c]);
    }
};

int ThreadsFor(const TPlan& plan) {
    // Under a row limit the records are counted in order: one thread.
    return plan.recordLimit > 0 ? 0 : ImportWorkerThreads();
}

// A batch of rows as the load binds them: per cell its value, the texts
// kept in blocks that never move.
struct TLote {
    std::vector<TIEValorCarga> cells;  // row after row
    TIEFilas texts;                    // the text cells, the others null
    size_t rows = 0;
    bool limitReached = false;

    // rows: about as many as are to come, so that nothing grows twice.
    TLote(int columns, size_t rows) : texts(size_t(256) << 10) {
        texts.SetFieldCount(columns);
        cells.reserve(rows * size_t(columns));
        texts.Reserve(int64_t(rows), 0);
    }
    TLote() : TLote(0, 0) {}
    void Add(const TIERow& row, const TIETable& table, std::string& scratch) {
        const int columns = table.ColumnCount();
        const size_t first = cells.size();
        for (int c = 0; c < columns; ++c) {
            cells.push_back(ValorCarga(table.Columns[size_t(c)]->Kind, row.ValueView(c),
                                       row.IsNull(c), scratch));
            if (cells.back().Tipo == TIEValorCarga::vcTexto)
                texts.AppendText(cells.back().Texto);
            else
                texts.AppendNull();
        }
        texts.EndRow();
        // The row's texts stay where they are now that it is whole.
        for (int c = 0; c < columns; ++c)
            if (cells[first + size_t(c)].Tipo == TIEValorCarga::vcTexto)
                cells[first + size_t(c)].Texto = texts.Text(int64_t(rows), c);
        ++rows;
    }
};

// The second pass: the rows parsed again, rewritten, derived and turned
// into what the load binds on the workers, handed over in file order.
class TFilasEnDosPasadas : public LoadRowSource {
public:
    TFilasEnDosPasadas(ChunkSource& chunks, const TIETable& table, const TPlan& plan, int64_t rows)
        : chunks_(chunks), table_(table), plan_(plan), rows_(rows) {
        chunks_.Rewind();
        pipeline_ = std::make_unique<ChunkPipeline<TLote>>(
            chunks_, ThreadsFor(plan_),
            [this](const Chunk& chunk, int64_t) { return Work(chunk); });
    }
    const TIETable& Columns() const override { return table_; }
    int64_t Count() const override { return rows_; }
    bool Next() override {
        while (++at_ >= batch_.rows) {
            ChunkPipeline<TLote>::Result next;
            if (limitReached_ || !pipeline_->Next(next)) return Finish();
            batch_ = std::move(next.Value);
            limitReached_ = batch_.limitReached;
            at_ = size_t(-1);
        }
        if (++given_ > rows_) throw FileChangedError(table_.SourceFile);
        return true;
    }
    TIEValorCarga Value(int c) override {
        return batch_.cells[at_ * size_t(table_.ColumnCount()) + size_t(c)];
    }

private:
    TLote Work(const Chunk& chunk) {
        // The rows of a chunk are about its share of the file's rows.
        const double share =
            double(chunk.Text.size()) / double(std::max<int64_t>(chunks_.Length(), 1));
        TLote batch(table_.ColumnCount(), size_t(share * double(rows_) * 1.05) + 16);
        std::string scratch;
        int64_t local = 0, empties = 0;
        int64_t& records = plan_.recordLimit > 0 ? records_ : local;
        WalkRecords(
            plan_, chunks_, chunk, records, empties, [](const TIERow&) {}, [](const TIERow&) {},
            [&](TIERow& row) {
                if (plan_.kept.empty())
                    row.SetCount(plan_.columns);
                else
                    KeepCells(row, plan_.kept);
                for (const auto& [column, withTime] : plan_.monthFirst)
                    RewriteDateCell(row, column, 1, withTime);
                plan_.derived.Rellenar(row);
                batch.Add(row, table_, scratch);
            });
        batch.limitReached = plan_.recordLimit > 0 && records >= plan_.recordLimit;
        return batch;
    }
    bool Finish() {
        if (given_ != rows_) throw FileChangedError(table_.SourceFile);
        chunks_.CheckUnchanged();
        return false;
    }

    ChunkSource& chunks_;
    const TIETable& table_;
    const TPlan& plan_;
    const int64_t rows_;
    int64_t records_ = 0;  // under a limit, where one thread reads in order
    std::unique_ptr<ChunkPipeline<TLote>> pipeline_;
    TLote batch_;
    size_t at_ = size_t(-1);
    int64_t given_ = 0;
    bool limitReached_ = false;
};

class TImportacionEnDosPasadas : public ImportSource {
public:
    TImportacionEnDosPasadas(std::unique_ptr<ChunkSource> chunks, const std::string& fileName,
                             const TIEOptions& options)
        : chunks_(std::move(chunks)), options_(options) {
        table_.SourceFile = fileName;
        table_.Name = TableNameFromFile(fileName);
        plan_.header = options.HasHeader && !chunks_->RecordsNameFields();
        if (options.MaxRows > 0) plan_.recordLimit = int64_t(options.MaxRows) + plan_.header;
    }
    const TIETable& Table() const override { return table_; }
    int FileColumns() const override { return plan_.columns; }
    int64_t RowCount() const override { return rows_; }
    std::unique_ptr<LoadRowSource> OpenRows() override {
        return std::make_unique<TFilasEnDosPasadas>(*chunks_, table_, plan_, rows_);
    }

    // The first pass: the columns settled, the rows counted.
    void Summarize(const TIELogEvent& onLog, const TIEProgressEvent& onProgress) {
        const auto start = std::chrono::steady_clock::now();
        TFindings all = chunks_->IsEmpty() ? TFindings() : Gather(onLog, onProgress);
        NamedFields fields;
        if (chunks_->RecordsNameFields()) {
            fields = chunks_->FieldsOfFirstPass(onLog);
            all.Reorder(fields.Cells);
        }
        table_.EnsureColumns(all.cells);
        for (size_t c = 0; c < fields.Names.size(); ++c)
            table_.Column(int(c)).Name = fields.Names[c];
        if (all.header) {
            table_.Rows.push_back(std::move(all.header));
            table_.PromoteHeaderRow(0);
        }
        LogDiscarded(all.empties, onLog);
        rows_ = all.rows;
        all.PadColumns(table_.ColumnCount());
        plan_.kept = KeptColumnPositions(table_, options_);
        if (!plan_.kept.empty()) {
            KeepItems(table_.Columns, plan_.kept);
            KeepItems(all.columns, plan_.kept);
        }

        // The same steps (and chances to cancel) as the analysis of a table.
        TAnalysisSteps steps(onProgress, table_.ColumnCount() + 4);
        TFechasColumnas dates =
            SettleFromSummaries(table_, all.columns, options_, onLog, [&] { steps.Next(); });
        plan_.columns = table_.ColumnCount();
        for (int c = 0; c < plan_.columns; ++c)
            if (dates[c].MonthFirst) plan_.monthFirst.emplace_back(c, dates[c].WithTime);
        steps.Next();
        plan_.derived.Preparar(
            table_, table_.SourceFile, options_, [&dates](int c) { return dates[size_t(c)].Clock; },
            rows_, onLog);
        steps.Next();
        steps.Next();
        steps.Next();
        AssignFieldNames(table_);
        LogRead(table_, rows_, start, onLog);
    }

private:
    TFindings Gather(const TIELogEvent& onLog, const TIEProgressEvent& onProgress) {
        for (;;) {
            try {
                return GatherOnce(onLog, onProgress);
            } catch (const ERestartReading&) {
                chunks_->Restart();  // once at most: then in Windows-1252
            }
        }
    }

    TFindings GatherOnce(const TIELogEvent& onLog, const TIEProgressEvent& onProgress) {
        int64_t ordered = 0;  // under a limit, where one thread reads in order
        ChunkPipeline<TFindings> pipeline(
            *chunks_, ThreadsFor(plan_), [&](const Chunk& chunk, int64_t) {
                TFindings found;
                int64_t local = 0;
                int64_t& records = plan_.recordLimit > 0 ? ordered : local;
                WalkRecords(
                    plan_, *chunks_, chunk, records, found.empties,
                    [&](const TIERow& row) { found.cells = std::max(found.cells, row.Count()); },
                    [&](const TIERow& row) { found.header = CopyOf(row); },
                    [&](const TIERow& row) { found.AddRow(row); });
                found.limitReached = plan_.recordLimit > 0 && records >= plan_.recordLimit;
                return found;
            });
        TFindings all;
        ChunkPipeline<TFindings>::Result next;
        while (!all.limitReached && pipeline.Next(next)) {
            all.Merge(std::move(next.Value));
            if (onProgress) {
                bool cancel = false;
                onProgress(next.EndOffset, chunks_->Length(), cancel);
                if (cancel) {
                    if (onLog) onLog("Importación cancelada por el usuario.");
                    RaiseCancelled();
                }
            }
        }
        return all;
    }

    std::unique_ptr<ChunkSource> chunks_;
    TIEOptions options_;
    TIETable table_;
    TPlan plan_;
    int64_t rows_ = 0;
};

}  // namespace

std::unique_ptr<TIERow> CopyOf(const TIERow& row) {
    auto copy = std::make_unique<TIERow>();
    copy->Reserve(row.Count(), row.TextBytes());
    for (int c = 0; c < row.Count(); ++c) {
        if (row.IsNull(c))
            copy->AppendNull();
        else
            copy->Append(row.ValueView(c));
    }
    return copy;
}

EIEError FileChangedError(const std::string& fileName) {
    return EIEError(
        Format("El archivo \"%s\" ha cambiado mientras se importaba (otro tamaño, otra fecha de "
               "modificación u otro contenido); no se ha cargado. Vuelva a importarlo.",
               fileName));
}

int ImportWorkerThreads() {
    const int set = workerThreads.load();
    if (set >= 0) return set;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 0, 6);
}

void SetImportWorkerThreads(int n) {
    workerThreads = n < 0 ? -1 : n;
}

bool TableLoadRowSource::Next() {
    if (row_ + 1 >= table_.RowCount()) return false;
    ++row_;
    return true;
}

TIEValorCarga TableLoadRowSource::Value(int c) {
    const TIERow& row = *table_.Rows[size_t(row_)];
    return ValorCarga(table_.Columns[size_t(c)]->Kind, row.ValueView(c), row.IsNull(c),
                      scratch_[size_t(c)]);
}

std::unique_ptr<TIETable> ImportFile(const std::string& fileName, TIEFormat format,
                                     const TIEOptions* options, const TIELogEvent& onLog,
                                     const TIEProgressEvent& onProgress) {
    CheckImportFile(fileName);
    const TIEOptions defaults;
    const TIEOptions& opts = options ? *options : defaults;
    TIEMedidorMemoria meter(fileName);
    try {
        std::unique_ptr<TIEImporter> importer = CreateImporter(fileName, format, onLog, onProgress);
        return ReadAndSettle(*importer, fileName, opts, onLog, onProgress);
    } catch (const std::bad_alloc&) {
        throw EIEError(OutOfMemoryMessage("importar", fileName));
    }
}

std::unique_ptr<ImportSource> AbrirImportacion(const std::string& fileName, TIEFormat format,
                                               const TIEOptions* options, const TIELogEvent& onLog,
                                               const TIEProgressEvent& onProgress) {
    CheckImportFile(fileName);
    const TIEOptions defaults;
    const TIEOptions& opts = options ? *options : defaults;
    try {
        std::unique_ptr<TIEImporter> importer = CreateImporter(fileName, format, onLog, onProgress);
        if (std::unique_ptr<ChunkSource> chunks = importer->OpenChunks(fileName, opts)) {
            auto import =
                std::make_unique<TImportacionEnDosPasadas>(std::move(chunks), fileName, opts);
            import->Summarize(onLog, onProgress);
            return import;
        }
        TIEMedidorMemoria meter(fileName);
        int fileColumns = 0;
        auto table = ReadAndSettle(*importer, fileName, opts, onLog, onProgress, &fileColumns);
        return std::make_unique<TImportacionEnTabla>(std::move(table), fileColumns);
    } catch (const std::bad_alloc&) {
        throw EIEError(OutOfMemoryMessage("importar", fileName));
    }
}
