#pragma once

class QWidget;

namespace tolv {

// Moves the focus to `widget` as a move by the keyboard would: the window draws the focus
// frame from then on (a button shows that Enter presses it), and a line edit has its whole
// text selected, so that the next typed character replaces what is there.
void MoveFocus(QWidget* widget);

}  // namespace tolv
