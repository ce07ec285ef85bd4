#include "calculator/report_list_view.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "calculator/report_list_model.h"
#include "widgets/whole_rows.h"
#include "widgets/window_style.h"

namespace tolv {

namespace {

// A list in report style, as the payments list and the result table show their rows.
// - It scrolls by whole rows, and every position shows its top row whole: at the end of the
//   list Qt's own item scrolling would line the last row up with the bottom edge instead and
//   leave a sliver of the top row under the column header.
// - A number cut short would read as another number, so each column is as wide as its widest
//   cell needs (the list then scrolls sideways), and back at its own width when the texts fit.
//   The width each cell needs is kept, and per column how many cells need each width, so that
//   a row added or removed costs the same however long the list is.
// - Emptied and refilled as a whole (a model reset), it shows its first row at the top and no
//   row selected, as a list filled afresh does.
// - Home and End go to the first and the last row, as Ctrl+Home and Ctrl+End do.
class ReportListView final : public QTableView {
public:
    ReportListView(ReportListModel* rows, QWidget* parent) : QTableView(parent)
    {
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        rows->setParent(this);
        setModel(rows);
        for (const ListColumn& column : rows->Columns())
            ownWidths_.push_back(column.width);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &ReportListView::RowsInserted);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &ReportListView::RowsRemoved);
        connect(rows, &QAbstractItemModel::dataChanged, this, &ReportListView::CellsChanged);
        // Whatever else rearranges the cells has them all measured again.
        connect(rows, &QAbstractItemModel::modelReset, this, &ReportListView::MeasureAll);
        connect(rows, &QAbstractItemModel::modelReset, this, &QAbstractItemView::scrollToTop);
        connect(rows, &QAbstractItemModel::layoutChanged, this, &ReportListView::MeasureAll);
        connect(rows, &QAbstractItemModel::rowsMoved, this, &ReportListView::MeasureAll);
        connect(rows, &QAbstractItemModel::columnsInserted, this, &ReportListView::MeasureAll);
        connect(rows, &QAbstractItemModel::columnsRemoved, this, &ReportListView::MeasureAll);
        connect(rows, &QAbstractItemModel::columnsMoved, this, &ReportListView::MeasureAll);
        MeasureAll();
    }

    // The model, a child of the view, outlives this part of it and signals a reset as it goes.
    ~ReportListView() override { disconnect(model(), nullptr, this, nullptr); }

    void doItemsLayout() override
    {
        QTableView::doItemsLayout();
        KeepTopRowWhole(*this);
    }

protected:
    // Home and End, with Ctrl or without, go to the first and the last row: the list selects
    // whole rows, so the first or last cell of a row means nothing here. Qt would go to the
    // first row from a list with no current row, End included.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override
    {
        if (cursorAction != MoveHome && cursorAction != MoveEnd)
            return QTableView::moveCursor(cursorAction, modifiers);
        const int rows = model()->rowCount(rootIndex());
        if (rows == 0)
            return QModelIndex();
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(cursorAction == MoveHome ? 0 : rows - 1, column, rootIndex());
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        KeepTopRowWhole(*this);
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        KeepTopRowWhole(*this);
    }

    void changeEvent(QEvent* event) override
    {
        QTableView::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            MeasureAll();
    }

private:
    // What a cell needs; an empty one needs nothing.
    int CellWidth(int row, int column) const
    {
        const QModelIndex cell = model()->index(row, column);
        if (cell.data().toString().isEmpty())
            return 0;
        return itemDelegate()->sizeHint(cellOption_, cell).width();
    }

    std::size_t Offset(int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    }

    void Count(int column, int width) { ++widthCounts_[static_cast<std::size_t>(column)][width]; }

    void Forget(int column, int width)
    {
        std::map<int, int>& counts = widthCounts_[static_cast<std::size_t>(column)];
        const auto it = counts.find(width);
        if (it != counts.end() && --it->second == 0)
            counts.erase(it);
    }

