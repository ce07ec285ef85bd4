// The rate reference window: its wheel rule, the grid over the rate table and the window itself.
#include <QtTest/qtestspontaneevent.h>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "active_window.h"
#include "core/dates.h"
#include "core/formats.h"
#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "gui_test_case.h"
#include "recording_sink.h"
#include "reference/rate_grid_model.h"
#include "reference/rate_reference_window.h"
#include "reference/tdbgridnew.h"

using tolv::RateGridModel;
using tolv::RateTable;
using tolv::TdbGridnew;
using tolv::TFormSTAVKA;
using tolv::testing::FixtureRecord;
using tolv::testing::TempDir;

namespace {

// A wheel message's vertical delta in Qt's units, where 120 is one full notch. A negative value
// means the wheel turned toward the user, which scrolls down; a positive value scrolls up.
constexpr int kDown = -120;
constexpr int kUp = 120;

// One record per month from January 2000: enough rows to need scrolling.
std::vector<FixtureRecord> MonthlyRates(int count)
{
    // Record i falls in month i: year 2000 + i / 12 and month 1 + i % 12. For example, i = 13
    // gives 20010201 to 20010228 with code "23.00", so codes run 10.00, 11.00 and so on in table
    // order.
    std::vector<FixtureRecord> records;
    for (int i = 0; i < count; ++i) {
        const int year = 2000 + i / 12;
        const int month = 1 + i % 12;
        // Sixteen bytes hold the eight digits of a date and the terminating zero for any
        // four-digit year.
        char on[16];
        char off[16];
        std::snprintf(on, sizeof on, "%04d%02d01", year, month);
        std::snprintf(off, sizeof off, "%04d%02d28", year, month);
        records.push_back({on, off, std::to_string(10 + i) + ".00"});
    }
    return records;
}

// Writes the records to STAVKA.DBF in the temporary folder before opening it, so every test starts
// from a table built from exactly these records.
std::unique_ptr<RateTable> OpenTable(const TempDir& dir, const std::vector<FixtureRecord>& records)
{
    tolv::testing::WriteRateTable(dir.file("STAVKA.DBF"), records);
    return RateTable::Open(dir.path());
}

// A wheel message as the platform delivers it to the widget under the pointer: spontaneous,
// so that Qt hands it on to the parents when the widget does not take it.
void SendWheel(QWidget* target, int deltaY, int deltaX = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A fixed point inside the widget. The global position is mapped from the same point so that
    // both positions agree.
    const QPointF pos(5, 5);
    // There is no pixel delta. Only the angle delta carries (deltaX, deltaY), as a notched mouse
    // wheel sends it, with no buttons held and no scroll phase.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(deltaX, deltaY), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);  // sendEvent would clear the spontaneous mark
}

QList<int> SelectedRows(const TdbGridnew* grid)
{
    QList<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

// Empty when the table's current record is the grid's one selected and current row and lies
// wholly inside the view; otherwise what is wrong.
QByteArray CurrentRowShownProblem(const TdbGridnew* grid)
{
    // The grid reads its current record from the table it shows. A negative index means that table
    // has no current record, as with an empty table.
    const int row = grid->DataSet()->CurrentIndex();
    if (row < 0)
        return "no current record";
    if (SelectedRows(grid) != QList<int>{row})
        return "record " + QByteArray::number(row) + " is not the one selected row";
    if (grid->currentIndex().row() != row)
        return "record " + QByteArray::number(row) + " is not the grid's current row";
    // The cell's rectangle in viewport coordinates. A row partly hidden below the bottom edge or
    // under the top is not contained and counts as out of view.
    const QRect rect = grid->visualRect(grid->model()->index(row, 0));
    if (!grid->viewport()->rect().contains(rect))
        return "record " + QByteArray::number(row) + " is out of view";
    return {};
}

// Rows wholly inside the view.
int RowsInView(const TdbGridnew* grid)
{
    // Integer division drops a partly shown last row. For example, a 300-pixel viewport with
    // 20-pixel rows gives 15, the number the page steps below are expected to move by.
    return grid->viewport()->height() / grid->rowHeight(0);
}

// Where a part of the vertical scroll bar lies.
QRect ScrollBarPart(QScrollBar* bar, QStyle::SubControl part)
{
    // Fills the style option from the bar's own state so that the style reports the same
    // rectangles the bar uses for hit testing. The clicks and drags in the scroll bar test aim at
    // these rectangles.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    // Only a horizontal bar needs this flag. The grid's vertical bar keeps the default state.
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    // An arrow, track part, thumb or groove can come back as an empty rectangle, for example the
    // track above the thumb when the thumb is at the top. Callers test for that.
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// The window shown (not modal) with the title row 17 pixels high, the grid focused.
struct ShownWindow {
    // Waits until the window is active so that the grid really has the keyboard focus. A failure
    // only warns, and the focus checks in the tests then fail instead.
    explicit ShownWindow(RateTable& table) : window(table)
    {
        window.show();
        if (!tolv::testing::WaitUntilActive(&window))
            qWarning("window not active");
        // The wheel expectations depend on this height. Each time the sum of wheel steps exceeds
        // 17, one record move takes 17 off it.
        grid()->horizontalHeader()->setFixedHeight(17);
    }
    TdbGridnew* grid() const { return window.dbGridnew1; }
    TFormSTAVKA window;
};

}  // namespace

// Each slot builds its own table in a temporary folder and its own window, so no state passes from
// one test to the next except the application-wide wheel setting restored below.
class RateReferenceWindowTest : public tolv::testing::GuiTestCase {
    Q_OBJECT

private:
    // The wheel setting is application-wide. Saving it before and restoring it after each test
    // keeps a test that changes it from affecting the next one.
    void BeforeEachTest() override { savedLines_ = QApplication::wheelScrollLines(); }
    void AfterEachTest() override { QApplication::setWheelScrollLines(savedLines_); }

private Q_SLOTS:

    void wheelSequence_data();
    void wheelSequence();
    void wheelStateStartsAfreshWithEachWindow();
    void wheelOnEmptyTableChangesOnlyTheAccumulator();
    void wheelActsOnlyWhileTheGridHasTheFocus();
    void wheelNeverScrollsTheViewByItself();
    void sidewaysTiltIsNotTheWheel();
    void altWheelIsTheSameVerticalNotch_data();
    void altWheelIsTheSameVerticalNotch();

    void modelPassesTheModelTester();
    void gridIsReadOnlyWithFixedCentredColumns();
    void displayTextsFollowTheProcessFormats();
    void selectionFollowsTheTableCursor();
    void keysAndClicksMoveTheTableCursor();
    void selectionStaysVisibleWithoutFocus();
    void rowsAreShownWholeAtEveryPosition();
    void scrollBarMovesTheCurrentRecord_data();
    void scrollBarMovesTheCurrentRecord();
    void typedCharactersDoNotMoveTheRecord_data();
    void typedCharactersDoNotMoveTheRecord();

    void windowLayoutAndFocus();
    void titleHandedToThePlatformIsBlank();
    void closingGivesResultTwo_data();
    void closingGivesResultTwo();
    void tabLeavesTheGridAndEnterDoesNotClose();
    void opensOnTheCurrentRecordAndLeavesTheTableUsable();

private:
    // Overwritten before every test, so this starting value matters only if restore ran without
    // save.
    int savedLines_ = 3;
};

// Each case: the wheel setting, the starting record, the deltas sent, and after each message
// the current record and the accumulator.
void RateReferenceWindowTest::wheelSequence_data()
{
    // The setting is passed to Qt when positive, and otherwise handed to the grid directly.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("accumulators");

    const QList<int> seventeenDown(17, kDown);
    // With 3 lines each message adds 3 + 1 = 4. The sums go 4, 8, 12, 16, then 20; 20 exceeds 17,
    // so the record moves one step and 20 - 17 leaves 3. From 3 the cycle repeats with 7, 11, 15,
    // 19 → 2, and so on, until the 17th message leaves exactly 0.
    QTest::newRow("3 lines: moves at the 5th, 9th, 13th and 17th message")
        << 3 << 0 << seventeenDown << QList<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}
        << QList<int>{4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0};

    // The first upward message finds a downward amount of 7. It drops that amount and starts from
    // 0, giving 4, so an upward move needs four more messages after it.
    QTest::newRow("six down then up: the first upward move at the 5th up")
        << 3 << 10 << QList<int>{kDown, kDown, kDown, kDown, kDown, kDown, kUp, kUp, kUp, kUp, kUp}
        << QList<int>{10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 10}
        << QList<int>{4, 8, 12, 16, 3, 7, 4, 8, 12, 16, 3};

    // Each message adds 41. The first gives 41 - 17 = 24, the second 24 + 41 - 17 = 48, the third
    // 72. The record moves only one step per message however large the sum grows. Changing
    // direction resets the sum, so the first upward message again gives 24.
    QTest::newRow("setting above the row height: one record per message")
        << 40 << 5 << QList<int>{kDown, kDown, kDown, kUp, kUp} << QList<int>{6, 7, 8, 7, 6}
        << QList<int>{24, 48, 72, 24, 48};

    // Each message adds 18, one more than the title row, so each moves one record and leaves 1, 2
    // and then 3.
    QTest::newRow("setting equal to the row height")
        << 17 << 5 << QList<int>{kDown, kDown, kDown} << QList<int>{6, 7, 8} << QList<int>{1, 2, 3};

    // Adding 2147483647 + 1 would overflow an int. The sum stays at the largest int, 2147483647,
    // and one move takes 17 off, which gives 2147483630 after every message.
    QTest::newRow("a huge setting stops at the top of the accumulator's range")
        << 2147483647 << 5 << QList<int>{kDown, kDown, kDown} << QList<int>{6, 7, 8}
        << QList<int>{2147483630, 2147483630, 2147483630};

    // A setting of -1 adds 0, so the sum and the record never change.
    QTest::newRow("one screen per notch (-1) never moves")
        << -1 << 5 << QList<int>(20, kDown) << QList<int>(20, 5) << QList<int>(20, 0);

    // Each message adds -3 + 1 = -2, so the sum only falls and never reaches 17. The upward
    // message resets it and adds -2 again.
    QTest::newRow("a negative setting counts as it is")
        << -3 << 5 << QList<int>{kDown, kDown, kUp} << QList<int>{5, 5, 5} << QList<int>{-2, -4, -2};

    // A zero delta is taken as downward. It drops the 12 left by the upward messages and adds 4.
    // The fifth zero message brings the sum to 20, which moves the record down to 6 and leaves 3.
    QTest::newRow("zero delta counts as downward and clears an upward amount")
        << 3 << 5 << QList<int>{kUp, kUp, kUp, 0, 0, 0, 0, 0} << QList<int>{5, 5, 5, 5, 5, 5, 5, 6}
        << QList<int>{4, 8, 12, 4, 8, 12, 16, 3};

    // At record 0 the upward messages cannot move. The fifth message still takes 17 off its sum of
    // 20, so the sixth continues from 3 to 7.
    QTest::newRow("first record: upward messages still use up the height")
        << 3 << 0 << QList<int>{kUp, kUp, kUp, kUp, kUp, kUp} << QList<int>{0, 0, 0, 0, 0, 0}
        << QList<int>{4, 8, 12, 16, 3, 7};

    // Each message adds 21 and goes past 17, but record 39 is the last one, so the first two only
    // leave 4 and 8. The upward message resets the sum, reaches 21 and moves to 38 with 4 left.
    QTest::newRow("last record: downward messages still use up the height")
        << 20 << 39 << QList<int>{kDown, kDown, kUp} << QList<int>{39, 39, 38} << QList<int>{4, 8, 4};

    // A delta of 1 or -1 adds the same 4 as a full notch of 120. Only the sign of the delta
    // counts.
    QTest::newRow("small deltas count like full notches")
        << 3 << 2 << QList<int>{-1, -1, -1, -1, -1, 1} << QList<int>{2, 2, 2, 2, 3, 3}
        << QList<int>{4, 8, 12, 16, 3, 4};
}

void RateReferenceWindowTest::wheelSequence()
{
    QFETCH(int, lines);
    QFETCH(int, startRow);
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, accumulators);
    // Guards against a data row whose lists differ in length, which would index past the end
    // below.
    QCOMPARE(rows.size(), deltas.size());
    QCOMPARE(accumulators.size(), deltas.size());

    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    // Sets the current record before the window opens, so the grid starts on it.
    table->MoveTo(startRow);
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    // Confirms the title row is 17 pixels before any expected value that depends on that height is
    // used.
    QCOMPARE(grid->TitleRowHeight(), 17);
    QCOMPARE(QApplication::focusWidget(), grid);
    if (lines > 0)
        QApplication::setWheelScrollLines(lines);
    else
        grid->SetWheelScrollLinesSource([lines] { return lines; });  // Qt's setter refuses these

