// The rate reference window: its wheel rule, the grid over the rate table and the window itself.
#include <QtTest/qtestspontaneevent.h>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "active_window.h"
#include "core/dates.h"
#include "core/formats.h"
#include "core/message_sink.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "modal_watchdog.h"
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

constexpr int kDown = -120;
constexpr int kUp = 120;

// One record per month from January 2000: enough rows to need scrolling.
std::vector<FixtureRecord> MonthlyRates(int count)
{
    std::vector<FixtureRecord> records;
    for (int i = 0; i < count; ++i) {
        const int year = 2000 + i / 12;
        const int month = 1 + i % 12;
        char on[16];
        char off[16];
        std::snprintf(on, sizeof on, "%04d%02d01", year, month);
        std::snprintf(off, sizeof off, "%04d%02d28", year, month);
        records.push_back({on, off, std::to_string(10 + i) + ".00"});
    }
    return records;
}

std::unique_ptr<RateTable> OpenTable(const TempDir& dir, const std::vector<FixtureRecord>& records)
{
    tolv::testing::WriteRateTable(dir.file("STAVKA.DBF"), records);
    return RateTable::Open(dir.path());
}

// A wheel message as the platform delivers it to the widget under the pointer: spontaneous,
// so that Qt hands it on to the parents when the widget does not take it.
void SendWheel(QWidget* target, int deltaY, int deltaX = 0)
{
    const QPointF pos(5, 5);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(deltaX, deltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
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

// The window shown (not modal) with the title row 17 pixels high, the grid focused.
struct ShownWindow {
    explicit ShownWindow(RateTable& table) : window(table)
    {
        window.show();
        if (!tolv::testing::WaitUntilActive(&window))
            qWarning("window not active");
        grid()->horizontalHeader()->setFixedHeight(17);
    }
    TdbGridnew* grid() const { return window.dbGridnew1; }
    TFormSTAVKA window;
};

}  // namespace

class RateReferenceWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { savedLines_ = QApplication::wheelScrollLines(); }
    void cleanup()
    {
        QApplication::setWheelScrollLines(savedLines_);
        const QString stray = watchdog_.take();
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
    }

    void wheelSequence_data();
    void wheelSequence();
    void wheelStateStartsAfreshWithEachWindow();
    void wheelOnEmptyTableChangesOnlyTheAccumulator();
    void wheelActsOnlyWhileTheGridHasTheFocus();
    void wheelNeverScrollsTheViewByItself();
    void sidewaysTiltIsNotTheWheel();

    void modelPassesTheModelTester();
    void gridIsReadOnlyWithFixedCentredColumns();
    void displayTextsFollowTheProcessFormats();
    void selectionFollowsTheTableCursor();
    void keysAndClicksMoveTheTableCursor();
    void selectionStaysVisibleWithoutFocus();

    void windowLayoutAndFocus();
    void closingGivesResultTwo_data();
    void closingGivesResultTwo();
    void tabLeavesTheGridAndEnterDoesNotClose();
    void opensOnTheCurrentRecordAndLeavesTheTableUsable();

private:
    int savedLines_ = 3;
    tolv::testing::ModalWatchdog watchdog_;
};

