#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "core/edition.h"
#include "core/payments_ledger.h"

namespace tolv {

// A column of a list: its caption, its own width and the alignment of its caption and cells.
struct ListColumn {
    const char* caption;
    int width;
    Qt::Alignment alignment;
};

// The rows of a report list: read-only texts under fixed column titles, each cell aligned as its
// column.
class ReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportListModel(std::vector<ListColumn> columns, QObject* parent = nullptr);

    const std::vector<ListColumn>& Columns() const { return columns_; }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    // The text (UTF-8) of a cell inside the table; empty where a row has no text for the column.
    virtual std::string CellText(int row, int column) const = 0;

private:
    std::vector<ListColumn> columns_;
};

// The result table: the rows of the last run that filled it, replaced as a whole.
class ResultTableModel final : public ReportListModel {
    Q_OBJECT
public:
    using ReportListModel::ReportListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    void Replace(std::vector<std::vector<std::string>> rows);

protected:
    std::string CellText(int row, int column) const override;

private:
    std::vector<std::vector<std::string>> rows_;
};

// The payments list: the ledger's rows as the list shows them. The model holds the ledger; every
// row the ledger adds or removes reaches the view as it happens.
class PaymentsListModel final : public ReportListModel, private PaymentsLedger::RowObserver {
    Q_OBJECT
public:
    PaymentsListModel(Edition edition, std::vector<ListColumn> columns, QObject* parent = nullptr);
    ~PaymentsListModel() override;

    PaymentsLedger& Ledger() { return ledger_; }
    const PaymentsLedger& Ledger() const { return ledger_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    std::string CellText(int row, int column) const override;

private:
    void RowAboutToBeAdded(std::size_t index) override;
    void RowAdded() override;
    void RowAboutToBeRemoved(std::size_t index) override;
    void RowRemoved() override;

    PaymentsLedger ledger_;
};

}  // namespace tolv
