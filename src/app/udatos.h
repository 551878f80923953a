// The "Datos" tab: the read-only grid over the store's grid query, the
// "Buscar por:" search over every field, one filter editor per column placed
// under the grid's columns, and the records label. Every change re-queries
// the database through the store; nothing is filtered here.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/uanfitrion.h"
#include "core/uietypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TIEModeloRejilla;

// What the tab needs from the main window around it.
class DataFormHost : public virtual FormHost {
public:
    virtual void UpdateStatus() = 0;
    // The rows the grid shows changed (the chart part clears itself).
    virtual void GridDataChanged() {}
};

class TfrmDatos : public QWidget {
    Q_OBJECT
public:
    TfrmDatos(DataFormHost& host, QWidget* parent = nullptr);

    void ApplySearch(const QString& text);
    // ApplySearch with the search box's text.
    void ReapplySearch();
    void UpdateRecordsLabel();
    void BuildFilterBar();
    void LayoutFilterBar();
    TIEFiltrosColumna CollectFilters() const;
    void ClearColumnFilters(bool reapply);
    // Puts filters into the editors in place of the ones there and empties
    // the search box, without applying: each goes to the editor of its field
    // (ASCII case ignored) and takes that editor's kind. The number put; the
    // others, which name no field of the grid, are counted in skipped.
    int PutColumnFilters(const TIEFiltrosColumna& filters, int& skipped);
    bool HasFilterEditor(const std::string& field) const;
    void SaveFilterState(const std::string& table);
    void LoadFilterState(const std::string& table);
    void EraseFilterState(const std::string& table);
    void SaveColumnWidth(const std::string& table, int column, int width);
    void RestoreColumnWidths(const std::string& table);
    void CopyCell();
    void CopyRow();
    // "Perfil de la columna" of the grid's column (its title's menu): the
    // profile over the rows the search and filters leave, in its window.
    void ShowColumnProfile(int column);
    // The column's filter set to "igual" value, the others kept, and applied.
    void FilterByValue(const std::string& field, const std::string& value);
    QMenu* TitleMenu() const { return popTitulo_; }
    // The grid's order by a click on a column's title: ascending, then
    // descending, then the table's order; kept per table in the settings.
    void CycleSort(int column);
    void LoadSortState(const std::string& table);

    // Called by the main window around opening a table.
    void ForgetSearch();  // search text, active filters, SQL-result flag
    void GridReset();     // the grid query changed: show it again
    void SetShowingSql(bool showing) { showingSql_ = showing; }
    bool ShowingSql() const { return showingSql_; }

    QString SearchText() const { return searchText_; }
    int ActiveFilters() const { return activeFilters_; }
    int64_t RowsShown() const;
    bool HasActiveFilter() const { return !searchText_.isEmpty() || activeFilters_ > 0; }

    // The Ver menu switches.
    void SetSearchBarVisible(bool visible);
    // reapply false: only shown or hidden, the caller applies.
    void SetFilterRowVisible(bool visible, bool reapply = true);
    void SetSavedFiltersVisible(bool visible);
    bool SearchBarVisible() const;
    bool FilterRowVisible() const;
    bool SavedFiltersVisible() const;

    // Where the saved-filter row goes, inside pnlNav after the navigator.
    QWidget* SavedFiltersPanel() const { return pnlFiltrosGuardados_; }
    QTableView* Grid() const { return grid_; }
    TIEModeloRejilla* Model() const { return model_; }
    QMenu* PopupMenu() const { return popGrid_; }

signals:
    // The filter editors were made again or removed (another table, another
    // set of fields, no result).
    void FilterEditorsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEditorFiltro {
        QComboBox* Operador = nullptr;
        QLineEdit* Valor = nullptr;
        QLineEdit* Hasta = nullptr;
        std::string Campo;
        TIEFieldKind Tipo = fkText;
    };

    void BuildSearchPanel();
    // The search's "Expresión regular" switch, and the line under the
    // search box that tells what is wrong with a pattern.
    QCheckBox* BuildRegexSwitch();
    bool SearchIsRegex() const;
    // The search or one of filters is a regular expression.
    bool UsesPatterns(const TIEFiltrosColumna& filters) const;
    void ShowPatternError(const QString& message);
    void BuildNavPanel();
    void BuildGrid();
    void WidenRangeColumns();
    void RemoveEditors();
    void AddEditor(int index, const std::string& field, TIEFieldKind kind);
    void OperatorChanged(int index);
    void UpdateFilterHints(int index);
    void HighlightFilteredTitles();
    bool EntryFilters(const TEditorFiltro& e) const;
    void ChooseOperatorForEnteredValue(TEditorFiltro& e);
    void QueueLayout();
    void QueueFilterReapply();
    bool AnyFilterCondition() const;
    void FitColumns();
    void ShowGridMenu(const QPoint& pos);
    void BuildTitleMenu();
    void BuildSortHeader();
    void ShowSortIndicator();
    void SaveSortState(const std::string& table);
    // Opens the rows of the search and filters in the grid query, in the
    // grid's order when it has one; the statement in sql.
    void OpenGridRows(std::string& sql, const std::string& table, const std::string& search,
                      const TIEFiltrosColumna& filters);
    bool GridOpen() const;
    // Rows of the open table (shown: the grid's own count).
    int64_t TableTotal(int64_t shown);

    DataFormHost& host_;
    QWidget* pnlBuscar_ = nullptr;
    QLabel* lblBuscarPor_ = nullptr;
    QLineEdit* buscarPor_ = nullptr;
    QCheckBox* chkBusquedaRegex_ = nullptr;
    QLabel* lblErrorBusqueda_ = nullptr;
    QPushButton* btnBuscar_ = nullptr;
    QPushButton* btnQuitarFiltro_ = nullptr;
    QLabel* lblRegistros_ = nullptr;
    QWidget* pnlNav_ = nullptr;
    QWidget* pnlFiltrosGuardados_ = nullptr;
    QWidget* pnlFiltros_ = nullptr;
    QTableView* grid_ = nullptr;
    TIEModeloRejilla* model_ = nullptr;
    QMenu* popGrid_ = nullptr;
    QMenu* popTitulo_ = nullptr;
    int titleColumn_ = -1;  // the column whose title's menu is open
    struct GridSort {
        std::string Field;  // empty: the table's order
        bool Descending = false;
    } sort_;

    std::vector<TEditorFiltro> editors_;
    std::string editorsTable_;
    QString searchText_;
    int activeFilters_ = 0;
    bool showingSql_ = false;
    bool placing_ = false;
    bool loadingFilters_ = false;
    bool layoutQueued_ = false;
    struct TTotal {
        std::string Table;
        uint64_t Changes = 0;
        int64_t Rows = 0;
    } total_;
};
