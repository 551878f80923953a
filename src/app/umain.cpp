/*
 * Runs the main window: it builds the pages, menus and bars, keeps the settings, and owns the log
 * and the store that the grid and the charts work on. A table is opened through OpenTable, which
 * changes the store's query first, then resets grid and charts, and ends in UpdateStatus, where
 * commands are enabled or disabled. Imports and exports run as workflows on a context made by
 * Contexto, which can call back into RefreshAndOpen. BeginBusy and EndBusy count nested work and
 * hold the wait cursor meanwhile. In the constructor the controls come first, then the settings
 * that switch them, and the database last.
 */
#include "app/umain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>

#include "app/uacciones.h"
#include "app/uacerca.h"
#include "app/ucontroladorgrafica.h"
#include "app/udialogos.h"
#include "app/uespera.h"
#include "app/uexportar.h"
#include "app/uiconos.h"
#include "app/uimportar.h"
#include "app/ulog.h"
#include "app/umodelo.h"
#include "app/upestanas.h"
#include "app/uprogreso.h"
#include "app/uventanas.h"
#include "chart/uiechartini.h"
#include "chartview/uiechartview.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uieparseo.h"
#include "core/uierutas.h"
#include "core/uietexto.h"
#include "engine/uiedestino.h"
#include "engine/uieengine.h"
#include "flujo/uielimites.h"
#include "flujo/uieopciones.h"
#include "formats/uieaccess.h"
#include "store/uiecomandos.h"
#include "store/uiestore.h"

namespace {

constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 800;
constexpr const char* kVentana = "Ventana";
constexpr const char* kGeneral = "General";

// The error_code form does not throw: a path that cannot be examined counts as missing, and so
// does an empty one.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// A relative name is resolved against the current directory; "/datos/ventas.csv" gives "/datos".
std::string FolderOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

// A size outside 8 to 96 is replaced by 36, not moved to the nearest limit: 7 and 97 both give 36.
// The test is made on the 64-bit value, so the cast loses nothing.
int FontSizeOrDefault(int64_t size) {
    return size >= 8 && size <= 96 ? static_cast<int>(size) : 36;
}

}  // namespace

// DatabaseFile is only a starting value: the constructor prefers the path stored in the settings
// file when there is one.
TIERutasApp TIERutasApp::Defaults() {
    TIERutasApp paths;
    paths.SettingsFile = DefaultSettingsFile();
    paths.DatabaseFile = DefaultDatabaseFile();
    paths.LogsFolder = DataFolder() + "/logs";
    paths.ProgramFolder = ExecutableFolder();
    return paths;
}

// dialogs may be null, in which case the window makes and owns its own. One that is passed in
// stays the caller's and must outlive the window.
TfrmMain::TfrmMain(TIERutasApp paths, TIEDialogosApp* dialogs)
    : paths_(std::move(paths)), dialogs_(dialogs), log_(paths_.LogsFolder) {
    setObjectName("frmMain");
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<TIEDialogosQt>(this);
        dialogs_ = ownDialogs_.get();
    }
    SetEjecutor(nullptr);
    resize(kDesignWidth, kDesignHeight);
    setWindowIcon(ProgramIcon(icoGrafica));
    // The pages come first because the menu and the toolbar refer to the grid, the chart
    // controller and the saved filters row.
    BuildPages();
    BuildMenu();
    BuildToolBar();
    BuildStatusBar();
    panels_[3]->setText(kBuildLabel);
    // Set after the status bar exists, since it writes to its panels. The log window gets single
    // lines only while visible; ShowLog refills it with the whole log when it is opened again.
    log_.OnLine = [this](const std::string& line, const std::string& text) {
        panels_[2]->setText(QString::fromStdString(text));
        panels_[2]->setToolTip(panels_[2]->text());  // a long line gives way to the others
        if (frmLog_ && frmLog_->isVisible()) frmLog_->AddLine(line);
    };
    UpdateCaption();
    workFolder_ = paths_.ProgramFolder;
    // The Access driver to use is a setting of this same file.
    SetAccessSettingsFile(paths_.SettingsFile);
    ApplyLimitSettingsFrom(paths_.SettingsFile);
    ProtectFromExport(paths_.SettingsFile, "el archivo de configuración del programa");
    // Needs the menu actions it switches, and must come before ConnectStore, because the table
    // name it reads is the one opened first.
    LoadSettings();
    std::string database = paths_.DatabaseFile;
    // A settings file that LoadSettings could not read is not tried again. If this reading fails,
    // the default path stays in database.
    if (!settingsUnreadable_ && Exists(paths_.SettingsFile)) {
        try {
            database = TIEIniFile(paths_.SettingsFile).ReadString(kGeneral, "BaseDatos", database);
        } catch (const std::exception&) {
        }
    }
    // An entry that is present but empty also means the default database.
    if (database.empty()) database = paths_.DatabaseFile;
    store_ = std::make_unique<TIEStore>(database);
    // Set before ConnectStore, so that what the store reports while connecting reaches the log.
    store_->OnLog = [this](const std::string& text) { Log(text); };
    Log("Korvane iniciado.");
    Log("Formatos disponibles: " + FormatsText());
    ConnectStore();
    UpdateStatus();
}

