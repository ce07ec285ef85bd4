// The date field: the text the calculation reads, typing into the mask, the calendar.
#include <QDate>
#include <QLocale>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>

#include "active_window.h"
#include "calculator/date_edit.h"
#include "gui_test_support.h"
#include "modal_watchdog.h"

using tolv::DateEdit;

class DateEditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        const QString stray = watchdog_.take();
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
    }

    void emptyFieldReadsBlankMask()
    {
        DateEdit field;
        QCOMPARE(field.text(), QStringLiteral("  .  .    "));
        field.setText(QStringLiteral("05.03.2013"));
        QCOMPARE(field.text(), QStringLiteral("05.03.2013"));
        field.setText(QString());
        QCOMPARE(field.text(), QStringLiteral("  .  .    "));
    }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full date") << "05032013" << "05.03.2013";
        QTest::newRow("day only") << "5" << "5 .  .    ";
        QTest::newRow("two-digit year") << "050313" << "05.03.13  ";
        QTest::newRow("letters refused") << "ab05x03y2013" << "05.03.2013";
        QTest::newRow("nothing typed") << "" << "  .  .    ";
    }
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

    void calendarWritesChosenDay()
    {
        DateEdit field;
        field.setText(QStringLiteral("10.03.2013"));
        field.show();
        QVERIFY(tolv::testing::WaitUntilActive(&field));
        QString title;
        QDate start;
        tolv::testing::OnNextModal chooseDay([&](QWidget* dialog) {
            title = dialog->windowTitle();
            auto* calendar = dialog->findChild<QCalendarWidget*>();
            QVERIFY(calendar);
            start = calendar->selectedDate();
            calendar->setSelectedDate(QDate(2013, 4, 7));
            static_cast<QDialog*>(dialog)->accept();
        });
        field.calendarButton()->click();
        QCOMPARE(title, QStringLiteral("Выберите дату"));
        QCOMPARE(start, QDate(2013, 3, 10));
        QCOMPARE(field.text(), QStringLiteral("07.04.2013"));
    }

    void calendarCancelledKeepsText()
    {
        DateEdit field;
        field.setText(QStringLiteral("1 .02.2013"));
        field.setDefaultToday(true);
        QDate start;
        tolv::testing::OnNextModal cancelCalendar([&](QWidget* dialog) {
            start = dialog->findChild<QCalendarWidget*>()->selectedDate();
            static_cast<QDialog*>(dialog)->reject();
        });
        QVERIFY(!field.OpenCalendar());
        QCOMPARE(start, QDate::currentDate());
        QCOMPARE(field.text(), QStringLiteral("1 .02.2013"));
    }

private:
    tolv::testing::ModalWatchdog watchdog_;
};

QTEST_MAIN(DateEditTest)
#include "date_edit_test.moc"
