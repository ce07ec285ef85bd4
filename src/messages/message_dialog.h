#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "core/message_sink.h"
#include "messages/dialog_buttons.h"

class QWidget;

namespace tolv {

// Shows the message box centred and returns the modal result of the button pressed
// (mrCancel when the window was closed without a button).
std::int32_t ShowMessageDialog(const QString& text, MessageKind kind, DialogButtons buttons,
                               std::int32_t helpContext);
std::int32_t ShowMessageDialogAt(const QString& text, MessageKind kind, DialogButtons buttons,
                                 std::int32_t helpContext, int x, int y, const QString& helpFile = QString());

// The sink the windows hand to the core: every message through ShowMessageDialog with the
// single button OK and help context 0.
class DialogMessageSink final : public MessageSink {
public:
    void Show(MessageKind kind, const std::string& text) override
    {
        ShowMessageDialog(QString::fromStdString(text), kind, DialogButtons{DialogButton::OK}, 0);
    }
};

}  // namespace tolv
