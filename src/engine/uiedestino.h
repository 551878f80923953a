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

// Raises EIEError naming fileName when it is a protected file or an
// existing file that is not a regular one.
void CheckExportTarget(const std::string& fileName);

// Formats whose file can go to the standard output: CSV/TXT, XML, HTML, SQL,
// JSON.
bool CanStreamFormat(TIEFormat format);
// Copies the file at path to the standard output; EIEError when it cannot.
void CopyToStandardOutput(const std::string& path);
