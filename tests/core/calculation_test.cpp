/*
 * Checks the penalty calculation against a rate file written to a temporary folder. CalcPenalty
 * gives one period's penalty, and BuildTimeline gives the points (dates, payments, rate changes,
 * outstanding amount) and whether the rule of 1 January 2012 applies. BuildPeriods gives the day
 * spans between points, FillResultTable and BuildResultTable give the shown rows and total in each
 * edition, and RunCalculation gives the whole run with its messages and outcome. A RecordingSink
 * collects each message with its kind, so texts and order are compared exactly. Inputs are built
 * as the window holds them: dates as dd.mm.yyyy text, payment dates padded with spaces, amounts as
 * text.
 */
#include "core/calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/amounts.h"
#include "core/dates.h"
#include "core/formats.h"
#include "core/rate_queries.h"
#include "dbf_fixture.h"
#include "recording_sink.h"

namespace tolv {
namespace {

using testing::ExampleRates;
using testing::FixtureRecord;
using testing::TempDir;
using testing::WriteRateTable;

using Row = std::vector<std::string>;
using Messages = std::vector<std::pair<MessageKind, std::string>>;

// The texts RunCalculation sends to the sink, kept whole so that each case compares them exactly,
// kind and order included.
const std::string kNoDateObl =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. не указана дата возникновения налогового обязательства!";
const std::string kBadDateObl =
    "ВНИМАНИЕ: расчет пеней выполнить невозможно, т.к. дата возникновения налогового обязательства указана "
    "неверно!";
const std::string kNoDateCalc =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. не указана дата расчета пеней!";
const std::string kBadDateCalc =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. дата расчета пеней указана неверно!";
const std::string kDateCalcBeforeDateObl =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. дата расчета пеней меньше даты возникновения налогового "
    "обязательства!";
const std::string kBadSumObl =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. сумма налогового обязательства не указана либо указана "
    "неверно!";
const std::string kNegativeSumObl =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. сумма налогового обязательства указана неверно!";
const std::string kNoObligation =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. налогового обязательство отсутствует!";
const std::string kEarlyPayments =
    "ВНИМАНИЕ: среди уплаченных платежей есть платежи, дата уплаты которых меньше даты возникновения "
    "налогового "
    "обязательства. Такие платежи не будут учтены при расчете пеней!";
// Ends with a space: the run appends the day it found no rate for, as in kNoRate + "20.06.2010".
const std::string kNoRate = "Расчет пеней будет прерван, т.к. не определена ставка рефинансирования на дату ";

// A failure thrown during the run reaches the sink as its exception text wrapped in this sentence,
// for example "Floating point overflow".
std::string RunFailed(const std::string& failure)
{
    return "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. возникла ошибка <<" + failure + ">> !";
}

// Reads a test date with default FormatSettings, so that it does not depend on the process formats
// a test has set.
Date D(const char* text)
{
    return ReadDate(text, FormatSettings{}, 2024);
}

// A payment row as the payments list shows it.
PaymentRow Pay(const std::string& date, const std::string& amount)
{
    // The date carries three leading spaces that the calculation must read past; the amount stays
    // text, so its reading is part of each run.
    return {"   " + date, amount};
}

// All four fields stay text as typed, so empty, partly filled or malformed values reach the
// calculation just as a user could leave them.
CalculationInput Input(std::string dateObl, std::string dateCalc, std::string sumObl,
                       std::vector<PaymentRow> payments = {})
{
    return {std::move(dateObl), std::move(dateCalc), std::move(sumObl), std::move(payments)};
}

// A row of the current edition: the start date indented by four spaces, then end, days, rate, base
// and penalty, and a fixed currency column that the 2014 edition's rows do not have.
Row CurrentRow(const char* beg, const char* end, const char* days, const char* rate, const char* base,
               const char* penalty)
{
    return {std::string("    ") + beg, end, days, rate, base, penalty, "933\\BYN"};
}

// A rate table on disk, opened as the program opens it; the process-wide formats are those
// the program sets, and put back afterwards.
class Rates {
public:
    // Writes the records as the rate file in a fresh temporary folder and opens that folder as the
    // program does; without records, ExampleRates is used.
    explicit Rates(const std::vector<FixtureRecord>& records = ExampleRates())
    {
        WriteRateTable(dir_.file(kRateTableFileName), records);
        table_ = RateTable::Open(dir_.path());
    }
    RateTable& table() { return *table_; }

private:
    // Declared first, so the program's own formats are in force before the table opens and are put
    // back only after the table and folder are gone, members being destroyed in reverse order.
    ScopedFormats formats_{FormatSettings{}};
    TempDir dir_;
    // Destroyed before dir_, so the table never outlives its folder.
    std::unique_ptr<RateTable> table_;
};

// One expected timeline point. base is the outstanding amount before that point's own payment: in
// example A the 10.03.2013 point pays 400 yet still carries 1000, and 600 appears at the next
// point.
struct ExpectedPoint {
    const char* date;
    bool isPayment;
    bool isRateChange;
    double paid;
    double rate;
    double base;
};

void ExpectPoints(const EventList& events, const std::vector<ExpectedPoint>& expected)
{
    // Asserted first, so a count mismatch stops before indexing; SCOPED_TRACE adds the index and
    // date to each failure.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i) + " " + expected[i].date);
        EXPECT_EQ(events[i].EvDate, D(expected[i].date));
        EXPECT_EQ(events[i].IsPayment, expected[i].isPayment);
        EXPECT_EQ(events[i].IsRateChange, expected[i].isRateChange);
        EXPECT_EQ(events[i].PaidSum, expected[i].paid);
        EXPECT_EQ(events[i].Rate, expected[i].rate);
        EXPECT_EQ(events[i].Base, expected[i].base);
    }
}

// ---------------------------------------------------------------------------------------
// The penalty of one period.

TEST(CalcPenaltyTest, DaysTimesBaseTimesRateOver36000)
{
    // 38 days on 1000 at 30 gives 38 * 1000 * 30 / 36000 = 31.666..., example A's first period; 4
    // * 600 * 30 / 36000 is exactly 2.
    EXPECT_EQ(CalcPenalty(38, 1000, 30), 31.666666666666668);
    EXPECT_EQ(CalcPenalty(4, 600, 30), 2.0);
    EXPECT_EQ(CalcPenalty(1, 1000, 27), 0.75);
}

TEST(CalcPenaltyTest, BeyondTheDoubleRangeIsAnOverflow)
{
    // 36500 days on 1e308 at 30 come to about 3.04e309 after the division, beyond DBL_MAX.
    EXPECT_THROW(CalcPenalty(36500, 1e308, 30), OverflowError);
    // The product leaves the double range on the way but the quotient fits: no failure.
    EXPECT_DOUBLE_EQ(CalcPenalty(360, 1e308, 100), 1e308);
}

// ---------------------------------------------------------------------------------------
// The worked examples: points and result rows.

TEST(WorkedExampleTest, ARuleAppliesFromDateObl)
{
    Rates rates;
    RecordingSink sink;
    // A 2013 obligation: the rule applies from DateObl, the payment of 10.03 lowers the base only
    // from the next point, and the rate change of 15.03.2013 becomes a point with rate 27.
    const auto tl = BuildTimeline(Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400.00")}),
                                  rates.table(), sink);
    ASSERT_TRUE(tl);
    EXPECT_TRUE(sink.messages.empty());
    ExpectPoints(tl->events, {
                                 {"01.02.2013", false, false, 0, 30, 1000},
                                 {"10.03.2013", true, false, 400, 30, 1000},
                                 {"15.03.2013", false, true, 0, 27, 600},
                                 {"31.03.2013", false, false, 0, 27, 600},
                             });
    EXPECT_TRUE(tl->ruleApplies);
    EXPECT_EQ(tl->splitFrom, D("01.02.2013"));
    EXPECT_EQ(tl->splitTo, D("31.03.2013"));

    // Periods run from point to point, a payment day closing its own period: 01.02–10.03,
    // 11.03–14.03 and 15.03–31.03.
    const PeriodList periods = BuildPeriods(tl->events, tl->dateObl);
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_EQ(periods[0].Penalty, 31.666666666666668);
    // The period before a rate change ends the day before that change starts.
    EXPECT_EQ(periods[1].DateEnd, D("14.03.2013"));
}

TEST(WorkedExampleTest, BWindowStartsAtLastPaymentBefore2012)
{
    Rates rates;
    RecordingSink sink;
    // Obligation in 2011, calculation in 2012: the window of rate changes starts at the last
    // payment before 1 January 2012, here 01.12.2011, and both later changes become points.
    const auto tl = BuildTimeline(Input("15.11.2011", "29.02.2012", "2000", {Pay("01.12.2011", "500.00")}),
                                  rates.table(), sink);
    ASSERT_TRUE(tl);
    ExpectPoints(tl->events, {
                                 {"15.11.2011", false, false, 0, 12, 2000},
                                 {"01.12.2011", true, false, 500, 12, 2000},
                                 {"15.12.2011", false, true, 0, 14, 1500},
                                 {"15.02.2012", false, true, 0, 16, 1500},
                                 {"29.02.2012", false, false, 0, 16, 1500},
                             });
    EXPECT_TRUE(tl->ruleApplies);
    EXPECT_EQ(tl->splitFrom, D("01.12.2011"));
    EXPECT_EQ(tl->splitTo, D("29.02.2012"));
}

TEST(WorkedExampleTest, BWithoutPaymentWindowStartsAtDateObl)
{
    Rates rates;
    RecordingSink sink;
    // With no payment before 2012, the window starts at DateObl.
    const auto tl = BuildTimeline(Input("15.11.2011", "29.02.2012", "2000"), rates.table(), sink);
    ASSERT_TRUE(tl);
    ExpectPoints(tl->events, {
                                 {"15.11.2011", false, false, 0, 12, 2000},
                                 {"15.12.2011", false, true, 0, 14, 2000},
                                 {"15.02.2012", false, true, 0, 16, 2000},
                                 {"29.02.2012", false, false, 0, 16, 2000},
                             });
    EXPECT_EQ(tl->splitFrom, D("15.11.2011"));
}

TEST(WorkedExampleTest, CRuleDoesNotApplyAfterFullPayment)
{
    Rates rates;
    RecordingSink sink;
    // The 1000 paid on 01.08.2011 clears the obligation, so the 01.09.2011 point, the last payment
    // before 2012, carries base 0 and the rule does not apply. No rate change becomes a point,
    // though each point still carries the rate in force, 16 at DateCalc.
    const auto tl = BuildTimeline(
        Input("01.06.2011", "31.03.2012", "1000", {Pay("01.08.2011", "1000.00"), Pay("01.09.2011", "50.00")}),
        rates.table(), sink);
    ASSERT_TRUE(tl);
    ExpectPoints(tl->events, {
                                 {"01.06.2011", false, false, 0, 10, 1000},
                                 {"01.08.2011", true, false, 1000, 10, 1000},
                                 {"01.09.2011", true, false, 50, 10, 0},
                                 {"31.03.2012", false, false, 0, 16, 0},
                             });
    EXPECT_FALSE(tl->ruleApplies);
}

// ---------------------------------------------------------------------------------------
// Where the rule of 1 January 2012 applies, and from which day.

struct RuleCase {
    const char* name;
    const char* dateObl;
    const char* dateCalc;
    std::vector<PaymentRow> payments;
    bool applies;
    // Read only when applies is true; empty otherwise.
    const char* splitFrom;
};

class RuleDecisionTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleDecisionTest, WindowOfRateChanges)
{
    const RuleCase& c = GetParam();
    Rates rates;
    RecordingSink sink;
    const auto tl = BuildTimeline(Input(c.dateObl, c.dateCalc, "1000", c.payments), rates.table(), sink);
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl->ruleApplies, c.applies);
    // Whether any point came from a rate change, which must not happen when the rule does not
    // apply.
    bool anyRateChange = false;
    for (const TEventRec& e : tl->events)
        anyRateChange = anyRateChange || e.IsRateChange;
    if (c.applies) {
        EXPECT_EQ(tl->splitFrom, D(c.splitFrom));
        EXPECT_EQ(tl->splitTo, D(c.dateCalc));
    } else {
        EXPECT_FALSE(anyRateChange);
    }
}

