#pragma once

class QWidget;

namespace tolv {

// The variable that makes a program end as soon as its main window is first on screen, so
// that a script can time its start by its exit (tools/startup_timing).
inline constexpr char kQuitWhenShownVariable[] = "TOLV_QUIT_WHEN_SHOWN";

// Ends the process, silently and at once, right after the shown `window` has first been
// exposed and painted. Nothing is torn down: the time to exit is the time to the first shown
// window.
void QuitWhenFirstShown(QWidget& window);

}  // namespace tolv
