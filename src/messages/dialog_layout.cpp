/*
 * Lays out the message dialog in plain integer arithmetic, with no widgets involved. MulDiv scales
 * font averages into dialog units. BreakIntoLines and its helper wrap the text at blanks through a
 * caller-supplied width function. ComputeDialogLayout combines the units, cached button widths,
 * text extent, icon and frame into client size, a provisional screen-centred position and one
 * rectangle per widget. ShownDialogPosition later re-places the dialog once its real outer size is
 * known, using the same provisional centring.
 */
#include "messages/dialog_layout.h"

#include <algorithm>
#include <limits>

#include "widgets/centring.h"

namespace tolv {

// Rounds to nearest by working on magnitudes and restoring the sign afterwards. For example,
// MulDiv(10, 7, 4) gives 70/4 = 17.5, computed as (70 + 2) / 4 = 18, and MulDiv(-10, 7, 4) gives
// -18.
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Negating through uint64 keeps the magnitude of the most negative 64-bit product
    // representable.
    const std::uint64_t p =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t d = denominator < 0
                                ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(denominator))
                                : static_cast<std::uint64_t>(denominator);
    // Halves away from zero: add half the divisor to the magnitude before dividing.
    const std::uint64_t q = (p + d / 2) / d;
    // A magnitude that does not fit in int32 returns -1, the same value as a zero denominator.
    if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return -1;
    const auto r = static_cast<std::int32_t>(q);
    return negative ? -r : r;
}

// A horizontal unit is a quarter of the average width and a vertical unit an eighth of the height.
// With w = 7 and h = 16: horzMargin = 14, vertMargin = 16, buttonWidth = 87.5, which rounds to 88,
// and buttonHeight = 28.
DialogUnits ComputeDialogUnits(int w, int h)
{
    DialogUnits u;
    u.horzMargin = MulDiv(8, w, 4);
    u.vertMargin = MulDiv(8, h, 8);
    u.horzSpacing = MulDiv(10, w, 4);
    u.vertSpacing = MulDiv(10, h, 8);
    u.buttonWidth = MulDiv(50, w, 4);
    u.buttonHeight = MulDiv(14, h, 8);
    u.buttonSpacing = MulDiv(4, w, 4);
    return u;
}

void FillButtonWidths(ButtonWidthTable& cache, DialogButtons buttons,
                      const std::function<int(DialogButton)>& measureCaption)
{
    for (int i = 0; i < kDialogButtonCount; ++i) {
        const auto b = static_cast<DialogButton>(i);
        // A zero entry means the caption has not been measured yet. Buttons outside the set keep
        // their entries untouched.
        if (buttons.Has(b) && cache[i] == 0)
            cache[i] = measureCaption(b) + kCaptionPadding;
    }
}