// Each case: the wheel setting, the starting record, the deltas sent, and after each message
// the current record and the accumulator.
void RateReferenceWindowTest::wheelSequence_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("accumulators");

    const QList<int> seventeenDown(17, kDown);
    QTest::newRow("3 lines: moves at the 5th, 9th, 13th and 17th message")
        << 3 << 0 << seventeenDown << QList<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}
        << QList<int>{4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0};

    QTest::newRow("six down then up: the first upward move at the 5th up")
        << 3 << 10 << QList<int>{kDown, kDown, kDown, kDown, kDown, kDown, kUp, kUp, kUp, kUp, kUp}
        << QList<int>{10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 10}
        << QList<int>{4, 8, 12, 16, 3, 7, 4, 8, 12, 16, 3};

    QTest::newRow("setting above the row height: one record per message")
        << 40 << 5 << QList<int>{kDown, kDown, kDown, kUp, kUp} << QList<int>{6, 7, 8, 7, 6}
        << QList<int>{24, 48, 72, 24, 48};

    QTest::newRow("setting equal to the row height")
        << 17 << 5 << QList<int>{kDown, kDown, kDown} << QList<int>{6, 7, 8} << QList<int>{1, 2, 3};

    QTest::newRow("a huge setting stops at the top of the accumulator's range")
        << 2147483647 << 5 << QList<int>{kDown, kDown, kDown} << QList<int>{6, 7, 8}
        << QList<int>{2147483630, 2147483630, 2147483630};

    QTest::newRow("one screen per notch (-1) never moves")
        << -1 << 5 << QList<int>(20, kDown) << QList<int>(20, 5) << QList<int>(20, 0);

    QTest::newRow("a negative setting counts as it is")
        << -3 << 5 << QList<int>{kDown, kDown, kUp} << QList<int>{5, 5, 5} << QList<int>{-2, -4, -2};

    QTest::newRow("zero delta counts as downward and clears an upward amount")
        << 3 << 5 << QList<int>{kUp, kUp, kUp, 0, 0, 0, 0, 0} << QList<int>{5, 5, 5, 5, 5, 5, 5, 6}
        << QList<int>{4, 8, 12, 4, 8, 12, 16, 3};

    QTest::newRow("first record: upward messages still use up the height")
        << 3 << 0 << QList<int>{kUp, kUp, kUp, kUp, kUp, kUp} << QList<int>{0, 0, 0, 0, 0, 0}
        << QList<int>{4, 8, 12, 16, 3, 7};

    QTest::newRow("last record: downward messages still use up the height")
        << 20 << 39 << QList<int>{kDown, kDown, kUp} << QList<int>{39, 39, 38} << QList<int>{4, 8, 4};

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
    QCOMPARE(rows.size(), deltas.size());
    QCOMPARE(accumulators.size(), deltas.size());

    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(40));
    table->MoveTo(startRow);
    ShownWindow shown(*table);
    TdbGridnew* grid = shown.grid();
    QCOMPARE(grid->TitleRowHeight(), 17);
    QCOMPARE(QApplication::focusWidget(), grid);
    if (lines > 0)
        QApplication::setWheelScrollLines(lines);
    else
        grid->SetWheelScrollLinesSource([lines] { return lines; });  // Qt's setter refuses these

    for (int i = 0; i < deltas.size(); ++i) {
        SendWheel(grid->viewport(), deltas[i]);
        const QByteArray where = "after message " + QByteArray::number(i + 1);
        QVERIFY2(table->CurrentIndex() == rows[i],
                 where + ": record " + QByteArray::number(table->CurrentIndex()));
        QVERIFY2(grid->WheelAccumulatorValue() == accumulators[i],
                 where + ": accumulator " + QByteArray::number(grid->WheelAccumulatorValue()));
        QCOMPARE(SelectedRows(grid), QList<int>{rows[i]});
    }
}

void RateReferenceWindowTest::wheelStateStartsAfreshWithEachWindow()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(10));
    {
        ShownWindow shown(*table);
        QCOMPARE(shown.grid()->WheelAccumulatorValue(), 0);
        QCOMPARE(shown.grid()->WheelUpValue(), false);
        SendWheel(shown.grid()->viewport(), kUp);
        SendWheel(shown.grid()->viewport(), kUp);
        QCOMPARE(shown.grid()->WheelAccumulatorValue(), 8);
        QCOMPARE(shown.grid()->WheelUpValue(), true);
    }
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
    QVERIFY(grid->horizontalHeader()->isVisible());  // the title row alone
    for (int i = 0; i < 5; ++i)
        SendWheel(grid->viewport(), kDown);
    QCOMPARE(grid->WheelAccumulatorValue(), 3);
    for (int i = 0; i < 5; ++i)
        SendWheel(grid->viewport(), kUp);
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
    QCOMPARE(grid->WheelAccumulatorValue(), 16);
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
        SendWheel(bar, kDown);
    }
    QCOMPARE(table->CurrentIndex(), 1);
    QCOMPARE(bar->value(), 0);

    // Going down record by record, the view follows the current record and no further.
    QApplication::setWheelScrollLines(20);
    for (int i = 0; i < 38; ++i)
        SendWheel(grid->viewport(), kDown);
    QCOMPARE(table->CurrentIndex(), 39);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(39, 0))));
}

void RateReferenceWindowTest::sidewaysTiltIsNotTheWheel()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(10));
    ShownWindow shown(*table);
    for (int i = 0; i < 10; ++i)
        SendWheel(shown.grid()->viewport(), 0, -120);
    QCOMPARE(shown.grid()->WheelAccumulatorValue(), 0);
    QCOMPARE(table->CurrentIndex(), 0);
}

void RateReferenceWindowTest::modelPassesTheModelTester()
{
    TempDir dir;
    std::vector<FixtureRecord> records = MonthlyRates(12);
    records[3].deleted = true;
    auto table = OpenTable(dir, records);
    RateGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetTable(table.get());
    table->SetObserver([&model] { model.TableChanged(); });
    QCOMPARE(model.rowCount(), 11);  // the deleted record is not shown
    QCOMPARE(model.columnCount(), 3);

    // The visible set changes under the model: it follows.
    table->SetFilter("(DTOS(D_ON)>='20000301') and (DTOS(D_ON)<='20000601')");
    table->SetFiltered(true);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, RateGridModel::ColumnCode).data().toString(), QStringLiteral("12"));
    QCOMPARE(model.index(1, RateGridModel::ColumnCode).data().toString(), QStringLiteral("14"));
    table->SetFiltered(false);
    QCOMPARE(model.rowCount(), 11);
    table->Last();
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

    const QStringList titles{QStringLiteral("Ставка (%)"), QStringLiteral("Начало действия"),
                             QStringLiteral("Окончание действия")};
    const QList<int> widths{70, 120, 120};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(grid->columnWidth(c), widths[c]);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(c), QHeaderView::Fixed);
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
    QCOMPARE(table->Record(1).code.value_or(0), 11.0);
}

