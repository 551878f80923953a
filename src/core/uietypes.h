// The in-memory table that every importer fills and every exporter reads, the
// options of one import or export, the column kinds and filter operators, and
// the exceptions of the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TIEStringArray = std::vector<std::string>;
using TIETablaTexto = std::vector<TIEStringArray>;

enum TIEFieldKind : int {
    fkText = 0,
    fkMemo = 1,
    fkInteger = 2,
    fkLargeInt = 3,
    fkFloat = 4,
    fkBool = 5,
    fkDate = 6,
    fkDateTime = 7,
    fkTime = 8,
};
constexpr int kFieldKindCount = 9;
extern const char* const NombresTipo[kFieldKindCount];

enum TIEOperadorFiltro : int {
    ofNinguno = 0,
    ofContiene = 1,
    ofEmpiezaCon = 2,
    ofIgual = 3,
    ofRango = 4,
    ofLista = 5,
    ofNoContiene = 6,
    ofNoEmpiezaCon = 7,
    ofDiferente = 8,
    ofNoRango = 9,
    ofNoLista = 10,
    ofVacio = 11,
    ofNoVacio = 12,
    // A regular expression found somewhere in the value, and its negation.
    ofCoincide = 13,
    ofNoCoincide = 14,
};
constexpr int kOperadorCount = 15;
extern const char* const NombresOperador[kOperadorCount];

TIEOperadorFiltro OperadorBase(TIEOperadorFiltro op);
bool EsNegado(TIEOperadorFiltro op);
bool SinValor(TIEOperadorFiltro op);

struct TIEFiltroColumna {
    std::string Campo;
    TIEOperadorFiltro Operador = ofNinguno;
    std::string Valor;
    std::string Hasta;
    TIEFieldKind Tipo = fkText;
};
using TIEFiltrosColumna = std::vector<TIEFiltroColumna>;

class EIEError : public std::runtime_error {
public:
    explicit EIEError(const std::string& message) : std::runtime_error(message) {}
};

class EIECancelado : public EIEError {
public:
    explicit EIECancelado(const std::string& message) : EIEError(message) {}
};

class TIEColumn {
public:
    explicit TIEColumn(std::string name, TIEFieldKind kind = fkText)
        : Name(name), FieldName(std::move(name)), Kind(kind) {}

    std::string Name;
    std::string FieldName;
    TIEFieldKind Kind = fkText;
    int32_t Size = 0;
    int32_t Decimals = 0;
    int32_t NullCount = 0;
};

// One row of cell texts with null flags.
//
// A row is one heap block: the cells' 32-bit end offsets (the top bit marks a
// null cell) followed by the cells' texts back to back. A cell thus costs 4
// bytes plus its text and a row 24 bytes plus one allocation, which keeps
// millions of rows affordable. Rewriting a cell moves the texts after it; rows
// are short, and importers fill them left to right with Append.
class TIERow {
public:
    int Count() const { return static_cast<int>(count_); }
    void SetCount(int n);

    std::string GetValue(int i) const { return std::string(ValueView(i)); }
    // The cell's text without copying; valid until the row is next changed.
    std::string_view ValueView(int i) const;
    void SetValue(int i, std::string_view text);
    bool IsNull(int i) const;
    void SetNull(int i, bool flag = true);

    // Appends one cell at the end; the fast path of importers.
    void Append(std::string_view text);
    void AppendNull();
    void Reserve(int cells, size_t bytes);
    // Bytes taken by the texts of all cells.
    size_t TextBytes() const { return bytes_; }
    // Gives back the spare capacity of the block.
    void ShrinkToFit();

private:
    static constexpr uint32_t kNullBit = 0x80000000u;
    uint32_t* Ends() const { return reinterpret_cast<uint32_t*>(block_.get()); }
    char* Text() const { return block_.get() + size_t(cellCap_) * sizeof(uint32_t); }
    uint32_t Start(uint32_t i) const { return i == 0 ? 0 : Ends()[i - 1] & ~kNullBit; }
    uint32_t End(uint32_t i) const { return Ends()[i] & ~kNullBit; }
    void Ensure(size_t cells, size_t bytes);
    void Reallocate(uint32_t cellCap, uint32_t byteCap);
    void Replace(uint32_t i, std::string_view text, bool null);

