#pragma once

#include <string>
#include <vector>

#include <Qt>

class QRect;
class QTableWidget;
class QWidget;

namespace tolv {

// A column of a list: its caption, its own width and the alignment of its caption and cells.
struct ListColumn {
    const char* caption;
    int width;
    Qt::Alignment alignment;
};

// A read-only list in report style named `name`, in the lists' font and colour, one row
// selected at most. It scrolls by whole rows, its top row always shown whole, and a column
// grows past its own width as far as its widest cell needs, so that no number is cut short.
QTableWidget* MakeListView(const char* name, QWidget* parent, const QRect& geometry,
                           const std::vector<ListColumn>& columns);

// Appends a row of texts (UTF-8); each cell takes its column's alignment. Returns its index.
int AppendRow(QTableWidget* view, const std::vector<std::string>& cells);

// Empties the list and fills it with `rows`: like any list emptied and refilled, it then shows
// its first row at the top, with no row selected.
void ReplaceRows(QTableWidget* view, const std::vector<std::vector<std::string>>& rows);

// The selected row, or -1.
int SelectedRow(const QTableWidget* view);

void SelectRow(QTableWidget* view, int row);

}  // namespace tolv