    for (int i = 0; i < deltas.size(); ++i) {
        // Messages go to the viewport, the widget under the pointer over the rows. The accumulator
        // and record are checked after each one so that a failure names the message that went
        // wrong.
        SendWheel(grid->viewport(), deltas[i]);
        const QByteArray where = "after message " + QByteArray::number(i + 1);
        QVERIFY2(table->CurrentIndex() == rows[i],
                 where + ": record " + QByteArray::number(table->CurrentIndex()));
        QVERIFY2(grid->WheelAccumulatorValue() == accumulators[i],
                 where + ": accumulator " + QByteArray::number(grid->WheelAccumulatorValue()));
        // Besides the record, the grid's selection must follow each move, with exactly one
        // selected row.
        QCOMPARE(SelectedRows(grid), QList<int>{rows[i]});
    }
}

void RateReferenceWindowTest::wheelStateStartsAfreshWithEachWindow()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(10));
    {
        ShownWindow shown(*table);
        // A new window starts with an empty sum and the direction set to down.
        QCOMPARE(shown.grid()->WheelAccumulatorValue(), 0);
        QCOMPARE(shown.grid()->WheelUpValue(), false);
        SendWheel(shown.grid()->viewport(), kUp);
        SendWheel(shown.grid()->viewport(), kUp);
        // Two upward messages from a fresh window: the first resets to up and adds 4, the second
        // reaches 8.
        QCOMPARE(shown.grid()->WheelAccumulatorValue(), 8);
        QCOMPARE(shown.grid()->WheelUpValue(), true);
    }
    // Made after the first window has been destroyed, on the same table, so only the window could
    // carry the state over.
    ShownWindow again(*table);
    QCOMPARE(again.grid()->WheelAccumulatorValue(), 0);
    QCOMPARE(again.grid()->WheelUpValue(), false);
}

