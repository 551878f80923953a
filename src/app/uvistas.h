// The two rows of saved views of the main window: the saved column filters
// of the open table on the data tab, and its saved chart configurations on
// the chart tab. Each row is a list of the table's saved names with apply,
// save and delete buttons; the views themselves live in the settings file.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "chart/uiechartdata.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TfrmDatos;
class DataFormHost;

// The saved-filter row, built into the data tab's panel for it.
class SavedFiltersRow : public QObject {
    Q_OBJECT
public:
    SavedFiltersRow(DataFormHost& host, TfrmDatos& datos);

    // Shows the filter row when a saved filter is applied while it is
    // hidden, its Ver menu item checked, without applying.
    std::function<void()> ShowFilterRow;

    void RefreshSavedFilterList(const std::string& select);
    void UpdateSavedFilterButtons();
    // The number of column filters put on the grid; 0 changes nothing.
    int ApplySavedFilter(const std::string& name);

    void btnAplicarFiltroGClick();
    void btnGuardarFiltroGClick();
    void btnBorrarFiltroGClick();

private:
    std::string Selected() const;

    DataFormHost& host_;
    TfrmDatos& datos_;
    QLabel* lblFiltrosG_ = nullptr;
    QComboBox* cmbFiltrosG_ = nullptr;
    QPushButton* btnAplicarFiltroG_ = nullptr;
    QPushButton* btnGuardarFiltroG_ = nullptr;
    QPushButton* btnBorrarFiltroG_ = nullptr;
};

// What the saved-chart row needs of the chart tab.
class ChartTarget {
public:
    virtual ~ChartTarget() = default;
    // The main window's chart definition; null while there is none.
    virtual TIEChartSpec* ChartSpec() = 0;
    // The definition was replaced by a saved one (and remembered for the
    // table): refresh the analysis dialog when it exists, compute and draw.
    virtual void ChartSpecApplied() = 0;
};

// The saved-chart row, built into pnlGrafGuardadas.
class SavedChartsRow : public QObject {
    Q_OBJECT
public:
    SavedChartsRow(DataFormHost& host, ChartTarget& chart, QWidget* panel);

    void RefreshSavedChartList(const std::string& select);
    void UpdateSavedChartButtons();
    // False when not applied (no result, name not found, category gone).
    bool ApplySavedChart(const std::string& name);

    void btnAplicarGrafGClick();
    void btnGuardarGrafGClick();
    void btnBorrarGrafGClick();

private:
    std::string Selected() const;

    DataFormHost& host_;
    ChartTarget& chart_;
    QLabel* lblGrafG_ = nullptr;
    QComboBox* cmbGrafG_ = nullptr;
    QPushButton* btnAplicarGrafG_ = nullptr;
    QPushButton* btnGuardarGrafG_ = nullptr;
    QPushButton* btnBorrarGrafG_ = nullptr;
};
