/*
 * Checks the amount helpers against fixed tables. It covers RoundAmount's rounding at a 0.4999
 * threshold and its resetting of the process formats, and ParseNumber and ParseAmount reading text
 * with the process decimal separator in extended precision. It also covers FormatAmount's display
 * of rounded, huge and non-finite values, TrimBlanks, and the CommaToPoint filter with its caret.
 * Tests that read or set the separator hold a ScopedFormats, because both the tests and
 * RoundAmount change the process-wide FormatSettings. Exact equality is used throughout, so each
 * expected value is the precise double or long double the code must give.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/amounts.h"
#include "core/formats.h"

namespace tolv {
namespace {

// Default FormatSettings with only the decimal separator chosen, the one field ParseNumber and
// FormatAmount are tested against.
FormatSettings WithSeparator(char separator)
{
    FormatSettings f;
    f.DecimalSeparator = separator;
    return f;
}

// ---- RoundAmount ----------------------------------------------------------------------

TEST(RoundAmountThreshold, LiteralIsTheExtendedValueNearest04999)
{
    // The byte check only has meaning for the 64-bit-significand x87 format; with any other long
    // double the build stops here instead of the test failing.
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended precision expected");
    const long double threshold = 0.4999L;
    // Zero-filled so that any padding past the value is defined; only the ten value bytes are
    // compared with the fixed table.
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &threshold, sizeof threshold);
    const unsigned char expected[10] = {0x6A, 0xDE, 0x71, 0x8A, 0x8E, 0xE4, 0xF2, 0xFF, 0xFD, 0x3F};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
}

// One row of a RoundAmount table; expected is compared exactly, not within a tolerance.
struct RoundCase {
    double x;
    int digits;
    double expected;
};

class RoundAmountTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundAmountTable, Rounds)
{
    const RoundCase& c = GetParam();
    // RoundAmount overwrites the process formats on each call, so the guard puts back those in
    // force before.
    ScopedFormats keep;
    EXPECT_EQ(RoundAmount(c.x, c.digits), c.expected) << c.x << " to " << c.digits;
}

INSTANTIATE_TEST_SUITE_P(
    TwoDecimals, RoundAmountTable,
    ::testing::Values(
        RoundCase{2.345, 2, 2.35}, RoundCase{1.2349, 2, 1.23}, RoundCase{1.23499, 2, 1.23},
        RoundCase{1.234995, 2, 1.23},
        // 0.49995 of a cent is above the 0.4999 threshold
        RoundCase{1.2349995, 2, 1.24}, RoundCase{-1.2349995, 2, -1.24}, RoundCase{0.005, 2, 0.01},
        RoundCase{0.00499, 2, 0.0}, RoundCase{31.666666666666668, 2, 31.67}, RoundCase{1000, 2, 1000},
        RoundCase{-2.345, 2, -2.35}, RoundCase{0.0, 2, 0.0}, RoundCase{123456789.125, 2, 123456789.13},
        // extended precision keeps the scaled value of the largest doubles finite
        RoundCase{1e300, 2, 1e300}, RoundCase{DBL_MAX, 2, DBL_MAX}, RoundCase{-DBL_MAX, 0, -DBL_MAX}));

// With no decimals the fraction itself meets the threshold: 7.65 has 0.65 and becomes 8, 0.4 stays
// 0, and -2.5 becomes -3 because the sign is set apart before rounding.
INSTANTIATE_TEST_SUITE_P(WholeUnits, RoundAmountTable,
                         ::testing::Values(RoundCase{31.666666666666668, 0, 32}, RoundCase{0.5, 0, 1},
                                           RoundCase{2.5, 0, 3}, RoundCase{7.65, 0, 8},
                                           // held just below 2.4999: the part beyond is under the threshold
                                           RoundCase{2.4999, 0, 2}, RoundCase{2.49991, 0, 3},
                                           RoundCase{-2.5, 0, -3}, RoundCase{0.4, 0, 0}));

// -0.00499 scales to -0.499, whose magnitude rounds to 0 and then takes the sign -1; the display
// still shows the result without a minus.
TEST(RoundAmount, NegativeMagnitudeRoundingToZeroGivesNegativeZero)
{
    ScopedFormats keep;
    const double r = RoundAmount(-0.00499, 2);
    EXPECT_EQ(r, 0.0);
    EXPECT_TRUE(std::signbit(r));
    EXPECT_EQ(FormatAmount(r, 2), "0.00");
}

TEST(RoundAmount, NegativeZeroInputStaysPositiveSign)
{
    ScopedFormats keep;
    const double r = RoundAmount(-0.0, 2);
    EXPECT_EQ(r, 0.0);
    EXPECT_FALSE(std::signbit(r));  // -0.0 >= 0.0, so the sign taken is +1
}

// Run with two digits and with zero digits, each time starting from a comma, a slash and a
// month-first order: whatever was in force, the call leaves the point separators and the day-first
// format.
TEST(RoundAmount, SetsTheThreeProcessFormatsOnEveryCall)
{
    FormatSettings regional;
    regional.DecimalSeparator = ',';
    regional.DateSeparator = '/';
    regional.ShortDateFormat = "mm/dd/yy";
    for (int digits : {2, 0}) {
        ScopedFormats scoped(regional);
        RoundAmount(1.5, digits);
        EXPECT_EQ(ProcessFormats().DecimalSeparator, '.');
        EXPECT_EQ(ProcessFormats().DateSeparator, '.');
        EXPECT_EQ(ProcessFormats().ShortDateFormat, "dd.mm.yyyy");
    }
}

// ---- number parse ---------------------------------------------------------------------

struct ParseCase {
    // Expected in extended precision, as ParseNumber's results are compared, so values beyond
    // double's range or precision compare exactly.
    const char* text;
    long double expected;
};

class ParseNumberAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberAccepts, Reads)
{
    ScopedFormats scoped(WithSeparator('.'));
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseNumber(c.text), c.expected) << '"' << c.text << '"';
}

// Spaces around the number are skipped, and a lone separator reads as 0. An exponent mark without
// digits, signed or not, counts as exponent 0, so 1E, 1E+ and 1e- all give 1. A zero mantissa
// stays 0 under any exponent, and 1e-4999 falls below the extended range to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberAccepts,
    ::testing::Values(ParseCase{" 12.50 ", 12.5L}, ParseCase{"-3", -3.0L}, ParseCase{"+.5", 0.5L},
                      ParseCase{"1e3", 1000.0L}, ParseCase{"1E", 1.0L}, ParseCase{"1E+", 1.0L},
                      ParseCase{".", 0.0L}, ParseCase{"5.", 5.0L}, ParseCase{".5", 0.5L},
                      ParseCase{"2.5e-1", 0.25L}, ParseCase{"  7", 7.0L}, ParseCase{"0.001", 0.001L},
                      ParseCase{"1234567.891", 1234567891.0L / 1000.0L}, ParseCase{"1e-", 1.0L},
                      ParseCase{"-0", 0.0L}, ParseCase{"0e4000", 0.0L}, ParseCase{"1e-4999", 0.0L}));

// A sign with no digits reads as zero carrying that sign, so -. must give -0.0.
TEST(ParseNumber, LoneMinusSeparatorIsNegativeZero)
{
    ScopedFormats scoped(WithSeparator('.'));
    const long double v = ParseNumber("-.");
    EXPECT_EQ(v, 0.0L);
    EXPECT_TRUE(std::signbit(v));
}

// The exponent's digits are gathered only while its value is under 500; the checks below cover
// both sides of that cap, and values beyond double but inside the extended range.
TEST(ParseNumber, ExponentStopsTakingDigitsAt500)
{
    ScopedFormats scoped(WithSeparator('.'));
    // 4999 is taken whole (499 < 500 before the last digit) and lies beyond the extended range.
    EXPECT_THROW(ParseNumber("1e4999"), ConversionError);
    // 5000: after 500 the last 0 is left over.
    EXPECT_THROW(ParseNumber("1e5000"), ConversionError);
    // Leading zeros do not count against the cap: 1e0499 is 1e499.
    EXPECT_EQ(ParseNumber("1e0499"), ParseNumber("1e499"));
    // Far beyond the double range, still within the extended one.
    const std::pair<const char*, long double> cases[] = {
        {"1e400", 1e400L}, {"1e4000", 1e4000L}, {"1e-400", 1e-400L}, {"5e-4900", 5e-4900L}};
    // Compared as a ratio narrowed to double, since the expected values cannot be doubles
    // themselves while their quotient near 1 can.
    for (const auto& [text, expected] : cases)
        EXPECT_NEAR(static_cast<double>(ParseNumber(text) / expected), 1.0, 1e-15) << text;
}

class ParseNumberRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(ParseNumberRefuses, Fails)
{
    ScopedFormats scoped(WithSeparator('.'));
    EXPECT_THROW(ParseNumber(GetParam()), ConversionError) << '"' << GetParam() << '"';
}

// Only spaces are skipped around a number, so a tab at either end is refused even though
// TrimBlanks removes tabs. Inner blanks, a second separator or sign, trailing letters, a bare
// exponent, hexadecimal, inf and nan words and non-ASCII bytes all fail.
INSTANTIATE_TEST_SUITE_P(Table, ParseNumberRefuses,
                         ::testing::Values("", "   ", "-", "+", "12,5", "1 000", "1.2.3", "12.5abc", "\t5",
                                           "5\t", "--5", "+-5", "e5", "1e5e", "1e5 5", "1x", "0x10", "inf",
                                           "nan", "\xd9\xa1", "5 ."));

// The message quotes the text as it was passed, spaces included, not the trimmed number.
TEST(ParseNumber, ErrorTextQuotesTheWholeText)
{
    ScopedFormats scoped(WithSeparator('.'));
    try {
        ParseNumber(" 12,5 ");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "' 12,5 ' is not a valid floating point value");
    }
}

// With a comma separator the point is an ordinary refused character, and a whole number reads
// either way.
TEST(ParseNumber, UsesTheProcessDecimalSeparator)
{
    ScopedFormats scoped(WithSeparator(','));
    EXPECT_EQ(ParseNumber("12,5"), 12.5L);
    EXPECT_THROW(ParseNumber("12.5"), ConversionError);
    EXPECT_EQ(ParseNumber("12"), 12.0L);
}

TEST(ParseNumber, GathersDigitsInExtendedPrecision)
{
    ScopedFormats scoped(WithSeparator('.'));
    // 2^64 - 1 needs all 64 significand bits; a double could not hold it.
    EXPECT_EQ(ParseNumber("18446744073709551615"), 18446744073709551615.0L);
    // 0.1 must equal the extended quotient 1/10, which holds more bits than the double 0.1
    // widened.
    EXPECT_EQ(ParseNumber("0.1"), 1.0L / 10.0L);
}

// ParseAmount narrows ParseNumber's result to double. Beyond DBL_MAX in either direction it throws
// OverflowError, while a value under the smallest double becomes 0 rather than an error, and
// unreadable text still throws ConversionError.
TEST(ParseAmount, BeyondTheDoubleRangeIsAnOverflow)
{
    ScopedFormats scoped(WithSeparator('.'));
    EXPECT_THROW(ParseAmount("1e400"), OverflowError);
    EXPECT_THROW(ParseAmount("-1e309"), OverflowError);
    // EXPECT_THROW does not look at the message, so the text is checked here separately.
    try {
        ParseAmount("1e400");
    } catch (const OverflowError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_EQ(ParseAmount("1.7976931348623157e308"), DBL_MAX);
    EXPECT_EQ(ParseAmount("1e-400"), 0.0);
    EXPECT_EQ(ParseAmount(" 12.50 "), 12.5);
    EXPECT_THROW(ParseAmount("abc"), ConversionError);
}

// ---- amount display -------------------------------------------------------------------

struct DisplayCase {
    double value;
    int decimals;
    const char* expected;
};

class FormatAmountTable : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(FormatAmountTable, Shows)
{
    ScopedFormats scoped(WithSeparator('.'));
    const DisplayCase& c = GetParam();
    EXPECT_EQ(FormatAmount(c.value, c.decimals), c.expected) << c.value;
}

// 0.125, held exactly, shows 0.13, so an exact half goes up. A negative that shows as zero loses
// its minus, as -0.004 and -0.0 give 0.00. 99.996 and 9.999 carry into a new leading digit, and
// 1e17 prints all of its integer digits.
INSTANTIATE_TEST_SUITE_P(
    TwoDecimals, FormatAmountTable,
    ::testing::Values(DisplayCase{1234567.891, 2, "1234567.89"}, DisplayCase{0.125, 2, "0.13"},
                      DisplayCase{-2.5, 2, "-2.50"}, DisplayCase{7, 2, "7.00"}, DisplayCase{0.0, 2, "0.00"},
                      DisplayCase{-0.0, 2, "0.00"}, DisplayCase{-0.004, 2, "0.00"},
                      DisplayCase{-0.005, 2, "-0.01"}, DisplayCase{0.005, 2, "0.01"},
                      DisplayCase{1e17, 2, "100000000000000000.00"}, DisplayCase{0.1, 2, "0.10"},
                      DisplayCase{99.996, 2, "100.00"}, DisplayCase{9.999, 2, "10.00"},
                      DisplayCase{1e-300, 2, "0.00"}, DisplayCase{5e-324, 2, "0.00"},
                      // 2.675 is held as 2.67499999999999982236431605997495353221893310546875,
                      // which at 18 digits is 2.67499999999999982 and so rounds down
                      DisplayCase{2.675, 2, "2.67"},
                      // 1.005 is held as 1.00499999999999989341858963598497...
                      DisplayCase{1.005, 2, "1.00"}, DisplayCase{31.67, 2, "31.67"}));

// With no decimals no separator is written: -2.5 shows -3, -0.4 shows 0 without its minus, and
// 999999.5 carries to 1000000.
INSTANTIATE_TEST_SUITE_P(WholeUnits, FormatAmountTable,
                         ::testing::Values(DisplayCase{2.5, 0, "3"}, DisplayCase{-2.5, 0, "-3"},
                                           DisplayCase{0.4, 0, "0"}, DisplayCase{-0.4, 0, "0"},
                                           DisplayCase{1234.49, 0, "1234"}, DisplayCase{0.0, 0, "0"},
                                           DisplayCase{-0.0, 0, "0"}, DisplayCase{0.5, 0, "1"},
                                           DisplayCase{999999.5, 0, "1000000"}));

// Our choice for magnitudes of 10^18 and more: every integer digit, beyond the
// eighteenth significant one as zeros.
INSTANTIATE_TEST_SUITE_P(Huge, FormatAmountTable,
                         ::testing::Values(DisplayCase{1e18, 2, "1000000000000000000.00"},
                                           DisplayCase{-1e18, 0, "-1000000000000000000"},
                                           DisplayCase{123456789012345678901.0, 0, "123456789012345684000"}));

// Infinities and NaN show as upper-case words with no separator or decimals, so no formats guard
// is held.
TEST(FormatAmount, NonFiniteValuesShowAsText)
{
    EXPECT_EQ(FormatAmount(std::numeric_limits<double>::infinity(), 2), "INF");
    EXPECT_EQ(FormatAmount(-std::numeric_limits<double>::infinity(), 2), "-INF");
    EXPECT_EQ(FormatAmount(std::numeric_limits<double>::quiet_NaN(), 0), "NAN");
}

// DBL_MAX has 309 integer digits, so with the separator and two decimals the text is 312
// characters; its first 18 characters are the value's leading digits.
TEST(FormatAmount, LargestDoubleShowsAllItsDigits)
{
    const std::string text = FormatAmount(DBL_MAX, 2);
    ASSERT_EQ(text.size(), 309U + 3U);
    EXPECT_EQ(text.substr(0, 18), "179769313486231571");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

// The comma stands in the output too, for zero and for a negative shown as zero, and 12.5 with no
// decimals rounds up to 13.
TEST(FormatAmount, UsesTheProcessDecimalSeparator)
{
    ScopedFormats scoped(WithSeparator(','));
    EXPECT_EQ(FormatAmount(12.5, 2), "12,50");
    EXPECT_EQ(FormatAmount(0.0, 2), "0,00");
    EXPECT_EQ(FormatAmount(-0.004, 2), "0,00");
    EXPECT_EQ(FormatAmount(12.5, 0), "13");
}

TEST(FormatAmount, RoundAmountThenDisplayAgree)
{
    ScopedFormats keep;
    // RoundAmount sets "." itself, so the display that follows uses it.
    ProcessFormats().DecimalSeparator = ',';
    // 1.2349995 rounds up to 1.24, its 0.49995 of a cent passing 0.4999, and so shows as 1.24
    // rather than the 1.23 that displaying the unrounded value would give.
    const double r = RoundAmount(1.2349995, 2);
    EXPECT_EQ(FormatAmount(r, 2), "1.24");
}

// ---- blanks and the comma filter -------------------------------------------------------

TEST(TrimBlanks, RemovesControlCharactersAndSpacesAtBothEnds)
{
    // Control bytes such as tab, CR, LF, 0x01 and 0x1f are removed from both ends, as well as
    // spaces; blanks inside the text stay, and all-blank text becomes empty.
    EXPECT_EQ(TrimBlanks(" \t12 5\r\n"), "12 5");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks(""), "");
    EXPECT_EQ(TrimBlanks("\x01x\x1f"), "x");
    EXPECT_EQ(TrimBlanks("\xc2\xa0x"), "\xc2\xa0x");  // a no-break space is not a blank
}

// One filter case: changed says whether any comma was found, and expected and caret, the character
// position just after the first comma replaced, are checked only when it is true.
struct FilterCase {
    const char* text;
    bool changed;
    const char* expected;
    int caret;
};

class CommaToPointTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CommaToPointTable, Filters)
{
    const FilterCase& c = GetParam();
    const CommaFilterOutcome out = CommaToPoint(c.text);
    EXPECT_EQ(out.changed, c.changed) << '"' << c.text << '"';
    if (c.changed) {
        EXPECT_EQ(out.text, c.expected);
        EXPECT_EQ(out.caret, c.caret);
    }
}

// Each comma becomes a point and the caret goes just after the first one, so "1,2,3" gives 2 and "
// ,," gives 2 as well. Text without a comma, empty or blank text included, is reported unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, CommaToPointTable,
    ::testing::Values(FilterCase{"12,", true, "12.", 3},      // typing a comma after 12
                      FilterCase{"1,2,3", true, "1.2.3", 2},  // paste: caret after the first point
                      FilterCase{", ", true, ". ", 1}, FilterCase{"   ", false, "", 0},
                      FilterCase{"", false, "", 0}, FilterCase{"12.5", false, "", 0},
                      FilterCase{",", true, ".", 1}, FilterCase{" ,,", true, " ..", 2},
                      FilterCase{"a,b 1.2,", true, "a.b 1.2.", 2},
                      // the caret counts characters, not bytes: "ЖЖ," is 5 bytes, 3 characters
                      FilterCase{"\xd0\x96\xd0\x96,", true, "\xd0\x96\xd0\x96.", 3},
                      // a character outside the basic plane takes two positions in the field
                      FilterCase{"\xf0\x9f\x98\x80,1", true, "\xf0\x9f\x98\x80.1", 3}));

}  // namespace
}  // namespace tolv
