// Feeds arbitrary bytes to the text decoding, markup and value routines: none
// may crash, and what they promise about their output must hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/uiefechas.h"
#include "core/uieinferencia.h"
#include "core/uienombres.h"
#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"

namespace {

// Traps instead of returning an error, so a broken promise ends the process and the fuzzer keeps
// the input as a crash.
void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Accepts 1 to 60 ASCII letters, digits or underscores; a leading digit passes, and any byte above
// 127 fails.
bool IsIdentifier(const std::string& s) {
    if (s.empty() || s.size() > 60) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

void Values(std::string_view text) {
    int64_t i = 0;
    double d = 0, t = 0;
    bool b = false, hasTime = false;
    TIEDateTime dt = 0;
    if (TryParseInteger(text, i)) Require(NormalizeValue(fkInteger, text) == std::to_string(i));
    // The normalized text may come back as a number or as an integer; failing both, only an
    // exponent excuses it. Overwriting i is harmless, since the integer check above is done with
    // it.
    if (TryParseNumber(text, d)) {
        std::string canonical = NormalizeValue(fkFloat, text);
        double again = 0;
        Require(TryParseNumber(canonical, again) || TryParseInteger(canonical, i) ||
                canonical.find('e') != std::string::npos);
    }
    TryParseBool(text, b);
    // The range is half open: 0 passes, 1 traps.
    if (TryParseTime(text, t)) Require(t >= 0 && t < 1);
    for (int order = 0; order < 2; ++order)
        if (TryParseDateTimeOrder(text, order, dt, hasTime)) {
            // The canonical text parses back to the same second.
            TIEDateTime back = 0;
            bool backTime = false;
            Require(TryParseDateTime(FormatDateTime(dt), back, backTime));
            // Compared as text and not as dt against back, so a difference too small for the text
            // to show is accepted.
            Require(FormatDateTime(back) == FormatDateTime(dt));
        }
    for (int kind = 0; kind < kFieldKindCount; ++kind)
        NormalizeValue(static_cast<TIEFieldKind>(kind), text);
    TIEColumn column("c", KindFromSqlType(text));
    SqlTypeName(column);
    Require(IsIdentifier(SanitizeIdentifier(text, "CAMPO_1")));
}

// Two columns take what each line offers: "x;y;z" drops z, and "x" leaves the second cell unset.
void Table(std::string_view text) {
    TIETable table;
    table.AddColumn("a");
    table.AddColumn("b");
    for (const std::string& line : SplitText(text, '\n')) {
        TIEStringArray cells = SplitText(line, ';');
        TIERow& row = table.AddRow();
        for (int c = 0; c < 2 && c < static_cast<int>(cells.size()); ++c)
            row.SetValue(c, cells[c]);
    }
    InferKinds(table);
    MeasureColumns(table, false);
    AssignFieldNames(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeText(bytes, "fuzz.txt");
    Require(IsValidUtf8(text));
    Require(IsValidUtf8(DecodeEntities(text)));
    Require(IsValidUtf8(HtmlToText(text)));
    Require(IsValidUtf8(CollapseSpaces(text)));
    Require(IsValidUtf8(FromCp1252(bytes)));
    Require(IsValidUtf8(ConvertCodePage(bytes, "CP850", "UTF-8")));
    Require(IsValidUtf8(ConvertCodePage(bytes, "UTF-16LE", "UTF-8")));
    // The results from here on are dropped: these calls are run for crashes alone.
    ToCp1252(bytes);
    XmlEscapeAttr(text);
    HtmlEscape(text);
    SplitList(text);
    // The third argument runs from 0 to 6 with the input's length: 5 bytes give 5, 7 bytes give 0.
    PosText("ab", text, static_cast<int>(size % 7));
    NormalizeLineEnds(text);
    std::string rest;
    bool am = false, pm = false;
    StripAmPm(text, rest, am, pm);
    // Raw bytes, not the decoded text, so these routines also meet invalid UTF-8. The views point
    // into bytes, which outlives both calls.
    Values(std::string_view(bytes).substr(0, 64));
    Table(std::string_view(bytes).substr(0, 4096));
    return 0;
}