void RateReferenceWindowTest::wheelOnEmptyTableChangesOnlyTheAccumulator()
{
    TempDir dir;
    auto table = OpenTable(dir, {});
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QCOMPARE(grid->model()->rowCount(), 0);
    // Even with no rows, the title row is shown.
    QVERIFY(grid->horizontalHeader()->isVisible());  // the title row alone
    for (int i = 0; i < 5; ++i)
        SendWheel(grid->viewport(), kDown);
    // Five downward messages reach 20 and take off 17 with no record to move, leaving 3.
    QCOMPARE(grid->WheelAccumulatorValue(), 3);
    for (int i = 0; i < 5; ++i)
        SendWheel(grid->viewport(), kUp);
    // The first upward message resets the sum, and the five together again reach 20 - 17 = 3.
    QCOMPARE(grid->WheelAccumulatorValue(), 3);
    QCOMPARE(table->CurrentIndex(), -1);
    QVERIFY(SelectedRows(grid).isEmpty());
}

void RateReferenceWindowTest::wheelActsOnlyWhileTheGridHasTheFocus()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(20));
    table->MoveTo(4);
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();

    shown.window.Button1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), shown.window.Button1);
    // Messages go over the rows, the title row and the button while the button has the focus. None
    // of them counts, as the sum and record checks after the loop show.
    for (int i = 0; i < 12; ++i) {
        SendWheel(grid->viewport(), kDown);
        SendWheel(grid->horizontalHeader()->viewport(), kDown);
        SendWheel(shown.window.Button1, kDown);
    }
    QCOMPARE(table->CurrentIndex(), 4);
    QCOMPARE(grid->WheelAccumulatorValue(), 0);
    QCOMPARE(SelectedRows(grid), QList<int>{4});

    // With the grid focused, messages that arrive over the button or the title row are the
    // grid's, as the wheel belongs to the focused control.
    grid->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    for (int i = 0; i < 4; ++i)
        SendWheel(shown.window.Button1, kDown);
    // Four messages over the button add 4 each.
    QCOMPARE(grid->WheelAccumulatorValue(), 16);
    // The fifth message, now over the title row, reaches 20. It moves to record 5 and leaves 3.
    SendWheel(grid->horizontalHeader()->viewport(), kDown);
    QCOMPARE(table->CurrentIndex(), 5);
    QCOMPARE(grid->WheelAccumulatorValue(), 3);
}

void RateReferenceWindowTest::wheelNeverScrollsTheViewByItself()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QScrollBar* bar = grid->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    for (int i = 0; i < 4; ++i) {
        SendWheel(grid->viewport(), kDown);
        // Messages over the scroll bar count toward the same sum. Eight messages in all: the fifth
        // moves to record 1 and the other three leave 15, while the bar stays at 0.
        SendWheel(bar, kDown);
    }
    QCOMPARE(table->CurrentIndex(), 1);
    QCOMPARE(bar->value(), 0);

    // Going down record by record, the view follows the current record and no further.
    QApplication::setWheelScrollLines(20);
    for (int i = 0; i < 38; ++i)
        SendWheel(grid->viewport(), kDown);
    QCOMPARE(table->CurrentIndex(), 39);
    // The view has scrolled only as far as needed to keep record 39 visible, which at the end of
    // the table is the bar's maximum.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(39, 0))));
}

void RateReferenceWindowTest::sidewaysTiltIsNotTheWheel()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(10));
    ShownWindow shown(*table);
    // A purely horizontal delta, with no Alt held, changes neither the sum nor the record.
    for (int i = 0; i < 10; ++i)
        SendWheel(shown.grid()->viewport(), 0, -120);
    QCOMPARE(shown.grid()->WheelAccumulatorValue(), 0);
    QCOMPARE(table->CurrentIndex(), 0);
}

