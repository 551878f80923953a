// The grid's column profile: the title's menu, the profile computed by the
// store under a cancellable wait, and the filter a frequent value asks for.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <algorithm>

#include "app/udatos.h"
#include "app/udialogos.h"
#include "app/uespera.h"
#include "app/uperfil.h"
#include "core/uieformato.h"
#include "store/uieperfil.h"
#include "store/uiestore.h"

void TfrmDatos::BuildTitleMenu() {
    QHeaderView* header = grid_->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    popTitulo_ = new QMenu(header);
    popTitulo_->setObjectName("popTitulo");
    QAction* profile = popTitulo_->addAction("&Perfil de la columna");
    profile->setObjectName("popPerfilColumna");
    connect(profile, &QAction::triggered, this, [this] { ShowColumnProfile(titleColumn_); });
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // The column is kept in a member because popup() returns at once and the action fires
        // later, when this position is gone. Past the last title the index is -1 and no menu
        // opens.
        titleColumn_ = header->logicalIndexAt(pos);
        if (titleColumn_ < 0 || !GridOpen()) return;
        popTitulo_->popup(header->viewport()->mapToGlobal(pos));
    });
}

// Copies what it needs from the query and the tab, has ProfileColumn compute under a wait, and
// shows the result in a window that can send a value back to FilterByValue.
void TfrmDatos::ShowColumnProfile(int column) {
    const char* caption = "Perfil de la columna";
    TIEStore* store = host_.Store();
    if (!GridOpen() || column < 0 || column >= store->Query().FieldCount()) return;
    const std::string table = host_.OpenTableName();
    if (showingSql_ || table.empty()) {
        host_.Dialogs().Informacion(caption,
                                    "El perfil se calcula sobre las filas de una tabla abierta, "
                                    "no sobre el resultado de una consulta SQL.");
        return;
    }
    const TIEField& field = store->Query().Field(column);
    // Name and kind are taken as copies before the wait, so nothing below depends on the query's
    // field while the store works.
    const std::string name = field.Name;
    const TIEFieldKind kind = FieldKindFromDataType(field.DataType);
    const ProfileRows rows{table, searchText_.toStdString(), SearchIsRegex(), CollectFilters()};
    ColumnProfile profile;
    // Each way out from here on needs its own setUpdatesEnabled(true) and EndBusy: the normal one,
    // the cancelled one and the failed one. A new return or handler must do both, or the grid
    // stays frozen.
    host_.BeginBusy();
    try {
        // The wait lets events run while SQLite is inside a statement, where
        // nothing may read the database: the grid is not repainted meanwhile.
        grid_->setUpdatesEnabled(false);
        // The wait lives inside the try block, so it is destroyed before the grid is painted
        // again, also when an exception leaves the block.
        TIEEsperaCancelable wait(this, *store, caption, QString::fromStdString(name));
        profile = ProfileColumn(*store, rows, name, kind,
                                [store](int64_t current, int64_t total, bool& cancel) {
                                    store->OnFetchProgress(current, total, cancel);
                                });
    } catch (const EIECancelado&) {
        // This handler stands first so that cancelling ends with a line in the log and no error
        // box.
        grid_->setUpdatesEnabled(true);
        host_.EndBusy();
        host_.Log(kPerfilCancelado);
        return;
    } catch (const std::exception& e) {
        grid_->setUpdatesEnabled(true);
        host_.EndBusy();
        host_.Log(std::string("ERROR en el perfil de la columna: ") + e.what());
        host_.Dialogs().Error(caption, e.what());
        return;
    }
    grid_->setUpdatesEnabled(true);
    host_.EndBusy();
    host_.Log(Format("Perfil de la columna %s: %lld fila(s), %lld distinto(s).", name.c_str(),
                     static_cast<long long>(profile.Rows),
                     static_cast<long long>(profile.Distinct)));
    auto* dialog = new ProfileDialog(profile, host_.Ventana());
    // The window is not modal and deletes itself on closing. A value may therefore be chosen after
    // another table was opened; FilterByValue looks the field up by name and does nothing when no
    // editor has it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ProfileDialog::ValueChosen, this, [this](const QString& f, const QString& v) {
        FilterByValue(f.toStdString(), v.toStdString());
    });
    dialog->show();
}

void TfrmDatos::FilterByValue(const std::string& field, const std::string& value) {
    const auto e = std::find_if(editors_.begin(), editors_.end(), [&](const TEditorFiltro& x) {
        return SameTextAscii(x.Campo, field);
    });
    if (e == editors_.end()) return;
    // Shown without applying, since the filter is not set yet; the one ApplySearch at the end does
    // it for all the changes.
    SetFilterRowVisible(true, false);
    loadingFilters_ = true;
    // The enum's value is used as the position in the list, so the entries of Operador must keep
    // the order of the operators' enum.
    e->Operador->setCurrentIndex(static_cast<int>(ofIgual));
    // The editor's index is its distance from the start: the third editor gives 2.
    UpdateFilterHints(static_cast<int>(e - editors_.begin()));
    e->Valor->setText(QString::fromStdString(value));
    // "igual" compares with one value; an upper bound left from a former range must not stay
    // behind.
    e->Hasta->clear();
    loadingFilters_ = false;
    ApplySearch(buscarPor_->text());
}
