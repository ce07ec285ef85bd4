/*
 * Tests the rate table read from a DBF file and the two queries built on it. Get_StavkaREF finds
 * the rate in force on one day, and Get_ListStavkaREF lists the records whose D_ON falls within a
 * span. Each test writes a fixture table into a fresh TempDir and opens it through OpenTable or
 * the start-up path. It then checks the query result, the messages a RecordingSink collected, and
 * the cursor, filter and condition left on the table. Later groups cover cursor moves, condition
 * filtering, field and display reading, that opening never writes the file and holds it
 * exclusively within and across processes, and how each broken table is reported at start-up.
 */
#include "core/rate_table.h"
#include "core/rate_queries.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf_fixture.h"
#include "recording_sink.h"

namespace tolv {
namespace {

using testing::FixtureField;
using testing::FixtureRecord;
using testing::PatchBytes;
using testing::ReadFileBytes;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteDbfTable;
using testing::WriteRateTable;

// Writes `records` under the rate table's file name in `dir` and opens it, so every test starts
// from a table built just for it. Open is given the folder, not the file path.
std::unique_ptr<RateTable> OpenTable(const TempDir& dir, const std::vector<FixtureRecord>& records)
{
    WriteRateTable(dir.file(kRateTableFileName), records);
    return RateTable::Open(dir.path());
}

// ---- Get_StavkaREF ------------------------------------------------------------------------

// Spans with a gap in January 2014, an overlap in April 2014, a blank D_OFF, a blank CODE and
// a deleted record.
std::vector<FixtureRecord> QueryRates()
{
    // Each record gives D_ON and D_OFF as yyyymmdd texts, then the CODE text, and an optional flag
    // for a deleted record. The spans are: 30 for 01.01–14.03.2013; 27 for 15.03–31.12.2013; 25
    // for 01.02–30.06.2014, overlapped by 23.50 for 01.04–15.04.2014; 20 from 01.07.2014 with no
    // end; a 2015 record with no rate; and a deleted 99 for 2016. Six records are visible.
    return {
        {"20140201", "20140630", "25.00"},
        {"20130101", "20130314", "30.00"},
        {"20130315", "20131231", "27.00"},
        {"20140401", "20140415", "23.50"},
        {"20140701", "", "20.00"},
        {"20150101", "20151231", ""},
        {"20160101", "20161231", "99.00", true},
    };
}

// One day to query and the outcome expected. Found compares `rate`. NoRate expects the no-rate
// message for that day. ReadError expects the read message followed by a reason. `rate` is only
// read for Found.
struct StavkaCase {
    const char* name;
    int y, m, d;
    enum { Found, NoRate, ReadError } outcome;
    double rate;
};

class GetStavkaREFTest : public ::testing::TestWithParam<StavkaCase> {};

TEST_P(GetStavkaREFTest, FindsTheRateInForceOrReports)
{
    const StavkaCase& c = GetParam();
    TempDir dir;
    auto table = OpenTable(dir, QueryRates());
    RecordingSink sink;
    // -7 is a value that no record holds. This lets the failing branches check that a query that
    // fails leaves `rate` untouched.
    double rate = -7;
    // Success comes back only as the return value and `rate`. Each failure is reported as exactly
    // one Error message in the sink.
    const bool found = Get_StavkaREF(*table, EncodeDate(c.y, c.m, c.d), rate, sink);
    switch (c.outcome) {
        case StavkaCase::Found:
            EXPECT_TRUE(found);
            EXPECT_DOUBLE_EQ(rate, c.rate);
            EXPECT_TRUE(sink.messages.empty());
            break;
        case StavkaCase::NoRate:
            EXPECT_FALSE(found);
            EXPECT_EQ(rate, -7);
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
            // The no-rate message is the fixed prefix followed by the day in the process date
            // format, so it is compared exactly. The read-error message is checked only for its
            // prefix and for some reason text after it.
            EXPECT_EQ(sink.messages[0].second,
                      std::string(kNoRateMessage) + FormatDate(EncodeDate(c.y, c.m, c.d)));
            break;
        case StavkaCase::ReadError:
            EXPECT_FALSE(found);
            EXPECT_EQ(rate, -7);
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
            // rfind with position 0 can only match at the start, so comparing the result with 0 is
            // a starts-with test.
            EXPECT_EQ(sink.messages[0].second.rfind(kRateReadMessage, 0), 0u);
            EXPECT_GT(sink.messages[0].second.size(), std::string(kRateReadMessage).size());
            break;
    }
}

// 14.03.2013 is the last day for 30 and 15.03 the first for 27. 01.04 and 15.04.2014 lie in both
// the 25 and 23.50 spans, and the later-starting 23.50 wins. 16.04 is back to 25. The 20 record
// with blank D_OFF is never found. The blank-CODE record matches 10.06.2015 and fails as a read
// error, not as a missing rate. The deleted 2016 record is invisible.
INSTANTIATE_TEST_SUITE_P(
    Days, GetStavkaREFTest,
    ::testing::Values(StavkaCase{"FirstDayOfSpan", 2013, 1, 1, StavkaCase::Found, 30},
                      StavkaCase{"LastDayOfSpan", 2013, 3, 14, StavkaCase::Found, 30},
                      StavkaCase{"NextSpanStarts", 2013, 3, 15, StavkaCase::Found, 27},
                      StavkaCase{"BeforeFirst", 2012, 12, 31, StavkaCase::NoRate, 0},
                      StavkaCase{"InGap", 2014, 1, 15, StavkaCase::NoRate, 0},
                      StavkaCase{"OverlapStartLaterWins", 2014, 4, 1, StavkaCase::Found, 23.5},
                      StavkaCase{"OverlapEndLaterWins", 2014, 4, 15, StavkaCase::Found, 23.5},
                      StavkaCase{"AfterOverlap", 2014, 4, 16, StavkaCase::Found, 25},
                      StavkaCase{"BlankDOffNeverFound", 2014, 7, 1, StavkaCase::NoRate, 0},
                      StavkaCase{"BlankDOffLaterDay", 2014, 12, 31, StavkaCase::NoRate, 0},
                      StavkaCase{"BlankCode", 2015, 6, 10, StavkaCase::ReadError, 0},
                      StavkaCase{"DeletedRecord", 2016, 6, 10, StavkaCase::NoRate, 0},
                      StavkaCase{"AfterLast", 2017, 1, 1, StavkaCase::NoRate, 0}),
    [](const ::testing::TestParamInfo<StavkaCase>& row) { return std::string(row.param.name); });

// After a successful query the table keeps the InForceOn condition for that day and stays
// filtered.
TEST(GetStavkaREF, SetsItsConditionAndEndsOnTheFoundRecord)
{
    TempDir dir;
    auto table = OpenTable(dir, QueryRates());
    RecordingSink sink;
    double rate = 0;
    ASSERT_TRUE(Get_StavkaREF(*table, EncodeDate(2013, 3, 15), rate, sink));
    EXPECT_EQ(table->Condition(), RateCondition{InForceOn{EncodeDate(2013, 3, 15)}});
    EXPECT_TRUE(table->Filtered());
    // Eof is true while the found record is still current. The cursor test below shows the same
    // for Next and Last on a last record.
    EXPECT_TRUE(table->Eof());

    // Switching the filter off keeps that record current and the condition stored.
    table->SetFiltered(false);
    EXPECT_FALSE(table->Filtered());
    EXPECT_EQ(table->Condition(), RateCondition{InForceOn{EncodeDate(2013, 3, 15)}});
    // Unfiltered, six records are visible in D_ON order. The 27 record of 15.03.2013 comes second,
    // after 30's 01.01.2013, hence index 1.
    EXPECT_EQ(table->RecordCount(), 6);
    EXPECT_EQ(table->CurrentIndex(), 1);
    EXPECT_DOUBLE_EQ(table->FieldAsFloat("CODE"), 27);
}

// A blank D_ON reads as day 0, below every real date. Its record therefore counts as in force on
// any day up to its D_OFF: 01.06.1990 lies before 31.12.2012 and finds 10.
TEST(GetStavkaREF, BlankDOnCountsAsInForceFromBeforeAnyDay)
{
    TempDir dir;
    auto table = OpenTable(dir, {{"20130101", "20131231", "30.00"}, {"", "20121231", "10.00"}});
    RecordingSink sink;
    double rate = 0;
    ASSERT_TRUE(Get_StavkaREF(*table, EncodeDate(1990, 6, 1), rate, sink));
    EXPECT_EQ(rate, 10);
    // It sorts before every dated record and reads as day 0.
    table->SetFiltered(false);
    // First lands on the blank-D_ON record, so it sorts before 01.01.2013. FieldAsFloat gives 0
    // for it, while Record(0) still flags the field as blank.
    table->First();
    EXPECT_EQ(table->FieldAsFloat("D_ON"), 0);
    EXPECT_TRUE(table->Record(0).dOnBlank);
}

// ---- Get_ListStavkaREF --------------------------------------------------------------------

std::vector<FixtureRecord> ListRates()
{
    // Visible in D_ON order: 30 on 01.01.2013; 27 and 26, both on 15.03.2013; 25 on 01.06.2013.
    // The 99 record is deleted, which leaves four visible records.
    return {
        {"20130101", "20130314", "30.00"},       {"20130315", "20130531", "27.00"},
        {"20130315", "20130531", "26.00"},  // same D_ON: both listed, file order kept
        {"20130401", "20130531", "99.00", true}, {"20130601", "20131231", "25.00"},
    };
}

struct ListCase {
    const char* name;
    const char* from;
    const char* to;
    // Expected CODE values, in order, of the records listed.
    std::vector<double> rates;  // empty: the list stays absent
};

// Reads fixed positions of a yyyymmdd text and passes year, month and day to EncodeDate. For
// example, "20130315" gives 2013, 3, 15. The text must have at least eight digits.
Date Dtos(const char* text)
{
    const std::string s(text);
    return EncodeDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)));
}

class GetListStavkaREFTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(GetListStavkaREFTest, ListsTheChangesInTheSpan)
{
    const ListCase& c = GetParam();
    TempDir dir;
    auto table = OpenTable(dir, ListRates());
    RecordingSink sink;
    // A RateList starts absent. The query creates it only once it has a record to put in it.
    RateList list;
    Get_ListStavkaREF(*table, Dtos(c.from), Dtos(c.to), list, sink);
    EXPECT_TRUE(sink.messages.empty());
    // Even when nothing is listed, the query leaves a StartsWithin condition for the span on the
    // table.
    EXPECT_EQ(table->Condition(), (RateCondition{StartsWithin{Dtos(c.from), Dtos(c.to)}}));
    if (c.rates.empty()) {
        EXPECT_FALSE(list.has_value());
        return;
    }
    ASSERT_TRUE(list.has_value());
    std::vector<double> rates;
    for (const TRateRec& r : *list)
        rates.push_back(r.Rate);
    EXPECT_EQ(rates, c.rates);
}

// The 01.01–15.03.2013 span includes a D_ON at both of its ends and gives 30, 27 and 26. The
// 02.01–14.03 span holds no D_ON although 30 is in force throughout, so only start days count. The
// 16.03–31.05 span covers only the deleted 99's start. A span whose start comes after its end
// selects nothing.
INSTANTIATE_TEST_SUITE_P(Spans, GetListStavkaREFTest,
                         ::testing::Values(ListCase{"BothEndsIncluded", "20130101", "20130315", {30, 27, 26}},
                                           ListCase{"OneDaySpan", "20130601", "20130601", {25}},
                                           ListCase{"OneDayWithEqualDOn", "20130315", "20130315", {27, 26}},
                                           ListCase{"NoDOnInSpan", "20130102", "20130314", {}},
                                           ListCase{"DeletedNotListed", "20130316", "20130531", {}},
                                           ListCase{"FromAfterTo", "20131231", "20130101", {}},
                                           ListCase{"Whole", "19000101", "20991231", {30, 27, 26, 25}}),
                         [](const ::testing::TestParamInfo<ListCase>& row) {
                             return std::string(row.param.name);
                         });

