// The help window: both editions' texts as stored, the ways to close it, and a read-only box.
#include <QApplication>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include "active_window.h"
#include "core/edition.h"
#include "gui_test_case.h"
#include "reference/help_window.h"

using tolv::Edition;
using tolv::TFormHELP;

// Registering Edition as a metatype lets it travel in a QVariant, which QTest::addColumn<Edition>
// and QFETCH need for the data-driven rows below.
Q_DECLARE_METATYPE(tolv::Edition)

namespace {

// The texts as the user must see them, one entry per paragraph.
const QStringList kCurrentLines{
    QStringLiteral("         Калькулятор пени предназначен для вычисления пени по налоговым "),
    QStringLiteral("обязательствам согласно пункту 4 статьи 57, пункту 6 статьи 74 Таможенного "),
    QStringLiteral("кодекса Евразийского экономического союза и статье 55 Налогового кодекса "),
    QStringLiteral("Республики Беларусь."),
    QString(),
    QStringLiteral("         Для расчета пени необходимо предварительно ввести следующую "),
    QStringLiteral("информацию:"),
    QStringLiteral("-\tдень,  следующий за установленным сроком уплаты,"),
    QStringLiteral("-\tсумму налогового обязательства,"),
    QStringLiteral("-\tдату расчета пени"),
    QStringLiteral("-\tсуммы платежей, уплаченные плательщиком в счет исполнения "),
    QStringLiteral("налогового обязательства, и даты уплаты таких платежей."),
    QString(),
    QStringLiteral("         После ввода указанной информации для выполнения действий по "),
    QStringLiteral("расчету пени нажмите кнопку <<Расчет пени>>. "),
    QString(),
};

// Unlike kCurrentLines, no paragraph here starts with blanks. The list items use two forms: "-\t"
// for paragraphs 7 to 10 and "- " for 16, 18, 19, 21 and 22. The trailing empty entry stands for
// the empty block after the last newline, which gives 23 entries.
const QStringList k2014Lines{
    QStringLiteral("Калькулятор пени предназначен для вычисления пени по налоговым "),
    QStringLiteral("обязательствам согласно статьи 52 Налогового кодекса Республики Беларусь "),
    QStringLiteral("(общая часть)."),
    QString(),
    QStringLiteral("Чтобы рассчитать пени необходимо предварительно ввести следующую "),
    QStringLiteral("информацию:"),
    QStringLiteral("-\tдату возникновения налогового обязательства,"),
    QStringLiteral("-\tсумму налогового обязательства,"),
    QStringLiteral("-\tдату расчета пени"),
    QStringLiteral("-\tсуммы платежей, уплаченные плательщиком в счет исполнения "),
    QStringLiteral("налогового обязательства."),
    QString(),
    QStringLiteral("После ввода вышеописанных данных нажмите кнопку <<Расчет пени>> для "),
    QStringLiteral("выполнения действий по расчету пеней. Результаты вычислений будут "),
    QStringLiteral("отражаться в соответствующей таблице в следующем формате:"),
    QStringLiteral("- даты начала и окончания (включительно) периода, за который начислены "),
    QStringLiteral("пени,"),
    QStringLiteral("- количество дней в вышеуказанном периоде,"),
    QStringLiteral("- ставка рефинансирования Национального Банка РБ, действующая в этот "),
    QStringLiteral("период,"),
    QStringLiteral("- сумма налогового обязательства,"),
    QStringLiteral("- значение пени."),
    QString(),
};

// Walks the document's blocks from begin() until next() yields an invalid block. Each block is one
// newline-separated paragraph, so a text that ends in '\n' gives a last, empty entry.
QStringList Paragraphs(const QPlainTextEdit* box)
{
    // Collected in document order, so index i is paragraph i + 1.
    QStringList out;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Counts only U+0020 from the front. A tab stops the count, and an empty string gives 0. Example:
// "         Калькулятор…" gives 9.
int LeadingBlanks(const QString& s)
{
    int n = 0;
    // The size check comes first, so an all-blank string stops at its length instead of reading
    // past it.
    while (n < s.size() && s[n] == QLatin1Char(' '))
        ++n;
    return n;
}

// Mirror of LeadingBlanks, stepping back from the last character. "…по налоговым " gives 1,
// "Республики Беларусь." gives 0, and an all-blank string gives its full size.
int TrailingBlanks(const QString& s)
{
    int n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == QLatin1Char(' '))
        ++n;
    return n;
}

}  // namespace

