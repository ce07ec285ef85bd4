#include "core/amounts.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "core/formats.h"

namespace tolv {

namespace {

// 10^n by repeated squaring in extended precision; exact up to 10^27.
long double IntPowerOfTen(int n)
{
    long double result = 1.0L;
    long double base = 10.0L;
    unsigned e = n < 0 ? static_cast<unsigned>(-static_cast<long>(n)) : static_cast<unsigned>(n);
    while (e != 0) {
        if ((e & 1U) != 0)
            result *= base;
        e >>= 1U;
        if (e != 0)
            base *= base;
    }
    return n < 0 ? 1.0L / result : result;
}

// v * 10^k without a spurious overflow of the power alone (v may have thousands of digits).
long double ScaleByPowerOfTen(long double v, int k)
{
    constexpr int kChunk = 4000;
    while (k > kChunk) {
        v *= IntPowerOfTen(kChunk);
        k -= kChunk;
    }
    while (k < -kChunk) {
        v /= IntPowerOfTen(kChunk);
        k += kChunk;
    }
    // Dividing by an exact power keeps 12.50 exact where multiplying by 10^-2 would not.
    return k >= 0 ? v * IntPowerOfTen(k) : v / IntPowerOfTen(-k);
}

[[noreturn]] void ThrowNotANumber(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    throw ConversionError(message);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

double RoundAmount(double x, int digits)
{
    FormatSettings& formats = ProcessFormats();
    formats.DecimalSeparator = '.';
    formats.DateSeparator = '.';
    formats.ShortDateFormat = "dd.mm.yyyy";

    // The literal gives the extended value nearest 0.4999, slightly above it.
    const long double threshold = 0.4999L;
    const double sign = x >= 0.0 ? 1.0 : -1.0;
    const double scale = static_cast<double>(IntPowerOfTen(digits));
    const double a = std::fabs(x);
    const long double m = static_cast<long double>(a) * scale;
    const long double n = std::trunc(m);
    const long double r = (m - n < threshold) ? n / scale : (n + 1.0L) / scale;
    const double held = static_cast<double>(r);
    return sign * held;
}

long double ParseNumber(std::string_view text)
{
    const char separator = ProcessFormats().DecimalSeparator;
    std::size_t i = 0;
    const std::size_t size = text.size();
    auto skipSpaces = [&] {
        while (i < size && text[i] == ' ')
            ++i;
    };

    skipSpaces();
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    long double whole = 0.0L;
    bool taken = false;
    while (i < size && IsDigit(text[i])) {
        whole = whole * 10.0L + static_cast<long double>(text[i] - '0');
        taken = true;
        ++i;
    }
    int decimals = 0;
    if (i < size && text[i] == separator) {
        taken = true;
        ++i;
        while (i < size && IsDigit(text[i])) {
            whole = whole * 10.0L + static_cast<long double>(text[i] - '0');
            ++decimals;
            ++i;
        }
    }
    if (!taken)
        ThrowNotANumber(text);

    int exponent = 0;
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // Stops taking digits once 500 is reached; what is left over fails below.
        while (i < size && IsDigit(text[i]) && exponent < 500) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    skipSpaces();
    if (i != size)
        ThrowNotANumber(text);

    long double value = 0.0L;
    if (whole != 0.0L) {
        // Very many digits after the separator: the count can exceed int before scaling.
        value = ScaleByPowerOfTen(whole, exponent - decimals);
    }
    if (!std::isfinite(value))
        ThrowNotANumber(text);
    return negative ? -value : value;
}

double ParseAmount(std::string_view text)
{
    const long double value = ParseNumber(text);
    // Anything from DBL_MAX plus half its last unit on rounds to infinity as a double.
    const long double limit = static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970);
    if (std::fabs(value) >= limit)
        throw OverflowError();
    return static_cast<double>(value);
}

std::string FormatAmount(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    const char separator = ProcessFormats().DecimalSeparator;
    const auto shownDecimals = static_cast<std::size_t>(decimals);
    auto zero = [&] {
        std::string text(decimals > 0 ? shownDecimals + 2 : 1, '0');
        if (decimals > 0)
            text[1] = separator;
        return text;
    };

    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0.0)
        return zero();

