/*
 * Presses the push button this filter watches and consumes the key, but only on Return or keypad
 * Enter while that button is enabled and focused; every other event passes on unchanged.
 */
#include "calculator/enter_trap.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tolv {

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled() || !button->hasFocus())
        return false;
    button->click();
    return true;
}

}  // namespace tolv
