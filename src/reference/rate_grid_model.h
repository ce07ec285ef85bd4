#pragma once

#include <QAbstractTableModel>

namespace tolv {
class RateTable;

// Read-only view of the rate table's visible records, in the table's order (by D_ON).
// Texts are fetched from the table whenever a cell is drawn, so they always follow the
// process-wide formats in force at that moment.
class RateGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnCode = 0, ColumnDOn = 1, ColumnDOff = 2, ColumnCount = 3 };

    explicit RateGridModel(QObject* parent = nullptr);

    // Attaches the model to a table (or to none); resets the model.
    void SetTable(RateTable* table);
    RateTable* Table() const { return table_; }

    // To be called after the table changed its cursor or its visible records.
    void TableChanged();

    static const char* FieldName(int column);
    static int ColumnWidth(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int TableRecordCount() const;

    RateTable* table_ = nullptr;
    int rows_ = 0;  // the row count last announced to the views
};

}  // namespace tolv
