/*
 * Drives the real Qt message dialog: it builds forms with BuildMessageDialog and checks that their
 * geometry, fonts, names, captions, focus and default marks follow the pure layout and measuring
 * code. Modal cases run through RunModal, which schedules a zero-delay timer that fires inside the
 * dialog's own event loop, records what it sees in a Seen and sends keys, clicks or close requests
 * until the dialog returns its result. The button-width cache lives for the whole process and the
 * tests run in declaration order, so the first test sees it empty. After each test no TMessageForm
 * may be left at top level.
 */
#include <functional>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "active_window.h"
#include "gui_test_case.h"
#include "messages/dialog_layout.h"
#include "messages/message_dialog.h"
#include "messages/message_form.h"
#include "messages/message_texts.h"

using namespace tolv;

// Lets MessageKind travel through QTest data columns in titlesAndIcons_data.
Q_DECLARE_METATYPE(tolv::MessageKind)

namespace {

constexpr int Ord(DialogButton b)
{
    return static_cast<int>(b);
}

// Source strings and caption tables hold UTF-8 text, so they are converted explicitly rather than
// through Latin-1.
QString Utf8(const char* s)
{
    return QString::fromUtf8(s);
}

// Only buttons that are direct children of the dialog are counted, in child order, which the tests
// treat as the left-to-right row order.
QList<QPushButton*> ButtonsOf(const QWidget* dialog)
{
    return dialog->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// What the modal driver saw while the dialog was open.
struct Seen {
    QString focus;
    QStringList defaults;  // buttons with the default mark once the dialog is active
    QString title;
    QString text;
    QPoint position;
    QSize outer;
    QStringList captions;  // of the buttons, left to right
    bool driven = false;
};

// Runs `show` (which opens a message dialog modally) and, once the dialog is active, feeds
// it the steps: "Enter", "Esc", "Tab", "Left", "Right", "Close" (the close box), "Quit" (the
// application closes all its windows), "Click:<name>". Every step but the last must leave the
// dialog open.
int RunModal(const std::function<int()>& show, const QStringList& steps, Seen* seen = nullptr)
{
    // A caller that does not pass a Seen still gets one for the duration of the call; the callback
    // holds a reference to it, which outlives the callback because show() blocks until the dialog
    // closes.
    Seen local;
    Seen& s = seen ? *seen : local;
    // A zero-delay timer fires only once the event loop runs, which here is the modal loop started
    // by show(), so the callback finds the dialog already open.
    QTimer::singleShot(0, qApp, [&s, steps] {
        // The QTest macros return from this callback on failure, leaving driven false and skipping
        // the steps.
        QTRY_VERIFY(qobject_cast<TMessageForm*>(QApplication::activeModalWidget()) != nullptr);
        auto* dialog = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
        QVERIFY(testing::WaitUntilActive(dialog));
        QWindow* window = dialog->windowHandle();
        // Focus and default marks are read after WaitUntilActive, since which button holds them
        // can change when the dialog activates.
        s.focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        s.defaults.clear();
        for (QPushButton* b : ButtonsOf(dialog))
            if (b->isDefault())
                s.defaults << b->objectName();
        s.title = dialog->windowTitle();
        if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("Message")))
            s.text = message->text();
        s.position = dialog->pos();
        s.outer = dialog->frameGeometry().size();
        s.captions.clear();
        for (QPushButton* b : ButtonsOf(dialog))
            s.captions << b->text();
        // Each step is fed to the dialog's window, so key handling follows the dialog and not
        // whichever widget happens to have focus in the test.
        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == QLatin1String("Enter"))
                QTest::keyClick(window, Qt::Key_Return);
            else if (step == QLatin1String("Esc"))
                QTest::keyClick(window, Qt::Key_Escape);
            else if (step == QLatin1String("Tab"))
                QTest::keyClick(window, Qt::Key_Tab);
            else if (step == QLatin1String("Left"))
                QTest::keyClick(window, Qt::Key_Left);
            else if (step == QLatin1String("Right"))
                QTest::keyClick(window, Qt::Key_Right);
            else if (step == QLatin1String("Close"))
                window->close();
            else if (step == QLatin1String("Quit"))
                QApplication::closeAllWindows();
            else if (step.startsWith(QLatin1String("Click:"))) {
                auto* button = dialog->findChild<QPushButton*>(step.mid(6));
                QVERIFY2(button, qPrintable(step));
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            // Processing events after a step lets any close it triggers take effect before the
            // visibility check; the last step is expected to close the dialog, so it is not
            // checked.
            if (i + 1 < steps.size()) {
                QCoreApplication::processEvents();
                QVERIFY2(dialog->isVisible(), qPrintable(QStringLiteral("closed by step ") + step));
            }
        }
        // Set only when every step ran, so a caller can tell a finished drive from one cut short
        // by a failed check.
        s.driven = true;
    });
    // Blocks in the modal loop until the dialog closes, then returns its result.
    const int result = show();
    // A driver that stopped without a recorded test failure is reported, since the returned result
    // would then not reflect the steps.
    if (!s.driven && !QTest::currentTestFailed())
        qWarning("the modal driver did not finish");
    return result;
}

