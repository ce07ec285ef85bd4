#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/formats.h"

namespace tolv {

// A calendar day as a day count from 30.12.1899 (day 0); whole days only.
using Date = double;

// Throws ConversionError when the parts do not form a day of years 1..9999.
Date EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, Date& out);
void DecodeDate(Date date, int& year, int& month, int& day);

// The date reading rule: order and separator from `formats`, century window around
// `currentYear`, time of day dropped. Throws ConversionError.
Date ReadDate(std::string_view text, const FormatSettings& formats, int currentYear);
// The same with the process-wide settings and today's year.
Date ReadDate(std::string_view text);
// A date as the program's date fields and payment rows hold it: the fields have the fixed shape
// "dd.mm.yyyy" whatever the user's regional date order, so their texts are read as day, month,
// year separated by "." (the century window around today's year still applies).
Date ReadFieldDate(std::string_view text);

// "dd.mm.yyyy", whatever the process-wide settings.
std::string FormatDate(Date date);
// "yyyymmdd", as a dBase date field stores the day.
std::string FormatDtos(Date date);
// The same digits as a number, by which the rate table orders and compares days; 0 for a day
// outside years 1..9999.
std::int32_t DateKey(Date date);
// The date in the process-wide short date format and date separator (the grid's cells).
std::string FormatShortDate(Date date, const FormatSettings& formats);

// Today, from the system clock, without a time.
Date Today();
int CurrentYear();

}  // namespace tolv
