/*
 * Builds two rows of controls that list, apply, save and delete named views of the open table:
 * column filters in one, chart definitions in the other. Both rows share the helpers below, which
 * make the widgets, fill the list and decide what is enabled. A click handler takes the chosen
 * name, asks or warns through the host's dialogs, and works on the settings file. Filters go onto
 * the grid through TfrmDatos; a chart is copied into the definition ChartTarget hands out. The
 * open table is asked of the host in each action rather than kept here.
 */
#include "app/uvistas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/udatos.h"
#include "app/udialogos.h"
#include "chart/uiechartini.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uietexto.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"
#include "views/uievistas.h"

namespace {

// Titles of the message boxes. The two rows also use the kGuardar ones for the errors of saving.
constexpr const char* kFiltrosG = "Filtros guardados";
constexpr const char* kGuardarFiltro = "Guardar filtro";
constexpr const char* kGraficasG = "Configuraciones de gráfica";
constexpr const char* kGuardarGrafica = "Guardar configuración";

// The texts of one button, Caption and Hint being UTF-8 with accents. Name becomes the Qt object
// name, by which the widget can be found.
struct TBoton {
    const char* Name;
    const char* Caption;
    const char* Hint;
};

// The panel must already have its layout, so AddList has to run first on it. The panel is the
// button's parent and deletes it; the pointer returned is only borrowed.
QPushButton* AddButton(QWidget* panel, const TBoton& b) {
    auto* button = new QPushButton(QString::fromUtf8(b.Caption), panel);
    button->setObjectName(b.Name);
    button->setToolTip(QString::fromUtf8(b.Hint));
    panel->layout()->addWidget(button);
    return button;
}

// The label and the list of a row; the buttons follow.
QComboBox* AddList(QWidget* panel, const char* labelName, const char* caption, const char* listName,
                   const char* hint, QLabel*& label) {
    // Giving the panel to the constructor installs the layout on it, which is what AddButton later
    // finds through panel->layout().
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 0, 0, 0);
    label = new QLabel(QString::fromUtf8(caption), panel);
    label->setObjectName(labelName);
    row->addWidget(label);
    auto* list = new QComboBox(panel);
    list->setObjectName(listName);
    list->setToolTip(QString::fromUtf8(hint));
    list->setMinimumWidth(200);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(list);
    return list;
}

// The grid shows a result with at least one field.
bool ResultOpen(DataFormHost& host) {
    // Tested from the outside in: without a store, or with a closed connection, the query is not
    // looked at.
    TIEStore* store = host.Store();
    return store && store->Connected() && store->Query().Active() &&
           store->Query().FieldCount() > 0;
}

// Stricter than ResultOpen: a result can be on the grid without a table name, and saved views are
// kept under a table's name.
bool TableOpen(DataFormHost& host) {
    return !host.OpenTableName().empty() && ResultOpen(host);
}

// The store is used without a null test, so call this only once ResultOpen has returned true.
// Field names match with ASCII case ignored.
bool ResultHasField(DataFormHost& host, const std::string& name) {
    const TIEDataset& query = host.Store()->Query();
    for (int i = 0; i < query.FieldCount(); ++i)
        if (SameTextAscii(query.Field(i).Name, name)) return true;
    return false;
}

using TListar = void (*)(const std::string&, const std::string&, TIEStringArray&);

// Fills a row's list with the open table's saved names and selects select
// (ASCII case ignored, the last match).
void FillList(DataFormHost& host, QComboBox* list, TListar listar, const std::string& select,
              const char* countHint, const char* noneHint) {
    // Clearing and adding items can emit currentIndexChanged, so the row's button update may run
    // while the list is half filled. Both callers update the buttons once more after this returns.
    list->clear();
    const std::string table = host.OpenTableName();
    if (TableOpen(host)) {
        TIEStringArray names;
        try {
            // An unreadable settings file must not stop the window: the failure goes to the log
            // and the list keeps the names read so far, if there are any.
            listar(host.SettingsPath(), table, names);
        } catch (const std::exception& e) {
            host.Log(std::string("AVISO: no se pudieron leer las vistas guardadas: ") + e.what());
        }
        for (const auto& n : names)
            list->addItem(QString::fromStdString(n));
    }
    // Qt selects the first item by itself when one is added to an empty list. Without this reset,
    // a refresh with no name to select would leave a view chosen that the user never picked.
    list->setCurrentIndex(-1);
    for (int i = 0; i < list->count(); ++i)
        if (SameTextAscii(list->itemText(i).toStdString(), select)) list->setCurrentIndex(i);
    // The hint follows the contents: the count and the table when there are names, otherwise a
    // fixed text saying there are none.
    list->setToolTip(list->count() > 0
                         ? QString::fromStdString(Format(countHint, list->count(), table))
                         : QString::fromUtf8(noneHint));
}

