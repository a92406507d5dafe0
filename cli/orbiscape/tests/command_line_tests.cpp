/*
 * Checks the parsers shared by the commands: times, picture sizes, single numbers and lists of
 * numbers. Each is given texts it must accept, with the values expected, and near misses it must
 * refuse. For times, a refusal must also leave the caller's variable as it was.
 */
#include "cli/orbiscape/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, ReadsTheOneTimeSyntaxAndNothingElse) {
    // A fixed value stands for the present, so "now" can be checked without the clock.
    constexpr std::int64_t kNow = 1800000000;
    // Both forms cover the same span, from the start of year 0 (-62167219200) to the end of year
    // 9999 (253402300799); one second further either way is refused. Refused texts leave out the
    // seconds, which are then not compared.
    struct Case {
        const char* text;
        bool ok;
        std::int64_t seconds = 0;
    } cases[] = {
        {"2000-03-21T12:00:00Z", true, 953640000},
        {"2000-03-21T12:00:00", true, 953640000},
        {"2000-03-21T12:00Z", true, 953640000},
        {"2000-03-21T12:00", true, 953640000},
        {"2000-03-21T12:34:56", true, 953642096},
        {"1970-01-01T00:00:00Z", true, 0},
        {"1969-12-31T23:59:59Z", true, -1},
        {"2000-02-29T00:00:00Z", true, 951782400},
        {"2100-12-31T23:59:59Z", true, 4133980799},
        {"9999-12-31T23:59:59", true, 253402300799},
        {"0000-01-01T00:00", true, -62167219200},
        {"now", true, kNow},
        {"953640000", true, 953640000},
        {"0", true, 0},
        {"-1", true, -1},
        {"253402300799", true, 253402300799},
        {"253402300800", false},  // beyond what the calendar form can name
        {"-62167219201", false},
        {"99999999999999999999", false},
        {"1900-02-29T00:00:00Z", false},  // not a leap year
        {"2001-02-29T00:00:00Z", false},
        {"2000-04-31T00:00:00Z", false},
        {"2000-00-10T00:00:00Z", false},
        {"2000-13-10T00:00:00Z", false},
        {"2000-03-21T24:00:00Z", false},
        {"2000-03-21T12:60:00Z", false},
        {"2000-03-21T12:00:60Z", false},
        {"2000-03-21 12:00:00Z", false},
        {"2000-03-21T12:00:00Zx", false},
        {"2000-03-21T12:00:00ZZ", false},
        {"2000-03-21T12Z", false},
        {"2000-03-21T12:00:0", false},
        {"2000-03-21", false},
        {" 2000-03-21T12:00:00Z", false},
        {"2000-3-21T12:00:00Z ", false},
        {"+200-03-21T12:00:00Z", false},
        {"2000-03-21T1:00:00Z", false},
        {"+5", false},
        {"12.5", false},
        {"-", false},
        {"Now", false},
        {"now ", false},
        {"Z", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // No case expects 12345, so finding it afterwards proves that a refused text wrote
        // nothing.
        std::int64_t seconds = 12345;
        ASSERT_EQ(parseTime(c.text, kNow, seconds), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(seconds, c.ok ? c.seconds : 12345) << c.text;
    }
}

TEST(CommandLine, ReadsSizesAndNumberLists) {
    // No valid size is negative, so the checks below show that both were written.
    std::int32_t w = -1, h = -1;
    EXPECT_TRUE(parseSize("1920x1080", w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // Zero and 65536 lie outside the range. Signs, spaces, exponents and trailing text are refused
    // as well.
    for (const char* bad : {"1920", "1920x", "x1080", "0x10", "10x0", "65536x10", "19 20x10", "10x10x", "-5x10",
                            "1e3x10", " 10x10", "10x 10"})
        EXPECT_FALSE(parseSize(bad, w, h)) << bad;

    double values[4] = {};
    // Unlike sizes, these numbers may have a sign, a fraction or an exponent: 3e2 is 300.
    EXPECT_TRUE(parseNumberList("0.1,-2,3e2,4", values, 4));
    EXPECT_DOUBLE_EQ(values[2], 300);
    EXPECT_DOUBLE_EQ(values[1], -2);
    // The count must match exactly, so three or five values fail where four are wanted. Infinity
    // and NaN are refused too.
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,,3,4", "1,2,3,x", "1,2,3,inf", "1,2,3,nan", ""})
        EXPECT_FALSE(parseNumberList(bad, values, 4)) << bad;
    double number = 0;
    EXPECT_FALSE(parseNumber("1.5x", number));
    EXPECT_TRUE(parseNumber("-0.25", number));
    // Exact comparison works because -0.25 has an exact binary form.
    EXPECT_EQ(number, -0.25);
}