// A payment on 01.01.2012 is not before the new rule, so the window falls back to DateObl. Of
// several earlier payments the latest by date counts, wherever it stands in the rows, and the rule
// holds only while the base at that point is above zero: 990 applies, 0 and -200 do not. A
// DateCalc in 2011 never applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleDecisionTest,
    ::testing::Values(
        RuleCase{"DateOblOnNewRuleDate", "01.01.2012", "31.03.2012", {}, true, "01.01.2012"},
        RuleCase{
            "DateOblAfter", "01.02.2013", "31.03.2013", {Pay("10.03.2013", "400.00")}, true, "01.02.2013"},
        RuleCase{
            "NoPaymentBefore", "15.11.2011", "29.02.2012", {Pay("10.01.2012", "10.00")}, true, "15.11.2011"},
        RuleCase{"PaymentOnNewRuleDateIsNotBefore",
                 "15.11.2011",
                 "29.02.2012",
                 {Pay("01.01.2012", "10.00")},
                 true,
                 "15.11.2011"},
        RuleCase{"LastPaymentBeforeWithBase",
                 "15.11.2011",
                 "29.02.2012",
                 {Pay("20.12.2011", "10.00"), Pay("01.12.2011", "10.00")},
                 true,
                 "20.12.2011"},
        RuleCase{"LastPaymentBeforeWithZeroBase",
                 "15.11.2011",
                 "29.02.2012",
                 {Pay("01.12.2011", "1000.00"), Pay("20.12.2011", "10.00")},
                 false,
                 ""},
        RuleCase{"LastPaymentBeforeWithNegativeBase",
                 "15.11.2011",
                 "29.02.2012",
                 {Pay("01.12.2011", "1200.00"), Pay("20.12.2011", "10.00")},
                 false,
                 ""},
        RuleCase{"DateCalcBefore", "01.06.2011", "31.12.2011", {}, false, ""}),
    [](const ::testing::TestParamInfo<RuleCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------
// Points of the timeline in the cases that bend the rules.

TEST(TimelineTest, TwoRateChangesOfOneDayMakeOnePoint)
{
    std::vector<FixtureRecord> records = ExampleRates();
    // A second record starting on 15.03.2013 adds no second point: three points remain, the shared
    // one marked as a change.
    records.push_back({"20130315", "20130315", "28.00"});
    Rates rates(records);
    RecordingSink sink;
    const auto tl = BuildTimeline(Input("01.03.2013", "31.03.2013", "1000"), rates.table(), sink);
    ASSERT_TRUE(tl);
    ASSERT_EQ(tl->events.size(), 3u);
    EXPECT_EQ(tl->events[1].EvDate, D("15.03.2013"));
    EXPECT_TRUE(tl->events[1].IsRateChange);
    EXPECT_EQ(tl->events[2].Rate, 27);
}

// Points and messages of the timeline where the rows or the rate changes fall on awkward days.
struct TimelineCase {
    const char* name;
    std::vector<FixtureRecord> records;
    CalculationInput input;
    std::vector<ExpectedPoint> points;
    // Every message the timeline must send, in order; empty for most cases.
    Messages messages;
};

class TimelineEdgeTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineEdgeTest, PointsAndMessages)
{
    const TimelineCase& c = GetParam();
    Rates rates(c.records);
    RecordingSink sink;
    const auto tl = BuildTimeline(c.input, rates.table(), sink);
    ASSERT_TRUE(tl);
    ExpectPoints(tl->events, c.points);
    EXPECT_EQ(sink.messages, c.messages);
}