// Settings are saved first, while the store, the grid and the chart they are read from still
// exist. The chart controller goes next, ahead of the store.
TfrmMain::~TfrmMain() {
    SaveSettings();
    grafica_.reset();
    // The grid's model must let go of the dataset before the store is destroyed, since the widgets
    // themselves are deleted later, by Qt.
    datos_->Model()->SetDataset(nullptr);
    // The handler writes to widgets, so it is removed before the store goes, whose messages also
    // end in the log.
    log_.OnLine = nullptr;
    store_.reset();
}

// ---- Building the window ----

void TfrmMain::BuildPages() {
    pcCentro_ = new TPageControl(this);
    pcCentro_->setObjectName("pcCentro");
    auto* tabDatos = new QWidget;
    tabDatos->setObjectName("tabDatos");
    auto* datosLayout = new QVBoxLayout(tabDatos);
    datosLayout->setContentsMargins(0, 0, 0, 0);
    datos_ = new TfrmDatos(*this, tabDatos);
    datosLayout->addWidget(ScrollsWhenNarrow(datos_));
    pcCentro_->addTab(tabDatos, "Datos");
    // Made before the saved charts row, which takes the controller and its panel as arguments.
    grafica_ = std::make_unique<ChartController>(*this, *pcCentro_);
    setCentralWidget(pcCentro_);
    filaFiltrosG_ = new SavedFiltersRow(*this, *datos_);
    filaGrafG_ = new SavedChartsRow(*this, *grafica_, grafica_->PanelGuardadas());
    // The save button follows the grid's result, whose fields the editors follow.
    connect(datos_, &TfrmDatos::FilterEditorsChanged, filaGrafG_,
            &SavedChartsRow::UpdateSavedChartButtons);
}

void TfrmMain::NotAvailable(const QString& caption) {
    QString plain = caption;
    plain.remove('&');
    // Turns a menu caption into a title: "&Configuración..." becomes "Configuración".
    if (plain.endsWith("...")) plain.chop(3);
    dialogs_->Informacion(plain.toStdString(), kNotAvailable);
}

