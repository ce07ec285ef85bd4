#pragma once

#include <QTableView>

#include <cstdint>
#include <functional>
#include <utility>

class QWheelEvent;

namespace tolv {
class RateTable;
class RateGridModel;

// The rate table's read-only grid. The selected row is always the table's current record, and
// that row is always in view: keys, clicks and the vertical scroll bar move the record, and a
// move of the record moves the selection and, where needed, the view. Typed characters move
// nothing (no type-ahead search).
// The mouse wheel does not scroll the view; it moves the current record by an accumulating
// rule (HandleMouseWheel), and only while the grid is its window's focused control.
class TdbGridnew : public QTableView {
    Q_OBJECT
public:
    explicit TdbGridnew(QWidget* parent = nullptr);
    ~TdbGridnew() override;

    // The data set the grid shows (none: an empty grid). Attaching takes the table's observer
    // slot; detaching, and destroying the grid, give it back.
    void SetDataSet(RateTable* table);
    RateTable* DataSet() const { return table_; }
    RateGridModel* GridModel() const { return model_; }

    // One wheel message. Acts only while the grid has the focus of its window.
    void HandleMouseWheel(QWheelEvent* event);
    // The wheel state: the amount gathered since the last move or change of direction,
    // and whether the last message went upward.
    std::int32_t WheelAccumulatorValue() const { return WheelAccumulator; }
    bool WheelUpValue() const { return WheelUp; }

    // Where the wheel-scroll-lines setting is read, at each message: the platform's setting by
    // default. Qt's own setter turns values below 1 into its default of 3, so a test that needs
    // the "one screen per notch" value (-1) supplies it here.
    void SetWheelScrollLinesSource(std::function<int()> source);

    // Height of the title row, the wheel rule's step.
    int TitleRowHeight() const;

    // A read-only grid does not search for typed text.
    void keyboardSearch(const QString& search) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The vertical scroll bar moves the current record; the view never leaves it behind.
    void verticalScrollbarAction(int action) override;
    void verticalScrollbarValueChanged(int value) override;
    // Every position of the view shows its top row whole, the end of the table too.
    void doItemsLayout() override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    bool HasWindowFocus() const;
    void ApplyWheelRule(bool up);
    void OnTableChanged();
    void OnCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void SyncSelectionToTable();
    void MoveTableTo(int row);
    // First and last row wholly in view (-1, -1 without rows).
    std::pair<int, int> RowsInView() const;

    RateTable* table_ = nullptr;
    RateGridModel* model_ = nullptr;
    std::function<int()> wheelScrollLines_;
    bool syncing_ = false;          // the selection is being set from the table: do not move the table back
    bool scrollBarActing_ = false;  // a scroll bar action is placing the view and the record itself

    std::int32_t WheelAccumulator = 0;
    bool WheelUp = false;
};

}  // namespace tolv
