/*
 * Implements the in-memory table and the small text and filter helpers around it. TIETable owns
 * its columns and rows separately, so adding a column leaves existing rows short until
 * NormalizeRows pads them. Each TIERow packs its cells into one block; growth goes through
 * Reallocate, which charges the import's memory budget first. Changing a row may move that block,
 * so views taken from it before the change must not be used afterwards.
 */
#include "core/uietypes.h"

#include <algorithm>
#include <cstring>

#include "core/uiememoria.h"

// Indexed directly by TIEFieldKind, so the entries must stay in the order of the enum.
const char* const NombresTipo[kFieldKindCount] = {
    "Texto", "Memo", "Entero", "Entero largo", "Decimal", "Logico", "Fecha", "Fecha y hora", "Hora",
};

// Indexed by TIEOperadorFiltro; a new operator needs its text at the same position.
const char* const NombresOperador[kOperadorCount] = {
    "(sin filtro)",
    "Contiene",
    "Empieza con",
    "Igual",
    "Rango",
    "En lista",
    "No contiene",
    "No empieza con",
    "Diferente",
    "No en rango",
    "No en lista",
    "Vacío",
    "No vacío",
    "Coincide con expresión",
    "No coincide con expresión",
};

// The negations 6 to 10 lie five places after their positives, so ofNoRango (9) gives ofRango (4).
// ofNoCoincide (14) breaks that pattern and is handled first: subtracting five would turn it into
// ofNoRango.
TIEOperadorFiltro OperadorBase(TIEOperadorFiltro op) {
    if (op == ofNoCoincide) return ofCoincide;
    return EsNegado(op) ? static_cast<TIEOperadorFiltro>(op - 5) : op;
}
// ofNoVacio is not treated as a negation here, so OperadorBase returns it as it is.
bool EsNegado(TIEOperadorFiltro op) {
    return (op >= ofNoContiene && op <= ofNoLista) || op == ofNoCoincide;
}
bool SinValor(TIEOperadorFiltro op) {
    return op == ofVacio || op == ofNoVacio;
}

// The result points into the caller's text and lives no longer than it does. The cast to unsigned
// char keeps UTF-8 bytes above 127 from comparing as negative, and so being trimmed, where char is
// signed.
std::string_view TrimView(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.substr(b, e - b);
}
std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

static char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// ---- TIERow ----

void TIERow::Reallocate(uint32_t cellCap, uint32_t byteCap) {
    // Capacities must cover the cells and bytes in use. Three cells and 10 bytes of text need 3 *
    // 4 + 10 = 22 bytes.
    const size_t size = size_t(cellCap) * sizeof(uint32_t) + byteCap;
    // Charged before allocating: an import over its budget stops with its
    // own message rather than with the system's lack of memory.
    ChargeImportMemory(static_cast<int64_t>(size) -
                       static_cast<int64_t>(size_t(cellCap_) * sizeof(uint32_t) + byteCap_));
    std::unique_ptr<char[]> fresh(new char[size]);
    if (count_) std::memcpy(fresh.get(), block_.get(), size_t(count_) * sizeof(uint32_t));
    // Text() finds the old texts through the old cellCap_, so the capacity fields may change only
    // after this copy.
    if (bytes_) std::memcpy(fresh.get() + size_t(cellCap) * sizeof(uint32_t), Text(), bytes_);
    block_ = std::move(fresh);
    cellCap_ = cellCap;
    byteCap_ = byteCap;
}

// Grows by about half so that repeated appends stay cheap: cell capacity goes 0, 4, 10, 19.
// Offsets share their 32 bits with the null flag, which limits a row's texts to less than 2^31
// bytes.
void TIERow::Ensure(size_t cells, size_t bytes) {
    if (cells <= cellCap_ && bytes <= byteCap_) return;
    if (bytes >= kNullBit || cells >= kNullBit)
        throw EIEError("Una fila supera el tamaño máximo admitido (2 GB).");
    const size_t newCells =
        cells <= cellCap_ ? cellCap_ : std::max(cells, size_t(cellCap_) * 3 / 2 + 4);
    const size_t newBytes =
        bytes <= byteCap_ ? byteCap_ : std::max(bytes, size_t(byteCap_) * 3 / 2 + 32);
    // The spare room may pass the limit even when the requested bytes do not, so it is cut back to
    // the largest valid offset.
    Reallocate(static_cast<uint32_t>(newCells),
               static_cast<uint32_t>(std::min<size_t>(newBytes, kNullBit - 1)));
}

