/*
 * Presents the rate table to Qt views as a flat, read-only three-column list whose cell texts are
 * fetched from the table on every draw. rows_ keeps the count last announced to the views.
 * SetTable and TableChanged compare it with the table's live count and either reset the model or
 * repaint all cells. kColumns gives each column's field, title and width by index.
 */
#include "reference/rate_grid_model.h"

#include <exception>

#include "core/rate_table.h"

namespace tolv {

namespace {

struct ColumnInfo {
    const char* field;
    const char* title;
    int width;
};

// Indexed by the Column values, so the entry order must match the enum: CODE is column 0.
constexpr ColumnInfo kColumns[RateGridModel::ColumnCount] = {
    {"CODE", "Ставка (%)", 70},
    {"D_ON", "Начало действия", 120},
    {"D_OFF", "Окончание действия", 120},
};

}  // namespace

RateGridModel::RateGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void RateGridModel::SetTable(RateTable* table)
{
    beginResetModel();
    table_ = table;
    rows_ = TableRecordCount();
    endResetModel();
}

void RateGridModel::TableChanged()
{
    const int now = TableRecordCount();
    // A changed count is announced as a reset, since which rows came or went is unknown. For
    // example, 5 to 7 records resets, while 5 to 5 repaints cells (0,0) to (4,2).
    if (now != rows_) {
        beginResetModel();
        rows_ = now;
        endResetModel();
        return;
    }
    // Same number of rows: the records may still differ (another filter), so redraw them all.
    if (rows_ > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, ColumnCount - 1), {Qt::DisplayRole});
}

const char* RateGridModel::FieldName(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].field : "";
}

int RateGridModel::ColumnWidth(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

int RateGridModel::TableRecordCount() const
{
    return table_ ? table_->RecordCount() : 0;
}

int RateGridModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; a valid parent is a cell, which has none.
    return parent.isValid() ? 0 : rows_;
}

int RateGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RateGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    // The table may have changed just before it tells us; never read past its records.
    if (!table_ || index.row() < 0 || index.row() >= TableRecordCount())
        return {};
    try {
        return QString::fromStdString(table_->DisplayText(index.row(), kColumns[index.column()].field));
    } catch (const std::exception&) {
        return QString();  // a field the table cannot show stays blank
    }
}

QVariant RateGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections keep the base class's defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags RateGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable flag, so views never open an editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tolv