// ExampleRates with one more record appended at the end of the file.
std::vector<FixtureRecord> ExampleRatesWith(FixtureRecord extra)
{
    std::vector<FixtureRecord> records = ExampleRates();
    records.push_back(std::move(extra));
    return records;
}

// Rows of one day merge into one point whatever their order. Once the outstanding amount reaches
// exactly 0 a later payment leaves it at 0, while a single overpayment gives -200. Payments on
// DateObl or DateCalc become the start or end points themselves. A rate change on DateObl is not
// marked, while one on a payment day or on DateCalc marks that point. Rows outside the dates are
// dropped, with one warning for the early ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineEdgeTest,
    ::testing::Values(
        TimelineCase{
            "SeveralRowsOfOneDayMakeOnePointWhereverTheyStand",
            ExampleRates(),
            Input("01.02.2013", "31.03.2013", "1000",
                  {Pay("10.03.2013", "250.00"), Pay("20.03.2013", "100.00"), Pay("10.03.2013", "150.00")}),
            {{"01.02.2013", false, false, 0, 30, 1000},
             {"10.03.2013", true, false, 400, 30, 1000},
             {"15.03.2013", false, true, 0, 27, 600},
             {"20.03.2013", true, false, 100, 27, 600},
             {"31.03.2013", false, false, 0, 27, 500}},
            {}},
        TimelineCase{
            "OutstandingAmountStopsAtExactZero",
            ExampleRates(),
            Input("01.03.2013", "31.03.2013", "1000",
                  {Pay("05.03.2013", "600.00"), Pay("10.03.2013", "400.00"), Pay("20.03.2013", "100.00")}),
            {{"01.03.2013", false, false, 0, 30, 1000},
             {"05.03.2013", true, false, 600, 30, 1000},
             {"10.03.2013", true, false, 400, 30, 400},
             {"15.03.2013", false, true, 0, 27, 0},
             {"20.03.2013", true, false, 100, 27, 0},
             {"31.03.2013", false, false, 0, 27, 0}},
            {}},
        TimelineCase{"OverpaymentCarriesANegativeAmount",
                     ExampleRates(),
                     Input("01.03.2013", "10.03.2013", "1000", {Pay("05.03.2013", "1200.00")}),
                     {{"01.03.2013", false, false, 0, 30, 1000},
                      {"05.03.2013", true, false, 1200, 30, 1000},
                      {"10.03.2013", false, false, 0, 30, -200}},
                     {}},
        TimelineCase{"PaymentsOnDateOblAndDateCalcReplaceStartAndEndPoints",
                     ExampleRates(),
                     Input("01.03.2013", "31.03.2013", "1000",
                           {Pay("31.03.2013", "100.00"), Pay("01.03.2013", "400.00")}),
                     {{"01.03.2013", true, false, 400, 30, 1000},
                      {"15.03.2013", false, true, 0, 27, 600},
                      {"31.03.2013", true, false, 100, 27, 600}},
                     {}},
        TimelineCase{"RateChangeOnDateSplitFromChangesNothing",
                     ExampleRates(),
                     Input("15.03.2013", "31.03.2013", "1000"),
                     {{"15.03.2013", false, false, 0, 27, 1000}, {"31.03.2013", false, false, 0, 27, 1000}},
                     {}},
        TimelineCase{"RateChangeOnAPaymentDayMarksThatPoint",
                     ExampleRates(),
                     Input("01.03.2013", "31.03.2013", "1000", {Pay("15.03.2013", "400.00")}),
                     {{"01.03.2013", false, false, 0, 30, 1000},
                      {"15.03.2013", true, true, 400, 27, 1000},
                      {"31.03.2013", false, false, 0, 27, 600}},
                     {}},
        TimelineCase{"RateChangeOnDateCalcMarksThatPoint",
                     ExampleRates(),
                     Input("01.03.2013", "15.03.2013", "1000"),
                     {{"01.03.2013", false, false, 0, 30, 1000}, {"15.03.2013", false, true, 0, 27, 1000}},
                     {}},
        // 15.03.2013 is also the first day of a rate: the one-day window neither marks nor adds.
        TimelineCase{"OnePointWhenDatesAreEqual",
                     ExampleRates(),
                     Input("15.03.2013", "15.03.2013", "1000"),
                     {{"15.03.2013", false, false, 0, 27, 1000}},
                     {}},
        // Every row dropped: only the start and end points (and the rate change between them).
        TimelineCase{"AllRowsDropped",
                     ExampleRates(),
                     Input("01.03.2013", "31.03.2013", "1000",
                           {Pay("28.02.2013", "10.00"), Pay("01.04.2013", "10.00")}),
                     {{"01.03.2013", false, false, 0, 30, 1000},
                      {"15.03.2013", false, true, 0, 27, 1000},
                      {"31.03.2013", false, false, 0, 27, 1000}},
                     {{MessageKind::Warning, kEarlyPayments}}},
        // Two changes starting on a payment day: the first marks the payment point, the second
        // finds it and neither adds a point nor changes its rate. The second record is never in
        // force (it ends before it starts), so the day's rate is unambiguous.
        TimelineCase{"TwoRateChangesOnAPaymentDayMarkItOnce",
                     ExampleRatesWith({"20130315", "20130314", "28.00"}),
                     Input("01.03.2013", "31.03.2013", "1000", {Pay("15.03.2013", "400.00")}),
                     {{"01.03.2013", false, false, 0, 30, 1000},
                      {"15.03.2013", true, true, 400, 27, 1000},
                      {"31.03.2013", false, false, 0, 27, 600}},
                     {}},
        // The window starts at a payment made on the first day of a rate: that change is not a
        // cut, and the changes before the window are not either.
        TimelineCase{"WindowFromAPaymentOnTheDayARateStarts",
                     ExampleRates(),
                     Input("15.11.2011", "29.02.2012", "2000", {Pay("15.12.2011", "500.00")}),
                     {{"15.11.2011", false, false, 0, 12, 2000},
                      {"15.12.2011", true, false, 500, 14, 2000},
                      {"15.02.2012", false, true, 0, 16, 1500},
                      {"29.02.2012", false, false, 0, 16, 1500}},
                     {}},
        TimelineCase{"OnePaymentPointWhenDatesAreEqual",
                     ExampleRates(),
                     Input("15.03.2013", "15.03.2013", "1000", {Pay("15.03.2013", "400.00")}),
                     {{"15.03.2013", true, false, 400, 27, 1000}},
                     {}}),
    [](const ::testing::TestParamInfo<TimelineCase>& row) { return std::string(row.param.name); });

