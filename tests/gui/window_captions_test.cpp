// What a person reads in the windows: the font names resolve to their metric-compatible faces,
// Qt's own texts are Russian, and no caption of any window is cut off by its box.
#include <algorithm>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTemporaryDir>
#include <QTest>

#include "active_window.h"
#include "calculator/date_edit.h"
#include "calculator/main_window.h"
#include "calculator/payment_dialog.h"
#include "core/formats.h"
#include "core/rate_table.h"
#include "dbf_fixture.h"
#include "gui_test_case.h"
#include "gui_test_support.h"
#include "messages/message_form.h"
#include "reference/help_window.h"
#include "reference/rate_reference_window.h"
#include "widgets/font_stand_ins.h"
#include "widgets/window_environment.h"

using tolv::Edition;

namespace {

// Chooses the window that Build constructs; AddWindowRows turns each value into two data rows, one
// per edition.
enum class Window { Main, Payment, Rates, Help, Message };

// Builds one window of one edition; the holder keeps what the window needs alive.
struct OpenWindow {
    // Members are destroyed in reverse order, so the widget goes first, then the table, and the
    // temporary folder with its files goes last.
    tolv::testing::TempDir dir;
    // Set only for the rates window and null for the others. That window holds a reference to
    // *table, so the table must outlive the widget, which the member order ensures.
    std::unique_ptr<tolv::RateTable> table;
    std::unique_ptr<QWidget> widget;
};

// Writes the example rates into STAVKA.DBF before any window is made, so every window case finds
// the file whether or not it reads it. The holder is returned by pointer, so the widget's
// dependencies stay where they are while the test uses it.
std::unique_ptr<OpenWindow> Build(Window which, Edition edition)
{
    auto open = std::make_unique<OpenWindow>();
    tolv::testing::WriteRateTable(open->dir.file("STAVKA.DBF"), tolv::testing::ExampleRates());
    switch (which) {
        case Window::Main:
            open->widget =
                std::make_unique<tolv::TMainForm>(edition, QString::fromStdString(open->dir.file("tolv")));
            break;
        case Window::Payment:
            open->widget = std::make_unique<tolv::TFormSUM>(edition);
            break;
        case Window::Rates:
            // Opens the folder holding the file just written, so the rates window lists the
            // example rates.
            open->table = tolv::RateTable::Open(open->dir.path());
            open->widget = std::make_unique<tolv::TFormSTAVKA>(*open->table);
            break;
        case Window::Help:
            open->widget = std::make_unique<tolv::TFormHELP>(edition);
            break;
        case Window::Message: {
            // Every button the dialog knows, so that each caption is measured.
            const tolv::DialogButtons all(static_cast<std::uint16_t>((1u << tolv::kDialogButtonCount) - 1));
            open->widget = tolv::BuildMessageDialog(
                QStringLiteral("Ошибка в дате возникновения налогового обязательства !"),
                tolv::MessageKind::Error, all);
            break;
        }
    }
    return open;
}

// Gives "window/control" from the two object names, so a failure message shows which form and
// which control are clipped; an empty name leaves its side of the slash empty.
QString Name(const QWidget* widget)
{
    return widget->window()->objectName() + QLatin1Char('/') + widget->objectName();
}

// Each caption of `window` that its box cuts off, as "where: text (needed > room)", measured
// with the font the caption is drawn in.
QStringList ClippedCaptions(QWidget* window)
{
    QStringList clipped;
    // Either axis failing is enough. For example, needed 130x13 in a room of 120x16 is recorded as
    // "needs 130x13, has 120x16". Headers pass 0 for both heights, so only their width is
    // compared.
    auto check = [&clipped](const QString& where, const QString& text, QSize needed, QSize room) {
        if (needed.width() > room.width() || needed.height() > room.height())
            clipped << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                           .arg(where, text)
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height());
    };
    // The geometry is in the parent's coordinates, so it is compared with the parent's own rect. A
    // box touching the parent's edge still counts as inside, and a widget with no parent is not
    // checked.
    auto insideParent = [&clipped](QWidget* widget) {
        if (widget->parentWidget() && !widget->parentWidget()->rect().contains(widget->geometry()))
            clipped << Name(widget) + QStringLiteral(": box leaves its parent");
    };