    const bool negative = std::signbit(value);
    // 18 significant digits, correctly rounded and independent of the C locale.
    char buffer[64];
    const auto conversion =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 17);
    const char* const end = conversion.ptr;
    // units[0] is room for a carry; the significant digits follow it.
    constexpr std::size_t kSignificant = 18;
    char units[kSignificant + 1];
    units[0] = '0';
    std::size_t available = 0;
    const char* p = buffer;
    for (; p != end && *p != 'e'; ++p)
        if (IsDigit(*p) && available < kSignificant)
            units[1 + available++] = *p;
    int exponent = 0;
    if (p != end) {
        ++p;
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }

    // `kept` = number of significant digits down to the last shown decimal place. The value
    // in units of that place is units[first .. 1 + min(kept, available)) followed by `trailing`
    // zeros.
    const long kept = static_cast<long>(exponent) + 1 + decimals;
    if (kept < 0)
        return zero();
    std::size_t digits = 0;  // significant digits taken into units[1 ..]
    std::size_t trailing = 0;
    if (kept >= static_cast<long>(available)) {
        digits = available;
        trailing = static_cast<std::size_t>(kept) - available;
    } else {
        digits = static_cast<std::size_t>(kept);
        if (units[1 + digits] >= '5') {
            // Adds one unit at the last kept digit; units[0] takes a carry out of the top.
            for (std::size_t i = digits + 1; i-- > 0;) {
                if (units[i] != '9') {
                    ++units[i];
                    break;
                }
                units[i] = '0';
            }
        }
    }
    std::size_t first = 0;
    while (first <= digits && units[first] == '0')
        ++first;
    if (first > digits)
        return zero();  // no sign on a value that shows as zero
    const std::size_t significant = digits + 1 - first;
    const std::size_t unitCount = significant + trailing;
    const std::size_t padding = unitCount < shownDecimals + 1 ? shownDecimals + 1 - unitCount : 0;
    const std::size_t total = unitCount + padding;
    const std::size_t integerDigits = total - shownDecimals;

    std::string out((negative ? 1 : 0) + total + (decimals > 0 ? 1 : 0), '0');
    char* const text = out.data();
    std::size_t at = 0;
    if (negative)
        text[at++] = '-';
    // Every place not written below is a zero of the padding or of the trailing run.
    const char* const digitsBegin = units + first;
    for (std::size_t i = 0; i < significant; ++i) {
        const std::size_t place = padding + i;
        text[at + place + (decimals > 0 && place >= integerDigits ? 1 : 0)] = digitsBegin[i];
    }
    if (decimals > 0)
        text[at + integerDigits] = separator;
    return out;
}

std::string_view TrimBlanksView(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

std::string TrimBlanks(std::string_view text)
{
    return std::string(TrimBlanksView(text));
}

CommaFilterOutcome CommaToPoint(std::string_view text)
{
    CommaFilterOutcome outcome;
    if (TrimBlanks(text).empty())
        return outcome;
    const std::size_t first = text.find(',');
    if (first == std::string_view::npos)
        return outcome;

    // Each replacement re-runs the rule on the new text until no comma is left; the
    // outermost run places the caret last, just after the point that replaced the first comma.
    outcome.changed = true;
    outcome.text.assign(text);
    for (char& c : outcome.text)
        if (c == ',')
            c = '.';

    // The caret counts UTF-16 units as the edit field does: one per character of the
    // basic plane, two for characters written with four UTF-8 bytes.
    int units = 0;
    for (std::size_t k = 0; k < first; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0U) == 0x80U)
            continue;  // continuation byte
        units += c >= 0xF0U ? 2 : 1;
    }
    outcome.caret = units + 1;
    return outcome;
}

}  // namespace tolv
