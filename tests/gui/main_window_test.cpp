// The main window driven as the user drives it: start-up and the rate table's failures,
// adding and deleting payments with the running total, the keys, and a whole calculation.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractItemDelegate>
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "active_window.h"
#include "calculator/date_edit.h"
#include "calculator/main_window.h"
#include "calculator/payment_dialog.h"
#include "core/formats.h"
#include "core/payment_check.h"
#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "gui_test_case.h"
#include "gui_test_support.h"
#include "payment_dialog_controls.h"
#include "reference/tdbgridnew.h"
#include "widgets/caption_fitting.h"

using tolv::Edition;
using tolv::TFormSUM;
using tolv::TMainForm;
using tolv::testing::MessageRecorder;
using tolv::testing::OnNextModal;
using tolv::testing::ShowsKeyboardFocus;
using tolv::testing::TempDir;
using tolv::testing::WholeTextSelected;

namespace {

// The text shown when a deletion is asked for with no payment chosen. Tests compare it with what
// MessageRecorder caught.
const QString kChoosePayment = QStringLiteral("Укажите платеж, который вы желаете удалить!");

// Counts come from the model, not from what the view currently shows.
int Rows(const QTableView* view)
{
    return view->model()->rowCount();
}

int Columns(const QTableView* view)
{
    return view->model()->columnCount();
}

// Reads the default display role; an index outside the model yields an empty string.
QString CellText(const QTableView* view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

QStringList RowTexts(const QTableView* view, int row)
{
    QStringList texts;
    for (int column = 0; column < Columns(view); ++column)
        texts << CellText(view, row, column);
    return texts;
}

// Display-role header titles, left to right.
QStringList HeaderTexts(const QTableView* view)
{
    QStringList texts;
    for (int column = 0; column < Columns(view); ++column)
        texts << view->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

// Each column as "width align" (L, C or R), the cells taking the column's alignment.
QStringList ColumnLayout(const QTableView* view)
{
    QStringList out;
    for (int column = 0; column < Columns(view); ++column) {
        // Only the horizontal bits are kept, so vertical flags such as AlignVCenter don't stop a
        // match. Anything else prints "?". A left-aligned 90 px column reads "90 L".
        const auto align =
            Qt::Alignment(view->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
            Qt::AlignHorizontal_Mask;
        const char* mark = align == Qt::AlignLeft      ? "L"
                           : align == Qt::AlignHCenter ? "C"
                           : align == Qt::AlignRight   ? "R"
                                                       : "?";
        out << QStringLiteral("%1 %2").arg(view->columnWidth(column)).arg(QLatin1String(mark));
    }
    return out;
}

// Family, pixel size, bold and underline of a control's font, and its text colour.
QString FontOf(const QWidget* widget, QPalette::ColorRole textRole)
{
    // pixelSize() is -1 for a font sized in points, which would show up as "-1" and fail the
    // expected strings.
    const QFont f = widget->font();
    // The bold and underlined parts bring their own leading blank, so an absent flag leaves no
    // double blank. Example: "Verdana 12 bold #000080".
    return QStringLiteral("%1 %2%3%4 %5")
        .arg(f.family())
        .arg(f.pixelSize())
        .arg(f.bold() ? QStringLiteral(" bold") : QString())
        .arg(f.underline() ? QStringLiteral(" underlined") : QString())
        .arg(widget->palette().color(textRole).name());
}

int SelectedRow(const QTableView* view)
{
    // selectedRows() lists only rows whose every column is selected. With none, -1 is returned.
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString Today()
{
    // Same dd.MM.yyyy form as the date fields, so it can be compared with the calculation date
    // shown at start-up.
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// A rate table beside a program path in a fresh folder.
struct ProgramFolder {
    // Start hands program() to the window, and the tests expect the rate table beside it to be
    // opened. Passing false leaves the folder without STAVKA.DBF, giving the missing-table
    // failure.
    TempDir dir;
    explicit ProgramFolder(bool withTable = true)
    {
        if (withTable)
            tolv::testing::WriteRateTable(dir.file("STAVKA.DBF"), tolv::testing::ExampleRates());
    }
    QString program() const { return QString::fromStdString(dir.file("tolv")); }
};

// One test row per edition.
void EditionRows()
{
    // Shared by every *_data slot that only needs to run once per edition.
    QTest::addColumn<Edition>("edition");
    QTest::newRow("current") << Edition::Current;
    QTest::newRow("2014") << Edition::Y2014;
}

// A total label shows its whole text: the text fits the label's contents, the label ends at
// `right` and its caption "Итого:" stands in front of it.
void CheckTotalShown(const QLabel* total, const QLabel* caption, int right, int designWidth)
{
    // Measured with the label's own font and compared with contentsRect, which excludes the
    // label's frame and margins.
    const int textWidth = QFontMetrics(total->font()).horizontalAdvance(total->text());
    QVERIFY2(textWidth <= total->contentsRect().width(),
             qPrintable(QStringLiteral("%1: %2 px of text in %3 px")
                            .arg(total->text())
                            .arg(textWidth)
                            .arg(total->contentsRect().width())));
    // The right edge stays where the design put it; extra room is taken on the left.
    QCOMPARE(total->geometry().right(), right);
    QVERIFY(total->width() >= designWidth);
    // The caption ends strictly before the total starts, and must not be pushed past the window's
    // left edge.
    QVERIFY(caption->geometry().right() < total->x());
    QVERIFY(caption->x() >= 0);
    QCOMPARE(caption->y(), total->y());
}

// Every cell of a list has the room its delegate asks for, so no text is elided.
void CheckCellsWhole(const QTableView* view)
{
    // The style option is built the way the view would paint, so the delegate's size hint matches
    // what a cell really needs.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    // With the grid on, one pixel of each column goes to the grid line. A 140 px column can then
    // give its text at most 139 px.
    const int grid = view->showGrid() ? 1 : 0;
    for (int row = 0; row < Rows(view); ++row) {
        for (int column = 0; column < Columns(view); ++column) {
            const QModelIndex index = view->model()->index(row, column);
            const int needed = view->itemDelegate()->sizeHint(option, index).width();
            QVERIFY2(needed <= view->columnWidth(column) - grid,
                     qPrintable(QStringLiteral("%1: %2 px needed in a %3 px column")
                                    .arg(index.data().toString())
                                    .arg(needed)
                                    .arg(view->columnWidth(column))));
        }
    }
}

// Each column's width.
QList<int> Widths(const QTableView* view)
{
    QList<int> widths;
    for (int column = 0; column < Columns(view); ++column)
        widths << view->columnWidth(column);
    return widths;
}

// The widths the columns must have, measured afresh from every cell: a column's own width, or
// what its widest cell asks for where that is more.
QList<int> FittedWidths(const QTableView* view, const QList<int>& own)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    const int grid = view->showGrid() ? 1 : 0;
    // Start from the column's own width, so a column never shrinks below its design width.
    // Example: own 140, widest hint 180, grid on gives 181.
    QList<int> widths = own;
    for (int column = 0; column < Columns(view); ++column) {
        for (int row = 0; row < Rows(view); ++row) {
            const QModelIndex index = view->model()->index(row, column);
            widths[column] =
                std::max(widths[column], view->itemDelegate()->sizeHint(option, index).width() + grid);
        }
    }
    return widths;
}

// The top row of the list's viewport starts right under the column header: it shows whole.
void CheckTopRowWhole(const QTableView* view)
{
    // rowAt(0) is the row at the viewport's top. It is -1 for an empty list, which has nothing to
    // check.
    const int top = view->rowAt(0);
    if (top < 0)
        return;
    const int y = view->rowViewportPosition(top);
    const QString where =
        QStringLiteral("%1: top row %2 starts at %3").arg(view->objectName()).arg(top).arg(y);
    // A position above 0 would mean the top row is partly scrolled out under the header.
    QVERIFY2(y == 0, qPrintable(where));
}

bool RowShownWhole(const QTableView* view, int row)
{
    const int y = view->rowViewportPosition(row);
    // The row must start inside the viewport and end within its height; a negative y means it is
    // above the view.
    return y >= 0 && y + view->rowHeight(row) <= view->viewport()->height();
}

// Notches of the mouse wheel over the list (positive: away from the user).
void Wheel(QTableView* view, int notches)
{
    const QPoint at = view->viewport()->rect().center();
    // 120 units of angle delta is one notch. A positive y scrolls towards the top of the list.
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the viewport, where the view handles wheel events, bypassing any cursor
    // position.
    QCoreApplication::sendEvent(view->viewport(), &event);
}

}  // namespace

class MainWindowTest : public tolv::testing::GuiTestCase {
    Q_OBJECT

private:
    void BeforeEachTest() override
    {
        // Each test gets a fresh format scope and default process formats, so a separator changed
        // by one test doesn't leak into the next.
        formats_.emplace();
        tolv::ProcessFormats() = tolv::FormatSettings{};
    }
    void AfterEachTest() override
    {
        // The window is destroyed before the format scope ends, so it never outlives the formats
        // it ran under.
        window_.reset();
        formats_.reset();
    }

private Q_SLOTS:

    void startUp_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        // The two editions differ in window width, 816 against 792, and in the title text.
        QTest::newRow("current") << Edition::Current << 816
                                 << QStringLiteral(
                                        "К А Л Ь К У Л Я Т О Р    П Е Н И    (версия от 19.08.2021)");
        QTest::newRow("2014") << Edition::Y2014 << 792
                              << QStringLiteral("К А Л Ь К У Л Я Т О Р    П Е Н И    (версия от 10.02.2014)");
    }
    void startUp()
    {
        QFETCH(Edition, edition);
        QFETCH(int, width);
        QFETCH(QString, title);
        ProgramFolder folder;
        MessageRecorder messages;
        TMainForm& w = Start(edition, folder.program());

        // With the table present, start-up shows no message at all.
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(w.size(), QSize(width, 517));
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(QApplication::focusWidget(), w.DateEdit1);
        // An empty date field shows its input mask, not an empty string.
        QCOMPARE(w.DateEdit1->text(), QStringLiteral("  .  .    "));
        QCOMPARE(w.LabeledEdit2->text(), QString());
        // The calculation date starts as today.
        QCOMPARE(w.DateEdit2->text(), Today());
        QVERIFY(w.Label6->text().isEmpty());
        QVERIFY(w.Label7->text().isEmpty());
        QVERIFY(!w.Button5->isEnabled());
        QVERIFY(w.Button2->isEnabled() && w.Button3->isEnabled());
        // A non-null rate table shows it was opened from the program folder.
        QVERIFY(w.Dbf1());
        QCOMPARE(w.LabeledEdit2->maxLength(), 20);
        QCOMPARE(w.DateEdit1->toolTip(),
                 QStringLiteral("Дата возникновения налогового обязательства ( dd.mm.yyyy)"));
        QCOMPARE(w.Button4->toolTip(),
                 QStringLiteral("Добавить новый уплаченный платеж в список (кнопка <<Insert>>)"));
        QCOMPARE(w.Button5->toolTip(), QStringLiteral("Удалить уплаченный платеж из списка"));

        // Controls that both editions must have. Label9 and Label10 exist only in the current
        // edition.
        for (const char* name :
             {"Panel1",       "Panel2",    "Bevel1",      "Label1",       "Label2",  "Label3",
              "Label4",       "Label5",    "Label6",      "Label7",       "Label8",  "DateEdit1",
              "LabeledEdit2", "DateEdit2", "ListViewSUM", "ListViewTOLV", "Button1", "Button2",
              "Button3",      "Button4",   "Button5",     "Button6"})
            QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
        const bool current = edition == Edition::Current;
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label9")) != nullptr, current);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label10")) != nullptr, current);

        QStringList sumColumns{QStringLiteral("Дата уплаты"), QStringLiteral("Сумма ")};
        QStringList resultColumns{QStringLiteral("Начало периода"),       QStringLiteral("Оконч. периода"),
                                  QStringLiteral("Кол-во дней"),          QStringLiteral("Ставка рефин."),
                                  QStringLiteral("Сумма налог. обяз-ва"), QStringLiteral("Пени")};
        // The current edition adds a currency column to both lists.
        if (current) {
            sumColumns << QStringLiteral("Валюта");
            resultColumns << QStringLiteral("Валюта");
        }
        QCOMPARE(HeaderTexts(w.ListViewSUM), sumColumns);
        QCOMPARE(HeaderTexts(w.ListViewTOLV), resultColumns);
        QCOMPARE(w.ListViewTOLV->columnWidth(5), current ? 125 : 150);
        QStringList sumLayout{"90 L", "140 R"};
        // The penalty column, index 5, is 125 px in the current edition and 150 px in 2014.
        QStringList resultLayout{"110 L", "110 C", "90 C", "100 C", "150 R", current ? "125 R" : "150 R"};
        if (current) {
            sumLayout << "62 L";
            resultLayout << "62 L";
        }
        QCOMPARE(ColumnLayout(w.ListViewSUM), sumLayout);
        QCOMPARE(ColumnLayout(w.ListViewTOLV), resultLayout);
        if (current) {
            QCOMPARE(w.Label9->text(), QStringLiteral("933\\BYN"));
            QCOMPARE(w.Label10->text(), QStringLiteral("933\\BYN"));
        }
        QCOMPARE(w.Label6->width(), 145);
        QCOMPARE(w.Label6->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(w.Label7->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        // Fonts that carry meaning: navy bold inputs, lists and totals; the underlined heading.
        const QString field = QStringLiteral("Verdana 12 bold #000080");
        const QString list = QStringLiteral("Arial 12 bold #000080");
        QCOMPARE(FontOf(w.DateEdit1, QPalette::Text), field);
        QCOMPARE(FontOf(w.LabeledEdit2, QPalette::Text), field);
        QCOMPARE(FontOf(w.DateEdit2, QPalette::Text), field);
        QCOMPARE(FontOf(w.ListViewSUM, QPalette::Text), list);
        QCOMPARE(FontOf(w.ListViewTOLV, QPalette::Text), list);
        QCOMPARE(FontOf(w.Label6, QPalette::WindowText), list);
        QCOMPARE(FontOf(w.Label7, QPalette::WindowText), list);
        QVERIFY(
            FontOf(w.Label5, QPalette::WindowText).startsWith(QStringLiteral("Verdana 13 bold underlined")));
        QCOMPARE(w.Label4->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(w.Label4->font().pixelSize(), 11);

        // A fixed frame without minimise or maximise box, centred on the screen.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Centring is checked only when the frame fits the available screen. Otherwise the window
        // manager may place it elsewhere.
        const QRect screen = w.screen()->availableGeometry();
        if (screen.width() >= w.frameGeometry().width() && screen.height() >= w.frameGeometry().height())
            QCOMPARE(w.frameGeometry().center(), screen.center());
        QCOMPARE(w.ListViewSUM->width(), current ? 312 : 257);
        QCOMPARE(w.Button4->x(), current ? 686 : 645);
        QCOMPARE(w.Button1->x(), current ? 623 : 591);
        QCOMPARE(w.Label7->width(), current ? 109 : 141);

        // Tab order; the disabled "Удалить" is skipped.
        const QList<QWidget*> order{w.LabeledEdit2, w.DateEdit2, w.Button4, w.ListViewSUM, w.ListViewTOLV,
                                    w.Button3,      w.Button2,   w.Button1, w.Button6,     w.DateEdit1};
        // Starting from DateEdit1, which has focus at start-up, each Tab must land on the next
        // entry. The list ends back on DateEdit1, which closes the cycle.
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Shift+Tab walks the same order backwards.
        for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), *it);
        }
        // One more Shift+Tab wraps from LabeledEdit2 back to DateEdit1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.DateEdit1);
    }

