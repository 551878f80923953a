// What an export may write over. Files the program itself is using (the open
// database and its companions, the settings file) are registered here while
// in use; existing targets that are not regular files (devices, pipes,
// sockets) are never replaced; "-" stands for the standard output.
#pragma once

#include <string>
#include <string_view>

#include "engine/uieformat.h"

// The target name that writes the exported file to the standard output.
inline constexpr std::string_view kSalidaEstandar = "-";

// While registered (as many times as protected), no export replaces path;
// what completes the message "... es %s." ("la base de datos abierta").
void ProtectFromExport(const std::string& path, const std::string& what);
void UnprotectFromExport(const std::string& path);

// Why fileName may not be written over, completing "... sobre \"%s\": %s."
// ("es la base de datos abierta"): a protected file under any spelling
// (a link, "..", a hard link) or an existing file that is not a regular
// one; "" when it may. Exports and backups refuse the same targets.
std::string ProtectedTargetReason(const std::string& fileName);
// Raises EIEError "No se exporta sobre ..." when ProtectedTargetReason gives
// a reason.
void CheckExportTarget(const std::string& fileName);

// Formats whose file can go to the standard output: CSV/TXT, XML, HTML, SQL,
// JSON.
bool CanStreamFormat(TIEFormat format);
// Copies the file at path to the standard output; EIEError when it cannot.
void CopyToStandardOutput(const std::string& path);

// What the commands print goes through these two, so that output cut off (a
// full disk, a closed pipe, /dev/full) is an error and never a success:
// EIEError "No se pudo escribir la salida: <motivo>." when the system refuses
// the bytes. The flush is the last check, as the buffer may still hold them.
void WriteStandardOutput(std::string_view bytes);
void FlushStandardOutput();
