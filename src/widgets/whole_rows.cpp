/*
 * Snaps a table view that scrolls by rows so that its header starts at the row the scroll bar
 * names, repainting only when the offset moved.
 */
#include "widgets/whole_rows.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace tolv {

void KeepTopRowWhole(QTableView& view)
{
    if (view.verticalScrollMode() != QAbstractItemView::ScrollPerItem)
        return;
    QHeaderView* rows = view.verticalHeader();
    const int before = rows->offset();
    rows->setOffsetToSectionPosition(view.verticalScrollBar()->value());
    if (rows->offset() != before)
        view.viewport()->update();
}

}  // namespace tolv
