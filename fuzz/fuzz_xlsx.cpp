// Feeds the .xlsx importer. Input that starts like a ZIP archive is imported
// as it is. Any other input is cut at NUL bytes into the sheet, the shared
// strings, the styles, the workbook and its relationships, which are stored
// in a valid package: mutated bytes inside a real archive mostly stop at the
// CRC check, and this way they reach the XML readers too.
#include <zip.h>

#include <string>
#include <vector>

#include "fuzzsupport.h"

namespace {

const char* const kMembers[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
constexpr size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];

const char kDefaultWorkbook[] =
    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Hoja1\" r:id=\"rId1\"/></sheets></workbook>";

std::string Package(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < kMemberCount)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    if (parts.size() < 4) parts.resize(4);
    if (parts[3].empty()) parts[3] = kDefaultWorkbook;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    std::string bytes;
    if (!buffer) return bytes;
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive) {
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool required = i == 0 || i == 3;
            if (!required && parts[i].empty()) continue;
            zip_source_t* src = zip_source_buffer(archive, parts[i].data(), parts[i].size(), 0);
            const zip_int64_t index = src ? zip_file_add(archive, kMembers[i], src, 0) : -1;
            if (index < 0) {
                if (src) zip_source_free(src);
                continue;
            }
            zip_set_file_compression(archive, uint64_t(index), ZIP_CM_STORE, 0);
        }
        if (zip_close(archive) != 0) zip_discard(archive);
    }
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(st.size);
        const zip_int64_t n = zip_source_read(buffer, bytes.data(), st.size);
        bytes.resize(n > 0 ? size_t(n) : 0);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        FuzzImport(data, size, ifExcel, ".xlsx");
    } else {
        const std::string package = Package(data, size);
        FuzzImport(reinterpret_cast<const uint8_t*>(package.data()), package.size(), ifExcel,
                   ".xlsx");
    }
    return 0;
}
