#include "widgets/caption_fitting.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace tolv {

namespace {

// Moves the edges of `box` out by `grow`, split between the two sides as the alignment asks:
// the aligned-to edge stays; a centred box grows on both sides.
QRect Grown(QRect box, QSize grow, Qt::Alignment alignment)
{
    if (grow.width() > 0) {
        if (alignment & Qt::AlignRight)
            box.setLeft(box.left() - grow.width());
        else if (alignment & Qt::AlignHCenter)
            box.adjust(-grow.width() / 2, 0, grow.width() - grow.width() / 2, 0);
        else
            box.setRight(box.right() + grow.width());
    }
    if (grow.height() > 0) {
        if (alignment & Qt::AlignBottom)
            box.setTop(box.top() - grow.height());
        else if (alignment & Qt::AlignVCenter)
            box.adjust(0, -grow.height() / 2, 0, grow.height() - grow.height() / 2);
        else
            box.setBottom(box.bottom() + grow.height());
    }
    return box;
}

void Regrow(QWidget* widget, QSize needed, Qt::Alignment alignment)
{
    const QSize grow(std::max(0, needed.width() - widget->width()),
                     std::max(0, needed.height() - widget->height()));
    if (grow.isNull())
        return;
    QRect box = Grown(widget->geometry(), grow, alignment);
    // A box that grew past its parent's edge would be cut there: move it back inside.
    if (const QWidget* parent = widget->parentWidget()) {
        const QRect room = parent->rect();
        box.moveLeft(std::max(room.left(), std::min(box.left(), room.right() - box.width() + 1)));
        box.moveTop(std::max(room.top(), std::min(box.top(), room.bottom() - box.height() + 1)));
    }
    // Fixed sizes are what the layout chose; the caption overrides them.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setGeometry(box);
}

void FitLabel(QLabel* label)
{
    if (label->text().isEmpty())
        return;
    // The label's own measure of its text, with its margins, indent and frame.
    QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(), 0) : label->sizeHint();
    needed.setWidth(std::max(needed.width(), label->width()));
    if (label->wordWrap())
        needed.setHeight(label->heightForWidth(needed.width()));
    Regrow(label, needed, label->alignment());
}

void FitButton(QPushButton* button)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->autoDefault() || button->isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    const QSize needed(button->width() + std::max(0, text.width() - contents.width()),
                       button->height() + std::max(0, text.height() - contents.height()));
    Regrow(button, needed, Qt::AlignCenter);
}

void FitHeader(QHeaderView* header)
{
    const QAbstractItemModel* model = header->model();
    if (!model)
        return;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        if (model->headerData(section, header->orientation(), Qt::DisplayRole).toString().isEmpty())
            continue;
        const int needed = header->sectionSizeHint(section);
        if (needed > header->sectionSize(section))
            header->resizeSection(section, needed);
    }
}

}  // namespace

void FitCaptions(QWidget* window)
{
    if (!window)
        return;
    // A label class of its own draws its text itself and is laid out by its owner's rule.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && label->metaObject() == &QLabel::staticMetaObject)
            FitLabel(label);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisibleTo(window))
            FitButton(button);
    for (QHeaderView* header : window->findChildren<QHeaderView*>())
        if (header->isVisibleTo(window))
            FitHeader(header);
}

}  // namespace tolv