// Sets the enabled state of a row from the open table and the list. Apply and erase also need a
// chosen name, while save needs only an open result because it asks for its own name.
void UpdateRow(DataFormHost& host, QComboBox* list, QPushButton* apply, QPushButton* save,
               QPushButton* erase) {
    const bool open = TableOpen(host);
    list->setEnabled(open && list->count() > 0);
    apply->setEnabled(open && list->currentIndex() >= 0);
    erase->setEnabled(open && list->currentIndex() >= 0);
    save->setEnabled(ResultOpen(host));
}

// An empty string stands for no selection; the click handlers test for it before doing anything.
std::string SelectedName(const QComboBox* list) {
    return list->currentIndex() >= 0 ? list->currentText().toStdString() : std::string();
}

// Asks for a new view name until one is valid and free: the trimmed name, or
// nothing when the user cancelled. The box comes back with what was typed.
std::optional<std::string> AskNewName(DataFormHost& host, const char* caption,
                                      const char* boxCaption, const std::string& prompt,
                                      const char* what, const char* takenText,
                                      bool (*exists)(const std::string&, const std::string&,
                                                     const std::string&)) {
    // Read once, so that the check for a taken name and the message about it speak of the same
    // table on each turn of the loop.
    const std::string table = host.OpenTableName();
    std::string typed;
    for (;;) {
        const std::optional<std::string> answer = host.Dialogs().Entrada(caption, prompt, typed);
        if (!answer) return std::nullopt;
        // The text is kept untrimmed for the next turn of the box, while the checks and the result
        // use the trimmed name: " Ventas " is tested and returned as "Ventas".
        typed = *answer;
        const std::string name = Trim(typed);
        const std::string refusal = ValidateViewName(name, what);
        if (!refusal.empty()) {
            host.Dialogs().Advertencia(boxCaption, refusal);
            continue;
        }
        // Only a free name leaves the loop, so saving under the result does not replace an
        // existing view. To reuse a name, the user has to delete the old view first.
        if (exists(host.SettingsPath(), table, name)) {
            host.Dialogs().Advertencia(boxCaption, Format(takenText, name, table));
            continue;
        }
        return name;
    }
}

}  // namespace

// ---- Saved filters ----

SavedFiltersRow::SavedFiltersRow(DataFormHost& host, TfrmDatos& datos)
    : QObject(datos.SavedFiltersPanel()), host_(host), datos_(datos) {
    // The panel is also this object's QObject parent, so the row is destroyed with it. The host
    // and the data form are held by reference and must outlive the row.
    QWidget* panel = datos.SavedFiltersPanel();
    cmbFiltrosG_ = AddList(panel, "lblFiltrosG", "Filtros guardados:", "cmbFiltrosG",
                           "Filtros guardados de la tabla activa", lblFiltrosG_);
    btnAplicarFiltroG_ =
        AddButton(panel, {"btnAplicarFiltroG", "Aplicar filtro",
                          "Quita los filtros puestos y aplica el filtro guardado elegido"});
    btnGuardarFiltroG_ =
        AddButton(panel, {"btnGuardarFiltroG", "Guardar filtro",
                          "Guarda con un nombre los filtros de columna puestos ahora"});
    btnBorrarFiltroG_ = AddButton(
        panel, {"btnBorrarFiltroG", "Borrar filtro",
                "Borra de la lista el filtro guardado elegido (no quita el filtro de la rejilla)"});
    // Connected once the three buttons exist, since the slot hands all of them to UpdateRow.
    connect(cmbFiltrosG_, &QComboBox::currentIndexChanged, this,
            &SavedFiltersRow::UpdateSavedFilterButtons);
    connect(btnAplicarFiltroG_, &QPushButton::clicked, this,
            &SavedFiltersRow::btnAplicarFiltroGClick);
    connect(btnGuardarFiltroG_, &QPushButton::clicked, this,
            &SavedFiltersRow::btnGuardarFiltroGClick);
    connect(btnBorrarFiltroG_, &QPushButton::clicked, this,
            &SavedFiltersRow::btnBorrarFiltroGClick);
    // The list follows the open table: the editors are made again for it.
    connect(&datos, &TfrmDatos::FilterEditorsChanged, this,
            [this] { RefreshSavedFilterList(std::string()); });
    RefreshSavedFilterList(std::string());
}