    void tableFailure_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("missing") << true;
        QTest::newRow("held by another copy") << false;
    }
    void tableFailure()
    {
        QFETCH(bool, missing);
        // In the "held" case the table is written and opened once here. A second open must then
        // fail, as if another copy of the program held it.
        ProgramFolder folder(!missing);
        std::unique_ptr<tolv::RateTable> held;
        if (!missing)
            held = tolv::RateTable::Open(folder.dir.path());
        std::string failure;
        // The same failing open is tried here first, to learn the exact error text the window
        // should append to kTableOpenMessage.
        try {
            tolv::RateTable::Open(folder.dir.path());
        } catch (const std::exception& e) {
            failure = e.what();
        }
        QVERIFY(!failure.empty());

        MessageRecorder messages;
        TMainForm& w = Start(Edition::Current, folder.program());
        QCOMPARE(messages.texts, QStringList{QString::fromStdString(tolv::kTableOpenMessage + failure)});
        // Without a table, the rate-viewing and calculation buttons are disabled. Payments, exit
        // and help stay usable.
        QVERIFY(!w.Button2->isEnabled());
        QVERIFY(!w.Button3->isEnabled());
        QVERIFY(w.Button1->isEnabled() && w.Button4->isEnabled() && w.Button6->isEnabled());
        QCOMPARE(w.DateEdit2->text(), Today());

        // Payments still work, and the message does not come back.
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("10"));
        QCOMPARE(Rows(w.ListViewSUM), 1);
        w.Button5->click();
        QCOMPARE(Rows(w.ListViewSUM), 0);
        // The table message is shown only at start-up, never again on later actions.
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(!w.Button3->isEnabled());
    }

    void activationRunsOnce()
    {
        // After each modal window closes, the main window is active again. None of this may redo
        // start-up work: the calculation date stays as set, and the totals are not recomputed from
        // scratch.
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("10"));
        AddPayment(w, QStringLiteral("06.03.2013"), QStringLiteral("20"));
        w.DateEdit2->setText(QStringLiteral("01.01.2000"));
        // A hand-set result total that only survives if activation leaves the labels alone.
        w.Label7->setText(QStringLiteral("7.00"));

        // Every kind of modal window, each closed again.
        OnNextModal cancelPayment([](QWidget* dialog) { tolv::testing::CloseModal(dialog); });
        // Insert opens the payment dialog, which this handler cancels.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        {
            MessageRecorder messages;
            // Deleting with no selection brings up the message box, which is another modal.
            w.ListViewSUM->clearSelection();
            w.Button5->click();
            QCOMPARE(messages.texts, QStringList{kChoosePayment});
        }
        for (QPushButton* opener : {w.Button2, w.Button6}) {
            OnNextModal closeWindow([](QWidget* window) { tolv::testing::CloseModal(window); });
            opener->click();
            // Each window is closed before the next is opened.
            QVERIFY(!QApplication::activeModalWidget());
        }
        OnNextModal closeCalendar([](QWidget* calendar) { tolv::testing::CloseModal(calendar); });
        w.DateEdit1->calendarButton()->click();
        QVERIFY(tolv::testing::WaitUntilActive(&w));
        // A short wait lets any work queued by the last reactivation run before the state is
        // checked.
        QTest::qWait(20);

        QCOMPARE(w.DateEdit2->text(), QStringLiteral("01.01.2000"));
        // 10 + 20 from the two payments, unchanged by all the reopening.
        QCOMPARE(w.Label6->text(), QStringLiteral("30.00"));
        QCOMPARE(w.Label7->text(), QStringLiteral("7.00"));
        QCOMPARE(w.TotalPaid(), 30.0);
        QVERIFY(w.Button5->isEnabled());
    }

    void addPayment()
    {
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("1234.5"));
        QCOMPARE(Rows(w.ListViewSUM), 1);
        // The date cell carries three leading blanks, the amount is shown with two decimals, and
        // the current edition adds the currency.
        QCOMPARE(RowTexts(w.ListViewSUM, 0),
                 (QStringList{QStringLiteral("   05.03.2013"), QStringLiteral("1234.50"),
                              QStringLiteral("933\\BYN")}));
        QCOMPARE(w.Label6->text(), QStringLiteral("1234.50"));
        QCOMPARE(w.ListViewSUM->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignRight));
        QVERIFY(w.Button5->isEnabled());
        // A new payment is selected and the list takes the focus.
        QCOMPARE(SelectedRow(w.ListViewSUM), 0);
        QCOMPARE(QApplication::focusWidget(), w.ListViewSUM);

        // Blanks around the typed amount are dropped before it is listed.
        AddPayment(w, QStringLiteral("06.03.2013"), QStringLiteral("  0.5 "));
        QCOMPARE(RowTexts(w.ListViewSUM, 1).at(1), QStringLiteral("0.50"));
        // 1234.50 + 0.50 = 1235.00.
        QCOMPARE(w.Label6->text(), QStringLiteral("1235.00"));
        QCOMPARE(SelectedRow(w.ListViewSUM), 1);
    }

    void insertOpensDialog_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Insert in the first date") << int(Qt::NoModifier) << "DateEdit1";
        QTest::newRow("Shift+Insert in the amount") << int(Qt::ShiftModifier) << "LabeledEdit2";
        QTest::newRow("Ctrl+Insert in the calculation date") << int(Qt::ControlModifier) << "DateEdit2";
        QTest::newRow("Insert on a button") << int(Qt::NoModifier) << "Button3";
        QTest::newRow("Insert in the result table") << int(Qt::NoModifier) << "ListViewTOLV";
    }
    void insertOpensDialog()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("10"));
        QWidget* target = w.findChild<QWidget*>(focus);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);

        // Only payment dialogs are counted, so a different modal opening would leave the count at
        // 0.
        int opened = 0;
        OnNextModal escapeDialog([&](QWidget* dialog) {
            if (qobject_cast<TFormSUM*>(dialog))
                ++opened;
            // Esc goes to whatever has focus inside the dialog and cancels it, leaving the payment
            // list untouched.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // The modifiers in each row show that Insert opens the dialog whatever else is held and
        // whichever control has focus.
        QTest::keyClick(target, Qt::Key_Insert, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(opened, 1);
        QVERIFY(w.isVisible());  // Esc in the dialog stays in the dialog
        QCOMPARE(Rows(w.ListViewSUM), 1);
        QCOMPARE(w.Label6->text(), QStringLiteral("10.00"));
        QCOMPARE(w.TotalPaid(), 10.0);
    }

    void runningTotal_data()
    {
        // Steps: "+<amount>" adds; "-<row>" deletes that row; "-" deletes with no row selected.
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("label6");  // after each step
        QTest::addColumn<QStringList>("listed");  // the amounts listed at the end
        // Each listed amount is rounded for display. Deletion takes off the amount as listed, not
        // as typed. Two 0.005 payments give a total of 0.01, but each is listed as "0.01".
        // Deleting one leaves exactly 0 and an empty label; deleting the other gives "-0.01".
        // Adding 0.01 then shows "0.00".
        QTest::newRow("half kopecks")
            << Edition::Current << QStringList{"+0.005", "+0.005", "-0", "-", "+0.01"}
            << QStringList{"0.01", "0.01", "", "-0.01", "0.00"} << QStringList{"0.01"};
        // 0.10 + 0.20 is not exactly 0.30 in doubles. After both deletions a tiny remainder is
        // left, which shows as "0.00" rather than an empty label.
        QTest::newRow("inexact sum stays 0.00")
            << Edition::Current << QStringList{"+0.10", "+0.20", "-0", "-"}
            << QStringList{"0.10", "0.30", "0.20", "0.00"} << QStringList{};
        QTest::newRow("exact sum empties") << Edition::Current << QStringList{"+1.25", "+2.5", "-1", "-"}
                                           << QStringList{"1.25", "3.75", "1.25", ""} << QStringList{};
        // Whole units: each 0.4 is listed as "0". The total 0.8 shows as "1", and deleting both
        // rows takes off 0 each time, so "1" stays.
        QTest::newRow("2014 whole units") << Edition::Y2014 << QStringList{"+0.4", "+0.4", "-1", "-"}
                                          << QStringList{"0", "1", "1", "1"} << QStringList{};
        // Listed amounts are rounded separately: 2.5 shows "3" and 1234.49 shows "1234". The total
        // 1236.99 shows "1237".
        QTest::newRow("2014 listed as typed, rounded")
            << Edition::Y2014 << QStringList{"+2.5", "+1234.49"} << QStringList{"3", "1237"}
            << QStringList{"3", "1234"};
    }
    void runningTotal()
    {
        QFETCH(Edition, edition);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, label6);
        QFETCH(QStringList, listed);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        for (int i = 0; i < steps.size(); ++i) {
            const QString step = steps[i];
            if (step.startsWith('+')) {
                AddPayment(w, QStringLiteral("05.03.2013"), step.mid(1));
            } else if (step == QStringLiteral("-")) {
                // Clearing the selection tests the no-row path. With a single row left it deletes
                // that row, as deletionSelection shows.
                w.ListViewSUM->clearSelection();
                w.Button5->click();
            } else {
                // "-<n>" selects row n, counted from 0, before deleting.
                w.ListViewSUM->selectRow(step.mid(1).toInt());
                w.Button5->click();
            }
            QVERIFY2(w.Label6->text() == label6[i], qPrintable(step + " -> " + w.Label6->text()));
        }
        QStringList amounts;
        for (int row = 0; row < Rows(w.ListViewSUM); ++row)
            amounts << CellText(w.ListViewSUM, row, 1);
        QCOMPARE(amounts, listed);
        QCOMPARE(Columns(w.ListViewSUM), edition == Edition::Current ? 3 : 2);
        // The delete button is enabled exactly when payments remain.
        QCOMPARE(w.Button5->isEnabled(), !listed.isEmpty());
    }

    void deletionSelection()
    {
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        // Four payments of 1 to 4, listed as rows 0 to 3.
        for (const char* amount : {"1", "2", "3", "4"})
            AddPayment(w, QStringLiteral("05.03.2013"), QString::fromLatin1(amount));

        // A middle row: the row that moves into its place is selected.
        w.ListViewSUM->selectRow(1);
        w.Button5->click();
        QCOMPARE(Rows(w.ListViewSUM), 3);
        QCOMPARE(SelectedRow(w.ListViewSUM), 1);
        QCOMPARE(CellText(w.ListViewSUM, 1, 1), QStringLiteral("3.00"));
        QCOMPARE(QApplication::focusWidget(), w.ListViewSUM);

        // The last row: the new last row is selected.
        w.ListViewSUM->selectRow(2);
        w.Button5->click();
        QCOMPARE(SelectedRow(w.ListViewSUM), 1);
        QCOMPARE(w.Label6->text(), QStringLiteral("4.00"));

        // Two rows, none selected: the message, nothing deleted.
        w.ListViewSUM->clearSelection();
        {
            MessageRecorder messages;
            w.Button5->click();
            QCOMPARE(messages.texts, QStringList{kChoosePayment});
        }
        QCOMPARE(Rows(w.ListViewSUM), 2);
        QCOMPARE(w.Label6->text(), QStringLiteral("4.00"));

        // One row, none selected: it goes; the focus moves to "Добавить".
        w.ListViewSUM->selectRow(0);
        w.Button5->click();
        w.ListViewSUM->clearSelection();
        w.Button5->click();
        QCOMPARE(Rows(w.ListViewSUM), 0);
        QVERIFY(w.Label6->text().isEmpty());
        QVERIFY(!w.Button5->isEnabled());
        // Polled, since the focus move to "Добавить" need not have happened by the time click()
        // returns.
        QTRY_COMPARE(QApplication::focusWidget(), w.Button4);

        // An empty list (the button is disabled then; the handler itself still refuses).
        MessageRecorder messages;
        // The slot is called directly, bypassing the disabled button, to reach its own guard for
        // an empty list.
        w.Button5Click();
        QCOMPARE(messages.texts, QStringList{kChoosePayment});
    }

    // A failure with no message of its own goes to the program's message dialog: a listed amount
    // that no longer reads once the decimal separator has changed. Nothing is deleted then.
    void failureIsReportedInTheMessageDialog()
    {
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("10"));
        // The separator is changed after "10.00" was listed with a dot. The deletion then fails to
        // parse the listed amount and reports the error.
        tolv::ProcessFormats().DecimalSeparator = ',';
        QString title;
        QString text;
        QStringList buttons;
        OnNextModal report([&](QWidget* dialog) {
            title = dialog->windowTitle();
            text = tolv::testing::MessageText(dialog);
            for (const QPushButton* button : dialog->findChildren<QPushButton*>())
                buttons << button->text();
            tolv::testing::CloseModal(dialog);
        });
        w.Button5->click();
        // The report appeared as a modal dialog and was handled.
        QVERIFY(report.done());
        QCOMPARE(title, QStringLiteral("Ошибка"));
        QCOMPARE(text, QStringLiteral(
                           "Возникла непредвиденная ошибка: '10.00' is not a valid floating point value"));
        QCOMPARE(buttons, QStringList{QStringLiteral("Продолжить")});
        QVERIFY(tolv::testing::WaitUntilActive(&w));
        QCOMPARE(Rows(w.ListViewSUM), 1);
        QCOMPARE(w.TotalPaid(), 10.0);
        QCOMPARE(w.Label6->text(), QStringLiteral("10.00"));
        QVERIFY(w.Button5->isEnabled());
    }

    // The window's own focus moves look and act like moves by the keyboard: a button shows its
    // focus frame, a field comes with its whole text selected so that typing replaces it.
    void focusMovesShowLikeKeyboardMoves_data() { EditionRows(); }
    void focusMovesShowLikeKeyboardMoves()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        // At start-up the field has focus, but no move has happened yet to make it show keyboard
        // focus.
        QVERIFY(!ShowsKeyboardFocus(w.DateEdit1));  // nothing moved yet

        w.LabeledEdit2->setText(QStringLiteral("500"));
        // Return moves on to the amount with its text selected, so typing "1000" replaces "500"
        // instead of appending.
        QTest::keyClick(w.DateEdit1, Qt::Key_Return);
        QVERIFY(WholeTextSelected(w.LabeledEdit2));
        QVERIFY(ShowsKeyboardFocus(w.LabeledEdit2));
        QTest::keyClicks(w.LabeledEdit2, QStringLiteral("1000"));
        QCOMPARE(w.LabeledEdit2->text(), QStringLiteral("1000"));
        QTest::keyClick(w.LabeledEdit2, Qt::Key_Return);
        QVERIFY(WholeTextSelected(w.DateEdit2));
        // Digits fill the date mask in order, giving "31.03.2013".
        QTest::keyClicks(w.DateEdit2, QStringLiteral("31032013"));
        QCOMPARE(w.DateEdit2->text(), QStringLiteral("31.03.2013"));

        // Adding: the list takes the focus; deleting the last payment: "Добавить" takes it.
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("10"));
        QVERIFY(ShowsKeyboardFocus(w.ListViewSUM));
        AddPayment(w, QStringLiteral("06.03.2013"), QStringLiteral("20"));
        // The click deletes the selected, last-added row, and the list keeps a visible focus.
        // Deleting the last row passes focus to "Добавить".
        QTest::mouseClick(w.Button5, Qt::LeftButton);
        QVERIFY(ShowsKeyboardFocus(w.ListViewSUM));
        QTest::mouseClick(w.Button5, Qt::LeftButton);
        QCOMPARE(Rows(w.ListViewSUM), 0);
        QVERIFY(ShowsKeyboardFocus(w.Button4));
        // ... and a second Enter there opens the dialog again.
        OnNextModal cancelPayment([](QWidget* dialog) { tolv::testing::CloseModal(dialog); });
        QTest::keyClick(w.Button4, Qt::Key_Return);
        QVERIFY(cancelPayment.done());
    }

    // A payment that would take the running total out of the double range is refused in the
    // dialog with the amount message; the total never shows INF or NAN, on any road.
    void totalStaysANumber_data() { EditionRows(); }
    void totalStaysANumber()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        // Both the label text and the stored total are checked, so an infinite value can't hide
        // behind any formatting.
        const auto honest = [&w] {
            const QString text = w.Label6->text();
            return !text.contains(QStringLiteral("INF"), Qt::CaseInsensitive) &&
                   !text.contains(QStringLiteral("NAN"), Qt::CaseInsensitive) && std::isfinite(w.TotalPaid());
        };
        // 1e308 is close to the largest double, about 1.8e308. A second 1e308 would overflow the
        // total.
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("1e308"));
        QVERIFY(honest());
        const QString one = w.Label6->text();
        // Printed in fixed notation, with all its integer digits.
        QVERIFY(one.startsWith(QStringLiteral("1000000000000000")));

        // The second 1e308: refused inside the dialog, which stays open until cancelled.
        QStringList refused;
        bool stayedOpen = false;
        bool focusOnAmount = false;
        OnNextModal tryAgain([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormSUM*>(modal);
            QVERIFY(dialog);
            const tolv::testing::PaymentDialogControls controls(dialog);
            controls.DateEdit1->setText(QStringLiteral("06.03.2013"));
            controls.Edit1->setText(QStringLiteral("1e308"));
            {
                MessageRecorder messages;
                controls.Button2->click();
                refused = messages.texts;
            }
            stayedOpen = dialog->isVisible();
            // The refusal must put focus back on the amount field; qWaitFor allows for a deferred
            // move.
            focusOnAmount = QTest::qWaitFor([&] { return QApplication::focusWidget() == controls.Edit1; });
            controls.Button1->click();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QVERIFY(tryAgain.done());
        QVERIFY(tolv::testing::WaitUntilActive(&w));
        QCOMPARE(refused, QStringList{QString::fromUtf8(tolv::kPaymentAmountMessage)});
        QVERIFY(stayedOpen);
        QVERIFY(focusOnAmount);
        QCOMPARE(Rows(w.ListViewSUM), 1);
        QCOMPARE(w.Label6->text(), one);
        QCOMPARE(w.TotalPaid(), 1e308);

        // What still fits is taken; deleting every row leaves at most the remainder of double
        // arithmetic, as a number.
        AddPayment(w, QStringLiteral("07.03.2013"), QStringLiteral("7e307"));
        QVERIFY(honest());
        // 1e308 + 7e307 = 1.7e308 still fits, so it is accepted.
        QCOMPARE(w.TotalPaid(), 1.7e308);
        // 309 integer digits, plus ".00" in the current edition, giving 312. The 2014 edition
        // shows no decimals.
        QCOMPARE(w.Label6->text().size(), edition == Edition::Current ? 312 : 309);  // 309 integer digits
        while (Rows(w.ListViewSUM) > 0) {
            w.ListViewSUM->selectRow(0);
            w.Button5->click();
            QVERIFY(honest());
        }
        // Subtracting the listed, rounded texts may leave a remainder. It must stay a finite
        // number far below the amounts involved.
        QVERIFY(std::fabs(w.TotalPaid()) < 1e293);
    }

    // A wide total keeps its right edge and grows leftwards until its text fits, its caption
    // moving along; back to a short text, it is back to its own width.
    void wideTotalsAreShownWhole_data() { EditionRows(); }
    void wideTotalsAreShownWhole()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        const QRect label6 = w.Label6->geometry();
        const QRect label4 = w.Label4->geometry();
        const QRect label7 = w.Label7->geometry();
        const QRect label8 = w.Label8->geometry();

        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("99999999999999999e10"));
        // 99999999999999999 rounds to 1e17 as a double, so the amount is 1e27: 28 digits. The
        // current edition adds ".00", giving 31.
        QCOMPARE(w.Label6->text().size(), edition == Edition::Current ? 31 : 28);  // 28 integer digits
        CheckTotalShown(w.Label6, w.Label4, label6.right(), label6.width());
        QVERIFY(w.Label6->width() > label6.width());

        w.DateEdit1->setText(QStringLiteral("01.01.2012"));
        // A huge obligation makes the result total Label7 wide as well.
        w.LabeledEdit2->setText(QStringLiteral("9999999999999999e10"));
        w.DateEdit2->setText(QStringLiteral("31.12.2013"));
        MessageRecorder messages;
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
        QVERIFY(w.Label7->text().size() >= 25);
        CheckTotalShown(w.Label7, w.Label8, label7.right(), label7.width());
        QVERIFY(w.Label7->width() > label7.width());

        // Short texts again: both labels and captions are back where they were.
        w.ListViewSUM->selectRow(0);
        w.Button5->click();
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("5"));
        w.LabeledEdit2->setText(QStringLiteral("1000"));
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(w.Label6->geometry(), label6);
        QCOMPARE(w.Label4->geometry(), label4);
        QCOMPARE(w.Label7->geometry(), label7);
        QCOMPARE(w.Label8->geometry(), label8);
    }

    // Wider than the room in front of it: the label stops at the column's left edge and
    // keeps the whole number in its tool tip.
    void totalWiderThanTheWindow()
    {
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("9e99"));
        // 9e99 has 100 integer digits plus ".00", giving 103 characters.
        QCOMPARE(w.Label6->text().size(), 103);
        QCOMPARE(w.Label6->toolTip(), w.Label6->text());
        // The caption stops at the left edge of the input column. The label stays to its right and
        // keeps the full number in its tool tip.
        QVERIFY(w.Label4->x() >= w.DateEdit1->x());
        QVERIFY(w.Label4->geometry().right() < w.Label6->x());
        w.Button5->click();
        // Once the total is gone, so is its tool tip.
        QVERIFY(w.Label6->toolTip().isEmpty());
    }

    // Wide numbers in the lists are never cut: the column grows to its widest cell, and goes
    // back to its own width once the texts fit again.
    void listCellsShowNumbersWhole_data() { EditionRows(); }
    void listCellsShowNumbersWhole()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        const auto widths = [](const QTableView* view) {
            QList<int> result;
            for (int column = 0; column < Columns(view); ++column)
                result << view->columnWidth(column);
            return result;
        };
        const QList<int> paymentWidths = widths(w.ListViewSUM);
        const QList<int> resultWidths = widths(w.ListViewTOLV);

        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("99999999999999999e10"));
        CheckCellsWhole(w.ListViewSUM);
        // The amount column grew to fit 1e27.
        QVERIFY(w.ListViewSUM->columnWidth(1) > paymentWidths[1]);

        w.DateEdit1->setText(QStringLiteral("01.01.2012"));
        w.LabeledEdit2->setText(QStringLiteral("999999999999999999e10"));
        w.DateEdit2->setText(QStringLiteral("31.12.2013"));
        MessageRecorder messages;
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
        QVERIFY(Rows(w.ListViewTOLV) > 1);
        CheckCellsWhole(w.ListViewTOLV);
        if (edition == Edition::Current)  // 20 digits and two decimals do not fit 150 px
            QVERIFY(w.ListViewTOLV->columnWidth(4) > resultWidths[4]);

        w.ListViewSUM->selectRow(0);
        w.Button5->click();
        // With the wide payment gone, every column is back to its design width.
        QCOMPARE(widths(w.ListViewSUM), paymentWidths);
        w.LabeledEdit2->setText(QStringLiteral("1000"));
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(widths(w.ListViewTOLV), resultWidths);
    }

    // A column keeps following its widest cell as rows come and go: when the row with the
    // widest number goes, the column takes the width of the widest one left, and its own width
    // once every text fits it.
    void columnWidthsFollowRowsComingAndGoing_data() { EditionRows(); }
    void columnWidthsFollowRowsComingAndGoing()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        QTableView* const list = w.ListViewSUM;
        const QList<int> own = Widths(list);

        const QString widest = QStringLiteral("99999999999999999e10");
        const QString wide = QStringLiteral("999999999999999e10");
        for (const QString& amount :
             {QStringLiteral("1"), widest, QStringLiteral("12"), wide, widest, QStringLiteral("5")}) {
            AddPayment(w, QStringLiteral("05.03.2013"), amount);
            QCOMPARE(Widths(list), FittedWidths(list, own));
        }
        const int widestWidth = list->columnWidth(1);
        QVERIFY(widestWidth > own[1]);

        const auto remove = [&](int row) {
            list->selectRow(row);
            w.Button5->click();
            QCOMPARE(Widths(list), FittedWidths(list, own));
        };
        remove(1);  // one of the two widest: the other still needs the width
        QCOMPARE(list->columnWidth(1), widestWidth);
        remove(3);  // the other one
        QVERIFY(list->columnWidth(1) < widestWidth);
        QVERIFY(list->columnWidth(1) > own[1]);
        // Only small amounts are left, so every column returns to its own width.
        remove(2);  // the wide one
        QCOMPARE(Widths(list), own);
        remove(0);
        remove(0);
        remove(0);
        QCOMPARE(Rows(list), 0);
        QCOMPARE(Widths(list), own);

        // The result table likewise, from one calculation to the next.
        QTableView* const results = w.ListViewTOLV;
        const QList<int> resultOwn = Widths(results);
        w.DateEdit1->setText(QStringLiteral("01.01.2012"));
        w.DateEdit2->setText(QStringLiteral("31.12.2013"));
        MessageRecorder messages;
        // Huge, small, medium and small obligations in turn. Each run's widths are re-measured
        // from that run's rows alone, and the last, small run ends at the design widths.
        for (const char* obligation : {"999999999999999999e10", "1000", "99999999999999e10", "1"}) {
            w.LabeledEdit2->setText(QString::fromLatin1(obligation));
            w.Button3->click();
            QCOMPARE(messages.texts, QStringList());
            QVERIFY(Rows(results) > 1);
            QCOMPARE(Widths(results), FittedWidths(results, resultOwn));
        }
        QCOMPARE(Widths(results), resultOwn);
    }

    // A column the caption fitting widened for its title (a larger font than the windows were
    // laid out for) keeps that width as rows come and go, so the title is never cut again.
    void fittedTitlesStayWhole_data() { EditionRows(); }
    void fittedTitlesStayWhole()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        const auto checkTitles = [](const QTableView* view) {
            const QHeaderView* titles = view->horizontalHeader();
            for (int column = 0; column < Columns(view); ++column)
                QVERIFY2(titles->sectionSize(column) >= titles->sectionSizeHint(column),
                         qPrintable(QStringLiteral("%1, column %2: %3 px for a title of %4 px")
                                        .arg(view->objectName())
                                        .arg(column)
                                        .arg(titles->sectionSize(column))
                                        .arg(titles->sectionSizeHint(column))));
        };
        for (QTableView* view : {w.ListViewSUM, w.ListViewTOLV}) {
            QFont larger = view->horizontalHeader()->font();
            // The header font is doubled in size, or set to 24 px when it was given in points and
            // pixelSize() is -1. This forces titles wider than their design columns.
            larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() * 2 : 24);
            view->horizontalHeader()->setFont(larger);
        }
        // Caption fitting widens the header sections to their titles; later row changes must not
        // shrink them back.
        FitCaptions(&w);
        checkTitles(w.ListViewSUM);
        checkTitles(w.ListViewTOLV);

        AddPayment(w, QStringLiteral("05.03.2013"), QStringLiteral("10"));
        checkTitles(w.ListViewSUM);
        w.DateEdit1->setText(QStringLiteral("01.01.2013"));
        w.LabeledEdit2->setText(QStringLiteral("1000"));
        w.DateEdit2->setText(QStringLiteral("31.03.2013"));
        MessageRecorder messages;
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
        checkTitles(w.ListViewTOLV);
        w.ListViewSUM->selectRow(0);
        w.Button5->click();
        checkTitles(w.ListViewSUM);
    }

    // Both lists scroll by whole rows: wherever they stand, the end of the list included, the top
    // row shows whole under the column header, and the row just added is in view whole.
    void listsScrollByRows_data() { EditionRows(); }
    void listsScrollByRows()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        for (const QTableView* view : {w.ListViewSUM, w.ListViewTOLV})
            QCOMPARE(view->verticalScrollMode(), QAbstractItemView::ScrollPerItem);

        const QDate firstPayment(2013, 2, 10);
        // Twelve payments, 20 days apart, are enough to need scrolling. Each new row must be fully
        // visible as soon as it is added.
        for (int row = 0; row < 12; ++row) {
            AddPayment(w, firstPayment.addDays(20 * row).toString(QStringLiteral("dd.MM.yyyy")),
                       QStringLiteral("10"));
            CheckTopRowWhole(w.ListViewSUM);
            QVERIFY(RowShownWhole(w.ListViewSUM, row));
        }
        QVERIFY(w.ListViewSUM->verticalScrollBar()->maximum() > 0);

        Calculate(w, QStringLiteral("01.02.2013"), QStringLiteral("100000"), QStringLiteral("31.12.2013"));
        // Polled, since the result list's scroll range may be updated after the click returns.
        QTRY_VERIFY(w.ListViewTOLV->verticalScrollBar()->maximum() > 0);

        for (QTableView* view : {w.ListViewSUM, w.ListViewTOLV}) {
            const int last = Rows(view) - 1;
            QScrollBar* bar = view->verticalScrollBar();
            // Each position of the scroll bar is a row, the end one included.
            for (int value = bar->minimum(); value <= bar->maximum(); ++value) {
                bar->setValue(value);
                QCOMPARE(view->rowAt(0), value);
                CheckTopRowWhole(view);
            }
            QVERIFY(RowShownWhole(view, last));

            view->setFocus();
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            CheckTopRowWhole(view);
            QVERIFY(RowShownWhole(view, last));
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(bar->value(), 0);
            QTest::keyClick(view, Qt::Key_PageDown);
            CheckTopRowWhole(view);
            QTest::keyClick(view, Qt::Key_PageDown);
            CheckTopRowWhole(view);
            QTest::keyClick(view, Qt::Key_PageUp);
            CheckTopRowWhole(view);
            // One notch up, then five down, which is more than enough to reach the bottom. The
            // view must still stop at a whole row, at its maximum.
            Wheel(view, 1);
            CheckTopRowWhole(view);
            Wheel(view, -5);
            CheckTopRowWhole(view);
            QCOMPARE(bar->value(), bar->maximum());
            view->scrollToTop();
            view->scrollToBottom();
            CheckTopRowWhole(view);
            QVERIFY(RowShownWhole(view, last));
        }
    }

    // A run that replaces the result table shows its first period at the top with no row
    // selected, whatever the previous table showed; a run that stops leaves the table as it is,
    // scroll position and selection included.
    void newResultStartsAtItsFirstPeriod_data() { EditionRows(); }
    void newResultStartsAtItsFirstPeriod()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        QTableView* const view = w.ListViewTOLV;
        QScrollBar* const bar = view->verticalScrollBar();
        // Payments enough for more periods than the table shows at once.
        AddPayments(w, QDate(2012, 2, 10), 8, 60);
        Calculate(w, QStringLiteral("01.01.2012"), QStringLiteral("1000"), QStringLiteral("31.12.2013"));
        QTRY_VERIFY(bar->maximum() > 0);
        const QStringList firstPeriod = RowTexts(view, 0);

        view->setFocus();
        // Select a row and scroll away from the top, so the next run has something to reset.
        QTest::keyClick(view, Qt::Key_Down);
        Wheel(view, -1);
        QVERIFY(bar->value() > 0);
        QVERIFY(SelectedRow(view) >= 0);

        // A new obligation amount gives a new table. It must show its first period at the top,
        // with no current or selected row.
        Calculate(w, QStringLiteral("01.01.2012"), QStringLiteral("2000"), QStringLiteral("31.12.2013"));
        QCOMPARE(RowTexts(view, 0).at(0), firstPeriod.at(0));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(view->rowAt(0), 0);
        CheckTopRowWhole(view);
        QCOMPARE(SelectedRow(view), -1);
        QVERIFY(!view->currentIndex().isValid());

        // A stopped run: the table stays where the user left it.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        Wheel(view, -1);
        const int scrolled = bar->value();
        const int selected = SelectedRow(view);
        QVERIFY(scrolled > 0);
        QVERIFY(selected >= 0);
        // An empty start date makes the run stop with one message. The table, scroll position and
        // selection must stay as they were.
        w.DateEdit1->setText(QString());
        MessageRecorder messages;
        w.Button3->click();
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(SelectedRow(view), selected);
        QCOMPARE(RowTexts(view, 0).at(0), firstPeriod.at(0));
    }

    // Home and End select the first and the last row of either list and bring it into view, as
    // Ctrl+Home and Ctrl+End do; Page Up and Page Down keep moving by a page.
    void homeAndEndInTheLists_data() { EditionRows(); }
    void homeAndEndInTheLists()
    {
        QFETCH(Edition, edition);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());
        AddPayments(w, QDate(2013, 2, 10), 12, 20);
        Calculate(w, QStringLiteral("01.02.2013"), QStringLiteral("100000"), QStringLiteral("31.12.2013"));

        for (QTableView* view : {w.ListViewSUM, w.ListViewTOLV}) {
            const int last = view->model()->rowCount() - 1;
            QScrollBar* const bar = view->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            view->setFocus();
            // The same checks run for plain Home and End and for their Ctrl variants.
            for (const Qt::KeyboardModifiers modifiers :
                 {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
                const QString keys = QStringLiteral("%1, %2").arg(view->objectName()).arg(int(modifiers));
                QTest::keyClick(view, Qt::Key_End, modifiers);
                QVERIFY2(SelectedRow(view) == last, qPrintable(keys));
                QVERIFY2(RowShownWhole(view, last), qPrintable(keys));
                CheckTopRowWhole(view);
                QTest::keyClick(view, Qt::Key_Home, modifiers);
                QVERIFY2(SelectedRow(view) == 0, qPrintable(keys));
                QVERIFY2(bar->value() == 0, qPrintable(keys));
            }
            QTest::keyClick(view, Qt::Key_PageDown);
            // Page Down selects a row one page on, which must lie strictly inside the list and be
            // fully visible.
            const int page = SelectedRow(view);
            QVERIFY(page > 0 && page < last);
            QVERIFY(RowShownWhole(view, page));
            QTest::keyClick(view, Qt::Key_PageUp);
            QCOMPARE(SelectedRow(view), 0);
            QCOMPARE(bar->value(), 0);
        }
    }

    void keys()
    {
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        QTest::keyClick(w.DateEdit1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.LabeledEdit2);
        // A comma typed into the amount is entered as a dot.
        QTest::keyClicks(w.LabeledEdit2, QStringLiteral("1000,5"));
        QCOMPARE(w.LabeledEdit2->text(), QStringLiteral("1000.5"));
        // "1000.5" plus 18 more digits would make 24 characters. The field stops at its maximum
        // length of 20.
        QTest::keyClicks(w.LabeledEdit2, QStringLiteral("123456789012345678"));
        QCOMPARE(w.LabeledEdit2->text().size(), 20);
        QTest::keyClick(w.LabeledEdit2, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), w.DateEdit2);
        // Return in the calculation date neither moves on nor opens a dialog.
        QTest::keyClick(w.DateEdit2, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.DateEdit2);
        QVERIFY(!QApplication::activeModalWidget());

        // Enter on a focused button presses it.
        w.Button4->setFocus();
        OnNextModal cancelPayment([](QWidget* dialog) { tolv::testing::CloseModal(dialog); });
        QTest::keyClick(w.Button4, Qt::Key_Return);
        QVERIFY(cancelPayment.done());
        QVERIFY(tolv::testing::WaitUntilActive(&w));

        // The key handlers look at the key alone, whatever modifiers are held.
        w.DateEdit1->setFocus();
        QTest::keyClick(w.DateEdit1, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.LabeledEdit2);
        QTest::keyClick(w.LabeledEdit2, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.DateEdit2);

        // Esc presses "Выход" from any control and ends the program.
        w.LabeledEdit2->setFocus();
        QTest::keyClick(w.LabeledEdit2, Qt::Key_Escape);
        // Esc here ends the program, so the main window is hidden.
        QVERIFY(!w.isVisible());
    }

    // The rate and help windows come and go without touching the inputs, the payments, the
    // results or the totals; the rate window shows the table unfiltered, on the record where
    // the last rate query left it, and a browse there does not change the next result.
    void otherWindowsLeaveEverythingAsItWas()
    {
        ProgramFolder folder;
        TMainForm& w = Start(Edition::Current, folder.program());
        w.DateEdit1->setText(QStringLiteral("01.02.2013"));
        w.LabeledEdit2->setText(QStringLiteral("1000"));
        w.DateEdit2->setText(QStringLiteral("31.03.2013"));
        AddPayment(w, QStringLiteral("10.03.2013"), QStringLiteral("400"));
        MessageRecorder messages;
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());

        const auto snapshot = [&w] {
            QStringList state{w.DateEdit1->text(),
                              w.LabeledEdit2->text(),
                              w.DateEdit2->text(),
                              w.Label6->text(),
                              w.Label7->text(),
                              QString::number(w.TotalPaid(), 'g', 17),
                              QString::number(w.Button5->isEnabled())};
            for (const QTableView* view : {w.ListViewSUM, w.ListViewTOLV})
                for (int row = 0; row < Rows(view); ++row)
                    state << RowTexts(view, row).join('|');
            return state;
        };
        const QStringList before = snapshot();
        QVERIFY(Rows(w.ListViewTOLV) > 1);

        QVERIFY(w.Dbf1()->Filtered());  // as the last rate query left it
        // The record the last rate query left current; the rate window must open on it.
        const tolv::Date queried = w.Dbf1()->Record(w.Dbf1()->CurrentIndex()).dOn;
        const int filteredCount = w.Dbf1()->RecordCount();
        std::optional<tolv::Date> shown;
        int shownRows = 0;
        bool filteredWhileShown = true;
        {
            OnNextModal browse([&](QWidget* window) {
                auto* grid = window->findChild<tolv::TdbGridnew*>(QStringLiteral("dbGridnew1"));
                QVERIFY(grid);
                const QModelIndexList rows = grid->selectionModel()->selectedRows();
                // The date is read only when exactly one row is selected. With zero or several,
                // `shown` stays empty and the comparison below fails.
                if (rows.size() == 1)
                    shown = w.Dbf1()->Record(rows.first().row()).dOn;
                shownRows = grid->model()->rowCount();
                filteredWhileShown = w.Dbf1()->Filtered();
                // Move to the last record before closing, to show the move persists in the table
                // but doesn't affect the next result.
                QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClick(grid, Qt::Key_Escape);
            });
            w.Button2->click();
            QVERIFY(browse.done());
        }
        QCOMPARE(shown, std::optional<tolv::Date>(queried));
        QCOMPARE(shownRows, w.Dbf1()->RecordCount());
        // Shown unfiltered: more records than the query's filtered view had.
        QVERIFY(shownRows > filteredCount);
        QVERIFY(!filteredWhileShown);
        QVERIFY(!w.Dbf1()->Filtered());
        QCOMPARE(w.Dbf1()->CurrentIndex(), w.Dbf1()->RecordCount() - 1);  // left where the user left it
        {
            OnNextModal closeHelp(
                [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
            w.Button6->click();
            QVERIFY(closeHelp.done());
        }
        QVERIFY(tolv::testing::WaitUntilActive(&w));
        QVERIFY(w.isVisible());  // Esc in those windows stayed there
        QCOMPARE(snapshot(), before);

        // The table's current record has moved, yet a new run gives the same snapshot, so the
        // calculation doesn't depend on where the browse left it.
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(snapshot(), before);
    }

    void calculation_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("total");
        const QString byn = QStringLiteral("933\\BYN");
        // 1000 from the first date, with 400 paid on the thirty-eighth day. The cells fit amount ×
        // rate% × days / 360: 1000 × 30 × 38 / 36000 = 31.67, then 600 × 30 × 4 / 36000 = 2.00,
        // then 600 × 27 × 17 / 36000 = 7.65. Their sum is 41.32.
        QTest::newRow("current")
            << Edition::Current
            << QList<QStringList>{{"    01.02.2013", "10.03.2013", "38", "30.00", "1000.00", "31.67", byn},
                                  {"    11.03.2013", "14.03.2013", "4", "30.00", "600.00", "2.00", byn},
                                  {"    15.03.2013", "31.03.2013", "17", "27.00", "600.00", "7.65", byn}}
            << "41.32";
        // The same periods, with each penalty rounded to whole units: 31.67 → 32, 2 and 7.65 → 8.
        // The total sums these to 42, not 41.
        QTest::newRow("2014")
            << Edition::Y2014
            << QList<QStringList>{{"    01.02.2013", "10.03.2013", "38", "30.00", "1000", "32"},
                                  {"    11.03.2013", "14.03.2013", "4", "30.00", "600", "2"},
                                  {"    15.03.2013", "31.03.2013", "17", "27.00", "600", "8"}}
            << "42";
    }
    void calculation()
    {
        QFETCH(Edition, edition);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, total);
        ProgramFolder folder;
        TMainForm& w = Start(edition, folder.program());

        // The cursor goes to the start of the empty mask so the eight digits fill it from the
        // first position.
        w.DateEdit1->setCursorPosition(0);
        QTest::keyClicks(w.DateEdit1, QStringLiteral("01022013"));
        QTest::keyClick(w.DateEdit1, Qt::Key_Return);
        QTest::keyClicks(w.LabeledEdit2, QStringLiteral("1000"));
        QTest::keyClick(w.LabeledEdit2, Qt::Key_Return);
        // Select today's date so the typed digits replace it.
        w.DateEdit2->selectAll();
        QTest::keyClicks(w.DateEdit2, QStringLiteral("31032013"));
        QCOMPARE(w.DateEdit2->text(), QStringLiteral("31.03.2013"));
        AddPayment(w, QStringLiteral("10.03.2013"), QStringLiteral("400"));

        MessageRecorder messages;
        w.Button3->setFocus();
        // Return on the focused calculation button runs the calculation.
        QTest::keyClick(w.Button3, Qt::Key_Return);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(Rows(w.ListViewTOLV), rows.size());
        for (int row = 0; row < rows.size(); ++row)
            QCOMPARE(RowTexts(w.ListViewTOLV, row), rows[row]);
        QCOMPARE(w.Label7->text(), total);

        // Payments changed afterwards leave the result alone until the next run.
        AddPayment(w, QStringLiteral("20.03.2013"), QStringLiteral("100"));
        QCOMPARE(Rows(w.ListViewTOLV), rows.size());
        QCOMPARE(RowTexts(w.ListViewTOLV, rows.size() - 1), rows.last());
        QCOMPARE(w.Label7->text(), total);
        w.ListViewSUM->selectRow(1);
        w.Button5->click();
        w.ListViewSUM->selectRow(0);
        w.Button5->click();
        QCOMPARE(Rows(w.ListViewTOLV), rows.size());
        QCOMPARE(w.Label7->text(), total);

        // A failing input: its message, and the previous result stays.
        w.DateEdit1->setText(QString());
        w.Button3->click();
        QCOMPARE(messages.texts,
                 QStringList{QStringLiteral("ВНИМАНИЕ: расчет пеней не будет выполнен, т.к. не указана дата "
                                            "возникновения налогового обязательства!")});
        QCOMPARE(Rows(w.ListViewTOLV), rows.size());
        QCOMPARE(RowTexts(w.ListViewTOLV, 0), rows[0]);
        QCOMPARE(w.Label7->text(), total);

        // Without the payment the whole obligation runs to the end.
        w.DateEdit1->setText(QStringLiteral("01.02.2013"));
        w.Button3->click();
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(Rows(w.ListViewTOLV), 2);
        QCOMPARE(RowTexts(w.ListViewTOLV, 1).at(4),
                 edition == Edition::Current ? QStringLiteral("1000.00") : QStringLiteral("1000"));
    }

