#include "core/calculation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "core/amounts.h"
#include "core/rate_queries.h"

namespace tolv {

namespace {

constexpr const char* kNoDateOblMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. не указана дата возникновения налогового обязательства!";
constexpr const char* kBadDateOblMessage =
    "ВНИМАНИЕ: расчет пеней выполнить невозможно, т.к. дата возникновения налогового обязательства указана "
    "неверно!";
constexpr const char* kNoDateCalcMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. не указана дата расчета пеней!";
constexpr const char* kBadDateCalcMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. дата расчета пеней указана неверно!";
constexpr const char* kDateCalcBeforeDateOblMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. дата расчета пеней меньше даты возникновения налогового "
    "обязательства!";
constexpr const char* kBadSumOblMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. сумма налогового обязательства не указана либо указана "
    "неверно!";
constexpr const char* kNegativeSumOblMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. сумма налогового обязательства указана неверно!";
constexpr const char* kZeroSumOblMessage =
    "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. налогового обязательство отсутствует!";
constexpr const char* kEarlyPaymentsMessage =
    "ВНИМАНИЕ: среди уплаченных платежей есть платежи, дата уплаты которых меньше даты возникновения "
    "налогового обязательства. Такие платежи не будут учтены при расчете пеней!";
constexpr const char* kRunFailedPrefix = "ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. возникла ошибка <<";
constexpr const char* kRunFailedSuffix = ">> !";

// An extended-precision intermediate stored into a double: leaving the double range is the
// "Floating point overflow" failure, never a silent infinity.
double HoldAsDouble(long double value)
{
    const double held = static_cast<double>(value);
    if (!std::isfinite(held))
        throw OverflowError();
    return held;
}

// Dates of the run are whole days; any time part is dropped.
Date ReadWholeDay(std::string_view text)
{
    return std::trunc(ReadFieldDate(text));
}

std::int32_t DaysBetween(Date from, Date to)
{
    return static_cast<std::int32_t>(std::trunc(to) - std::trunc(from));
}

// Reads the first date or the calculation date: false after the message for an empty or
// unreadable field.
bool ReadInputDate(const std::string& text, const char* emptyMessage, const char* badMessage, Date& out,
                   MessageSink& sink)
{
    if (text == kEmptyDateText) {
        sink.Show(MessageKind::Error, emptyMessage);
        return false;
    }
    try {
        out = ReadWholeDay(text);
    } catch (const std::exception&) {
        sink.Show(MessageKind::Error, badMessage);
        return false;
    }
    return true;
}

// Merges the rate changes, in ascending DateOn order as the listing gives them, into the
// points in one pass. A change marks the point of its own day (when it comes after the
// split's first day), or becomes a point of its own before the first later point, carrying
// that point's outstanding amount; a change after the last point adds nothing.
void InsertRateChanges(EventList& events, const std::vector<TRateRec>& changes, Date splitFrom)
{
    EventList merged;
    merged.reserve(events.size() + changes.size());
    std::size_t next = 0;
    for (const TRateRec& change : changes) {
        while (next < events.size() && events[next].EvDate < change.DateOn)
            merged.push_back(events[next++]);
        TEventRec* same = nullptr;
        if (!merged.empty() && merged.back().EvDate == change.DateOn)
            same = &merged.back();  // a point inserted for an earlier change of the same day
        else if (next < events.size() && events[next].EvDate == change.DateOn)
            same = &events[next];
        if (same) {
            if (change.DateOn > splitFrom)
                same->IsRateChange = true;
        } else if (next < events.size()) {
            TEventRec point;
            point.EvDate = change.DateOn;
            point.IsRateChange = true;
            point.Rate = change.Rate;
            point.Base = events[next].Base;
            merged.push_back(point);
        }
        // No point on or after DateOn: the change lies beyond the last point and adds nothing.
    }
    while (next < events.size())
        merged.push_back(events[next++]);
    events = std::move(merged);
}

void AddPeriod(PeriodList& periods, Date dateBeg, std::int32_t days, double rate, double base)
{
    try {
        TPeriodRec period;
        period.DateBeg = dateBeg;
        period.DateEnd = static_cast<double>(static_cast<long double>(dateBeg) + days - 1);
        period.Days = days;
        period.Rate = rate;
        period.Base = base;
        periods.push_back(period);
        try {
            periods.back().Penalty = CalcPenalty(days, base, rate);
        } catch (const OverflowError&) {
            // Kept as a marker: the run refuses to show such a period.
            periods.back().Penalty = std::copysign(HUGE_VAL, base) * std::copysign(1.0, rate);
        }
    } catch (const std::exception&) {
        // A period that cannot be made is left out; the builder goes on with the next rule.
    }
}

// A point on `day` with that day's rate; nothing when the rate cannot be had (the sink has
// been told why).
std::optional<TEventRec> RatePoint(RateTable& table, Date day, MessageSink& sink)
{
    double rate = 0;
    if (!Get_StavkaREF(table, day, rate, sink))
        return std::nullopt;
    TEventRec point;
    point.EvDate = day;
    point.Rate = rate;
    return point;
}

// The point of each payment day so far, for the later rows of that day: open addressing over
// whole day counts, cheaper per row than a node-based map.
class PointOfDay {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFU;

