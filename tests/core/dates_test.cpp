/*
 * Tests the calendar-day numbers and date texts: EncodeDate and DecodeDate convert between year,
 * month and day and a Date in which 30.12.1899 is day 0. ReadDate parses text in the order and
 * with the separator of a FormatSettings short-date pattern, placing two-digit years in a window
 * around a given current year. FormatDate, FormatDtos, DateKey and FormatShortDate render a Date,
 * ignoring any fraction. The one-argument ReadDate reads the settings from ProcessFormats(), which
 * ScopedFormats sets for a test. Most checks are parameterised tables that each feed one TEST_P.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/amounts.h"
#include "core/dates.h"
#include "core/formats.h"

namespace tolv {
namespace {

// The second character is the date separator, as the FormatShortDate table shows, so this pattern
// reads and writes "05.03.2013".
FormatSettings DayMonthYear()
{
    return FormatSettings{'.', '.', "dd.mm.yyyy"};
}

// ---- day numbers ----------------------------------------------------------------------

struct DayCase {
    int y, m, d;
    Date expected;
};

class EncodeDecode : public ::testing::TestWithParam<DayCase> {};

// Each row is checked both ways: encoding must give the number, and decoding that number must give
// back the same year, month and day.
TEST_P(EncodeDecode, RoundTrips)
{
    const DayCase& c = GetParam();
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.expected);
    int y = 0, m = 0, d = 0;
    DecodeDate(c.expected, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
}

// Worked check on 1900: day 1 is 31.12.1899, so 1.1.1900 is 2, 28.2 is 60 and 1.3 is 61, because
// 29.2.1900 does not exist. Days run from -693593 (1.1.0001) to 2958465 (31.12.9999).
INSTANTIATE_TEST_SUITE_P(Table, EncodeDecode,
                         ::testing::Values(DayCase{1899, 12, 30, 0}, DayCase{1899, 12, 31, 1},
                                           DayCase{1900, 3, 1, 61}, DayCase{2013, 3, 5, 41338},
                                           DayCase{2000, 2, 29, 36585}, DayCase{1, 1, 1, -693593},
                                           DayCase{9999, 12, 31, 2958465}, DayCase{201, 5, 3, -620423}));

TEST(EncodeDate, RefusesDaysThatDoNotExist)
{
    struct Bad {
        int y, m, d;
    };
    // Covers 29 February of a non-leap year (1900 included), months 0 and 13, day 0, day 32 and
    // years outside 1 to 9999. Both the non-throwing form and the throwing form must refuse each
    // one.
    for (const Bad b :
         {Bad{2013, 2, 29}, Bad{1900, 2, 29}, Bad{2013, 4, 31}, Bad{2013, 0, 5}, Bad{2013, 13, 5},
          Bad{2013, 3, 0}, Bad{0, 1, 1}, Bad{10000, 1, 1}, Bad{2013, 1, 32}, Bad{-5, 1, 1}}) {
        Date out = 123;
        EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, out)) << b.d << '.' << b.m << '.' << b.y;
        EXPECT_EQ(out, 123);  // untouched on failure
        EXPECT_THROW(EncodeDate(b.y, b.m, b.d), ConversionError);
    }
}

TEST(DecodeDate, TimeOfDayIsIgnoredAndImpossibleValuesGiveZeros)
{
    int y = 0, m = 0, d = 0;
    // The fraction is the time of day: .75 is 18:00 on day 41338, which still decodes as the 5th.
    DecodeDate(41338.75, y, m, d);
    EXPECT_EQ(d, 5);
    DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d);
    // A NaN, a number far past 9999 and the day before 1.1.0001 all leave the sum of the three
    // outputs at zero.
    EXPECT_EQ(y + m + d, 0);
    DecodeDate(1e12, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    DecodeDate(-693594, y, m, d);
    EXPECT_EQ(y + m + d, 0);
}

// ---- date reading ---------------------------------------------------------------------

struct ReadCase {
    const char* text;
    Date expected;  // -1e9: the reading fails
};
// No valid reading can equal this value, because valid days start at -693593.
constexpr Date kFails = -1e9;

class ReadDateDayMonthYear : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDateDayMonthYear, Reads)
{
    const ReadCase& c = GetParam();
    if (c.expected == kFails)
        EXPECT_THROW(ReadDate(c.text, DayMonthYear(), 2025), ConversionError) << '"' << c.text << '"';
    else
        EXPECT_EQ(ReadDate(c.text, DayMonthYear(), 2025), c.expected) << '"' << c.text << '"';
}

// Readings may have leading blanks, single-digit fields, blanks before a separator, trailing
// blanks, one extra separator and a valid time. A tab, a letter, a second extra separator, an hour
// without minutes, hour 25, minute 60 or a five-digit year fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDateDayMonthYear,
    ::testing::Values(
        ReadCase{"05.03.2013", 41338}, ReadCase{" 5.03.2013", 41338}, ReadCase{"5.3.2013", 41338},
        ReadCase{" 5. 3.2013", 41338}, ReadCase{"05 .03 .2013", 41338},  // blanks before separators
        ReadCase{"05.03.2013  ", 41338},      // masked field: blanks after the year
        ReadCase{"05.03.2013.", 41338},       // one further separator
        ReadCase{"05.03.2013 14:30", 41338},  // time of day dropped
        ReadCase{"05.03.2013 14:30:59", 41338}, ReadCase{"05.03.2013. 7:05 ", 41338},
        ReadCase{"29.02.2012", 40968}, ReadCase{"29.02.2000", 36585},
        ReadCase{"13.03.13  ", 41346},    // two-digit year in the window
        ReadCase{"03.05.201 ", -620423},  // three digits: as written
        ReadCase{"01.01.0001", -693593}, ReadCase{"31.12.9999", 2958465}, ReadCase{"29.02.2013", kFails},
        ReadCase{"29.02.1900", kFails}, ReadCase{"31.04.2013", kFails}, ReadCase{"00.03.2013", kFails},
        ReadCase{"05.13.2013", kFails}, ReadCase{"05.00.2013", kFails}, ReadCase{"05.03.0000", kFails},
        ReadCase{"  .  .    ", kFails}, ReadCase{"", kFails}, ReadCase{"05.03.", kFails},
        ReadCase{"05.03", kFails}, ReadCase{"  .03.2013", kFails}, ReadCase{"05/03/2013", kFails},
        ReadCase{"05.03.2013x", kFails}, ReadCase{"05.03.2013..", kFails},
        ReadCase{"05.03.2013 25:00", kFails}, ReadCase{"05.03.2013 12", kFails},
        ReadCase{"05.03.2013 12:60", kFails}, ReadCase{"-5.03.2013", kFails}, ReadCase{"05.03.20130", kFails},
        ReadCase{"\t05.03.2013", kFails}, ReadCase{"05.03.99999999999", kFails}));

struct WindowCase {
    const char* text;
    int currentYear;
    int expectedYear;
};

class CenturyWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CenturyWindow, PlacesTwoDigitYears)
{
    const WindowCase& c = GetParam();
    int y = 0, m = 0, d = 0;
    // Only the year is checked after reading, because the window moves nothing else.
    DecodeDate(ReadDate(c.text, DayMonthYear(), c.currentYear), y, m, d);
    EXPECT_EQ(y, c.expectedYear) << '"' << c.text << "\" in " << c.currentYear;
}

// In 2025 the window is 1975 to 2074, so "75" gives 1975 and "74" gives 2074. From 1963 the window
// is 1913 to 2012, so "13" gives 1913.
INSTANTIATE_TEST_SUITE_P(
    Table, CenturyWindow,
    ::testing::Values(WindowCase{"01.01.13  ", 1964, 2013}, WindowCase{"01.01.13  ", 2063, 2013},
                      WindowCase{"01.01.13  ", 1963, 1913}, WindowCase{"01.01.13  ", 2064, 2113},
                      WindowCase{"01.01.13  ", 2025, 2013},
                      // [current - 50, current + 49]
                      WindowCase{"01.01.75", 2025, 1975}, WindowCase{"01.01.74", 2025, 2074},
                      WindowCase{"01.01.0", 2025, 2000}, WindowCase{"01.01.99", 2000, 1999},
                      WindowCase{"01.01.50", 2000, 1950}, WindowCase{"01.01.49", 2000, 2049},
                      // three or four digits are never moved
                      WindowCase{"01.01.013", 2025, 13}, WindowCase{"01.01.1913", 2025, 1913}));

TEST(ReadDate, FollowsTheOrderAndSeparatorOfTheShortDateFormat)
{
    // A "yy" pattern still accepts four year digits, and a text using another separator fails.
    const FormatSettings us{'.', '/', "mm/dd/yy"};
    EXPECT_EQ(ReadDate("03/05/13", us, 2025), 41338);
    EXPECT_EQ(ReadDate("3/5/2013", us, 2025), 41338);
    EXPECT_THROW(ReadDate("05.03.2013", us, 2025), ConversionError);
    EXPECT_THROW(ReadDate("13/05/2013", us, 2025), ConversionError);  // month 13

    const FormatSettings iso{'.', '-', "yyyy-mm-dd"};
    EXPECT_EQ(ReadDate("2013-03-05", iso, 2025), 41338);
    // Two digits in a "yyyy" field are still placed by the window, so "13" becomes 2013.
    EXPECT_EQ(ReadDate("13-3-5", iso, 2025), 41338);

    const FormatSettings german{',', '.', "d.m.yyyy"};
    EXPECT_EQ(ReadDate("5.3.2013", german, 2025), 41338);
}

TEST(ReadDate, ProcessWideOverloadUsesTheProcessFormats)
{
    ScopedFormats scoped(FormatSettings{'.', '/', "mm/dd/yyyy"});
    EXPECT_EQ(ReadDate("03/05/2013"), 41338);
    EXPECT_THROW(ReadDate("05.03.2013"), ConversionError);
    // The one-argument overload reads whatever ProcessFormats() holds at the call, so assigning it
    // mid-test changes the next reading.
    ProcessFormats() = DayMonthYear();
    EXPECT_EQ(ReadDate("05.03.2013"), 41338);
}

TEST(ReadDate, ErrorIsAConversionErrorNamingTheText)
{
    try {
        ReadDate("31.04.2013", DayMonthYear(), 2025);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // The message quotes the rejected text in single quotes.
        EXPECT_STREQ(e.what(), "'31.04.2013' is not a valid date");
    }
}

// ---- display --------------------------------------------------------------------------

TEST(FormatDate, IsAlwaysDayMonthYearWithPoints)
{
    // The process formats are set to month-first with slashes, so the expected day-first output
    // shows that FormatDate does not follow them.
    ScopedFormats scoped(FormatSettings{',', '/', "mm/dd/yy"});
    EXPECT_EQ(FormatDate(41338), "05.03.2013");
    EXPECT_EQ(FormatDate(41338.9), "05.03.2013");
    EXPECT_EQ(FormatDate(-620423), "03.05.0201");
    EXPECT_EQ(FormatDate(0), "30.12.1899");
    EXPECT_EQ(FormatDate(2958465), "31.12.9999");
    // FormatDtos always writes eight digits, padding the year to four, as in "02010503" for year
    // 201.
    EXPECT_EQ(FormatDtos(41338), "20130305");
    EXPECT_EQ(FormatDtos(-620423), "02010503");
    EXPECT_EQ(FormatDtos(36585), "20000229");
}

TEST(DateKey, OrdersDaysAsTheirDigitsAndPutsNoCalendarDayBelowAll)
{
    // The key is the yyyymmdd digits as one integer, so keys sort in day order. For example,
    // 1.1.0001 gives 10101.
    EXPECT_EQ(DateKey(41338), 20130305);
    EXPECT_EQ(DateKey(41338.9), 20130305);
    EXPECT_EQ(DateKey(0), 18991230);
    EXPECT_EQ(DateKey(-1), 18991229);
    EXPECT_EQ(DateKey(-693593), 10101);
    EXPECT_EQ(DateKey(2958465), 99991231);
    // Days outside the range and NaN give 0, which sorts below every valid key.
    EXPECT_EQ(DateKey(-693594), 0);
    EXPECT_EQ(DateKey(2958466), 0);
    EXPECT_EQ(DateKey(std::nan("")), 0);
}

TEST(FormatDate, ReadBackGivesTheSameDay)
{
    // The round trip covers both ends of the range and the three-digit year, which FormatDate pads
    // to "0201".
    for (Date day : {-693593.0, -620423.0, 0.0, 36585.0, 41338.0, 2958465.0})
        EXPECT_EQ(ReadDate(FormatDate(day), DayMonthYear(), 2025), day);
}

struct ShortCase {
    FormatSettings formats;
    const char* expected;
};

class FormatShortDateTable : public ::testing::TestWithParam<ShortCase> {};

TEST_P(FormatShortDateTable, Shows)
{
    // Unlike FormatDate, FormatShortDate follows the pattern's field order and digit counts.
    EXPECT_EQ(FormatShortDate(41338, GetParam().formats), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatShortDateTable,
    ::testing::Values(ShortCase{FormatSettings{'.', '.', "dd.mm.yyyy"}, "05.03.2013"},
                      ShortCase{FormatSettings{'.', '/', "mm/dd/yy"}, "03/05/13"},
                      ShortCase{FormatSettings{'.', '/', "m/d/yyyy"}, "3/5/2013"},
                      ShortCase{FormatSettings{'.', '-', "yyyy-mm-dd"}, "2013-03-05"},
                      // every other character of the pattern is written as the date separator
                      ShortCase{FormatSettings{'.', '.', "dd/mm/yyyy"}, "05.03.2013"},
                      ShortCase{FormatSettings{'.', '/', "dd.mm.yy"}, "05/03/13"}));

TEST(Today, IsAWholeDayInTheCurrentYear)
{
    const Date today = Today();
    // Today() carries no time-of-day fraction.
    EXPECT_EQ(today, std::floor(today));
    int y = 0, m = 0, d = 0;
    DecodeDate(today, y, m, d);
    EXPECT_GE(y, 2020);
    // Only differs across a New Year's midnight between the two calls.
    EXPECT_LE(CurrentYear() - y, 1);
}

}  // namespace
}  // namespace tolv