    // findChildren searches all descendants, not only direct children. Controls hidden within the
    // window and empty labels draw no caption, so they are skipped.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        // Measured from the top: the vertical placement inside the box takes no room.
        int flags = int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs;
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        // The '&' is treated as a mnemonic marker only for labels with a buddy and for the message
        // text label. Elsewhere it is measured as a visible character.
        if (label->buddy() || qobject_cast<tolv::MessageTextLabel*>(label))
            flags |= Qt::TextShowMnemonic;
        // Room is the contents rect less the margin on every side. For example, 100x20 contents
        // with a margin of 2 leave 96x16.
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        // The 100000-pixel height keeps the measurement from being cut vertically. A wrapped
        // caption then shows its overflow as extra height, while an unwrapped one shows it as
        // extra width.
        const QSize needed =
            label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text()).size();
        check(Name(label), label->text(), needed, room.size());
        insideParent(label);
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // The option is filled the way the style sees the button, so the contents rect matches the
        // one the button is drawn with.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The style keeps extra frame around default and auto-default buttons, which shrinks their
        // contents rect. Leaving this flag out would measure these buttons against too much room.
        if (button->autoDefault() || button->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // With TextShowMnemonic the '&' in a button caption is not counted in the width.
        check(Name(button), button->text(), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()),
              room.size());
        insideParent(button);
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        // Header texts come from the model, so a header without one has nothing to measure.
        if (!header->isVisibleTo(window) || !header->model())
            continue;
        const QFontMetrics metrics(header->font());
        for (int section = 0; section < header->count(); ++section) {
            const QString text = header->model()->headerData(section, header->orientation()).toString();
            if (header->isSectionHidden(section) || text.isEmpty())
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            // Each section is measured alone in a rect as wide as the section and as high as the
            // header. SE_HeaderLabel then removes the style's margins and any sort-indicator
            // space.
            option.rect = QRect(0, 0, header->sectionSize(section), header->height());
            option.text = text;
            option.section = section;
            const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            // Failures are named after the header's parent, the view, with the logical section
            // number.
            check(Name(header->parentWidget()) + QStringLiteral(" section %1").arg(section), text,
                  QSize(metrics.horizontalAdvance(text), 0), QSize(room.width(), 0));
        }
    }
    return clipped;
}

// Adds ten rows, one per window and edition, named like "main current" and "main 2014". Both
// caption tests share these rows, so they run over the same combinations.
void AddWindowRows()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<Edition>("edition");
    const std::pair<const char*, Window> windows[] = {{"main", Window::Main},
                                                      {"payment", Window::Payment},
                                                      {"rates", Window::Rates},
                                                      {"help", Window::Help},
                                                      {"message", Window::Message}};
    for (const auto& [name, window] : windows) {
        QTest::addRow("%s current", name) << window << Edition::Current;
        QTest::addRow("%s 2014", name) << window << Edition::Y2014;
    }
}

}  // namespace

// Lets the Window enum travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Window)

class WindowCaptionsTest : public tolv::testing::GuiTestCase {
    Q_OBJECT

private:
    // formats_ lives only from BeforeEachTest to AfterEachTest; std::optional lets it be built and
    // destroyed there rather than with the test object.
    void BeforeEachTest() override { formats_.emplace(); }
    void AfterEachTest() override { formats_.reset(); }

private Q_SLOTS:

