/*
 * Builds and runs the message dialog with Qt. It measures the dialog font, button captions and
 * wrapped text, feeds those measurements to ComputeDialogLayout, and creates the image, text label
 * and buttons at the computed rectangles. Button widths are measured once per process into a
 * shared cache. TMessageForm moves the default mark to whichever button has focus, maps Esc to the
 * cancel button and turns every other close into mrCancel. ShowMessageDialogAt builds the form,
 * chooses the area to centre in, re-places the frame through ShownDialogPosition and runs it
 * modally.
 */
#include "messages/message_dialog.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include "messages/message_form.h"
#include "messages/message_texts.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"

namespace tolv {

namespace {

// Zero entries are unmeasured. BuildMessageDialog fills this cache and copies it into each
// LayoutInput.
ButtonWidthTable g_buttonWidthCache{};

QString CaptionOf(DialogButton b)
{
    // Indexes the caption table by the button's ordinal, so the table order must follow
    // DialogButton.
    return QString::fromUtf8(ButtonCaptionsR[static_cast<int>(b)]);
}

QSize PrimaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the size is 0×0. That gives a text limit of 0 and a provisional
    // position of minus half the outer size.
    return screen ? screen->geometry().size() : QSize(0, 0);
}

QSize SizeOfLines(const QFontMetrics& metrics, const QString& lines)
{
    // No wrap flag is passed, so the size is that of the already broken lines, measured with the
    // same flags paintEvent draws with.
    return metrics.boundingRect(QRect(0, 0, 0, 0), MessageTextLabel::kFlags, lines).size();
}

}  // namespace

const ButtonWidthTable& ButtonWidthCache()
{
    return g_buttonWidthCache;
}

CharSize AverageCharSize(const QFontMetrics& metrics)
{
    QString letters;
    // 26 + 26 Latin letters and 32 + 32 Cyrillic letters make 116.
    letters.reserve(116);
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        letters += QChar(c);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        letters += QChar(c);
    for (char16_t c = u'А'; c <= u'Я'; ++c)
        letters += QChar(c);
    for (char16_t c = u'а'; c <= u'я'; ++c)
        letters += QChar(c);
    // Integer division truncates. For example, a total advance of 812 over 116 letters gives width
    // 7.
    return CharSize{metrics.horizontalAdvance(letters) / static_cast<int>(letters.size()), metrics.height()};
}

QFont MessageFont()
{
    return QApplication::font("QMessageBox");
}

int MeasureCaption(const QFontMetrics& metrics, const QString& caption)
{
    return metrics.boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine | Qt::TextShowMnemonic, caption)
        .width();
}

QString BreakText(const QFontMetrics& metrics, const QString& text, int limit)
{
    // The toolkit's own word wrap also breaks after "/", "-", "." or a backslash (line-break
    // opportunities of Unicode); the dialog breaks at blanks only.
    const auto width = [&metrics](std::u16string_view line) {
        // Measures a candidate line on one line with the label's flags. fromRawData wraps the
        // view's characters for the duration of this call.
        return metrics
            .boundingRect(QRect(0, 0, 0, 0), MessageTextLabel::kFlags | Qt::TextSingleLine,
                          QString::fromRawData(reinterpret_cast<const QChar*>(line.data()),
                                               static_cast<qsizetype>(line.size())))
            .width();
    };
    const QStringView view(text);
    // Passes the QString's UTF-16 storage directly as a u16string_view.
    const std::vector<std::u16string> lines = BreakIntoLines(
        std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())), limit, width);
    QStringList joined;
    joined.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::u16string& line : lines)
        joined << QString::fromStdU16String(line);
    // These joined lines serve both for measuring (SizeOfLines) and for drawing (lines_), so the
    // size matches what is painted.
    return joined.join(u'\n');
}

QSize MeasureText(const QFontMetrics& metrics, const QString& text, int limit)
{
    // A word longer than the limit is not broken: the rectangle grows to its width.
    return SizeOfLines(metrics, BreakText(metrics, text, limit));
}

