/*
 * Shows a right-aligned total that is cut from the left with an ellipsis when it is wider than the
 * label's contents. Before that cut is needed, ShowTotal widens the label leftwards from a fixed
 * right edge, as far as the caption's left limit allows, and moves the caption along with it. The
 * first ShowTotal call records the place the later calls measure against.
 */
#include "calculator/total_label.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QRect>
#include <QStyle>

#include "widgets/window_style.h"

namespace tolv {

namespace {

class TotalLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QRect area = contentsRect();
        // ElideLeft keeps the trailing digits and puts the ellipsis where the leading ones were.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideLeft, area.width());
        // Text that fits gets QLabel's own painting.
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        style()->drawItemText(&painter, area, alignment(), palette(), isEnabled(), shown, foregroundRole());
    }
};

}  // namespace

QLabel* MakeTotal(const char* name, QWidget* parent, const QRect& geometry)
{
    auto* label = new TotalLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(MakeFont(kListFont));
    SetColour(label, QPalette::WindowText, kNavy);
    return label;
}

void ShowTotal(TotalPlace& place, const QString& text)
{
    QLabel* const label = place.total;
    QLabel* const caption = place.caption;
    if (!place.measured) {
        // Taken at the first use, once every box has its final size.
        place.measured = true;
        place.right = label->x() + label->width();
        place.width = label->width();
        place.captionX = caption->x();
    }
    constexpr int kCaptionGap = 4;
    constexpr int kSlack = 2;  // bold glyphs may reach a pixel beyond their advance
    // The text's advance plus slack plus the label's frame and margins, i.e. its width minus its
    // contents width.
    const int needed = label->fontMetrics().horizontalAdvance(text) + kSlack +
                       (label->width() - label->contentsRect().width());
    // Room up to the left limit, less the caption and its gap. E.g. right 300, leftLimit 20 and a
    // caption 50 wide give 300-20-50-4 = 226.
    const int widest = place.right - place.leftLimit - caption->width() - kCaptionGap;
    // The label is never narrower than its own width, even when that exceeds the room.
    const int width = std::max(place.width, std::min(needed, widest));

    label->setText(text);
    label->setGeometry(place.right - width, label->y(), width, label->height());
    // The caption keeps its own x unless the label reaches it, and then sits 4 pixels left of the
    // label.
    caption->move(std::min(place.captionX, label->x() - kCaptionGap - caption->width()), caption->y());
    // The whole number stays at hand where even the widest room cuts it.
    label->setToolTip(needed > width ? text : QString());
}

}  // namespace tolv
