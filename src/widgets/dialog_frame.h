#pragma once

#include <functional>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QFrame;
class QWidget;

namespace tolv {

// The frame of the program's fixed-size dialogs: a title bar with the system menu and the
// close box only, no minimise, maximise or context-help box.
inline constexpr Qt::WindowFlags kDialogFrameFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                                     Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint;

// A raised panel with a 1-pixel edge, named `name`.
QFrame* MakePanel(QWidget* parent, const char* name);

// Where a window's frame goes, given the frame's outer size (title bar and borders included).
using FramePlacement = std::function<QPoint(const QSize& outer)>;
// The frame around a window as far as it is known; by default what the window system reports.
using FrameMarginsSource = std::function<QMargins(const QWidget& window)>;

// Places the window's frame by `place` now, with the frame known so far, and again whenever
// the frame's outer size changes until the window has been shown with a known frame: a
// window manager adds its title bar and borders only once the window is mapped. Without a
// window manager the frame stays empty and the window keeps the exact position `place` gives
// for its client size.
void PlaceFrame(QWidget* window, FramePlacement place, FrameMarginsSource margins = {});

// Outer position centring a frame of size `outer` on `screen`: (screen size - frame size)
// div 2 on each axis, never left of or above the screen.
QPoint CentredFramePosition(const QRect& screen, const QSize& outer);

// Centres the window's frame on the screen of `near` (or on the primary screen), as the
// windows of this program open, rather than over their parent.
void CenterOnScreen(QWidget* window, const QWidget* near);

}  // namespace tolv