    void RowsInserted(const QModelIndex& parent, int first, int last)
    {
        if (parent.isValid())
            return;
        std::vector<int> widths;
        widths.reserve(Offset(last - first + 1));
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < columns_; ++column) {
                widths.push_back(CellWidth(row, column));
                Count(column, widths.back());
            }
        }
        cellWidths_.insert(cellWidths_.begin() + static_cast<std::ptrdiff_t>(Offset(first)), widths.begin(),
                           widths.end());
        FitColumns();
    }

    void RowsRemoved(const QModelIndex& parent, int first, int last)
    {
        if (parent.isValid())
            return;
        const auto begin = cellWidths_.begin() + static_cast<std::ptrdiff_t>(Offset(first));
        const auto end = cellWidths_.begin() + static_cast<std::ptrdiff_t>(Offset(last + 1));
        for (auto cell = begin; cell != end; ++cell)
            Forget(static_cast<int>((cell - cellWidths_.begin()) % columns_), *cell);
        cellWidths_.erase(begin, end);
        FitColumns();
    }

    void CellsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        if (!topLeft.isValid() || topLeft.parent().isValid())
            return;
        if (Offset(bottomRight.row() + 1) > cellWidths_.size() || bottomRight.column() >= columns_) {
            MeasureAll();
            return;
        }
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
                int& kept = cellWidths_[Offset(row) + static_cast<std::size_t>(column)];
                const int width = CellWidth(row, column);
                if (width == kept)
                    continue;
                Forget(column, kept);
                Count(column, width);
                kept = width;
            }
        }
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
            FitColumn(column);
    }

    void MeasureAll()
    {
        cellOption_ = QStyleOptionViewItem();
        cellOption_.initFrom(this);
        cellOption_.font = font();
        cellOption_.fontMetrics = QFontMetrics(font());
        columns_ = model()->columnCount();
        widthCounts_.assign(static_cast<std::size_t>(columns_), {});
        cellWidths_.clear();
        RowsInserted(QModelIndex(), 0, model()->rowCount() - 1);
    }

    void FitColumn(int column)
    {
        const auto at = static_cast<std::size_t>(column);
        int own = at < ownWidths_.size() ? ownWidths_[at] : columnWidth(column);
        // A title in a larger font than the list was laid out for widens its column for good.
        const bool titled = !model()->headerData(column, Qt::Horizontal).toString().isEmpty();
        if (titled && !horizontalHeader()->isHidden())
            own = std::max(own, horizontalHeader()->sectionSizeHint(column));
        const std::map<int, int>& counts = widthCounts_[static_cast<std::size_t>(column)];
        const int widest = counts.empty() ? 0 : counts.rbegin()->first + (showGrid() ? 1 : 0);
        const int width = std::max(own, widest);
        if (width != columnWidth(column))
            setColumnWidth(column, width);
    }

    void FitColumns()
    {
        for (int column = 0; column < columns_; ++column)
            FitColumn(column);
    }

    std::vector<int> ownWidths_;       // each column's own width; a column only ever grows past it
    QStyleOptionViewItem cellOption_;  // taken anew with every change of font or style
    int columns_ = 0;
    std::vector<int> cellWidths_;                  // row by row, columns_ to a row
    std::vector<std::map<int, int>> widthCounts_;  // per column: width -> cells that need it
};

}  // namespace

QTableView* MakeListView(const char* name, QWidget* parent, const QRect& geometry, ReportListModel* rows)
{
    auto* view = new ReportListView(rows, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(geometry);
    view->setFont(MakeFont(kListFont));
    SetColour(view, QPalette::Text, kNavy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(18);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setFont(parent->font());
    const std::vector<ListColumn>& columns = rows->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        view->setColumnWidth(static_cast<int>(i), columns[i].width);
    return view;
}

int SelectedRow(const QTableView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SelectRow(QTableView* view, int row)
{
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace tolv
