// The limits a run of the program works within, from section "General" of
// the settings file:
//   EsperaBloqueoSeg      seconds a write waits while another process holds
//                         the database (10 when missing);
//   MemoriaImportacionMB  megabytes the cells of one import may take (0 or
//                         missing: half of the machine's memory);
//   PlazoAccessSeg        seconds the reader of an Access file may go without
//                         giving a row before it is stopped (30 when missing).
#pragma once

#include "core/uieini.h"

void ApplyLimitSettings(const TIEIniFile& ini);
// The same from the settings file at path; an unreadable file keeps the
// defaults.
void ApplyLimitSettingsFrom(const std::string& path);
