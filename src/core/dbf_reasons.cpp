/*
 * Turns table bytes into text for refusal messages and builds the two kinds of TableError, each a
 * fixed prefix, then the reason, then a full stop.
 */
#include "core/dbf_reasons.h"

namespace tolv {

namespace {

std::string HexDigits(unsigned char b)
{
    static const char digits[] = "0123456789ABCDEF";
    // The high four bits give the first digit and the low four the second, so 0xC9 becomes "C9".
    return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

std::string ShownByte(unsigned char b)
{
    // Only ASCII letters appear as themselves: a digit byte such as '5' shows as "#35".
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
        return std::string(1, static_cast<char>(b));
    return "#" + HexDigits(b);
}

std::string HexByte(unsigned char b)
{
    return "0x" + HexDigits(b);
}

std::string Shown(std::string_view bytes)
{
    std::string shown(bytes);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    return shown;
}

TableError Damaged(const std::string& why)
{
    return TableError("заголовок таблицы повреждён: " + why + ".");
}

TableError Misaligned(const std::string& why)
{
    return TableError("записи таблицы не совпадают с её заголовком: " + why + ".");
}

}  // namespace tolv
