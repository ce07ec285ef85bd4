#pragma once

#include <exception>
#include <string>

#include <QString>

#include "core/message_sink.h"

class QWidget;

namespace tolv {

// The message box has no owner window, so once it closes nothing hands the activation back
// where the window system does not do it by itself (no window manager, offscreen). These
// helpers show the message and then make `window` active again, so that the keys and the
// focus moves that follow a message reach it.
void ShowErrorMessage(QWidget* window, const QString& text);

// The same for the program's own modal windows: makes `window` active again (if shown).
void ReturnActivation(QWidget* window);

// Shows a failure that no message of the program covers: a fixed Russian text followed by the
// failure's own text (null `failure`: one that carries no text).
void ShowUnexpectedError(QWidget* window, const std::exception* failure);

// Runs a handler whose failures have no message of their own. An exception must not leave a
// slot, so a failure is shown by ShowUnexpectedError and the program goes on.
template <typename Action>
void ReportFailures(QWidget* window, Action&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        ShowUnexpectedError(window, &e);
    } catch (...) {
        ShowUnexpectedError(window, nullptr);
    }
}

class WindowMessageSink final : public MessageSink {
public:
    explicit WindowMessageSink(QWidget* window) : window_(window) {}
    void Show(MessageKind kind, const std::string& text) override;

private:
    QWidget* window_;
};

}  // namespace tolv