void TIERow::SetCount(int n) {
    const uint32_t want = n < 0 ? 0 : static_cast<uint32_t>(n);
    if (want == count_) return;
    if (want < count_) {
        // Cutting cells drops their texts by moving the end back; the capacity stays.
        bytes_ = want == 0 ? 0 : End(want - 1);
        count_ = want;
        return;
    }
    // Rows grow by whole columns at a time (padding, derived columns): make
    // room for exactly those cells, so that a million rows carry no spare.
    if (want > cellCap_) Reallocate(want, byteCap_);
    // A new cell is null and has zero length: its end equals the end of the texts before it.
    for (uint32_t i = count_; i < want; ++i)
        Ends()[i] = bytes_ | kNullBit;
    count_ = want;
}

// A null, an empty text and an index outside the row all give an empty view; IsNull tells a null
// from an empty text.
std::string_view TIERow::ValueView(int i) const {
    if (i < 0 || static_cast<uint32_t>(i) >= count_) return {};
    const uint32_t c = static_cast<uint32_t>(i);
    if (Ends()[c] & kNullBit) return {};
    return std::string_view(Text() + Start(c), End(c) - Start(c));
}

bool TIERow::IsNull(int i) const {
    if (i < 0 || static_cast<uint32_t>(i) >= count_) return true;
    return (Ends()[i] & kNullBit) != 0;
}

// Puts text (or a null) in cell i, moving the texts behind it.
void TIERow::Replace(uint32_t i, std::string_view text, bool null) {
    // Cell i must exist and text must not lie in this block. With "ab", "cde", "f" the ends are 2,
    // 5, 6; putting "x" in cell 1 gives delta -2, moves "f" from 5 to 3 and leaves the ends 2, 3,
    // 4.
    const uint32_t start = Start(i), end = End(i);
    const int64_t delta = int64_t(text.size()) - int64_t(end - start);
    if (delta > 0) Ensure(count_, size_t(bytes_) + size_t(delta));
    // Taken after Ensure, which may have replaced the block.
    char* t = Text();
    std::memmove(t + start + text.size(), t + end, bytes_ - end);
    if (!text.empty()) std::memcpy(t + start, text.data(), text.size());
    bytes_ = static_cast<uint32_t>(int64_t(bytes_) + delta);
    Ends()[i] = (start + static_cast<uint32_t>(text.size())) | (null ? kNullBit : 0);
    // Adding delta to the raw entry keeps its null bit, because the offset below it stays under
    // 2^31.
    if (delta != 0)
        for (uint32_t j = i + 1; j < count_; ++j)
            Ends()[j] = static_cast<uint32_t>(int64_t(Ends()[j]) + delta);
}

void TIERow::SetValue(int i, std::string_view text) {
    if (i < 0) return;
    const char* t = block_.get();
    if (!text.empty() && t && text.data() >= t && text.data() < Text() + byteCap_) {
        // The text lies in our own block, which the change may move.
        const std::string copy(text);
        SetValue(i, copy);
        return;
    }
    // Writing past the end fills the gap with nulls: setting cell 5 of a three-cell row leaves
    // cells 3 and 4 null.
    if (static_cast<uint32_t>(i) >= count_) SetCount(i + 1);
    Replace(static_cast<uint32_t>(i), text, false);
}

// Setting the flag discards the cell's text. Clearing it on a null cell leaves an empty text, not
// the former value.
void TIERow::SetNull(int i, bool flag) {
    if (i < 0) return;
    if (static_cast<uint32_t>(i) >= count_) {
        SetCount(i + 1);
        if (!flag) Ends()[i] &= ~kNullBit;
        return;
    }
    if (flag)
        Replace(static_cast<uint32_t>(i), std::string_view(), true);
    else
        Ends()[i] &= ~kNullBit;
}