private:
    TMainForm& Start(Edition edition, const QString& program)
    {
        // Any window left from an earlier Start in the same test is destroyed when this one
        // replaces it.
        window_ = std::make_unique<TMainForm>(edition, program);
        window_->show();
        // QTRY_VERIFY and QVERIFY return from the enclosing function on failure, which can't
        // compile inside a function returning a reference. Each is wrapped in a void lambda.
        [&] { QTRY_VERIFY(window_->Activated() && !QApplication::activeModalWidget()); }();
        // Activation done and no modal left open: only then is the window ready for input.
        [&] { QVERIFY(tolv::testing::WaitUntilActive(window_.get())); }();
        return *window_;
    }

    // Opens the payment dialog with Insert in the focused control and saves a payment.
    void AddPayment(TMainForm& w, const QString& date, const QString& amount)
    {
        bool saved = false;
        // The handler runs once the modal opens. It fills the date and amount and presses the save
        // button; a result of 1 means the dialog accepted the payment.
        OnNextModal savePayment([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormSUM*>(modal);
            QVERIFY(dialog);
            const tolv::testing::PaymentDialogControls controls(dialog);
            controls.DateEdit1->setText(date);
            controls.Edit1->setText(amount);
            controls.Button2->click();
            saved = dialog->result() == 1;
        });
        QWidget* focus = QApplication::focusWidget();
        // Insert is sent to whatever has focus, which must belong to this window, or the dialog
        // would open from the wrong place.
        QVERIFY(focus && focus->window() == &w);
        QTest::keyClick(focus, Qt::Key_Insert);
        // Fails here if Insert opened no dialog, and below if the dialog refused the input.
        QVERIFY2(savePayment.done(), "Insert opened no dialog");
        QVERIFY2(saved, qPrintable(date + " " + amount));
        QVERIFY(tolv::testing::WaitUntilActive(&w));
    }

    // Adds `count` payments of 10, `days` apart from `first` on.
    void AddPayments(TMainForm& w, const QDate& first, int count, int days)
    {
        for (int row = 0; row < count; ++row)
            AddPayment(w, first.addDays(days * row).toString(QStringLiteral("dd.MM.yyyy")),
                       QStringLiteral("10"));
    }

    // Enters the three inputs and calculates; the run shows no message.
    void Calculate(TMainForm& w, const QString& start, const QString& amount, const QString& end)
    {
        w.DateEdit1->setText(start);
        w.LabeledEdit2->setText(amount);
        w.DateEdit2->setText(end);
        MessageRecorder messages;
        w.Button3->click();
        QCOMPARE(messages.texts, QStringList());
    }

    // Optional, so that each test can create it in BeforeEachTest and end it in AfterEachTest.
    std::optional<tolv::ScopedFormats> formats_;
    // Owns the window under test for one test only; AfterEachTest releases it.
    std::unique_ptr<TMainForm> window_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
