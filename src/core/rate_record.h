#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "core/dates.h"

namespace tolv {

// A failure of the rate table, carrying its own message.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kRateTableFileName = "STAVKA.DBF";

// One record of STAVKA.DBF as read at open time.
struct RateRecord {
    Date dOn = 0;  // blank: 0 (30.12.1899)
    Date dOff = 0;
    bool dOnBlank = true;  // the field held no date
    bool dOffBlank = true;
    std::optional<double> code;  // absent when CODE is blank or not a number
    std::string codeText;        // the field text as stored, trimmed
};

}  // namespace tolv
