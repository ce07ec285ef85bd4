#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/edition.h"
#include "core/message_sink.h"
#include "core/rate_table.h"

namespace tolv {

// The empty text of a date field.
inline constexpr const char* kEmptyDateText = "  .  .    ";

// One row of the payments list as the window shows it.
struct PaymentRow {
    std::string caption;  // three blanks and "dd.mm.yyyy"
    std::string amount;   // sub-item 0, the listed amount
};

// What "Рассчитать пени" reads from the window.
struct CalculationInput {
    std::string dateObl;               // DateEdit1
    std::string dateCalc;              // DateEdit2
    std::string sumObl;                // LabeledEdit2
    std::vector<PaymentRow> payments;  // ListViewSUM, in list order
};

// One point of the timeline.
struct TEventRec {
    Date EvDate = 0;
    bool IsPayment = false;
    bool IsRateChange = false;
    double PaidSum = 0;
    double Rate = 0;
    double Base = 0;
    std::int32_t SortOrder = -1;
};
using EventList = std::vector<TEventRec>;

// One penalty period.
struct TPeriodRec {
    Date DateBeg = 0;
    Date DateEnd = 0;
    std::int32_t Days = 0;
    double Rate = 0;
    double Base = 0;
    double Penalty = 0;
};
using PeriodList = std::vector<TPeriodRec>;

// The result table as shown: each row is the caption followed by the sub-items.
struct ResultTable {
    std::vector<std::vector<std::string>> rows;
    std::string total;  // Label7
};

enum class RunOutcome {
    Stopped,      // a check or lookup stopped the run: the window keeps its previous result
    TableFailed,  // filling the result failed: the window shows `rows` (as far as they got), keeps Label7
    Completed,    // the window shows `rows` and `total`
};

struct CalculationResult {
    RunOutcome outcome = RunOutcome::Stopped;
    ResultTable table;
};

// One run of "Рассчитать пени". Every message goes to `sink` in order.
CalculationResult RunCalculation(const CalculationInput& input, RateTable& table, Edition edition,
                                 MessageSink& sink);

// The pieces of a run, for callers that want to look inside.
double CalcPenalty(std::int32_t days, double base, double rate);
// A period whose penalty leaves the double range keeps an infinite Penalty here; the run
// refuses to show it (the run's failure message with "Floating point overflow").
PeriodList BuildPeriods(const EventList& events, Date dateObl);
ResultTable BuildResultTable(const PeriodList& periods, Edition edition);
// BuildResultTable into `out`, row by row: when a row or the total fails, `out` keeps the rows
// added so far and the failure is thrown on.
void FillResultTable(const PeriodList& periods, Edition edition, ResultTable& out);

// The checked inputs and the finished points, rate changes included; nullopt when the run stopped
// (its message has gone to the sink). Failures the checks do not handle themselves (an
// unreadable payment row, an overflow) are thrown for the caller's outer handler.
struct Timeline {
    Date dateObl = 0;
    Date dateCalc = 0;
    double sumObl = 0;
    EventList events;
    bool ruleApplies = false;
    Date splitFrom = 0;
    Date splitTo = 0;
};
std::optional<Timeline> BuildTimeline(const CalculationInput& input, RateTable& table, MessageSink& sink);

}  // namespace tolv