int ShowCentred(DialogButtons buttons, const QString& text = QStringLiteral("Текст сообщения"),
                MessageKind kind = MessageKind::Error)
{
    // Shows the dialog with no position given, so it is centred.
    return ShowMessageDialog(text, kind, buttons, 0);
}

// Counts message forms still at top level, so a test that leaves one alive is caught.
int LeftoverDialogs()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<TMessageForm*>(w) != nullptr;
    return n;
}

}  // namespace

// QtTest runs the private slots in declaration order, which widthCacheIsFilledOnceAndReused relies
// on.
class MessageDialogTest : public testing::GuiTestCase {
    Q_OBJECT

public:
    MessageDialogTest() : GuiTestCase(5000) {}

private:
    // Forms returned by BuildMessageDialog must be gone by the end of each test.
    void AfterEachTest() override { QCOMPARE(LeftoverDialogs(), 0); }

private Q_SLOTS:
    // Runs first among the dialogs: the OK entry is measured now and never again.
    void widthCacheIsFilledOnceAndReused()
    {
        // Nothing is measured before the first dialog.
        for (std::int32_t width : ButtonWidthCache())
            QCOMPARE(width, 0);
        // The original font is kept so the larger font set below can be undone for later tests.
        const QFont original = QApplication::font("QMessageBox");
        const QFontMetrics metrics(MessageFont());
        // The expected cache entry is the caption measured in the message font plus the same
        // padding the layout uses.
        const int okWidth = MeasureCaption(metrics, Utf8(RsContinue)) + kCaptionPadding;
        QVERIFY(okWidth > kCaptionPadding);

        // Building a form, without showing it, fills the cache for the buttons it uses and only
        // for those.
        auto first =
            BuildMessageDialog(QStringLiteral("x"), MessageKind::Error, DialogButtons{DialogButton::OK});
        // OK is stored from the font in force at its first use; Cancel is still unmeasured.
        QCOMPARE(ButtonWidthCache()[Ord(DialogButton::OK)], okWidth);
        QCOMPARE(ButtonWidthCache()[Ord(DialogButton::Cancel)], 0);

        // A much larger message font afterwards: the stored width stays, the new minimum rules.
        QFont big = original;
        big.setPointSizeF(original.pointSizeF() * 3);
        QApplication::setFont(big, "QMessageBox");
        // Only the newly used Cancel is measured, in the big font; OK keeps the width measured in
        // the original font.
        auto second = BuildMessageDialog(QStringLiteral("x"), MessageKind::Error,
                                         DialogButtons{DialogButton::OK, DialogButton::Cancel});
        QApplication::setFont(original, "QMessageBox");

        QCOMPARE(ButtonWidthCache()[Ord(DialogButton::OK)], okWidth);
        const QFontMetrics bigMetrics(big);
        QCOMPARE(ButtonWidthCache()[Ord(DialogButton::Cancel)],
                 MeasureCaption(bigMetrics, Utf8(RsCancel)) + kCaptionPadding);
        const CharSize average = AverageCharSize(bigMetrics);
        // Every button gets the largest of the unit minimum for the big font, the cached OK width
        // and the cached Cancel width.
        const int expected = std::max({ComputeDialogUnits(average.width, average.height).buttonWidth, okWidth,
                                       ButtonWidthCache()[Ord(DialogButton::Cancel)]});
        for (QPushButton* b : ButtonsOf(second.get()))
            QCOMPARE(b->width(), expected);
    }

