#pragma once

class QTableView;

namespace tolv {

// In a table view that scrolls by rows, starts the rows at the one the scroll bar points to, at
// the end of the bar too: Qt would line the last row up with the bottom edge there and leave a
// sliver of the top row under the column titles. A report list shows whole rows, so the
// views call this after every layout and scroll.
void KeepTopRowWhole(QTableView& view);

}  // namespace tolv
