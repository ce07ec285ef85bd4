/*
 * Serves a flat, read-only table to Qt views. The column count, the header captions and the
 * alignments come from the ListColumn list given at construction, and each cell's display text
 * comes from the subclass's CellText. ResultTableModel keeps its rows itself and swaps them all in
 * with a model reset. PaymentsListModel reads its rows from the ledger it holds. As the ledger's
 * row observer, it turns each add or remove notice into the matching begin and end calls, so each
 * about-to notice must come before its done notice.
 */
#include "calculator/report_list_model.h"

#include <cstddef>
#include <utility>

namespace tolv {

ReportListModel::ReportListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    // A valid parent has no columns, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away indexes of other models, out-of-range indexes and any index with a
    // parent, so CellText is only asked for rows and columns that exist.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(CellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            // The column's horizontal alignment is joined with vertical centring.
            return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].alignment |
                                       Qt::AlignVCenter);
        default:
            return QVariant();
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    const ListColumn& column = columns_[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(column.caption);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
        default:
            return QVariant();
    }
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable flag, so the cells can be selected but not edited.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

void ResultTableModel::Replace(std::vector<std::vector<std::string>> rows)
{
    // rows_ may only change between the begin and end of the reset, so that views drop every old
    // row first.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

std::string ResultTableModel::CellText(int row, int column) const
{
    const std::vector<std::string>& cells = rows_[static_cast<std::size_t>(row)];
    const auto at = static_cast<std::size_t>(column);
    // A row shorter than the columns shows empty text, e.g. a row of 2 cells asked for column 3.
    return at < cells.size() ? cells[at] : std::string();
}

PaymentsListModel::PaymentsListModel(Edition edition, std::vector<ListColumn> columns, QObject* parent)
    : ReportListModel(std::move(columns), parent), ledger_(edition)
{
    // The observer is cleared again in the destructor, so the ledger member keeps no pointer to
    // this model while it is destroyed after the destructor body.
    ledger_.SetObserver(this);
}

PaymentsListModel::~PaymentsListModel()
{
    ledger_.SetObserver(nullptr);
}

int PaymentsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ledger_.Rows().size());
}

std::string PaymentsListModel::CellText(int row, int column) const
{
    // The row's texts are built anew each time a single cell of that row is asked for.
    std::vector<std::string> texts = ledger_.ListedTexts(static_cast<std::size_t>(row));
    const auto at = static_cast<std::size_t>(column);
    return at < texts.size() ? std::move(texts[at]) : std::string();
}

void PaymentsListModel::RowAboutToBeAdded(std::size_t index)
{
    const int row = static_cast<int>(index);
    // The ledger must call RowAdded only after its row is in place.
    beginInsertRows(QModelIndex(), row, row);
}

void PaymentsListModel::RowAdded()
{
    endInsertRows();
}

void PaymentsListModel::RowAboutToBeRemoved(std::size_t index)
{
    const int row = static_cast<int>(index);
    beginRemoveRows(QModelIndex(), row, row);
}

void PaymentsListModel::RowRemoved()
{
    endRemoveRows();
}

}  // namespace tolv
