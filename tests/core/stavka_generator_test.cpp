// The generator of STAVKA.DBF from the rate history CSV, checked through the table it writes.
#include "stavka_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "recording_sink.h"

namespace tolv {
namespace {

using testing::TempDir;

// The CSV opens with a UTF-8 byte-order mark and mixes CRLF and LF endings, comment lines, a blank
// line and an empty sources field, and parsing is expected to accept them all. Each record ends
// the day before the next row's d_on: 2012-03-01 gives 2012-02-29 because 2012 is a leap year. The
// last record ends on the verified_through date.
TEST(StavkaGenerator, SpansRunToTheNextChangeAndTheLastToVerifiedThrough)
{
    std::istringstream csv(
        "\xEF\xBB\xBF# Rates\r\n"
        "# verified_through: 2013-12-31\r\n"
        "d_on,rate,confidence,sources\n"
        "2012-01-01,45,one-source,\n"
        "2012-03-01,30.5,two-sources,http://a;http://b\n"
        "\n"
        "2013-01-01,9.75,one-source,\n");
    const stavka::RateHistory history = stavka::ParseRateHistory(csv);
    TempDir dir;
    stavka::WriteStavkaTable(history, dir.file("out/STAVKA.DBF"));
    auto table = RateTable::Open(dir.file("out"));
    // Three data rows give three records, and the blank line adds none.
    ASSERT_EQ(table->RecordCount(), 3);
    // The record's text is expected without the leading blank that CodeFieldText pads 45 with.
    EXPECT_EQ(table->Record(0).codeText, "45.00");
    EXPECT_EQ(table->Record(0).dOff, EncodeDate(2012, 2, 29));
    EXPECT_EQ(table->Record(1).dOn, EncodeDate(2012, 3, 1));
    EXPECT_EQ(table->Record(1).dOff, EncodeDate(2012, 12, 31));
    EXPECT_EQ(*table->Record(1).code, 30.5);
    EXPECT_EQ(table->Record(2).dOff, EncodeDate(2013, 12, 31));
    EXPECT_EQ(*table->Record(2).code, 9.75);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/STAVKA.dbf")));
}

// The code field holds six characters with two decimals, right-aligned with blanks: 9.75 becomes "
// 9.75". 999.99 fills all six places, while 1000 would need seven ("1000.00"), so it is refused
// with GeneratorError.
TEST(StavkaGenerator, CodeFieldIsN62)
{
    EXPECT_EQ(stavka::CodeFieldText(45), " 45.00");
    EXPECT_EQ(stavka::CodeFieldText(9.75), "  9.75");
    EXPECT_EQ(stavka::CodeFieldText(999.99), "999.99");
    EXPECT_THROW(stavka::CodeFieldText(1000), stavka::GeneratorError);
}

// Each parameter is a whole CSV text that ParseRateHistory must reject by throwing GeneratorError.
class StavkaGeneratorBadInput : public ::testing::TestWithParam<const char*> {};

TEST_P(StavkaGeneratorBadInput, IsRefused)
{
    std::istringstream csv(GetParam());
    EXPECT_THROW(stavka::ParseRateHistory(csv), stavka::GeneratorError);
}

// The cases show that dates must strictly ascend, and that verified_through may not fall before
// the last d_on, since the last span ends there. Tests are named Case0, Case1 and so on by index,
// because the CSV texts cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Csv, StavkaGeneratorBadInput,
    ::testing::Values(
        "d_on,rate\n2012-01-01,45\n",                                                 // no verified_through
        "# verified_through: 2013-01-01\n2012-01-01,45\n",                            // no header
        "# verified_through: 2013-01-01\nd_on,rate\n",                                // no rows
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-30,45\n",                 // no such day
        "# verified_through: 2013-01-01\nd_on,rate\n01.02.2012,45\n",                 // wrong date form
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-01,45\n2012-01-01,40\n",  // descending
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-01,45\n2012-02-01,40\n",  // repeated day
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-01,-1\n",                 // negative
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-01,4;5\n",                // not a number
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-01,\n",                   // blank rate
        "# verified_through: 2013-01-01\nd_on,rate\n2012-02-01\n",                    // no rate column
        "# verified_through: 2011-12-31\nd_on,rate\n2012-02-01,45\n",                 // before the last d_on
        "# verified_through: 2013-13-01\nd_on,rate\n2012-02-01,45\n"),                // bad verified_through
    [](const ::testing::TestParamInfo<const char*>& row) { return "Case" + std::to_string(row.index); });

// The rate CSV is read from the path in the TOLV_RATES_CSV macro and written under
// kRateTableFileName, so opening the folder finds it under the name the table expects. There must
// be one record per CSV row.
TEST(StavkaGenerator, BundledRatesGenerate)
{
    std::ifstream csv(TOLV_RATES_CSV);
    ASSERT_TRUE(csv) << TOLV_RATES_CSV;
    const stavka::RateHistory history = stavka::ParseRateHistory(csv);
    TempDir dir;
    stavka::WriteStavkaTable(history, dir.file(kRateTableFileName));
    auto table = RateTable::Open(dir.path());
    EXPECT_EQ(table->RecordCount(), static_cast<int>(history.rows.size()));
    RecordingSink sink;
    double rate = 0;
    // Get_StavkaREF looks up the rate in force on a day: 1 January 2012 falls in the 45 span and
    // 20 August 2012 in the 30.5 span. Neither lookup may leave a message in the sink.
    EXPECT_TRUE(Get_StavkaREF(*table, EncodeDate(2012, 1, 1), rate, sink));
    EXPECT_EQ(rate, 45);
    EXPECT_TRUE(Get_StavkaREF(*table, EncodeDate(2012, 8, 20), rate, sink));
    EXPECT_EQ(rate, 30.5);
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace tolv