    // Rebuilds the LayoutInput from the same measurements the form makes, then expects the form's
    // geometry to match ComputeDialogLayout field for field.
    void layoutFollowsTheMeasurements()
    {
        const QString text = QStringLiteral("Первая строка сообщения\nи вторая, немного длиннее первой");
        auto form = BuildMessageDialog(text, MessageKind::Error, DialogButtons{DialogButton::OK});
        const QFontMetrics metrics(form->font());
        const CharSize average = AverageCharSize(metrics);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // The text limit is half the screen width, as in the pure layout.
        const QSize measured = MeasureText(metrics, text, screen.width() / 2);
        QCOMPARE(measured.height(), 2 * metrics.height());

        // The cache is passed whole, as the form would use it after filling.
        LayoutInput in;
        in.averageWidth = average.width;
        in.averageHeight = average.height;
        in.screenWidth = screen.width();
        in.screenHeight = screen.height();
        in.buttonWidths = ButtonWidthCache();
        in.textWidth = measured.width();
        in.textHeight = measured.height();
        in.kind = MessageKind::Error;
        in.buttons = DialogButtons{DialogButton::OK};
        // The frame is taken from the unshown form itself, whatever size it reports, so the
        // expected position uses the same outer size as the form.
        const QSize frame = form->frameGeometry().size() - form->size();
        in.frameWidth = frame.width();
        in.frameHeight = frame.height();
        const DialogLayout l = ComputeDialogLayout(in);

        // Equal minimum and maximum sizes show the form has a fixed size.
        QCOMPARE(form->size(), QSize(l.clientWidth, l.clientHeight));
        // Equal minimum and maximum sizes mean the form cannot be resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(form->pos(), QPoint(l.left, l.top));
        auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
        QVERIFY(image);
        // The icon is a 32 x 32 label at the top-left margin.
        QCOMPARE(image->geometry(), QRect(l.units.horzMargin, l.units.vertMargin, 32, 32));
        QVERIFY(!image->pixmap().isNull());
        auto* message = form->findChild<QLabel*>(QStringLiteral("Message"));
        QVERIFY(message);
        QCOMPARE(message->text(), text);
        QVERIFY(message->wordWrap());
        // The label sits after the icon and the horizontal spacing, with exactly the measured text
        // size.
        QCOMPARE(message->geometry(), QRect(l.units.horzMargin + l.units.horzSpacing + 32, l.units.vertMargin,
                                            measured.width(), measured.height()));
        const auto buttons = ButtonsOf(form.get());
        QCOMPARE(buttons.size(), 1);
        const ButtonPlacement& p = l.buttons.at(0);
        // The layout's bounds are passed straight to the button's geometry.
        QCOMPARE(buttons[0]->geometry(), QRect(p.bounds.x, p.bounds.y, p.bounds.width, p.bounds.height));
        QVERIFY(buttons[0]->isDefault());

        // The only title-bar button is the close box: no minimize, maximize or context help.
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        // BuildMessageDialog does not show the form; showing is left to the Show functions.
        QVERIFY(!form->isVisible());
        QVERIFY(!form->grab().isNull());  // the text label paints
    }

