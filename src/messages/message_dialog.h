#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include <QString>

#include "core/message_sink.h"

class QWidget;

namespace tolv {

enum class DialogButton : std::uint8_t {
    Yes = 0, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help
};

// A 16-bit set of DialogButton: bit n stands for the button of ordinal n; bits 11-15 are ignored.
struct DialogButtons {
    std::uint16_t bits = 0;
    constexpr DialogButtons() = default;
    constexpr explicit DialogButtons(std::uint16_t raw) : bits(raw) {}
    constexpr DialogButtons(std::initializer_list<DialogButton> list)
    {
        for (DialogButton b : list)
            bits = static_cast<std::uint16_t>(bits | (1u << static_cast<unsigned>(b)));
    }
    constexpr bool Has(DialogButton b) const { return (bits >> static_cast<unsigned>(b)) & 1u; }
};

// Shows the message box centred and returns the modal result of the button pressed
// (2 when the window was closed without a button).
std::int32_t ShowMessageDialog(const QString& text, MessageKind kind, DialogButtons buttons, std::int32_t helpContext);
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
