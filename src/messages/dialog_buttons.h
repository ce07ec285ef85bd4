#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "widgets/modal_result.h"

namespace tolv {

enum class DialogButton : std::uint8_t {
    Yes = 0,
    No,
    OK,
    Cancel,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help
};

inline constexpr int kDialogButtonCount = 11;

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
    // Number of real buttons in the set; the spare high bits do not count.
    constexpr int Count() const
    {
        int n = 0;
        for (int i = 0; i < kDialogButtonCount; ++i)
            n += (bits >> i) & 1u;
        return n;
    }
};

// Object names of the buttons, in ordinal order.
inline constexpr std::array<const char*, kDialogButtonCount> ButtonComponentNames = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"};

// Modal result of each button, in ordinal order; Help's never closes the dialog.
inline constexpr std::array<ModalResult, kDialogButtonCount> ButtonResults = {
    mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

}  // namespace tolv