// An existing list is added to, not replaced. The seeded record with DateOn 1 and Rate 2 stays
// first. Then 27, 26 and 25 follow with their D_ON as day counts. 30 is left out because
// 01.01.2013 lies before 01.03.
TEST(GetListStavkaREF, GivesTheDayCountsAndAppendsToAnExistingList)
{
    TempDir dir;
    auto table = OpenTable(dir, ListRates());
    RecordingSink sink;
    RateList list = std::vector<TRateRec>{{1, 2}};
    Get_ListStavkaREF(*table, EncodeDate(2013, 3, 1), EncodeDate(2013, 6, 1), list, sink);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0].DateOn, 1);
    EXPECT_EQ((*list)[1].DateOn, EncodeDate(2013, 3, 15));
    EXPECT_EQ((*list)[3].DateOn, EncodeDate(2013, 6, 1));
    EXPECT_EQ((*list)[3].Rate, 25);
}

// The second record has a blank CODE. The query stops there with one list message. It keeps the 30
// record read before it and leaves out both the half-read record and the 25 record after it.
TEST(GetListStavkaREF, StopsAtAnUnreadableRecordKeepingTheCompleteOnes)
{
    TempDir dir;
    auto table = OpenTable(
        dir,
        {{"20130101", "20130131", "30.00"}, {"20130201", "20130228", ""}, {"20130301", "20130331", "25.00"}});
    RecordingSink sink;
    RateList list;
    Get_ListStavkaREF(*table, EncodeDate(2013, 1, 1), EncodeDate(2013, 12, 31), list, sink);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);  // the half-read record is not listed
    EXPECT_EQ((*list)[0].Rate, 30);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
    EXPECT_EQ(sink.messages[0].second.rfind(kRateListMessage, 0), 0u);
    EXPECT_GT(sink.messages[0].second.size(), std::string(kRateListMessage).size());

    // Failing on the first record leaves the list absent.
    RateList none;
    // A span of only 01.02.2013 meets the broken record first. Nothing is listed, so the list
    // stays absent, and the sink now holds a second message.
    Get_ListStavkaREF(*table, EncodeDate(2013, 2, 1), EncodeDate(2013, 2, 1), none, sink);
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(sink.messages.size(), 2u);
}

