/*
 * Tests the pure layout side of the message dialog without any GUI. It covers MulDiv rounding,
 * dialog units derived from the average character size, ComputeDialogLayout for client size, icon,
 * label, button row, default and cancel roles and the provisional position, the button-width
 * cache, line breaking, and the centring and position helpers. Most cases start from TwoLineError
 * and change one field, so each expected number can be traced from that baseline: margins 12 x 13,
 * spacing 15 x 16, buttons 75 x 23 with a gap of 6.
 */
#include "messages/dialog_layout.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/message_texts.h"

namespace tolv {
namespace {

// Turns a button into its ordinal, which indexes the per-button width table and the caption, name
// and result tables.
constexpr int Ord(DialogButton b)
{
    return static_cast<int>(b);
}

// The common case: average 6 x 13 on a 1024 x 768 screen, a two-line text of 300 x 26,
// "Продолжить" measured 62 wide.
LayoutInput TwoLineError()
{
    // This is the baseline input for the layout tests. Each derived number below comes from it,
    // for example client width 371 = 2 * 12 margin + 32 icon + 15 spacing + 300 text.
    LayoutInput in;
    in.averageWidth = 6;
    in.averageHeight = 13;
    in.screenWidth = 1024;
    in.screenHeight = 768;
    // Entries in the width table already include the caption padding, as FillButtonWidths stores
    // them, so a hand-built input adds it too.
    in.buttonWidths[Ord(DialogButton::OK)] = 62 + kCaptionPadding;
    in.textWidth = 300;
    in.textHeight = 26;
    in.kind = MessageKind::Error;
    in.buttons = DialogButtons{DialogButton::OK};
    return in;
}

TEST(MulDivTest, RoundsHalvesAwayFromZero)
{
    struct Case {
        int number, numerator, denominator, expected;
    };
    const Case cases[] = {
        {10, 7, 4, 18},     {10, -7, 4, -18}, {-10, 7, 4, -18}, {10, 7, -4, -18}, {-10, 7, -4, 18},
        {-10, -7, -4, -18}, {9, 7, 4, 16},    {14, 13, 8, 23},  {1, 1, 3, 0},     {2, 1, 3, 1},
        {0, 5, 7, 0},       {8, 6, 4, 12},    {1, 1, 2, 1},     {-1, 1, 2, -1},   {3, 1, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// The product is formed wider than int before dividing, so only a result that does not fit, or a
// zero denominator, yields -1.
TEST(MulDivTest, HoldsTheProductExactlyAndReportsFailureAsMinusOne)
{
    EXPECT_EQ(MulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);  // product far beyond 32 bits
    EXPECT_EQ(MulDiv(100000, 100000, 10), 1000000000);
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
    // 2 * INT_MAX is exact in the wide product but does not fit an int once divided by 1, so it
    // reports -1 rather than wrapping.
    EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
}

// The expected values equal MulDiv(n, width, 4) for the horizontal units and MulDiv(n, height, 8)
// for the vertical ones. With 6 x 13 that gives margins 8 * 6 / 4 = 12 and 8 * 13 / 8 = 13,
// spacing 15 and 16.25 -> 16, button 75 x 22.75 -> 23, and a gap of 4 * 6 / 4 = 6.
TEST(DialogUnitsTest, FromTheAverageCharacterSize)
{
    struct Case {
        int w, h;
        DialogUnits expected;
    };
    const Case cases[] = {
        {6, 13, {12, 13, 15, 16, 75, 23, 6}},
        {7, 16, {14, 16, 18, 20, 88, 28, 7}},  // 10 x 7 / 4 = 17.5 and 50 x 7 / 4 = 87.5 round up
        {5, 11, {10, 11, 13, 14, 63, 19, 5}},
    };
    for (const Case& c : cases) {
        const DialogUnits u = ComputeDialogUnits(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(u.horzMargin, c.expected.horzMargin);
        EXPECT_EQ(u.vertMargin, c.expected.vertMargin);
        EXPECT_EQ(u.horzSpacing, c.expected.horzSpacing);
        EXPECT_EQ(u.vertSpacing, c.expected.vertSpacing);
        EXPECT_EQ(u.buttonWidth, c.expected.buttonWidth);
        EXPECT_EQ(u.buttonHeight, c.expected.buttonHeight);
        EXPECT_EQ(u.buttonSpacing, c.expected.buttonSpacing);
    }
}

// This traces the baseline through the whole layout; every other layout test varies one input
// against these numbers.
TEST(DialogLayoutTest, ErrorWithContinueButton)
{
    const DialogLayout l = ComputeDialogLayout(TwoLineError());
    // The text limit is half the screen width, 1024 / 2.
    EXPECT_EQ(l.textLimit, 512);
    EXPECT_EQ(l.buttonWidth, 75);  // 70 stays below the minimum
    // The block is the icon and the text side by side: 32 + 15 + 300 = 347. Its height is the
    // taller of the 32 icon and the 26 text.
    EXPECT_EQ(l.blockWidth, 347);
    EXPECT_EQ(l.blockHeight, 32);
    EXPECT_EQ(l.rowWidth, 75);
    // The client width is the wider of block and row plus both margins: 347 + 2 * 12. The height
    // is 13 + 32 block + 16 spacing + 23 button + 13 = 97.
    EXPECT_EQ(l.clientWidth, 371);
    EXPECT_EQ(l.clientHeight, 97);
    ASSERT_TRUE(l.image.has_value());
    EXPECT_EQ(*l.image, (LayoutRect{12, 13, 32, 32}));
    // The label sits after the icon and the horizontal spacing: 12 + 32 + 15 = 59, at the same top
    // margin as the icon.
    EXPECT_EQ(l.message, (LayoutRect{59, 13, 300, 26}));
    ASSERT_EQ(l.buttons.size(), 1u);
    EXPECT_EQ(l.buttons[0].button, DialogButton::OK);
    // The lone button is centred, (371 - 75) / 2 = 148, and sits below the block and the vertical
    // spacing: 13 + 32 + 16 = 61.
    EXPECT_EQ(l.buttons[0].bounds, (LayoutRect{148, 61, 75, 23}));
    // A lone OK is both the default button and the cancel button, so Enter and Esc both choose it.
    EXPECT_TRUE(l.buttons[0].isDefault);
    EXPECT_TRUE(l.buttons[0].isCancel);
    // Without a frame the outer size is the client size: 512 - 185 and 384 - 48.
    EXPECT_EQ(l.left, 327);
    EXPECT_EQ(l.top, 336);
}

// Without an icon the block is just the text, which moves every number derived from it.
TEST(DialogLayoutTest, CustomKindHasNoIcon)
{
    LayoutInput in = TwoLineError();
    in.kind = MessageKind::Custom;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_FALSE(l.image.has_value());
    EXPECT_EQ(l.blockWidth, 300);
    EXPECT_EQ(l.blockHeight, 26);
    EXPECT_EQ(l.clientWidth, 324);
    // 13 + 26 + 16 + 23 + 13 = 91. The button is centred at (324 - 75) / 2 = 124, truncated, at y
    // 13 + 26 + 16 = 55.
    EXPECT_EQ(l.clientHeight, 91);
    EXPECT_EQ(l.message, (LayoutRect{12, 13, 300, 26}));
    ASSERT_EQ(l.buttons.size(), 1u);
    EXPECT_EQ(l.buttons[0].bounds, (LayoutRect{124, 55, 75, 23}));
}

// Four kinds with an icon are paired with Custom without one, as the layout tests check through
// image.has_value().
TEST(DialogLayoutTest, EveryKindButCustomHasAnIcon)
{
    for (MessageKind kind :
         {MessageKind::Warning, MessageKind::Error, MessageKind::Information, MessageKind::Confirmation}) {
        LayoutInput in = TwoLineError();
        in.kind = kind;
        EXPECT_TRUE(ComputeDialogLayout(in).image.has_value()) << static_cast<int>(kind);
    }
}

// KindIndex maps any value past Confirmation to 4, the Custom slot, so an out-of-range kind gets
// no icon and, in the title table, a null entry.
TEST(DialogLayoutTest, KindOutsideTheEnumerationCountsAsCustom)
{
    LayoutInput in = TwoLineError();
    in.kind = static_cast<MessageKind>(9);
    EXPECT_EQ(KindIndex(in.kind), 4);
    EXPECT_FALSE(ComputeDialogLayout(in).image.has_value());
    EXPECT_EQ(KindIndex(MessageKind::Confirmation), 3);
}

// With 7 x 16 every unit grows (margins 14 x 16, spacing 18 x 20, button 88 x 28). The fixed
// 32-pixel icon and the measured text do not.
TEST(DialogLayoutTest, LargerFontScalesEverything)
{
    LayoutInput in = TwoLineError();
    in.averageWidth = 7;
    in.averageHeight = 16;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.buttonWidth, 88);
    // 300 text + 18 spacing + 32 icon.
    EXPECT_EQ(l.blockWidth, 300 + 18 + 32);
    EXPECT_EQ(l.clientWidth, 350 + 28);
    // The 32 block, the 28 button, the 20 spacing, and the top and bottom margins of 16 each.
    EXPECT_EQ(l.clientHeight, 32 + 28 + 20 + 32);
    EXPECT_EQ(l.message, (LayoutRect{14 + 18 + 32, 16, 300, 26}));
    // The button is centred in 378: (378 - 88) / 2 = 145, at 16 + 32 + 20 below the top.
    EXPECT_EQ(l.buttons[0].bounds, (LayoutRect{(378 - 88) / 2, 32 + 16 + 20, 88, 28}));
}

// When the text is shorter than the icon, the block height stays 32 and the button row goes below
// the icon, not below the text.
TEST(DialogLayoutTest, OneLineTextIsLevelWithTheIcon)
{
    LayoutInput in = TwoLineError();
    in.textWidth = 120;
    in.textHeight = 13;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.blockHeight, 32);
    EXPECT_EQ(l.message.y, l.image->y);
    EXPECT_EQ(l.message, (LayoutRect{59, 13, 120, 13}));
    // The block (167) is wider than the row (75) and decides the width.
    EXPECT_EQ(l.clientWidth, 167 + 24);
    // The button row sits at block height 32 + margin 13 + spacing 16.
    EXPECT_EQ(l.buttons[0].bounds.y, 32 + 13 + 16);
}

// Text taller than the 32 icon sets the block height instead.
TEST(DialogLayoutTest, TallTextPushesTheButtonsDown)
{
    LayoutInput in = TwoLineError();
    in.textHeight = 65;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.blockHeight, 65);
    // 65 block + 23 button + 16 spacing + 2 * 13 margins.
    EXPECT_EQ(l.clientHeight, 65 + 23 + 16 + 26);
    EXPECT_EQ(l.buttons[0].bounds.y, 65 + 13 + 16);
}

// An empty set still reserves the button height and spacing in the client height.
TEST(DialogLayoutTest, EmptySetHasNoRow)
{
    LayoutInput in = TwoLineError();
    in.buttons = DialogButtons{};
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.rowWidth, 0);
    EXPECT_TRUE(l.buttons.empty());
    EXPECT_EQ(l.clientWidth, 347 + 24);
    EXPECT_EQ(l.clientHeight, 97);  // the button height still counts
    EXPECT_FALSE(l.defaultButton.has_value());
    EXPECT_FALSE(l.cancelButton.has_value());
}

// Every button takes the widest of the unit minimum and all measured captions: max(75, 28, 98, 92)
// = 98.
TEST(DialogLayoutTest, WideCaptionsGiveEveryButtonTheWidestWidth)
{
    LayoutInput in = TwoLineError();
    in.kind = MessageKind::Confirmation;
    in.textWidth = 100;
    in.buttons = DialogButtons{DialogButton::Yes, DialogButton::NoToAll, DialogButton::YesToAll};
    in.buttonWidths[Ord(DialogButton::Yes)] = 20 + 8;
    in.buttonWidths[Ord(DialogButton::NoToAll)] = 90 + 8;
    in.buttonWidths[Ord(DialogButton::YesToAll)] = 84 + 8;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.buttonWidth, 98);
    EXPECT_EQ(l.rowWidth, 3 * 98 + 2 * 6);
    // The row, 3 * 98 + 2 * 6 = 306, is wider than the block, 32 + 15 + 100 = 147, so it sets the
    // client width, and the row starts at the margin, (330 - 306) / 2 = 12.
    EXPECT_EQ(l.clientWidth, 306 + 24);  // the row is wider than the 147-wide block
    ASSERT_EQ(l.buttons.size(), 3u);
    const int y = 32 + 13 + 16;
    // Each following button steps by width plus gap: 98 + 6 = 104.
    EXPECT_EQ(l.buttons[0].bounds, (LayoutRect{12, y, 98, 23}));
    EXPECT_EQ(l.buttons[1].bounds, (LayoutRect{12 + 104, y, 98, 23}));
    EXPECT_EQ(l.buttons[2].bounds, (LayoutRect{12 + 208, y, 98, 23}));
    EXPECT_EQ(l.buttons[1].button, DialogButton::NoToAll);
    // The text stays at the block's place, not centred over the wider row.
    EXPECT_EQ(l.message.x, 59);
}

// The set is a bit mask, so the order it is written in is lost; placement follows the enumeration
// order, Abort, Retry, Ignore.
TEST(DialogLayoutTest, ButtonsStandInOrdinalOrderCentred)
{
    LayoutInput in = TwoLineError();
    in.buttons = DialogButtons{DialogButton::Ignore, DialogButton::Abort, DialogButton::Retry};
    const DialogLayout l = ComputeDialogLayout(in);
    ASSERT_EQ(l.buttons.size(), 3u);
    EXPECT_EQ(l.buttons[0].button, DialogButton::Abort);
    EXPECT_EQ(l.buttons[1].button, DialogButton::Retry);
    EXPECT_EQ(l.buttons[2].button, DialogButton::Ignore);
    EXPECT_EQ(l.rowWidth, 3 * 75 + 2 * 6);
    // The row is 3 * 75 + 2 * 6 = 237 wide, centred in 371 at (371 - 237) / 2 = 67. The third
    // button is two steps of 75 + 6 = 81 further right.
    EXPECT_EQ(l.buttons[0].bounds.x, (371 - 237) / 2);
    EXPECT_EQ(l.buttons[2].bounds.x, 67 + 2 * 81);
}

// Bits 11 to 15 lie beyond the last of the eleven buttons; Count, layout and placement all mask
// them off.
TEST(DialogLayoutTest, HighBitsOfTheSetChangeNothing)
{
    LayoutInput plain = TwoLineError();
    plain.buttons = DialogButtons{DialogButton::Yes, DialogButton::No};
    LayoutInput noisy = plain;
    // 0xF800 sets exactly bits 11 to 15, leaving the two real button bits untouched.
    noisy.buttons = DialogButtons(static_cast<std::uint16_t>(plain.buttons.bits | 0xF800));
    // The ignored bits would be the twelfth and later buttons: nothing to measure for them.
    const DialogLayout a = ComputeDialogLayout(plain);
    const DialogLayout b = ComputeDialogLayout(noisy);
    EXPECT_EQ(noisy.buttons.Count(), 2);
    EXPECT_EQ(a.rowWidth, b.rowWidth);
    EXPECT_EQ(a.clientWidth, b.clientWidth);
    ASSERT_EQ(b.buttons.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(a.buttons[i].button, b.buttons[i].button);
        EXPECT_EQ(a.buttons[i].bounds, b.buttons[i].bounds);
    }
    // A set of only spare bits counts as empty and gives no button placements.
    EXPECT_EQ(DialogButtons(0xF800).Count(), 0);
    EXPECT_TRUE(ComputeDialogLayout([] {
                    LayoutInput in = TwoLineError();
                    in.buttons = DialogButtons(0xF800);
                    return in;
                }())
                    .buttons.empty());
}

// Each row fixes which button Enter and Esc pick for a set, and checks that the layout marks at
// most one placement for each role, and the right one.
TEST(DialogLayoutTest, DefaultAndCancelRoles)
{
    using B = DialogButton;
    struct Case {
        DialogButtons set;
        std::optional<B> def, cancel;
    };
    // OK takes both roles when present, even beside Yes. Abort/Retry/Ignore has a default (Retry)
    // but no cancel. Help alone and All with Ignore have neither role.
    const Case cases[] = {
        {{B::OK}, B::OK, B::OK},
        {{B::OK, B::Cancel}, B::OK, B::Cancel},
        {{B::Yes, B::No}, B::Yes, B::No},
        {{B::Yes, B::No, B::Cancel}, B::Yes, B::Cancel},
        {{B::Abort, B::Retry, B::Ignore}, B::Retry, std::nullopt},
        {{B::Retry, B::Cancel}, B::Retry, B::Cancel},
        {{B::Yes, B::OK}, B::OK, B::OK},
        {{B::Help}, std::nullopt, std::nullopt},
        {{B::All, B::Ignore}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.bits);
        EXPECT_EQ(DefaultButtonOf(c.set), c.def);
        EXPECT_EQ(CancelButtonOf(c.set), c.cancel);
        LayoutInput in = TwoLineError();
        in.buttons = c.set;
        const DialogLayout l = ComputeDialogLayout(in);
        int defaults = 0, cancels = 0;
        for (const ButtonPlacement& p : l.buttons) {
            defaults += p.isDefault;
            cancels += p.isCancel;
            if (p.isDefault) {
                EXPECT_EQ(p.button, c.def);
            }
            if (p.isCancel) {
                EXPECT_EQ(p.button, c.cancel);
            }
        }
        // A missing role must leave no placement flagged, and a present one exactly one.
        EXPECT_EQ(defaults, c.def ? 1 : 0);
        EXPECT_EQ(cancels, c.cancel ? 1 : 0);
    }
}

// The provisional position is half the screen minus half the outer size, each half truncated on
// its own. For 379 x 126 on 1025 x 769 that is 512 - 189 and 384 - 63, and it may go negative.
TEST(DialogLayoutTest, ProvisionalPositionHalvesOuterSizeSeparately)
{
    LayoutInput in = TwoLineError();
    in.frameWidth = 8;  // outer 379 x 126
    in.frameHeight = 29;
    in.screenWidth = 1025;
    in.screenHeight = 769;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.left, 512 - 189);
    EXPECT_EQ(l.top, 384 - 63);
    // A dialog larger than the screen starts above and left of it.
    in.screenWidth = 200;
    in.screenHeight = 100;
    const DialogLayout big = ComputeDialogLayout(in);
    EXPECT_EQ(big.left, 100 - 189);
    EXPECT_EQ(big.top, 50 - 63);
}

