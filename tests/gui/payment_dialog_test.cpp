// The payment entry dialog driven as the user drives it: its save check with the messages
// and the focus moves, the amount field's filter and limit, Enter, Esc and the close box.
#include <optional>
#include <string>

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "active_window.h"
#include "calculator/date_edit.h"
#include "calculator/payment_dialog.h"
#include "core/formats.h"
#include "core/payment_check.h"
#include "gui_test_case.h"
#include "gui_test_support.h"
#include "payment_dialog_controls.h"

using tolv::Edition;
using tolv::TFormSUM;
using tolv::testing::MessageRecorder;
using tolv::testing::PaymentDialogControls;
using tolv::testing::ShowsKeyboardFocus;
using tolv::testing::WholeTextSelected;

namespace {

// Converted once from the UTF-8 text the check itself uses, so recorded message texts can be
// compared with it as they stand.
const QString kDateMessage = QString::fromUtf8(tolv::kPaymentDateMessage);
const QString kAmountMessage = QString::fromUtf8(tolv::kPaymentAmountMessage);

// The three outcomes a saveCheck row can expect. A save closes the dialog with result 1 and shows
// no message. A date or amount refusal shows that field's message and leaves the dialog open with
// the focus on the faulty field.
enum class Expect { Saved, DateRefused, AmountRefused };

}  // namespace

// Without this declaration Expect could not be a QTest data column or be read back by QFETCH.
Q_DECLARE_METATYPE(Expect)

class PaymentDialogTest : public tolv::testing::GuiTestCase {
    Q_OBJECT

private:
    // Some tests assign ProcessFormats().DecimalSeparator, so each test runs inside a fresh
    // ScopedFormats, emplaced here and reset after the test.
    void BeforeEachTest() override { formats_.emplace(); }
    void AfterEachTest() override { formats_.reset(); }

private Q_SLOTS:

