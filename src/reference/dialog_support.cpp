/*
 * Helpers for this program's dialogs: centring a window on a screen, and an event filter that
 * makes Enter click the focused button.
 */
#include "reference/dialog_support.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace tolv {

void CenterOnScreen(QWidget* window, const QWidget* near)
{
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the title bar, so the whole window is centred within the screen
    // area left free by panels.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

EnterClicksButton::EnterClicksButton(QPushButton* button) : QObject(button), button_(button)
{
    // Parented to the button, the filter is deleted with it; turning auto-default off keeps the
    // dialog from choosing this button for Enter pressed elsewhere.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(this);
}

bool EnterClicksButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button_->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolv
