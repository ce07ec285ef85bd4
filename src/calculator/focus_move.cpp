#include "calculator/focus_move.h"

#include <QLineEdit>
#include <QWidget>

namespace tolv {

void MoveFocus(QWidget* widget)
{
    if (!widget)
        return;
    // Styles draw the focus frame only in a window where the focus has moved by the keyboard.
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    widget->setFocus(Qt::TabFocusReason);
    // After the focus change: a masked field puts its cursor on the first blank when it gets
    // the focus by Tab.
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        field->selectAll();
    widget->update();
}

}  // namespace tolv