// Commands whose state changes later are kept in members: UpdateStatus enables or disables them,
// and LoadSettings and SaveSettings restore and store the check marks.
void TfrmMain::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("mnuPrincipal");

    QMenu* sistema = AddMenu(bar, "&Sistema", "mnuSistema");
    AddCommand(sistema, {"&Configuración...", "mnuConfiguracion"}, this,
               [this] { ShowConfigDialog(); });
    AddCommand(sistema, {"&Salir", "mnuSalir", icoSalir}, this, [this] { close(); });

    QMenu* edicion = AddMenu(bar, "&Edición", "mnuEdicion");
    AddCommand(edicion, {"&Copiar", "mnuCopiar", icoCopiar, "Ctrl+C"}, this,
               [this] { EditCopy(); });
    AddCommand(edicion, {"Copiar &fila", "mnuCopiarFila", 0, "Ctrl+Shift+C"}, datos_,
               [this] { datos_->CopyRow(); });
    AddCommand(edicion, {"&Pegar", "mnuPegar", icoPegar, "Ctrl+V"}, this, [this] { EditPaste(); });
    AddCommand(edicion, {"Cor&tar", "mnuCortar", icoCortar, "Ctrl+X"}, this, [this] { EditCut(); });

    QMenu* ver = AddMenu(bar, "&Ver", "mnuVer");
    mnuVerBarra_ = AddCheck(ver, "Ver Barra de &Herramientas", "mnuVerBarra", true, this,
                            [this](bool on) { tbBarra_->setVisible(on); });
    mnuVerEstado_ = AddCheck(ver, "Ver Barra de &Estado", "mnuVerEstado", true, this,
                             [this](bool on) { statusBar()->setVisible(on); });
    mnuVerFiltros_ = AddCheck(ver, "Ver &Filtros por Columna", "mnuVerFiltros", true, datos_,
                              [this](bool on) { datos_->SetFilterRowVisible(on); });
    // Lets the saved filters row bring up the column filters. The blocker keeps setChecked from
    // running the action's own handler, which would call SetFilterRowVisible without the false
    // passed here.
    filaFiltrosG_->ShowFilterRow = [this] {
        const QSignalBlocker quiet(mnuVerFiltros_);
        mnuVerFiltros_->setChecked(true);
        datos_->SetFilterRowVisible(true, false);
    };
    mnuVerFiltrosG_ = AddCheck(ver, "Ver Filtros G&uardados", "mnuVerFiltrosG", true, datos_,
                               [this](bool on) { datos_->SetSavedFiltersVisible(on); });
    mnuVerGrafGuardadas_ =
        AddCheck(ver, "Ver &Configuraciones de Gráfica", "mnuVerGrafGuardadas", true, this,
                 [this](bool on) { grafica_->PanelGuardadas()->setVisible(on); });
    QMenu* grafica = AddMenu(ver, "&Gráfica", "mnuVerGrafica");
    mnuResaltar_ = AddCheck(grafica, "&Resaltar valor de la serie", "mnuVerResaltar", true, this,
                            [this](bool on) { grafica_->SetResaltar(on); });
    // Only the user's switch is logged, not the one the settings make.
    connect(mnuResaltar_, &QAction::triggered, this, [this](bool on) {
        Log(Format("Resaltar el valor de la serie: %s.", on ? "sí" : "no"));
    });
    AddCommand(grafica, {"&Tamaño de la letra del valor...", "mnuVerResaltarFuente"}, this,
               [this] { AskHighlightSize(); });
    mnuVerBuscar_ = AddCheck(ver, "Ver &Buscar por", "mnuVerBuscar", true, datos_,
                             [this](bool on) { datos_->SetSearchBarVisible(on); });

    AddCommand(bar, {"&Importar", "mnuImportar"}, this, [this] { ShowImportDialog(); });
    mnuExportar_ =
        AddCommand(bar, {"E&xportar", "mnuExportar"}, this, [this] { ShowExportDialog(); });
    QMenu* analisis = AddMenu(bar, "&Análisis", "mnuAnalisis");
    mnuAnalisisGrafico_ =
        AddCommand(analisis, {"Análisis &Gráfico...", "mnuAnalisisGrafico", icoGrafica}, this,
                   [this] { grafica_->MostrarAnalisis(); });
    mnuCambioDatos_ = AddCommand(analisis, {"Cambio de &Datos...", "mnuCambioDatos", icoTabla},
                                 this, [this] { ShowTableDialog(); });
    mnuManttoDB_ = AddCommand(bar, {"Mantto&DB", "mnuManttoDB"}, this, [this] { ShowConsole(); });
    // Hidden unless the settings hold ManttoDB = 1 in the General section; LoadSettings shows it
    // then.
    mnuManttoDB_->setVisible(false);
    AddCommand(bar, {"&Log", "mnuLog"}, this, [this] { ShowLogWindow(); });
    AddCommand(bar, {"Acerca &de", "mnuAcerca"}, this, [this] {
        TfrmAcerca about(this);
        about.exec();
    });
}

// The buttons call the same methods as their menu entries. The three kept in members depend on the
// open table or the connection and are switched by UpdateStatus together with those entries.
void TfrmMain::BuildToolBar() {
    tbBarra_ = addToolBar("Barra de herramientas");
    tbBarra_->setObjectName("tbBarra");
    tbBarra_->setMovable(false);
    tbBarra_->setIconSize(QSize(24, 24));
    tbBarra_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AddToolButton(tbBarra_, icoSalir, "Salir", "Cerrar la aplicación", "tbSalir", this,
                  [this] { close(); });
    AddToolButton(tbBarra_, icoImportar, "Importar", "Importar un archivo a la base de datos",
                  "tbImportar", this, [this] { ShowImportDialog(); });
    tbExportar_ =
        AddToolButton(tbBarra_, icoExportar, "Exportar", "Exportar lo que muestra la rejilla",
                      "tbExportar", this, [this] { ShowExportDialog(); });
    tbCambioDatos_ = AddToolButton(tbBarra_, icoTabla, "Cambio de Datos",
                                   "Elegir la tabla de datos con la que se trabaja",
                                   "tbCambioDatos", this, [this] { ShowTableDialog(); });
    tbAnalisis_ = AddToolButton(tbBarra_, icoGrafica, "Análisis", "Análisis gráfico de los datos",
                                "tbAnalisis", this, [this] { grafica_->MostrarAnalisis(); });
}

void TfrmMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("sbEstado");
    // Panel 0 shows the database, 1 the table and its size, 2 the last log message and 3 the build
    // label. Only panel 2 stretches.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QString("sbPanel%1").arg(i));
        bar->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    // The database and table panels are as wide as their texts (see
    // SetPanelText); the message panel takes what is left and gives way on
    // narrow windows; the build label is always shown whole.
    panels_[2]->setMinimumWidth(100);
    panels_[3]->setFixedWidth(panels_[3]->fontMetrics().horizontalAdvance(kBuildLabel) + 12);
}

// The text may take two fifths of the window's width, but no less than 200 pixels: 1280 gives 512,
// while 400 would give 160 and so gets 200. The width is taken at the time of the call.
void TfrmMain::SetPanelText(int panel, const QString& text) {
    QLabel* label = panels_[panel];
    // A long database path gives up its middle, never its file name; the
    // whole path stays in the hint.
    const int room = std::max(200, width() * 2 / 5);
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    label->setText(shown);
    // The hint is set only when the text was cut, and cleared otherwise, so no earlier path
    // lingers there.
    label->setToolTip(shown == text ? QString() : text);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(shown) + 16);
}

// ---- Settings ----

void TfrmMain::LoadSettings() {
    // A missing file is no error: the defaults stand, and SaveSettings is still free to write one.
    if (!Exists(paths_.SettingsFile)) return;
    std::unique_ptr<TIEIniFile> ini;
    try {
        std::error_code ec;
        // Exists also accepts a folder of that name; this test sends it to the same handler as a
        // file that cannot be read.
        if (!std::filesystem::is_regular_file(paths_.SettingsFile, ec))
            throw EIEError(Format("No se puede leer el archivo de configuración \"%s\".",
                                  paths_.SettingsFile));
        ini = std::make_unique<TIEIniFile>(paths_.SettingsFile);
    } catch (const std::exception& e) {
        // Go on with the defaults and leave the file as it is.
        settingsUnreadable_ = true;
        Log(std::string("ERROR al leer la configuración: ") + e.what());
        return;
    }
    const int64_t width = ini->ReadInteger(kVentana, "Width", kDesignWidth);
    const int64_t height = ini->ReadInteger(kVentana, "Height", kDesignHeight);
    // Width and height must both lie between 1 and 99999, or the whole stored placement is
    // ignored, position included. The position is clamped instead: a Left of 250000 becomes
    // 100000. Negative positions pass, as a screen to the left of the main one needs them. All of
    // it is tested in 64 bits before the casts.
    if (width > 0 && height > 0 && width < 100000 && height < 100000)
        ApplyPlacement(this, QRect(static_cast<int>(std::clamp<int64_t>(
                                       ini->ReadInteger(kVentana, "Left", x()), -100000, 100000)),
                                   static_cast<int>(std::clamp<int64_t>(
                                       ini->ReadInteger(kVentana, "Top", y()), -100000, 100000)),
                                   static_cast<int>(width), static_cast<int>(height)));
    startMaximized_ = ini->ReadBool(kVentana, "Maximizada", false);
    pcCentro_->setCurrentIndex(0);
    mnuManttoDB_->setVisible(ini->ReadInteger(kGeneral, "ManttoDB", 0) == 1);
    mnuVerBarra_->setChecked(ini->ReadBool(kVentana, "BarraHerramientas", true));
    mnuVerEstado_->setChecked(ini->ReadBool(kVentana, "BarraEstado", true));
    mnuVerFiltros_->setChecked(ini->ReadBool(kVentana, "FiltrosColumna", true));
    mnuVerBuscar_->setChecked(ini->ReadBool(kVentana, "BarraBuscar", true));
    mnuVerFiltrosG_->setChecked(ini->ReadBool(kVentana, "FiltrosGuardados", true));
    mnuVerGrafGuardadas_->setChecked(ini->ReadBool(kVentana, "GraficasGuardadas", true));
    mnuResaltar_->setChecked(ini->ReadBool(kVentana, "ResaltarValorSerie", true));
    grafica_->SetTamanoResaltado(
        FontSizeOrDefault(ini->ReadInteger(kVentana, "ResaltarValorFuente", 36)));
    // The present value is the fallback, so without an entry the folder stays the program's, as
    // set in the constructor.
    workFolder_ = ini->ReadString(kGeneral, "Carpeta", workFolder_);
    // Only noted here. RefreshAndOpen looks for it among the tables once the store is connected.
    currentTable_ = ini->ReadString(kGeneral, "Tabla", "");
    SetFallbackCurrency(ini->ReadString(kGeneral, "Moneda", ""));
    LoadImportOptions(*ini, importOptions_);
}