// Qt turns a wheel turned with Alt held into a sideways delta; the grid takes it as the same
// vertical notch. No modifier changes what a message does. Each case starts on record 5 with
// 3 lines per notch (4 per message against a title row of 17).
void RateReferenceWindowTest::altWheelIsTheSameVerticalNotch_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<QPoint>>("deltas");  // (x, y) of each message
    QTest::addColumn<QList<int>>("modifiers");  // of each message
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("accumulator");
    QTest::addColumn<bool>("up");

    // The modifier lists hold plain ints so that one column type fits every case. The test turns
    // each back into Qt::KeyboardModifiers.
    const int alt = Qt::AltModifier;
    // Alt cases carry their delta on the x axis, as Qt delivers a wheel turned with Alt held.
    const QPoint altDown(kDown, 0);
    const QPoint altUp(kUp, 0);
    const QPoint down(0, kDown);
    const QPoint up(0, kUp);
    QTest::newRow("Alt, downward: the 5th message moves to the next record")
        << "viewport" << QList<QPoint>(5, altDown) << QList<int>(5, alt) << 6 << 3 << false;
    QTest::newRow("Alt, upward: the 5th message moves to the previous record")
        << "viewport" << QList<QPoint>(5, altUp) << QList<int>(5, alt) << 4 << 3 << true;
    QTest::newRow("Alt and plain messages of one direction add up")
        << "viewport" << QList<QPoint>{down, altDown, down, altDown, down} << QList<int>{0, alt, 0, alt, 0}
        << 6 << 3 << false;
    // Three downward messages leave 12. The upward Alt message resets the sum to 4 and sets the
    // direction to up without moving the record.
    QTest::newRow("an Alt message in the other direction starts afresh")
        << "viewport" << QList<QPoint>{down, down, down, altUp} << QList<int>{0, 0, 0, alt} << 5 << 4 << true;
    QTest::newRow("Alt+Shift+Ctrl, over the title row")
        << "header" << QList<QPoint>(5, altDown)
        << QList<int>(5, Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier) << 6 << 3 << false;
    QTest::newRow("Alt, over the button while the grid has the focus")
        << "button" << QList<QPoint>(5, altUp) << QList<int>(5, alt) << 4 << 3 << true;
    QTest::newRow("Alt, over the scroll bar")
        << "scrollbar" << QList<QPoint>(5, altDown) << QList<int>(5, alt) << 6 << 3 << false;
    QTest::newRow("Alt with the delta left vertical")
        << "viewport" << QList<QPoint>(5, down) << QList<int>(5, alt) << 6 << 3 << false;
    QTest::newRow("Shift") << "viewport" << QList<QPoint>(5, down) << QList<int>(5, Qt::ShiftModifier) << 6
                           << 3 << false;
    QTest::newRow("Ctrl") << "viewport" << QList<QPoint>(5, up) << QList<int>(5, Qt::ControlModifier) << 4
                          << 3 << true;
}

void RateReferenceWindowTest::altWheelIsTheSameVerticalNotch()
{
    QFETCH(QString, target);
    QFETCH(QList<QPoint>, deltas);
    QFETCH(QList<int>, modifiers);
    QFETCH(int, row);
    QFETCH(int, accumulator);
    QFETCH(bool, up);

    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    table->MoveTo(5);
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QApplication::setWheelScrollLines(3);
    // Picks the widget that receives the messages. Any name that is not listed here falls through
    // to the grid's viewport.
    QWidget* to = target == "header"      ? grid->horizontalHeader()->viewport()
                  : target == "button"    ? static_cast<QWidget*>(shown.window.Button1)
                  : target == "scrollbar" ? static_cast<QWidget*>(grid->verticalScrollBar())
                                          : grid->viewport();
    for (int i = 0; i < deltas.size(); ++i)
        SendWheel(to, deltas[i].y(), deltas[i].x(), Qt::KeyboardModifiers(modifiers[i]));
    QCOMPARE(table->CurrentIndex(), row);
    QCOMPARE(grid->WheelAccumulatorValue(), accumulator);
    QCOMPARE(grid->WheelUpValue(), up);
    // After the moves, the current record must still be the one selected row and fully visible.
    QCOMPARE(CurrentRowShownProblem(grid), QByteArray());
}

void RateReferenceWindowTest::modelPassesTheModelTester()
{
    TempDir dir;
    std::vector<FixtureRecord> records = MonthlyRates(12);
    // Marks April 2000, code 13, as deleted, so the model's 11 rows are the other 11 of the 12
    // months.
    records[3].deleted = true;
    auto table = OpenTable(dir, records);
    RateGridModel model;
    // The tester is attached before the table is set, so it checks the reset that setting the
    // table causes, as well as every later change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetTable(table.get());
    // The model follows the table only through this observer. Without it the filter changes below
    // would leave the row count stale.
    table->SetObserver([&model] { model.TableChanged(); });
    QCOMPARE(model.rowCount(), 11);  // the deleted record is not shown
    QCOMPARE(model.columnCount(), 3);

    // The visible set changes under the model: it follows.
    table->SetCondition(tolv::StartsWithin{tolv::EncodeDate(2000, 3, 1), tolv::EncodeDate(2000, 6, 1)});
    table->SetFiltered(true);
    // The expected three rows, with codes 12 and then 14 first, are March, May and June; April's
    // record is deleted.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, RateGridModel::ColumnCode).data().toString(), QStringLiteral("12"));
    QCOMPARE(model.index(1, RateGridModel::ColumnCode).data().toString(), QStringLiteral("14"));
    table->SetFiltered(false);
    QCOMPARE(model.rowCount(), 11);
    table->Last();
    // The observer is removed before the model lets go of the table, so no later table change
    // calls into a model that no longer holds it.
    table->SetObserver({});
    model.SetTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void RateReferenceWindowTest::gridIsReadOnlyWithFixedCentredColumns()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QAbstractItemModel* model = grid->model();

    // The column titles as the model reports them, each with the fixed width listed below.
    const QStringList titles{QStringLiteral("Ставка (%)"), QStringLiteral("Начало действия"),
                             QStringLiteral("Окончание действия")};
    const QList<int> widths{70, 120, 120};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(grid->columnWidth(c), widths[c]);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(c), QHeaderView::Fixed);
        // Every cell is checked for being centred and not editable, not only the titles.
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            QVERIFY(!(model->flags(index) & Qt::ItemIsEditable));
            QCOMPARE(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                     Qt::Alignment(Qt::AlignCenter));
        }
    }
    QVERIFY(grid->verticalHeader()->isHidden());
    QVERIFY(!grid->horizontalHeader()->sectionsMovable());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!grid->tabKeyNavigation());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    // Typing and the usual edit keys change nothing in the table.
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(grid, "99");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(1, 0)).center());
    QVERIFY(!grid->indexWidget(model->index(1, 0)));
    QCOMPARE(QApplication::focusWidget(), grid);  // no editor opened
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("11"));
    // Record 1 holds code 11.00. value_or(0) makes a missing code fail the comparison instead of
    // throwing.
    QCOMPARE(table->Record(1).code.value_or(0), 11.0);
}