    // Only the amount caption and its width differ between the editions; every other expected
    // value is shared by both rows.
    void windowAsDeclared_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("amountCaption");
        QTest::addColumn<int>("amountCaptionWidth");
        QTest::newRow("current") << Edition::Current << QStringLiteral("Сумма платежа ( 933\\BYN ):") << 143;
        QTest::newRow("2014") << Edition::Y2014 << QStringLiteral("Сумма платежа ( в бел. рублях ):") << 165;
    }
    // The window's layout is checked pixel by pixel. The amount caption starts at x 62, so with
    // 143 it ends at 205 and with 165 at 227, both left of the amount field at 238.
    void windowAsDeclared()
    {
        QFETCH(Edition, edition);
        QFETCH(QString, amountCaption);
        QFETCH(int, amountCaptionWidth);
        TFormSUM dialog(edition);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        // The focus checks below only make sense once the window is really active, so the test
        // waits for that first.
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("В в е д и т е  информацию об уплаченном платеже"));
        // 178 is the two stacked panels' heights, 137 plus 41, and 458 is their shared width.
        QCOMPARE(dialog.size(), QSize(458, 178));
        QCOMPARE(controls.Label1->text(), QStringLiteral("Дата уплаты:"));
        QCOMPARE(controls.Label2->text(), amountCaption);
        QCOMPARE(controls.Label2->width(), amountCaptionWidth);
        QCOMPARE(controls.Panel1->geometry(), QRect(0, 0, 458, 137));
        QCOMPARE(controls.Panel2->geometry(), QRect(0, 137, 458, 41));
        for (const QFrame* panel : {controls.Panel1, controls.Panel2})
            QCOMPARE(panel->frameStyle(), QFrame::Panel | QFrame::Raised);
        QCOMPARE(controls.Label1->geometry(), QRect(156, 34, 68, 13));
        QCOMPARE(controls.Label2->geometry(), QRect(62, 78, amountCaptionWidth, 13));
        QCOMPARE(controls.Button2->geometry(), QRect(128, 8, 75, 25));
        QCOMPARE(controls.Button1->geometry(), QRect(240, 8, 75, 25));
        QCOMPARE(controls.DateEdit1->geometry(), QRect(240, 30, 141, 21));
        QCOMPARE(controls.Edit1->geometry(), QRect(238, 80, 145, 20));
        QCOMPARE(controls.Button2->text(), QStringLiteral("Сохранить"));
        QCOMPARE(controls.Button1->text(), QStringLiteral("Отменить"));
        // No button is default or auto-default, so Enter reaches the dialog's own key handling
        // instead of pressing a button; the Enter tests below depend on this.
        QVERIFY(!controls.Button1->isDefault() && !controls.Button2->isDefault());
        QVERIFY(!controls.Button1->autoDefault() && !controls.Button2->autoDefault());
        for (const char* name :
             {"Panel1", "Panel2", "Label1", "DateEdit1", "Label2", "Edit1", "Button2", "Button1"})
            QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(name)), name);
        // The date field's empty mask: blanks where day, month and year go, with the two points
        // kept.
        QCOMPARE(controls.DateEdit1->text(), QStringLiteral("  .  .    "));
        QCOMPARE(controls.Edit1->text(), QString());
        // The dialog opens with the date field focused, so typing starts there.
        QCOMPARE(QApplication::focusWidget(), controls.DateEdit1);
        // amountFieldFilterAndLimit types 24 digits and keeps the first 20 because of this limit.
        QCOMPARE(controls.Edit1->maxLength(), 20);
        const QList<QWidget*> fields{controls.DateEdit1, controls.Edit1};
        for (QWidget* field : fields) {
            QCOMPARE(field->font().family(), QStringLiteral("Verdana"));
            QCOMPARE(field->font().pixelSize(), 12);
            QVERIFY(field->font().bold());
            // Both input fields share one look: bold 12-pixel Verdana in dark blue.
            QCOMPARE(field->palette().color(QPalette::Text), QColor(0, 0, 128));
        }
        // A fixed frame without minimise or maximise box, centred on the screen.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // Together with the equal minimum and maximum sizes, this leaves the user no way to resize
        // the window.
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Centred on the available area, which leaves out taskbars, rather than on the whole
        // screen.
        QCOMPARE(dialog.frameGeometry().center(), dialog.screen()->availableGeometry().center());
        // Tab order: date, amount, save, cancel.
        QTest::keyClick(controls.DateEdit1, Qt::Key_Tab);
        // Each Tab is sent to the widget that holds the focus, so the order is checked one hop at
        // a time.
        QCOMPARE(QApplication::focusWidget(), controls.Edit1);
        QTest::keyClick(controls.Edit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), controls.Button2);
        QTest::keyClick(controls.Button2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), controls.Button1);
    }

    // Each row gives the date put into the mask, the amount text, the expected outcome and the
    // date text after the save attempt. The check pads a blank day or month with a zero and widens
    // short years. Refused dates keep their text unchanged. The date is checked first, so "both
    // empty" shows only the date message.
    void saveCheck_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<Expect>("expect");
        QTest::addColumn<QString>("dateAfter");

        // The mask with nothing typed, the same text windowAsDeclared expects on opening.
        const QString empty = QStringLiteral("  .  .    ");
        QTest::newRow("both empty") << empty << "" << Expect::DateRefused << empty;
        QTest::newRow("date empty, amount fine") << empty << "100" << Expect::DateRefused << empty;
        // The blanks in " 5. 3" become zeros, giving 05.03.2013.
        QTest::newRow("blank beside day and month") << " 5. 3.2013"
                                                    << "100" << Expect::Saved << "05.03.2013";
        QTest::newRow("day missing") << "  .03.2013"
                                     << "100" << Expect::DateRefused << "  .03.2013";
        QTest::newRow("month missing") << "05.  .2013"
                                       << "100" << Expect::DateRefused << "05.  .2013";
        QTest::newRow("day 0") << "00.03.2013"
                               << "100" << Expect::DateRefused << "00.03.2013";
        QTest::newRow("month 0") << "05.00.2013"
                                 << "100" << Expect::DateRefused << "05.00.2013";
        QTest::newRow("month 13") << "05.13.2013"
                                  << "100" << Expect::DateRefused << "05.13.2013";
        QTest::newRow("31 April") << "31.04.2013"
                                  << "100" << Expect::DateRefused << "31.04.2013";
        // The leap-year rows: 2012 and 2000 are accepted, while 2013 and 1900 are refused. 1900 is
        // divisible by 4 but is a century not divisible by 400.
        QTest::newRow("29 Feb, common year") << "29.02.2013"
                                             << "100" << Expect::DateRefused << "29.02.2013";
        QTest::newRow("29 Feb 1900") << "29.02.1900"
                                     << "100" << Expect::DateRefused << "29.02.1900";
        QTest::newRow("year 0000") << "01.01.0000"
                                   << "100" << Expect::DateRefused << "01.01.0000";
        QTest::newRow("29 Feb 2012") << "29.02.2012"
                                     << "100" << Expect::Saved << "29.02.2012";
        QTest::newRow("29 Feb 2000") << "29.02.2000"
                                     << "100" << Expect::Saved << "29.02.2000";
        // A two-digit year is widened: 13 becomes 2013.
        QTest::newRow("two-digit year") << "05.03.13  "
                                        << "100" << Expect::Saved << "05.03.2013";
        // A three-digit year is only padded: 201 becomes 0201, not 2201.
        QTest::newRow("three-digit year") << "05.03.201 "
                                          << "100" << Expect::Saved << "05.03.0201";
        // A date as early as 1990 is still saved; no lower bound on the date is enforced.
        QTest::newRow("day before any obligation") << "01.01.1990"
                                                   << "1" << Expect::Saved << "01.01.1990";

        // Amount rows share one valid date, so only the amount decides. Refused: empty, blanks
        // only, every spelling of zero, negatives, letters, inner blanks, two points and values
        // past the double range. Accepted: tiny values, exponent form, blanks around the number, a
        // trailing E and 1e308.
        const QString date = QStringLiteral("05.03.2013");
        QTest::newRow("amount empty") << date << "" << Expect::AmountRefused << date;
        QTest::newRow("amount blanks") << date << "   " << Expect::AmountRefused << date;
        QTest::newRow("amount 0") << date << "0" << Expect::AmountRefused << date;
        QTest::newRow("amount 0.00") << date << "0.00" << Expect::AmountRefused << date;
        QTest::newRow("amount -0") << date << "-0" << Expect::AmountRefused << date;
        QTest::newRow("amount 0e5") << date << "0e5" << Expect::AmountRefused << date;
        QTest::newRow("amount negative") << date << "-5" << Expect::AmountRefused << date;
        QTest::newRow("amount with letters") << date << "12a" << Expect::AmountRefused << date;
        QTest::newRow("amount with inner blank") << date << "1 000" << Expect::AmountRefused << date;
        QTest::newRow("amount two points") << date << "1.2.3" << Expect::AmountRefused << date;
        // 1e400 is beyond the largest double, about 1.8e308, so it is refused like text that
        // cannot be read.
        QTest::newRow("amount beyond double") << date << "1e400" << Expect::AmountRefused << date;
        // The day and month are rewritten even when the amount then fails: the date text ends as
        // 05.03.2013.
        QTest::newRow("date rewritten when amount refused") << " 5. 3.2013"
                                                            << "0" << Expect::AmountRefused << date;
        // Amounts below a hundredth are not refused.
        QTest::newRow("a thousandth") << date << "0.001" << Expect::Saved << date;
        QTest::newRow("exponent form") << date << "1e3" << Expect::Saved << date;
        QTest::newRow("blanks around") << date << "  12.5  " << Expect::Saved << date;
        // A trailing exponent mark with no digits still reads as 7.
        QTest::newRow("bare exponent mark") << date << "7E" << Expect::Saved << date;
        QTest::newRow("largest double range") << date << "1e308" << Expect::Saved << date;
    }
    // Each row's values are set directly and bypass the key filters. The test then tabs from the
    // date field to Save and presses Return there, as a keyboard user would.
    void saveCheck()
    {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(Expect, expect);
        QFETCH(QString, dateAfter);

        TFormSUM dialog(Edition::Current);

        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        controls.DateEdit1->setText(date);
        controls.Edit1->setText(amount);
        // The mask must take the row's text unchanged, otherwise the refused-date rows would test
        // a different text.
        QCOMPARE(controls.DateEdit1->text(), date);

        // Created right before the save, so it holds only the messages this save attempt shows.
        MessageRecorder messages;
        QTest::keyClick(controls.DateEdit1, Qt::Key_Tab);
        QTest::keyClick(controls.Edit1, Qt::Key_Tab);
        // Proves the two Tabs really reached Save before Return is pressed on it.
        QCOMPARE(QApplication::focusWidget(), controls.Button2);
        QTest::keyClick(controls.Button2, Qt::Key_Return);

        QCOMPARE(controls.DateEdit1->text(), dateAfter);
        // The amount text is read, never written back, whatever the outcome.
        QCOMPARE(controls.Edit1->text(), amount);  // never trimmed or reformatted
        switch (expect) {
            case Expect::Saved:
                QCOMPARE(messages.texts, QStringList());
                QCOMPARE(dialog.result(), 1);
                QVERIFY(dialog.isHidden());
                break;
            case Expect::DateRefused:
                QCOMPARE(messages.texts, QStringList{kDateMessage});
                QVERIFY(dialog.isVisible());
                // The dialog's own focus widget is checked, so the result does not depend on
                // whether a message window still holds the application focus.
                QCOMPARE(dialog.focusWidget(), controls.DateEdit1);
                break;
            case Expect::AmountRefused:
                QCOMPARE(messages.texts, QStringList{kAmountMessage});
                QVERIFY(dialog.isVisible());
                QCOMPARE(dialog.focusWidget(), controls.Edit1);
                break;
        }
    }

    // The current edition sets the process decimal separator to a point on every save attempt.
    // Here the date is empty, so the save is refused, and the separator still ends up as '.'.
    void saveSetsPointInCurrentEdition()
    {
        tolv::ProcessFormats().DecimalSeparator = ',';
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        MessageRecorder messages;
        controls.Button2->click();  // refused: empty date
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(tolv::ProcessFormats().DecimalSeparator, '.');
    }

    // In the 2014 edition the separator stays ','. The amount filter turns a typed comma into a
    // point, so "1,5" becomes "1.5", which is then refused. A whole number like "2" needs no
    // separator and is saved.
    void edition2014KeepsRegionalSeparator_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("saved");
        QTest::newRow("fraction refused") << "1,5"
                                          << "1.5" << false;
        QTest::newRow("whole amount saved") << "2"
                                            << "2" << true;
    }
    void edition2014KeepsRegionalSeparator()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, saved);
        // Set before the dialog is built, so the edition is the only thing that could change it.
        tolv::ProcessFormats().DecimalSeparator = ',';
        TFormSUM dialog(Edition::Y2014);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        controls.DateEdit1->setText(QStringLiteral("05.03.2013"));
        // The field gets the focus and keys are typed, because only typing passes through the
        // comma filter; setText would bypass it.
        controls.Edit1->setFocus();
        QTest::keyClicks(controls.Edit1, typed);
        QCOMPARE(controls.Edit1->text(), shown);
        MessageRecorder messages;
        controls.Button2->click();
        QCOMPARE(messages.texts, saved ? QStringList() : QStringList{kAmountMessage});
        QCOMPARE(dialog.result(), saved ? 1 : 0);
        // Unlike saveSetsPointInCurrentEdition, the separator is still ',' after the save attempt.
        QCOMPARE(tolv::ProcessFormats().DecimalSeparator, ',');
    }

    void amountFieldFilterAndLimit()
    {
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        controls.Edit1->setFocus();
        // The comma is replaced in place, and the cursor stays after it at 3, so the next digit
        // follows the point.
        QTest::keyClicks(controls.Edit1, QStringLiteral("12,"));
        QCOMPARE(controls.Edit1->text(), QStringLiteral("12."));
        QCOMPARE(controls.Edit1->cursorPosition(), 3);
        QTest::keyClicks(controls.Edit1, QStringLiteral("5"));
        QCOMPARE(controls.Edit1->text(), QStringLiteral("12.5"));

        controls.Edit1->clear();
        // 24 digits are typed, and the 20-character limit keeps only the first 20.
        QTest::keyClicks(controls.Edit1, QStringLiteral("123456789012345678901234"));
        QCOMPARE(controls.Edit1->text(), QStringLiteral("12345678901234567890"));

        controls.Edit1->clear();
        // Inserted text passes the same filter, so every comma in it becomes a point.
        controls.Edit1->insert(QStringLiteral("1,2,3"));  // a paste
        QCOMPARE(controls.Edit1->text(), QStringLiteral("1.2.3"));
        QCOMPARE(controls.Edit1->cursorPosition(), 2);
    }

    // The whole entry is made by keyboard inside Ask's modal run. Enter in the date field moves to
    // the amount, keypad Enter in the amount moves to Save without saving, and Return on Save
    // saves. Ask then returns the payment as read.
    void enterWalksToSaveAndPressesIt()
    {
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        bool visibleAfterEnterInAmount = false;
        QWidget* focusAfterDateEnter = nullptr;
        // Ask blocks until the dialog closes, so the keystrokes are queued up beforehand and run
        // once the modal dialog is up.
        tolv::testing::OnNextModal typeAndSave([&](QWidget*) {
            // With the cursor at the start, the eight digits fill day, month and year in turn: 10,
            // 03, 2013.
            controls.DateEdit1->setCursorPosition(0);
            QTest::keyClicks(controls.DateEdit1, QStringLiteral("10032013"));
            QTest::keyClick(controls.DateEdit1, Qt::Key_Return);
            focusAfterDateEnter = QApplication::focusWidget();
            QTest::keyClicks(controls.Edit1, QStringLiteral("400"));
            QTest::keyClick(controls.Edit1, Qt::Key_Enter);  // the keypad's Enter
            visibleAfterEnterInAmount = dialog.isVisible();
            // Sent to whatever has the focus, not to Save by name, so the save happens only if the
            // dialog's own focus move landed on Save.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // The optional is empty when the dialog is cancelled (see cancelWays) and holds the date
        // text and amount when it is saved.
        const std::optional<tolv::AcceptedPayment> payment = dialog.Ask();
        QCOMPARE(dialog.result(), 1);
        QVERIFY(payment.has_value());
        QCOMPARE(payment->date, std::string("10.03.2013"));
        QCOMPARE(payment->amount, 400.0);
        QCOMPARE(focusAfterDateEnter, controls.Edit1);
        QVERIFY(visibleAfterEnterInAmount);
        QCOMPARE(controls.DateEdit1->text(), QStringLiteral("10.03.2013"));
        QCOMPARE(controls.Edit1->text(), QStringLiteral("400"));
    }

    // The two key handlers look at the key alone: held modifiers change nothing.
    void enterMovesOnWhateverTheModifiers_data()
    {
        // Key and modifiers are stored as ints and cast back in press, because columns need a type
        // QTest can hold.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
        // A real keypad Enter carries KeypadModifier, so it is included along with Alt.
        QTest::newRow("Alt+keypad Enter") << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier);
    }
    void enterMovesOnWhateverTheModifiers()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        MessageRecorder messages;
        const auto press = [&](QWidget* target) {
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        press(controls.DateEdit1);
        QCOMPARE(QApplication::focusWidget(), controls.Edit1);
        press(controls.Edit1);
        QCOMPARE(QApplication::focusWidget(), controls.Button2);
        QVERIFY(dialog.isVisible());  // two presses from a field, never a save by themselves
        QCOMPARE(messages.texts, QStringList());
    }

    // Each move of the focus made by the dialog looks and acts like a move by the keyboard:
    // the button shows its focus frame, a field comes with its whole text selected.
    void enterShowsWhereTheFocusWent()
    {
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        QVERIFY(!ShowsKeyboardFocus(controls.DateEdit1));  // opened, nothing moved yet
        controls.DateEdit1->setCursorPosition(0);
        QTest::keyClicks(controls.DateEdit1, QStringLiteral("10032013"));
        // The amount is pre-filled with "55". If the whole text is selected after Enter, typing
        // "400" must replace it, rather than give "55400".
        controls.Edit1->setText(QStringLiteral("55"));
        QTest::keyClick(controls.DateEdit1, Qt::Key_Return);
        QVERIFY(WholeTextSelected(controls.Edit1));
        QTest::keyClicks(controls.Edit1, QStringLiteral("400"));
        QCOMPARE(controls.Edit1->text(), QStringLiteral("400"));
        QTest::keyClick(controls.Edit1, Qt::Key_Return);
        QVERIFY(ShowsKeyboardFocus(controls.Button2));
        QVERIFY(dialog.isVisible());
    }

    // After a refused save the faulty field has the focus with its text selected: typing
    // replaces the text rather than adding to it.
    void refusedFieldIsSelectedForRetyping_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("dateAfter");
        QTest::addColumn<QString>("amountAfter");
        // The refused date is fixed by typing eight digits over the selected mask, giving
        // 30.04.2013. The amount stays as set.
        QTest::newRow("date") << "31.04.2013"
                              << "100"
                              << "30042013"
                              << "30.04.2013"
                              << "100";
        QTest::newRow("empty date") << "  .  .    "
                                    << "100"
                                    << "01052013"
                                    << "01.05.2013"
                                    << "100";
        QTest::newRow("amount with letters") << "05.03.2013"
                                             << "abc"
                                             << "12"
                                             << "05.03.2013"
                                             << "12";
        // The retyped "7,5" passes the comma filter and shows as 7.5.
        QTest::newRow("amount zero") << "05.03.2013"
                                     << "0.00"
                                     << "7,5"
                                     << "05.03.2013"
                                     << "7.5";
    }
    // The save is clicked with the mouse, one message appears, and the test waits for the dialog
    // to be active again. The focused field is then checked for selection and focus frame, retyped
    // by keys, and a second click must save.
    void refusedFieldIsSelectedForRetyping()
    {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, retyped);
        QFETCH(QString, dateAfter);
        QFETCH(QString, amountAfter);
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        controls.DateEdit1->setText(date);
        controls.Edit1->setText(amount);
        MessageRecorder messages;
        QTest::mouseClick(controls.Button2, Qt::LeftButton);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        // Which field holds the focus depends on the row; the next check accepts either field.
        auto* field = static_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(field == controls.DateEdit1 || field == controls.Edit1);
        QVERIFY(WholeTextSelected(field));
        QVERIFY(ShowsKeyboardFocus(field));
        QTest::keyClicks(field, retyped);
        QCOMPARE(controls.DateEdit1->text(), dateAfter);
        QCOMPARE(controls.Edit1->text(), amountAfter);

        // Now right: saved.
        QTest::mouseClick(controls.Button2, Qt::LeftButton);
        // Still one message: the second save raised none.
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(dialog.result(), 1);
    }

    // The amount joins the payments total; one that would take it out of the double range
    // is refused like any other wrong amount, in both editions.
    void amountBeyondTheTotalIsRefused_data()
    {
        // Each row sets the running total before the dialog opens and expects a save only while
        // total plus amount stays finite.
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("saved");
        for (Edition edition : {Edition::Current, Edition::Y2014}) {
            const char* name = edition == Edition::Current ? "current" : "2014";
            // 1e308 plus 1e308 is 2e308, past the largest double of about 1.798e308, so it is
            // refused.
            QTest::addRow("%s: 1e308 on 1e308", name) << edition << 1e308 << "1e308" << false;
            // 1e308 plus 7e307 is 1.7e308, still below the largest double, so it is saved.
            QTest::addRow("%s: 7e307 on 1e308", name) << edition << 1e308 << "7e307" << true;
            QTest::addRow("%s: 1e308 on nothing", name) << edition << 0.0 << "1e308" << true;
            // Adding 1 to the largest double rounds back to the largest double, since 1 is far
            // below the gap between doubles there. The sum stays finite, so it is saved.
            QTest::addRow("%s: 1 on the largest", name) << edition << 1.7976931348623157e308 << "1" << true;
            // Near the largest double, neighbouring doubles are about 2^971 ≈ 1.996e292 apart.
            // Adding 2e292 is slightly more than one step, so the sum rounds up to infinity and is
            // refused.
            QTest::addRow("%s: 2e292 on the largest", name)
                << edition << 1.7976931348623157e308 << "2e292" << false;
        }
    }
    void amountBeyondTheTotalIsRefused()
    {
        QFETCH(Edition, edition);
        QFETCH(double, total);
        QFETCH(QString, amount);
        QFETCH(bool, saved);
        TFormSUM dialog(edition);
        const PaymentDialogControls controls(&dialog);
        // Set before showing, so the check sees this total on the first save.
        dialog.SetRunningTotal(total);
        dialog.show();
        QVERIFY(tolv::testing::WaitUntilActive(&dialog));
        controls.DateEdit1->setText(QStringLiteral("05.03.2013"));
        controls.Edit1->setText(amount);
        MessageRecorder messages;
        controls.Button2->click();
        QCOMPARE(messages.texts, saved ? QStringList() : QStringList{kAmountMessage});
        QCOMPARE(dialog.result(), saved ? 1 : 0);
        // The focus returns to the amount field only after events are processed, so the test
        // retries the comparison until it passes.
        if (!saved)
            QTRY_COMPARE(QApplication::focusWidget(), controls.Edit1);
    }

    void cancelWays_data()
    {
        // Each way is an int chosen in the switch below; 3 falls through to default, which closes
        // the window as the close box does.
        QTest::addColumn<int>("way");
        QTest::newRow("Esc in the date field") << 0;
        QTest::newRow("Esc on the save button") << 1;
        QTest::newRow("cancel button") << 2;
        QTest::newRow("close box") << 3;
    }
    void cancelWays()
    {
        QFETCH(int, way);
        TFormSUM dialog(Edition::Current);
        const PaymentDialogControls controls(&dialog);
        MessageRecorder messages;
        // Both fields hold valid values, so if a cancel path saved by mistake, Ask would return a
        // payment and the check below would fail.
        tolv::testing::OnNextModal cancel([&](QWidget*) {
            controls.DateEdit1->setText(QStringLiteral("05.03.2013"));
            controls.Edit1->setText(QStringLiteral("10"));
            switch (way) {
                case 0:
                    QTest::keyClick(controls.DateEdit1, Qt::Key_Escape);
                    break;
                case 1:
                    controls.Button2->setFocus();
                    // Esc cancels even while the Save button has the focus.
                    QTest::keyClick(controls.Button2, Qt::Key_Escape);
                    break;
                case 2:
                    controls.Button1->click();
                    break;
                default:
                    dialog.close();
                    break;
            }
        });
        QVERIFY(!dialog.Ask().has_value());
        // Every way of cancelling sets result 2. A save sets 1, and a refused save leaves 0, as
        // the 2014 and total tests expect.
        QCOMPARE(dialog.result(), 2);
        // Cancelling never shows a message, even with fields that would be valid.
        QCOMPARE(messages.texts, QStringList());
    }

    // The dialog hands back the payment as its check read it: the day rewritten, the amount read
    // once from the text as typed (blanks, exponent and the filtered comma included). A refused
    // save before it leaves nothing behind, and a cancel after a refusal hands back nothing.
    void askHandsBackTheAcceptedPayment_data()
    {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        // Each spelling of the amount is tried in both editions.
        for (const Edition edition : {Edition::Current, Edition::Y2014}) {
            const char* name = edition == Edition::Current ? "current" : "2014";
            QTest::addRow("%s, as typed", name) << edition << "05.03.2013"
                                                << "1234.5" << 1234.5;
            // The returned date is the rewritten 05.03.2013, and the amount is read from "  0.5 "
            // with its blanks.
            QTest::addRow("%s, blanks", name) << edition << " 5. 3.2013"
                                              << "  0.5 " << 0.5;
            QTest::addRow("%s, exponent", name) << edition << "05.03.2013"
                                                << "1e3" << 1000.0;
            // The typed comma is filtered to a point before the amount is read, so 12,5 becomes
            // 12.5.
            QTest::addRow("%s, comma", name) << edition << "05.03.2013"
                                             << "12,5" << 12.5;
            QTest::addRow("%s, a thousandth", name) << edition << "05.03.2013"
                                                    << "0.001" << 0.001;
        }
    }
    void askHandsBackTheAcceptedPayment()
    {
        QFETCH(Edition, edition);
        QFETCH(QString, date);
        QFETCH(QString, typed);
        QFETCH(double, amount);
        // Set to a point first, so the 2014 edition, which keeps the process separator, reads
        // "12.5" the same way the current edition does.
        tolv::ProcessFormats().DecimalSeparator = '.';
        TFormSUM dialog(edition);
        const PaymentDialogControls controls(&dialog);
        MessageRecorder messages;
        tolv::testing::OnNextModal save([&](QWidget*) {
            controls.DateEdit1->setText(date);
            // The first click is refused because the amount is still empty. This accounts for the
            // single amount message recorded below.
            controls.Button2->click();  // refused: no amount yet
            controls.Edit1->setFocus();
            // The amount is typed into the focused field rather than set, so the comma filter
            // applies.
            QTest::keyClicks(controls.Edit1, typed);
            controls.Button2->click();
        });
        const std::optional<tolv::AcceptedPayment> payment = dialog.Ask();
        // The earlier refusal shows exactly one message, and the payment returned is the one from
        // the later accepted save.
        QCOMPARE(messages.texts, QStringList{kAmountMessage});
        QVERIFY(payment.has_value());
        QCOMPARE(payment->date, std::string("05.03.2013"));
        QCOMPARE(payment->amount, amount);

        // A second dialog in the same edition is refused once, then cancelled; Ask must return
        // nothing despite the check that ran.
        TFormSUM cancelled(edition);
        const PaymentDialogControls again(&cancelled);
        tolv::testing::OnNextModal cancel([&](QWidget*) {
            again.DateEdit1->setText(date);
            again.Edit1->setText(typed);
            // Overwritten with "0" so this save is certain to be refused in every row.
            again.Edit1->setText(QStringLiteral("0"));
            again.Button2->click();  // refused
            again.Button1->click();
        });
        QVERIFY(!cancelled.Ask().has_value());
        // Two messages in total, since the same recorder spans both dialogs: one from each
        // dialog's refusal.
        QCOMPARE(messages.texts.size(), 2);
    }

private:
    // Optional, so each test can build and drop its own instance in BeforeEachTest and
    // AfterEachTest.
    std::optional<tolv::ScopedFormats> formats_;
};

// Creates the application object and runs each private slot as a test. The moc include follows
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PaymentDialogTest)
#include "payment_dialog_test.moc"