    std::unique_ptr<char[]> block_;
    uint32_t count_ = 0;
    uint32_t cellCap_ = 0;
    uint32_t bytes_ = 0;
    uint32_t byteCap_ = 0;
};

// True when no cell of the row holds anything but blanks (nulls included).
bool IsEmptyRow(const TIERow& row);

class TIETable {
public:
    TIETable() = default;
    TIETable(const TIETable&) = delete;
    TIETable& operator=(const TIETable&) = delete;

    std::vector<std::unique_ptr<TIEColumn>> Columns;
    std::vector<std::unique_ptr<TIERow>> Rows;
    std::string Name;
    std::string SourceFile;
    bool TypesDeclared = false;

    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    int RowCount() const { return static_cast<int>(Rows.size()); }
    // Raise std::out_of_range for an invalid index.
    TIEColumn& Column(int i) const;
    TIERow& Row(int i) const;

    TIEColumn& AddColumn(const std::string& name, TIEFieldKind kind = fkText);
    int IndexOfColumn(std::string_view name) const;
    void EnsureColumns(int n);
    TIERow& AddRow();
    void NormalizeRows();
    void PromoteHeaderRow(int i);
    int RemoveEmptyRows();
    void TruncateRows(int n);
};

class TIEOptions {
public:
    char Delimiter = 0;
    char QuoteChar = '"';
    bool HasHeader = true;
    bool TrimValues = true;
    bool InferTypes = true;
    int32_t MaxRows = 0;
    std::string SheetName;
    int32_t HtmlTableIndex = 0;
    std::string SourceTable;
    std::string TableName;
    std::string Title;
    bool WriteHeader = true;
    bool CreateTable = true;
    int32_t RowsPerInsert = 100;
    bool Landscape = true;
    bool DeriveDates = true;
    bool DeriveLogicals = true;
    bool AddSourceColumn = true;
    bool AppendToOpen = false;
    // JSON: levels of nested objects flattened into "padre.hijo" columns;
    // JSON Lines written whatever the extension; a record that is not an
    // object stops the import instead of being skipped.
    int32_t JsonDepth = 1;
    bool JsonLines = false;
    bool Strict = false;
    std::string Paginas;  // PDF: the pages read, "2-5"; empty for all
    // The encoding of a text file as ICU names it ("ibm-850", "latin9"...);
    // empty: found from the file's mark or content.
    std::string Encoding;
    // Lines above a text file's table (titles, dates, notes) left out; -1:
    // found from the file.
    int32_t SkipRows = -1;
    // Columns (by header name, any letter case) whose kind the user gives
    // instead of the inferred one.
    std::vector<std::pair<std::string, TIEFieldKind>> ForcedKinds;
    // The only columns of the file imported, by header name (any letter
    // case), in the file's order; empty: all.
    std::vector<std::string> KeptColumns;

    void Assign(const TIEOptions* other) {
        if (other) *this = *other;
    }
};

// Trims characters of code 32 and below from both ends.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
// Position of the first byte of text (from from on) that is one of set, or
// npos. For the few-character sets of the parsers this plain loop is much
// faster than string_view::find_first_of, which searches set once per byte.
inline size_t FindAnyOf(std::string_view text, std::string_view set, size_t from = 0) {
    for (size_t i = from; i < text.size(); ++i)
        for (char c : set)
            if (text[i] == c) return i;
    return std::string_view::npos;
}
// Compares ASCII letters without case; every other byte exactly.
bool SameTextAscii(std::string_view a, std::string_view b);
