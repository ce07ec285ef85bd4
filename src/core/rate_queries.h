#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/message_sink.h"
#include "core/rate_table.h"

namespace tolv {

inline constexpr const char* kTableOpenMessage =
    "Возникла ошибка при открытии справочника ставок рефинансирования Национального банка РБ (STAVKA.DBF) : ";
inline constexpr const char* kNoRateMessage =
    "Расчет пеней будет прерван, т.к. не определена ставка рефинансирования на дату ";
inline constexpr const char* kRateReadMessage =
    "Возникла ошибка при чтении ставки рефинансирования Национального банка РБ : ";
inline constexpr const char* kRateListMessage = "Возникла ошибка при выполнении функции Get_ListStavkaREF: ";

// One rate change, element of RateList.
struct TRateRec {
    Date DateOn = 0;
    double Rate = 0;
};
using RateList = std::optional<std::vector<TRateRec>>;  // absent until the first record

// The table start-up: opens the table in the folder of the executable at `executablePath`; on
// failure shows the start-up message with the failure's own text and returns null.
std::unique_ptr<RateTable> OpenRateTableAtStartup(const std::string& executablePath, MessageSink& sink);
// The same for the running program, found from ExecutablePath().
std::unique_ptr<RateTable> OpenRateTableAtStartup(MessageSink& sink);

// The rate in force on `day`: true and `rate` set, or false after the message was shown
// (`rate` unchanged).
bool Get_StavkaREF(RateTable& table, Date day, double& rate, MessageSink& sink);

// Appends the rate changes whose D_ON lies in [from, to]. On failure shows its message and
// keeps the records read completely before it.
void Get_ListStavkaREF(RateTable& table, Date from, Date to, RateList& rateList, MessageSink& sink);

}  // namespace tolv
