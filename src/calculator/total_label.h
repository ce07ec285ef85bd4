#pragma once

#include <QString>

class QLabel;
class QRect;
class QWidget;

namespace tolv {

// A right-aligned total named `name` at `geometry`, in the lists' font and colour. Where even
// the widest room it may take cannot hold the number, its leading digits give way to "…", so
// that a cut number never passes for a whole one.
QLabel* MakeTotal(const char* name, QWidget* parent, const QRect& geometry);

// A total label ("Итого:" in front of it) and the room it may take.
struct TotalPlace {
    QLabel* total = nullptr;
    QLabel* caption = nullptr;
    int leftLimit = 0;  // the caption goes no further left
    bool measured = false;
    int right = 0;     // the label's right edge, fixed
    int width = 0;     // its own width, the least it takes
    int captionX = 0;  // the caption's own place
};

// Shows `text` in the total label whole: the label keeps its right edge and grows leftwards
// (its caption moving along when needed) until the text fits.
void ShowTotal(TotalPlace& place, const QString& text);

}  // namespace tolv
