// Chart definitions in the settings file: one fixed set of keys per
// section, the chart of every table, and the two per-table memories (a value
// field's format, a category field's grouping).
#pragma once

#include <string>
#include <string_view>

#include "chart/uiechartdata.h"
#include "core/uieini.h"

// Writes Tipo to FormatoPersonal, and with withFields also CampoX, CamposY
// and Titulo.
void WriteChartSpec(TIEIniFile& ini, const std::string& section, const TIEChartSpec& definition,
                    bool withFields);
// Reads the sixteen keys; a missing key gives its default, and so does an
// unreadable or out-of-range value, which onAviso reports.
void ReadChartSpec(const TIEIniFile& ini, const std::string& section, TIEChartSpec& definition,
                   const TIELogEvent& onAviso = nullptr);

// The chart of a table: "Grafica." + table with fields, "Grafica" without;
// the file is written. Nothing for a blank table name but the "Grafica" part.
void SaveChartSettings(TIEIniFile& ini, const std::string& table, const TIEChartSpec& definition);
// The chart remembered for table; the settings of "Grafica" for a table
// never charted, with no fields and the table's name as title.
void LoadChartSettings(const TIEIniFile& ini, const std::string& table, TIEChartSpec& definition,
                       const TIELogEvent& onAviso = nullptr);

// "Formato." + table: field = "ordinal|custom mask".
void SaveFieldFormat(TIEIniFile& ini, const std::string& table, const std::string& field,
                     const TIEChartSpec& definition);
bool LoadFieldFormat(const TIEIniFile& ini, const std::string& table, const std::string& field,
                     TIEChartSpec& definition);
// "Categoria." + table: field = "aggregation|order|descending|a;b;c".
void SaveCategoryChoice(TIEIniFile& ini, const std::string& table, const std::string& field,
                        const TIEChartSpec& definition);
// Value fields not among tableFields (the open table's) are dropped.
bool LoadCategoryChoice(const TIEIniFile& ini, const std::string& table, const std::string& field,
                        TIEChartSpec& definition, const TIEStringArray& tableFields);

// The value-field line of "CamposY": comma-separated, a name holding a
// blank, a comma or a double quote between double quotes (inner ones
// doubled).
std::string JoinCamposY(const TIEStringArray& names);
TIEStringArray SplitCamposY(std::string_view line);