    // Each font name the windows ask for, and the face that the user sees for it.
    void fontNamesResolve_data()
    {
        // Sizes are given in pixels, with row names in points at 96 dpi: 8 pt is 8 * 96 / 72,
        // about 10.7, so 11 px; 10 pt is about 13.3, so 13 px.
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("shown");
        QTest::newRow("MS Sans Serif 8 pt")
            << QStringLiteral("MS Sans Serif") << 11 << QStringLiteral("MS Sans Serif");
        QTest::newRow("MS Sans Serif 10 pt")
            << QStringLiteral("MS Sans Serif") << 13 << QStringLiteral("MS Sans Serif");
        QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << 11 << QStringLiteral("Tahoma");
        QTest::newRow("Verdana") << QStringLiteral("Verdana") << 12 << QStringLiteral("DejaVu Sans");
        QTest::newRow("Arial") << QStringLiteral("Arial") << 12 << QStringLiteral("Liberation Sans");
    }
    void fontNamesResolve()
    {
        QFETCH(QString, asked);
        QFETCH(int, pixelSize);
        QFETCH(QString, shown);
        // QFontInfo reports the face actually matched, not the family that was asked for.
        QFont font(asked);
        font.setPixelSize(pixelSize);
        QCOMPARE(QFontInfo(font).family(), shown);
        // The face has the Cyrillic letters the captions are written in.
        QVERIFY(QFontMetrics(font).inFontUcs4(U'Ж'));
    }

