#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tolv::testing {

// Waits until `widget`'s window is the application's active window, the one whose focused
// control takes the keys. QTest::qWaitForWindowActive is not enough for a dialog: it already
// counts the dialog as active while its parent window still is.
inline bool WaitUntilActive(QWidget* widget, int timeoutMs = 5000)
{
    QWidget* window = widget->window();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, timeoutMs);
}

}  // namespace tolv::testing
