#include "reference/tdbgridnew.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "core/rate_table.h"
#include "reference/rate_grid_model.h"
#include "widgets/whole_rows.h"
#include "widgets/window_style.h"

namespace tolv {

namespace {

// The accumulator is a 32-bit integer that a large wheel setting keeps growing while the
// direction stays the same; it stops at the ends of its range instead of wrapping round.
std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TdbGridnew::TdbGridnew(QWidget* parent)
    : QTableView(parent),
      model_(new RateGridModel(this)),
      wheelScrollLines_([] { return QApplication::wheelScrollLines(); })
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    setFocusPolicy(Qt::StrongFocus);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setDragEnabled(false);

    // The view scrolls by whole rows, so the scroll bar's value is the row at the top.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();  // no indicator column
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);

    QHeaderView* titles = horizontalHeader();
    const QFont titleFont = MakeFont(kDialogFont);
    titles->setFont(titleFont);
    titles->setSectionsMovable(false);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setFixedHeight(QFontMetrics(titleFont).height() + 4);
    for (int c = 0; c < RateGridModel::ColumnCount; ++c)
        setColumnWidth(c, RateGridModel::ColumnWidth(c));

    // Button-face cells, and a selection that stays as visible without the focus as with it.
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Active, QPalette::Button));
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    setPalette(p);

    // Wheel messages over the title row or the scroll bars follow the same rule as over the
    // cells; none of them scrolls anything by itself.
    titles->viewport()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TdbGridnew::OnCurrentRowChanged);
}

TdbGridnew::~TdbGridnew()
{
    SetDataSet(nullptr);
}

void TdbGridnew::SetDataSet(RateTable* table)
{
    if (table_ == table)
        return;
    if (table_)
        table_->SetObserver({});
    table_ = table;
    model_->SetTable(table);
    if (table_)
        table_->SetObserver([this] { OnTableChanged(); });
    SyncSelectionToTable();
}

void TdbGridnew::SetWheelScrollLinesSource(std::function<int()> source)
{
    if (source)
        wheelScrollLines_ = std::move(source);
}

int TdbGridnew::TitleRowHeight() const
{
    const QHeaderView* titles = horizontalHeader();
    if (titles->isVisible())
        return titles->height();
    // Not laid out yet: the height the view will give it.
    return std::min(std::max(titles->minimumHeight(), titles->sizeHint().height()), titles->maximumHeight());
}

bool TdbGridnew::HasWindowFocus() const
{
    return window()->focusWidget() == this;
}

void TdbGridnew::wheelEvent(QWheelEvent* event)
{
    HandleMouseWheel(event);
}

bool TdbGridnew::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        HandleMouseWheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void TdbGridnew::HandleMouseWheel(QWheelEvent* event)
{
    // Taken here and not handed on: neither the view nor a parent scrolls on its own.
    event->accept();
    QPoint delta = event->angleDelta();
    if (delta.y() == 0 && delta.x() != 0) {
        // Qt turns the wheel turned with Alt held into a sideways delta; the modifier keys play
        // no part here, so it is the same notch. Without Alt, a sideways tilt is a different
        // message from the wheel's and does nothing.
        if (!event->modifiers().testFlag(Qt::AltModifier))
            return;
        delta = delta.transposed();
    }
    // Messages reach the grid only while it holds the focus; elsewhere the pointer decides
    // where Qt delivers them, so a grid without the focus lets them pass unused.
    if (!HasWindowFocus())
        return;
    ApplyWheelRule(delta.y() > 0);
}

void TdbGridnew::ApplyWheelRule(bool up)
{
    if (up != WheelUp) {
        WheelUp = up;
        WheelAccumulator = 0;
    }
    // Lines per notch plus one, per message, compared with the title row's height in pixels;
    // a negative setting (one screen per notch reads as -1) adds nothing or takes away.
    WheelAccumulator = ClampToInt32(std::int64_t{WheelAccumulator} + wheelScrollLines_() + 1);
    if (WheelAccumulator < TitleRowHeight())
        return;
    if (table_ && !table_->IsEmpty()) {
        try {
            if (up)
                table_->Prior();
            else
                table_->Next();
        } catch (const std::exception&) {
            // A table that cannot move keeps its record; the amount is used up all the same.
        }
    }
    WheelAccumulator = ClampToInt32(std::int64_t{WheelAccumulator} - TitleRowHeight());
}

void TdbGridnew::keyboardSearch(const QString&) {}

QItemSelectionModel::SelectionFlags TdbGridnew::selectionCommand(const QModelIndex& index,
                                                                 const QEvent*) const
{
    // Exactly one whole row is selected, the current record's: no Ctrl+click deselection,
    // and a click beside the rows changes nothing.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TdbGridnew::OnTableChanged()
{
    model_->TableChanged();
    SyncSelectionToTable();
}

void TdbGridnew::OnCurrentRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (syncing_ || !table_ || !current.isValid())
        return;
    MoveTableTo(current.row());
}

