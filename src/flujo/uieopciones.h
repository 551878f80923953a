// The remembered import options in the settings file: section "Opciones",
// one key per option. "Acumular" is never kept, so every run starts without
// appending to the open table.
#pragma once

#include "core/uieini.h"
#include "core/uietypes.h"

// Reads the "Opciones" keys into options (defaults for missing keys, values
// out of range replaced by the defaults); AppendToOpen becomes false.
void LoadImportOptions(const TIEIniFile& ini, TIEOptions& options);
// Writes the "Opciones" keys and deletes "Acumular"; the caller writes the file.
void SaveImportOptions(TIEIniFile& ini, const TIEOptions& options);