// Unlike SetValue, this makes no copy of a text from the row's own block, so text must come from
// elsewhere: Ensure may free that block.
void TIERow::Append(std::string_view text) {
    Ensure(size_t(count_) + 1, size_t(bytes_) + text.size());
    if (!text.empty()) std::memcpy(Text() + bytes_, text.data(), text.size());
    bytes_ += static_cast<uint32_t>(text.size());
    Ends()[count_++] = bytes_;
}

void TIERow::AppendNull() {
    Ensure(size_t(count_) + 1, bytes_);
    Ends()[count_++] = bytes_ | kNullBit;
}

void TIERow::Reserve(int cells, size_t bytes) {
    Ensure(cells < 0 ? 0 : size_t(cells), bytes);
}

// Leaves no room to spare, so the next Append reallocates; call it once the row is filled.
void TIERow::ShrinkToFit() {
    if (count_ == cellCap_ && bytes_ == byteCap_) return;
    if (count_ == 0 && bytes_ == 0) {
        block_.reset();
        cellCap_ = byteCap_ = 0;
        return;
    }
    Reallocate(count_, bytes_);
}

// ---- TIETable ----

TIEColumn& TIETable::Column(int i) const {
    if (i < 0 || i >= ColumnCount()) throw std::out_of_range("Indice de columna fuera de rango");
    return *Columns[i];
}

TIERow& TIETable::Row(int i) const {
    if (i < 0 || i >= RowCount()) throw std::out_of_range("Indice de fila fuera de rango");
    return *Rows[i];
}

TIEColumn& TIETable::AddColumn(const std::string& name, TIEFieldKind kind) {
    Columns.push_back(std::make_unique<TIEColumn>(name, kind));
    return *Columns.back();
}

// The first match wins when names differ only in ASCII case; -1 when there is none.
int TIETable::IndexOfColumn(std::string_view name) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (SameTextAscii(Columns[i]->Name, name)) return i;
    return -1;
}

void TIETable::EnsureColumns(int n) {
    while (ColumnCount() < n)
        AddColumn("Columna_" + std::to_string(ColumnCount() + 1), fkText);
}

// The row starts with one null cell per column. Fill it with SetValue, since Append would add
// cells after those.
TIERow& TIETable::AddRow() {
    Rows.push_back(std::make_unique<TIERow>());
    Rows.back()->SetCount(ColumnCount());
    return *Rows.back();
}

// Short rows gain nulls, and cells beyond the last column are lost; EnsureColumns must run first
// if they are to be kept.
void TIETable::NormalizeRows() {
    const int n = ColumnCount();
    for (auto& row : Rows)
        row->SetCount(n);
}

// Blank header cells leave the column's present name, and FieldName is not touched. The row is
// erased last because the names are read from it; rows above it stay.
void TIETable::PromoteHeaderRow(int i) {
    if (i < 0 || i >= RowCount()) return;
    TIERow& row = *Rows[i];
    EnsureColumns(row.Count());
    for (int c = 0; c < row.Count(); ++c) {
        std::string_view name = TrimView(row.ValueView(c));
        if (!name.empty()) Columns[c]->Name = std::string(name);
    }
    Rows.erase(Rows.begin() + i);
}

bool IsEmptyRow(const TIERow& row) {
    for (int c = 0; c < row.Count(); ++c)
        if (!TrimView(row.ValueView(c)).empty()) return false;
    return true;
}

int TIETable::RemoveEmptyRows() {
    auto isEmpty = [](const std::unique_ptr<TIERow>& row) { return IsEmptyRow(*row); };
    const size_t before = Rows.size();
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), isEmpty), Rows.end());
    return static_cast<int>(before - Rows.size());
}

// A negative n counts as 0 and empties the table.
void TIETable::TruncateRows(int n) {
    if (n < 0) n = 0;
    if (RowCount() > n) Rows.resize(n);
}