void RateReferenceWindowTest::displayTextsFollowTheProcessFormats()
{
    TempDir dir;
    auto table = OpenTable(dir, {{"20110101", "20110930", "8.25"}, {"20111001", "", "12.00"}});
    RateGridModel model;
    model.SetTable(table.get());
    auto text = [&model](int row, int column) { return model.index(row, column).data().toString(); };

    {
        tolv::ScopedFormats formats(tolv::FormatSettings{',', '/', "mm/dd/yy"});
        QCOMPARE(text(0, RateGridModel::ColumnCode), QStringLiteral("8,25"));
        QCOMPARE(text(0, RateGridModel::ColumnDOn), QStringLiteral("01/01/11"));
        QCOMPARE(text(0, RateGridModel::ColumnDOff), QStringLiteral("09/30/11"));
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

    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(table->CurrentIndex(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(table->CurrentIndex(), 1);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(table->CurrentIndex(), 39);
    QTest::keyClick(grid, Qt::Key_PageUp);
    QVERIFY(table->CurrentIndex() < 39);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(table->CurrentIndex(), 0);
    QCOMPARE(SelectedRows(grid), QList<int>{0});

    const QPoint row2 = grid->visualRect(grid->model()->index(2, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row2);
    QCOMPARE(table->CurrentIndex(), 2);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
    // Ctrl+click on the selected row does not leave the grid without a selected row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, row2);
    QCOMPARE(table->CurrentIndex(), 2);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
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
    const QPalette p = grid->palette();
    QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight),
             p.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::HighlightedText),
             p.color(QPalette::Active, QPalette::HighlightedText));
    table->MoveTo(2);
    QCOMPARE(SelectedRows(grid), QList<int>{2});
}

void RateReferenceWindowTest::windowLayoutAndFocus()
{
    TempDir dir;
    auto table = OpenTable(dir, MonthlyRates(3));
    ShownWindow shown(*table);
    TFormSTAVKA& w = shown.window;

    QCOMPARE(w.windowTitle(), QString());
    QCOMPARE(w.size(), QSize(343, 428));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.Panel1->objectName(), QStringLiteral("Panel1"));
    QCOMPARE(w.Panel2->objectName(), QStringLiteral("Panel2"));
    QCOMPARE(w.Label1->objectName(), QStringLiteral("Label1"));
    QCOMPARE(w.Button1->objectName(), QStringLiteral("Button1"));
    QCOMPARE(w.dbGridnew1->objectName(), QStringLiteral("dbGridnew1"));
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
    QTimer::singleShot(0, &w, [&w, how] {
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
    QTest::keyClick(w.dbGridnew1, Qt::Key_Return);
    QVERIFY(w.isVisible());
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
    std::vector<double> before;
    std::vector<bool> foundBefore;
    for (tolv::Date day : days) {
        double rate = -1;
        foundBefore.push_back(tolv::Get_StavkaREF(*table, day, rate, sink));
        before.push_back(rate);
    }
    const std::size_t messagesBefore = sink.messages.size();

    // A query leaves the cursor on the record it found (16 % from 15.02.2012).
    double rate = 0;
    QVERIFY(tolv::Get_StavkaREF(*table, tolv::EncodeDate(2012, 3, 1), rate, sink));
    QCOMPARE(rate, 16.0);
    table->SetFiltered(false);  // as the opener does
    const int found = table->CurrentIndex();
    QCOMPARE(table->Record(found).code.value_or(0), 16.0);
    {
        auto w = std::make_unique<TFormSTAVKA>(*table);
        QCOMPARE(table->Filtered(), false);  // the window does not switch the filter itself
        QCOMPARE(SelectedRows(w->dbGridnew1), QList<int>{found});
        QCOMPARE(w->dbGridnew1->model()->rowCount(), 6);
        QTimer::singleShot(0, w.get(), [&w] {
            if (!tolv::testing::WaitUntilActive(w.get()))
                return;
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
        QCOMPARE(tolv::Get_StavkaREF(*table, days[i], after, sink), foundBefore[i]);
        QCOMPARE(after, before[i]);
    }
    QCOMPARE(sink.messages.size(), 2 * messagesBefore);
}

QTEST_MAIN(RateReferenceWindowTest)
#include "rate_reference_window_test.moc"
