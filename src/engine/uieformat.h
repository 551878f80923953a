// The file formats: names, extensions, detection from the first bytes, and the
// filters and lists of the file dialogs.
#pragma once

#include <string>
#include <string_view>

#include "core/uietypes.h"

enum TIEFormat : int {
    ifUnknown = 0,
    ifCsv = 1,
    ifExcel = 2,
    ifXls = 3,
    ifDbf = 4,
    ifAccess = 5,
    ifXml = 6,
    ifHtml = 7,
    ifSql = 8,
    ifPdf = 9,
    ifJson = 10,
};
constexpr int kFormatCount = 11;
extern const char* const FormatNames[kFormatCount];
extern const char* const FormatExtensions[kFormatCount];  // default extension, "" for ifUnknown

TIEFormat FormatFromExtension(std::string_view fileName);
TIEFormat SniffFormat(const std::string& fileName);
TIEFormat DetectFormat(const std::string& fileName);
std::string FilterEntry(TIEFormat format);
std::string FilterPattern(TIEFormat format);
// The dialog filters; when list is given it is cleared and receives the
// display names of the listed formats in order.
std::string ImportFilter(TIEStringArray* list = nullptr);
std::string ExportFilter(TIEStringArray* list = nullptr);
TIEFormat FormatAtPosition(int position, bool forExport);
std::string EnsureExtension(std::string_view fileName, TIEFormat format);
// True when the extension of fileName is one of those recognised for format.
bool ExtensionBelongsTo(std::string_view fileName, TIEFormat format);