TEST(TimelineTest, RowsAreNeverChangedAndAmountsEnterAsListed)
{
    Rates rates;
    RecordingSink sink;
    // An obligation with three decimals and two rows of one day, the first amount surrounded by
    // blanks.
    const CalculationInput input = Input("01.03.2013", "10.03.2013", "1000.005",
                                         {Pay("05.03.2013", "  0.10  "), Pay("05.03.2013", "0.20")});
    const CalculationInput copy = input;
    const auto tl = BuildTimeline(input, rates.table(), sink);
    ASSERT_TRUE(tl);
    // The obligation is kept as read, not rounded to cents.
    EXPECT_NEAR(tl->sumObl, 1000.005, 1e-9);
    // A day's amounts are summed in extended precision and only then narrowed, so the point pays
    // the long double sum of 0.1 and 0.2 narrowed, rather than the double sum.
    EXPECT_EQ(tl->events[1].PaidSum, static_cast<double>(static_cast<long double>(0.1) + 0.2));
    // The row's amount text, blanks included, is left as it was.
    EXPECT_EQ(input.payments[0].amount, copy.payments[0].amount);
}

// ---------------------------------------------------------------------------------------
// Periods: whatever the payments and rate changes, the periods follow each other without gap
// or overlap from DateObl to DateCalc.

