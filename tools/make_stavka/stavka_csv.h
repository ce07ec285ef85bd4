#pragma once

#include <chrono>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolv::stavka {

// A fault in the rate history text or in writing the table; the message names the line.
class GeneratorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RateRow {
    std::chrono::year_month_day dOn;
    double rate = 0;
};

struct RateHistory {
    std::vector<RateRow> rows;  // d_on strictly ascending
    std::chrono::year_month_day verifiedThrough;
};

// Reads the CSV: '#' lines are comments, one of them "# verified_through: YYYY-MM-DD";
// the header "d_on,rate,..."; then one row per rate change. Throws GeneratorError.
RateHistory ParseRateHistory(std::istream& in);

// The CODE field text, N 6.2: 45 -> " 45.00". Throws GeneratorError when it does not fit.
std::string CodeFieldText(double rate);

// Writes STAVKA.DBF at `path` (the exact name): D_ON D 8, D_OFF D 8, CODE N 6.2, where each
// D_OFF is the day before the next D_ON and the last one the verified_through day.
void WriteStavkaTable(const RateHistory& history, const std::string& path);

}  // namespace tolv::stavka