// ---- the data set -------------------------------------------------------------------------

TEST(RateTableCursor, MovesWithDataSetSemantics)
{
    TempDir dir;
    auto table = OpenTable(dir, ListRates());  // 4 visible records
    int changes = 0;
    // The observer runs on every cursor move. The eight moves below each count, even the two that
    // stay in place.
    table->SetObserver([&] { ++changes; });
    ASSERT_EQ(table->RecordCount(), 4);

    table->First();
    EXPECT_TRUE(table->Bof());
    EXPECT_FALSE(table->Eof());
    EXPECT_EQ(table->CurrentIndex(), 0);
    // Prior at the first record and Next at the last do not move, but they still notify and set
    // Bof or Eof.
    table->Prior();  // at the first record: stays, Bof
    EXPECT_EQ(table->CurrentIndex(), 0);
    EXPECT_TRUE(table->Bof());
    table->Next();
    EXPECT_EQ(table->CurrentIndex(), 1);
    EXPECT_FALSE(table->Bof());
    EXPECT_FALSE(table->Eof());

    table->Last();  // Last sets Eof, as the data set's Last does
    EXPECT_EQ(table->CurrentIndex(), 3);
    EXPECT_TRUE(table->Eof());
    EXPECT_FALSE(table->Bof());
    table->Prior();
    EXPECT_EQ(table->CurrentIndex(), 2);
    EXPECT_FALSE(table->Eof());
    table->Next();
    EXPECT_FALSE(table->Eof());
    table->Next();  // at the last record: stays, Eof
    EXPECT_EQ(table->CurrentIndex(), 3);
    EXPECT_TRUE(table->Eof());
    // Field names match regardless of case: "code" reads the CODE field.
    EXPECT_DOUBLE_EQ(table->FieldAsFloat("code"), 25);

    table->MoveTo(1);
    EXPECT_EQ(table->CurrentIndex(), 1);
    // Eight moves: First, Prior, Next, Last, Prior, Next, Next and MoveTo.
    EXPECT_EQ(changes, 8);
}

// A condition that no record meets leaves no current record. The index is -1 with both Bof and Eof
// set, Last changes nothing, and reading a field throws TableError.
TEST(RateTableCursor, EmptyFilteredSetHasNoCurrentRecord)
{
    TempDir dir;
    auto table = OpenTable(dir, ListRates());
    table->SetCondition(StartsWithin{EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 1)});
    table->SetFiltered(true);
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_TRUE(table->Bof());
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->CurrentIndex(), -1);
    table->Last();
    EXPECT_TRUE(table->Bof());
    EXPECT_TRUE(table->Eof());
    EXPECT_THROW(table->FieldAsFloat("CODE"), TableError);
    // With no current record, switching the filter off goes to the first record.
    table->SetFiltered(false);
    EXPECT_EQ(table->CurrentIndex(), 0);
    EXPECT_EQ(table->RecordCount(), 4);
}

struct ConditionCase {
    const char* name;
    RateCondition condition;
    std::vector<double> rates;  // of the visible records, in order
};

class RateTableConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(RateTableConditionTest, SelectsTheRecords)
{
    TempDir dir;
    auto table = OpenTable(dir, ListRates());
    table->SetCondition(GetParam().condition);
    table->SetFiltered(true);
    std::vector<double> rates;
    for (int i = 0; i < table->RecordCount(); ++i)
        rates.push_back(*table->Record(i).code);
    EXPECT_EQ(rates, GetParam().rates);
}