void TfrmMain::SaveSettings() {
    // A file that could not be read at the start is never overwritten, so its contents are still
    // there for the user to repair.
    if (settingsUnreadable_) return;
    try {
        TIEIniFile ini(paths_.SettingsFile);
        const bool maximized = isMaximized();
        ini.WriteBool(kVentana, "Maximizada", maximized);
        // A maximized or minimized window does not have its normal size, so the placement stored
        // earlier is left in the file.
        if (!maximized && !isMinimized()) {
            const QRect placement = PlacementOf(this);
            ini.WriteInteger(kVentana, "Left", placement.left());
            ini.WriteInteger(kVentana, "Top", placement.top());
            ini.WriteInteger(kVentana, "Width", placement.width());
            ini.WriteInteger(kVentana, "Height", placement.height());
        }
        // LoadSettings always starts on the first tab and does not read this key, so an entry left
        // in the file is removed.
        ini.DeleteKey(kVentana, "Pestana");
        ini.WriteBool(kVentana, "BarraHerramientas", mnuVerBarra_->isChecked());
        ini.WriteBool(kVentana, "BarraEstado", mnuVerEstado_->isChecked());
        ini.WriteBool(kVentana, "FiltrosColumna", mnuVerFiltros_->isChecked());
        ini.WriteBool(kVentana, "BarraBuscar", mnuVerBuscar_->isChecked());
        ini.WriteBool(kVentana, "FiltrosGuardados", mnuVerFiltrosG_->isChecked());
        ini.WriteBool(kVentana, "GraficasGuardadas", mnuVerGrafGuardadas_->isChecked());
        ini.WriteBool(kVentana, "ResaltarValorSerie", ResaltarValor());
        ini.WriteInteger(kVentana, "ResaltarValorFuente", ResaltarFuente());
        ini.WriteString(kGeneral, "Carpeta", workFolder_);
        ini.WriteString(kGeneral, "Tabla", currentTable_);
        // The constructor reads this entry, so the next start opens the same database.
        if (store_) ini.WriteString(kGeneral, "BaseDatos", store_->FileName());
        SaveImportOptions(ini, importOptions_);
        ini.UpdateFile();
        grafica_->GuardarAjustes(ini);
    } catch (const std::exception& e) {
        Log(std::string("AVISO: no se pudo guardar la configuración: ") + e.what());
        return;
    }
    // Filters are kept per table, apart from the settings above. This is reached only when those
    // were written without an error.
    datos_->SaveFilterState(currentTable_);
}

void TfrmMain::AskHighlightSize() {
    constexpr const char* kCaption = "Resaltar valor de la serie";
    const std::optional<std::string> answer = dialogs_->Entrada(
        kCaption,
        "Tamaño de la letra del valor, en puntos (8 a 96):", std::to_string(ResaltarFuente()));
    // Cancelling and leaving the field blank both keep the present size, without a message.
    if (!answer || Trim(*answer).empty()) return;
    int64_t size = 0;
    // The range is tested on the 64-bit number before the cast below. 8 and 96 are accepted; 7, 97
    // or a word bring the message and change nothing.
    if (!TryParseInteger(Trim(*answer), size) || size < 8 || size > 96) {
        dialogs_->Informacion(kCaption, "Escriba un tamaño entre 8 y 96 puntos.");
        return;
    }
    grafica_->SetTamanoResaltado(static_cast<int>(size));
    Log(Format("Tamaño de la letra del valor resaltado: %d puntos.", size));
}

// ---- Chart part ----

bool TfrmMain::ResaltarValor() const {
    return grafica_->Resaltar();
}

int TfrmMain::ResaltarFuente() const {
    return grafica_->TamanoResaltado();
}

void TfrmMain::GridDataChanged() {
    grafica_->DatosCambiados();
}

// ---- Database and tables ----

void TfrmMain::ConnectStore() {
    try {
        store_->Connect();
        // RefreshAndOpen handles its own failures while listing and opening tables, so the message
        // below is about the connection.
        RefreshAndOpen();
    } catch (const std::exception& e) {
        Log(std::string("ERROR al abrir la base de datos: ") + e.what());
        dialogs_->Error("Base de datos",
                        std::string("No se pudo abrir la base de datos SQLite:\r\n") + e.what() +
                            "\r\n\r\nCompruebe que la carpeta de la base de datos existe y "
                            "que se puede escribir en ella.");
    }
}

bool TfrmMain::IsConnected() const {
    return store_ && store_->Connected();
}

bool TfrmMain::HasOpenTable() const {
    // An active query without fields counts as no table. RowsShown and FieldsShown then give 0, so
    // their callers need no test of their own.
    return IsConnected() && store_->Query().Active() && store_->Query().FieldCount() > 0;
}

