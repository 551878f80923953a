// What a typed statement is, and running statements that the user can stop.
#include "store/uiesentencia.h"

#include "core/uietypes.h"
#include "store/uiesqlite.h"
#include "store/uiestore.h"

namespace {

// Steps of SQLite's engine between two looks at the progress display: often
// enough for the display's 60 ms, rare enough to cost nothing.
constexpr int kStepsPerLook = 10000;

}  // namespace

std::string StructureFileName(std::string_view table) {
    std::string name(table);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = '_';
    }
    return name + "_estructura.sql";
}

TIEClaseSentencia TIEStore::ClassifyStatement(const std::string& sql) {
    Connect();
    std::string_view rest;
    const TIESqlStatement st(conn_->Handle(), sql, fileName_, &rest);
    if (st.Empty()) return csVacia;
    // Several statements are run, never opened: the grid shows one result.
    if (!SkipBlankSql(rest).empty()) return csCambio;
    return st.ReturnsRowsOnly() ? csConsulta : csCambio;
}

void TIEStore::RunInterruptible(const TIEProgressEvent& onProgress,
                                const std::function<void()>& work) {
    Connect();
    if (!onProgress) {
        work();
        return;
    }
    int64_t looks = 0;
    std::exception_ptr failure;
    bool interrupted = false;
    std::exception_ptr displayError;
    {
        TIEInterruptor interruptor(conn_->Handle(), kStepsPerLook, [&] {
            bool cancel = false;
            onProgress(++looks, 0, cancel);
            return cancel;
        });
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        interrupted = interruptor.Interrupted();
        displayError = interruptor.Error();
    }
    if (interrupted) {
        // SQLite has undone the interrupted statement; whatever the work had
        // begun around it goes too.
        conn_->Rollback();
        if (displayError) std::rethrow_exception(displayError);
        throw EIECancelado(kSentenciaCancelada);
    }
    if (failure) std::rethrow_exception(failure);
}

std::string NotAQueryQuestion(std::string_view sql) {
    return "Esta sentencia no es una consulta: puede cambiar o borrar datos.\r\n\r\n" +
           std::string(sql) + "\r\n\r\n¿Ejecutarla?";
}