    // Custom and an out-of-range kind both take the application display name set in titlesAndIcons
    // as title and have no icon label.
    void titlesAndIcons_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("icon");
        QTest::newRow("Warning") << MessageKind::Warning << QStringLiteral("Предупреждение") << true;
        QTest::newRow("Error") << MessageKind::Error << QStringLiteral("Ошибка") << true;
        QTest::newRow("Information") << MessageKind::Information << QStringLiteral("Информация к сведению")
                                     << true;
        QTest::newRow("Confirmation") << MessageKind::Confirmation << QStringLiteral("Подтверждение") << true;
        QTest::newRow("Custom") << MessageKind::Custom << QStringLiteral("Заголовок программы") << false;
        QTest::newRow("unknown kind")
            << static_cast<MessageKind>(200) << QStringLiteral("Заголовок программы") << false;
    }

    // The display name is set here before building, so the Custom and unknown rows have a title to
    // compare with.
    void titlesAndIcons()
    {
        QFETCH(MessageKind, kind);
        QFETCH(QString, title);
        QFETCH(bool, icon);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Заголовок программы"));
        auto form =
            BuildMessageDialog(QStringLiteral("Короткий текст"), kind, DialogButtons{DialogButton::OK});
        QCOMPARE(form->windowTitle(), title);
        auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
        QCOMPARE(image != nullptr, icon);
        auto* message = form->findChild<QLabel*>(QStringLiteral("Message"));
        QVERIFY(message);
        // One line of text stands level with the icon; without an icon it starts at the margin.
        const QFontMetrics metrics(form->font());
        const DialogUnits u =
            ComputeDialogUnits(AverageCharSize(metrics).width, AverageCharSize(metrics).height);
        // The label is measured with the form's own font, so the unit computation here matches the
        // one the form made.
        QCOMPARE(message->y(), u.vertMargin);
        QCOMPARE(message->x(), icon ? u.horzMargin + u.horzSpacing + 32 : u.horzMargin);
        if (icon)
            QCOMPARE(image->y(), message->y());
    }

    // 0xFFFF sets all eleven button bits plus the spare ones, so every button appears once.
    void everyButtonHasItsNameCaptionAndPlace()
    {
        // The spare bits in 0xFFFF add no buttons, so the count stays kDialogButtonCount.
        auto form = BuildMessageDialog(QStringLiteral("Все кнопки"), MessageKind::Confirmation,
                                       DialogButtons(0xFFFF));
        const auto buttons = ButtonsOf(form.get());
        QCOMPARE(buttons.size(), kDialogButtonCount);
        int widest = 0;
        for (int i = 0; i < kDialogButtonCount; ++i)
            widest = std::max(widest, int(ButtonWidthCache()[i]));
        // The focus chain is walked from the first button, skipping widgets that are not buttons,
        // to confirm that Tab visits the buttons in row order.
        QWidget* tabStop = buttons[0];
        for (int i = 0; i < kDialogButtonCount; ++i) {
            QCOMPARE(buttons[i]->objectName(), QString::fromLatin1(ButtonComponentNames[i]));
            QCOMPARE(buttons[i]->text(), Utf8(ButtonCaptionsR[i]));
            QVERIFY(!buttons[i]->autoDefault());
            QVERIFY(buttons[i]->width() >= widest);
            QCOMPARE(buttons[i]->width(), buttons[0]->width());
            if (i > 0) {
                QVERIFY(buttons[i]->x() > buttons[i - 1]->x());
                QCOMPARE(buttons[i]->y(), buttons[0]->y());
            }
            QCOMPARE(tabStop, buttons[i]);  // tab order is the order of the row
            tabStop = tabStop->nextInFocusChain();
            // The walk stops at the form itself, so a chain with fewer buttons cannot loop
            // forever.
            while (tabStop != form.get() && !qobject_cast<QPushButton*>(tabStop))
                tabStop = tabStop->nextInFocusChain();
        }
        // The row is centred in the client area (odd leftovers go to the right).
        const int rowLeft = buttons.first()->x();
        const int rowRight = buttons.last()->geometry().right() + 1;
        QCOMPARE(rowLeft, (form->width() - (rowRight - rowLeft)) / 2);
        // With every button present, OK takes both roles, as in the pure role table.
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("OK"))->isDefault());
        QCOMPARE(form->cancelButton(), form->findChild<QPushButton*>(QStringLiteral("Cancel")));
    }

    // MeasureText must agree with Qt's own drawing of the text, with mnemonic ampersands already
    // resolved.
    void measuringFollowsTheDrawingRules()
    {
        const QFontMetrics fm(MessageFont());
        // These are the flags the expected rectangles are drawn with; MeasureText must produce the
        // same sizes for the resolved strings.
        const int plain = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
        // "&" marks a mnemonic: "&&" shows one "&", a single "&" is not shown.
        QCOMPARE(MeasureText(fm, QStringLiteral("Save && Exit"), 400),
                 fm.boundingRect(QRect(0, 0, 400, 0), plain, QStringLiteral("Save & Exit")).size());
        QCOMPARE(MeasureText(fm, QStringLiteral("&Save"), 400),
                 fm.boundingRect(QRect(0, 0, 400, 0), plain, QStringLiteral("Save")).size());
        QCOMPARE(MeasureCaption(fm, QStringLiteral("&Да")), MeasureCaption(fm, QStringLiteral("Да")));

        // A word wider than the limit widens the rectangle rather than being broken.
        const QString word = QStringLiteral("Непереносимоедлинноеслово");
        const QSize alone = MeasureText(fm, word, 40);
        QVERIFY(alone.width() > 40);
        QCOMPARE(alone.height(), fm.height());
        // "до", the long word and "после" land on three lines, and the width is the word's, not
        // the limit's.
        const QSize among = MeasureText(fm, QStringLiteral("до ") + word + QStringLiteral(" после"), 40);
        QCOMPARE(among.width(), alone.width());
        QCOMPARE(among.height(), 3 * fm.height());

        // Ordinary words wrap within the limit.
        const QString sentence = QStringLiteral("раз два три четыре пять шесть семь восемь девять десять");
        // A sentence of ordinary words must stay within the limit by wrapping onto at least two
        // lines.
        const QSize wrapped = MeasureText(fm, sentence, 120);
        QVERIFY(wrapped.width() <= 120);
        QVERIFY(wrapped.height() >= 2 * fm.height());

        // Own line breaks start new lines; tabs take more room than nothing.
        QCOMPARE(MeasureText(fm, QStringLiteral("а\nб\nв"), 400).height(), 3 * fm.height());
        // A tab expands to a tab stop, so "а\tб" must be wider than "аб".
        QVERIFY(MeasureText(fm, QStringLiteral("а\tб"), 400).width() >
                MeasureText(fm, QStringLiteral("аб"), 400).width());
    }

    // A run of characters without blanks is one word whatever it holds ("/", "-", "\\", ".", digits):
    // wider than the limit, it stands on one line and widens the text rather than being broken.
    void longWordStaysOnOneLine_data()
    {
        // Each row is one run without blanks, mixing the marks that must not be treated as break
        // points.
        QTest::addColumn<QString>("word");
        QTest::newRow("folder path") << QStringLiteral(
            "/home/пользователь/Документы/расчеты/калькулятор_пени/версия-2021/программа/STAVKA.DBF");
        QTest::newRow("hyphens") << QStringLiteral(
            "один-два-три-четыре-пять-шесть-семь-восемь-девять-десять");
        QTest::newRow("backslashes") << QStringLiteral(
            "C:\\Программы\\Калькулятор\\расчеты\\архив\\2021\\STAVKA.DBF");
        QTest::newRow("dots and digits")
            << QStringLiteral("1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21");
        QTest::newRow("mixed marks") << QStringLiteral("a/b-c\\d.e,f;g:h?i!j(k)l[m]n{o}p+q=r%s_t~u/в/г/д/е");
    }

    // Checks the measurement with a limit a third of the word's width, then builds a form and
    // inspects its pixels to confirm the label draws the lines that were measured.
    void longWordStaysOnOneLine()
    {
        QFETCH(QString, word);
        const QFontMetrics fm(MessageFont());
        // The caption measure gives the width of the word on one line, with no wrapping.
        const int oneLine = MeasureCaption(fm, word);
        // The limit is a third of that width, so the word is far wider than the limit.
        const int limit = oneLine / 3;  // the word is three times wider than the limit
        const QSize alone = MeasureText(fm, word, limit);
        QCOMPARE(alone, QSize(oneLine, fm.height()));

        // Among other words it takes a line of its own; short words still wrap at the limit.
        const QString text = QStringLiteral("Не найден файл ") + word + QStringLiteral(" рядом с программой");
        // The short words around the word must still wrap at the limit, giving at least three
        // lines whose width is the word's.
        const QSize among = MeasureText(fm, text, limit);
        QCOMPARE(among.width(), oneLine);
        QVERIFY(among.height() >= 3 * fm.height());

        // The dialog draws the lines it measured: the word alone on its line, then the short
        // words broken at half the screen, not at the word's width.
        const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
        // Both parts are made wider than 1.5 times half the screen, so the long word alone exceeds
        // the text limit and the short words must wrap at least once.
        QString longWord = word;
        while (fm.horizontalAdvance(longWord) <= half * 3 / 2)
            longWord += word;
        QString shortWords;
        while (fm.horizontalAdvance(shortWords) <= half * 3 / 2)
            shortWords += QStringLiteral(" слово");
        // The short words start with a blank, so they join the long word only as separate words.
        auto form =
            BuildMessageDialog(longWord + shortWords, MessageKind::Error, DialogButtons{DialogButton::OK});
        auto* message = form->findChild<QLabel*>(QStringLiteral("Message"));
        QVERIFY(message);
        // The label is exactly as wide as the long word, which sets the width past the half-screen
        // limit.
        QCOMPARE(message->width(), MeasureCaption(fm, longWord));
        // Only whole lines fit the label's height.
        const int lines = message->height() / fm.height();
        QCOMPARE(message->height(), lines * fm.height());
        QVERIFY(lines >= 3);
        const QImage image = message->grab().toImage();
        const QColor paper = message->palette().color(message->backgroundRole());
        // A pixel counts as ink when it differs from the label's background colour, read from its
        // palette.
        const auto inkIn = [&](int left, int top, int right, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    if (image.pixelColor(x, y) != paper)
                        return true;
            return false;
        };
        // A word that was not broken reaches the right edge of the label on its first line, so the
        // last tenth of that line must have ink.
        QVERIFY2(inkIn(image.width() * 9 / 10, 0, image.width(), fm.height()),
                 "the end of the first line is empty: the word was broken");
        // No line after the first may be empty, which would mean lines were drawn other than as
        // measured.
        for (int line = 1; line < lines; ++line)
            QVERIFY2(inkIn(0, line * fm.height(), image.width(), (line + 1) * fm.height()),
                     qPrintable(QStringLiteral("line %1 of %2 is empty").arg(line + 1).arg(lines)));
    }

    // Checks that AverageCharSize of a fixed-pitch font equals the width of one letter.
    void averageOfAFixedPitchFontIsItsAdvance()
    {
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setPointSize(12);
        const QFontMetrics fm(mono);
        // The test needs a fixed-pitch font whose Cyrillic letters have the Latin advance;
        // otherwise the average would not be a single letter width.
        if (!QFontInfo(mono).fixedPitch() ||
            fm.horizontalAdvance(QChar(u'Ж')) != fm.horizontalAdvance(QChar(u'M')))
            QSKIP("no fixed-pitch font with Cyrillic letters here");
        // 116 letters of equal width average to that width, whatever the rounding of the sum.
        const CharSize average = AverageCharSize(fm);
        // The expected width is the floating-point advance truncated to an int.
        QCOMPARE(average.width, int(QFontMetricsF(mono).horizontalAdvance(QChar(u'M'))));
        QCOMPARE(average.height, fm.height());
    }

    // Each row gives a button set, the steps for RunModal, the expected result and the button that
    // should have focus once the dialog is active.
    void keysAndClicks_data()
    {
        QTest::addColumn<quint16>("buttons");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("focus");
        using B = DialogButton;
        const quint16 ok = DialogButtons{B::OK}.bits;
        const quint16 yesNo = DialogButtons{B::Yes, B::No}.bits;
        const quint16 yesNoCancel = DialogButtons{B::Yes, B::No, B::Cancel}.bits;
        const quint16 ari = DialogButtons{B::Abort, B::Retry, B::Ignore}.bits;
        const quint16 help = DialogButtons{B::Help}.bits;
        // A lone OK answers Enter and Esc with its own result, 1, but the close box gives 2.
        QTest::newRow("OK Enter") << ok << QStringList{"Enter"} << 1 << "OK";
        QTest::newRow("OK Esc") << ok << QStringList{"Esc"} << 1 << "OK";
        QTest::newRow("OK close box") << ok << QStringList{"Close"} << 2 << "OK";
        QTest::newRow("OK click") << ok << QStringList{"Click:OK"} << 1 << "OK";
        QTest::newRow("OK spare bits") << quint16(ok | 0xF800) << QStringList{"Enter"} << 1 << "OK";
        // Esc picks the cancel button, No, giving 7. After Tab, Enter presses the focused No,
        // because the default mark follows the focus.
        QTest::newRow("Yes/No Esc") << yesNo << QStringList{"Esc"} << 7 << "Yes";
        QTest::newRow("Yes/No Enter") << yesNo << QStringList{"Enter"} << 6 << "Yes";
        QTest::newRow("Yes/No Tab Enter") << yesNo << QStringList{"Tab", "Enter"} << 7 << "Yes";
        QTest::newRow("Yes/No/Cancel Esc") << yesNoCancel << QStringList{"Esc"} << 2 << "Yes";
        QTest::newRow("Yes/No/Cancel click No") << yesNoCancel << QStringList{"Click:No"} << 7 << "Yes";
        // Abort is focused at activation, so Enter gives 3 although Retry carries the default mark
        // at build time.
        QTest::newRow("Abort/Retry/Ignore Enter") << ari << QStringList{"Enter"} << 3 << "Abort";
        // With no cancel button Esc leaves the dialog open, and only the close box ends it, with
        // 2.
        QTest::newRow("Abort/Retry/Ignore Esc then close")
            << ari << QStringList{"Esc", "Close"} << 2 << "Abort";
        QTest::newRow("Abort/Retry/Ignore Tab Tab Enter")
            << ari << QStringList{"Tab", "Tab", "Enter"} << 5 << "Abort";
        // The arrow keys move the focus among the buttons like Tab, round from either end.
        QTest::newRow("Yes/No Right Enter") << yesNo << QStringList{"Right", "Enter"} << 7 << "Yes";
        QTest::newRow("Yes/No Right Left Enter")
            << yesNo << QStringList{"Right", "Left", "Enter"} << 6 << "Yes";
        QTest::newRow("Abort/Retry/Ignore Left Enter") << ari << QStringList{"Left", "Enter"} << 5 << "Abort";
        QTest::newRow("OK application quits") << ok << QStringList{"Quit"} << 2 << "OK";
        QTest::newRow("Yes/No application quits") << yesNo << QStringList{"Quit"} << 2 << "Yes";
        // With no buttons there is no focus, Enter and Esc do nothing, and only the close box ends
        // the dialog.
        QTest::newRow("empty set") << quint16(0) << QStringList{"Esc", "Enter", "Close"} << 2 << "";
        // Help closes nothing: clicking it, Enter and Esc leave the dialog open, and closing it
        // gives 2.
        QTest::newRow("Help alone") << help << QStringList{"Click:Help", "Enter", "Esc", "Close"} << 2
                                    << "Help";
    }

    // Checks the returned result, the focused button, and that the default mark sits only on that
    // button.
    void keysAndClicks()
    {
        QFETCH(quint16, buttons);
        QFETCH(QStringList, steps);
        QFETCH(int, result);
        QFETCH(QString, focus);
        Seen seen;
        // The set travels as a raw quint16, so rows can carry spare bits such as 0xF800.
        QCOMPARE(RunModal([buttons] { return ShowCentred(DialogButtons(buttons)); }, steps, &seen), result);
        QVERIFY(seen.driven);
        QCOMPARE(seen.focus, focus);
        // The focused button carries the default mark, and no other does.
        QCOMPARE(seen.defaults, focus.isEmpty() ? QStringList{} : QStringList{focus});
    }

    // Before activation the layout roles show: Retry holds the default mark while Abort holds the
    // focus, and there is no cancel button.
    void retryKeepsTheDefaultMarkButAbortHasTheFocus()
    {
        auto form =
            BuildMessageDialog(QStringLiteral("Сбой"), MessageKind::Error,
                               DialogButtons{DialogButton::Abort, DialogButton::Retry, DialogButton::Ignore});
        // These checks read the freshly built form, before any activation.
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("Retry"))->isDefault());
        QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("Abort"))->isDefault());
        // The first button in the row holds the focus while Retry keeps the default mark.
        QCOMPARE(form->focusWidget(), form->findChild<QPushButton*>(QStringLiteral("Abort")));
        QCOMPARE(form->cancelButton(), nullptr);
    }

    // Shows a warning through DialogMessageSink and checks the title, the text and the single
    // Continue caption it produces.
    void sinkShowsTheMessageWithContinue()
    {
        Seen seen;
        // The lambda returns 0 itself, so RunModal's result only confirms the sink returned after
        // the dialog closed.
        const int result = RunModal(
            [] {
                DialogMessageSink sink;
                sink.Show(MessageKind::Warning, "ВНИМАНИЕ: проверка");
                return 0;
            },
            {"Enter"}, &seen);
        // The 0 comes from the lambda, not from the dialog.
        QCOMPARE(result, 0);
        QVERIFY(seen.driven);
        QCOMPARE(seen.title, QStringLiteral("Предупреждение"));
        QCOMPARE(seen.text, QStringLiteral("ВНИМАНИЕ: проверка"));
        QCOMPARE(seen.captions, QStringList{QStringLiteral("Продолжить")});
    }

    // Checks a position given for only the left edge: the top then stays at the provisional value
    // the built form had.
    void positionGivenLeftKeepsProvisionalTop()
    {
        const QString text = QStringLiteral("Сообщение в заданном месте");
        int provisionalTop = 0;
        {
            // The built but unshown form already sits at the provisional position.
            auto form = BuildMessageDialog(text, MessageKind::Error, DialogButtons{DialogButton::OK});
            provisionalTop = form->pos().y();
            const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
            // The provisional top is half the screen height minus half the outer height, each
            // truncated on its own.
            QCOMPARE(provisionalTop, screenHeight / 2 - form->frameGeometry().height() / 2);
        }
        Seen seen;
        // y -1 leaves the top provisional while x is given as 100.
        QCOMPARE(RunModal(
                     [&] {
                         return ShowMessageDialogAt(text, MessageKind::Error, DialogButtons{DialogButton::OK},
                                                    0, 100, -1);
                     },
                     {"Enter"}, &seen),
                 1);
        // The shown dialog keeps the provisional top from the built form and takes the given left.
        QCOMPARE(seen.position, QPoint(100, provisionalTop));

        QCOMPARE(RunModal(
                     [&] {
                         return ShowMessageDialogAt(text, MessageKind::Error, DialogButtons{DialogButton::OK},
                                                    0, 100, 50);
                     },
                     {"Enter"}, &seen),
                 1);
        QCOMPARE(seen.position, QPoint(100, 50));
    }

    // Checks that without a position the shown dialog is centred by its outer size, and that one
    // taller than the screen is kept on it.
    void centredWhenNoPositionIsGiven()
    {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        Seen seen;
        QCOMPARE(RunModal([] { return ShowCentred(DialogButtons{DialogButton::OK}); }, {"Enter"}, &seen), 1);
        // The expected position uses the framed size recorded once the dialog was shown.
        QCOMPARE(seen.position, QPoint((screen.width() - seen.outer.width()) / 2,
                                       (screen.height() - seen.outer.height()) / 2));

        // Taller than the screen: the top edge stays on it rather than above it.
        QStringList lines;
        // 120 lines are enough to make the dialog taller than the screen.
        for (int i = 0; i < 120; ++i)
            lines << QStringLiteral("строка %1").arg(i);
        QCOMPARE(RunModal([&] { return ShowCentred(DialogButtons{DialogButton::OK}, lines.join('\n')); },
                          {"Enter"}, &seen),
                 1);
        // When the dialog is taller than the screen, centring clamps the top to the screen edge.
        QVERIFY(seen.outer.height() > screen.height());
        QCOMPARE(seen.position.y(), 0);
        QVERIFY(seen.position.x() >= 0);
    }
};

// QTEST_MAIN runs the slots in order, and the moc output included below supplies the Q_OBJECT
// support for this class.
QTEST_MAIN(MessageDialogTest)
#include "message_dialog_test.moc"