void RateReferenceWindowTest::displayTextsFollowTheProcessFormats()
{
    TempDir dir;
    // The second record has an empty end date, which the display must leave blank.
    auto table = OpenTable(dir, {{"20110101", "20110930", "8.25"}, {"20111001", "", "12.00"}});
    RateGridModel model;
    model.SetTable(table.get());
    auto text = [&model](int row, int column) { return model.index(row, column).data().toString(); };

    {
        // A decimal comma, a slash date separator and a two-year date pattern while this scope
        // lasts.
        tolv::ScopedFormats formats(tolv::FormatSettings{',', '/', "mm/dd/yy"});
        QCOMPARE(text(0, RateGridModel::ColumnCode), QStringLiteral("8,25"));
        QCOMPARE(text(0, RateGridModel::ColumnDOn), QStringLiteral("01/01/11"));
        QCOMPARE(text(0, RateGridModel::ColumnDOff), QStringLiteral("09/30/11"));
        // 12.00 is shown as 12, without trailing zeros.
        QCOMPARE(text(1, RateGridModel::ColumnCode), QStringLiteral("12"));
        QCOMPARE(text(1, RateGridModel::ColumnDOff), QString());  // a blank date stays blank
    }
    // The same model, no refresh: the next drawing uses the formats then in force.
    tolv::ScopedFormats formats(tolv::FormatSettings{'.', '.', "dd.mm.yyyy"});
    QCOMPARE(text(0, RateGridModel::ColumnCode), QStringLiteral("8.25"));
    QCOMPARE(text(0, RateGridModel::ColumnDOn), QStringLiteral("01.01.2011"));
    QCOMPARE(text(0, RateGridModel::ColumnDOff), QStringLiteral("30.09.2011"));
}

void RateReferenceWindowTest::selectionFollowsTheTableCursor()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QCOMPARE(SelectedRows(grid), QList<int>{0});

    // Each move works on the table alone, never on the grid, so the checks below show that the
    // grid follows the table cursor.
    const QList<std::function<void()>> moves{
        [&] { table->MoveTo(7); }, [&] { table->Next(); },  [&] { table->Last(); },
        [&] { table->Prior(); },   [&] { table->First(); }, [&] { table->MoveTo(25); },
    };
    for (const auto& move : moves) {
        move();
        const int row = table->CurrentIndex();
        QCOMPARE(SelectedRows(grid), QList<int>{row});
        QCOMPARE(grid->currentIndex().row(), row);
        // kept in view
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0))));
    }
}

void RateReferenceWindowTest::keysAndClicksMoveTheTableCursor()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();

    // The second Down followed by Up must return to record 1, showing that each key moves exactly
    // one record.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(table->CurrentIndex(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(table->CurrentIndex(), 1);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(table->CurrentIndex(), 39);
    // Page Up from the last record moves by the rows in view, so only a decrease is checked.
    QTest::keyClick(grid, Qt::Key_PageUp);
    QVERIFY(table->CurrentIndex() < 39);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(table->CurrentIndex(), 0);
    QCOMPARE(SelectedRows(grid), QList<int>{0});

    // The centre of the second column of row 2. Any cell of the row selects the whole row.
    const QPoint row2 = grid->visualRect(grid->model()->index(2, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row2);
    QCOMPARE(table->CurrentIndex(), 2);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
    // Ctrl+click on the selected row does not leave the grid without a selected row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, row2);
    QCOMPARE(table->CurrentIndex(), 2);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
    // Ctrl+Space would normally toggle the current row's selection; here the row stays selected.
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
}

// The grid scrolls by rows, and its top row is never cut by the column titles, at the end of
// the table neither.
void RateReferenceWindowTest::rowsAreShownWholeAtEveryPosition()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(46));
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    // Rows that do not fill the grid's height exactly, as another font would make them.
    const int height = grid->viewport()->height();
    // Starts one pixel above the current row height and goes up until the viewport height is not a
    // multiple of it. For example, a 300-pixel viewport with 20-pixel rows tries 21, and 300 % 21
    // = 6, so 21 is kept. A last row cut by the bottom edge then becomes possible.
    int row = grid->rowHeight(0) + 1;
    while (height % row == 0)
        ++row;
    // The default size alone would not change rows that already exist, so each row is also set.
    grid->verticalHeader()->setDefaultSectionSize(row);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        grid->setRowHeight(r, row);
    // Lets the view lay itself out again with the new row heights before the scroll bar's maximum
    // is read.
    QCoreApplication::processEvents();
    QScrollBar* bar = grid->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    auto topRowWhole = [grid] {
        // Row 0 starting at y = 0 of the viewport means the top row is not cut. A negative
        // position would mean it is partly scrolled out under the title row.
        const int top = grid->rowAt(0);
        return top >= 0 && grid->rowViewportPosition(top) == 0;
    };
    auto currentRowWhole = [grid, &table] {
        // The current row must lie wholly between the top and bottom of the viewport.
        const int y = grid->rowViewportPosition(table->CurrentIndex());
        return y >= 0 && y + grid->rowHeight(table->CurrentIndex()) <= grid->viewport()->height();
    };
    const QList<std::function<void()>> moves{
        [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); },
        [&] { QTest::keyClick(grid, Qt::Key_PageUp); },
        [&] { QTest::keyClick(grid, Qt::Key_Up); },
        [&] { bar->setValue(bar->maximum()); },
        [&] { QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier); },
        [&] { QTest::keyClick(grid, Qt::Key_PageDown); },
        [&] { table->Last(); },
    };
    for (int i = 0; i < moves.size(); ++i) {
        moves[i]();
        // Scrolling and layout may be delivered as queued events, so they are processed before the
        // checks.
        QCoreApplication::processEvents();
        QVERIFY2(topRowWhole(), qPrintable(QStringLiteral("move %1: top row %2 starts at %3")
                                               .arg(i)
                                               .arg(grid->rowAt(0))
                                               .arg(grid->rowViewportPosition(grid->rowAt(0)))));
        QVERIFY2(currentRowWhole(), qPrintable(QStringLiteral("move %1").arg(i)));
    }
}

