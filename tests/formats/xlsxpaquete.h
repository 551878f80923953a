// Small .xlsx packages written member by member for the reader's tests, and
// the members of a written package read back, both straight through libzip.
#pragma once

#include <zip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xlsxtest {

using Members = std::vector<std::pair<std::string, std::string>>;

// Members are added in the order given, and a repeated name replaces the earlier member because of
// ZIP_FL_OVERWRITE. ZIP_TRUNCATE discards whatever an existing file held.
inline void WriteZip(const std::string& path, const Members& members) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open");
    for (const auto& [name, text] : members) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it and
        // reads it only in zip_close, so the texts in members must stay alive and unchanged until
        // then.
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // The archive is written to disk here, so write errors show up only in this result.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

// Names and contents of the members of an archive, in archive order.
inline Members ReadZip(const std::string& path) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) throw std::runtime_error("zip_open");
    Members members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, uint64_t(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, uint64_t(i), 0);
        // st.size is the uncompressed size, so one read must fill the whole string; a shorter read
        // counts as an error.
        if (!f || zip_fread(f, data.data(), st.size) != zip_int64_t(st.size))
            throw std::runtime_error("zip_fread");
        zip_fclose(f);
        members.emplace_back(st.name, std::move(data));
    }
    // Nothing was changed, so the archive is dropped without the writing step of zip_close.
    zip_discard(z);
    return members;
}

constexpr const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Sheets are numbered from 1, so the first gets sheetId 1 and the relationship id rId1. Names and
// properties are inserted as they are and must already be valid XML.
inline std::string WorkbookXml(const std::vector<std::string>& sheetNames,
                               const std::string& properties = "") {
    std::string xml = std::string("<workbook xmlns=\"") + kMainNs +
                      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships\">" +
                      properties + "<sheets>";
    for (size_t i = 0; i < sheetNames.size(); ++i)
        xml += "<sheet name=\"" + sheetNames[i] + "\" sheetId=\"" + std::to_string(i + 1) +
               "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    return xml + "</sheets></workbook>";
}

inline std::string SheetXml(const std::string& rows) {
    return std::string("<worksheet xmlns=\"") + kMainNs + "\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// Styles whose cellXfs hold one xf per numFmtId given, after the custom
// formats (id, code).
inline std::string StylesXml(const std::vector<std::pair<int, std::string>>& customFormats,
                             const std::vector<int>& xfFormatIds) {
    std::string xml = std::string("<styleSheet xmlns=\"") + kMainNs + "\"><numFmts>";
    for (const auto& [id, code] : customFormats)
        xml += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    xml += "</numFmts><cellXfs>";
    // A cell's style number is the position in this list, from 0: with ids {0, 14}, style 1 means
    // format 14.
    for (int id : xfFormatIds)
        xml += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
    return xml + "</cellXfs></styleSheet>";
}

inline std::string SharedStringsXml(const std::vector<std::string>& items) {
    std::string xml = std::string("<sst xmlns=\"") + kMainNs + "\">";
    // Each item is the inner XML of its entry, not plain text, and cells refer to it by its
    // position from 0.
    for (const std::string& item : items)
        xml += "<si>" + item + "</si>";
    return xml + "</sst>";
}

// A one-sheet package: workbook, the sheet, and any further members.
inline Members OneSheet(const std::string& sheetRows, Members extra = {}) {
    Members m = {{"xl/workbook.xml", WorkbookXml({"Hoja1"})},
                 {"xl/worksheets/sheet1.xml", SheetXml(sheetRows)}};
    // Extras come after the two default members, so when the result goes through WriteZip an extra
    // named xl/workbook.xml replaces the default workbook.
    for (auto& e : extra)
        m.push_back(std::move(e));
    return m;
}

}  // namespace xlsxtest
