#pragma once

#include <QStringList>

class QWidget;

namespace tolv {

// A font name the windows ask for and what stands in for it on this system. The TrueType
// files, looked for in the font folders, carry the family itself under its own name; where none
// of them loads, fontconfig is told to use `substitute` (a family it knows) in its place.
// A bitmap face serves character heights up to `largestPixelSize` only; a control that asks
// for the family in a larger height is shown in `largerSubstitute` (0 and null: scalable).
struct FontStandIn {
    const char* family;
    const char* files[2];  // empty entries are null
    const char* substitute;
    int largestPixelSize;
    const char* largerSubstitute;
};

// One row for each font name used by the windows.
inline constexpr FontStandIn kFontStandIns[] = {
    // The bitmap face whose 8-point strike has the very character widths the window layouts
    // were measured in. Qt offers only that strike (character heights 11 and 12); the larger
    // ones go to the Arial-like Liberation Sans, as the scalable Microsoft Sans Serif is drawn.
    {"MS Sans Serif", {"ms_sans_serif.ttf", nullptr}, "Liberation Sans", 12, "Liberation Sans"},
    {"Tahoma", {"tahoma.ttf", "tahomabd.ttf"}, "DejaVu Sans", 0, nullptr},
    // No package ships Verdana. DejaVu Sans grew out of Bitstream Vera, which was drawn to
    // Verdana's proportions: its advance widths stay within a few per cent of Verdana's, where
    // Tahoma and Liberation Sans are a tenth narrower.
    {"Verdana", {nullptr, nullptr}, "DejaVu Sans", 0, nullptr},
    // Metric-compatible with Arial.
    {"Arial", {nullptr, nullptr}, "Liberation Sans", 0, nullptr},
};

// Where the TrueType files of the table are installed (the fonts-wine package).
QStringList DefaultFontFolders();

// Starts reading fontconfig's configuration and font lists on a thread of its own. A program
// calls it before it creates its application object, so that the reading overlaps the
// connection to the display; LoadWindowFonts waits for it before it touches a font.
void StartReadingFontConfiguration();

// Loads the table's font files from the first folder that holds each and registers the
// substitutes of the families that none of them carries. Returns the families that now come
// from a loaded file. A missing file is no failure: its family falls back to the substitute.
QStringList LoadWindowFonts(const QStringList& folders);

// Gives each control of `window` whose own font asks for a bitmap family in a height its face
// does not have the family's larger-size stand-in, in the same height and style.
void UseLargerSizeStandIns(QWidget* window);

}  // namespace tolv
