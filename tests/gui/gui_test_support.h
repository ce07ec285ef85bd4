#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "active_window.h"

namespace tolv::testing {

// Runs `action` on the next modal window other than `outer`, once it is active. Make one
// before the action that opens the window; it stops watching when it goes out of scope.
class OnNextModal {
public:
    explicit OnNextModal(std::function<void(QWidget*)> action, QWidget* outer = nullptr)
        : action_(std::move(action)), outer_(outer)
    {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { Poll(); });
        poll_.start();
    }
    OnNextModal(const OnNextModal&) = delete;
    OnNextModal& operator=(const OnNextModal&) = delete;
    bool done() const { return done_; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (done_ || !modal || modal == outer_.data() || !modal->isVisible())
            return;
        done_ = true;
        poll_.stop();
        if (!WaitUntilActive(modal))
            qWarning("modal window did not become the active window");
        action_(modal);
    }
    std::function<void(QWidget*)> action_;
    QPointer<QWidget> outer_;
    QTimer poll_;
    bool done_ = false;
};

// The text of a message box (its "Message" label), or an empty text for other windows.
inline QString MessageText(QWidget* window)
{
    auto* label = window ? window->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
    return label ? label->text() : QString();
}

inline void CloseModal(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// Records and closes every message box that comes up while it lives; other modal windows
// are left alone.
class MessageRecorder : public QObject {
public:
    MessageRecorder()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    QStringList texts;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == handling_.data())
            return;
        const QString text = MessageText(modal);
        if (text.isEmpty())
            return;
        handling_ = modal;
        texts << text;
        CloseModal(modal);
    }
    QTimer timer_;
    QPointer<QWidget> handling_;
};

// Whether `widget` holds the focus and is drawn with it as after a move by the keyboard: the
// style then paints the focus frame (a button's dotted frame, for one).
inline bool ShowsKeyboardFocus(const QWidget* widget)
{
    QStyleOption option;
    option.initFrom(widget);
    return widget->hasFocus() && option.state.testFlag(QStyle::State_HasFocus) &&
           option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

// Whether `field` holds the focus with its whole text (blanks of a mask included) selected, so
// that the next typed character replaces it.
inline bool WholeTextSelected(const QLineEdit* field)
{
    if (!field->hasFocus())
        return false;
    return field->displayText().isEmpty() ||
           (field->selectionStart() == 0 && field->selectionEnd() == field->displayText().size());
}

}  // namespace tolv::testing
