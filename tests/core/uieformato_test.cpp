/*
 * Compares the text that Format and GroupThousands produce with fixed strings: placeholders,
 * widths, independence from the C locale and digit grouping.
 */
#include "core/uieformato.h"

#include <clocale>

#include <gtest/gtest.h>

TEST(Format, Placeholders) {
    struct Case {
        std::string got, want;
    };
    // A width is a minimum, so 123 stays whole in %2d, and the sign counts in %04d. A missing
    // argument leaves nothing, while an unknown placeholder is copied and uses up no argument: the
    // 5 goes to %d.
    const Case cases[] = {
        {Format("Leidas %d fila(s) y %d columna(s) en %.2f s.", 3, 2, 0.456),
         "Leidas 3 fila(s) y 2 columna(s) en 0.46 s."},
        {Format("   %2d. \"%s\"", 7, "Nombre"), "    7. \"Nombre\""},
        {Format("%2d|%2d", 12, 123), "12|123"},
        {Format("%02d:%02d:%02d", 9, 5, 0), "09:05:00"},
        {Format("%04d%02d", -7, 3), "-00703"},
        {Format("100%% de %s", std::string("todo")), "100% de todo"},
        {Format("%s y %s", "uno"), "uno y "},
        {Format("%q %d", 5), "%q 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, IgnoresTheCLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied, as the next setlocale may overwrite the returned text.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8")) GTEST_SKIP() << "locale es_ES.UTF-8 not installed";
    const std::string text = Format("%.2f", 1234.5);
    // Restored before the check, so later tests get the old locale back.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "1234.50");
}

TEST(GroupThousands, GroupsDigitsFromTheRight) {
    EXPECT_EQ(GroupThousands(int64_t{0}), "0");
    EXPECT_EQ(GroupThousands(int64_t{999}), "999");
    EXPECT_EQ(GroupThousands(int64_t{1000}), "1.000");
    EXPECT_EQ(GroupThousands(int64_t{-1234567}), "-1.234.567");
    EXPECT_EQ(GroupThousands(std::string("1234567"), ","), "1,234,567");
}