void TdbGridnew::SyncSelectionToTable()
{
    QScopedValueRollback guard(syncing_, true);
    QItemSelectionModel* selection = selectionModel();
    const int row = table_ ? table_->CurrentIndex() : -1;
    if (row < 0 || row >= model_->rowCount()) {
        selection->clear();
        return;
    }
    const QModelIndex target = model_->index(row, std::max(0, currentIndex().column()));
    if (currentIndex() != target || !selection->isRowSelected(row, QModelIndex()) ||
        selection->selectedRows().size() != 1)
        selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

std::pair<int, int> TdbGridnew::RowsInView() const
{
    const int rows = model_->rowCount();
    const int height = viewport()->height();
    int first = rowAt(0);
    if (rows == 0 || first < 0)
        return {-1, -1};
    if (rowViewportPosition(first) < 0 && first + 1 < rows)
        ++first;
    int last = rowAt(height - 1);
    if (last < 0)
        last = rows - 1;
    else if (last > first && rowViewportPosition(last) + rowHeight(last) > height)
        --last;
    return {first, last};
}

void TdbGridnew::MoveTableTo(int row)
{
    if (!table_ || table_->IsEmpty())
        return;
    try {
        table_->MoveTo(std::clamp(row, 0, table_->RecordCount() - 1));
    } catch (const std::exception&) {
    }
    // The table may have refused or gone elsewhere: show where it really is.
    SyncSelectionToTable();
}

// Runs when the scroll bar has taken its new position from an arrow, a track click or the
// thumb, before the view follows it. The record moves with the bar:
// - an arrow: to the next or previous record, the view following only as far as needed;
// - a track click: the view and the record by the rows wholly in view, each stopping at its end;
// - the thumb: the view where the thumb stands, and the record where the thumb stands in the
//   table (first record at the top, last at the bottom), which always lies within that view;
// - top or bottom (the bar's menu): the view and the record to that end.
void TdbGridnew::verticalScrollbarAction(int action)
{
    QTableView::verticalScrollbarAction(action);
    QScrollBar* bar = verticalScrollBar();
    if (!table_ || table_->IsEmpty())
        return;
    QScopedValueRollback guard(scrollBarActing_, true);
    const int current = table_->CurrentIndex();
    const int last = table_->RecordCount() - 1;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderSingleStepSub:
            bar->setSliderPosition(bar->value());
            MoveTableTo(current + (action == QAbstractSlider::SliderSingleStepAdd ? 1 : -1));
            break;
        case QAbstractSlider::SliderPageStepAdd:
        case QAbstractSlider::SliderPageStepSub: {
            const auto [first, lastInView] = RowsInView();
            const int page = std::max(1, lastInView - first + 1);
            const int step = action == QAbstractSlider::SliderPageStepAdd ? page : -page;
            bar->setValue(bar->value() + step);
            MoveTableTo(current + step);
            break;
        }
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
            bar->setValue(bar->sliderPosition());
            MoveTableTo(action == QAbstractSlider::SliderToMinimum ? 0 : last);
            break;
        case QAbstractSlider::SliderMove: {
            bar->setValue(bar->sliderPosition());
            const int range = bar->maximum() - bar->minimum();
            const double share = range > 0 ? double(bar->value() - bar->minimum()) / range : 0.0;
            const auto [first, lastInView] = RowsInView();
            const int row = static_cast<int>(std::lround(share * last));
            MoveTableTo(first < 0 ? row : std::clamp(row, first, lastInView));
            break;
        }
        default:
            break;
    }
}

void TdbGridnew::doItemsLayout()
{
    QTableView::doItemsLayout();
    KeepTopRowWhole(*this);
}

void TdbGridnew::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    KeepTopRowWhole(*this);
}

void TdbGridnew::updateGeometries()
{
    QTableView::updateGeometries();
    KeepTopRowWhole(*this);
}

// The view scrolled by other means than an action (the bar's "scroll here", a layout change):
// bring the record along to the nearest row in view. The view's own current row counts: when
// a key or click moves it, the view scrolls to it before the table follows.
void TdbGridnew::verticalScrollbarValueChanged(int value)
{
    QTableView::verticalScrollbarValueChanged(value);
    if (syncing_ || scrollBarActing_ || !table_ || table_->IsEmpty())
        return;
    const int current = currentIndex().isValid() ? currentIndex().row() : table_->CurrentIndex();
    const auto [first, last] = RowsInView();
    if (current < 0 || first < 0)
        return;
    if (current < first)
        MoveTableTo(first);
    else if (current > last)
        MoveTableTo(last);
}

}  // namespace tolv