// ListRates: 30 from 01.01.2013 to 14.03.2013; 27 and 26 from 15.03.2013 to 31.05.2013; a
// deleted 99 from 01.04.2013; 25 from 01.06.2013 to 31.12.2013.
INSTANTIATE_TEST_SUITE_P(
    Conditions, RateTableConditionTest,
    ::testing::Values(
        ConditionCase{"AnyRecord", AnyRecord{}, {30, 27, 26, 25}},
        ConditionCase{"StartsOnOneDay", StartsWithin{Dtos("20130315"), Dtos("20130315")}, {27, 26}},
        ConditionCase{"StartsBefore", StartsWithin{Dtos("19000101"), Dtos("20130314")}, {30}},
        ConditionCase{"StartsAfter", StartsWithin{Dtos("20130316"), Dtos("20991231")}, {25}},
        ConditionCase{"StartsWithinEmptySpan", StartsWithin{Dtos("20130601"), Dtos("20130101")}, {}},
        ConditionCase{"InForceOnFirstDay", InForceOn{Dtos("20130315")}, {27, 26}},
        ConditionCase{"InForceOnLastDay", InForceOn{Dtos("20130314")}, {30}},
        ConditionCase{"InForceBesideADeletedRecord", InForceOn{Dtos("20130415")}, {27, 26}},
        ConditionCase{"InForceOnTheTablesLastDay", InForceOn{Dtos("20131231")}, {25}},
        ConditionCase{"InForceBeforeTheTable", InForceOn{Dtos("20121231")}, {}},
        ConditionCase{"InForceAfterTheTable", InForceOn{Dtos("20140101")}, {}},
        // A day with no calendar date compares below every record.
        ConditionCase{"InForceOnNoCalendarDay", InForceOn{3e6}, {}},
        ConditionCase{"StartsUpToNoCalendarDay", StartsWithin{Dtos("19000101"), 3e6}, {}}),
    [](const ::testing::TestParamInfo<ConditionCase>& row) { return std::string(row.param.name); });

// Blank D_ON and D_OFF both read as 30.12.1899. So the all-blank 10 record is in force only on
// that day, and the 11 record from it to 31.12.2012. The 12 record, with a blank D_OFF, ends
// before it starts and is never found. StartsWithin treats the blank D_ON the same way, so a span
// ending 29.12.1899 selects nothing.
TEST(RateTableCondition, BlankDatesCompareAs30December1899)
{
    TempDir dir;
    auto table = OpenTable(dir, {{"", "", "10.00"}, {"", "20121231", "11.00"}, {"20130101", "", "12.00"}});
    // The filter is switched off first, so that SetCondition only stores the condition. Switching
    // the filter back on then applies it.
    auto rates = [&](const RateCondition& condition) {
        table->SetFiltered(false);
        table->SetCondition(condition);
        table->SetFiltered(true);
        std::vector<double> visible;
        for (int i = 0; i < table->RecordCount(); ++i)
            visible.push_back(*table->Record(i).code);
        return visible;
    };
    EXPECT_EQ(rates(InForceOn{EncodeDate(1899, 12, 30)}), (std::vector<double>{10, 11}));
    EXPECT_EQ(rates(InForceOn{EncodeDate(1899, 12, 31)}), (std::vector<double>{11}));
    EXPECT_EQ(rates(InForceOn{EncodeDate(2013, 1, 1)}), (std::vector<double>{}));
    EXPECT_EQ(rates(StartsWithin{EncodeDate(1899, 12, 30), EncodeDate(1899, 12, 30)}),
              (std::vector<double>{10, 11}));
    EXPECT_EQ(rates(StartsWithin{EncodeDate(1, 1, 1), EncodeDate(1899, 12, 29)}), (std::vector<double>{}));
}

// Storing a condition while unfiltered neither notifies nor moves the cursor; the one change
// counted is Last's. Once the filter is on, a new condition applies at once, notifies once and
// makes the first record current.
TEST(RateTableCondition, AppliesAtOnceOnlyWhileTheFilterIsOn)
{
    TempDir dir;
    auto table = OpenTable(dir, ListRates());
    int changes = 0;
    table->SetObserver([&] { ++changes; });
    table->Last();
    table->SetCondition(InForceOn{Dtos("20130315")});  // stored only
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(table->CurrentIndex(), 3);

    table->SetFiltered(true);
    // Only the 27 and 26 records are in force on 15.03.2013.
    EXPECT_EQ(table->RecordCount(), 2);
    table->Next();
    changes = 0;
    table->SetCondition(StartsWithin{Dtos("20130101"), Dtos("20131231")});  // applied, first current
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(table->CurrentIndex(), 0);
    EXPECT_TRUE(table->Bof());
}

// D_ON and D_OFF read as day counts, and EncodeDate puts 01.01.2013 at 41275. Unknown field names
// throw TableError in both FieldAsFloat and DisplayText. Record accepts only indexes below
// RecordCount, so index 4 throws with four records visible.
TEST(RateTableFields, ReadsDatesAsDayCountsAndRejectsUnknownFields)
{
    TempDir dir;
    auto table = OpenTable(dir, ListRates());
    table->First();
    EXPECT_EQ(table->FieldAsFloat("D_ON"), EncodeDate(2013, 1, 1));
    EXPECT_EQ(table->FieldAsFloat("D_OFF"), EncodeDate(2013, 3, 14));
    EXPECT_EQ(table->FieldAsFloat("D_ON"), 41275);
    EXPECT_THROW(table->FieldAsFloat("RATE"), TableError);
    EXPECT_THROW(table->DisplayText(0, "RATE"), TableError);
    EXPECT_THROW(table->Record(4), TableError);
}

