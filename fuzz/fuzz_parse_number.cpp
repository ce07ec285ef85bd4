// Number parse, amount display, rounding and the comma-to-point filter on arbitrary text,
// with both decimal separators.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/amounts.h"
#include "core/formats.h"
#include "fuzz_support.h"

namespace {

using tolv::fuzz::Fail;

// True only when no byte is 0x80 or above.
bool IsAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

void CheckDisplay(double value, std::string_view input)
{
    // Checked at two decimals and at none.
    for (int decimals : {2, 0}) {
        const std::string shown = tolv::FormatAmount(value, decimals);
        if (shown.empty())
            Fail("FormatAmount gave an empty text", input);
        // Within the range where a double holds every cent, the shown text reads back to
        // a value that shows the same.
        if (std::fabs(value) < 1e13) {
            double back = 0;
            try {
                back = tolv::ParseAmount(shown);
            } catch (const tolv::ConversionError&) {
                Fail("FormatAmount's text does not parse", input, shown);
            }
            if (tolv::FormatAmount(back, decimals) != shown)
                Fail("FormatAmount does not read back", input, shown);
            // Two-decimal text must contain the current decimal separator, whether '.' or ','.
            if (decimals == 2 && shown.find(tolv::ProcessFormats().DecimalSeparator) == std::string::npos)
                Fail("two-decimal text without the decimal separator", input, shown);
        }
    }
}

void CheckRounding(double value, std::string_view input)
{
    for (int digits : {2, 0}) {
        const double r = tolv::RoundAmount(value, digits);
        if (!std::isfinite(r))
            Fail("RoundAmount of a finite value is not finite", input);
        // Never moves by more than one unit of the last kept decimal.
        const double unit = digits == 2 ? 0.01 : 1.0;
        // The factor 1.000001 leaves room for double error: 0.005 rounded to 0.01 moves by 0.005,
        // which is within 0.01.
        if (std::fabs(value) < 1e12 && std::fabs(r - value) > unit * 1.000001)
            Fail("RoundAmount moved too far", input, std::to_string(value) + " -> " + std::to_string(r));
        // A result of zero may carry either sign, so -0.004 rounded to 0 passes.
        if (std::signbit(r) != std::signbit(value) && r != 0)
            Fail("RoundAmount changed the sign", input);
    }
    const tolv::FormatSettings& now = tolv::ProcessFormats();
    // After rounding, the process-wide formats must be the program's own, '.' and dd.mm.yyyy, even
    // when the scope set ','.
    if (now.DecimalSeparator != '.' || now.DateSeparator != '.' || now.ShortDateFormat != "dd.mm.yyyy")
        Fail("RoundAmount left other process-wide formats", input);
}

// Only blanks, signs, digits, the exponent mark and the decimal separator can ever form a number.
bool HasForeignCharacter(std::string_view text, char separator)
{
    for (char c : text) {
        const bool allowed = c == ' ' || c == '+' || c == '-' || c == 'e' || c == 'E' || c == separator ||
                             (c >= '0' && c <= '9');
        if (!allowed)
            return true;
    }
    return false;
}

// A plain amount as typed: blanks, an optional sign, up to 15 digits, optionally the
// separator and up to 4 digits, blanks. Such a text must read, to the nearest double or
// next to it.
bool IsPlainAmount(std::string_view text, char separator, std::string& normalised)
{
    // For example, "  -12,5 " with ',' gives normalised "-12.5" and true; normalised always uses
    // '.', for strtod.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    normalised.clear();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        normalised += text[i++];
    int whole = 0, fraction = 0;
    // The loop may read a 16th digit so that the 15-digit limit below can reject the text;
    // likewise, a 5th decimal is read to reject it.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && whole < 16)
        normalised += text[i++], ++whole;
    if (i < text.size() && text[i] == separator) {
        normalised += '.';
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && fraction < 5)
            normalised += text[i++], ++fraction;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    // At least one whole digit is required, so ",5" is not plain. A second sign or any other
    // character leaves i short of the end.
    return i == text.size() && whole >= 1 && whole <= 15 && fraction <= 4;
}

void CheckPlainAmount(std::string_view input, char separator)
{
    std::string normalised;
    if (!IsPlainAmount(input, separator, normalised))
        return;
    double value = 0;
    try {
        value = tolv::ParseAmount(input);
    } catch (const std::exception&) {
        Fail("a plain amount does not read", input);
    }
    const double expected = std::strtod(normalised.c_str(), nullptr);  // "C" locale: '.'
    // A result one step away from strtod's value, in the direction of that value, is accepted.
    if (value != expected && std::nextafter(value, expected) != expected)
        Fail("a plain amount reads as another value", input, std::to_string(value));
}

void CheckCommaFilter(std::string_view input)
{
    // A blank text or a text without a comma must be left unchanged. Otherwise every comma must
    // become a point and nothing else may change.
    const tolv::CommaFilterOutcome out = tolv::CommaToPoint(input);
    const std::string trimmed = tolv::TrimBlanks(input);
    const std::size_t comma = input.find(',');
    if (trimmed.empty() || comma == std::string_view::npos) {
        if (out.changed)
            Fail("CommaToPoint changed a text it must leave alone", input);
        return;
    }
    if (!out.changed)
        Fail("CommaToPoint left a comma", input);
    std::string expected(input);
    for (char& c : expected)
        if (c == ',')
            c = '.';
    if (out.text != expected)
        Fail("CommaToPoint did more than turn commas into points", input, out.text);
    // The caret is a character position, so it is checked only when the bytes before the first
    // comma are ASCII and bytes equal characters: "1,5" needs caret 2.
    if (IsAscii(input.substr(0, comma)) && out.caret != static_cast<int>(comma) + 1)
        Fail("CommaToPoint caret not after the first point", input, std::to_string(out.caret));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = tolv::fuzz::AsText(data, size);

    // Every byte up to 32 counts as a blank, so none may be left at either end.
    const std::string trimmed = tolv::TrimBlanks(input);
    if (!trimmed.empty() && (static_cast<unsigned char>(trimmed.front()) <= 32 ||
                             static_cast<unsigned char>(trimmed.back()) <= 32))
        Fail("TrimBlanks left a blank at an end", input);

    // Each separator is checked under its own scope, which restores the previous formats when it
    // ends.
    for (char separator : {'.', ','}) {
        tolv::FormatSettings formats;
        formats.DecimalSeparator = separator;
        tolv::ScopedFormats scoped(formats);
        CheckPlainAmount(input, separator);

        bool parsed = false;
        long double wide = 0;
        try {
            wide = tolv::ParseNumber(input);
            parsed = true;
        } catch (const tolv::ConversionError&) {
        }
        if (parsed && std::isnan(wide))
            Fail("ParseNumber gave NaN", input);
        if (parsed && HasForeignCharacter(input, separator))
            Fail("ParseNumber accepted a character that is no part of a number", input);

        // ParseAmount must accept exactly what ParseNumber accepts. The one exception is
        // OverflowError, allowed only when the long double lies beyond the largest double.
        try {
            const double value = tolv::ParseAmount(input);
            if (!parsed)
                Fail("ParseAmount accepted what ParseNumber refused", input);
            if (!std::isfinite(value))
                Fail("ParseAmount gave a value that is not finite", input);
            CheckDisplay(value, input);
            CheckRounding(value, input);
        } catch (const tolv::ConversionError&) {
            if (parsed)
                Fail("ParseAmount refused what ParseNumber accepted", input);
        } catch (const tolv::OverflowError&) {
            if (!parsed || std::fabs(wide) <= static_cast<long double>(1.7976931348623157e308))
                Fail("OverflowError for a value in the double range", input);
        }
    }

    // Runs after both scopes have ended, under the formats in force before them.
    CheckCommaFilter(input);
    return 0;
}