void RateReferenceWindowTest::selectionStaysVisibleWithoutFocus()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();

    // A click beside the rows keeps the current record selected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->viewport()->height() - 5));
    QCOMPARE(SelectedRows(grid), QList<int>{0});

    shown.window.Button1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), shown.window.Button1);
    QCOMPARE(SelectedRows(grid), QList<int>{0});
    // The inactive highlight equals the active one, so the selected row looks the same after the
    // focus goes to the button.
    const QPalette p = grid->palette();
    QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight),
             p.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::HighlightedText),
             p.color(QPalette::Active, QPalette::HighlightedText));
    // The selection still follows the table while the grid is without focus.
    table->MoveTo(2);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
}

// The vertical scroll bar moves the table's current record, never the view alone: its arrows go
// to the next or previous record, a click on its track moves the view and the record by the
// rows that fit in the view, dragging its thumb puts the record where the thumb stands in the
// table, and however the view is scrolled the current record stays in it, selected.
// Steps: "down", "up" (arrows), "page down", "page up" (track), "drag to bottom", "drag to top",
// "drag to middle", "value to max", "value to min" (the view scrolled without an action, as
// the bar's context menu does). Expected records: a number, "+1", "-1", "+page", "-page",
// "last", or "in view" (any record in view).
void RateReferenceWindowTest::scrollBarMovesTheCurrentRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // Twenty-five steps on 40 records, enough to scroll the view several times while it follows
    // the record.
    QStringList downs;
    QStringList plusOnes;
    for (int i = 0; i < 25; ++i) {
        downs << "down";
        plusOnes << "+1";
    }
    QTest::newRow("down arrow: record by record, the view following") << 40 << 0 << downs << plusOnes;
    QTest::newRow("up arrow: record by record from the last")
        << 40 << 39 << QStringList(25, "up") << QStringList(25, "-1");
    QTest::newRow("arrows stop at the ends")
        << 40 << 0 << QStringList{"up", "down", "up", "up"} << QStringList{"0", "1", "0", "0"};
    QTest::newRow("arrows at the last record")
        << 40 << 39 << QStringList{"down", "down", "up"} << QStringList{"last", "last", "38"};
    QTest::newRow("track below the thumb pages down to the last record")
        << 40 << 0 << QStringList(6, "page down") << QStringList(6, "+page");
    QTest::newRow("track above the thumb pages up to the first record")
        << 40 << 39 << QStringList(6, "page up") << QStringList(6, "-page");
    QTest::newRow("track from a record in the middle of the view")
        << 40 << 4 << QStringList{"page down", "page up"} << QStringList{"+page", "-page"};
    QTest::newRow("dragging the thumb")
        << 40 << 3 << QStringList{"drag to bottom", "drag to top", "drag to middle"}
        << QStringList{"last", "0", "in view"};
    // On 400 records one pixel of the thumb spans several records, so the expected record after a
    // drag to the middle is only checked to be in view.
    QTest::newRow("a long table") << 400 << 0
                                  << QStringList{"drag to middle", "page down", "down", "drag to bottom",
                                                 "up"}
                                  << QStringList{"in view", "+page", "+1", "last", "-1"};
    QTest::newRow("the view scrolled without an action")
        << 40 << 0 << QStringList{"value to max", "value to min", "value to max"}
        << QStringList{"in view", "in view", "in view"};
}

