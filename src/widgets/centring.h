#pragma once

#include <algorithm>

namespace tolv {

// Where a box of length `size` starts when centred in a span of length `extent` that starts at
// `start`: (extent - size) div 2 into the span, but never before its start, so that a box
// larger than the span keeps its title bar and left edge in reach.
constexpr int CentredStart(int start, int extent, int size)
{
    return start + std::max(0, (extent - size) / 2);
}

}  // namespace tolv
