#include "core/dates.h"

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/amounts.h"

namespace tolv {

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

[[noreturn]] void ThrowNotADate(std::string_view text)
{
    std::string message;
    message += '\'';
    message += text;
    message += "' is not a valid date";
    throw ConversionError(message);
}

// A text cursor over the date text; blanks are spaces only.
struct Scanner {
    std::string_view text;
    std::size_t pos = 0;

    void SkipBlanks()
    {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    }
    bool AtEnd() const { return pos >= text.size(); }

    // Blanks, then one or more digits. `length` is the number of digits written.
    bool Number(int& value, int& length)
    {
        SkipBlanks();
        value = 0;
        length = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (value < 100000)  // saturate: such a value is refused later anyway
                value = value * 10 + (text[pos] - '0');
            ++length;
            ++pos;
        }
        return length > 0;
    }

    // Blanks, then the character `c`; the position stays put when it is not there.
    bool Char(char c)
    {
        const std::size_t saved = pos;
        SkipBlanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        pos = saved;
        return false;
    }
};

// The order in which day (0), month (1) and year (2) are written, by the first
// appearance of the letters d, m and y in the short date format.
std::array<int, 3> DateOrder(const std::string& shortDateFormat)
{
    std::array<std::size_t, 3> first{std::string::npos, std::string::npos, std::string::npos};
    for (std::size_t i = 0; i < shortDateFormat.size(); ++i) {
        const char c = shortDateFormat[i];
        const int part = (c == 'd' || c == 'D')   ? 0
                         : (c == 'm' || c == 'M') ? 1
                         : (c == 'y' || c == 'Y') ? 2
                                                  : -1;
        if (part >= 0 && first[static_cast<std::size_t>(part)] == std::string::npos)
            first[static_cast<std::size_t>(part)] = i;
    }
    std::array<int, 3> order{0, 1, 2};
    // Stable sort of three: missing letters go last in d, m, y order.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b + 1 < 3 - a; ++b)
            if (first[static_cast<std::size_t>(order[b])] > first[static_cast<std::size_t>(order[b + 1])])
                std::swap(order[b], order[b + 1]);
    return order;
}

// An optional time of day "hh:mm[:ss]" and trailing blanks; true when the text ends well.
bool TimeAndEnd(Scanner& s)
{
    s.SkipBlanks();
    if (s.AtEnd())
        return true;
    int hour = 0, minute = 0, second = 0, length = 0;
    if (!s.Number(hour, length) || length > 2 || !s.Char(':'))
        return false;
    if (!s.Number(minute, length) || length > 2)
        return false;
    if (s.Char(':') && (!s.Number(second, length) || length > 2))
        return false;
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    s.SkipBlanks();
    return s.AtEnd();
}

void PutTwoDigits(char* out, unsigned v)
{
    out[0] = static_cast<char>('0' + (v / 10) % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

void PutFourDigits(char* out, int v)
{
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

std::string TwoDigits(unsigned v)
{
    std::string out(2, '0');
    PutTwoDigits(out.data(), v);
    return out;
}

std::string FourDigits(int v)
{
    std::string out(4, '0');
    PutFourDigits(out.data(), v);
    return out;
}

}  // namespace

bool TryEncodeDate(int y, int m, int d, Date& out)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok())
        return false;
    out = static_cast<Date>((sys_days{ymd} - kEpoch).count());
    return true;
}

Date EncodeDate(int y, int m, int d)
{
    Date out = 0;
    if (!TryEncodeDate(y, m, d, out))
        throw ConversionError("Invalid argument to date encode");
    return out;
}