void RateReferenceWindowTest::scrollBarMovesTheCurrentRecord()
{
    QFETCH(int, records);
    QFETCH(int, startRow);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QCOMPARE(expected.size(), steps.size());

    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(records));
    table->MoveTo(startRow);
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QScrollBar* bar = grid->verticalScrollBar();
    // The bar may become visible only after the layout settles, so the test waits for it.
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(CurrentRowShownProblem(grid), QByteArray());
    // The page size is taken from the view as shown. The "+page" and "-page" expectations compute
    // from it and clamp to the table's ends.
    const int page = RowsInView(grid);
    const int last = records - 1;

    auto click = [bar](QStyle::SubControl part) {
        const QRect rect = ScrollBarPart(bar, part);
        // A part with no area, such as the track below the thumb when the thumb is at the bottom,
        // cannot be clicked.
        if (!rect.isEmpty()) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
            return;
        }
        // With the thumb at that end there is no track to click; the bar's menu gives the
        // same action.
        QVERIFY2(part == QStyle::SC_ScrollBarAddPage || part == QStyle::SC_ScrollBarSubPage,
                 "no such part of the scroll bar");
        bar->triggerAction(part == QStyle::SC_ScrollBarAddPage ? QAbstractSlider::SliderPageStepAdd
                                                               : QAbstractSlider::SliderPageStepSub);
    };
    // Drags the thumb along the track to the given fraction of its free length, checking the
    // record at each step of the way.
    auto drag = [bar, grid](double fraction) {
        const QRect thumb = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
        const QRect groove = ScrollBarPart(bar, QStyle::SC_ScrollBarGroove);
        const int from = thumb.center().y();
        // Aims at the track position for the fraction and goes 2 pixels further toward the nearer
        // end, or below the middle for 0.5. For example, a groove at y 16 of height 200 with a
        // 40-pixel thumb and fraction 1 gives 16 + 20 + 160 + 2 = 198.
        const int to = groove.top() + thumb.height() / 2 +
                       int(fraction * (groove.height() - thumb.height()) + (fraction > 0.5 ? 2 : -2));
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(thumb.center().x(), from));
        for (int i = 1; i <= 4; ++i) {
            // Moves in four equal steps, so the check inside the loop sees the record while
            // dragging and not only at release.
            QTest::mouseMove(bar, QPoint(thumb.center().x(), from + (to - from) * i / 4));
            QCOMPARE(CurrentRowShownProblem(grid), QByteArray());
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.center().x(), to));
    };

    for (int i = 0; i < steps.size(); ++i) {
        const int before = table->CurrentIndex();
        const QString& step = steps[i];
        if (step == "down")
            click(QStyle::SC_ScrollBarAddLine);
        else if (step == "up")
            click(QStyle::SC_ScrollBarSubLine);
        else if (step == "page down")
            click(QStyle::SC_ScrollBarAddPage);
        else if (step == "page up")
            click(QStyle::SC_ScrollBarSubPage);
        else if (step == "drag to bottom")
            drag(1.0);
        else if (step == "drag to top")
            drag(0.0);
        else if (step == "drag to middle")
            drag(0.5);
        else if (step == "value to max")
            bar->setValue(bar->maximum());
        else if (step == "value to min")
            bar->setValue(bar->minimum());
        else
            QFAIL("unknown step");
        // QFAIL and QVERIFY inside the lambdas return only from the lambda, so a failure there
        // must end the test here.
        if (QTest::currentTestFailed())
            return;

        const QByteArray where = "after step " + QByteArray::number(i + 1) + " (" + step.toUtf8() + ")";
        const QByteArray problem = CurrentRowShownProblem(grid);
        QVERIFY2(problem.isEmpty(), where + ": " + problem);
        const QString& want = expected[i];
        // "in view" keeps whatever the record is. The check for it is the empty problem text
        // above.
        int wantRow = table->CurrentIndex();
        if (want == "+1")
            wantRow = before + 1;
        else if (want == "-1")
            wantRow = before - 1;
        else if (want == "+page")
            wantRow = std::min(before + page, last);
        else if (want == "-page")
            wantRow = std::max(before - page, 0);
        else if (want == "last")
            wantRow = last;
        else if (want != "in view")
            wantRow = want.toInt();
        QVERIFY2(table->CurrentIndex() == wantRow, where + ": record " +
                                                       QByteArray::number(table->CurrentIndex()) +
                                                       ", expected " + QByteArray::number(wantRow));
    }
}

// A read-only grid has no type-ahead search: typed characters leave the record, the selection
// and the view where they are; the movement keys still move.
void RateReferenceWindowTest::typedCharactersDoNotMoveTheRecord_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QString>("typed");

    // Codes start at 10.00, so "2" is the first character of the codes of later records.
    QTest::newRow("a digit that begins later rates") << 0 << "2";
    QTest::newRow("digits one after the other") << 0 << "21";
    QTest::newRow("a digit that begins earlier rates") << 25 << "1";
    QTest::newRow("the start of the current record's text") << 10 << "20";
    QTest::newRow("letters") << 7 << "aZ";
    QTest::newRow("Cyrillic letters") << 7 << "Жя";
}

void RateReferenceWindowTest::typedCharactersDoNotMoveTheRecord()
{
    QFETCH(int, startRow);
    QFETCH(QString, typed);

    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    table->MoveTo(startRow);
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    const int scrolled = grid->verticalScrollBar()->value();

    // Each character as a key press carrying its text, as the platform sends a typed key.
    for (const QChar c : typed) {
        // The key code is the upper-case character. "ж" and "Ж" both give Ж's code, and the
        // lower-case text still travels with the event.
        const int key = c.toUpper().unicode();
        // Both events carry the typed text, which a type-ahead search would read.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(grid, &press);
        QApplication::sendEvent(grid, &release);
    }
    QCOMPARE(table->CurrentIndex(), startRow);
    QCOMPARE(SelectedRows(grid), QList<int>{startRow});
    QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
    // Typed keys must not close the window either.
    QVERIFY(shown.window.isVisible());

    // After the typed characters, a movement key still works, and its record ends selected and in
    // view.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(table->CurrentIndex(), startRow + 1);
    QCOMPARE(CurrentRowShownProblem(grid), QByteArray());
}

void RateReferenceWindowTest::windowLayoutAndFocus()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    ShownWindow shown(*table);
    TFormSTAVKA& w = shown.window;

    QCOMPARE(w.windowTitle(), QString());
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(w.size(), QSize(343, 428));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.Panel1->objectName(), QStringLiteral("Panel1"));
    QCOMPARE(w.Panel2->objectName(), QStringLiteral("Panel2"));
    QCOMPARE(w.Label1->objectName(), QStringLiteral("Label1"));
    QCOMPARE(w.Button1->objectName(), QStringLiteral("Button1"));
    QCOMPARE(w.dbGridnew1->objectName(), QStringLiteral("dbGridnew1"));
    // The panels are stacked: the first ends at y 4 + 379 = 383, where the second begins, and the
    // grid starts at y 53, just below the label's 1 + 52.
    QCOMPARE(w.Panel1->geometry(), QRect(4, 4, 335, 379));
    QCOMPARE(w.Panel2->geometry(), QRect(4, 383, 335, 41));
    QCOMPARE(w.Label1->geometry(), QRect(1, 1, 333, 52));
    QCOMPARE(w.dbGridnew1->geometry(), QRect(1, 53, 333, 325));
    QCOMPARE(w.Button1->geometry(), QRect(128, 8, 75, 25));
    QCOMPARE(w.Label1->text(), QStringLiteral("Ставки рефинансирования     Национального банка РБ"));
    QVERIFY(w.Label1->wordWrap());
    QVERIFY(w.Label1->font().bold());
    QCOMPARE(w.Button1->text(), QStringLiteral("Выход"));
    QCOMPARE(QApplication::focusWidget(), w.dbGridnew1);
}