std::string SavedFiltersRow::Selected() const {
    return SelectedName(cmbFiltrosG_);
}

// The names are read again from the settings file each time. An empty select leaves nothing
// chosen.
void SavedFiltersRow::RefreshSavedFilterList(const std::string& select) {
    FillList(host_, cmbFiltrosG_, ListSavedFilters, select, "%d filtro(s) guardado(s) de %s",
             "Esta tabla no tiene filtros guardados todavía");
    // Needed even though the list signals its changes: when the index was -1 and stays -1, Qt
    // emits nothing, yet a result may have been opened or closed since.
    UpdateSavedFilterButtons();
}

void SavedFiltersRow::UpdateSavedFilterButtons() {
    UpdateRow(host_, cmbFiltrosG_, btnAplicarFiltroG_, btnGuardarFiltroG_, btnBorrarFiltroG_);
}

int SavedFiltersRow::ApplySavedFilter(const std::string& name) {
    const std::string table = host_.OpenTableName();
    // Nothing stored under that name gives an empty set, and the grid is left alone.
    const TIEFiltrosColumna saved = LoadSavedFilter(host_.SettingsPath(), table, name);
    if (saved.empty()) return 0;
    // A filter none of whose fields the table still has would only clear the
    // grid's filters: the grid stays as it is.
    const bool anyField = std::any_of(saved.begin(), saved.end(), [&](const TIEFiltroColumna& f) {
        return datos_.HasFilterEditor(f.Campo);
    });
    // Starts as if each field were gone. With three saved filters and no editor left for them,
    // PutColumnFilters is not called, the log reports 3 skipped and the result is 0.
    int skipped = static_cast<int>(saved.size());
    int applied = 0;
    if (anyField) {
        applied = datos_.PutColumnFilters(saved, skipped);
        // ShowFilterRow is optional, and calling an empty std::function would throw. It only shows
        // the row; the filters take effect with the ApplySearch that follows.
        if (!datos_.FilterRowVisible() && ShowFilterRow) ShowFilterRow();
        datos_.ApplySearch(QString());
    }
    if (skipped == 0)
        host_.Log(Format("Filtro guardado «%s» aplicado: %d columna(s).", name, applied));
    else
        host_.Log(Format("Filtro «%s»: %d campo(s) ya no están en la tabla %s y se han saltado.",
                         name, skipped, table));
    return applied;
}

void SavedFiltersRow::btnAplicarFiltroGClick() {
    const std::string name = Selected();
    if (name.empty()) {
        host_.Dialogs().Informacion(kFiltrosG, "Elija primero el filtro que quiere aplicar.");
        return;
    }
    // The busy state ends before a warning can open, so the box does not wait for an answer while
    // the program shows itself as busy.
    host_.BeginBusy();
    const int applied = ApplySavedFilter(name);
    host_.EndBusy();
    if (applied == 0)
        host_.Dialogs().Advertencia(
            kFiltrosG,
            Format("El filtro «%s» no ha podido aplicarse: ninguno de sus campos está en la "
                   "tabla %s.",
                   name, host_.OpenTableName()));
}

void SavedFiltersRow::btnGuardarFiltroGClick() {
    if (!ResultOpen(host_)) return;
    // Taken before the name is asked for, so what gets saved is what the grid had at the moment of
    // the click.
    const TIEFiltrosColumna filters = datos_.CollectFilters();
    // With nothing to save, the message depends on whether the filter row can be seen; a user with
    // the row hidden is told which menu brings it back.
    if (CountActiveFilters(filters) == 0) {
        host_.Dialogs().Informacion(
            kGuardarFiltro,
            datos_.FilterRowVisible()
                ? "No hay ningún filtro de columna puesto: ponga al menos uno antes de guardarlo."
                : "La fila de filtros está oculta (Ver → Filtros por columna): ponga al menos un "
                  "filtro de columna antes de guardarlo.");
        return;
    }
    const std::string table = host_.OpenTableName();
    const std::optional<std::string> name = AskNewName(
        host_, kGuardarFiltro, kGuardarFiltro, Format("Nombre del filtro para la tabla %s:", table),
        "del filtro", "Ya hay un filtro llamado «%s» en la tabla %s. Elija otro nombre.",
        SavedFilterExists);
    if (!name) return;
    try {
        // The list is refreshed only after the write has succeeded, and then with the new name
        // selected. A failed write goes to the error box and leaves the list as it was.
        const int count = SaveFilter(host_.SettingsPath(), table, *name, filters);
        RefreshSavedFilterList(*name);
        host_.Log(Format("Filtro «%s» guardado para %s: %d columna(s).", *name, table, count));
    } catch (const std::exception& e) {
        host_.Dialogs().Error(kGuardarFiltro, e.what());
    }
}