// QtTest runs each private slot as a test function; a slot named X_data supplies the rows for slot
// X.
class HelpWindowTest : public tolv::testing::GuiTestCase {
    Q_OBJECT

private Q_SLOTS:
    void textParagraphByParagraph_data();
    void textParagraphByParagraph();
    void blanksAndTabsSurvive();
    void windowLayout();
    void closingGivesResultTwo_data();
    void closingGivesResultTwo();
    void keysDoNotChangeTheText();
    void eachShowingStartsFresh();
};

void HelpWindowTest::textParagraphByParagraph_data()
{
    // Each row pairs an edition with the exact paragraphs its help text must produce.
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("current edition, 16 paragraphs") << Edition::Current << kCurrentLines;
    QTest::newRow("2014 edition, 23 paragraphs") << Edition::Y2014 << k2014Lines;
}

void HelpWindowTest::textParagraphByParagraph()
{
    QFETCH(Edition, edition);
    QFETCH(QStringList, lines);
    // The window is built but never shown; the text is read straight from the edit box's document.
    TFormHELP w(edition);
    const QStringList shown = Paragraphs(w.RichEdit1);
    // The block count is compared first, so a length mismatch is reported as such before any
    // paragraph comparison. shown.value(i) also returns an empty string rather than failing for an
    // index out of range.
    QCOMPARE(w.RichEdit1->document()->blockCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Byte for byte, in UTF-8, so a lost blank or a tab turned into blanks shows plainly.
        QVERIFY2(shown.value(i).toUtf8() == lines[i].toUtf8(),
                 qPrintable(QStringLiteral("paragraph %1: [%2]").arg(i + 1).arg(shown.value(i))));
    }
    // The stored text ends with a newline, which is what yields this empty last block.
    QVERIFY(shown.last().isEmpty());
    // toPlainText joins the blocks with '\n', so joining the expected list the same way must
    // reproduce the whole text. The 16 current entries give 15 separators, the last one followed
    // by nothing.
    QCOMPARE(w.RichEdit1->toPlainText(), lines.join(QLatin1Char('\n')));
}

void HelpWindowTest::blanksAndTabsSurvive()
{
    TFormHELP current(Edition::Current);
    const QStringList c = Paragraphs(current.RichEdit1);
    // Guards the indexing below: c[14] needs at least 15 paragraphs.
    QCOMPARE(c.size(), 16);
    // Paragraph numbers are 1-based, hence line - 1. Paragraphs 1, 6 and 14 open with nine blanks
    // and end with one blank before the line break.
    for (int line : {1, 6, 14}) {
        QCOMPARE(LeadingBlanks(c[line - 1]), 9);
        QCOMPARE(TrailingBlanks(c[line - 1]), 1);
    }
    // c[7] is paragraph 8. The double blank after the comma must survive and not be collapsed to
    // one.
    QVERIFY(c[7].contains(QStringLiteral("день,  следующий")));
    // Paragraphs 8 to 11 are the tab-indented list items.
    for (int line = 8; line <= 11; ++line)
        QVERIFY(c[line - 1].startsWith(QStringLiteral("-\t")));
    QVERIFY(c[14].contains(QStringLiteral("<<Расчет пени>>")));  // shown as stored, not as the button reads
    QCOMPARE(TrailingBlanks(c[14]), 1);

    // The 2014 edition carries no indentation at all, so every paragraph must start with zero
    // blanks.
    TFormHELP old(Edition::Y2014);
    const QStringList o = Paragraphs(old.RichEdit1);
    QCOMPARE(o.size(), 23);
    for (const QString& p : o)
        QCOMPARE(LeadingBlanks(p), 0);
    for (int line = 7; line <= 10; ++line)
        QVERIFY(o[line - 1].startsWith(QStringLiteral("-\t")));
    // These items use dash plus blank, unlike the dash-plus-tab items in paragraphs 7 to 10.
    for (int line : {16, 18, 19, 21, 22})
        QVERIFY(o[line - 1].startsWith(QStringLiteral("- ")));
}

