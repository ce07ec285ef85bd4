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

// Adds one unit to a string of decimal digits.
void IncrementDigits(std::string& digits)
{
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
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
    std::string zero(1, '0');
    if (decimals > 0) {
        zero += separator;
        zero.append(static_cast<std::size_t>(decimals), '0');
    }

    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0.0)
        return zero;

    const bool negative = std::signbit(value);
    // 18 significant digits, correctly rounded and independent of the C locale.
    char buffer[64];
    const auto conversion =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 17);
    const std::string_view sci(buffer, static_cast<std::size_t>(conversion.ptr - buffer));
    const std::size_t ePos = sci.find('e');
    std::string significant;
    for (std::size_t k = 0; k < ePos; ++k)
        if (IsDigit(sci[k]))
            significant += sci[k];
    int exponent = 0;
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    // `kept` = number of significant digits down to the last shown decimal place.
    const long kept = static_cast<long>(exponent) + 1 + decimals;
    const long available = static_cast<long>(significant.size());
    std::string units;  // the magnitude in units of the last shown place
    if (kept >= available) {
        units = significant + std::string(static_cast<std::size_t>(kept - available), '0');
    } else if (kept >= 0) {
        units = significant.substr(0, static_cast<std::size_t>(kept));
        if (significant[static_cast<std::size_t>(kept)] >= '5')
            IncrementDigits(units);
    }
    const std::size_t firstNonZero = units.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return zero;  // no sign on a value that shows as zero
    units.erase(0, firstNonZero);
    if (units.size() < static_cast<std::size_t>(decimals) + 1)
        units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');

    std::string out;
    if (negative)
        out += '-';
    const std::size_t integerDigits = units.size() - static_cast<std::size_t>(decimals);
    out.append(units, 0, integerDigits);
    if (decimals > 0) {
        out += separator;
        out.append(units, integerDigits, std::string::npos);
    }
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
