#include "reference/rate_reference_window.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWindow>

#include "core/rate_table.h"
#include "reference/tdbgridnew.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"

namespace tolv {

namespace {

constexpr int kBorderWidth = 4;
constexpr int kClientWidth = 335;
constexpr int kClientHeight = 420;
constexpr int kBottomPanelHeight = 41;
constexpr int kCancelResult = 2;

// The usual colour of an inactive window's title bar.
const QColor kInactiveCaption(191, 205, 219);
const QColor kNavy(0, 0, 128);

}  // namespace

TFormSTAVKA::TFormSTAVKA(RateTable& table, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSTAVKA"));
    setWindowTitle(QString());
    setWindowFlags(kDialogFrameFlags | Qt::MSWindowsFixedSizeDialogHint);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, kInactiveCaption);
    setPalette(windowPalette);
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
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    labelFont.setPixelSize(13);
    labelFont.setBold(true);
    Label1->setFont(labelFont);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, kNavy);
    Label1->setPalette(labelPalette);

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
    done(kCancelResult);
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
