#pragma once

class QWidget;

namespace tolv {

// Grows every label, push button and header section of `window` whose caption would be
// clipped in its box with the font it is shown in. A box grows only as much as its text needs,
// towards the side its alignment leaves free: a left-aligned caption keeps its left edge, a
// right-aligned one its right edge, a centred one its centre. Boxes that fit are left alone.
void FitCaptions(QWidget* window);

}  // namespace tolv