int64_t TfrmMain::RowsShown() const {
    return HasOpenTable() ? store_->Query().RecordCount() : 0;
}
int TfrmMain::FieldsShown() const {
    return HasOpenTable() ? store_->Query().FieldCount() : 0;
}
std::string TfrmMain::DatabasePath() const {
    return store_ ? store_->FileName() : std::string();
}

// Changes the table on show. The store opens it first, and only then are the current name, the
// grid and the chart changed, so a cancelled opening leaves all three on the former table. Without
// a connection or a name it does nothing.
void TfrmMain::OpenTable(const std::string& name) {
    if (!IsConnected() || name.empty()) return;
    grafica_->CerrarPestanasDrill("se abre la tabla " + name);
    BeginBusy();
    try {
        // The filter is stored under the old table's name, so this has to happen before the query
        // and currentTable_ change.
        if (!currentTable_.empty()) datos_->SaveFilterState(currentTable_);
        {
            // The inner block ends the cancellable wait before the grid and the chart are
            // refreshed. A cancel arrives as EIECancelado, handled apart from real errors.
            TIEEsperaCancelable wait(this, *store_, "Abrir tabla", QString::fromStdString(name));
            store_->OpenTable(name);
        }
        datos_->ForgetSearch();
        currentTable_ = name;
        grafica_->CambiarDeTabla(name);
        datos_->GridReset();
        grafica_->RecuperarMemorias();
        // Comes after GridReset, so the chart is told of the change when the grid already stands
        // on the new table.
        GridDataChanged();
        UpdateStatus();
        filaGrafG_->RefreshSavedChartList(std::string());
        // The busy state ends before the saved filter is loaded. When called from RefreshAndOpen
        // the counter only drops, say from 2 to 1, and the wait cursor stays until that caller
        // ends too.
        EndBusy();
        datos_->LoadFilterState(name);
        grafica_->RefrescarAnalisis(true);
        return;
    } catch (const EIECancelado&) {
        // The grid still shows what it showed.
        Log(Format("Apertura de la tabla %s cancelada por el usuario.", name));
        datos_->Grid()->viewport()->update();
    } catch (const std::exception& e) {
        // Unlike a cancel, an error moves on to the new name: the grid is reset and the caption
        // shows the table that failed to open.
        datos_->ForgetSearch();
        currentTable_ = name;
        datos_->GridReset();
        Log(std::string("ERROR al abrir la tabla: ") + e.what());
        filaGrafG_->RefreshSavedChartList(std::string());
    }
    UpdateStatus();
    EndBusy();
}

// Picks the table to open: preferred if given, otherwise the current one, otherwise the first in
// the list. The comparison ignores case, but the stored spelling is used: with "clientes" and
// "ventas" in the database, "VENTAS" opens "ventas" and an unknown name opens "clientes".
void TfrmMain::RefreshAndOpen(const std::string& preferred) {
    if (!IsConnected()) return;
    BeginBusy();
    try {
        const std::string wanted = preferred.empty() ? currentTable_ : preferred;
        TIEStringArray names;
        store_->GetTableNames(names);
        std::string candidate;
        for (const auto& n : names)
            if (QString::fromStdString(n).compare(QString::fromStdString(wanted),
                                                  Qt::CaseInsensitive) == 0)
                candidate = n;
        if (candidate.empty() && !names.empty()) candidate = names.front();
        if (!candidate.empty()) {
            OpenTable(candidate);
        } else {
            // Without a table in the database the name is cleared and the query closed before the
            // grid and the chart are told, so they find nothing to show.
            currentTable_.clear();
            datos_->ForgetSearch();
            store_->CloseQuery();
            datos_->GridReset();
            GridDataChanged();
            UpdateStatus();
        }
    } catch (const std::exception& e) {
        Log(std::string("ERROR al abrir la tabla: ") + e.what());
        datos_->GridReset();
        UpdateStatus();
    }
    EndBusy();
}

// ---- Caption, status, busy state ----

void TfrmMain::UpdateCaption() {
    setWindowTitle(currentTable_.empty() ? QString("Korvane")
                                         : "Korvane: " + QString::fromStdString(currentTable_));
}

// Brings the caption, the panels, the commands and the grid's bars into line with the store. It
// has to be called after anything that changes the connection, the table or its rows.
void TfrmMain::UpdateStatus() {
    UpdateCaption();
    SetPanelText(
        0, IsConnected() ? "BD: " + QString::fromStdString(store_->FileName()) : "Sin conexión");
    SetPanelText(1, HasOpenTable()
                        ? QString("%1: %2 fila(s), %3 campo(s)")
                              .arg(QString::fromStdString(currentTable_),
                                   ThousandsText(RowsShown()), ThousandsText(FieldsShown()))
                        : "Ninguna tabla abierta");
    const bool open = HasOpenTable();
    mnuExportar_->setEnabled(open);
    tbExportar_->setEnabled(open);
    mnuAnalisisGrafico_->setEnabled(open);
    tbAnalisis_->setEnabled(open);
    // Choosing a table needs only a connection. Export and analysis, above, need a table that is
    // open.
    mnuCambioDatos_->setEnabled(IsConnected());
    tbCambioDatos_->setEnabled(IsConnected());
    datos_->BuildFilterBar();
    datos_->UpdateRecordsLabel();
}

