#pragma once

// The fonts and colours of the program's windows. The families are asked for by name even
// where this system lacks them: the window environment gives each its stand-in, and a user's
// machine may have the family itself.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace tolv {

// The user's own figures: typed dates and amounts, the lists and the totals.
inline constexpr QColor kNavy(0, 0, 128);
// The desktop colour, shown in the border around the main window's panels.
inline constexpr QColor kDesktopColour(0, 128, 128);
// The usual colour of an inactive window's title bar, the rate reference window's face.
inline constexpr QColor kInactiveCaptionColour(191, 205, 219);
// The usual colour of a scroll bar's track, the help text's background.
inline constexpr QColor kScrollBarColour(200, 200, 200);

// A font as the windows ask for it: the family, the character height in pixels, the style.
struct FontSpec {
    const char* family;
    int pixelSize;
    bool bold = false;
    bool underline = false;
};

// The main window's own font, for every control without one of its own.
inline constexpr FontSpec kMainWindowFont{.family = "Verdana", .pixelSize = 11};
// The date and amount fields.
inline constexpr FontSpec kFieldFont{.family = "Verdana", .pixelSize = 12, .bold = true};
// The payments list, the result table and their totals.
inline constexpr FontSpec kListFont{.family = "Arial", .pixelSize = 12, .bold = true};
// The heading over the result table.
inline constexpr FontSpec kHeadingFont{.family = "Verdana", .pixelSize = 13, .bold = true, .underline = true};
// The small dialogs' font: the payment dialog, the rate reference window and its grid's titles.
inline constexpr FontSpec kDialogFont{.family = "MS Sans Serif", .pixelSize = 11};
// The rate reference window's heading.
inline constexpr FontSpec kDialogHeadingFont{.family = "MS Sans Serif", .pixelSize = 13, .bold = true};
// The help window's own font, and the help text's.
inline constexpr FontSpec kHelpWindowFont{.family = "Verdana", .pixelSize = 13};
inline constexpr FontSpec kHelpTextFont{.family = "Verdana", .pixelSize = 12};

// Only the style asked for is set, so that a control still takes the rest from its parent.
inline QFont MakeFont(const FontSpec& spec)
{
    QFont font(QString::fromLatin1(spec.family));
    font.setPixelSize(spec.pixelSize);
    if (spec.bold)
        font.setBold(true);
    if (spec.underline)
        font.setUnderline(true);
    return font;
}

// Gives `widget` its own `colour` for `role`, the rest of its palette unchanged.
inline void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace tolv