void DecodeDate(Date date, int& y, int& m, int& d)
{
    // Outside 1.1.0001 .. 31.12.9999 (or not a number) there is no calendar day: all zero.
    constexpr double kFirst = -693593.0;  // 1.1.0001
    constexpr double kLast = 2958465.0;   // 31.12.9999
    if (!std::isfinite(date) || date < kFirst || date >= kLast + 1.0) {
        y = m = d = 0;
        return;
    }
    const year_month_day ymd{kEpoch + days{static_cast<long>(std::floor(date))}};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

namespace {

// The reading rule with the part order already worked out from the short date format.
Date ReadDateInOrder(std::string_view text, char separator, const std::array<int, 3>& order, int currentYear)
{
    Scanner s{text};
    std::array<int, 3> numbers{};
    std::array<int, 3> lengths{};
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !s.Char(separator))
            ThrowNotADate(text);
        if (!s.Number(numbers[static_cast<std::size_t>(k)], lengths[static_cast<std::size_t>(k)]))
            ThrowNotADate(text);
    }
    int parts[3] = {0, 0, 0};  // day, month, year
    int yearLength = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        parts[order[k]] = numbers[k];
        if (order[k] == 2)
            yearLength = lengths[k];
    }
    int y = parts[2];
    if (yearLength <= 2) {
        // The year with these last digits in [current - 50, current + 49].
        const int base = currentYear - 50;
        y += base / 100 * 100;
        if (y < base)
            y += 100;
    }

    s.Char(separator);
    if (!TimeAndEnd(s))
        ThrowNotADate(text);

    Date out = 0;
    if (!TryEncodeDate(y, parts[1], parts[0], out))
        ThrowNotADate(text);
    return out;
}

}  // namespace

Date ReadDate(std::string_view text, const FormatSettings& formats, int currentYear)
{
    return ReadDateInOrder(text, formats.DateSeparator, DateOrder(formats.ShortDateFormat), currentYear);
}

Date ReadDate(std::string_view text)
{
    return ReadDate(text, ProcessFormats(), CurrentYear());
}

Date ReadFieldDate(std::string_view text)
{
    // Day, month, year separated by ".", as DateOrder gives for "dd.mm.yyyy".
    static constexpr std::array<int, 3> kFieldOrder{0, 1, 2};
    return ReadDateInOrder(text, '.', kFieldOrder, CurrentYear());
}

std::string FormatDate(Date date)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    char text[10];
    PutTwoDigits(text, static_cast<unsigned>(d));
    text[2] = '.';
    PutTwoDigits(text + 3, static_cast<unsigned>(m));
    text[5] = '.';
    PutFourDigits(text + 6, y);
    return std::string(text, sizeof text);
}

std::string FormatDtos(Date date)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    char text[8];
    PutFourDigits(text, y);
    PutTwoDigits(text + 4, static_cast<unsigned>(m));
    PutTwoDigits(text + 6, static_cast<unsigned>(d));
    return std::string(text, sizeof text);
}

std::int32_t DateKey(Date date)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    return y * 10000 + m * 100 + d;
}

std::string FormatShortDate(Date date, const FormatSettings& formats)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    const std::string& pattern = formats.ShortDateFormat;
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != 'd' && lower != 'm' && lower != 'y') {
            out += formats.DateSeparator;
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i < pattern.size() && (pattern[i] == c)) {
            ++run;
            ++i;
        }
        if (lower == 'y') {
            out += run <= 2 ? TwoDigits(static_cast<unsigned>(y % 100)) : FourDigits(y);
        } else {
            const int v = lower == 'd' ? d : m;
            out += run == 1 ? std::to_string(v) : TwoDigits(static_cast<unsigned>(v));
        }
    }
    return out;
}

Date Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int CurrentYear()
{
    // Every date read asks for the year; the local-time conversion is done once per clock
    // second, so a run over many payments does not pay for it each time.
    thread_local std::time_t checkedAt = static_cast<std::time_t>(-1);
    thread_local int cachedYear = 0;
    const std::time_t now = std::time(nullptr);
    if (now != checkedAt || now == static_cast<std::time_t>(-1)) {
        std::tm local{};
        localtime_r(&now, &local);
        cachedYear = local.tm_year + 1900;
        checkedAt = now;
    }
    return cachedYear;
}

}  // namespace tolv
