// Column filters and the search box with arbitrary values: whatever the user
// types, the statement must still parse and run (a value that could change
// the SQL would show up here as a syntax error). A regular expression that
// does not compile is the user's own mistake, refused with its reason: such
// inputs are left out.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "store/uiestore.h"

namespace {

// A small table in a private file, removed when the process ends.
struct TFuzzStore {
    std::string file = "/dev/shm/fuzz_filtro_" + std::to_string(getpid()) + ".db";
    std::unique_ptr<TIEStore> store;
    TFuzzStore() {
        std::remove(file.c_str());
        store = std::make_unique<TIEStore>(file);
        store->ExecSQL(
            "CREATE TABLE t (c, \"d \"\"x\"\"\" TEXT);"
            "INSERT INTO t VALUES (1, 'a'), (2.5, 'b%'), ('2024-01-31 10:00:00', NULL),"
            " ('10:30:00', ''), (NULL, 'O''Neil'), ('texto', '\\')");
    }
    ~TFuzzStore() {
        store.reset();
        std::remove(file.c_str());
    }
};

// The refusal of a pattern of the regular-expression operators, as the
// store words it (the value as the filter takes it, trimmed, may differ from
// the input's bytes).
bool IsPatternRefusal(const TIEFiltroColumna& filter, const EIEError& e) {
    return OperadorBase(filter.Operador) == ofCoincide &&
           std::string_view(e.what()).starts_with("La expresión regular");
}

TIEStore& Store() {
    static TFuzzStore fuzzStore;
    return *fuzzStore.store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    TIEFiltroColumna filter;
    filter.Campo = data[0] & 0x80 ? "d \"x\"" : "c";
    filter.Operador = static_cast<TIEOperadorFiltro>(data[0] % kOperadorCount);
    filter.Tipo = static_cast<TIEFieldKind>(data[1] % kFieldKindCount);
    // Valor, Hasta and the search text, separated by 0x01 bytes.
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t a = rest.find('\x01');
    const size_t b = a == std::string::npos ? a : rest.find('\x01', a + 1);
    filter.Valor = rest.substr(0, a);
    if (a != std::string::npos) filter.Hasta = rest.substr(a + 1, b - a - 1);
    const std::string search = b == std::string::npos ? "" : rest.substr(b + 1);
    try {
        std::string sql;
        Store().CountFiltered("t", search, {filter});
        Store().OpenFiltered(sql, "t", search, {filter, filter});
    } catch (const EIEError& e) {
        if (IsPatternRefusal(filter, e)) return 0;
        std::fprintf(stderr, "statement refused: %s\n", e.what());
        std::abort();
    }
    return 0;
}
