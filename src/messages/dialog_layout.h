#pragma once

// The message dialog's geometry as plain arithmetic: everything measured (font averages,
// caption and text extents, screen and frame sizes) comes in, pixel positions go out.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_sink.h"
#include "messages/dialog_buttons.h"

namespace tolv {

// number * numerator / denominator with an exact 64-bit product, rounded to the nearest
// integer with halves away from zero; -1 when the denominator is 0 or the result does not
// fit in 32 bits (the platform's contract).
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);

// Pixel sizes of the layout's dialog units for a font of average width w and height h.
struct DialogUnits {
    int horzMargin = 0;     // 8 horizontal units
    int vertMargin = 0;     // 8 vertical units
    int horzSpacing = 0;    // 10 horizontal units
    int vertSpacing = 0;    // 10 vertical units
    int buttonWidth = 0;    // 50 horizontal units: the minimum
    int buttonHeight = 0;   // 14 vertical units
    int buttonSpacing = 0;  // 4 horizontal units
};
DialogUnits ComputeDialogUnits(int averageWidth, int averageHeight);

inline constexpr int kIconSize = 32;
// Added to a measured caption width to give a button room around its caption.
inline constexpr int kCaptionPadding = 8;

using ButtonWidthTable = std::array<std::int32_t, kDialogButtonCount>;

// Fills the entries of the buttons in the set that are still 0 with measure(button) + 8;
// entries already filled are left alone, so each caption is measured at most once.
void FillButtonWidths(ButtonWidthTable& cache, DialogButtons buttons,
                      const std::function<int(DialogButton)>& measureCaption);

// Breaks a message text into the lines the dialog shows: at the text's own line breaks ("\r\n",
// "\n" or "\r"), and where a line would grow wider than `limit`, at the blanks (space, tab)
// between words. Only blanks separate words: a run of other characters ("/", "-", ".", a backslash)
// is never broken; one wider than the limit stands on a line of its own and widens the text.
// The blanks at a break are dropped. `lineWidth` measures one candidate line.
std::vector<std::u16string> BreakIntoLines(std::u16string_view text, int limit,
                                           const std::function<int(std::u16string_view)>& lineWidth);

struct LayoutRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct LayoutInput {
    int averageWidth = 0;
    int averageHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    // Cache entries (caption width + 8) for the buttons of the set; other entries unused.
    ButtonWidthTable buttonWidths{};
    // The text measured word-wrapped within TextLimit(screenWidth).
    int textWidth = 0;
    int textHeight = 0;
    MessageKind kind = MessageKind::Error;
    DialogButtons buttons;
    // Outer size minus client size (frame and title bar).
    int frameWidth = 0;
    int frameHeight = 0;
    // Whether the text label aligns right to left.
    bool rightToLeftText = false;
};

struct ButtonPlacement {
    DialogButton button = DialogButton::OK;
    LayoutRect bounds;
    bool isDefault = false;
    bool isCancel = false;
};

struct DialogLayout {
    DialogUnits units;
    int textLimit = 0;
    int buttonWidth = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    int rowWidth = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int left = 0;  // provisional outer position, centred on the screen
    int top = 0;
    std::optional<LayoutRect> image;  // only for the kinds with an icon
    LayoutRect message;
    std::vector<ButtonPlacement> buttons;  // ordinal order, which is also the tab order
    std::optional<DialogButton> defaultButton;
    std::optional<DialogButton> cancelButton;
};

// Width within which the text is word-wrapped: half the screen.
int TextLimit(int screenWidth);
bool KindHasIcon(MessageKind kind);
// Index of the kind into the per-kind tables; a value outside the enumeration counts as Custom.
int KindIndex(MessageKind kind);
// Default: OK, else Yes, else Retry; cancel: Cancel, else No, else OK. The last choice is
// taken without looking at the set, so it may name no button of the dialog (then: none).
std::optional<DialogButton> DefaultButtonOf(DialogButtons buttons);
std::optional<DialogButton> CancelButtonOf(DialogButtons buttons);

DialogLayout ComputeDialogLayout(const LayoutInput& in);

// Position of a dialog centred in an area, truncated and never left of or above its origin.
struct CentredPosition {
    int left = 0;
    int top = 0;
    friend bool operator==(const CentredPosition&, const CentredPosition&) = default;
};
CentredPosition CentreInArea(int areaLeft, int areaTop, int areaWidth, int areaHeight, int dialogWidth,
                             int dialogHeight);

// Where the dialog is placed while built: half the screen minus half the outer size, each
// half truncated on its own (so it may lie above or left of the screen).
CentredPosition ProvisionalPosition(int screenWidth, int screenHeight, int outerWidth, int outerHeight);

// Outer position of the dialog when it is shown: x and y where given (>= 0); a coordinate not
// given keeps the provisional position; with neither given, centred in `area` (the primary
// screen, or the monitor of the active window). The outer size includes the frame, so the
// result changes once a window manager reports the frame.
CentredPosition ShownDialogPosition(int x, int y, int screenWidth, int screenHeight, const LayoutRect& area,
                                    int outerWidth, int outerHeight);

}  // namespace tolv
