// Speed of a calculation run over many payments and of opening a large rate table.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/calculation.h"
#include "core/dates.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "recording_sink.h"

namespace {

using tolv::testing::FixtureRecord;

// With kRateYears this sets the table's span: 1776 + 300 - 1 = 2075, so every day from the first
// payment to the calculation date of 31.12.2075 has a rate.
constexpr int kFirstRateYear = 1776;
constexpr int kRateYears = 300;  // one record per calendar year: 1776..2075

// 300 consecutive one-year spans with rates that change every year.
std::vector<FixtureRecord> YearlyRates()
{
    std::vector<FixtureRecord> records;
    for (int i = 0; i < kRateYears; ++i) {
        const std::string year = std::to_string(kFirstRateYear + i);
        // Dates are written as yyyymmdd. The rate cycles through 10.50 to 29.50: i = 0 gives
        // 10.50, i = 19 gives 29.50 and i = 20 is back at 10.50, so two consecutive years never
        // share a rate.
        records.push_back({year + "0101", year + "1231", std::to_string(10 + i % 20) + ".50"});
    }
    return records;
}

// `count` consecutive spans of a week each from 01.01.1900.
std::vector<FixtureRecord> WeeklyRates(int count)
{
    std::vector<FixtureRecord> records;
    const tolv::Date first = tolv::EncodeDate(1900, 1, 1);
    for (int i = 0; i < count; ++i) {
        // Dates count whole days, so span i starts 7·i days after 01.01.1900 and ends 6 days
        // later. The spans neither overlap nor leave a gap, and the rate cycles through 5.25 to
        // 44.25.
        const tolv::Date on = first + 7.0 * i;
        records.push_back(
            {tolv::FormatDtos(on), tolv::FormatDtos(on + 6), std::to_string(5 + i % 40) + ".25"});
    }
    return records;
}

// The table file is written in the constructor, so the folder's path can be opened as soon as the
// object exists; the folder goes away with the object.
struct TableFolder {
    tolv::testing::TempDir dir;
    explicit TableFolder(const std::vector<FixtureRecord>& records)
    {
        tolv::testing::WriteRateTable(dir.file(tolv::kRateTableFileName), records);
    }
};

// Payments of 1.00 on `count` distinct consecutive days ending 31.12.2074; the obligation
// runs from the first payment day to 31.12.2075.
tolv::CalculationInput ManyPayments(int count)
{
    const tolv::Date lastPayment = tolv::EncodeDate(2074, 12, 31);
    // count must be at least 1. With count = 10 the first payment is 22.12.2074, so the payments
    // fill exactly count days ending on lastPayment.
    const tolv::Date firstPayment = lastPayment - (count - 1);
    tolv::CalculationInput input;
    input.dateObl = tolv::FormatDate(firstPayment);
    input.dateCalc = "31.12.2075";
    input.sumObl = "1000000000";
    input.payments.reserve(static_cast<std::size_t>(count));
    // List order is not date order: the run has to sort them.
    for (int i = 0; i < count; ++i) {
        const int k = (i * 7919) % count;  // 7919 is prime, so every day comes once
        input.payments.push_back({"   " + tolv::FormatDate(firstPayment + k), "1.00"});
    }
    return input;
}

// Written on first use and shared by every benchmark and by ReportPeakMemory; as a function-local
// static it is destroyed at program exit, which removes the folder.
TableFolder& YearlyTable()
{
    static TableFolder folder(YearlyRates());
    return folder;
}

void BM_RunCalculation(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The table and the input are made outside the timed loop, so the loop times RunCalculation
    // alone.
    std::unique_ptr<tolv::RateTable> table = tolv::RateTable::Open(YearlyTable().dir.path());
    const tolv::CalculationInput input = ManyPayments(count);
    {
        tolv::RecordingSink sink;
        const tolv::CalculationResult result =
            tolv::RunCalculation(input, *table, tolv::Edition::Current, sink);
        if (result.outcome != tolv::RunOutcome::Completed) {
            state.SkipWithError(sink.messages.empty() ? "run did not complete"
                                                      : sink.messages.front().second.c_str());
            return;
        }
        state.counters["rows"] = static_cast<double>(result.table.rows.size());
    }
    // A fresh sink on each iteration keeps recorded messages from piling up across iterations.
    for (auto _ : state) {
        tolv::RecordingSink sink;
        benchmark::DoNotOptimize(tolv::RunCalculation(input, *table, tolv::Edition::Current, sink));
    }
    state.counters["payments"] = count;
}
BENCHMARK(BM_RunCalculation)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenRateTable(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The table is written once per benchmark run and outside the loop, so each iteration times
    // Open alone.
    TableFolder folder(WeeklyRates(count));
    for (auto _ : state) {
        std::unique_ptr<tolv::RateTable> table = tolv::RateTable::Open(folder.dir.path());
        // A count that differs from what was written means the opened table is incomplete, and no
        // time is reported for it.
        if (table->RecordCount() != count) {
            state.SkipWithError("records missing after open");
            return;
        }
        benchmark::DoNotOptimize(table.get());
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_OpenRateTable)->Arg(10000)->Unit(benchmark::kMillisecond);

// ru_maxrss is the peak resident size of this process so far; on Linux it is in kilobytes, hence
// the division by 1024.0 for MB.
long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak memory of one 100,000-payment run, measured in a child process so that nothing
// else the benchmarks allocate is counted.
void ReportPeakMemory()
{
    YearlyTable();  // written by the parent, which also removes it at exit
    // Flushed before fork, so output still buffered is not printed twice, once by each process.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return;
    }
    if (child == 0) {
        std::unique_ptr<tolv::RateTable> table = tolv::RateTable::Open(YearlyTable().dir.path());
        const tolv::CalculationInput input = ManyPayments(100000);
        // Taken after the table and input exist, so the difference to after is what the run itself
        // added to the peak.
        const long before = MaxRssKb();
        tolv::RecordingSink sink;
        const auto start = std::chrono::steady_clock::now();
        const tolv::CalculationResult result =
            tolv::RunCalculation(input, *table, tolv::Edition::Current, sink);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const long after = MaxRssKb();
        std::printf(
            "Peak memory, 100000 payments: ru_maxrss %.1f MB before the run (table and input), "
            "%.1f MB after (+%.1f MB); one run %.1f ms, %zu result rows%s\n",
            before / 1024.0, after / 1024.0, (after - before) / 1024.0, ms, result.table.rows.size(),
            result.outcome == tolv::RunOutcome::Completed ? "" : " (run did NOT complete)");
        std::fflush(stdout);
        // _exit skips static destructors and stdio flushing in the child, so the parent's shared
        // table folder is not removed early and nothing is printed twice.
        _exit(0);
    }
    int status = 0;
    // The parent waits, so the child's line comes out before any benchmark output.
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Called before the benchmarks, so the forked child holds nothing the benchmarks allocate.
    ReportPeakMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