void SavedFiltersRow::btnBorrarFiltroGClick() {
    const std::string name = Selected();
    if (name.empty()) {
        host_.Dialogs().Informacion(kFiltrosG, "Elija primero el filtro que quiere borrar.");
        return;
    }
    const std::string table = host_.OpenTableName();
    if (!host_.Dialogs().Pregunta(
            "Borrar filtro guardado",
            Format("¿Borrar el filtro guardado «%s» de la tabla %s?\r\n\r\nLos filtros que estén "
                   "puestos en la rejilla no cambian.",
                   name, table)))
        return;
    try {
        // False means the entry had already gone from the file. That is logged and not treated as
        // an error, since the result is the one asked for.
        if (DeleteSavedFilter(host_.SettingsPath(), table, name))
            host_.Log(Format("Filtro guardado «%s» borrado de %s.", name, table));
        else
            host_.Log(Format("El filtro «%s» ya no estaba guardado en %s.", name, table));
    } catch (const std::exception& e) {
        host_.Dialogs().Error("Borrar filtro guardado", e.what());
    }
    // Done after a failure too: the list then shows what the settings file really holds.
    RefreshSavedFilterList(std::string());
}

// ---- Saved chart configurations ----

SavedChartsRow::SavedChartsRow(DataFormHost& host, ChartTarget& chart, QWidget* panel)
    : QObject(panel), host_(host), chart_(chart) {
    panel->setFixedHeight(40);
    cmbGrafG_ = AddList(panel, "lblGrafG", "Configuraciones guardadas:", "cmbGrafG",
                        "Configuraciones de gráfica guardadas de la tabla activa", lblGrafG_);
    btnAplicarGrafG_ = AddButton(panel, {"btnAplicarGrafG", "Aplicar configuración",
                                         "Grafica con la configuración guardada elegida"});
    btnGuardarGrafG_ =
        AddButton(panel, {"btnGuardarGrafG", "Guardar configuración",
                          "Guarda con un nombre la configuración de la gráfica actual"});
    btnBorrarGrafG_ = AddButton(
        panel, {"btnBorrarGrafG", "Eliminar configuración",
                "Elimina de la lista la configuración elegida (la gráfica que se ve no cambia)"});
    // Keeps the controls together at the left. The cast relies on AddList having installed a
    // QHBoxLayout on this panel.
    static_cast<QHBoxLayout*>(panel->layout())->addStretch(1);
    // None of the connections made here follows the open table, so the list changes only when
    // RefreshSavedChartList is called.
    connect(cmbGrafG_, &QComboBox::currentIndexChanged, this,
            &SavedChartsRow::UpdateSavedChartButtons);
    connect(btnAplicarGrafG_, &QPushButton::clicked, this, &SavedChartsRow::btnAplicarGrafGClick);
    connect(btnGuardarGrafG_, &QPushButton::clicked, this, &SavedChartsRow::btnGuardarGrafGClick);
    connect(btnBorrarGrafG_, &QPushButton::clicked, this, &SavedChartsRow::btnBorrarGrafGClick);
    RefreshSavedChartList(std::string());
}

std::string SavedChartsRow::Selected() const {
    return SelectedName(cmbGrafG_);
}

void SavedChartsRow::RefreshSavedChartList(const std::string& select) {
    FillList(host_, cmbGrafG_, ListSavedCharts, select, "%d configuración(es) guardada(s) de %s",
             "Esta tabla no tiene configuraciones de gráfica guardadas");
    UpdateSavedChartButtons();
}

void SavedChartsRow::UpdateSavedChartButtons() {
    UpdateRow(host_, cmbGrafG_, btnAplicarGrafG_, btnGuardarGrafG_, btnBorrarGrafG_);
}