void HelpWindowTest::windowLayout()
{
    // Layout does not depend on the edition, so the current one stands for both.
    TFormHELP w(Edition::Current);
    QCOMPARE(w.windowTitle(), QStringLiteral("Как пользоваться калькулятором пени"));
    // Fixed size in pixels; min == max below makes the window non-resizable.
    QCOMPARE(w.size(), QSize(543, 453));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.objectName(), QStringLiteral("FormHELP"));
    QCOMPARE(w.Panel1->objectName(), QStringLiteral("Panel1"));
    QCOMPARE(w.Panel2->objectName(), QStringLiteral("Panel2"));
    QCOMPARE(w.RichEdit1->objectName(), QStringLiteral("RichEdit1"));
    QCOMPARE(w.Button1->objectName(), QStringLiteral("Button1"));
    // Geometries are relative to each widget's parent. RichEdit1 sits 1 px inside Panel1 on every
    // side: 531 − 2 = 529 and 400 − 2 = 398.
    QCOMPARE(w.Panel1->geometry(), QRect(6, 6, 531, 400));
    QCOMPARE(w.RichEdit1->geometry(), QRect(1, 1, 529, 398));
    QCOMPARE(w.Panel2->geometry(), QRect(6, 406, 531, 41));
    // Button1's position is relative to Panel2, not to the window.
    QCOMPARE(w.Button1->geometry(), QRect(320, 8, 172, 25));
    QCOMPARE(w.Button1->text(), QStringLiteral("Выход"));
    QVERIFY(w.RichEdit1->isReadOnly());
    QCOMPARE(w.RichEdit1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(w.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(w.RichEdit1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(w.RichEdit1->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(w.RichEdit1->font().pixelSize(), 12);
}

void HelpWindowTest::closingGivesResultTwo_data()
{
    // "how" chooses the closing route in the test body. The modifiers are stored as an int and
    // turned back into Qt::KeyboardModifiers there.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Esc in the text") << "esc-text" << int(Qt::NoModifier);
    QTest::newRow("Shift+Esc in the text") << "esc-text" << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Esc in the text") << "esc-text" << int(Qt::ControlModifier);
    // Tab first moves focus from the text to the button, then Esc is pressed there.
    QTest::newRow("Esc on Выход") << "esc-button" << int(Qt::NoModifier);
    QTest::newRow("click on Выход") << "click" << int(Qt::NoModifier);
    QTest::newRow("Enter on Выход") << "enter-button" << int(Qt::NoModifier);
    QTest::newRow("Space on Выход") << "space-button" << int(Qt::NoModifier);
    // Any value other than the named ones falls to the else branch, which calls close() as the
    // close box would.
    QTest::newRow("close box") << "close" << int(Qt::NoModifier);
}

void HelpWindowTest::closingGivesResultTwo()
{
    QFETCH(QString, how);
    QFETCH(int, modifiers);
    // The current edition is used throughout; closing behaviour is not edition-specific.
    TFormHELP w(Edition::Current);
    bool focusInText = false;
    // exec() blocks in its own event loop, so the user's action is queued with a zero-delay timer.
    // It fires once that loop is running and the dialog is up.
    QTimer::singleShot(0, &w, [&] {
        // If the window never becomes active, nothing is sent.
        if (!tolv::testing::WaitUntilActive(&w))
            return;
        // Captured before any key or click, to prove the text box holds the initial focus whatever
        // route is taken afterwards.
        focusInText = QApplication::focusWidget() == w.RichEdit1;
        const auto mods = Qt::KeyboardModifiers(modifiers);
        if (how == "esc-text") {
            QTest::keyClick(w.RichEdit1, Qt::Key_Escape, mods);
        } else if (how == "esc-button") {
            QTest::keyClick(w.RichEdit1, Qt::Key_Tab);
            QTest::keyClick(w.Button1, Qt::Key_Escape);
        } else if (how == "click") {
            QTest::mouseClick(w.Button1, Qt::LeftButton);
        } else if (how == "enter-button") {
            w.Button1->setFocus();
            QTest::keyClick(w.Button1, Qt::Key_Return);
        } else if (how == "space-button") {
            w.Button1->setFocus();
            QTest::keyClick(w.Button1, Qt::Key_Space);
        } else {
            w.close();
        }
    });
    // Every route, the close box included, must end exec() with result 2.
    QCOMPARE(w.exec(), 2);
    QVERIFY(focusInText);
}

void HelpWindowTest::keysDoNotChangeTheText()
{
    // The 2014 text is used, and its 23 blocks are rechecked at the end.
    TFormHELP w(Edition::Y2014);
    w.show();
    QVERIFY(tolv::testing::WaitUntilActive(&w));
    // Keys below are sent to RichEdit1 directly, but this confirms it is also where the user's
    // typing would land.
    QCOMPARE(QApplication::focusWidget(), w.RichEdit1);
    const QString before = w.RichEdit1->toPlainText();

    // Printable characters plus a tab. The tab moves focus away, which is why focus is restored
    // further down.
    QTest::keyClicks(w.RichEdit1, "abc 123\t");
    // A Cyrillic character with no key code exercises the text-input path rather than a mapped
    // key.
    QTest::sendKeyEvent(QTest::Click, w.RichEdit1, Qt::Key_unknown, QStringLiteral("й"), Qt::NoModifier);
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(w.RichEdit1, key);
    w.RichEdit1->setFocus();  // the tab above moved it on
    // Each editing route is tried in turn: Backspace at the end, select all plus Delete, cut,
    // paste and undo. None may change the text.
    QTest::keyClick(w.RichEdit1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.RichEdit1, Qt::Key_Backspace);
    QTest::keyClick(w.RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.RichEdit1, Qt::Key_Delete);
    QTest::keyClick(w.RichEdit1, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(w.RichEdit1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w.RichEdit1, Qt::Key_Z, Qt::ControlModifier);

    QCOMPARE(w.RichEdit1->toPlainText(), before);
    QCOMPARE(w.RichEdit1->document()->blockCount(), 23);
    QVERIFY(w.isVisible());  // Enter presses no button from the text box
    // Result 0 shows that no key closed the dialog with a result.
    QCOMPARE(w.result(), 0);
}

// Each window is built from scratch. Selection, scroll position and focus left in one window must
// not carry into the next.
void HelpWindowTest::eachShowingStartsFresh()
{
    {
        // This inner scope destroys the first window before the second is created.
        TFormHELP first(Edition::Current);
        first.resize(first.size());
        first.show();
        QVERIFY(tolv::testing::WaitUntilActive(&first));
        QTest::keyClick(first.RichEdit1, Qt::Key_A, Qt::ControlModifier);
        // Scroll to the very end so that a carried-over position would be visible in the second
        // window.
        first.RichEdit1->verticalScrollBar()->setValue(first.RichEdit1->verticalScrollBar()->maximum());
        first.Button1->setFocus();
        QVERIFY(first.RichEdit1->textCursor().hasSelection());
        QTest::mouseClick(first.Button1, Qt::LeftButton);
        // Clicking Выход gives result 2, as in closingGivesResultTwo.
        QCOMPARE(first.result(), 2);
    }
    TFormHELP second(Edition::Current);
    second.show();
    QVERIFY(tolv::testing::WaitUntilActive(&second));
    QCOMPARE(QApplication::focusWidget(), second.RichEdit1);
    QVERIFY(!second.RichEdit1->textCursor().hasSelection());
    // The new window's cursor sits at the start of the text, with nothing selected and no scroll.
    QCOMPARE(second.RichEdit1->textCursor().position(), 0);
    QCOMPARE(second.RichEdit1->verticalScrollBar()->value(), 0);
    QCOMPARE(second.RichEdit1->document()->blockCount(), 16);
}

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
