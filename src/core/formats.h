#pragma once

#include <string>

namespace tolv {

// The process-wide number and date settings. They start from the user's regional settings
// and are overwritten by the program at a few fixed points (RoundAmount, the main window's
// first activation, the payment dialog's save).
struct FormatSettings {
    char DecimalSeparator = '.';
    char DateSeparator = '.';
    std::string ShortDateFormat = "dd.mm.yyyy";  // letters d, m, y give the order of the parts
};

// The one set every parse and display reads.
FormatSettings& ProcessFormats();

// The values of the user's regional settings, read from the environment's locale
// (radix character and date order); "C" gives '.', '/' and "mm/dd/yy".
FormatSettings RegionalFormats();

// ProcessFormats() := RegionalFormats(); called once at program start.
void LoadRegionalFormats();

// Saves the process-wide settings and puts them back on destruction (tests, nested users).
class ScopedFormats {
public:
    ScopedFormats() : saved_(ProcessFormats()) {}
    explicit ScopedFormats(const FormatSettings& now) : saved_(ProcessFormats()) { ProcessFormats() = now; }
    ~ScopedFormats() { ProcessFormats() = saved_; }
    ScopedFormats(const ScopedFormats&) = delete;
    ScopedFormats& operator=(const ScopedFormats&) = delete;

private:
    FormatSettings saved_;
};

}  // namespace tolv
