#pragma once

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

// Centres a window on the screen of `near` (or on the primary screen), as the windows of this
// program open, rather than over their parent.
void CenterOnScreen(QWidget* window, const QWidget* near);

}  // namespace tolv