// Checks the saved definition in full before touching the current one, so a return of false leaves
// the chart as it was. Value fields that are gone are dropped, but a missing category field stops
// the whole operation, as there would be nothing to group by.
bool SavedChartsRow::ApplySavedChart(const std::string& name) {
    TIEChartSpec* current = chart_.ChartSpec();
    if (!ResultOpen(host_) || !current) return false;
    const std::string table = host_.OpenTableName();
    // Loaded into a local copy, which can be refused or trimmed without the main window's
    // definition noticing.
    TIEChartSpec definition;
    if (!LoadChartConfig(host_.SettingsPath(), table, name, &definition,
                         [this](const std::string& aviso) { host_.Log(aviso); }))
        return false;
    if (!ResultHasField(host_, definition.CampoX)) {
        host_.Dialogs().Advertencia(
            kGraficasG, Format("La configuración «%s» grafica por «%s», que ya no está en la "
                               "tabla %s.",
                               name, definition.CampoX, table));
        return false;
    }
    int removed = 0;
    // Walks backwards so that an erase shifts only positions already seen. With A, B, C and B
    // gone, C is kept, B is erased at index 1 and A is still at index 0. An empty list ends at the
    // first test.
    for (size_t i = definition.CamposY.size(); i-- > 0;)
        if (!ResultHasField(host_, definition.CamposY[i])) {
            definition.CamposY.erase(definition.CamposY.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    // Copies into the existing object instead of replacing it, so pointers to the main window's
    // definition stay valid.
    current->Assign(&definition);
    if (Trim(current->Titulo).empty()) current->Titulo = table;
    // Also remembers the definition as the table's own settings. A failed write is only logged,
    // and the chart is still applied for this session.
    try {
        TIEIniFile ini(host_.SettingsPath());
        SaveChartSettings(ini, table, *current);
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo guardar la configuración: ") + e.what());
    }
    if (removed == 0)
        host_.Log(Format("Configuración de gráfica «%s» aplicada.", name));
    else
        host_.Log(
            Format("Configuración «%s»: %d campo(s) de valores ya no están en %s y se han "
                   "quitado.",
                   name, removed, table));
    // Comes last because it computes and draws from the current definition, which must be complete
    // by then.
    chart_.ChartSpecApplied();
    return true;
}

void SavedChartsRow::btnAplicarGrafGClick() {
    const std::string name = Selected();
    if (name.empty()) {
        host_.Dialogs().Informacion(kGraficasG,
                                    "Elija primero la configuración que quiere aplicar.");
        return;
    }
    // The result is not needed here: a missing category field has already been reported inside the
    // call.
    ApplySavedChart(name);
}

void SavedChartsRow::btnGuardarGrafGClick() {
    if (!ResultOpen(host_)) return;
    const TIEChartSpec* definition = chart_.ChartSpec();
    // A category is the least a definition needs to be worth saving; value fields are not
    // required, as a chart may just count rows.
    if (!definition || Trim(definition->CampoX).empty()) {
        host_.Dialogs().Informacion(
            kGuardarGrafica,
            "La gráfica no está configurada todavía: elija al menos la categoría en «Configurar "
            "gráfica...» antes de guardarla.");
        return;
    }
    const std::string table = host_.OpenTableName();
    const std::optional<std::string> name = AskNewName(
        host_, "Guardar configuración de gráfica", kGuardarGrafica,
        Format("Nombre de la configuración para la tabla %s:", table), "de la configuración",
        "Ya hay una configuración llamada «%s» en la tabla %s. Elija otro nombre.",
        SavedChartExists);
    if (!name) return;
    try {
        SaveChartConfig(host_.SettingsPath(), table, *name, definition);
        RefreshSavedChartList(*name);
        host_.Log(Format("Configuración de gráfica «%s» guardada para %s (%s de %s por %s).", *name,
                         table, NombresTipoGrafica[definition->Tipo],
                         JoinText(definition->CamposY, ", "), definition->CampoX));
    } catch (const std::exception& e) {
        host_.Dialogs().Error(kGuardarGrafica, e.what());
    }
}

void SavedChartsRow::btnBorrarGrafGClick() {
    const std::string name = Selected();
    if (name.empty()) {
        host_.Dialogs().Informacion(kGraficasG,
                                    "Elija primero la configuración que quiere eliminar.");
        return;
    }
    const std::string table = host_.OpenTableName();
    if (!host_.Dialogs().Pregunta(
            "Eliminar configuración",
            Format("¿Eliminar la configuración de gráfica «%s» de la tabla %s?\r\n\r\nLa gráfica "
                   "que se está viendo no cambia.",
                   name, table)))
        return;
    try {
        // As with the filters, false means that the configuration was no longer stored, which is
        // only logged.
        if (DeleteSavedChart(host_.SettingsPath(), table, name))
            host_.Log(Format("Configuración de gráfica «%s» eliminada de %s.", name, table));
        else
            host_.Log(Format("La configuración «%s» ya no estaba guardada en %s.", name, table));
    } catch (const std::exception& e) {
        host_.Dialogs().Error("Eliminar configuración", e.what());
    }
    RefreshSavedChartList(std::string());
}