// Blank fields show as empty text. Dates follow the process short date format and date separator,
// and numbers the decimal separator, with trailing zeros dropped: 30.50 shows as 30.5 and 45.00 as
// 45.
TEST(RateTableFields, DisplayTextsFollowTheProcessFormats)
{
    TempDir dir;
    auto table = OpenTable(dir, {{"20130315", "", "30.50"}, {"20140101", "20141231", "45.00"}, {"", "", ""}});
    ScopedFormats formats(FormatSettings{'.', '.', "dd.mm.yyyy"});
    // The blank D_ON sorts first.
    EXPECT_EQ(table->DisplayText(0, "D_ON"), "");
    EXPECT_EQ(table->DisplayText(0, "CODE"), "");
    EXPECT_EQ(table->DisplayText(1, "D_ON"), "15.03.2013");
    EXPECT_EQ(table->DisplayText(1, "D_OFF"), "");
    EXPECT_EQ(table->DisplayText(1, "CODE"), "30.5");
    EXPECT_EQ(table->DisplayText(2, "CODE"), "45");
    EXPECT_EQ(table->DisplayText(2, "D_OFF"), "31.12.2014");

    // The texts are built on each call, so changing ProcessFormats afterwards changes what the
    // same records show.
    ProcessFormats() = FormatSettings{',', '/', "mm/dd/yyyy"};
    EXPECT_EQ(table->DisplayText(1, "CODE"), "30,5");
    EXPECT_EQ(table->DisplayText(1, "D_ON"), "03/15/2013");
}

// Records are sorted by D_ON in a stable order. The two 01.01.2013 records keep their file order
// (1, then 2), the two 01.06 records likewise (3, then 4), and the deleted 2.00 record of 01.03 is
// left out.
TEST(RateTableOpen, OrdersByDOnKeepingFileOrderForEqualKeys)
{
    TempDir dir;
    auto table = OpenTable(dir, {{"20130601", "20130630", "3.00"},
                                 {"20130101", "20130131", "1.00"},
                                 {"20130601", "20130630", "4.00"},
                                 {"20130301", "20130331", "2.00", true},
                                 {"20130101", "20130131", "2.00"}});
    std::vector<double> rates;
    for (int i = 0; i < table->RecordCount(); ++i)
        rates.push_back(*table->Record(i).code);
    EXPECT_EQ(rates, (std::vector<double>{1, 2, 3, 4}));
}

// With a locale whose decimal separator is a comma, 30.50 in the file still reads as 30.5. The
// query also finds it without a message.
TEST(RateTableOpen, NumbersReadRightUnderARussianLocale)
{
    // setlocale's returned text may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8"))
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    TempDir dir;
    double rate = 0;
    RecordingSink sink;
    std::unique_ptr<RateTable> table;
    // The locale is restored on every path, including when opening or the query throws, so later
    // tests run under the saved locale.
    try {
        table = OpenTable(dir, {{"20120815", "20120911", "30.50"}});
        Get_StavkaREF(*table, EncodeDate(2012, 9, 1), rate, sink);
    } catch (...) {
        std::setlocale(LC_ALL, saved.c_str());
        throw;
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(rate, 30.5);
    EXPECT_TRUE(sink.messages.empty());
}

// ---- the file stays untouched and exclusive -----------------------------------------------

TEST(RateTableOpen, NeverWritesTheFile)
{
    // Runs a found and a failing rate query, a list query and cursor moves. Once the table is
    // destroyed, both the mtime and the bytes must be unchanged.
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteRateTable(path, QueryRates());
    // An old mtime, so that any write would show.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    const std::string before = ReadFileBytes(path);
    {
        auto table = RateTable::Open(dir.path());
        RecordingSink sink;
        double rate = 0;
        Get_StavkaREF(*table, EncodeDate(2013, 3, 15), rate, sink);
        Get_StavkaREF(*table, EncodeDate(2015, 6, 1), rate, sink);
        RateList list;
        Get_ListStavkaREF(*table, EncodeDate(2013, 1, 1), EncodeDate(2016, 12, 31), list, sink);
        table->SetFiltered(false);
        table->Last();
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(ReadFileBytes(path), before);
}

// Opening takes a lock held for the table's lifetime. A second Open in the same process throws,
// and the start-up path turns that into one open message and nullptr. Start-up is handed the
// program path dir/tolv and uses the table in its folder.
TEST(RateTableOpen, SecondOpenInTheSameProcessFails)
{
    TempDir dir;
    auto first = OpenTable(dir, QueryRates());
    EXPECT_THROW(RateTable::Open(dir.path()), TableError);
    RecordingSink sink;
    EXPECT_EQ(OpenRateTableAtStartup(dir.file("tolv"), sink), nullptr);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].second.rfind(kTableOpenMessage, 0), 0u);
    first.reset();
    EXPECT_NE(RateTable::Open(dir.path()), nullptr);  // the lock goes with the table
}