namespace {

// Only space and tab separate words, so other separators never allow a break.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Greedy breaking of one paragraph (no line breaks inside) into `lines`.
void BreakParagraph(std::u16string_view paragraph, int limit,
                    const std::function<int(std::u16string_view)>& lineWidth,
                    std::vector<std::u16string>& lines)
{
    // `line` accumulates the current output line. Each loop pass consumes one run of blanks
    // followed by one word.
    std::u16string line;
    std::size_t pos = 0;
    // Blanks before the first word indent the paragraph's first line.
    while (pos < paragraph.size()) {
        std::size_t blanksEnd = pos;
        while (blanksEnd < paragraph.size() && IsBlank(paragraph[blanksEnd]))
            ++blanksEnd;
        std::size_t wordEnd = blanksEnd;
        while (wordEnd < paragraph.size() && !IsBlank(paragraph[wordEnd]))
            ++wordEnd;
        const std::u16string_view blanks = paragraph.substr(pos, blanksEnd - pos);
        const std::u16string_view word = paragraph.substr(blanksEnd, wordEnd - blanksEnd);
        pos = wordEnd;
        // Reached only when the rest of the paragraph is blanks.
        if (word.empty()) {
            line += blanks;  // trailing blanks stay with the paragraph's last line
            break;
        }
        // The first word is taken without measuring, so a word wider than the limit still gets a
        // line of its own.
        if (line.empty()) {  // the paragraph's first word
            line.assign(blanks);
            line += word;
            continue;
        }
        std::u16string candidate = line;
        candidate += blanks;
        candidate += word;
        if (lineWidth(candidate) <= limit) {
            line = std::move(candidate);
        } else {
            // The blanks before the overflowing word are dropped. For example, "ab cd" with a
            // limit that fits only "ab" yields "ab" and then "cd".
            lines.push_back(std::move(line));
            line.assign(word);
        }
    }
    // Always pushes once, so an empty paragraph still yields one empty line and keeps blank lines
    // in the text.
    lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::u16string> BreakIntoLines(std::u16string_view text, int limit,
                                           const std::function<int(std::u16string_view)>& lineWidth)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (;;) {
        // Each break character ends a paragraph. "\r\n" is merged into a single break below, but
        // "\n\r" counts as two.
        const std::size_t end = text.find_first_of(u"\r\n", start);
        std::vector<std::u16string> paragraph;
        // With end == npos the count is npos, so substr takes the rest of the text.
        BreakParagraph(text.substr(start, end == std::u16string_view::npos ? end : end - start), limit,
                       lineWidth, paragraph);
        for (auto& l : paragraph)
            lines.push_back(std::move(l));
        // A text ending in a line break yields a trailing empty line, from the final empty
        // paragraph.
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
        // For "a\r\nb", end = 1 and start becomes 2, then skips the '\n' to 3.
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n')
            ++start;
    }
    return lines;
}

int TextLimit(int screenWidth)
{
    // Truncating half, for example 1366 gives 683. A zero screen width gives a limit of 0, which
    // puts every word on its own line.
    return screenWidth / 2;
}

bool KindHasIcon(MessageKind kind)
{
    // A kind outside the enumeration is shown like Custom rather than reading past the tables.
    return static_cast<int>(kind) < static_cast<int>(MessageKind::Custom);
}

int KindIndex(MessageKind kind)
{
    // Kinds without an icon all map to the Custom index.
    return KindHasIcon(kind) ? static_cast<int>(kind) : static_cast<int>(MessageKind::Custom);
}

std::optional<DialogButton> DefaultButtonOf(DialogButtons buttons)
{
    // Retry is the fallback whether or not it is in the set. The final Has check turns an absent
    // choice into nullopt.
    DialogButton pick = DialogButton::Retry;
    if (buttons.Has(DialogButton::OK))
        pick = DialogButton::OK;
    else if (buttons.Has(DialogButton::Yes))
        pick = DialogButton::Yes;
    return buttons.Has(pick) ? std::optional(pick) : std::nullopt;
}

std::optional<DialogButton> CancelButtonOf(DialogButtons buttons)
{
    // OK is the fallback here, checked against the set the same way.
    DialogButton pick = DialogButton::OK;
    if (buttons.Has(DialogButton::Cancel))
        pick = DialogButton::Cancel;
    else if (buttons.Has(DialogButton::No))
        pick = DialogButton::No;
    return buttons.Has(pick) ? std::optional(pick) : std::nullopt;
}

DialogLayout ComputeDialogLayout(const LayoutInput& in)
{
    DialogLayout out;
    // `u` aliases out.units, so the units are stored in the result and used below.
    const DialogUnits& u = out.units = ComputeDialogUnits(in.averageWidth, in.averageHeight);
    out.textLimit = TextLimit(in.screenWidth);

    out.buttonWidth = u.buttonWidth;
    // The common button width is the largest of the 50-unit minimum and the cached widths of the
    // buttons present. All buttons get this one width.
    for (int i = 0; i < kDialogButtonCount; ++i)
        if (in.buttons.Has(static_cast<DialogButton>(i)))
            out.buttonWidth = std::max(out.buttonWidth, static_cast<int>(in.buttonWidths[i]));

    const bool icon = KindHasIcon(in.kind);
    out.blockWidth = in.textWidth;
    out.blockHeight = in.textHeight;
    // The icon sits left of the text, separated by horzSpacing. For a 200-pixel text with
    // horzSpacing 18 the block is 200 + 18 + 32 = 250 wide.
    if (icon) {
        out.blockWidth += u.horzSpacing + kIconSize;
        out.blockHeight = std::max(out.blockHeight, kIconSize);
    }

    const int n = in.buttons.Count();
    // For three buttons of 88 with spacing 7, the row is 264 + 14 = 278. An empty set gives 0, not
    // a negative spacing.
    out.rowWidth = n == 0 ? 0 : n * out.buttonWidth + (n - 1) * u.buttonSpacing;

    // Continuing the example with horzMargin 14: max(250, 278) + 28 = 306.
    out.clientWidth = std::max(out.blockWidth, out.rowWidth) + 2 * u.horzMargin;
    out.clientHeight = out.blockHeight + u.buttonHeight + u.vertSpacing + 2 * u.vertMargin;

    // Centring uses the outer size (client size plus frame), while clientWidth/Height remain the
    // client size.
    const CentredPosition provisional = ProvisionalPosition(
        in.screenWidth, in.screenHeight, out.clientWidth + in.frameWidth, out.clientHeight + in.frameHeight);
    out.left = provisional.left;
    out.top = provisional.top;

    if (icon)
        out.image = LayoutRect{u.horzMargin, u.vertMargin, kIconSize, kIconSize};

    // This puts the text at the right end of the block, after the icon: 250 - 200 + 14 = 64.
    // Without an icon it starts at horzMargin.
    int textX = out.blockWidth - in.textWidth + u.horzMargin;
    if (in.rightToLeftText)
        textX = out.clientWidth - textX - in.textWidth;
    out.message = LayoutRect{textX, u.vertMargin, in.textWidth, in.textHeight};

    out.defaultButton = DefaultButtonOf(in.buttons);
    out.cancelButton = CancelButtonOf(in.buttons);

    // Centres the row: (306 - 278) / 2 = 14. Buttons sit below the block after vertSpacing.
    int x = (out.clientWidth - out.rowWidth) / 2;
    const int y = out.blockHeight + u.vertMargin + u.vertSpacing;
    for (int i = 0; i < kDialogButtonCount; ++i) {
        const auto b = static_cast<DialogButton>(i);
        if (!in.buttons.Has(b))
            continue;
        out.buttons.push_back(ButtonPlacement{b, LayoutRect{x, y, out.buttonWidth, u.buttonHeight},
                                              out.defaultButton == b, out.cancelButton == b});
        x += out.buttonWidth + u.buttonSpacing;
    }
    return out;
}

CentredPosition CentreInArea(int areaLeft, int areaTop, int areaWidth, int areaHeight, int dialogWidth,
                             int dialogHeight)
{
    // Each axis is delegated to CentredStart on its own.
    return CentredPosition{CentredStart(areaLeft, areaWidth, dialogWidth),
                           CentredStart(areaTop, areaHeight, dialogHeight)};
}

CentredPosition ProvisionalPosition(int screenWidth, int screenHeight, int outerWidth, int outerHeight)
{
    // Each half is truncated on its own before the subtraction.
    return CentredPosition{screenWidth / 2 - outerWidth / 2, screenHeight / 2 - outerHeight / 2};
}

CentredPosition ShownDialogPosition(int x, int y, int screenWidth, int screenHeight, const LayoutRect& area,
                                    int outerWidth, int outerHeight)
{
    // Only when both coordinates are negative is the dialog centred in `area`. A single negative
    // coordinate falls back to the provisional screen centring, not to the area.
    if (x < 0 && y < 0)
        return CentreInArea(area.x, area.y, area.width, area.height, outerWidth, outerHeight);
    CentredPosition p = ProvisionalPosition(screenWidth, screenHeight, outerWidth, outerHeight);
    if (x >= 0)
        p.left = x;
    if (y >= 0)
        p.top = y;
    return p;
}

}  // namespace tolv