TEST(PeriodsTest, CoverEveryDayExactlyOnce)
{
    Rates rates;
    // Fixed seed: the 40 rounds are the same on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    const Date first = D("01.06.2011");
    for (int round = 0; round < 40; ++round) {
        // Spans of 0 to 639 days from a DateObl within 300 days of 01.06.2011, so windows both
        // before and across 1 January 2012 occur.
        const int span = static_cast<int>(random() % 640);
        const Date dateObl = first + static_cast<int>(random() % 300);
        const Date dateCalc = dateObl + span;
        std::vector<PaymentRow> rows;
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k)
            rows.push_back(Pay(FormatDate(dateObl + static_cast<int>(random() % (span + 1))),
                               std::to_string(random() % 300) + ".00"));
        RecordingSink sink;
        const auto tl = BuildTimeline(Input(FormatDate(dateObl), FormatDate(dateCalc), "1000", rows),
                                      rates.table(), sink);
        ASSERT_TRUE(tl);
        const PeriodList periods = BuildPeriods(tl->events, tl->dateObl);
        SCOPED_TRACE(FormatDate(dateObl) + " - " + FormatDate(dateCalc) + ", rows " + std::to_string(count));
        ASSERT_FALSE(periods.empty());
        EXPECT_EQ(periods.front().DateBeg, dateObl);
        EXPECT_EQ(periods.back().DateEnd, dateCalc);
        for (std::size_t i = 0; i < periods.size(); ++i) {
            EXPECT_GE(periods[i].Days, 1);
            // Days counts both ends, so a one-day period has DateEnd equal to DateBeg.
            EXPECT_EQ(periods[i].DateEnd, periods[i].DateBeg + periods[i].Days - 1);
            if (i > 0) {
                // Each period starts the day after the previous one ends: no gap and no overlap.
                EXPECT_EQ(periods[i].DateBeg, periods[i - 1].DateEnd + 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Whole runs in the current edition: the rows and the total as the window shows them.

struct RunCase {
    const char* name;
    CalculationInput input;
    std::vector<Row> rows;
    // The total as the window shows it; in TinyObligation it stays empty while the row shows 0.00.
    const char* total;
};

class CurrentEditionRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(CurrentEditionRunTest, RowsAndTotal)
{
    const RunCase& c = GetParam();
    Rates rates;
    RecordingSink sink;
    // Each run must complete without any message, and the rows are compared as the exact texts the
    // window would show.
    const CalculationResult result = RunCalculation(c.input, rates.table(), Edition::Current, sink);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.table.rows, c.rows);
    EXPECT_EQ(result.table.total, c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentEditionRunTest,
    ::testing::Values(RunCase{"ExampleA",
                              Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400.00")}),
                              {CurrentRow("01.02.2013", "10.03.2013", "38", "30.00", "1000.00", "31.67"),
                               CurrentRow("11.03.2013", "14.03.2013", "4", "30.00", "600.00", "2.00"),
                               CurrentRow("15.03.2013", "31.03.2013", "17", "27.00", "600.00", "7.65")},
                              "41.32"},
                      RunCase{"NewRateTheDayAfterAPayment",
                              Input("01.02.2013", "31.03.2013", "1000",
                                    {Pay("14.03.2013", "400.00"), Pay("20.03.2013", "600.00")}),
                              {CurrentRow("01.02.2013", "14.03.2013", "42", "30.00", "1000.00", "35.00"),
                               CurrentRow("15.03.2013", "20.03.2013", "6", "27.00", "600.00", "2.70")},
                              "37.70"},
                      RunCase{"PaymentOnFirstDayOfNewRate",
                              Input("01.03.2013", "31.03.2013", "1000", {Pay("15.03.2013", "400.00")}),
                              {CurrentRow("01.03.2013", "14.03.2013", "14", "30.00", "1000.00", "11.67"),
                               CurrentRow("15.03.2013", "15.03.2013", "1", "27.00", "1000.00", "0.75"),
                               CurrentRow("16.03.2013", "31.03.2013", "16", "27.00", "600.00", "7.20")},
                              "19.62"},
                      RunCase{"DateCalcOnFirstDayOfNewRate",
                              Input("01.03.2013", "15.03.2013", "1000"),
                              {CurrentRow("01.03.2013", "14.03.2013", "14", "30.00", "1000.00", "11.67"),
                               CurrentRow("15.03.2013", "15.03.2013", "1", "27.00", "1000.00", "0.75")},
                              "12.42"},
                      RunCase{"OnePoint",
                              Input("10.03.2013", "10.03.2013", "1000"),
                              {CurrentRow("10.03.2013", "10.03.2013", "1", "30.00", "1000.00", "0.83")},
                              "0.83"},
                      RunCase{"ExampleB",
                              Input("15.11.2011", "29.02.2012", "2000", {Pay("01.12.2011", "500.00")}),
                              {CurrentRow("15.11.2011", "01.12.2011", "17", "12.00", "2000.00", "11.33"),
                               CurrentRow("02.12.2011", "14.12.2011", "13", "12.00", "1500.00", "6.50"),
                               CurrentRow("15.12.2011", "14.02.2012", "62", "14.00", "1500.00", "36.17"),
                               CurrentRow("15.02.2012", "29.02.2012", "15", "16.00", "1500.00", "10.00")},
                              "64.00"},
                      RunCase{"ExampleC",
                              Input("01.06.2011", "31.03.2012", "1000",
                                    {Pay("01.08.2011", "1000.00"), Pay("01.09.2011", "50.00")}),
                              {CurrentRow("01.06.2011", "01.08.2011", "62", "10.00", "1000.00", "17.22")},
                              "17.22"},
                      RunCase{"PaymentOnDateObl",
                              Input("01.03.2013", "31.03.2013", "1000", {Pay("01.03.2013", "400.00")}),
                              {CurrentRow("01.03.2013", "01.03.2013", "1", "30.00", "1000.00", "0.83"),
                               CurrentRow("02.03.2013", "14.03.2013", "13", "30.00", "600.00", "6.50"),
                               CurrentRow("15.03.2013", "31.03.2013", "17", "27.00", "600.00", "7.65")},
                              "14.98"},
                      RunCase{"PaymentOnDateCalc",
                              Input("01.02.2013", "10.03.2013", "1000", {Pay("10.03.2013", "400.00")}),
                              {CurrentRow("01.02.2013", "10.03.2013", "38", "30.00", "1000.00", "31.67")},
                              "31.67"},
                      RunCase{"OutstandingReachesZero",
                              Input("01.03.2013", "31.03.2013", "1000",
                                    {Pay("05.03.2013", "600.00"), Pay("10.03.2013", "400.00"),
                                     Pay("20.03.2013", "100.00")}),
                              {CurrentRow("01.03.2013", "05.03.2013", "5", "30.00", "1000.00", "4.17"),
                               CurrentRow("06.03.2013", "10.03.2013", "5", "30.00", "400.00", "1.67")},
                              "5.84"},
                      RunCase{"PaymentsAboveObligation",
                              Input("01.03.2013", "10.03.2013", "1000", {Pay("05.03.2013", "1200.00")}),
                              {CurrentRow("01.03.2013", "05.03.2013", "5", "30.00", "1000.00", "4.17")},
                              "4.17"},
                      RunCase{"TinyObligation",
                              Input("01.03.2013", "10.03.2013", "0.01"),
                              {CurrentRow("01.03.2013", "10.03.2013", "10", "30.00", "0.01", "0.00")},
                              ""},
                      RunCase{"NewRateOnDateCalcTheDayAfterAPayment",
                              Input("01.03.2013", "15.03.2013", "1000", {Pay("14.03.2013", "400.00")}),
                              {CurrentRow("01.03.2013", "14.03.2013", "14", "30.00", "1000.00", "11.67"),
                               CurrentRow("15.03.2013", "15.03.2013", "1", "27.00", "600.00", "0.45")},
                              "12.12"},
                      RunCase{"PaymentOnDateCalcOnFirstDayOfNewRate",
                              Input("01.03.2013", "15.03.2013", "1000", {Pay("15.03.2013", "400.00")}),
                              {CurrentRow("01.03.2013", "14.03.2013", "14", "30.00", "1000.00", "11.67"),
                               CurrentRow("15.03.2013", "15.03.2013", "1", "27.00", "1000.00", "0.75")},
                              "12.42"},
                      RunCase{"PaymentOnTheOnlyDay",
                              Input("15.03.2013", "15.03.2013", "1000", {Pay("15.03.2013", "400.00")}),
                              {CurrentRow("15.03.2013", "15.03.2013", "1", "27.00", "1000.00", "0.75")},
                              "0.75"},
                      // Before 2012 a period ending on a payment day takes that day's rate, even where an
                      // older rate was in force at its start.
                      RunCase{"WindowFromAPaymentOnTheDayARateStarts",
                              Input("15.11.2011", "29.02.2012", "2000", {Pay("15.12.2011", "500.00")}),
                              {CurrentRow("15.11.2011", "15.12.2011", "31", "14.00", "2000.00", "24.11"),
                               CurrentRow("16.12.2011", "14.02.2012", "61", "14.00", "1500.00", "35.58"),
                               CurrentRow("15.02.2012", "29.02.2012", "15", "16.00", "1500.00", "10.00")},
                              "69.69"},
                      RunCase{"RateChangeBeforeTheWindowDoesNotCut",
                              Input("15.11.2011", "29.02.2012", "2000", {Pay("20.12.2011", "500.00")}),
                              {CurrentRow("15.11.2011", "20.12.2011", "36", "14.00", "2000.00", "28.00"),
                               CurrentRow("21.12.2011", "14.02.2012", "56", "14.00", "1500.00", "32.67"),
                               CurrentRow("15.02.2012", "29.02.2012", "15", "16.00", "1500.00", "10.00")},
                              "70.67"},
                      RunCase{"RowsOutsideTheSpanOfDatesAreDroppedSilentlyAfterDateCalc",
                              Input("01.02.2013", "31.03.2013", "1000",
                                    {Pay("01.04.2013", "900.00"), Pay("10.03.2013", "400.00")}),
                              {CurrentRow("01.02.2013", "10.03.2013", "38", "30.00", "1000.00", "31.67"),
                               CurrentRow("11.03.2013", "14.03.2013", "4", "30.00", "600.00", "2.00"),
                               CurrentRow("15.03.2013", "31.03.2013", "17", "27.00", "600.00", "7.65")},
                              "41.32"}),
    [](const ::testing::TestParamInfo<RunCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------
// The 2014 edition: whole units, no currency, the display rounds the shown penalty.

TEST(Edition2014Test, ExampleAInWholeUnits)
{
    Rates rates;
    RecordingSink sink;
    // Example A in the 2014 edition: the base shows without decimals, each penalty in whole units
    // (31.67 gives 32, 7.65 gives 8), and the total 42 adds those, not the 41.32 the current
    // edition shows.
    const CalculationResult result =
        RunCalculation(Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400")}), rates.table(),
                       Edition::Y2014, sink);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(result.outcome, RunOutcome::Completed);
    const std::vector<Row> expected{
        {"    01.02.2013", "10.03.2013", "38", "30.00", "1000", "32"},
        {"    11.03.2013", "14.03.2013", "4", "30.00", "600", "2"},
        {"    15.03.2013", "31.03.2013", "17", "27.00", "600", "8"},
    };
    EXPECT_EQ(result.table.rows, expected);
    EXPECT_EQ(result.table.total, "42");
}

TEST(Edition2014Test, FieldDatesReadAsDayMonthYearUnderAMonthFirstRegionalOrder)
{
    // The date fields and payment rows always hold "dd.mm.yyyy"; a month-first regional date
    // order in force before the first rounding must not misread or refuse them.
    Rates rates;
    ScopedFormats scoped(FormatSettings{'.', '/', "mm/dd/yy"});
    for (Edition edition : {Edition::Current, Edition::Y2014}) {
        RecordingSink sink;
        const CalculationResult result =
            RunCalculation(Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400")}),
                           rates.table(), edition, sink);
        EXPECT_TRUE(sink.messages.empty());
        ASSERT_EQ(result.outcome, RunOutcome::Completed);
        EXPECT_EQ(result.table.total, edition == Edition::Current ? "41.32" : "42");
        // The run left the program's own formats in force; the month-first order is put back so
        // that the second edition meets it as well.
        ProcessFormats() = FormatSettings{'.', '/', "mm/dd/yy"};
    }
}

TEST(Edition2014Test, FirstRowRateUsesTheSeparatorInForceBeforeTheFirstRounding)
{
    Rates rates;
    FormatSettings regional;
    regional.DecimalSeparator = ',';
    ScopedFormats scoped(regional);
    RecordingSink sink;
    const CalculationResult result =
        RunCalculation(Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400")}), rates.table(),
                       Edition::Y2014, sink);
    ASSERT_EQ(result.outcome, RunOutcome::Completed);
    ASSERT_EQ(result.table.rows.size(), 3u);
    // The first row's rate is written before any rounding, under the regional comma; by the second
    // row RoundAmount has set the point.
    EXPECT_EQ(result.table.rows[0][3], "30,00");
    EXPECT_EQ(result.table.rows[1][3], "30.00");
    EXPECT_EQ(result.table.rows[2][3], "27.00");
    EXPECT_EQ(ProcessFormats().DecimalSeparator, '.');

    // The next run starts with "." already in force.
    const CalculationResult again =
        RunCalculation(Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400")}), rates.table(),
                       Edition::Y2014, sink);
    ASSERT_EQ(again.table.rows.size(), 3u);
    // The point set by the first run is still in force, so this run's first rate shows with it.
    EXPECT_EQ(again.table.rows[0][3], "30.00");
}

TEST(ResultTableTest, IsEmptiedEvenWhenNoPeriodIsShown)
{
    ScopedFormats scoped{FormatSettings{}};
    // Periods with base 0 and base -200, neither of which is ever shown.
    const PeriodList periods{{D("01.03.2013"), D("05.03.2013"), 5, 30, 0, 0},
                             {D("06.03.2013"), D("10.03.2013"), 5, 30, -200, -0.83}};
    for (Edition edition : {Edition::Current, Edition::Y2014}) {
        // A table still holding a row and a total from an earlier run, which the fill must
        // discard.
        ResultTable table{{{"    01.01.2013", "31.01.2013"}}, "12.34"};
        FillResultTable(periods, edition, table);
        EXPECT_TRUE(table.rows.empty());
        EXPECT_EQ(table.total, "");
    }
}

TEST(Edition2014Test, ShownPenaltyAndTotalMayDifferByOne)
{
    ScopedFormats scoped{FormatSettings{}};
    // 0.49995 shows 0 (display rounds half up) but RoundAmount rounds it up from 0.4999.
    const PeriodList periods{{D("01.03.2013"), D("01.03.2013"), 1, 30, 600, 0.49995},
                             {D("02.03.2013"), D("02.03.2013"), 1, 30, 0, 5.0}};
    // Only the first period has a base above zero; the second's 5.0, with base 0, counts in
    // neither the rows nor the total.
    const ResultTable table = BuildResultTable(periods, Edition::Y2014);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][5], "0");
    EXPECT_EQ(table.total, "1");
}

// ---------------------------------------------------------------------------------------
// Messages: exact text, kind and order, and where the run stops.

struct MessageCase {
    const char* name;
    CalculationInput input;
    Messages messages;
    RunOutcome outcome;
};

// Payment amounts are read even on rows later dropped as early, so 12,50 on 15.01.2013 stops the
// run before any warning; an amount or a same-day sum beyond double stops it with the overflow
// text.
class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, TextKindOrderAndOutcome)
{
    const MessageCase& c = GetParam();
    Rates rates;
    RecordingSink sink;
    // Each case runs in the current edition with the example rates, and a stopped run must leave
    // no rows.
    const CalculationResult result = RunCalculation(c.input, rates.table(), Edition::Current, sink);
    EXPECT_EQ(sink.messages, c.messages);
    EXPECT_EQ(result.outcome, c.outcome);
    if (result.outcome == RunOutcome::Stopped) {
        EXPECT_TRUE(result.table.rows.empty());
    }
}

// Short names so that each case fits the table's layout.
constexpr auto E = MessageKind::Error;
constexpr auto W = MessageKind::Warning;
constexpr auto kStopped = RunOutcome::Stopped;
constexpr auto kCompleted = RunOutcome::Completed;
const std::string kEmpty = kEmptyDateText;

// Checks go DateObl, then DateCalc, then their order, then the amount, so both dates empty give
// only the first message and a DateCalc before DateObl is reported before the amount x is read. An
// unreadable amount or one beyond double gives kBadSumObl, a negative one kNegativeSumObl, and any
// zero, . and -. included, kNoObligation. Rate lookups run for payment days in row order, then
// DateCalc, then DateObl, and the first day without a rate stops the run. The early-rows warning
// comes after the payment lookups and before DateCalc's.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTest,
    ::testing::Values(
        MessageCase{"BothDatesEmptyGiveOnlyTheFirst", Input(kEmpty, kEmpty, ""), {{E, kNoDateObl}}, kStopped},
        MessageCase{
            "DateOblPartlyFilled", Input("01.02.    ", "31.03.2013", "1000"), {{E, kBadDateObl}}, kStopped},
        MessageCase{
            "DateOblNoSuchDay", Input("31.04.2013", "31.03.2013", "1000"), {{E, kBadDateObl}}, kStopped},
        MessageCase{"DateCalcEmpty", Input("01.02.2013", kEmpty, "1000"), {{E, kNoDateCalc}}, kStopped},
        MessageCase{
            "DateCalcPartlyFilled", Input("01.02.2013", "  .03.2013", "1000"), {{E, kBadDateCalc}}, kStopped},
        MessageCase{"DateCalcBeforeDateOblWinsOverBadAmount",
                    Input("01.02.2013", "31.01.2013", "x"),
                    {{E, kDateCalcBeforeDateObl}},
                    kStopped},
        MessageCase{"AmountEmpty", Input("01.02.2013", "31.03.2013", ""), {{E, kBadSumObl}}, kStopped},
        MessageCase{"AmountBlanks", Input("01.02.2013", "31.03.2013", "   "), {{E, kBadSumObl}}, kStopped},
        MessageCase{
            "AmountWithComma", Input("01.02.2013", "31.03.2013", "12,5"), {{E, kBadSumObl}}, kStopped},
        MessageCase{
            "AmountLeadingTab", Input("01.02.2013", "31.03.2013", "\t100"), {{E, kBadSumObl}}, kStopped},
        MessageCase{"AmountBeyondDoubleRange",
                    Input("01.02.2013", "31.03.2013", "1e400"),
                    {{E, kBadSumObl}},
                    kStopped},
        MessageCase{
            "AmountNegative", Input("01.02.2013", "31.03.2013", "-5"), {{E, kNegativeSumObl}}, kStopped},
        MessageCase{"AmountZero", Input("01.02.2013", "31.03.2013", "0"), {{E, kNoObligation}}, kStopped},
        MessageCase{
            "AmountLonePoint", Input("01.02.2013", "31.03.2013", "."), {{E, kNoObligation}}, kStopped},
        MessageCase{
            "AmountNegativeZero", Input("01.02.2013", "31.03.2013", "-."), {{E, kNoObligation}}, kStopped},
        MessageCase{
            "EarlyRowsWarnOnceAndTheRunGoesOn",
            Input("01.02.2013", "31.03.2013", "1000",
                  {Pay("15.01.2013", "10.00"), Pay("10.03.2013", "400.00"), Pay("31.01.2013", "10.00")}),
            {{W, kEarlyPayments}},
            kCompleted},
        MessageCase{"PaymentLookupInRowOrderWithoutWarning",
                    Input("01.06.2010", "31.03.2013", "1000",
                          {Pay("15.05.2010", "10.00"), Pay("05.03.2013", "10.00"), Pay("20.06.2010", "10.00"),
                           Pay("10.06.2010", "10.00")}),
                    {{E, kNoRate + "20.06.2010"}},
                    kStopped},
        MessageCase{"DateCalcLookupBeforeDateObl",
                    Input("01.06.2010", "01.06.2014", "1000"),
                    {{E, kNoRate + "01.06.2014"}},
                    kStopped},
        MessageCase{"DateOblLookupLast",
                    Input("01.06.2010", "31.03.2013", "1000"),
                    {{E, kNoRate + "01.06.2010"}},
                    kStopped},
        MessageCase{"EndPointLookupAfterWarning",
                    Input("01.06.2010", "01.06.2014", "1000", {Pay("01.01.2010", "10.00")}),
                    {{W, kEarlyPayments}, {E, kNoRate + "01.06.2014"}},
                    kStopped},
        MessageCase{"UnreadableAmountOfADroppedRow",
                    Input("01.02.2013", "31.03.2013", "1000",
                          {Pay("15.01.2013", "10.00"), Pay("15.01.2013", "12,50")}),
                    {{E, RunFailed("'12,50' is not a valid floating point value")}},
                    kStopped},
        MessageCase{"PaymentAmountBeyondDoubleRange",
                    Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "1e400")}),
                    {{E, RunFailed("Floating point overflow")}},
                    kStopped},
        MessageCase{"PaymentsOfOneDaySumBeyondDoubleRange",
                    Input("01.02.2013", "31.03.2013", "1000",
                          {Pay("10.03.2013", "1e308"), Pay("10.03.2013", "1e308")}),
                    {{E, RunFailed("Floating point overflow")}},
                    kStopped}),
    [](const ::testing::TestParamInfo<MessageCase>& row) { return std::string(row.param.name); });