// Returns 1 if the folder's table opens and 0 if Open throws TableError, a number small enough to
// come back from a child process. The opened table is released at once.
int TryOpen(const std::string& folder)
{
    try {
        RateTable::Open(folder);
        return 1;  // opened
    } catch (const TableError&) {
        return 0;  // refused
    }
}

// Another process is refused while this one holds the table, and succeeds once it is released. The
// lock therefore reaches across processes.
TEST(RateTableOpen, SecondProgramCannotOpenWhileTheFirstHoldsIt)
{
    TempDir dir;
    auto first = OpenTable(dir, QueryRates());
    const std::string folder = dir.path();
    EXPECT_EQ(RunInChild([&] { return TryOpen(folder); }), 0);
    first.reset();
    EXPECT_EQ(RunInChild([&] { return TryOpen(folder); }), 1);
}

// The folder stays readable for everyone. Run as root, the child first drops to another user and
// group and returns 2 if it cannot, which fails every assertion below. A writable file opens,
// while a read-only one is refused because the table needs both read and write access.
TEST(RateTableOpen, ReadOnlyFileFailsForAnOrdinaryUser)
{
    TempDir dir;
    const std::string path = dir.file(kRateTableFileName);
    WriteRateTable(path, QueryRates());
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.path();
    auto openAsNobody = [&] {
        return RunInChild([&] {
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return 2;
            return TryOpen(folder);
        });
    };
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(openAsNobody(), 1);  // the same user opens a writable copy
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(openAsNobody(), 0);
    // The reason says what is missing although the file can be read.
    const std::string expected =
        std::string(kTableOpenMessage) + "нет права записи в файл «" + path +
        "»: справочник открывается для монопольного использования и требует права чтения "
        "и записи; разрешите запись в этот файл.";
    EXPECT_EQ(
        RunInChild([&] {
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return 2;
            RecordingSink sink;
            const bool refused = OpenRateTableAtStartup(folder + "/tolv", sink) == nullptr;
            // Gives 0 only when start-up returned no table and exactly one message equal to the
            // expected text.
            return refused && sink.messages.size() == 1 && sink.messages[0].second == expected ? 0 : 1;
        }),
        0);
}

// ---- start-up failures --------------------------------------------------------------------

using BrokenTable = testing::NamedTable;

class StartupFailureTest : public ::testing::TestWithParam<BrokenTable> {};

// Each BrokenTable makes a bad file, or none, at the table's path. Start-up must give nullptr and
// exactly one Error message made of the open prefix and a reason.
TEST_P(StartupFailureTest, ReportsAndGivesNoTable)
{
    TempDir dir;
    GetParam().make(dir.file(kRateTableFileName));
    RecordingSink sink;
    EXPECT_EQ(OpenRateTableAtStartup(dir.file("tolv"), sink), nullptr);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, MessageKind::Error);
    EXPECT_EQ(sink.messages[0].second.rfind(kTableOpenMessage, 0), 0u);
    EXPECT_GT(sink.messages[0].second.size(), std::string(kTableOpenMessage).size());
}

// Three valid records, used as the base for the truncated and patched files.
const std::vector<FixtureRecord> kThree = {
    {"20130101", "20130131", "1.00"}, {"20130201", "20130228", "2.00"}, {"20130301", "20130331", "3.00"}};

