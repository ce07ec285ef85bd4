// The date field: the text the calculation reads, typing into the mask, the calendar.
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "active_window.h"
#include "calculator/date_edit.h"
#include "gui_test_case.h"
#include "gui_test_support.h"

using tolv::DateEdit;

class DateEditTest : public tolv::testing::GuiTestCase {
    Q_OBJECT
private Q_SLOTS:
    // The text keeps the mask's blanks and dots. An empty field reads as ten characters: two for
    // the day, two for the month and four for the year. Setting an empty text returns the field to
    // that mask rather than to an empty string.
    void emptyFieldReadsBlankMask()
    {
        DateEdit field;
        QCOMPARE(field.text(), QStringLiteral("  .  .    "));
        field.setText(QStringLiteral("05.03.2013"));
        QCOMPARE(field.text(), QStringLiteral("05.03.2013"));
        field.setText(QString());
        QCOMPARE(field.text(), QStringLiteral("  .  .    "));
    }

    // Keys are typed from position 0 into an empty field. The mask drops non-digits, so
    // "ab05x03y2013" still ends as a full date. Six digits fill the day, the month and the first
    // two places of the year, leaving two blanks.
    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full date") << "05032013"
                                   << "05.03.2013";
        QTest::newRow("day only") << "5"
                                  << "5 .  .    ";
        QTest::newRow("two-digit year") << "050313"
                                        << "05.03.13  ";
        QTest::newRow("letters refused") << "ab05x03y2013"
                                         << "05.03.2013";
        QTest::newRow("nothing typed") << ""
                                       << "  .  .    ";
    }
    // The field is shown and made the active window before keys are sent, so that the typed keys
    // reach it.
    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        DateEdit field;
        field.show();
        QVERIFY(tolv::testing::WaitUntilActive(&field));
        field.setFocus();
        field.setCursorPosition(0);
        QTest::keyClicks(&field, keys);
        QCOMPARE(field.text(), expected);
    }

    // A click never leaves the cursor among the unfilled positions after the last typed digit
    // (all of them in an empty field), where typed digits would be dropped or land in the year;
    // a click onto typed digits, or onto a gap before them, stays where it was made.
    void clickThenType_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("clickAt");  // character position; -1: just left of the button
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        const QString empty = QStringLiteral("  .  .    ");
        QTest::newRow("empty, far right") << empty << -1 << "05032013"
                                          << "05.03.2013";
        QTest::newRow("empty, in the year") << empty << 7 << "05032013"
                                            << "05.03.2013";
        QTest::newRow("empty, in the month") << empty << 4 << "05032013"
                                             << "05.03.2013";
        QTest::newRow("empty, at the start") << empty << 0 << "05032013"
                                             << "05.03.2013";
        QTest::newRow("day typed, far right") << "05.  .    " << -1 << "032013"
                                              << "05.03.2013";
        QTest::newRow("day typed, in the year") << "05.  .    " << 8 << "032013"
                                                << "05.03.2013";
        QTest::newRow("onto the year") << "05.03.2013" << 6 << "2014"
                                       << "05.03.2014";
        QTest::newRow("onto the day") << "05.03.2013" << 0 << "07"
                                      << "07.03.2013";
        QTest::newRow("gap before the year") << " 5.  .2013" << 3 << "03"
                                             << " 5.03.2013";
    }
    void clickThenType()
    {
        QFETCH(QString, before);
        QFETCH(int, clickAt);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        // The other line edit holds the focus first, so the field gets the focus only through the
        // click, as it would from a user.
        QWidget window;
        auto* other = new QLineEdit(&window);
        other->setGeometry(0, 0, 141, 21);
        auto* field = new DateEdit(&window);
        field->setGeometry(0, 30, 141, 21);
        field->setText(before);
        window.show();
        QVERIFY(tolv::testing::WaitUntilActive(&window));
        other->setFocus();

        // The default target is three pixels left of the calendar button at mid-height, to the
        // right of every character of the text.
        QPoint at(field->calendarButton()->x() - 3, field->height() / 2);
        if (clickAt >= 0) {
            // The cursor is moved only to read its rectangle. The click lands one pixel right of
            // that rectangle's centre, and the cursor is then put back at 0, so where it ends
            // depends on the click alone.
            field->setCursorPosition(clickAt);
            at = QPoint(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + 1,
                        field->height() / 2);
            field->setCursorPosition(0);
        }
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, at);
        // The keys that follow go to the focus widget, so the click must have moved the focus into
        // the field.
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, keys);
        QCOMPARE(field->text(), expected);
    }

    void calendarWritesChosenDay()
    {
        DateEdit field;
        field.setText(QStringLiteral("10.03.2013"));
        field.show();
        QVERIFY(tolv::testing::WaitUntilActive(&field));
        QString title;
        QDate start;
        // The watcher is made before the button click that opens the dialog. Its callback stores
        // the title and the starting date, picks 7 April 2013 and accepts.
        tolv::testing::OnNextModal chooseDay([&](QWidget* dialog) {
            title = dialog->windowTitle();
            auto* calendar = dialog->findChild<QCalendarWidget*>();
            QVERIFY(calendar);
            start = calendar->selectedDate();
            calendar->setSelectedDate(QDate(2013, 4, 7));
            static_cast<QDialog*>(dialog)->accept();
        });
        field.calendarButton()->click();
        // These checks rely on click() returning only after the dialog has closed and the callback
        // has run.
        QCOMPARE(title, QStringLiteral("Выберите дату"));
        // The calendar opens on the day written in the field.
        QCOMPARE(start, QDate(2013, 3, 10));
        QCOMPARE(field.text(), QStringLiteral("07.04.2013"));
        // Back in the field with the day selected, as after a move by the keyboard.
        QVERIFY(tolv::testing::WaitUntilActive(&field));
        QVERIFY(tolv::testing::WholeTextSelected(&field));
        // With the whole text selected, eight typed digits replace the date outright.
        QTest::keyClicks(&field, QStringLiteral("08042013"));
        QCOMPARE(field.text(), QStringLiteral("08.04.2013"));
    }

    // "1 .02.2013" has a blank in the day, and the calendar is expected to open on today.
    // Rejecting the dialog makes OpenCalendar return false and leaves the text as it was. The
    // calendar is opened directly here, so the field is never shown.
    void calendarCancelledKeepsText()
    {
        DateEdit field;
        field.setText(QStringLiteral("1 .02.2013"));
        QDate start;
        tolv::testing::OnNextModal cancelCalendar([&](QWidget* dialog) {
            start = dialog->findChild<QCalendarWidget*>()->selectedDate();
            static_cast<QDialog*>(dialog)->reject();
        });
        QVERIFY(!field.OpenCalendar());
        QCOMPARE(start, QDate::currentDate());
        QCOMPARE(field.text(), QStringLiteral("1 .02.2013"));
    }

    // The calendar opens as every other window of the program does: a fixed size without
    // minimise or maximise box, its frame centred on the screen however far from the centre
    // the field's own window stands.
    void calendarIsFixedAndCentred()
    {
        // The field's window is put in the screen's top-left corner, so a dialog centred on that
        // window would not also be centred on the screen.
        QWidget window;
        auto* field = new DateEdit(&window);
        field->setGeometry(10, 10, 141, 21);
        window.resize(200, 60);
        window.move(0, 0);
        window.show();
        QVERIFY(tolv::testing::WaitUntilActive(&window));
        QSize minimum, maximum, size;
        Qt::WindowFlags flags;
        QRect frame, screen;
        bool seen = false;
        tolv::testing::OnNextModal inspect([&](QWidget* dialog) {
            seen = true;
            minimum = dialog->minimumSize();
            maximum = dialog->maximumSize();
            size = dialog->size();
            flags = dialog->windowFlags();
            frame = dialog->frameGeometry();
            screen = dialog->screen()->availableGeometry();
            static_cast<QDialog*>(dialog)->reject();
        });
        field->calendarButton()->click();
        QVERIFY(seen);
        // A fixed size shows as equal minimum and maximum sizes, with the dialog at that size.
        QCOMPARE(minimum, maximum);
        QCOMPARE(size, minimum);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // The whole frame, title bar included, must fit the screen's available area, and its
        // centre must match that area's centre.
        QVERIFY(screen.width() >= frame.width() && screen.height() >= frame.height());
        QCOMPARE(frame.center(), screen.center());
    }

private:
    tolv::testing::ModalWatchdog watchdog_;
};

// QTEST_MAIN supplies main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(DateEditTest)
#include "date_edit_test.moc"
