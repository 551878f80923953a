#include "core/uietypes.h"

#include <algorithm>

const char* const NombresTipo[kFieldKindCount] = {
    "Texto", "Memo", "Entero", "Entero largo", "Decimal", "Logico", "Fecha", "Fecha y hora", "Hora",
};

const char* const NombresOperador[kOperadorCount] = {
    "(sin filtro)", "Contiene",    "Empieza con", "Igual", "Rango",  "En lista", "No contiene",
    "No empieza con", "Diferente", "No en rango", "No en lista", "Vacío", "No vacío",
};

TIEOperadorFiltro OperadorBase(TIEOperadorFiltro op) {
    return EsNegado(op) ? static_cast<TIEOperadorFiltro>(op - 5) : op;
}
bool EsNegado(TIEOperadorFiltro op) { return op >= ofNoContiene && op <= ofNoLista; }
bool SinValor(TIEOperadorFiltro op) { return op == ofVacio || op == ofNoVacio; }

std::string_view TrimView(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return text.substr(b, e - b);
}
std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// ---- TIERow ----

void TIERow::SetCount(int n) {
    if (n < 0) n = 0;
    if (n == Count()) return;
    if (n < Count()) {
        for (int i = n; i < Count(); ++i)
            if (cells_[i].length != kNullLength) dead_ += cells_[i].length;
        cells_.resize(n);
        if (n == 0) {
            data_.clear();
            dead_ = 0;
        }
    } else {
        cells_.resize(n);
    }
}

std::string_view TIERow::ValueView(int i) const {
    if (i < 0 || i >= Count()) return {};
    const Cell& c = cells_[i];
    if (c.length == kNullLength) return {};
    return std::string_view(data_).substr(c.offset, c.length);
}

bool TIERow::IsNull(int i) const {
    if (i < 0 || i >= Count()) return true;
    return cells_[i].length == kNullLength;
}

void TIERow::Grow(int i) {
    if (i >= Count()) cells_.resize(i + 1);
}

void TIERow::SetValue(int i, std::string_view text) {
    if (i < 0) return;
    if (!text.empty() && text.data() >= data_.data() && text.data() < data_.data() + data_.size()) {
        // The text lies in our own buffer, which appending may move.
        const std::string copy(text);
        SetValue(i, copy);
        return;
    }
    Grow(i);
    Cell& c = cells_[i];
    if (c.length != kNullLength && text.size() <= c.length) {
        // Rewrite in place; the bytes given up become dead space.
        dead_ += c.length - text.size();
        std::copy(text.begin(), text.end(), data_.begin() + c.offset);
        c.length = static_cast<uint32_t>(text.size());
        return;
    }
    if (c.length != kNullLength) dead_ += c.length;
    c.offset = static_cast<uint32_t>(data_.size());
    c.length = static_cast<uint32_t>(text.size());
    data_.append(text);
    if (dead_ > 4096 && dead_ * 2 > data_.size()) Compact();
}

void TIERow::SetNull(int i, bool flag) {
    if (i < 0) return;
    Grow(i);
    Cell& c = cells_[i];
    if (flag) {
        if (c.length != kNullLength) dead_ += c.length;
        c.length = kNullLength;
        c.offset = 0;
    } else if (c.length == kNullLength) {
        c.offset = static_cast<uint32_t>(data_.size());
        c.length = 0;
    }
}

void TIERow::Append(std::string_view text) {
    cells_.push_back(Cell{static_cast<uint32_t>(data_.size()), static_cast<uint32_t>(text.size())});
    data_.append(text);
}

void TIERow::AppendNull() { cells_.push_back(Cell{}); }

void TIERow::Reserve(int cells, size_t bytes) {
    cells_.reserve(cells);
    data_.reserve(bytes);
}

void TIERow::Compact() {
    std::string fresh;
    fresh.reserve(data_.size() - dead_);
    for (Cell& c : cells_) {
        if (c.length == kNullLength) continue;
        uint32_t at = static_cast<uint32_t>(fresh.size());
        fresh.append(data_, c.offset, c.length);
        c.offset = at;
    }
    data_.swap(fresh);
    dead_ = 0;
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

int TIETable::IndexOfColumn(std::string_view name) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (SameTextAscii(Columns[i]->Name, name)) return i;
    return -1;
}

void TIETable::EnsureColumns(int n) {
    while (ColumnCount() < n) AddColumn("Columna_" + std::to_string(ColumnCount() + 1), fkText);
}

TIERow& TIETable::AddRow() {
    Rows.push_back(std::make_unique<TIERow>());
    Rows.back()->SetCount(ColumnCount());
    return *Rows.back();
}

void TIETable::NormalizeRows() {
    const int n = ColumnCount();
    for (auto& row : Rows) row->SetCount(n);
}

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

int TIETable::RemoveEmptyRows() {
    auto isEmpty = [](const std::unique_ptr<TIERow>& row) {
        for (int c = 0; c < row->Count(); ++c)
            if (!TrimView(row->ValueView(c)).empty()) return false;
        return true;
    };
    const size_t before = Rows.size();
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), isEmpty), Rows.end());
    return static_cast<int>(before - Rows.size());
}

void TIETable::TruncateRows(int n) {
    if (n < 0) n = 0;
    if (RowCount() > n) Rows.resize(n);
}