    // The bitmap face has only its 8-point strike: a control asking for the family in a larger
    // height shows the larger-size stand-in in that height, the others keep the face.
    void largerHeightsUseStandIn_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("shown");
        QTest::newRow("8 pt") << 11 << false << QStringLiteral("MS Sans Serif");
        QTest::newRow("9 pt") << 12 << false << QStringLiteral("MS Sans Serif");
        QTest::newRow("10 pt bold") << 13 << true << QStringLiteral("Liberation Sans");
        QTest::newRow("12 pt") << 16 << false << QStringLiteral("Liberation Sans");
    }
    void largerHeightsUseStandIn()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QString, shown);
        // The window sets the 11-pixel face, and the first label has no font of its own, so it
        // inherits it. That label must keep the face whatever the second label is given.
        QWidget window;
        QFont windowFont(QStringLiteral("MS Sans Serif"));
        windowFont.setPixelSize(11);
        window.setFont(windowFont);
        auto* inherits = new QLabel(QStringLiteral("Выход"), &window);
        auto* own = new QLabel(QStringLiteral("Ставки рефинансирования"), &window);
        QFont ownFont(QStringLiteral("MS Sans Serif"));
        ownFont.setPixelSize(pixelSize);
        ownFont.setBold(bold);
        own->setFont(ownFont);
        own->setGeometry(0, 20, 300, 30);
        window.show();
        // The fonts are read only after the window is exposed, so they are the ones the user sees.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QFontInfo(own->font()).family(), shown);
        QCOMPARE(QFontInfo(own->font()).pixelSize(),
                 shown == QStringLiteral("MS Sans Serif") ? 13 : pixelSize);
        // The bold request survives on the label's font after any change of family.
        QCOMPARE(own->font().bold(), bold);
        QCOMPARE(QFontInfo(inherits->font()).family(), QStringLiteral("MS Sans Serif"));
    }

    // Qt's standard texts, as the user meets them in context menus.
    void qtTextsAreRussian()
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("12"));
        // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it.
        std::unique_ptr<QMenu> editMenu(edit.createStandardContextMenu());
        QPlainTextEdit text;
        text.setPlainText(QStringLiteral("Текст"));
        text.setReadOnly(true);
        // A read-only view that still allows selection gives the shorter menu, which the check
        // below expects to contain the copy action too.
        text.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        std::unique_ptr<QMenu> textMenu(text.createStandardContextMenu());
        for (QMenu* menu : {editMenu.get(), textMenu.get()}) {
            QStringList captions;
            for (const QAction* action : menu->actions())
                if (!action->isSeparator())
                    captions << action->text();
            QVERIFY(!captions.isEmpty());
            for (const QString& caption : captions) {
                // The key names after the tab ("Ctrl+C") stay as they are.
                const QString words = caption.section(QLatin1Char('\t'), 0, 0);
                // Any Latin letter in the words before the tab fails the row, and the message
                // lists all the menu's captions to show which ones stayed untranslated.
                const bool latin = words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
                QVERIFY2(!latin, qPrintable(captions.join(QLatin1String(", "))));
            }
            // The captions are joined, so the word only has to appear in one of them.
            QVERIFY2(captions.join(QLatin1Char(' ')).contains(QStringLiteral("Копировать")),
                     qPrintable(captions.join(QLatin1String(", "))));
        }
    }

    void everyCaptionFits_data() { AddWindowRows(); }
    void everyCaptionFits()
    {
        QFETCH(Window, window);
        QFETCH(Edition, edition);
        auto open = Build(window, edition);
        // Measured only after the window is exposed, so geometry and fonts are those on screen.
        open->widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(open->widget.get()));
        const QStringList clipped = ClippedCaptions(open->widget.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // The date fields' calendar dialog is a window of its own: its buttons and the calendar's
    // texts fit as well.
    void calendarCaptionsFit()
    {
        tolv::DateEdit field;
        field.show();
        QVERIFY(tolv::testing::WaitUntilActive(&field));
        QStringList clipped;
        bool seen = false;
        // The callback measures the dialog while it is open and then closes it. The results leave
        // through references, because the dialog is gone when OpenCalendar returns.
        tolv::testing::OnNextModal inspect([&](QWidget* dialog) {
            seen = true;
            clipped = ClippedCaptions(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        field.OpenCalendar();
        // If no modal dialog appeared, seen stays false and the test fails, rather than passing
        // with an empty list.
        QVERIFY(seen);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // A stand-in face wider than the one the layout was measured in: every box that would cut
    // its caption grows to fit it.
    void boxesGrowForWiderFaces_data() { AddWindowRows(); }
    void boxesGrowForWiderFaces()
    {
        QFETCH(Window, window);
        QFETCH(Edition, edition);
        // The quoted reason is why this window has no row of its own here.
        if (window == Window::Message)
            QSKIP("the message dialog lays itself out from its font when it is built");
        auto open = Build(window, edition);
        QWidget* top = open->widget.get();
        // Only labels, buttons and headers are widened, the three kinds ClippedCaptions measures.
        // This happens before the first show, so any growth must happen on or after showing.
        for (QWidget* control : top->findChildren<QWidget*>()) {
            if (!qobject_cast<QLabel*>(control) && !qobject_cast<QPushButton*>(control) &&
                !qobject_cast<QHeaderView*>(control))
                continue;
            QFont wide = control->font();
            wide.setFamily(QStringLiteral("DejaVu Sans"));
            // pixelSize() is -1 for a font set in points, which then gets 15 px. An 11 px font
            // becomes 14 px.
            wide.setPixelSize(wide.pixelSize() > 0 ? wide.pixelSize() + 3 : 15);
            control->setFont(wide);
        }
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        const QStringList clipped = ClippedCaptions(top);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // Which edges stay: a box keeps the edge its caption is aligned to, and a box that fits
    // is left as it is.
    void growthKeepsAlignedEdge_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grows");
        // Far too wide for the 60-pixel boxes below, while the "fits" row's short caption stays
        // within them.
        const QString longText = QStringLiteral("Сумма налогового обязательства в белорусских рублях");
        QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignVCenter) << longText << true;
        QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignVCenter) << longText << true;
        QTest::newRow("centre") << int(Qt::AlignHCenter | Qt::AlignVCenter) << longText << true;
        QTest::newRow("fits") << int(Qt::AlignLeft | Qt::AlignVCenter) << QStringLiteral("Итого:") << false;
    }
    void growthKeepsAlignedEdge()
    {
        QFETCH(int, alignment);
        QFETCH(QString, text);
        QFETCH(bool, grows);
        QWidget window;
        // At 900 pixels wide, the boxes starting at x 420 have room to grow on either side.
        window.resize(900, 200);
        // Right edge 479 (x + width - 1), centre x 449.
        const QRect box(420, 50, 60, 16);
        auto* label = new QLabel(text, &window);
        label->setAlignment(Qt::Alignment(alignment));
        label->setGeometry(box);
        auto* button = new QPushButton(text, &window);
        button->setGeometry(420, 100, 60, 25);
        const QRect buttonBox = button->geometry();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList clipped = ClippedCaptions(&window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        // A box that already fits must keep its exact geometry, not merely stay unclipped.
        if (!grows) {
            QCOMPARE(label->geometry(), box);
            QCOMPARE(button->geometry(), buttonBox);
            return;
        }
        // As wide as the text, give or take the rounding of its fractional advances.
        QVERIFY(qAbs(label->width() - label->fontMetrics().horizontalAdvance(text)) <= 1);
        // Only the width changes for an unwrapped caption: top and height stay.
        QCOMPARE(label->y(), box.y());
        QCOMPARE(label->height(), box.height());
        // Left keeps x 420 and right keeps edge 479. Centred growth may split one odd pixel
        // unevenly, so the centre may move from 449 by at most 1.
        if (alignment & Qt::AlignLeft)
            QCOMPARE(label->x(), box.x());
        else if (alignment & Qt::AlignRight)
            QCOMPARE(label->geometry().right(), box.right());
        else
            QVERIFY(qAbs(label->geometry().center().x() - box.center().x()) <= 1);
        // Buttons grow on both sides, their text stays centred where it was.
        QVERIFY(button->width() > buttonBox.width());
        QVERIFY(qAbs(button->geometry().center().x() - buttonBox.center().x()) <= 1);
        QCOMPARE(button->geometry().top(), buttonBox.top());
    }

    // A word-wrapped caption that needs more lines grows away from the edge it is aligned to.
    void wrappedCaptionGrowsInHeight()
    {
        QWidget window;
        window.resize(400, 300);
        // Bottom edge is 115 (100 + 16 - 1); bottom alignment means the label must grow upward
        // from it.
        const QRect box(20, 100, 120, 16);
        auto* label = new QLabel(
            QStringLiteral("Дата возникновения налогового обязательства ( дд.мм.гггг ):"), &window);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setGeometry(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ClippedCaptions(&window).isEmpty());
        QCOMPARE(label->geometry().bottom(), box.bottom());
        QCOMPARE(label->geometry().left(), box.left());
        // Width stays 120, so the extra lines show as extra height, not as a wider box.
        QCOMPARE(label->width(), box.width());
        QVERIFY(label->height() > box.height());
    }

    // Without the font files or Qt's catalogue the program still starts: the names fall back to
    // their substitutes and Qt keeps its own texts.
    void missingFilesFailSoft()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // An empty folder has no catalogue, so loading fails and returns false instead of
        // aborting.
        QVERIFY(!tolv::LoadQtRussianTexts(*qApp, empty.path()));
        // Drops the faces loaded for earlier tests, so the fallback family becomes visible.
        QFontDatabase::removeAllApplicationFonts();
        QCOMPARE(tolv::LoadWindowFonts({empty.path()}), QStringList());
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(11);
        const QString fallback = QFontInfo(font).family();
        // Put the fonts back for the tests that follow.
        const QStringList loaded = tolv::LoadWindowFonts(tolv::DefaultFontFolders());
        // The checks come after the reload because a failing QCOMPARE returns from the function at
        // once; an earlier failure would leave the following tests without the fonts.
        QCOMPARE(fallback, QStringLiteral("Liberation Sans"));
        // The default folders must yield exactly these two families, in this order.
        QCOMPARE(loaded, (QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")}));
        // After the reload, a real window must fit its captions again.
        auto open = Build(Window::Payment, Edition::Current);
        open->widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(open->widget.get()));
        const QStringList clipped = ClippedCaptions(open->widget.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

private:
    // Empty outside a test, so each test gets a ScopedFormats of its own.
    std::optional<tolv::ScopedFormats> formats_;
};

// QTEST_MAIN supplies main; the class is declared in this file, so its moc output is included
// here.
QTEST_MAIN(WindowCaptionsTest)
#include "window_captions_test.moc"
