// Regular expressions of the filters and the search: what matches (anchors,
// classes, accents, case), the message for a pattern that does not compile,
// and a pattern that backtracks without end stopped by the time limit, also
// inside a query.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/uieregex.h"
#include "storesupport.h"

namespace {

// The message of the EIEError that run raises; "" when it raises none.
std::string MessageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const EIEError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(RegexPattern, MatchesAnywhereCaseBlind) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"ana", "Mariana", true},              // anywhere in the text
        {"^ana", "Mariana", false},            // anchors
        {"^mar", "Mariana", true},             //
        {"ana$", "Mariana López", false},      //
        {"^\\d{4}-\\d{2}$", "2024-01", true},  // classes
        {"^\\d{4}-\\d{2}$", "2024-1", false},  //
        {"[[:alpha:]]+\\s\\w+", "López Díaz", true},
        {"ÁVILA", "ávila", true},          // case beyond ASCII
        {"^ávila$", "Avila", false},       // accents are letters of their own
        {"\\p{Nd}", "sin cifras", false},  // a Unicode property
        {"^\\p{Nd}+$", "١٢", true},        // digits of any script
        {"^.{5}$", "ñandú", true},         // a dot is a character, not a byte
        {"(?-i)Ana", "ana", false},        // case asked for in the pattern
        {"a|b", "xbx", true},
        {"^$", "", true},
        {"\\.", "a.b", true},
        {"\\.", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        RegexPattern regex(c.pattern);
        EXPECT_EQ(regex.Matches(c.text), c.matches);
        EXPECT_EQ(regex.Matches(c.text), c.matches);  // once more with the same state
    }
}

TEST(RegexPattern, BadPatternsSayWhatIsWrong) {
    struct Case {
        const char* pattern;
        const char* reason;
    } cases[] = {
        {"(ab", "los paréntesis no están emparejados"},
        {"ab)", "los paréntesis no están emparejados"},
        {"[ab", "falta el corchete de cierre"},
        {"[a-", "un rango de caracteres incorrecto"},
        {"a{3,1}", "una repetición {n,m} incorrecta"},
        {"[z-a]", "un rango de caracteres incorrecto"},
        {"\\p{NoExiste}", "una propiedad Unicode incorrecta"},
        {"*a", "la sintaxis no es correcta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string message = MessageOf([&] { RegexPattern regex(c.pattern); });
        EXPECT_EQ(message.rfind(std::string("La expresión regular \"") + c.pattern +
                                    "\" no es válida: " + c.reason,
                                0),
                  0u)
            << message;
    }
}

namespace {

// Nested repetitions over a text that almost matches: the engine would try
// every way of cutting 40 letters before giving up.
const char* const kPathological = "^(a+)+$";
const std::string kAlmost = std::string(40, 'a') + "!";

}  // namespace

TEST(RegexPattern, BacktrackingWithoutEndIsStopped) {
    RegexPattern regex(kPathological);
    EXPECT_TRUE(regex.Matches("aaaa"));
    const std::string message = MessageOf([&] { regex.Matches(kAlmost); });
    EXPECT_NE(message.find("tarda demasiado"), std::string::npos) << message;
    // The same pattern still works after being stopped.
    EXPECT_FALSE(regex.Matches("b"));
}

TEST_F(StoreTest, AStoppedPatternEndsTheQueryWithItsMessage) {
    store->ExecSQL("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('aaa'), ('" + kAlmost + "')");
    TIEFiltroColumna filter{"x", ofCoincide, kPathological, "", fkText};
    const std::string message = MessageOf([&] { store->CountFiltered("t", "", {filter}); });
    EXPECT_NE(message.find("tarda demasiado"), std::string::npos) << message;
    // The connection goes on: another pattern over the same rows.
    EXPECT_EQ(store->CountFiltered("t", "", {{"x", ofCoincide, "^a{3}$", "", fkText}}), 1);
}
