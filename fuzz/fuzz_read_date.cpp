// Date reading on arbitrary text under a few regional settings and current years.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/amounts.h"
#include "core/dates.h"
#include "core/formats.h"
#include "fuzz_support.h"

namespace {

using tolv::fuzz::Fail;

// A regional setting: the date separator and the short date format.
struct Setting {
    char separator;
    const char* shortFormat;
};

// The program's own format, a Russian, a US and an ISO-style regional setting.
constexpr Setting kSettings[] = {
    {'.', "dd.mm.yyyy"},
    {'.', "dd.MM.yy"},
    {'/', "mm/dd/yy"},
    {'-', "yyyy-mm-dd"},
};
// Current years passed to ReadDate, from 1 to 9999.
constexpr int kYears[] = {1, 1964, 2013, 2063, 9999};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = tolv::fuzz::AsText(data, size);
    // Static, so the bounds are encoded once for all inputs.
    static const tolv::Date kFirst = tolv::EncodeDate(1, 1, 1);
    static const tolv::Date kLast = tolv::EncodeDate(9999, 12, 31);

    // Default settings, used to read back what FormatDate writes.
    tolv::FormatSettings program;
    for (const Setting& s : kSettings) {
        tolv::FormatSettings formats;
        formats.DateSeparator = s.separator;
        formats.ShortDateFormat = s.shortFormat;
        for (int year : kYears) {
            tolv::Date day = 0;
            try {
                day = tolv::ReadDate(input, formats, year);
            } catch (const tolv::ConversionError&) {
                continue;
            }
            // A Date is a day number that must be finite and whole.
            if (!std::isfinite(day) || day != std::floor(day))
                Fail("ReadDate gave a day with a time of day", input, std::to_string(day));
            if (day < kFirst || day > kLast)
                Fail("ReadDate gave a day outside years 1..9999", input, std::to_string(day));

            int y = 0, m = 0, d = 0;
            tolv::DecodeDate(day, y, m, d);
            // Decoding to year, month and day and encoding again must give the same day.
            if (tolv::EncodeDate(y, m, d) != day)
                Fail("DecodeDate/EncodeDate do not agree", input, std::to_string(day));

            // What the program writes back ("dd.mm.yyyy") reads as the same day.
            const std::string shown = tolv::FormatDate(day);
            if (shown.size() != 10 || shown[2] != '.' || shown[5] != '.')
                Fail("FormatDate is not dd.mm.yyyy", input, shown);
            tolv::Date again = 0;
            try {
                again = tolv::ReadDate(shown, program, year);
            } catch (const tolv::ConversionError&) {
                Fail("FormatDate's text does not read", input, shown);
            }
            if (again != day)
                Fail("FormatDate's text reads as another day", input, shown);
            // FormatDtos must give eight characters; FormatShortDate is only called, to catch
            // crashes under each setting.
            if (tolv::FormatDtos(day).size() != 8)
                Fail("FormatDtos is not yyyymmdd", input, tolv::FormatDtos(day));
            (void)tolv::FormatShortDate(day, formats);
        }
    }
    return 0;
}
