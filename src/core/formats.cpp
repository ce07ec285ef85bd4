#include "core/formats.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <string_view>

namespace tolv {

namespace {

// Turns a C library date format ("%d.%m.%Y", "%m/%d/%y", "%F", ...) into our pattern of
// d/m/y letters and the one separator character. False for anything we cannot represent:
// the caller then keeps the defaults.
bool PatternFromDateFormat(std::string_view cformat, std::string& pattern, char& separator)
{
    std::string expanded;
    for (std::size_t i = 0; i < cformat.size(); ++i) {
        if (cformat[i] != '%') {
            expanded += cformat[i];
            continue;
        }
        if (++i >= cformat.size())
            return false;
        char c = cformat[i];
        // glibc flags and modifiers ("%-d", "%0m", "%Ey") do not change the field.
        while ((c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O') &&
               i + 1 < cformat.size())
            c = cformat[++i];
        switch (c) {
            case 'd':
                expanded += "\x01";
                break;
            case 'e':
                expanded += "\x01";
                break;
            case 'm':
                expanded += "\x02";
                break;
            case 'y':
                expanded += "\x03";
                break;
            case 'Y':
                expanded += "\x04";
                break;
            case 'F':
                expanded += "\x04-\x02-\x01";
                break;
            case 'D':
                expanded += "\x02/\x01/\x03";
                break;
            default:
                return false;  // weekday, month names, era...: not a numeric date
        }
    }

    std::string result;
    char sep = 0;
    bool seenDay = false, seenMonth = false, seenYear = false;
    bool pendingSeparator = false;
    for (char c : expanded) {
        if (seenDay && seenMonth && seenYear)
            break;  // trailing decoration ("%d.%m.%Y г.") does not matter for reading
        const auto uc = static_cast<unsigned char>(c);
        if (uc >= 1 && uc <= 4) {
            bool& seen = uc == 1 ? seenDay : uc == 2 ? seenMonth : seenYear;
            if (seen)
                return false;
            seen = true;
            if (!result.empty()) {
                if (!pendingSeparator)
                    return false;  // two fields glued together cannot be read back
                result += sep;
            }
            pendingSeparator = false;
            result += uc == 1 ? "dd" : uc == 2 ? "mm" : uc == 3 ? "yy" : "yyyy";
            continue;
        }
        // Only plain single-byte punctuation or a blank can separate the parts.
        if (uc >= 0x80 || uc < ' ' || std::isalnum(uc) != 0)
            return false;
        if (result.empty())
            continue;  // leading decoration
        if (sep == 0)
            sep = c;
        pendingSeparator = true;
    }
    if (!seenDay || !seenMonth || !seenYear || sep == 0)
        return false;
    pattern = result;
    separator = sep;
    return true;
}

}  // namespace

FormatSettings& ProcessFormats()
{
    static FormatSettings settings;
    return settings;
}

FormatSettings RegionalFormats()
{
    FormatSettings out;
    // Read the environment's locale into a private object: the global C locale stays "C"
    // (or whatever the toolkit set), so nothing else in the process changes behaviour.
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return out;

    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0' &&
        static_cast<unsigned char>(radix[0]) < 0x80)
        out.DecimalSeparator = radix[0];

    const char* dfmt = nl_langinfo_l(D_FMT, loc);
    std::string pattern;
    char separator = '.';
    if (dfmt != nullptr && PatternFromDateFormat(dfmt, pattern, separator)) {
        out.ShortDateFormat = pattern;
        out.DateSeparator = separator;
    }
    freelocale(loc);
    return out;
}

void LoadRegionalFormats()
{
    ProcessFormats() = RegionalFormats();
}

}  // namespace tolv