TEST(MessageTest, UnreadablePaymentDateCarriesTheReadingFailure)
{
    // The expected failure is taken from ReadDate itself on the same padded text, so the check
    // follows whatever the date reader says about 31.02.2013.
    std::string failure;
    try {
        ReadDate("   31.02.2013");
    } catch (const ConversionError& e) {
        failure = e.what();
    }
    ASSERT_FALSE(failure.empty());

    Rates rates;
    RecordingSink sink;
    const CalculationResult result = RunCalculation(
        Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400.00"), {"   31.02.2013", "10.00"}}),
        rates.table(), Edition::Current, sink);
    // The bad date stops the run with that text wrapped, even with a valid row before it.
    EXPECT_EQ(sink.messages, (Messages{{E, RunFailed(failure)}}));
    EXPECT_EQ(result.outcome, RunOutcome::Stopped);
}

TEST(MessageTest, FailedRateListingIsReportedAndTheRunGoesOn)
{
    // A record that is never in force (no D_OFF) and has no rate: listing it fails.
    std::vector<FixtureRecord> records = ExampleRates();
    records.push_back({"20130320", "", ""});
    Rates rates(records);
    RecordingSink sink;
    const CalculationResult result =
        RunCalculation(Input("01.02.2013", "31.03.2013", "1000", {Pay("10.03.2013", "400.00")}),
                       rates.table(), Edition::Current, sink);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, E);
    // Only the start is fixed: the message must begin with kRateListMessage, and may carry more
    // after it.
    EXPECT_EQ(sink.messages[0].second.rfind(kRateListMessage, 0), 0u) << sink.messages[0].second;
    ASSERT_EQ(result.outcome, RunOutcome::Completed);
    // The failed listing leaves the result as in example A, 41.32.
    EXPECT_EQ(result.table.total, "41.32");
}