// Missing writes nothing. Folder puts a directory where the file should be. Empty makes a
// zero-byte file. Truncated cuts 20 bytes from the end. The patched cases overwrite header bytes
// at the given offsets. The last four write tables whose fields have the wrong type or lack D_ON.
INSTANTIATE_TEST_SUITE_P(
    Tables, StartupFailureTest,
    ::testing::Values(
        BrokenTable{"Missing", [](const std::string&) {}},
        BrokenTable{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        BrokenTable{"Empty", [](const std::string& p) { std::ofstream(p, std::ios::binary); }},
        BrokenTable{"Truncated",
                    [](const std::string& p) {
                        WriteRateTable(p, kThree);
                        std::filesystem::resize_file(p, std::filesystem::file_size(p) - 20);
                    }},
        BrokenTable{"RecordCountBeyondData",
                    [](const std::string& p) {
                        WriteRateTable(p, kThree);
                        PatchBytes(p, 4, {0x40, 0x42, 0x0f, 0x00});  // a million records
                    }},
        BrokenTable{"HeaderLongerThanFile",
                    [](const std::string& p) {
                        WriteRateTable(p, kThree);
                        PatchBytes(p, 8, {0xff, 0xff});
                    }},
        BrokenTable{"FieldBeyondRecord",
                    [](const std::string& p) {
                        WriteRateTable(p, kThree);
                        PatchBytes(p, 10, {0x05, 0x00});  // record length 5 for 23 bytes of fields
                    }},
        BrokenTable{"DOnNotADate",
                    [](const std::string& p) {
                        WriteDbfTable(p, {{"D_ON", 'C', 8}, {"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}},
                                      {{"20130101", "20130131", "1.00"}});
                    }},
        BrokenTable{"DOffNotADate",
                    [](const std::string& p) {
                        WriteDbfTable(p, {{"D_ON", 'D', 8}, {"D_OFF", 'N', 8}, {"CODE", 'N', 6, 2}},
                                      {{"20130101", "20130131", "1.00"}});
                    }},
        BrokenTable{"CodeNotNumeric",
                    [](const std::string& p) {
                        WriteDbfTable(p, {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}, {"CODE", 'C', 6}},
                                      {{"20130101", "20130131", "1.00"}});
                    }},
        BrokenTable{"NoDOn",
                    [](const std::string& p) {
                        WriteDbfTable(p, {{"D_OFF", 'D', 8}, {"CODE", 'N', 6, 2}}, {{"20130131", "1.00"}});
                    }}),
    [](const ::testing::TestParamInfo<BrokenTable>& row) { return std::string(row.param.name); });

// With CODE absent, the reason names that field after the open prefix.
TEST(StartupFailure, NamesTheMissingField)
{
    TempDir dir;
    WriteDbfTable(dir.file(kRateTableFileName), {{"D_ON", 'D', 8}, {"D_OFF", 'D', 8}}, {});
    RecordingSink sink;
    EXPECT_EQ(OpenRateTableAtStartup(dir.file("tolv"), sink), nullptr);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].second, std::string(kTableOpenMessage) + "в таблице нет поля CODE.");
}

TEST(Startup, OpensTheTableBesideTheProgram)
{
    TempDir dir;
    WriteRateTable(dir.file(kRateTableFileName), testing::ExampleRates());
    RecordingSink sink;
    auto table = OpenRateTableAtStartup(dir.file("tolv"), sink);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(sink.messages.empty());
    // ExampleRates gives six visible records.
    EXPECT_EQ(table->RecordCount(), 6);
}

// The start-up run by a copy of a small program placed in `folder`: what it printed.
std::string StartupFromFolder(const std::string& folder)
{
    // The probe built at TOLV_STARTUP_PROBE is copied into the folder, so the running program's
    // own path lies in the folder under test.
    const std::string probe = folder + "/probe";
    std::filesystem::copy_file(TOLV_STARTUP_PROBE, probe);
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    // The child sends its standard output into the pipe and runs the probe. 127 is its exit status
    // if exec fails.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(probe.c_str(), "probe", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end so that read reaches end of file once the child is done. It
    // then collects all output and reaps the child without looking at its status.
    close(out[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return printed;
}

// Folder names are bytes: Latin-1 and other non-UTF-8 bytes, blanks, quotes.
class ProgramFolderNameTest : public ::testing::TestWithParam<const char*> {};

// With no table, the probe prints the open message with the full path byte for byte, so the folder
// name must survive unchanged. copy_file fails by default on an existing file, so the probe is
// removed before the second run, which prints the count of six records.
TEST_P(ProgramFolderNameTest, FindsTheTableBesideTheRunningProgram)
{
    TempDir dir;
    const std::string folder = dir.file(GetParam());
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    EXPECT_EQ(StartupFromFolder(folder), std::string(kTableOpenMessage) + "файл «" + folder + "/" +
                                             kRateTableFileName + "» не найден.\n");
    std::filesystem::remove(folder + "/probe");
    WriteRateTable(folder + "/" + kRateTableFileName, testing::ExampleRates());
    EXPECT_EQ(StartupFromFolder(folder), "opened 6\n");
}

// Each name is one folder: non-UTF-8 bytes, a plain name, and one with blanks and quotes.
INSTANTIATE_TEST_SUITE_P(Names, ProgramFolderNameTest,
                         ::testing::Values("caf\xe9", "\xff\xfe", "\xd0", "plain",
                                           "with blank 'and' \"quotes\""));

}  // namespace
}  // namespace tolv
