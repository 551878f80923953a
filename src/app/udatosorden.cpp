// The grid's order by a click on a column's title, its arrow in the title
// and its line in the settings file ("Orden.<tabla>": "Campo", "Descendente").
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include "app/udatos.h"
#include "core/uieini.h"
#include "core/uietexto.h"
#include "store/uieorden.h"
#include "store/uiestore.h"

void TfrmDatos::BuildSortHeader() {
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmDatos::CycleSort);
}

// Each click moves one step: a first click on a column gives ascending, a second descending, a
// third clears sort_ back to the table's order. A click on another column starts that one
// ascending, whatever the state of the former.
void TfrmDatos::CycleSort(int column) {
    const std::string table = host_.OpenTableName();
    if (!GridOpen() || showingSql_ || table.empty() || column < 0 ||
        column >= host_.Store()->Query().FieldCount())
        return;
    // The order is kept by field name, not by column number, so it can be looked up again in each
    // query opened later.
    const std::string field = host_.Store()->Query().Field(column).Name;
    if (!SameTextAscii(sort_.Field, field))
        sort_ = {field, false};
    else if (!sort_.Descending)
        sort_.Descending = true;
    else
        sort_ = {};
    SaveSortState(table);
    ReapplySearch();
    host_.Log(sort_.Field.empty() ? "Rejilla en el orden de la tabla."
                                  : "Rejilla ordenada por " + sort_.Field +
                                        (sort_.Descending ? " (descendente)." : " (ascendente)."));
}

void TfrmDatos::ShowSortIndicator() {
    QHeaderView* header = grid_->horizontalHeader();
    // -1 stands for no arrow: no order set, no grid open, or a field the query does not have.
    const int column =
        sort_.Field.empty() || !GridOpen() ? -1 : host_.Store()->Query().FieldIndex(sort_.Field);
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column,
                                 sort_.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfrmDatos::OpenGridRows(std::string& sql, const std::string& table, const std::string& search,
                             const TIEFiltrosColumna& filters) {
    TIEStore& store = *host_.Store();
    // The field is looked up in the query as it stands before the rows are opened again. A name it
    // lacks opens them without an order instead of failing.
    const int column = sort_.Field.empty() ? -1 : store.Query().FieldIndex(sort_.Field);
    if (column < 0) {
        store.OpenFiltered(sql, table, search, filters, SearchIsRegex());
        return;
    }
    const TIEField& field = store.Query().Field(column);
    store.OpenFilteredInOrder(
        sql, table, search, filters, SearchIsRegex(),
        OrderByToSQL(field.Name, FieldKindFromDataType(field.DataType), sort_.Descending));
}

void TfrmDatos::SaveSortState(const std::string& table) {
    try {
        TIEIniFile ini(host_.SettingsPath());
        const std::string section = "Orden." + table;
        // The section is erased first because the table's order writes nothing below: without
        // this, the third click would leave the earlier order to be loaded the next time.
        ini.EraseSection(section);
        if (!sort_.Field.empty()) {
            ini.WriteString(section, "Campo", sort_.Field);
            ini.WriteBool(section, "Descendente", sort_.Descending);
        }
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // A failed save is only logged; sort_ keeps its value, so the grid can still be ordered.
        host_.Log(std::string("AVISO: no se pudo guardar el orden de la rejilla: ") + e.what());
    }
}

void TfrmDatos::LoadSortState(const std::string& table) {
    // Cleared before reading, so that the former table's order does not pass to this one when
    // there is no settings file.
    sort_ = {};
    if (FileExists(host_.SettingsPath())) {
        try {
            const TIEIniFile ini(host_.SettingsPath());
            sort_.Field = ini.ReadString("Orden." + table, "Campo", "");
            sort_.Descending = ini.ReadBool("Orden." + table, "Descendente", false);
        } catch (const std::exception& e) {
            host_.Log(std::string("AVISO: no se pudo leer el orden de la rejilla: ") + e.what());
        }
    }
    // A field the table no longer has leaves the table's order.
    if (!GridOpen() || host_.Store()->Query().FieldIndex(sort_.Field) < 0) sort_ = {};
    ShowSortIndicator();
    // The rows are ordered only once control is back in the event loop, after the caller has
    // finished. By then an SQL result may be showing or the table may be closed, so both are
    // checked again.
    if (!sort_.Field.empty())
        QTimer::singleShot(0, this, [this] {
            if (!showingSql_ && !host_.OpenTableName().empty()) ReapplySearch();
        });
}