// The window has no caption. A platform given an empty title puts the application's name in
// the title bar, so what the platform gets is blank but not empty; the widget's own title
// stays empty.
void RateReferenceWindowTest::titleHandedToThePlatformIsBlank()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    ShownWindow shown(*table);
    TFormSTAVKA& w = shown.window;
    // Runs twice, with a hide and show between, so the blank title also survives the window being
    // shown again.
    for (int showing = 0; showing < 2; ++showing) {
        QWindow* handle = w.windowHandle();
        QVERIFY(handle);
        QVERIFY2(!handle->title().isEmpty(), "an empty title is replaced by the application's name");
        // Trimmed, what the platform holds is empty, so it is made only of spaces or similar
        // blanks.
        QCOMPARE(handle->title().trimmed(), QString());
        QCOMPARE(w.windowTitle(), QString());
        w.hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
}

void RateReferenceWindowTest::closingGivesResultTwo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc in the grid") << "esc-grid";
    QTest::newRow("Esc on the button") << "esc-button";
    QTest::newRow("click on Выход") << "click";
    QTest::newRow("Enter on Выход") << "enter-button";
    QTest::newRow("close box") << "close";
}

void RateReferenceWindowTest::closingGivesResultTwo()
{
    QFETCH(QString, how);
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    TFormSTAVKA w(*table);
    // exec() blocks in its own event loop, so the closing action is queued to run once that loop
    // is running.
    QTimer::singleShot(0, &w, [&w, how] {
        // If the window never becomes active, nothing closes it.
        if (!tolv::testing::WaitUntilActive(&w))
            return;
        if (how == "esc-grid") {
            QTest::keyClick(w.dbGridnew1, Qt::Key_Escape);
        } else if (how == "esc-button") {
            w.Button1->setFocus();
            QTest::keyClick(w.Button1, Qt::Key_Escape);
        } else if (how == "click") {
            QTest::mouseClick(w.Button1, Qt::LeftButton);
        } else if (how == "enter-button") {
            w.Button1->setFocus();
            QTest::keyClick(w.Button1, Qt::Key_Return);
        } else {
            // close() stands in for the title bar's close box, which must give the same result 2
            // as the other ways.
            w.close();
        }
    });
    QCOMPARE(w.exec(), 2);
}

void RateReferenceWindowTest::tabLeavesTheGridAndEnterDoesNotClose()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    ShownWindow shown(*table);
    TFormSTAVKA& w = shown.window;
    // Return in the grid must leave the window open.
    QTest::keyClick(w.dbGridnew1, Qt::Key_Return);
    QVERIFY(w.isVisible());
    // The grid has no Tab navigation of its own, so Tab moves the focus out to the button without
    // moving the record, and a second Tab brings it back.
    QTest::keyClick(w.dbGridnew1, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), w.Button1);
    QCOMPARE(table->CurrentIndex(), 0);
    QTest::keyClick(w.Button1, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), w.dbGridnew1);
    QVERIFY(w.isVisible());
}

void RateReferenceWindowTest::opensOnTheCurrentRecordAndLeavesTheTableUsable()
{
    TempDir dir;
    auto table = OpenTable(dir, tolv::testing::ExampleRates());
    tolv::RecordingSink sink;

    // What the rate queries answer with a table nobody browsed.
    const std::vector<tolv::Date> days{tolv::EncodeDate(2011, 1, 1),   tolv::EncodeDate(2011, 12, 14),
                                       tolv::EncodeDate(2012, 3, 1),   tolv::EncodeDate(2013, 3, 15),
                                       tolv::EncodeDate(2013, 12, 31), tolv::EncodeDate(2014, 1, 1)};
    // Answers of the rate queries on the table before any window opens. The loop after the window
    // must get the same answers and found flags.
    std::vector<double> before;
    std::vector<bool> foundBefore;
    for (tolv::Date day : days) {
        double rate = -1;
        foundBefore.push_back(tolv::Get_StavkaREF(*table, day, rate, sink));
        before.push_back(rate);
    }
    // After the window, the sink must hold exactly twice this count. The query and the loop after
    // the window must therefore add as many messages as this first loop did.
    const std::size_t messagesBefore = sink.messages.size();

    // A query leaves the cursor on the record it found (16 % from 15.02.2012).
    double rate = 0;
    QVERIFY(tolv::Get_StavkaREF(*table, tolv::EncodeDate(2012, 3, 1), rate, sink));
    QCOMPARE(rate, 16.0);
    table->SetFiltered(false);  // as the opener does
    // The record the query left current. The window must open on it.
    const int found = table->CurrentIndex();
    QCOMPARE(table->Record(found).code.value_or(0), 16.0);
    {
        // A unique_ptr, so the window is destroyed at the end of this block while the table lives
        // on.
        auto w = std::make_unique<TFormSTAVKA>(*table);
        QCOMPARE(table->Filtered(), false);  // the window does not switch the filter itself
        QCOMPARE(SelectedRows(w->dbGridnew1), QList<int>{found});
        // The grid shows all six records of the example table, with no filter in force.
        QCOMPARE(w->dbGridnew1->model()->rowCount(), 6);
        QTimer::singleShot(0, w.get(), [&w] {
            if (!tolv::testing::WaitUntilActive(w.get()))
                return;
            // Ctrl+Home goes to the first record and Down to the second, so the record left on
            // close is 1, not the one the window opened on.
            QTest::keyClick(w->dbGridnew1, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(w->dbGridnew1, Qt::Key_Down);
            QTest::keyClick(w->dbGridnew1, Qt::Key_Escape);
        });
        QCOMPARE(w->exec(), 2);
        QCOMPARE(table->CurrentIndex(), 1);  // the record stays where the user left it
    }
    QCOMPARE(table->Filtered(), false);
    // The window let go of the table: moving it now reaches no destroyed widget.
    table->Last();
    table->First();

    for (std::size_t i = 0; i < days.size(); ++i) {
        double after = -1;
        // Each query must give the same found flag and rate as before the window, whatever record
        // the window left current.
        QCOMPARE(tolv::Get_StavkaREF(*table, days[i], after, sink), foundBefore[i]);
        QCOMPARE(after, before[i]);
    }
    QCOMPARE(sink.messages.size(), 2 * messagesBefore);
}

QTEST_MAIN(RateReferenceWindowTest)
#include "rate_reference_window_test.moc"
