#include "reference/rate_reference_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWindow>

#include "core/rate_table.h"
#include "reference/tdbgridnew.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"
#include "widgets/modal_result.h"
#include "widgets/window_style.h"

namespace tolv {

namespace {

constexpr int kBorderWidth = 4;
constexpr int kClientWidth = 335;
constexpr int kClientHeight = 420;
constexpr int kBottomPanelHeight = 41;

}  // namespace

TFormSTAVKA::TFormSTAVKA(RateTable& table, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSTAVKA"));
    setWindowTitle(QString());
    setWindowFlags(kDialogFrameFlags | Qt::MSWindowsFixedSizeDialogHint);
    setFont(MakeFont(kDialogFont));
    SetColour(this, QPalette::Window, kInactiveCaptionColour);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth + 2 * kBorderWidth, kClientHeight + 2 * kBorderWidth);

    const int panel1Height = kClientHeight - kBottomPanelHeight;
    Panel1 = MakePanel(this, "Panel1");
    Panel1->setGeometry(kBorderWidth, kBorderWidth, kClientWidth, panel1Height);

    Label1 = new QLabel(QStringLiteral("Ставки рефинансирования     Национального банка РБ"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(1, 1, kClientWidth - 2, 52);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setFont(MakeFont(kDialogHeadingFont));
    SetColour(Label1, QPalette::WindowText, kNavy);

    dbGridnew1 = new TdbGridnew(Panel1);
    dbGridnew1->setObjectName(QStringLiteral("dbGridnew1"));
    dbGridnew1->setGeometry(1, 53, kClientWidth - 2, panel1Height - 54);

    Panel2 = MakePanel(this, "Panel2");
    Panel2->setGeometry(kBorderWidth, kBorderWidth + panel1Height, kClientWidth, kBottomPanelHeight);

    Button1 = new QPushButton(QStringLiteral("Выход"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(128, 8, 75, 25);
    new EnterPressesButton(Button1);
    connect(Button1, &QPushButton::clicked, this, &TFormSTAVKA::reject);

    setTabOrder(dbGridnew1, Button1);

    // The grid shows the table as it is, unfiltered by the opener, on its current record.
    dbGridnew1->SetDataSet(&table);
    dbGridnew1->setFocus();

    CenterOnScreen(this, parent);
}

TFormSTAVKA::~TFormSTAVKA()
{
    // Give the table back before the children go.
    dbGridnew1->SetDataSet(nullptr);
}

void TFormSTAVKA::reject()
{
    done(mrCancel);
}

void TFormSTAVKA::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window has no caption. Given an empty title, the platform shows the application's
    // name instead; a single blank keeps the title bar empty. The widget's title stays empty.
    if (QWindow* handle = windowHandle())
        handle->setTitle(QStringLiteral(" "));
}

void TFormSTAVKA::wheelEvent(QWheelEvent* event)
{
    if (focusWidget() == dbGridnew1) {
        dbGridnew1->HandleMouseWheel(event);
        return;
    }
    event->accept();  // nothing else in this window uses the wheel
}

}  // namespace tolv