TEST(MessageTest, LookupsRunForNewPaymentDaysInRowOrderThenDateCalcThenDateObl)
{
    Rates rates;
    std::vector<std::string> asked;
    // Runs on each change of the table: while the table is filtered on a day in force, that day is
    // recorded as yyyymmdd text, with repeats in a row counted once, so each lookup appears once.
    rates.table().SetObserver([&] {
        const auto* inForce = std::get_if<InForceOn>(&rates.table().Condition());
        if (!rates.table().Filtered() || !inForce)
            return;
        const std::string day = FormatDtos(inForce->day);
        if (asked.empty() || asked.back() != day)
            asked.push_back(day);
    });
    RecordingSink sink;
    const CalculationResult result = RunCalculation(
        Input("01.02.2013", "31.03.2013", "1000",
              {Pay("20.03.2013", "10.00"), Pay("10.03.2013", "10.00"), Pay("20.03.2013", "10.00")}),
        rates.table(), Edition::Current, sink);
    ASSERT_EQ(result.outcome, RunOutcome::Completed);
    // Rows 20.03, 10.03 and 20.03: the repeated day is not looked up again, and DateCalc 31.03 and
    // DateObl 01.02 come last.
    EXPECT_EQ(asked, (std::vector<std::string>{"20130320", "20130310", "20130331", "20130201"}));
}

