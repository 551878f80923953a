// The main window: menu, tool bar, status bar, the page control with the
// "Datos" and "Gráfica" tabs, the settings file, the activity log, and the
// opening of a table in the grid. It composes its forms: each sees it
// through the interface of what that form uses, and the chart part is the
// chart controller's.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/uanfitrion.h"
#include "app/udatos.h"
#include "app/uexportar.h"
#include "app/umantto.h"
#include "app/utabla.h"
#include "app/uvistas.h"
#include "core/uietypes.h"
#include "engine/uiedataset.h"
#include "engine/uieformat.h"
#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "flujo/uiemantenimiento.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TfrmLog;
class ChartController;
class TIEDialogosApp;
class TIEStore;
class TPageControl;

// The files the main window works with; tests point them at a temporary
// folder.
struct TIERutasApp {
    std::string SettingsFile;
    std::string DatabaseFile;  // used when the settings name none
    std::string LogsFolder;
    std::string ProgramFolder;  // the first working folder
    static TIERutasApp Defaults();
};

inline constexpr const char* kNotAvailable = "Función no disponible todavía.";

class TfrmMain : public QMainWindow,
                 public DataFormHost,
                 public ChartHost,
                 public TableFormHost,
                 public MaintenanceFormHost {
    Q_OBJECT
public:
    // dialogs may be null (the real message boxes); otherwise it must outlive
    // the window.
    explicit TfrmMain(TIERutasApp paths, TIEDialogosApp* dialogs = nullptr);
    ~TfrmMain() override;

    // ---- Used by the tabs and the workflows ----
    QWidget* Ventana() override { return this; }
    void Log(const std::string& text) override;
    void BeginBusy() override;
    void EndBusy() override;
    int BusyCount() const { return busy_; }
    bool Ocupado() const override;
    bool Confirmar(const std::string& caption, const std::string& text, bool defaultNo) override;
    void UpdateCaption();
    void UpdateStatus() override;
    void OpenTable(const std::string& name) override;
    void RefreshAndOpen(const std::string& preferred = std::string());

    bool IsConnected() const override;
    bool HasOpenTable() const override;
    int64_t RowsShown() const override;
    int FieldsShown() const override;
    std::string DatabasePath() const override;
    bool HasActiveFilter() const { return datos_->HasActiveFilter(); }

    TIEStore* Store() override { return store_.get(); }
    std::string OpenTableName() const override { return currentTable_; }
    std::string SettingsPath() const override { return paths_.SettingsFile; }
    TIEDialogosApp& Dialogs() override { return *dialogs_; }
    TIEBitacora& Bitacora() { return log_; }
    TfrmDatos* Datos() const { return datos_; }
    SavedFiltersRow* FiltrosGuardados() const { return filaFiltrosG_; }
    SavedChartsRow* GraficasGuardadas() const { return filaGrafG_; }
    // The chart part: the chart tab, its drill-down tabs and the analysis
    // window.
    ChartController* Grafica() const { return grafica_.get(); }
    TIEEjecutor& Ejecutor() override { return *ejecutor_; }
    TIEOptions& ImportOptions() { return importOptions_; }
    const std::string& WorkFolder() const override { return workFolder_; }
    void SetWorkFolder(const std::string& folder) override { workFolder_ = folder; }
    bool StartMaximized() const { return startMaximized_; }
    bool ResaltarValor() const;
    int ResaltarFuente() const;

    // ---- Import and export ----
    // The dialogs (modal); the menu and tool buttons call these.
    void ShowImportDialog();
    void ShowExportDialog();
    // The workflows, with this window's store, log, questions and progress.
    void ImportarArchivo(const std::string& fileName, TIEFormat format, const TIEOptions& options);
    void ImportarArchivos(const TIEStringArray& fileNames, TIEFormat format,
                          const TIEOptions& options);
    void ExportarTabla(const std::string& fileName, TIEFormat format, const TIEOptions& options,
                       bool onlyFiltered);
    // Tests run the work without progress windows; null restores the real one.
    void SetEjecutor(TIEEjecutor* ejecutor);

    void ShowLogWindow();
    // The grid's rows changed: the chart part clears itself.
    void GridDataChanged() override;
    TfrmLog* LogWindow() const { return frmLog_; }
    // Saves the settings now (also done when the window is destroyed).
    void SaveSettings();
    // Brings the window forward (a second start of the program asked for it).
    void BringToFront();

    // The Edición menu.
    void EditCopy();
    void EditPaste();
    void EditCut();

    // ---- Table dialog, SQL console and "Consulta SQL..." (umainsql.cpp) ----
    void ShowTableDialog();  // "Cambio de &Datos..."
    void ShowConsole();      // "Mantto&DB"
    // The one-line statement: a query fills the grid, anything else runs
    // once the user agreed and the table is reopened.
    void RunSqlPrompt() override;
    // Asks, drops the open table and opens the first one left.
    void DeleteCurrentTable() override;
    // Rows deleted, 0 when none matched, -1 when nothing was done.
    int64_t DeleteRowsByValue(const std::string& field, const std::string& value) override;
    // Reopens the open table (or the first one) after a statement changed data.
    void RefreshAfterSQL() override;
    void GetTableNames(TIEStringArray& list) override;
    void CurrentFieldNames(TIEStringArray& list) override;
    // A query of the caller's own; null without a connection.
    std::unique_ptr<TIEDataset> OpenUserQuery(const std::string& sql) override;
    int64_t ExecLogged(const std::string& sql) override;
    void SaveStructureFile(const std::string& table, const std::string& fileName) override;
    // "Esta sentencia no es una consulta..." with the statement; true for "Sí".
    bool ConfirmStatement(const std::string& caption, const std::string& sql) override;
    // Runs work, one statement of the store, under the progress window with
    // "Cancelar": false when the user stopped it (the statement undone and
    // the cancellation logged). Errors reach the caller.
    bool RunStatement(const std::string& caption, const std::string& sql,
                      const std::function<void()>& work) override;

    // ---- Configuration and database maintenance (umainbd.cpp) ----
    void ShowConfigDialog();  // "&Configuración..."
    void Backup();
    void Restore();
    void CompactDatabase();
    void ResetDatabase();
    // Asks before creating a missing file and refuses one that is not a
    // database; a file that cannot be opened brings the previous one back.
    void SwitchDatabase(const std::string& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void SetPanelText(int panel, const QString& text);
    void BuildPages();
    void NotAvailable(const QString& caption);
    void LoadSettings();
    void ConnectStore();
    void ApplyBarVisibility();
    void AskHighlightSize();
    TIEContextoFlujo Contexto();
    TIEContextoMantto ContextoMantto();
    TIEOrigenExportacion ExportSource() const;

    TIERutasApp paths_;
    std::unique_ptr<TIEDialogosApp> ownDialogs_;
    TIEDialogosApp* dialogs_;
    TIEBitacora log_;
    std::unique_ptr<TIEEjecutor> ownEjecutor_;
    TIEEjecutor* ejecutor_ = nullptr;
    std::unique_ptr<TIEStore> store_;
    std::string currentTable_;
    std::string workFolder_;
    TIEOptions importOptions_;
    int busy_ = 0;
    bool settingsUnreadable_ = false;
    bool startMaximized_ = false;

    TPageControl* pcCentro_ = nullptr;
    TfrmDatos* datos_ = nullptr;
    std::unique_ptr<ChartController> grafica_;
    SavedFiltersRow* filaFiltrosG_ = nullptr;
    SavedChartsRow* filaGrafG_ = nullptr;
    QToolBar* tbBarra_ = nullptr;
    QLabel* panels_[4] = {};
    TfrmLog* frmLog_ = nullptr;

    QAction* mnuVerBarra_ = nullptr;
    QAction* mnuVerEstado_ = nullptr;
    QAction* mnuVerFiltros_ = nullptr;
    QAction* mnuVerFiltrosG_ = nullptr;
    QAction* mnuVerGrafGuardadas_ = nullptr;
    QAction* mnuVerBuscar_ = nullptr;
    QAction* mnuResaltar_ = nullptr;
    QAction* mnuExportar_ = nullptr;
    QAction* mnuAnalisisGrafico_ = nullptr;
    QAction* mnuCambioDatos_ = nullptr;
    QAction* mnuManttoDB_ = nullptr;
    QAction* tbExportar_ = nullptr;
    QAction* tbAnalisis_ = nullptr;
    QAction* tbCambioDatos_ = nullptr;
};
