#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tolv {

// A text that is not a number or a date: "'<text>' is not a valid floating point value".
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value beyond the double range where a double must hold it: "Floating point overflow".
class OverflowError : public std::runtime_error {
public:
    OverflowError() : std::runtime_error("Floating point overflow") {}
};

// Rounds |x| to `digits` decimals, rounding up from 0.4999 of the last unit (extended
// precision), and puts the sign back. Also sets the process-wide decimal separator ".",
// date separator "." and short date format "dd.mm.yyyy" on every call.
double RoundAmount(double x, int digits);

// The number parse rule with the process-wide decimal separator, in extended precision.
// Throws ConversionError.
long double ParseNumber(std::string_view text);

// ParseNumber held as a double: a value beyond the double range throws OverflowError.
double ParseAmount(std::string_view text);

// "################0.00" (decimals 2) or "################0" (decimals 0), with the
// process-wide decimal separator.
std::string FormatAmount(double value, int decimals);

// Removes characters of code 32 and below from both ends.
std::string_view TrimBlanksView(std::string_view text);
std::string TrimBlanks(std::string_view text);

// The comma-to-point rule of the two amount fields. `changed` is false when the field is
// left alone; otherwise `text` is the new field text and `caret` the caret position
// (in characters) after the whole run, nested re-runs included.
struct CommaFilterOutcome {
    bool changed = false;
    std::string text;
    int caret = 0;
};
CommaFilterOutcome CommaToPoint(std::string_view text);

}  // namespace tolv
