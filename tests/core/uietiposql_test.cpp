/*
 * Checks how column kinds turn into SQL type names and back, the names shown to the user, and the
 * canonical text of a value for its kind. The two directions are not symmetrical: a kind has one
 * SQL name, while many SQL names, in any case and with a size in brackets, lead to the same kind.
 */
#include "core/uietiposql.h"

#include <gtest/gtest.h>

TEST(SqlTypes, KindToTypeAndBack) {
    TIEColumn col("c", fkText);
    // The size of a text is held between 1 and 255: 0 gives 1, 300 gives 255, and 20 stays.
    col.Size = 0;
    EXPECT_EQ(SqlTypeName(col), "VARCHAR(1)");
    col.Size = 300;
    EXPECT_EQ(SqlTypeName(col), "VARCHAR(255)");
    col.Size = 20;
    EXPECT_EQ(SqlTypeName(col), "VARCHAR(20)");
    const std::pair<TIEFieldKind, const char*> types[] = {
        {fkMemo, "TEXT"},    {fkInteger, "INTEGER"}, {fkLargeInt, "BIGINT"},   {fkFloat, "DOUBLE"},
        {fkBool, "BOOLEAN"}, {fkDate, "DATE"},       {fkDateTime, "DATETIME"}, {fkTime, "TIME"},
    };
    for (auto [kind, name] : types) {
        col.Kind = kind;
        EXPECT_EQ(SqlTypeName(col), name);
        EXPECT_EQ(KindFromSqlType(name), kind) << name;
    }
    // Types are recognised by parts of their name: "POINT" ends up an integer because it contains
    // INT. Names that match nothing, such as "BLOB", and the empty one become text.
    const std::pair<const char*, TIEFieldKind> back[] = {
        {"", fkText},
        {" bigint ", fkLargeInt},
        {"boolean", fkBool},
        {"TIMESTAMP", fkDateTime},
        {"POINT", fkInteger},
        {"smallint", fkInteger},
        {"varchar(20)", fkText},
        {"Text", fkMemo},
        {"numeric(10,2)", fkFloat},
        {"real", fkFloat},
        {"SMALLMONEY", fkFloat},
        {"BLOB", fkText},
        {"CHAR(3)", fkText},
        {"date", fkDate},
        {"time", fkTime},
    };
    for (auto [name, kind] : back)
        EXPECT_EQ(KindFromSqlType(name), kind) << name;
}

TEST(KindShortName, Names) {
    const std::pair<TIEFieldKind, const char*> names[] = {
        {fkInteger, "numero"}, {fkLargeInt, "numero"}, {fkFloat, "numero"},
        {fkBool, "logico"},    {fkDate, "fecha"},      {fkDateTime, "fecha y hora"},
        {fkTime, "hora"},      {fkText, "texto"},      {fkMemo, "texto"},
    };
    for (auto [kind, name] : names)
        EXPECT_EQ(KindShortName(kind), name);
}

TEST(NormalizeValue, CanonicalTexts) {
    struct Case {
        TIEFieldKind kind;
        const char* text;
        const char* expected;
    } cases[] = {
        {fkInteger, " +42 ", "42"},
        {fkLargeInt, "-9223372036854775808", "-9223372036854775808"},
        {fkInteger, "007", "007"},
        {fkFloat, "1.234,56", "1234.56"},
        {fkFloat, "12", "12"},
        {fkFloat, "-,5", "-0.5"},
        {fkFloat, "0,1000000000000000055511", "0.1"},
        {fkFloat, "123456789,123456789", "123456789.123457"},
        {fkFloat, "1,0", "1"},
        {fkFloat, "-0,0", "0"},
        {fkFloat, "abc", "abc"},
        {fkBool, "Sí", "1"},
        {fkBool, "falso", "0"},
        {fkBool, "quizá", "quizá"},
        {fkDate, "31/12/2023", "2023-12-31"},
        {fkDate, "31/12/2023 10:00", "2023-12-31"},
        {fkDateTime, "31/12/2023 7:05 pm", "2023-12-31 19:05:00"},
        {fkDateTime, "2023-12-31", "2023-12-31 00:00:00"},
        {fkDate, "12/31/2023", "12/31/2023"},
        {fkTime, "7:05 PM", "19:05:00"},
        {fkTime, "", ""},
        {fkText, " tal cual ", " tal cual "},
        {fkMemo, "a\nb", "a\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeValue(c.kind, c.text), c.expected) << c.text;
}
