#pragma once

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

class WindowMessageSink final : public MessageSink {
public:
    explicit WindowMessageSink(QWidget* window) : window_(window) {}
    void Show(MessageKind kind, const std::string& text) override;

private:
    QWidget* window_;
};

}  // namespace tolv