// ---------------------------------------------------------------------------------------
// Amounts beyond the double range never reach the table as numbers.

std::vector<FixtureRecord> HighRate()
{
    // One rate of 500 for all of 2013, high enough for penalties on 1e308 to leave the double
    // range.
    return {{"20130101", "20131231", "500.00"}};
}

TEST(OverflowTest, PenaltyBeyondTheDoubleRangeStopsTheRun)
{
    Rates rates(HighRate());
    RecordingSink sink;
    // 365 days on 1e308 at 500 give 1e308 * 365 * 500 / 36000, about 5.07e308, beyond DBL_MAX.
    const CalculationResult result =
        RunCalculation(Input("01.01.2013", "31.12.2013", "1e308"), rates.table(), Edition::Current, sink);
    EXPECT_EQ(sink.messages, (Messages{{E, RunFailed("Floating point overflow")}}));
    EXPECT_EQ(result.outcome, RunOutcome::Stopped);
    EXPECT_TRUE(result.table.rows.empty());
}

TEST(OverflowTest, TotalBeyondTheDoubleRangeFailsTheTableWithTheRowsSoFar)
{
    Rates rates(HighRate());
    RecordingSink sink;
    // Each period's penalty fits (about 1e308 each), their sum does not.
    const CalculationResult result =
        RunCalculation(Input("01.01.2013", "31.05.2013", "1e308", {Pay("11.03.2013", "1.00")}), rates.table(),
                       Edition::Current, sink);
    // 01.01–11.03 is 70 days, about 9.72e307, and 12.03–31.05 is 81 days, about 1.125e308 on a
    // base of 1e308 that paying 1.00 cannot lower. Their sum, about 2.1e308, passes DBL_MAX only
    // after both rows are in.
    EXPECT_EQ(sink.messages, (Messages{{E, RunFailed("Floating point overflow")}}));
    EXPECT_EQ(result.outcome, RunOutcome::TableFailed);
    ASSERT_EQ(result.table.rows.size(), 2u);
    // The second row, begun the day after the payment, was added before the total failed.
    EXPECT_EQ(result.table.rows[1][0], "    12.03.2013");
}

TEST(OverflowTest, PeriodThatIsNotShownMayOverflowWithoutHarm)
{
    ScopedFormats scoped{FormatSettings{}};
    // After a huge overpayment the last period's penalty leaves the double range, but a period
    // without an outstanding amount is never shown.
    const EventList events{{D("01.01.2013"), false, false, 0, 500, 1000, 0},
                           {D("02.01.2013"), true, false, 1.7e308, 500, 1000, 0},
                           {D("31.12.2013"), false, false, 0, 500, -1.7e308, 0}};
    // The periods are 01.01–02.01 and 03.01–31.12; the second's penalty on -1.7e308 over 363 days
    // is -infinity, which BuildPeriods returns without throwing.
    const PeriodList periods = BuildPeriods(events, D("01.01.2013"));
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_TRUE(std::isinf(periods[1].Penalty));
    const ResultTable table = BuildResultTable(periods, Edition::Current);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0][0], "    01.01.2013");
    // Only the first period shows, 2 * 1000 * 500 / 36000 = 27.78, and the infinite one is neither
    // shown nor added.
    EXPECT_EQ(table.total, "27.78");
}

}  // namespace
}  // namespace tolv