MessageTextLabel::MessageTextLabel(const QString& text, QString lines, QWidget* parent)
    : QLabel(parent), lines_(std::move(lines))
{
    // The label keeps the whole text as plain text. Drawing uses lines_ instead, in paintEvent.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

void MessageTextLabel::paintEvent(QPaintEvent*)
{
    // QLabel shows "&" literally without a buddy and wraps on its own; draw the measured lines
    // with the flags they were measured with.
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), kFlags, lines_);
}

TMessageForm::TMessageForm(QWidget* owner) : QDialog(owner)
{
    // The font must be set here, because BuildMessageDialog takes its metrics from form->font().
    setFont(MessageFont());
}

void TMessageForm::HelpButtonPressed() {}

void TMessageForm::setDefaultButton(QPushButton* button)
{
    // Held in a QPointer, so it reads as null once the button is deleted.
    defaultButton_ = button;
    if (button)
        button->setDefault(true);
}

void TMessageForm::watchButton(QPushButton* button)
{
    // Routes the button's key and focus events through eventFilter below.
    button->installEventFilter(this);
}

void TMessageForm::reject()
{
    // Every close without a button returns mrCancel.
    done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Esc is consumed even without a cancel button, so in that case the dialog stays open instead
    // of rejecting.
    if (event->matches(QKeySequence::Cancel)) {
        if (cancelButton_)
            cancelButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QPushButton*>(watched);
    // Only push buttons are handled. All other watched objects go straight to QDialog.
    if (!button)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Enter presses the button that has the focus, whichever carries the default mark;
            // a held-down Enter presses it once.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && PressOnEnter(button, event))
                return true;
            break;
        }
        case QEvent::FocusIn:
            // The focused button takes the default mark.
            button->setDefault(true);
            break;
        case QEvent::FocusOut: {
            // Leaving the window keeps the mark; moving off the buttons hands it back.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                !qobject_cast<QPushButton*>(QApplication::focusWidget())) {
                // When focus moves to another button, that button's own FocusIn sets its mark, so
                // nothing is restored here.
                button->setDefault(false);
                if (defaultButton_)
                    defaultButton_->setDefault(true);
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

std::unique_ptr<TMessageForm> BuildMessageDialog(const QString& text, MessageKind kind, DialogButtons buttons)
{
    auto form = std::make_unique<TMessageForm>();
    // Copied from the application so that rightToLeftText below follows it.
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    form->setWindowFlags(kDialogFrameFlags);

    const QFontMetrics metrics(form->font());
    const CharSize average = AverageCharSize(metrics);
    const QSize screen = PrimaryScreenSize();

    // Only captions not yet in the cache are measured, with this dialog's font.
    FillButtonWidths(g_buttonWidthCache, buttons,
                     [&metrics](DialogButton b) { return MeasureCaption(metrics, CaptionOf(b)); });
    // The same broken lines are used for the text size and for the label's drawing.
    const QString lines = BreakText(metrics, text, TextLimit(screen.width()));
    const QSize textSize = SizeOfLines(metrics, lines);

    // The outer frame is known once the native window exists (it stays 0 where the
    // window system only reports it after mapping).
    (void)form->winId();
    QMargins frame;
    if (const QWindow* window = form->windowHandle())
        frame = window->frameMargins();

    LayoutInput in;
    in.averageWidth = average.width;
    in.averageHeight = average.height;
    in.screenWidth = screen.width();
    in.screenHeight = screen.height();
    in.buttonWidths = g_buttonWidthCache;
    in.textWidth = textSize.width();
    in.textHeight = textSize.height();
    in.kind = kind;
    in.buttons = buttons;
    // Frame margins are summed per axis. They are zero when the window system has not reported
    // them.
    in.frameWidth = frame.left() + frame.right();
    in.frameHeight = frame.top() + frame.bottom();
    in.rightToLeftText = form->layoutDirection() == Qt::RightToLeft;
    const DialogLayout layout = ComputeDialogLayout(in);

    form->setFixedSize(layout.clientWidth, layout.clientHeight);
    form->move(layout.left, layout.top);

    // KindIndex keeps the index inside the five entries. The null entry for Custom falls back to
    // the application's display name.
    const char* title = KindTitles[KindIndex(kind)];
    form->setWindowTitle(title ? QString::fromUtf8(title) : QGuiApplication::applicationDisplayName());

    if (layout.image) {
        auto* image = new QLabel(form.get());
        image->setObjectName(QStringLiteral("Image"));
        // layout.image exists only when KindHasIcon holds, the same test that keeps KindIndex off
        // the Custom entry, whose icon is empty.
        const auto icon = *KindIcons[KindIndex(kind)];
        image->setPixmap(form->style()->standardIcon(icon, nullptr, form.get()).pixmap(kIconSize, kIconSize));
        image->setGeometry(layout.image->x, layout.image->y, layout.image->width, layout.image->height);
    }

    auto* message = new MessageTextLabel(text, lines, form.get());
    message->setObjectName(QStringLiteral("Message"));
    message->setGeometry(layout.message.x, layout.message.y, layout.message.width, layout.message.height);

    QPushButton* first = nullptr;
    for (const ButtonPlacement& place : layout.buttons) {
        const int ordinal = static_cast<int>(place.button);
        auto* button = new QPushButton(CaptionOf(place.button), form.get());
        button->setObjectName(QString::fromLatin1(ButtonComponentNames[ordinal]));
        button->setGeometry(place.bounds.x, place.bounds.y, place.bounds.width, place.bounds.height);
        // Auto-default is off, so Qt does not move the default mark itself; eventFilter handles
        // that.
        button->setAutoDefault(false);
        if (place.isDefault)
            form->setDefaultButton(button);
        if (place.isCancel)
            form->setCancelButton(button);
        form->watchButton(button);
        const ModalResult result = ButtonResults[ordinal];
        TMessageForm* target = form.get();
        // An mrNone result marks the Help button, which leaves the dialog open.
        if (result == mrNone)
            QObject::connect(button, &QPushButton::clicked, target, &TMessageForm::HelpButtonPressed);
        else
            QObject::connect(button, &QPushButton::clicked, target,
                             [target, result] { target->done(result); });
        // layout.buttons is in ordinal order, so the first one created is the leftmost.
        if (!first)
            first = button;
    }
    // Focus starts on the leftmost button, not on the one with the default mark.
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    return form;
}

std::int32_t ShowMessageDialogAt(const QString& text, MessageKind kind, DialogButtons buttons,
                                 std::int32_t helpContext, int x, int y, const QString& helpFile)
{
    // Built at the provisional position. The size is fixed before the frame is placed.
    std::unique_ptr<TMessageForm> form = BuildMessageDialog(text, kind, buttons);
    form->setHelpContext(helpContext);
    form->setHelpFile(helpFile);

    // The position follows the frame's outer size: a window manager adds its title bar only
    // once the dialog is shown, and the dialog is placed again then.
    const QSize screen = PrimaryScreenSize();
    LayoutRect area{0, 0, screen.width(), screen.height()};
    // Follow the active window when it lies on another monitor.
    const QWidget* active = QApplication::activeWindow();
    const QScreen* activeScreen = active ? active->screen() : nullptr;
    // Only a non-primary screen replaces the primary screen's area.
    if (activeScreen && activeScreen != QGuiApplication::primaryScreen()) {
        const QRect g = activeScreen->geometry();
        area = LayoutRect{g.x(), g.y(), g.width(), g.height()};
    }
    // The callback maps a reported outer size to a position. It captures everything by value, so
    // it does not depend on this frame's locals.
    PlaceFrame(form.get(), [x, y, screen, area](const QSize& outer) {
        const CentredPosition p =
            ShownDialogPosition(x, y, screen.width(), screen.height(), area, outer.width(), outer.height());
        return QPoint(p.left, p.top);
    });
    // Returns the result passed to done(), or mrCancel through reject().
    return form->exec();
}

std::int32_t ShowMessageDialog(const QString& text, MessageKind kind, DialogButtons buttons,
                               std::int32_t helpContext)
{
    // Negative x and y select centring in the area.
    return ShowMessageDialogAt(text, kind, buttons, helpContext, -1, -1);
}

}  // namespace tolv
