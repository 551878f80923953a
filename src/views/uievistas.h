// Saved views of a table, kept in the settings file: named sets of column
// filters and named chart configurations. Every function opens the file by
// its path and writes it back before returning; nothing is cached, so the
// window and the command-line tool always see the same views. A save or a
// delete looks the name up and writes under the file's lock, so views saved
// by several processes at once all stay. The overloads on a TIEIniFile read a
// file already open: listing many views reads it once.
#pragma once

#include <string>

#include "chart/uiechartdata.h"
#include "core/uieini.h"
#include "core/uietypes.h"

// Filter values in "op|valor|hasta" lines: every backslash doubled, then "|"
// written as "\p", and line breaks as "\r" and "\n" so that a value stays on
// its one line of the file, CR LF included. Shared with the filter state the
// data tab keeps per table.
std::string EscapeViewValue(const std::string& text);
std::string UnescapeViewValue(const std::string& text);

// The message that refuses a view name (trimmed first), or empty when it is
// valid. what: "del filtro" or "de la configuración".
std::string ValidateViewName(const std::string& name, const std::string& what);

// ---- Saved filters ----
void ListSavedFilters(const std::string& iniFile, const std::string& table, TIEStringArray& list);
void ListSavedFilters(const TIEIniFile& ini, const std::string& table, TIEStringArray& list);
bool SavedFilterExists(const std::string& iniFile, const std::string& table,
                       const std::string& name);
// The name as stored (its own spelling), or empty.
std::string FindSavedFilter(const std::string& iniFile, const std::string& table,
                            const std::string& name);
// The number of column filters saved; EIEError when refused.
int SaveFilter(const std::string& iniFile, const std::string& table, const std::string& name,
               const TIEFiltrosColumna& filters);
// Empty when the view does not exist; the kinds are fkText (the grid's own
// column kinds are used when the filters are applied).
TIEFiltrosColumna LoadSavedFilter(const std::string& iniFile, const std::string& table,
                                  const std::string& name);
TIEFiltrosColumna LoadSavedFilter(const TIEIniFile& ini, const std::string& table,
                                  const std::string& name);
bool DeleteSavedFilter(const std::string& iniFile, const std::string& table,
                       const std::string& name);

// ---- Saved chart configurations ----
void ListSavedCharts(const std::string& iniFile, const std::string& table, TIEStringArray& list);
void ListSavedCharts(const TIEIniFile& ini, const std::string& table, TIEStringArray& list);
bool SavedChartExists(const std::string& iniFile, const std::string& table,
                      const std::string& name);
std::string FindSavedChart(const std::string& iniFile, const std::string& table,
                           const std::string& name);
void SaveChartConfig(const std::string& iniFile, const std::string& table, const std::string& name,
                     const TIEChartSpec* definition);
// True when found; definition is left untouched otherwise. onAviso hears about
// damaged values read as their defaults.
bool LoadChartConfig(const std::string& iniFile, const std::string& table, const std::string& name,
                     TIEChartSpec* definition, const TIELogEvent& onAviso = nullptr);
bool LoadChartConfig(const TIEIniFile& ini, const std::string& table, const std::string& name,
                     TIEChartSpec* definition, const TIELogEvent& onAviso = nullptr);
bool DeleteSavedChart(const std::string& iniFile, const std::string& table,
                      const std::string& name);
