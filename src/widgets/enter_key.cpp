/*
 * Lets Enter click a push button that has the focus. IsEnterKey accepts Return and keypad Enter,
 * PressOnEnter clicks the button and reports the key as used up, and EnterPressesButton clears the
 * button's default marks and filters its events through PressOnEnter.
 */
#include "widgets/enter_key.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tolv {

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool PressOnEnter(QPushButton* button, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    if (!IsEnterKey(static_cast<QKeyEvent*>(event)->key()) || !button->isEnabled() || !button->hasFocus())
        return false;
    button->click();
    return true;
}

EnterPressesButton::EnterPressesButton(QPushButton* button) : QObject(button), button_(button)
{
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(this);
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key press, so the button never sees that Enter; every other
    // event passes on.
    if (watched == button_ && PressOnEnter(button_, event))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace tolv
