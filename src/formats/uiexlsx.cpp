/*
 * Converts between the values of a table and the conventions of a worksheet: column indexes and
 * letters, date-times and serial numbers, titles and sheet names. The two serial functions shift
 * early dates in opposite directions and share the limit 61, so a change in one needs the matching
 * change in the other.
 */
#include "formats/uiexlsx.h"

#include <cmath>

void RegisterXlsxFormat() {
    RegisterImporter<TIEXlsxImporter>();
    RegisterExporter<TIEXlsxExporter>();
}

std::string XlsxColumnLetters(int index) {
    std::string letters;
    int n = index < 0 ? 0 : index;
    while (true) {
        letters.insert(letters.begin(), char('A' + n % 26));
        if (n / 26 == 0) break;
        // The minus one is there because the letters have no zero: 26 gives A, then 26 / 26 - 1 =
        // 0 gives the second A.
        n = n / 26 - 1;
    }
    return letters;
}

std::optional<int> XlsxColumnIndex(std::string_view reference) {
    int index = -1;
    for (char c : reference) {
        if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (c < 'A' || c > 'Z') continue;
        // Adding 26 - 'A', which is -39, makes up for the start at -1: A gives -26 + 65 - 39 = 0,
        // and AB gives 0 * 26 + 66 - 39 = 27.
        index = index * 26 + c - 39;
        // Tested after each letter, so that a long run of letters cannot overflow the int.
        if (index >= kXlsxMaxColumns) return std::nullopt;
    }
    return index < 0 ? 0 : index;
}

std::optional<std::string> XlsxSerialText(double serial, bool date1904) {
    // 1 January 1904 is day 1462 of the day count that starts on 30 December 1899.
    constexpr double k1904Offset = 1462;
    if (!std::isfinite(serial) || serial < 0) return std::nullopt;
    // Early 1900 serials run one day behind the day count: 59 becomes 60, 28 February 1900, while
    // 61 stays 61, 1 March.
    const double value = date1904 ? serial + k1904Offset : (serial < 61 ? serial + 1 : serial);
    // The last second of 9999-12-31, so that rounding never reaches year 10000.
    static const double kLast = double(EncodeDate(9999, 12, 31)) + 86399.0 / 86400.0;
    if (value > kLast) return std::nullopt;
    if (serial < 1) return FormatTime(value);
    if (value != std::floor(value)) return FormatDateTime(value);
    return FormatDate(value);
}

double XlsxSerialNumber(TIEDateTime value) {
    return value < 61 ? value - 1 : value;
}

std::string XlsxSheetName(const TIETable& table, const TIEOptions& options) {
    constexpr size_t kMaxNameBytes = 31;
    const std::string source = !options.Title.empty() ? options.Title
                               : !table.Name.empty()  ? table.Name
                                                      : std::string("Datos");
    std::string name;
    for (char c : source) {
        switch (c) {
            case ':':
            case '/':
            case '\\':
                name += '-';
                break;
            case '?':
            case '*':
                break;
            case '[':
                name += '(';
                break;
            case ']':
                name += ')';
                break;
            default:
                name += c;
        }
    }
    if (name.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        // name[cut] is the first byte dropped. While it continues a UTF-8 character the cut moves
        // back, so a two-byte letter at bytes 30 and 31 goes as a whole.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // A workbook whose sheet has no name is refused by spreadsheet programs.
    return name.empty() ? "Datos" : name;
}
