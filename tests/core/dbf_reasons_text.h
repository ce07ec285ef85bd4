#pragma once

#include <string>

// The openings of the reasons a table is refused for: the header contradicts itself, or the
// records do not lie where it says.
inline const std::string kDamaged = "заголовок таблицы повреждён: ";
inline const std::string kMisaligned = "записи таблицы не совпадают с её заголовком: ";
