// The main window's commands on the database file: the configuration
// dialog, backup, restore, compaction, reset and switching to another file.
// The actions themselves run below the line (flujo/uiemantenimiento); this
// file chooses files, asks, and keeps the grid and the status bar in step
// with the store.
#include <QString>
#include <filesystem>

#include "app/uconfig.h"
#include "app/ucontroladorgrafica.h"
#include "app/ucontroles.h"
#include "app/udialogos.h"
#include "app/umain.h"
#include "app/umodelo.h"
#include "chartview/uiechartview.h"
#include "flujo/uiemantenimiento.h"
#include "store/uiestore.h"

namespace {

constexpr const char* kFiltroBd =
    "Base de datos SQLite (*.sqlite;*.db)|*.sqlite;*.db|Todos los archivos (*.*)|*.*";
constexpr const char* kFiltroRespaldo =
    "Base de datos SQLite (*.sqlite)|*.sqlite|Todos los archivos (*.*)|*.*";

}  // namespace

TIEContextoMantto TfrmMain::ContextoMantto() {
    TIEContextoMantto ctx;
    ctx.Store = store_.get();
    ctx.Bitacora = &log_;
    ctx.Ui = dialogs_->Comandos([this](const std::string& t) { Log(t); });
    ctx.SettingsFile = paths_.SettingsFile;
    ctx.TablaAbierta = currentTable_;
    // Sizes and counts in the machine's style, as every number the window shows.
    const TIERegional regional = RegionalDelSistema();
    ctx.SeparadorMiles = regional.Miles;
    ctx.SeparadorDecimal = regional.Decimal;
    ctx.ElegirRespaldo = [this](const std::string& folder, const std::string& name) {
        const std::string free = FreeCopyName(folder + "/" + name);
        return dialogs_
            ->ElegirDestino("Guardar una copia de la base de datos", ToQt(folder), kFiltroRespaldo,
                            ".sqlite", ToQt(std::filesystem::path(free).filename().string()))
            .toStdString();
    };
    ctx.ElegirRestaurar = [this](const std::string& folder) {
        int filterIndex = 1;
        return dialogs_
            ->ElegirArchivo("Elegir el respaldo que se va a restaurar", ToQt(folder), kFiltroBd,
                            filterIndex)
            .toStdString();
    };
    ctx.GuardarEstado = [this] { SaveSettings(); };
    ctx.SoltarRejilla = [this] { datos_->Model()->SetDataset(nullptr); };
    ctx.OlvidarTabla = [this] {
        currentTable_.clear();
        datos_->ForgetSearch();
        grafica_->OlvidarCampos();
        GridDataChanged();
    };
    ctx.BorrarEstadoFiltro = [this](const std::string& t) { datos_->EraseFilterState(t); };
    ctx.RefreshAndOpen = [this](const std::string& t) {
        RefreshAndOpen(t);
        // A failed reopening leaves the grid detached: show what the store has.
        if (!HasOpenTable()) datos_->GridReset();
    };
    ctx.BeginBusy = [this] { BeginBusy(); };
    ctx.EndBusy = [this] { EndBusy(); };
    ctx.UpdateStatus = [this] { UpdateStatus(); };
    return ctx;
}

void TfrmMain::Backup() {
    TIEContextoMantto ctx = ContextoMantto();
    Respaldar(ctx);
}

void TfrmMain::Restore() {
    TIEContextoMantto ctx = ContextoMantto();
    Restaurar(ctx);
}

void TfrmMain::CompactDatabase() {
    TIEContextoMantto ctx = ContextoMantto();
    Compactar(ctx);
}

void TfrmMain::ResetDatabase() {
    TIEContextoMantto ctx = ContextoMantto();
    Reiniciar(ctx);
}

void TfrmMain::ShowConfigDialog() {
    TIEAccionesConfig acciones;
    acciones.Respaldo = [this] { Backup(); };
    acciones.Restaurar = [this] { Restore(); };
    acciones.Compactar = [this] { CompactDatabase(); };
    acciones.Reiniciar = [this] { ResetDatabase(); };
    acciones.BaseDatos = [this] { return ToQt(DatabasePath()); };
    TfrmConfig dialog(this, *dialogs_, acciones);
    dialog.SetDatabase(ToQt(DatabasePath()));
    dialog.SetWorkFolder(ToQt(workFolder_));
    dialog.SetVersion(store_ && store_->Connected() ? ToQt(store_->SQLiteVersion()) : "?");
    if (dialog.exec() != QDialog::Accepted) return;
    const QString folder = dialog.WorkFolder().trimmed();
    if (!folder.isEmpty()) workFolder_ = folder.toStdString();
    const QString database = dialog.Database().trimmed();
    if (!database.isEmpty() && database.compare(ToQt(DatabasePath()), Qt::CaseInsensitive) != 0)
        SwitchDatabase(database.toStdString());
}

void TfrmMain::SwitchDatabase(const std::string& fileName) {
    // Checked before the current store is given up: a refusal leaves it
    // connected.
    if (!PuedeCambiarBaseDatos(dialogs_->Comandos(nullptr), fileName)) return;
    Log("Cambiando de base de datos a \"" + fileName + "\"...");
    const std::string previous = DatabasePath();
    const std::string previousTable = currentTable_;
    auto open = [this](const std::string& file) {
        if (!currentTable_.empty()) datos_->SaveFilterState(currentTable_);
        datos_->Model()->SetDataset(nullptr);
        GridDataChanged();
        // The old store commits and disconnects before the new one exists.
        store_.reset();
        store_ = std::make_unique<TIEStore>(file);
        store_->OnLog = [this](const std::string& text) { Log(text); };
        currentTable_.clear();
        datos_->ForgetSearch();
        datos_->GridReset();
        store_->Connect();
    };
    try {
        open(fileName);
        RefreshAndOpen();
    } catch (const std::exception& e) {
        Log(std::string("ERROR al abrir la base de datos: ") + e.what());
        dialogs_->Error("Base de datos", e.what());
        // Back to the database that worked, so the window is never left
        // without one.
        try {
            open(previous);
            RefreshAndOpen(previousTable);
        } catch (const std::exception& again) {
            Log(std::string("ERROR al abrir la base de datos: ") + again.what());
        }
    }
    UpdateStatus();
}
