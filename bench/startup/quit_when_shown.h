#pragma once

class QWidget;

namespace tolv {

// Ends the process, silently and at once, right after the shown `window` has first been
// exposed and painted, so that tools/startup_timing can time a start by its exit. Nothing is
// torn down: the time to exit is the time to the first shown window.
void QuitWhenFirstShown(QWidget& window);

}  // namespace tolv
