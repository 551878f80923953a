// The main window's commands on the database itself: the table dialog, the
// SQL console, "Consulta SQL...", dropping the open table and deleting rows
// by value. The store decides what a statement is and runs it; this file
// asks, shows and refreshes.
#include <QLabel>

#include "app/ucontroladorgrafica.h"
#include "app/udialogos.h"
#include "app/umain.h"
#include "app/umantto.h"
#include "app/uprogreso.h"
#include "app/utabla.h"
#include "app/uventanas.h"
#include "core/uieformato.h"
#include "core/uietexto.h"
#include "store/uiecomandos.h"
#include "store/uiesentencia.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace {

constexpr const char* kSinConexion = "No hay conexión con la base de datos.";

}  // namespace

void TfrmMain::ShowTableDialog() {
    if (!IsConnected()) {
        dialogs_->Error("Cambio de tabla", kSinConexion);
        return;
    }
    TfrmTabla dialog(*this);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string chosen = dialog.SelectedTable().toStdString();
    if (!chosen.empty() && chosen != currentTable_) OpenTable(chosen);
}

void TfrmMain::ShowConsole() {
    if (!IsConnected()) {
        dialogs_->Error("ManttoDB", kSinConexion);
        return;
    }
    TfrmMantto console(*this);
    RestorePlacement(&console, paths_.SettingsFile, "ManttoDB");
    console.exec();
    SavePlacement(&console, paths_.SettingsFile, "ManttoDB");
}

// ---- Services of the two dialogs ----

void TfrmMain::GetTableNames(TIEStringArray& list) {
    list.clear();
    if (!IsConnected()) return;
    try {
        store_->GetTableNames(list);
    } catch (const std::exception& e) {
        Log(std::string("ERROR al leer las tablas: ") + e.what());
    }
}

void TfrmMain::CurrentFieldNames(TIEStringArray& list) {
    list.clear();
    if (currentTable_.empty() || !IsConnected()) return;
    try {
        store_->GetFieldNames(currentTable_, list);
    } catch (const std::exception& e) {
        Log(std::string("ERROR al leer los campos: ") + e.what());
    }
}

std::unique_ptr<TIEDataset> TfrmMain::OpenUserQuery(const std::string& sql) {
    return IsConnected() ? store_->OpenQuery(sql) : nullptr;
}

int64_t TfrmMain::ExecLogged(const std::string& sql) {
    return ::ExecLogged(*store_, sql, [this](const std::string& t) { Log(t); });
}

void TfrmMain::SaveStructureFile(const std::string& table, const std::string& fileName) {
    ::SaveStructureFile(*store_, table, fileName, [this](const std::string& t) { Log(t); });
}

bool TfrmMain::ConfirmStatement(const std::string& caption, const std::string& sql) {
    return dialogs_->Confirmar(caption, NotAQueryQuestion(sql), taAdvertencia, true);
}

bool TfrmMain::RunStatement(const std::string& caption, const std::string& sql,
                            const std::function<void()>& work) {
    // The progress window lets events run while SQLite is inside the
    // statement, where nothing may read the database: the grid is not
    // repainted until the statement has ended.
    datos_->setUpdatesEnabled(false);
    struct TRepaint {
        QWidget* w;
        ~TRepaint() { w->setUpdatesEnabled(true); }
    } repaint{datos_};
    const bool done = ejecutor_->RunWithProgress(caption, sql, "", [&](TIEProgreso& p) {
        p.SetStatus("Ejecutando la sentencia...");
        // How long a statement runs is never known: the bar runs from the start.
        bool cancel = false;
        p.Progress(0, 0, cancel);
        store_->RunInterruptible([&p](int64_t current, int64_t total,
                                      bool& cancel) { p.Progress(current, total, cancel); },
                                 work);
    });
    if (!done) Log(kSentenciaCancelada);
    return done;
}

void TfrmMain::RefreshAfterSQL() {
    if (!IsConnected()) return;
    RefreshAndOpen();
}

// ---- "Consulta SQL..." ----

void TfrmMain::RunSqlPrompt() {
    const char* caption = "Consulta SQL";
    if (!IsConnected()) {
        dialogs_->Error(caption, kSinConexion);
        return;
    }
    // A name that is not a plain identifier is proposed quoted, so that the
    // proposal runs as it stands. Cancelling the box runs nothing (running
    // the proposal would throw away the search the grid shows).
    const std::optional<std::string> answer = dialogs_->Entrada(
        caption, "Sentencia a ejecutar (SELECT muestra el resultado en la rejilla):",
        "SELECT * FROM " + (currentTable_.empty() ? std::string() : QuoteIdent(currentTable_)));
    const std::string sql = answer ? Trim(*answer) : std::string();
    if (sql.empty()) return;
    TIEClaseSentencia kind = csVacia;
    try {
        kind = store_->ClassifyStatement(sql);
        if (kind == csConsulta) {
            if (!RunStatement(caption, sql, [&] { store_->OpenSQL(sql); })) {
                RefreshAndOpen();
                return;
            }
            datos_->ForgetSearch();
            datos_->SetShowingSql(true);
            datos_->GridReset();
            GridDataChanged();
            Log("Consulta ejecutada: " + sql);
            UpdateStatus();
            panels_[1]->setText("Consulta: " + ThousandsText(store_->Query().RecordCount()) +
                                " fila(s)");
        } else if (kind == csCambio && ConfirmStatement(caption, sql)) {
            RunStatement(caption, sql, [&] { ExecLogged(sql); });
            RefreshAndOpen();
        }
    } catch (const std::exception& e) {
        Log(std::string("ERROR de SQL: ") + e.what());
        dialogs_->Error(caption, e.what());
        // A failed query leaves the grid closed, a failed change is rolled
        // back (which closes it too): show what the database holds.
        RefreshAndOpen();
    }
}

// ---- Commands on the open table ----

void TfrmMain::DeleteCurrentTable() {
    const std::string table = HasOpenTable() ? currentTable_ : std::string();
    if (!DeleteTableConfirmed(*store_, table,
                              dialogs_->Comandos([this](const std::string& t) { Log(t); })))
        return;
    datos_->EraseFilterState(table);
    currentTable_.clear();
    datos_->ForgetSearch();
    // The dropped table's fields mean nothing in the table opened next, and
    // the chart waits for the user to ask for it again.
    grafica_->OlvidarCampos();
    const ChartController::RecalculationPause quieto(*grafica_);
    GridDataChanged();
    RefreshAndOpen();
}

int64_t TfrmMain::DeleteRowsByValue(const std::string& field, const std::string& value) {
    if (!IsConnected()) return -1;
    const std::string table = HasOpenTable() ? currentTable_ : std::string();
    const int64_t n = ::DeleteRowsByValue(
        *store_, table, field, value, dialogs_->Comandos([this](const std::string& t) { Log(t); }));
    if (n >= 1) {
        datos_->ReapplySearch();
        GridDataChanged();
    }
    return n;
}
