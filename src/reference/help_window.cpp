/*
 * Builds the fixed-size help dialog: a read-only, wrapping text box holding HelpText for the
 * edition, above a panel with one exit button. Key presses in the box pass through eventFilter to
 * RichEdit1KeyDown, which closes the window on Esc. The button calls reject, and both paths end in
 * done(mrCancel).
 */
#include "reference/help_window.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "reference/help_texts.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"
#include "widgets/modal_result.h"
#include "widgets/window_style.h"

namespace tolv {

namespace {

constexpr int kBorderWidth = 6;
constexpr int kClientWidth = 531;
constexpr int kClientHeight = 441;
constexpr int kBottomPanelHeight = 41;

}  // namespace

TFormHELP::TFormHELP(Edition edition, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormHELP"));
    setWindowTitle(QStringLiteral("Как пользоваться калькулятором пени"));
    setWindowFlags(kDialogFrameFlags | Qt::MSWindowsFixedSizeDialogHint);
    setFont(MakeFont(kHelpWindowFont));
    // The client area plus a 6-pixel border on each side gives 543 by 453.
    setFixedSize(kClientWidth + 2 * kBorderWidth, kClientHeight + 2 * kBorderWidth);

    // 441 - 41 = 400 pixels for the text panel; the button panel starts below it at y = 406.
    const int panel1Height = kClientHeight - kBottomPanelHeight;
    Panel1 = MakePanel(this, "Panel1");
    Panel1->setGeometry(kBorderWidth, kBorderWidth, kClientWidth, panel1Height);

    RichEdit1 = new QPlainTextEdit(Panel1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(1, 1, kClientWidth - 2, panel1Height - 2);
    RichEdit1->setFrameStyle(QFrame::Box | QFrame::Plain);  // a flat single line, no sunken edge
    RichEdit1->setLineWidth(1);
    RichEdit1->setFont(MakeFont(kHelpTextFont));
    SetColour(RichEdit1, QPalette::Base, kScrollBarColour);
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A word too long for the width is broken anywhere, so with wrapping at the widget width no
    // line ever needs the horizontal bar.
    RichEdit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus to the button instead of being typed, which the tab order below relies
    // on.
    RichEdit1->setTabChangesFocus(true);
    RichEdit1->setTabStopDistance(48);  // half an inch at 96 dpi, the rich edit box's default tab stop
    RichEdit1->setPlainText(QString::fromStdString(HelpText(edition)));
    RichEdit1->setReadOnly(true);
    // Read-only, yet the user may still select and copy with the keyboard as with the mouse.
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Starts the cursor, and so the view, at the first line.
    RichEdit1->moveCursor(QTextCursor::Start);
    // The window sees the box's key presses before the box does, so Esc can close it from there.
    RichEdit1->installEventFilter(this);

    Panel2 = MakePanel(this, "Panel2");
    Panel2->setGeometry(kBorderWidth, kBorderWidth + panel1Height, kClientWidth, kBottomPanelHeight);

    Button1 = new QPushButton(QStringLiteral("Выход"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(320, 8, 172, 25);
    new EnterPressesButton(Button1);
    connect(Button1, &QPushButton::clicked, this, &TFormHELP::reject);

    setTabOrder(RichEdit1, Button1);
    RichEdit1->setFocus();

    CenterOnScreen(this, parent);
}

TFormHELP::~TFormHELP() = default;

void TFormHELP::reject()
{
    done(mrCancel);
}

bool TFormHELP::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RichEdit1 && event->type() == QEvent::KeyPress &&
        RichEdit1KeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFormHELP::RichEdit1KeyDown(QKeyEvent* event)
{
    // Returning false lets every other key reach the box for scrolling and selection.
    if (event->key() != Qt::Key_Escape)
        return false;
    close();  // a modal window's close ends it with mrCancel
    return true;
}

}  // namespace tolv
