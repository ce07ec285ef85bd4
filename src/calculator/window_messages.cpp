/*
 * Shows a message box, then makes the given window active again if it is visible and not already
 * active. The unexpected-error text is a fixed prefix followed by the exception's what(), or a
 * fixed text when there is no exception.
 */
#include "calculator/window_messages.h"

#include <QWidget>

#include "messages/message_dialog.h"

namespace tolv {

namespace {

constexpr const char* kUnexpectedErrorMessage = "Возникла непредвиденная ошибка: ";
constexpr const char* kUnknownFailure = "неизвестная ошибка.";

}  // namespace

void ReturnActivation(QWidget* window)
{
    // A null or hidden window is left alone.
    if (window && window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
}

void ShowErrorMessage(QWidget* window, const QString& text)
{
    ShowMessageDialog(text, MessageKind::Error, DialogButtons{DialogButton::OK}, 0);
    ReturnActivation(window);
}

void ShowUnexpectedError(QWidget* window, const std::exception* failure)
{
    ShowErrorMessage(window, QString::fromUtf8(kUnexpectedErrorMessage) +
                                 QString::fromUtf8(failure ? failure->what() : kUnknownFailure));
}

void WindowMessageSink::Show(MessageKind kind, const std::string& text)
{
    // A new DialogMessageSink shows each message.
    DialogMessageSink().Show(kind, text);
    ReturnActivation(window_);
}

}  // namespace tolv
