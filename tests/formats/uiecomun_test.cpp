/*
 * Checks that the writing time comes from the SOURCE_DATE_EPOCH environment variable when that
 * holds a whole number, and from the clock otherwise. StampVariable sets or clears the variable
 * for the length of a scope, so the stamp has to be read while that object is alive. The last test
 * follows the same stamp into the first line of an exported SQL script.
 */
#include "formats/uiecomun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>

#include "formats/uiesql.h"
#include "formattest.h"

namespace {

// Sets SOURCE_DATE_EPOCH (or clears it) for one test, and puts back what was there.
class StampVariable {
public:
    explicit StampVariable(const std::optional<std::string>& value) {
        // Copied into a string at once, because a later setenv or unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) old_ = old;
        if (value)
            setenv("SOURCE_DATE_EPOCH", value->c_str(), 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }
    ~StampVariable() {
        if (old_)
            setenv("SOURCE_DATE_EPOCH", old_->c_str(), 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }

private:
    // Empty when the variable was unset on entry, so that the destructor unsets it again instead
    // of leaving an empty value.
    std::optional<std::string> old_;
};

TEST(WritingStamp, ComesFromSourceDateEpochInUtcWhenItIsAWholeNumber) {
    const StampVariable fixed("1700000000");
    EXPECT_EQ(StampTime(), std::time_t(1700000000));
    const TIEMoment m = CurrentMoment();
    EXPECT_EQ(std::tie(m.Year, m.Month, m.Day, m.Hour, m.Minute, m.Second),
              std::make_tuple(2023, 11, 14, 22, 13, 20));
}

TEST(WritingStamp, IsNowWithoutAUsableSourceDateEpoch) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("abc"), std::optional<std::string>("17x"),
          std::optional<std::string>("-5")}) {
        SCOPED_TRACE(value.value_or("(unset)"));
        const StampVariable variable(value);
        // The clock is read on both sides of the call, so the test holds even if a second passes
        // in between.
        const std::time_t before = std::time(nullptr);
        const std::time_t stamp = StampTime();
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, std::time(nullptr));
    }
}

TEST(WritingStamp, IsTheDateTheScriptHeaderCarries) {
    // One second short of a day (24 * 3600 = 86400), hence 23:59:59 on 1 January 1970.
    const StampVariable fixed("86399");
    const testsupport::TempDir dir;
    const std::string script =
        formattest::ExportText<TIESqlExporter>(dir, "t.sql", *formattest::AllKindsTable());
    EXPECT_EQ(script.rfind("-- Generado por Korvane el 01/01/1970 23:59:59\r\n", 0), 0u) << script;
}

}  // namespace
