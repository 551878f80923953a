// The parsers and canonical texts must not follow the C locale: under a
// decimal-comma locale they give exactly what they give under "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "core/uienumtexto.h"
#include "core/uieparseo.h"
#include "core/uietiposql.h"

namespace {

struct Results {
    std::vector<std::string> texts;
    bool operator==(const Results&) const = default;
};

// Collects the results in a fixed order, which the indexes in the test depend on: the seven
// numbers take 0 to 6, the integer 7, and the normalised values start at 8.
Results RunParsers() {
    Results r;
    const char* numbers[] = {"1,5", "1.5", "1.234,56", "-.5", "3.000", "1e5", "12"};
    for (const char* n : numbers) {
        double v = 0;
        bool ok = TryParseNumber(n, v);
        // A refusal is recorded as "!", so a text that is accepted under one locale and refused
        // under the other also shows as a difference.
        r.texts.push_back(std::string(n) + (ok ? "=" + FloatText(v) : "!"));
    }
    int64_t i = 0;
    r.texts.push_back(TryParseInteger("-42", i) ? std::to_string(i) : "!");
    const std::pair<TIEFieldKind, const char*> values[] = {
        {fkFloat, "1.234,5"},
        {fkFloat, "0,1"},
        {fkFloat, "123456789,123456789"},
        {fkInteger, "+7"},
        {fkDateTime, "31/12/2023 7:05 PM"},
        {fkTime, "10:30:15.250Z"},
        {fkBool, "sí"},
    };
    for (auto [kind, text] : values)
        r.texts.push_back(NormalizeValue(kind, text));
    return r;
}

}  // namespace

TEST(Locale, DecimalCommaLocaleChangesNothing) {
    // This run must come before setlocale, while the program is still in the "C" locale it started
    // with.
    const Results plain = RunParsers();
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8"))
        GTEST_SKIP()
            << "the es_ES.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
    char probe[16];
    // Without this probe the test could pass under a locale that doesn't use the decimal comma,
    // and would then prove nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale should write a decimal comma";
    const Results spanish = RunParsers();
    // The locale belongs to the whole process, so it is put back before the checks and before
    // other tests run.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(spanish.texts, plain.texts);
    // Fixed expectations, because two equal runs could both be wrong.
    EXPECT_EQ(plain.texts[0], "1,5=1.5");
    EXPECT_EQ(plain.texts[8], "1234.5");
}
