/*
 * Runs the modal dialog in which one paid payment is entered as a masked date and an amount. Ask
 * clears the last result and runs exec. Button2Click passes both texts and the running total given
 * by SetRunningTotal to CheckPayment. Only an accepted check stores the payment and ends exec with
 * mrOk. Enter walks from the date to the amount to Save through eventFilter, and Cancel, Escape or
 * the close button end exec with mrCancel.
 */
#include "calculator/payment_dialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "calculator/amount_field.h"
#include "calculator/date_edit.h"
#include "calculator/edition_layout.h"
#include "calculator/focus_move.h"
#include "calculator/window_messages.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"
#include "widgets/modal_result.h"
#include "widgets/window_style.h"

namespace tolv {

TFormSUM::TFormSUM(Edition edition, QWidget* parent) : QDialog(parent), edition_(edition)
{
    setObjectName(QStringLiteral("FormSUM"));
    setWindowTitle(QStringLiteral("В в е д и т е  информацию об уплаченном платеже"));
    setWindowFlags(kDialogFrameFlags);
    setFixedSize(458, 178);
    setFont(MakeFont(kDialogFont));
    QPalette palette = this->palette();
    // The dialog's background takes the palette's base colour instead of its window colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);
    setAutoFillBackground(true);

    Panel1 = MakePanel(this, "Panel1");
    Panel1->setGeometry(0, 0, 458, 137);

    Panel2 = MakePanel(this, "Panel2");
    Panel2->setGeometry(0, 137, 458, 41);

    Label1 = new QLabel(QStringLiteral("Дата уплаты:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(156, 34, 68, 13);

    DateEdit1 = new DateEdit(Panel1);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setGeometry(240, 30, 141, 21);
    DateEdit1->setFont(MakeFont(kFieldFont));
    SetColour(DateEdit1, QPalette::Text, kNavy);
    Label1->setBuddy(DateEdit1);

    Label2 = new QLabel(QString::fromUtf8(Traits(edition).paymentAmountCaption), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The amount caption is 143 px wide for the current edition and 165 px for 2014.
    Label2->setGeometry(62, 78, LayoutOf(edition).paymentAmountCaptionWidth, 13);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(238, 80, 145, 20);
    // Amounts are limited to 20 characters, as in the main window.
    Edit1->setMaxLength(20);
    Edit1->setFont(MakeFont(kFieldFont));
    SetColour(Edit1, QPalette::Text, kNavy);
    Label2->setBuddy(Edit1);

    Button2 = new QPushButton(QStringLiteral("Сохранить"), Panel2);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(128, 8, 75, 25);

    Button1 = new QPushButton(QStringLiteral("Отменить"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(240, 8, 75, 25);

    for (QPushButton* button : {Button1, Button2})
        new EnterPressesButton(button);

    setTabOrder(DateEdit1, Edit1);
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Button1);

    // The dialog filters the keys of both fields itself; see eventFilter.
    DateEdit1->installEventFilter(this);
    Edit1->installEventFilter(this);
    connect(Button2, &QPushButton::clicked, this, &TFormSUM::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TFormSUM::Button1Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TFormSUM::Edit1Change);

    DateEdit1->setFocus();
}

TFormSUM::~TFormSUM() = default;

std::optional<AcceptedPayment> TFormSUM::Ask()
{
    // The result is cleared first, so a payment from an earlier Ask is never returned after a
    // later cancel.
    accepted_.reset();
    // Any result other than mrOk, including Escape through reject, yields nullopt.
    if (exec() != mrOk)
        return std::nullopt;
    return accepted_;
}

void TFormSUM::reject()
{
    // reject is overridden so that Escape and the close button end exec with mrCancel rather than
    // QDialog::Rejected.
    done(mrCancel);
}

void TFormSUM::Button1Click()
{
    reject();
}

void TFormSUM::Edit1Change()
{
    ApplyCommaToPoint(*Edit1);
}

void TFormSUM::Button2Click()
{
    ReportFailures(this, [this] {
        // Both texts go in unchanged, blanks included, together with runningTotal_, which
        // SetRunningTotal set before Ask.
        const PaymentCheckResult check = CheckPayment(DateEdit1->text().toStdString(),
                                                      Edit1->text().toStdString(), edition_, runningTotal_);
        // Unless the date itself was rejected, the field shows the check's rewritten date, even
        // when the amount fails afterwards.
        if (check.outcome != PaymentCheckOutcome::DateRejected)
            DateEdit1->setText(QString::fromStdString(check.rewrittenDate));
        switch (check.outcome) {
            case PaymentCheckOutcome::Accepted:
                // This is the only place where accepted_ is set and exec ends with mrOk.
                accepted_ = check.Payment();
                done(mrOk);
                return;
            case PaymentCheckOutcome::DateRejected:
                // The rejected field gets a message and the focus, with its text selected so that
                // it can be retyped.
                ShowErrorMessage(this, QString::fromUtf8(kPaymentDateMessage));
                MoveFocus(DateEdit1);
                return;
            case PaymentCheckOutcome::AmountRejected:
                ShowErrorMessage(this, QString::fromUtf8(kPaymentAmountMessage));
                MoveFocus(Edit1);
                return;
        }
    });
}

void TFormSUM::DateEdit1KeyDown(int key)
{
    if (IsEnterKey(key))
        MoveFocus(Edit1);
}

void TFormSUM::Edit1KeyDown(int key)
{
    if (IsEnterKey(key))
        MoveFocus(Button2);
}

bool TFormSUM::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Every key in the two fields reaches their KeyDown handlers, which act only on Enter.
        // Enter is then consumed, and all other keys go on to the field.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = IsEnterKey(key);
        if (watched == DateEdit1) {
            DateEdit1KeyDown(key);
            return enter;
        }
        if (watched == Edit1) {
            Edit1KeyDown(key);
            return enter;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSUM::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog is centred only on its first show.
    if (centred_)
        return;
    centred_ = true;
    CenterOnScreen(this, this);
}

}  // namespace tolv
