#pragma once

class QRect;
class QTableView;
class QWidget;

namespace tolv {

class ReportListModel;

// A read-only list in report style named `name` that shows `rows` (it takes the model as its
// child), in the lists' font and colour, one row selected at most. It scrolls by whole rows, its
// top row always shown whole, and a column grows past its own width as far as its widest cell
// needs, so that no number is cut short.
QTableView* MakeListView(const char* name, QWidget* parent, const QRect& geometry, ReportListModel* rows);

// The selected row, or -1.
int SelectedRow(const QTableView* view);

void SelectRow(QTableView* view, int row);

}  // namespace tolv