// Right-to-left text moves only the label, mirrored inside the client width: 371 - 59 - 300 = 12.
// The icon and the button keep their left-to-right places.
TEST(DialogLayoutTest, RightToLeftTextMirrorsOnlyTheLabel)
{
    LayoutInput in = TwoLineError();
    in.rightToLeftText = true;
    const DialogLayout l = ComputeDialogLayout(in);
    EXPECT_EQ(l.message.x, 371 - 59 - 300);
    EXPECT_EQ(*l.image, (LayoutRect{12, 13, 32, 32}));
    EXPECT_EQ(l.buttons[0].bounds.x, 148);
}

// FillButtonWidths calls the measure function only for entries still zero and stores the result
// plus the caption padding. Yes, ordinal 0, measures 10 and is stored as 18, and No measures 20
// and is stored as 28.
TEST(ButtonWidthsTest, MeasuresEachMissingEntryOnce)
{
    ButtonWidthTable cache{};
    std::vector<DialogButton> measured;
    auto measure = [&measured](DialogButton b) {
        measured.push_back(b);
        // The width depends on the ordinal, so each stored entry shows which button it came from.
        return 10 * (static_cast<int>(b) + 1);
    };
    FillButtonWidths(cache, DialogButtons{DialogButton::Yes, DialogButton::No}, measure);
    EXPECT_EQ(measured, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
    EXPECT_EQ(cache[Ord(DialogButton::Yes)], 18);
    EXPECT_EQ(cache[Ord(DialogButton::No)], 28);
    EXPECT_EQ(cache[Ord(DialogButton::Cancel)], 0);

    measured.clear();
    FillButtonWidths(cache, DialogButtons{DialogButton::No, DialogButton::Cancel}, [&](DialogButton b) {
        measured.push_back(b);
        return 500;  // a later, larger font must not touch what is stored
    });
    // No already holds 28 and is skipped; only Cancel is measured, 500 + 8 = 508.
    EXPECT_EQ(measured, std::vector<DialogButton>{DialogButton::Cancel});
    EXPECT_EQ(cache[Ord(DialogButton::No)], 28);
    EXPECT_EQ(cache[Ord(DialogButton::Cancel)], 508);

    measured.clear();
    // Spare bits name no button, so nothing is measured for them.
    FillButtonWidths(cache, DialogButtons(0xF800), measure);
    EXPECT_TRUE(measured.empty());
}

// Every character one unit wide, so that limits read as character counts.
std::vector<std::u16string> Break(std::u16string_view text, int limit)
{
    // Line length in characters stands for the width, so the limit can be read as a count.
    return BreakIntoLines(text, limit,
                          [](std::u16string_view line) { return static_cast<int>(line.size()); });
}

TEST(BreakIntoLinesTest, BreaksOnlyAtBlanks)
{
    using Lines = std::vector<std::u16string>;
    struct Case {
        const char* what;
        std::u16string_view text;
        int limit;
        Lines lines;
    };
    // A blank is a space or a tab. Breaking happens only at blanks, and the blanks at a break are
    // dropped, while blanks inside a line or leading ones stay. A word longer than the limit gets
    // a line of its own instead of being split. The text's own CR, LF and CRLF end lines, keeping
    // empty ones. Empty text gives one empty line.
    const Case cases[] = {
        {"fits", u"раз два", 10, {u"раз два"}},
        {"wraps at the blank, which is dropped", u"раз два три", 7, {u"раз два", u"три"}},
        {"exactly the limit still fits", u"абв где", 7, {u"абв где"}},
        {"a run of blanks at a break is dropped", u"раз    два", 5, {u"раз", u"два"}},
        {"blanks inside a line are kept", u"а  б", 10, {u"а  б"}},
        {"a tab separates words", u"раз\tдва", 4, {u"раз", u"два"}},
        {"a path is one word", u"/usr/share/tolv/STAVKA.DBF", 10, {u"/usr/share/tolv/STAVKA.DBF"}},
        {"hyphens, backslashes and dots do not break", u"a-b\\c.d,e;f", 3, {u"a-b\\c.d,e;f"}},
        {"a long word takes a line of its own",
         u"в /очень/длинный/путь к нему",
         8,
         {u"в", u"/очень/длинный/путь", u"к нему"}},
        {"a long first word", u"/очень/длинный/путь к нему", 8, {u"/очень/длинный/путь", u"к нему"}},
        {"own line breaks", u"раз\nдва\r\nтри\rчетыре", 40, {u"раз", u"два", u"три", u"четыре"}},
        {"an empty line stays", u"раз\n\nдва", 40, {u"раз", u"", u"два"}},
        {"a trailing break gives an empty last line", u"раз\n", 40, {u"раз", u""}},
        {"leading blanks indent the first line only", u"  раз два три", 7, {u"  раз", u"два три"}},
        {"no-break space joins", u"12\u00a0345 руб.", 6, {u"12\u00a0345", u"руб."}},
        {"empty text", u"", 10, {u""}},
        {"nothing fits", u"абв где", 0, {u"абв", u"где"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Break(c.text, c.limit), c.lines) << c.what;
}

// The first word of a line is taken without measuring; each extension is measured as the whole
// candidate line.
TEST(BreakIntoLinesTest, MeasuresWholeCandidateLines)
{
    // Widths need not add up (kerning, tab stops): each candidate line is measured whole.
    std::vector<std::u16string> measured;
    const auto width = [&measured](std::u16string_view line) {
        measured.emplace_back(line);
        return line.find(u'\t') != std::u16string_view::npos ? 100 : static_cast<int>(line.size());
    };
    EXPECT_EQ(BreakIntoLines(u"а б\tв г", 20, width), (std::vector<std::u16string>{u"а б", u"в г"}));
    // "а б" (3) fits, "а б\tв" measures 100 > 20 and breaks, then "в" starts a new line unmeasured
    // and "в г" fits.
    EXPECT_EQ(measured, (std::vector<std::u16string>{u"а б", u"а б\tв", u"в г"}));
}

// CentreInArea takes the area's left, top, width and height, then the dialog's size, and gives
// (area - size) / 2 clamped to the area's edge.
TEST(CentreTest, NeverAboveOrLeftOfTheArea)
{
    // (1024 - 371) / 2 = 326 and (768 - 97) / 2 = 335. This differs from the provisional 512 - 185
    // = 327, which halves each size separately.
    EXPECT_EQ(CentreInArea(0, 0, 1024, 768, 371, 97).left, 326);
    EXPECT_EQ(CentreInArea(0, 0, 1024, 768, 371, 97).top, 335);
    // A dialog larger than the area starts at the area's corner, not above or left of it.
    EXPECT_EQ(CentreInArea(0, 0, 300, 200, 371, 250).left, 0);
    EXPECT_EQ(CentreInArea(0, 0, 300, 200, 371, 250).top, 0);
    // Offsets are added to the area's origin: 1024 + (1280 - 371) / 2 = 1024 + 454.
    EXPECT_EQ(CentreInArea(1024, 0, 1280, 1024, 371, 97).left, 1024 + 454);
}

// -1 for x or y means not given. A given coordinate is used as is. If one is given and the other
// is not, the missing one is provisional: half the screen size minus half the outer size, which
// may go negative. If neither is given, the dialog is centred in the given area and clamped to it.
TEST(ShownPositionTest, GivenCoordinatesProvisionalOrCentred)
{
    // Client 371 x 97 on a 1024 x 768 screen; without a window manager the outer size is the
    // client size, under one the frame (1, 20, 1, 1 here) is added once it is known.
    const LayoutRect screen{0, 0, 1024, 768};
    struct Case {
        const char* what;
        int x, y, outerWidth, outerHeight;
        CentredPosition expected;
    };
    // Framed centring: (1024 - 373) / 2 = 325 and (768 - 118) / 2 = 325. Provisional with frame:
    // 384 - 118 / 2 = 384 - 59, and 512 - 373 / 2 = 512 - 186.
    const Case cases[] = {
        {"centred, no frame", -1, -1, 371, 97, {326, 335}},
        {"centred, framed", -1, -1, 373, 118, {325, 325}},
        {"both given", 100, 50, 373, 118, {100, 50}},
        {"left given, top provisional", 100, -1, 371, 97, {100, 384 - 48}},
        {"left given, framed top provisional", 100, -1, 373, 118, {100, 384 - 59}},
        {"top given, framed left provisional", -1, 0, 373, 118, {512 - 186, 0}},
        {"centred never above the screen", -1, -1, 373, 900, {325, 0}},
        {"provisional may be above the screen", 5, -1, 373, 901, {5, 384 - 450}},
    };
    // The provisional half sizes use the screen size passed as 1024 x 768, while centring uses the
    // area rectangle, which may be another monitor.
    for (const Case& c : cases)
        EXPECT_EQ(ShownDialogPosition(c.x, c.y, 1024, 768, screen, c.outerWidth, c.outerHeight), c.expected)
            << c.what;

    // Centred on the active window's monitor when that is another one.
    EXPECT_EQ(ShownDialogPosition(-1, -1, 1024, 768, LayoutRect{1024, 0, 1280, 1024}, 373, 118),
              (CentredPosition{1024 + 453, 453}));
}

// Captions, component names and results are all indexed by button ordinal, so the three tables
// must stay in enumeration order.
TEST(MessageTextsTest, TablesMatchTheButtons)
{
    const char* captions[] = {"Да",           "Нет", "Продолжить",   "Отменить",    "Прервать", "Повторить",
                              "Игнорировать", "Все", "НЕТ для Всех", "ДА для Всех", "Помощь"};
    const char* names[] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                           "Ignore", "All", "NoToAll", "YesToAll", "Help"};
    // The result of each button by ordinal, from Yes = 6 to YesToAll = 10; Help has 0.
    const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    for (int i = 0; i < kDialogButtonCount; ++i) {
        EXPECT_EQ(std::string(ButtonCaptionsR[i]), captions[i]) << i;
        EXPECT_EQ(std::string(ButtonComponentNames[i]), names[i]) << i;
        EXPECT_EQ(ButtonResults[i], results[i]) << i;
    }
    EXPECT_EQ(std::string(KindTitles[0]), "Предупреждение");
    EXPECT_EQ(std::string(KindTitles[1]), "Ошибка");
    EXPECT_EQ(std::string(KindTitles[2]), "Информация к сведению");
    EXPECT_EQ(std::string(KindTitles[3]), "Подтверждение");
    // Custom, at index 4, has no kind title, which leaves the title to the caller.
    EXPECT_EQ(KindTitles[4], nullptr);
    // OK is ordinal 2, so its bit is 1 << 2.
    EXPECT_EQ((DialogButtons{DialogButton::OK}.bits), 0x0004);
}

}  // namespace
}  // namespace tolv