void TfrmMain::Log(const std::string& text) {
    log_.Log(text);
}

// Calls nest, and only the outermost one sets the cursor. Events are processed once so that the
// change is drawn at once; user input is held back, so no other command can start in between.
void TfrmMain::BeginBusy() {
    if (busy_++ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfrmMain::EndBusy() {
    // A call without a matching BeginBusy is ignored, which keeps the counter from going negative.
    if (busy_ == 0) return;
    if (--busy_ == 0) {
        QApplication::restoreOverrideCursor();
        // A chart recalculation left waiting while the window was busy is started only when the
        // outermost work has ended.
        grafica_->LanzarRecalculoPendiente();
    }
}

bool TfrmMain::Ocupado() const {
    // busy_ covers this window's own work, and the log knows of a running workflow; either one
    // counts.
    return busy_ > 0 || log_.ProcessRunning();
}

bool TfrmMain::Confirmar(const std::string& caption, const std::string& text, bool defaultNo) {
    return dialogs_->Confirmar(caption, text, taInformacion, defaultNo);
}

// ---- Import and export ----

void TfrmMain::SetEjecutor(TIEEjecutor* ejecutor) {
    // Null selects the window's own executor, made once and then reused. One passed in is only
    // pointed to, so it must live as long as it is in use.
    if (!ejecutor) {
        if (!ownEjecutor_) ownEjecutor_ = std::make_unique<TIEEjecutorGui>(this);
        ejecutor = ownEjecutor_.get();
    }
    ejecutor_ = ejecutor;
}

// The table name and the filter and query flags are copies of the present state, so each operation
// needs a fresh context. Its pointers and the callback refer to this window's own parts and must
// not outlive it.
TIEContextoFlujo TfrmMain::Contexto() {
    TIEContextoFlujo ctx;
    ctx.Store = store_.get();
    ctx.Bitacora = &log_;
    ctx.Dialogos = dialogs_;
    ctx.Ejecutor = ejecutor_;
    ctx.TablaAbierta = currentTable_;
    ctx.FiltroActivo = HasActiveFilter();
    ctx.RejillaEsConsulta = datos_->ShowingSql();
    ctx.RefreshAndOpen = [this](const std::string& table) { RefreshAndOpen(table); };
    return ctx;
}

// The callback runs while the dialog is still open, and ImportarArchivos then stores the options
// it was given. The values read after exec replace them, so column kinds chosen in a preview are
// not carried over to the next dialog.
void TfrmMain::ShowImportDialog() {
    TfrmImportar dialog(
        this, *dialogs_,
        [this](const TIEStringArray& files, TIEFormat format, const TIEOptions& options) {
            ImportarArchivos(files, format, options);
        });
    dialog.SetOptions(importOptions_);
    dialog.SetWorkFolder(QString::fromStdString(workFolder_));
    dialog.exec();
    // Whatever the dialog shows is remembered for the next one.
    importOptions_ = dialog.Options();
    workFolder_ = dialog.WorkFolder().toStdString();
    UpdateStatus();
}

TIEOrigenExportacion TfrmMain::ExportSource() const {
    TIEOrigenExportacion source;
    // Without an open table the name is empty and the counts below are 0.
    source.Tabla = HasOpenTable() ? currentTable_ : std::string();
    source.Filas = RowsShown();
    source.Campos = FieldsShown();
    source.BaseDatos = DatabasePath();
    source.FiltroActivo = HasActiveFilter();
    return source;
}

void TfrmMain::ShowExportDialog() {
    if (!HasOpenTable()) {
        dialogs_->Informacion("Exportar", "Abra primero una tabla en la pestaña Datos.");
        return;
    }
    TfrmExportar dialog(
        this, *dialogs_, [this] { return ExportSource(); },
        [this](const std::string& file, TIEFormat format, const TIEOptions& options,
               bool onlyFiltered) { ExportarTabla(file, format, options, onlyFiltered); });
    dialog.SetWorkFolder(QString::fromStdString(workFolder_));
    dialog.exec();
    workFolder_ = dialog.WorkFolder().toStdString();
    UpdateStatus();
}

void TfrmMain::ImportarArchivo(const std::string& fileName, TIEFormat format,
                               const TIEOptions& options) {
    // The form for a single file: a list of one, which takes the same path and gets no closing
    // summary.
    ImportarArchivos({fileName}, format, options);
}

void TfrmMain::ImportarArchivos(const TIEStringArray& fileNames, TIEFormat format,
                                const TIEOptions& options) {
    if (!IsConnected()) {
        dialogs_->Error("Importar", "No hay conexión con la base de datos.");
        return;
    }
    if (fileNames.empty()) return;
    // Folder and options are remembered before the import starts, so they are kept even if it
    // fails.
    workFolder_ = FolderOf(fileNames.front());
    importOptions_ = options;
    // Each file sees the table the one before it opened ("Acumular").
    try {
        // The batch collects each file's result. When Add returns false the loop stops and the
        // files after that one are not imported.
        ImportBatch batch(fileNames.size());
        for (const std::string& file : fileNames) {
            TIEContextoFlujo ctx = Contexto();
            if (!batch.Add(file, ::ImportarArchivo(ctx, file, format, options))) break;
        }
        // A single file needs no summary; its own workflow has already reported.
        if (fileNames.size() > 1) batch.Report(log_);
    } catch (const std::exception& e) {
        // The workflow reports its own failures; this is the last guard.
        Log(std::string("ERROR de importación: ") + e.what());
    }
    UpdateStatus();
    // Starts a chart recalculation that had to wait while the import was running.
    grafica_->LanzarRecalculoPendiente();
}

void TfrmMain::ExportarTabla(const std::string& fileName, TIEFormat format,
                             const TIEOptions& options, bool onlyFiltered) {
    workFolder_ = FolderOf(fileName);
    TIEContextoFlujo ctx = Contexto();
    // The leading :: selects the global workflow function; without it the name would be this
    // method itself. An error that escapes it is logged, and the status is refreshed either way.
    try {
        ::ExportarTabla(ctx, fileName, format, options, onlyFiltered);
    } catch (const std::exception& e) {
        Log(std::string("ERROR de exportación: ") + e.what());
    }
    UpdateStatus();
}

// ---- Log window, edit commands, closing ----

void TfrmMain::ShowLogWindow() {
    // Created at the first use and then kept, so it holds its size and check box between openings.
    // This window is its parent and deletes it.
    if (!frmLog_) {
        frmLog_ = new TfrmLog(log_, *dialogs_, this);
        frmLog_->setWindowFlag(Qt::Window);
        // The message panel repeats the last log line, so it is emptied when the log is cleared.
        connect(frmLog_, &TfrmLog::Cleared, this, [this] { panels_[2]->clear(); });
    }
    frmLog_->ShowLog();
    // Centres the log window on this one, after ShowLog so that its size is settled. With this
    // window's centre at (700, 500) and a log of 900 by 520, whose centre is (449, 259), it goes
    // to (251, 241).
    frmLog_->move(geometry().center() - frmLog_->rect().center());
}

// The focused control decides. A text box copies its selection, and with none the clipboard is
// left alone; a combo box copies its current text. From elsewhere the grid's cell is copied, even
// without focus on the grid, as long as a table is open.
void TfrmMain::EditCopy() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        if (edit->hasSelectedText()) QApplication::clipboard()->setText(edit->selectedText());
    } else if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        QApplication::clipboard()->setText(combo->currentText());
    } else if (focus == datos_->Grid() || HasOpenTable()) {
        datos_->CopyCell();
    } else {
        Log("Copiar: no hay nada que copiar en el control activo.");
    }
}

void TfrmMain::EditPaste() {
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        edit->paste();
    else
        Log("Pegar: sólo se puede pegar en un cuadro de texto (la rejilla es de sólo lectura).");
}

void TfrmMain::EditCut() {
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        edit->cut();
    else
        Log("Cortar: sólo se puede cortar en un cuadro de texto (la rejilla es de sólo lectura).");
}

void TfrmMain::BringToFront() {
    // raise does not restore a minimized window, so this comes first.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// The exit commands of the menu and the toolbar call close and so arrive here too. A running
// process refuses the closing without a question; otherwise the user confirms. ignore keeps the
// window open.
void TfrmMain::closeEvent(QCloseEvent* event) {
    if (log_.ProcessRunning()) {
        dialogs_->Informacion("Salir",
                              "Hay un proceso en marcha. Espere a que termine o cancélelo.");
        event->ignore();
        return;
    }
    if (!Confirmar("Salir", "¿Cerrar la aplicación?", false)) {
        event->ignore();
        return;
    }
    // The log has a window of its own, so it is closed along with this one, and only once the exit
    // is certain.
    if (frmLog_) frmLog_->close();
    event->accept();
}
