// One calculation run on arbitrary inputs against a fixed rate table. The input is split
// at line feeds: first date, calculation date, obligation amount, then pairs of lines
// (payment row caption, payment row amount).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/amounts.h"
#include "core/calculation.h"
#include "core/formats.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "fuzz_support.h"
#include "recording_sink.h"

namespace {

using tolv::fuzz::Fail;

// Payment rows beyond this add nothing but time per input.
constexpr std::size_t kMaxPayments = 400;

// One rate table shared by all inputs: the example rates plus a blank end date, a deleted record,
// an overlapping span and a full year.
struct Fixture {
    tolv::testing::TempDir folder;
    std::unique_ptr<tolv::RateTable> table;

    Fixture()
    {
        std::vector<tolv::testing::FixtureRecord> records = tolv::testing::ExampleRates();
        records.push_back({"20140101", "20141231", "20.00"});
        records.push_back({"20150101", "", "25.00"});                // blank D_OFF: never in force
        records.push_back({"20130310", "20130320", "99.00", true});  // deleted: takes no part
        records.push_back({"20160101", "20161231", "18.50"});
        records.push_back({"20160601", "20160630", "17.25"});  // overlaps: the later D_ON wins
        tolv::testing::WriteRateTable(folder.file(tolv::kRateTableFileName), records);
        table = tolv::RateTable::Open(folder.path());
    }
};

// Built on first call; LLVMFuzzerInitialize calls it, so writing and opening the table happen
// before the first input.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// The text is cut at each line feed. "a\nb" gives {"a", "b"}, padded with one empty line to three
// fields; empty input gives three blank fields. A trailing line feed adds one empty line, because
// start equal to size still enters the loop.
tolv::CalculationInput Split(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // At most 3 + 2·400 = 803 lines are kept; the rest of the text is ignored.
    while (start <= text.size() && lines.size() < 3 + 2 * kMaxPayments) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.resize(std::max<std::size_t>(lines.size(), 3));
    tolv::CalculationInput input{lines[0], lines[1], lines[2], {}};
    // A last payment caption without an amount line is dropped.
    for (std::size_t i = 3; i + 1 < lines.size(); i += 2)
        input.payments.push_back({lines[i], lines[i + 1]});
    return input;
}

// Returns how many periods the result table shows.
std::size_t CheckTimeline(const tolv::Timeline& t, std::string_view raw)
{
    // A built timeline must run from dateObl to dateCalc in strictly rising dates, begin with a
    // point that is not a rate change, and have the obligation as its first base.
    const tolv::EventList& ev = t.events;
    if (ev.empty())
        Fail("timeline without points", raw);
    if (ev.front().EvDate != t.dateObl || ev.back().EvDate != t.dateCalc)
        Fail("timeline does not run from the first date to the calculation date", raw);
    if (ev.front().IsRateChange)
        Fail("timeline starts with a rate change", raw);
    if (ev.front().Base != t.sumObl)
        Fail("first point's base is not the obligation", raw);
    for (std::size_t i = 1; i < ev.size(); ++i)
        if (!(ev[i].EvDate > ev[i - 1].EvDate))
            Fail("timeline dates not strictly ascending", raw);

    const tolv::PeriodList periods = tolv::BuildPeriods(ev, t.dateObl);
    if (periods.empty())
        Fail("no periods for a finished timeline", raw);
    long long days = 0;
    tolv::Date next = t.dateObl;
    for (const tolv::TPeriodRec& p : periods) {
        // A period of Days days ends Days - 1 days after it begins, so a one-day period has
        // DateBeg equal to DateEnd. Each period must begin the day after the previous one ends.
        if (p.Days < 1 || p.DateBeg != next || p.DateEnd != p.DateBeg + p.Days - 1)
            Fail("periods leave a gap or overlap", raw,
                 std::to_string(p.DateBeg) + ".." + std::to_string(p.DateEnd) + " " + std::to_string(p.Days));
        next = p.DateEnd + 1;
        days += p.Days;
    }
    // The total is checked too: from day 100 to day 109 the periods must add up to 10 days.
    if (periods.back().DateEnd != t.dateCalc || days != static_cast<long long>(t.dateCalc - t.dateObl) + 1)
        Fail("periods do not cover the span exactly once", raw);
    std::size_t shown = 0;
    for (const tolv::TPeriodRec& p : periods)
        shown += p.Base > 0 ? 1 : 0;
    return shown;
}

void RunOnce(const tolv::CalculationInput& input, tolv::Edition edition, std::string_view raw)
{
    tolv::RateTable& table = *TheFixture().table;
    // The formats are saved here and restored before RunCalculation, so the full run starts from
    // the same process-wide formats as BuildTimeline did, whatever BuildTimeline left behind.
    const tolv::FormatSettings before = tolv::ProcessFormats();

    tolv::RecordingSink timelineSink;
    std::optional<tolv::Timeline> timeline;
    // These three exceptions mean that no timeline was built. Any other exception escapes, and the
    // fuzzer reports it.
    try {
        timeline = tolv::BuildTimeline(input, table, timelineSink);
    } catch (const tolv::ConversionError&) {
    } catch (const tolv::OverflowError&) {
    } catch (const tolv::TableError&) {
    }
    std::size_t shown = 0;
    if (timeline)
        shown = CheckTimeline(*timeline, raw);

    tolv::ProcessFormats() = before;
    tolv::RecordingSink sink;
    const tolv::CalculationResult result = tolv::RunCalculation(input, table, edition, sink);
    // A stopped run and a failed timeline must go together: a run stops, with at least one
    // message, exactly when BuildTimeline threw.
    if (result.outcome == tolv::RunOutcome::Stopped) {
        if (sink.messages.empty())
            Fail("a run stopped without a message", raw);
        if (timeline)
            Fail("the run stopped although its timeline was built", raw);
        return;
    }
    if (!timeline)
        Fail("the run went on although its timeline stopped", raw);
    // Rows and columns are checked only for a completed run; any other outcome is checked only
    // against the timeline.
    if (result.outcome == tolv::RunOutcome::Completed) {
        if (result.table.rows.size() != shown)
            Fail("result rows are not the periods with an outstanding amount", raw,
                 std::to_string(result.table.rows.size()) + " rows, " + std::to_string(shown) + " periods");
        // The current edition's rows have 7 columns and the 2014 edition's have 6.
        const std::size_t columns = edition == tolv::Edition::Current ? 7 : 6;
        for (const auto& row : result.table.rows)
            if (row.size() != columns)
                Fail("result row with the wrong number of columns", raw, std::to_string(row.size()));
    }
}

}  // namespace

// Builds the fixture before the first input, so its cost does not fall on one input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view raw = tolv::fuzz::AsText(data, size);
    const tolv::CalculationInput input = Split(raw);

    {
        // The scope restores the previous formats when it ends; the current edition runs with the
        // default settings.
        tolv::ScopedFormats scoped(tolv::FormatSettings{});
        RunOnce(input, tolv::Edition::Current, raw);
    }
    {
        // The 2014 edition reads with the regional settings until it first rounds.
        tolv::FormatSettings regional;
        // A comma separator, so the 2014 edition reads its input under regional settings that
        // differ from the program's own.
        regional.DecimalSeparator = ',';
        tolv::ScopedFormats scoped(regional);
        RunOnce(input, tolv::Edition::Y2014, raw);
    }
    return 0;
}
