#pragma once

// The wording of the reasons a table is refused for, shared by the header, record and file
// checks of the reader.

#include <string>
#include <string_view>

#include "core/rate_record.h"

namespace tolv {

// A type or flag byte as a reason shows it: a Latin letter as itself, any other byte by its
// code ("#00", "#C9"), so that no byte cuts the sentence short or spoils the text.
std::string ShownByte(unsigned char b);

// A byte by its code: "0xC9".
std::string HexByte(unsigned char b);

// Stored bytes as a reason shows them: bytes outside printable ASCII (a name in a DOS or
// Windows code page, a NUL) as "?", so that the message stays valid text.
std::string Shown(std::string_view bytes);

// "заголовок таблицы повреждён: <why>."
TableError Damaged(const std::string& why);

// "записи таблицы не совпадают с её заголовком: <why>."
TableError Misaligned(const std::string& why);

}  // namespace tolv