    explicit PointOfDay(std::size_t days)
    {
        std::size_t size = 16;
        int shift = 60;
        while (size < days * 2) {
            size *= 2;
            --shift;
        }
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        shift_ = shift;
    }

    // The point index stored for `day`; kNone in a slot that is new for it. At most `days`
    // different days may be asked for. Days of years 1..9999 fit in 32 bits, which keeps the
    // slots small.
    std::uint32_t& operator[](Date day)
    {
        const auto key = static_cast<std::int32_t>(day);
        const std::uint64_t hash = static_cast<std::uint32_t>(key) * 0x9E3779B97F4A7C15ULL;
        std::size_t i = static_cast<std::size_t>(hash >> shift_);
        while (slots_[i].point != kNone && slots_[i].day != key)
            i = (i + 1) & mask_;
        slots_[i].day = key;
        return slots_[i].point;
    }

private:
    struct Slot {
        std::int32_t day = 0;
        std::uint32_t point = kNone;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 60;
};

bool ShownPenaltyOverflows(const PeriodList& periods)
{
    return std::any_of(periods.begin(), periods.end(),
                       [](const TPeriodRec& p) { return p.Base > 0 && !std::isfinite(p.Penalty); });
}

}  // namespace

double CalcPenalty(std::int32_t days, double base, double rate)
{
    return HoldAsDouble(static_cast<long double>(days) * base * rate / 36000.0f);
}

std::optional<Timeline> BuildTimeline(const CalculationInput& input, RateTable& table, MessageSink& sink)
{
    // From this day on, rate changes cut the periods.
    const Date newRuleDate = EncodeDate(2012, 1, 1);
    Timeline tl;

    // The two dates, the calculation date not before the first one.
    if (!ReadInputDate(input.dateObl, kNoDateOblMessage, kBadDateOblMessage, tl.dateObl, sink))
        return std::nullopt;
    if (!ReadInputDate(input.dateCalc, kNoDateCalcMessage, kBadDateCalcMessage, tl.dateCalc, sink))
        return std::nullopt;
    if (tl.dateCalc < tl.dateObl) {
        sink.Show(MessageKind::Error, kDateCalcBeforeDateOblMessage);
        return std::nullopt;
    }

    // The obligation's amount: the text as typed (the parse allows blanks around the number);
    // an amount beyond the double range is refused here like any unreadable one.
    try {
        tl.sumObl = ParseAmount(input.sumObl);
    } catch (const std::exception&) {
        sink.Show(MessageKind::Error, kBadSumOblMessage);
        return std::nullopt;
    }
    if (tl.sumObl < 0) {
        sink.Show(MessageKind::Error, kNegativeSumOblMessage);
        return std::nullopt;
    }
    if (tl.sumObl == 0) {
        sink.Show(MessageKind::Error, kZeroSumOblMessage);
        return std::nullopt;
    }

    // One point per payment day from the first date to the calculation date, each with that
    // day's rate; a day's later rows only add to its point.
    EventList& events = tl.events;
    bool early = false;
    PointOfDay pointOfDay(input.payments.size());
    events.reserve(input.payments.size() + 2);
    for (const PaymentRow& row : input.payments) {
        const Date payDate = ReadWholeDay(row.caption);
        const double amount = ParseAmount(row.amount);
        if (payDate < tl.dateObl) {
            early = true;
            continue;
        }
        if (payDate > tl.dateCalc)
            continue;
        std::uint32_t& pointIndex = pointOfDay[payDate];
        if (pointIndex != PointOfDay::kNone) {
            TEventRec& point = events[pointIndex];
            point.PaidSum = HoldAsDouble(static_cast<long double>(point.PaidSum) + amount);
            continue;
        }
        std::optional<TEventRec> point = RatePoint(table, payDate, sink);
        if (!point)
            return std::nullopt;
        point->IsPayment = true;
        point->PaidSum = amount;
        pointIndex = static_cast<std::uint32_t>(events.size());
        events.push_back(*point);
    }
    if (early)
        sink.Show(MessageKind::Warning, kEarlyPaymentsMessage);

    // The points in date order; the days are unique, so ordering by day gives exactly the
    // ranking by smallest date.
    std::sort(events.begin(), events.end(),
              [](const TEventRec& a, const TEventRec& b) { return a.EvDate < b.EvDate; });
    for (std::size_t k = 0; k < events.size(); ++k)
        events[k].SortOrder = static_cast<std::int32_t>(k);

    // The points of the calculation date and of the first date, where no payment falls on them;
    // the end point's lookup comes before the start point's.
    if (events.empty() || tl.dateCalc > events.back().EvDate) {
        std::optional<TEventRec> point = RatePoint(table, tl.dateCalc, sink);
        if (!point)
            return std::nullopt;
        point->SortOrder = 0;
        events.push_back(*point);
    }
    if (tl.dateObl < events.front().EvDate) {
        std::optional<TEventRec> point = RatePoint(table, tl.dateObl, sink);
        if (!point)
            return std::nullopt;
        point->SortOrder = 0;
        events.insert(events.begin(), *point);
    }

    // The outstanding amount stops being carried once it is exactly 0; a negative
    // one (overpayment) is carried on.
    events[0].Base = tl.sumObl;
    for (std::size_t i = 1; i < events.size(); ++i) {
        events[i].Base = HoldAsDouble(static_cast<long double>(events[i - 1].Base) - events[i - 1].PaidSum);
        if (events[i].Base == 0.0)
            break;
    }

    // Rate changes cut the periods up to the calculation date when it lies in 2012 or later:
    // from the first date when that lies in 2012 too or no payment came before 2012; else from
    // the last payment before 2012, and only when an amount was outstanding at it.
    if (tl.dateObl >= newRuleDate) {
        tl.ruleApplies = true;
        tl.splitFrom = tl.dateObl;
    } else if (tl.dateCalc >= newRuleDate) {
        const auto firstNew = std::lower_bound(events.begin(), events.end(), newRuleDate,
                                               [](const TEventRec& e, Date day) { return e.EvDate < day; });
        const auto lastPaymentBefore = std::find_if(std::make_reverse_iterator(firstNew), events.rend(),
                                                    [](const TEventRec& e) { return e.IsPayment; });
        if (lastPaymentBefore == events.rend()) {
            tl.ruleApplies = true;
            tl.splitFrom = tl.dateObl;
        } else if (lastPaymentBefore->Base > 0) {
            tl.ruleApplies = true;
            tl.splitFrom = lastPaymentBefore->EvDate;
        }
    }
    if (tl.ruleApplies) {
        tl.splitTo = tl.dateCalc;
        RateList rateList;
        Get_ListStavkaREF(table, tl.splitFrom, tl.splitTo, rateList, sink);
        if (rateList)
            InsertRateChanges(events, *rateList, tl.splitFrom);
    }
    return tl;
}

PeriodList BuildPeriods(const EventList& events, Date dateObl)
{
    PeriodList periods;
    const std::size_t n = events.size();
    periods.reserve(n + 1);
    if (n == 1) {
        const TEventRec& e = events[0];
        AddPeriod(periods, e.EvDate, 1, e.Rate, e.Base);
        return periods;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const TEventRec& e = events[i];
        const TEventRec* p = i > 0 ? &events[i - 1] : nullptr;
        const bool last = i == n - 1;
        bool handled = false;

        if (e.IsRateChange && p) {
            handled = true;
            // A new rate from the day after a payment: the payment's period already ends there.
            if (!(p->IsPayment && e.EvDate - 1 == p->EvDate)) {
                const Date start = p->IsPayment ? p->EvDate + 1 : p->EvDate;
                AddPeriod(periods, start, DaysBetween(start, e.EvDate), p->Rate, e.Base);
            }
            if (last && !e.IsPayment)
                AddPeriod(periods, e.EvDate, 1, e.Rate, e.Base);
        }
        if (e.IsPayment) {
            handled = true;
            if (e.IsRateChange) {
                AddPeriod(periods, e.EvDate, 1, e.Rate, e.Base);
            } else {
                const Date start = !p ? dateObl : (p->IsPayment ? p->EvDate + 1 : p->EvDate);
                AddPeriod(periods, start, DaysBetween(start, e.EvDate) + 1, e.Rate, e.Base);
            }
        }
        if (!handled && last && p) {
            const Date start = p->IsPayment ? p->EvDate + 1 : p->EvDate;
            AddPeriod(periods, start, DaysBetween(start, e.EvDate) + 1, e.Rate, e.Base);
        }
    }
    return periods;
}

void FillResultTable(const PeriodList& periods, Edition edition, ResultTable& out)
{
    const EditionTraits& traits = Traits(edition);
    const int decimals = traits.amountDecimals;
    out.rows.clear();
    out.total.clear();
    out.rows.reserve(periods.size());
    double total = 0;
    for (const TPeriodRec& p : periods) {
        if (!(p.Base > 0))
            continue;
        if (!std::isfinite(p.Penalty))
            throw OverflowError();
        // The cells are made left to right: RoundAmount resets the process-wide formats, so a
        // cell formatted before it still uses the separator in force until then.
        std::vector<std::string> row;
        row.reserve(traits.hasCurrency ? 7 : 6);
        row.emplace_back("    ").append(FormatDate(p.DateBeg));
        row.push_back(FormatDate(p.DateEnd));
        row.push_back(std::to_string(p.Days));
        row.push_back(FormatAmount(p.Rate, 2));
        row.push_back(FormatAmount(p.Base, decimals));
        const double shown = traits.roundsShownPenalty ? RoundAmount(p.Penalty, decimals) : p.Penalty;
        row.push_back(FormatAmount(shown, decimals));
        if (traits.hasCurrency)
            row.push_back(kCurrencyCode);
        out.rows.push_back(std::move(row));
        const double totalled = traits.roundsShownPenalty ? shown : RoundAmount(p.Penalty, decimals);
        total = HoldAsDouble(static_cast<long double>(total) + totalled);
    }
    out.total = total == 0 ? std::string() : FormatAmount(total, decimals);
}

ResultTable BuildResultTable(const PeriodList& periods, Edition edition)
{
    ResultTable table;
    FillResultTable(periods, edition, table);
    return table;
}

CalculationResult RunCalculation(const CalculationInput& input, RateTable& table, Edition edition,
                                 MessageSink& sink)
{
    CalculationResult result;
    bool fillingTable = false;
    try {
        const std::optional<Timeline> timeline = BuildTimeline(input, table, sink);
        if (!timeline)
            return result;
        const PeriodList periods = BuildPeriods(timeline->events, timeline->dateObl);
        // A penalty beyond the double range is a failure of the run, not a number to show.
        if (ShownPenaltyOverflows(periods))
            throw OverflowError();
        fillingTable = true;
        FillResultTable(periods, edition, result.table);
        result.outcome = RunOutcome::Completed;
    } catch (const std::exception& e) {
        sink.Show(MessageKind::Error, std::string(kRunFailedPrefix) + e.what() + kRunFailedSuffix);
        result.outcome = fillingTable ? RunOutcome::TableFailed : RunOutcome::Stopped;
    }
    if (result.outcome == RunOutcome::Stopped)
        result.table = {};
    return result;
}

}  // namespace tolv
