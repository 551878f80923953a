// The keyword list against the SQLite the program links: a name SQLite would
// read as a keyword is never written bare, and no plain name is quoted for
// nothing.
#include "core/uiepalabrasclave.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>

// The comparison works in both directions, so linking an SQLite with other keywords fails here
// until the list is brought in line.
TEST(SqlKeywords, AreExactlyTheKeywordsOfTheLinkedSqlite) {
    std::set<std::string> linked;
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        const char* name = nullptr;
        int size = 0;
        ASSERT_EQ(sqlite3_keyword_name(i, &name, &size), SQLITE_OK);
        // SQLite's name pointer is not zero-terminated, so the string must be built with the
        // returned size.
        linked.emplace(name, static_cast<size_t>(size));
    }
    const std::set<std::string> ours(SqlKeywords().begin(), SqlKeywords().end());
    EXPECT_EQ(ours, linked);
    // The set above hides order and duplicates. These two checks look at the list itself: it must
    // be sorted, and its size must equal that of the set, so no word appears twice.
    EXPECT_TRUE(std::is_sorted(SqlKeywords().begin(), SqlKeywords().end()));
    EXPECT_EQ(SqlKeywords().size(), ours.size());
}

TEST(SqlKeywords, EveryCaseOfAKeywordAndNothingElse) {
    for (const char* word : {"order", "SELECT", "Group", "current_timestamp", "without"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(IsSqlKeyword(word));
        // SQLite is asked about the same word, which confirms that the samples really are keywords
        // of the linked library.
        EXPECT_NE(sqlite3_keyword_check(word, static_cast<int>(std::string(word).size())), 0);
    }
    // These are near misses: one letter more, one less, or an underscore added to a keyword.
    for (const char* word : {"", "orders", "ventas", "selec", "WITHOUT_", "año"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(IsSqlKeyword(word));
    }
}

TEST(IsPlainSqlName, LettersDigitsUnderscoresButNoKeywordNorLeadingDigit) {
    // A keyword is refused in any case, yet "orders" passes. Letters means ASCII letters, so "año"
    // is not plain.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"ventas", true}, {"Fecha_Ano", true},   {"_x1", true},    {"", false},
        {"1a", false},    {"Fecha alta", false}, {"a\"b", false},  {"año", false},
        {"order", false}, {"Order", false},      {"orders", true}, {"a-b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainSqlName(c.name), c.plain);
    }
}
