#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/edition.h"

namespace tolv {

// The usage help of an edition as stored, one entry per line (paragraph), blanks and tabs
// included; the last line is empty.
const std::vector<std::string_view>& HelpLines(Edition edition);

// The lines joined with "\n": a text box shows exactly one paragraph per stored line.
std::string HelpText(Edition edition);

}  // namespace tolv
