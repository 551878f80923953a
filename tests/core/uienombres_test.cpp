/*
 * Checks the helpers that turn free text, such as column headings and file names, into
 * identifiers. SanitizeIdentifier cleans one name and falls back to a given one when nothing
 * usable is left; TableNameFromFile gives the same kind of result for a path, and AssignFieldNames
 * makes the names of a whole table unique.
 */
#include "core/uienombres.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SplitText, AlwaysOneMorePartThanSeparators) {
    EXPECT_EQ(SplitText("", ';'), TIEStringArray({""}));
    EXPECT_EQ(SplitText("a;;b;", ';'), TIEStringArray({"a", "", "b", ""}));
    EXPECT_EQ(SplitText("abc", ';'), TIEStringArray({"abc"}));
}

TEST(StripAccents, ReplacesAndRemoves) {
    // The ordinal signs º and ª are removed, not replaced by a letter.
    EXPECT_EQ(StripAccents("Año Único çà ÑÜ 1º 2ª"), "Ano Unico ca NU 1 2");
    EXPECT_EQ(StripAccents("naïve €"), "naïve €");  // outside the table: unchanged
    EXPECT_EQ(StripAccents("\xC3"), "\xC3");        // a cut sequence stays
}

TEST(SanitizeIdentifier, Cases) {
    struct Case {
        const char* text;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"  Año de alta  ", "X", "Ano_de_alta"},
        {"2024", "X", "C_2024"},
        {"Importe (€)", "X", "Importe"},
        {"%%%", "CAMPO_3", "CAMPO_3"},
        {"", "TABLA", "TABLA"},
        {"__a--b__", "X", "a_b"},
        {"a<b>c^d`e{f}", "X", "abcdef"},
        {"a\tb", "X", "ab"},  // control characters are dropped
        {"x@y?z[w]v\\u", "X", "x_y_z_w_v_u"},
        {"1", "X", "C_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeIdentifier(c.text, c.fallback), c.expected) << c.text;
    std::string longName(100, 'a');
    EXPECT_EQ(SanitizeIdentifier(longName, "X"), std::string(60, 'a'));
    // The text has 101 characters and gets "C_" in front because it starts with a digit. The limit
    // of 60 covers the prefix too.
    EXPECT_EQ(SanitizeIdentifier("9" + longName, "X").size(), 60u);
    EXPECT_EQ(SanitizeIdentifier("9" + longName, "X").substr(0, 3), "C_9");
}

TEST(TableNameFromFile, UsesNameWithoutFolderAndExtension) {
    EXPECT_EQ(TableNameFromFile("/datos/Ventas 2024.xlsx"), "Ventas_2024");
    EXPECT_EQ(TableNameFromFile("/datos/2024.csv"), "C_2024");
    EXPECT_EQ(TableNameFromFile("/datos/€€.csv"), "TABLA");
    EXPECT_EQ(TableNameFromFile("a.b/c"), "c");
}

TEST(AssignFieldNames, UniqueIgnoringCase) {
    TIETable t;
    // Names are compared ignoring case, and the number grows until the name is free. The third
    // "nombre" becomes nombre_3 because NOMBRE_2 is taken, and "Nombre_2" clashes with that same
    // name and becomes Nombre_2_2. The empty name and "%" take their position: CAMPO_4 and
    // CAMPO_6.
    for (const char* name : {"Nombre", "NOMBRE", "nombre", "", "Nombre_2", "%"})
        t.AddColumn(name);
    AssignFieldNames(t);
    std::vector<std::string> got;
    for (int i = 0; i < t.ColumnCount(); ++i)
        got.push_back(t.Column(i).FieldName);
    EXPECT_EQ(got, (std::vector<std::string>{"Nombre", "NOMBRE_2", "nombre_3", "CAMPO_4",
                                             "Nombre_2_2", "CAMPO_6"}));
}
