/*
 * Builds and runs the calculator's main window. BuildControls lays the controls out from the
 * edition's traits and layout, and the first show or activation queues FormActivate, which opens
 * the rate table. The buttons then drive the payments ledger held by PaymentsListModel, the
 * payment dialog, the calculation and the reference windows. An application-wide event filter
 * handles Insert, Escape and Enter for the focused control of this window. Button2 and Button3
 * need the rate table: they do nothing while it is null, and they are disabled when opening it
 * fails.
 */
#include "calculator/main_window.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

#include "calculator/amount_field.h"
#include "calculator/date_edit.h"
#include "calculator/edition_layout.h"
#include "calculator/focus_move.h"
#include "calculator/payment_dialog.h"
#include "calculator/report_list_model.h"
#include "calculator/report_list_view.h"
#include "calculator/window_messages.h"
#include "core/calculation.h"
#include "core/dates.h"
#include "core/formats.h"
#include "core/payment_check.h"
#include "core/payments_ledger.h"
#include "core/rate_queries.h"
#include "core/rate_table.h"
#include "reference/help_window.h"
#include "reference/rate_reference_window.h"
#include "widgets/dialog_frame.h"
#include "widgets/enter_key.h"
#include "widgets/modal_result.h"
#include "widgets/window_style.h"

namespace tolv {

namespace {

// Shown by Button5Click when the ledger names no row to remove; nothing else changes then.
constexpr const char* kChoosePaymentMessage = "Укажите платеж, который вы желаете удалить!";

// The client area is a 6 px border around two panels. Panel1 is 517 - 2*6 - 41 = 464 px tall.
// Panel2, the 41 px button bar, starts at y 6 + 464 = 470 and ends 6 px above the bottom.
constexpr int kClientHeight = 517;
constexpr int kBorder = 6;
constexpr int kBottomBarHeight = 41;
constexpr int kCurrencyWidth = 55;  // Label10, after the total penalty

// A wrapped caption is bottom-aligned so that its last line sits just above the field below it; a
// single-line caption is centred vertically in its box.
QLabel* MakeLabel(const char* name, const QString& caption, QWidget* parent, const QRect& geometry,
                  bool wrap = false)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignBottom : Qt::AlignVCenter));
    return label;
}

}  // namespace

// The edition picks captions, geometry and currency columns. An empty executablePath makes
// FormActivate use the OpenRateTableAtStartup overload that takes no path.
TMainForm::TMainForm(Edition edition, QString executablePath, QWidget* parent)
    : QWidget(parent, Qt::Window), edition_(edition), executablePath_(std::move(executablePath))
{
    BuildControls();
    // The window sees every key pressed in any of its controls first.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls()
{
    // Traits decide what the window says and whether currency columns exist, and LayoutOf gives
    // the matching geometry, so both must come from the same edition_.
    const EditionTraits& traits = Traits(edition_);
    const MainWindowLayout& layout = LayoutOf(edition_).mainWindow;

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(traits.mainCaption));
    // Only a title, a system menu and a close button are shown, which matches the fixed size set
    // next.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(layout.clientWidth, kClientHeight);
    setFont(MakeFont(kMainWindowFont));
    // The inner border shows the desktop colour around the two panels.
    // The panels keep the standard face colour; set explicitly so that they do not inherit
    // the border's colour from the window.
    QPalette standard = QApplication::palette();
    standard.setColor(QPalette::Window, standard.color(QPalette::Window));
    SetColour(this, QPalette::Window, kDesktopColour);
    setAutoFillBackground(true);

    // The panels are 816 - 12 = 804 px wide for the current edition and 792 - 12 = 780 px for
    // 2014.
    const int panelWidth = layout.clientWidth - 2 * kBorder;
    const int panel1Height = kClientHeight - 2 * kBorder - kBottomBarHeight;

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(kBorder, kBorder, panelWidth, panel1Height);
    Panel1->setPalette(standard);
    Panel1->setAutoFillBackground(true);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setGeometry(kBorder, kBorder + panel1Height, panelWidth, kBottomBarHeight);
    Panel2->setPalette(standard);
    Panel2->setAutoFillBackground(true);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    // Bevel1 shares its x and width with ListViewTOLV and Label5; its right edge is where Label10,
    // or else Label7, ends.
    Bevel1->setGeometry(layout.frameX, 26, layout.frameWidth, 201);

    // Left column: the three inputs.
    const int x = layout.inputX;
    // The caption's height runs from label1Top down to 2 px above DateEdit1 at y 67. That gives 67
    // - 2 - 34 = 31 px for the current edition and 29 px for 2014.
    Label1 = MakeLabel("Label1", QString::fromUtf8(traits.dateOblCaption), Panel1,
                       QRect(x, layout.label1Top, layout.label1Width, 67 - 2 - layout.label1Top), true);

    DateEdit1 = new DateEdit(Panel1);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setGeometry(x, 67, 141, 21);
    DateEdit1->setToolTip(QStringLiteral("Дата возникновения налогового обязательства ( dd.mm.yyyy)"));
    Label1->setBuddy(DateEdit1);

    // For the current edition the caption wraps in a 28 px box at y 94. For 2014 it is one 15 px
    // line at y 107. Both end at y 122, 2 px above the field at y 124.
    LabeledEdit2Label =
        MakeLabel("LabeledEdit2Label", QString::fromUtf8(traits.sumOblCaption), Panel1,
                  QRect(x, layout.sumCaptionTop, layout.sumCaptionWidth, layout.sumCaptionHeight),
                  layout.sumCaptionWraps);
    LabeledEdit2 = new QLineEdit(Panel1);
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    LabeledEdit2->setGeometry(x, 124, 141, 21);
    // At most 20 characters reach the calculation as the obligation amount.
    LabeledEdit2->setMaxLength(20);
    LabeledEdit2Label->setBuddy(LabeledEdit2);

    Label2 = MakeLabel("Label2", QStringLiteral("Дата расчета пени ( дд.мм.гггг ):"), Panel1,
                       QRect(x, 163, 260, 15));
    DateEdit2 = new DateEdit(Panel1);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->setGeometry(x, 180, 141, 21);
    Label2->setBuddy(DateEdit2);

    for (QLineEdit* field :
         {static_cast<QLineEdit*>(DateEdit1), LabeledEdit2, static_cast<QLineEdit*>(DateEdit2)}) {
        field->setFont(MakeFont(kFieldFont));
        SetColour(field, QPalette::Text, kNavy);
    }

    // Middle column: the payments list and its total.
    Label3 = MakeLabel(
        "Label3",
        QStringLiteral("Суммы, уплаченные плательщиком в счет исполнения налогового обязательства:"), Panel1,
        QRect(layout.listX, 34, layout.listWidth, 30), true);

    // The currency column exists only when the edition has currency, so the two editions have
    // different column counts.
    std::vector<ListColumn> paymentColumns{{"Дата уплаты", 90, Qt::AlignLeft},
                                           {"Сумма ", 140, Qt::AlignRight}};
    if (traits.hasCurrency)
        paymentColumns.push_back({"Валюта", 62, Qt::AlignLeft});
    // The model holds the PaymentsLedger that Button4Click, Button5Click, Button3Click and
    // TotalPaid work on.
    payments_ = new PaymentsListModel(edition_, std::move(paymentColumns));
    ListViewSUM =
        MakeListView("ListViewSUM", Panel1, QRect(layout.listX, 67, layout.listWidth, 134), payments_);
    Label3->setBuddy(ListViewSUM);

    Label4 = MakeLabel("Label4", QStringLiteral("Итого:"), Panel1, QRect(layout.label4X, 205, 45, 16));
    Label6 = MakeTotal("Label6", Panel1, QRect(layout.label6X, 205, 145, 16));
    label6Place_ = TotalPlace{Label6, Label4, x};
    // For the current edition the currency code stands 4 px after the running total, at x 426 +
    // 145 + 4 = 575.
    if (traits.hasCurrency)
        Label9 = MakeLabel("Label9", QString::fromLatin1(kCurrencyCode), Panel1,
                           QRect(layout.label6X + 145 + 4, 205, 60, 16));

    // Right column: add and delete.
    Button4 = new QPushButton(QStringLiteral("Добавить"), Panel1);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setGeometry(layout.addButtonsX, 91, 75, 25);
    Button4->setToolTip(QStringLiteral("Добавить новый уплаченный платеж в список (кнопка <<Insert>>)"));
    Button5 = new QPushButton(QStringLiteral("Удалить"), Panel1);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setGeometry(layout.addButtonsX, 124, 75, 25);
    Button5->setToolTip(QStringLiteral("Удалить уплаченный платеж из списка"));

    // The result table and the total penalty.
    Label5 = MakeLabel("Label5", QStringLiteral("Пени:"), Panel1, QRect(layout.frameX, 240, 80, 18));
    Label5->setFont(MakeFont(kHeadingFont));

    std::vector<ListColumn> resultColumns{
        {"Начало периода", 110, Qt::AlignLeft},        {"Оконч. периода", 110, Qt::AlignHCenter},
        {"Кол-во дней", 90, Qt::AlignHCenter},         {"Ставка рефин.", 100, Qt::AlignHCenter},
        {"Сумма налог. обяз-ва", 150, Qt::AlignRight}, {"Пени", layout.penaltyColumnWidth, Qt::AlignRight}};
    if (traits.hasCurrency)
        resultColumns.push_back({"Валюта", 62, Qt::AlignLeft});
    results_ = new ResultTableModel(std::move(resultColumns));
    ListViewTOLV =
        MakeListView("ListViewTOLV", Panel1, QRect(layout.frameX, 263, layout.frameWidth, 179), results_);
    // The result table's background takes the standard palette's button colour instead of the
    // usual base colour.
    SetColour(ListViewTOLV, QPalette::Base, standard.color(QPalette::Button));
    Label5->setBuddy(ListViewTOLV);

    // Label8 is 45 px wide at label7X - 50, so it ends 5 px before Label7.
    Label8 = MakeLabel("Label8", QStringLiteral("Итого:"), Panel1, QRect(layout.label7X - 50, 445, 45, 16));
    // Label7 ends at label7X + label7Width. For the current edition that is 625 + 109 = 734, which
    // is 4 px before Label10 at 22 + 771 - 55 = 738. For 2014 it is 623 + 141 = 764, the frame's
    // right edge at 28 + 736.
    Label7 = MakeTotal("Label7", Panel1, QRect(layout.label7X, 445, layout.label7Width, 16));
    label7Place_ = TotalPlace{Label7, Label8, layout.frameX};
    if (traits.hasCurrency)
        Label10 =
            MakeLabel("Label10", QString::fromLatin1(kCurrencyCode), Panel1,
                      QRect(layout.frameX + layout.frameWidth - kCurrencyWidth, 445, kCurrencyWidth, 16));

    // The button bar.
    Button3 = new QPushButton(QStringLiteral("Рассчитать пени"), Panel2);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button2 = new QPushButton(QStringLiteral("Ставки рефинансирования"), Panel2);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button6 = new QPushButton(QStringLiteral("Как пользоваться ?"), Panel2);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button1 = new QPushButton(QStringLiteral("Выход"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The x positions are taken from bottomButtonsX in this order; Button3 is at x 25 in both
    // editions.
    QPushButton* const bar[4] = {Button3, Button2, Button6, Button1};
    for (int i = 0; i < 4; ++i)
        bar[i]->setGeometry(layout.bottomButtonsX[i], 8, 172, 25);

    // No default button: Enter presses only the focused button (the application filter).
    for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5, Button6}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Tab order runs through the inputs, then add and delete, then both lists, then the bar. In
    // the bar Button1 comes before Button6, although Button6 stands to the left of it.
    QWidget* order[] = {DateEdit1,    LabeledEdit2, DateEdit2, Button4, Button5, ListViewSUM,
                        ListViewTOLV, Button3,      Button2,   Button1, Button6};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Besides these clicks, eventFilter calls Button4Click on Insert and clicks Button1 on Escape.
    connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TMainForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TMainForm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TMainForm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TMainForm::Button6Click);
    // Every edit of the amount passes the field through ApplyCommaToPoint.
    connect(LabeledEdit2, &QLineEdit::textChanged, this, &TMainForm::LabeledEdit2Change);

    DateEdit1->setFocus();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is centred on its first show only; later shows keep wherever the user moved it.
    if (!centred_) {
        centred_ = true;
        CenterOnScreen(this, this);
    }
    // Without a window manager (or on the offscreen platform) the window may never be told
    // that it became active; the first showing counts as the first activation then.
    ActivateOnce();
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ActivateOnce();
    return QWidget::event(event);
}

void TMainForm::ActivateOnce()
{
    if (activated_ || activationQueued_)
        return;
    // This flag stops a second show or activation from queueing another FormActivate while the
    // first one is still waiting in the event loop.
    activationQueued_ = true;
    // Run from the event loop: opening the rate table may show a modal message, which must
    // not start inside show() or inside the activation event.
    QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

void TMainForm::FormActivate()
{
    // FormActivate is public, so it can be called directly as well as from the timer; once
    // activated_ is set, any later call returns at once.
    if (activated_)
        return;
    // The flag is set before the work starts, so a failure below is not retried at the next
    // activation.
    activated_ = true;
    try {
        // Editions with pointAtActivation switch the process's decimal separator to '.' before
        // anything is formatted.
        if (Traits(edition_).pointAtActivation)
            ProcessFormats().DecimalSeparator = '.';
        DateEdit2->setText(QString::fromStdString(FormatDate(Today())));
        // Delete starts disabled; Button4Click enables it once a payment is added.
        Button5->setEnabled(false);
        payments_->Ledger().ResetTotal();
        ShowTotal(label6Place_, QString::fromStdString(payments_->Ledger().TotalLabel()));
        ShowTotal(label7Place_, QString());
        WindowMessageSink sink(this);
        // An empty executablePath_ leaves the choice of folder to the overload without a path.
        table_ = executablePath_.isEmpty() ? OpenRateTableAtStartup(sink)
                                           : OpenRateTableAtStartup(executablePath_.toStdString(), sink);
        // Without a rate table neither the rate reference nor the calculation can run, so their
        // buttons are disabled.
        if (!table_) {
            Button2->setEnabled(false);
            Button3->setEnabled(false);
        }
    } catch (const std::exception& e) {
        Button2->setEnabled(false);
        Button3->setEnabled(false);
        ShowUnexpectedError(this, &e);
    }
}

void TMainForm::Button1Click()
{
    close();
}

double TMainForm::TotalPaid() const
{
    return payments_->Ledger().TotalPaid();
}

void TMainForm::Button4Click()
{
    ReportFailures(this, [this] {
        PaymentsLedger& ledger = payments_->Ledger();
        TFormSUM dialog(edition_, this);
        // The dialog receives the ledger's current sum, which it passes to CheckPayment along with
        // the new amount.
        dialog.SetRunningTotal(ledger.TotalPaid());
        const std::optional<AcceptedPayment> payment = dialog.Ask();
        // ReturnActivation runs whether or not a payment came back.
        ReturnActivation(this);
        if (!payment)
            return;
        // Add returns the index of the new payment's row; that row is selected once the list has
        // the focus.
        const std::size_t row = ledger.Add(*payment);
        Button5->setEnabled(true);
        ShowTotal(label6Place_, QString::fromStdString(ledger.TotalLabel()));
        MoveFocus(ListViewSUM);
        SelectRow(ListViewSUM, static_cast<int>(row));
    });
}

void TMainForm::Button5Click()
{
    ReportFailures(this, [this] {
        PaymentsLedger& ledger = payments_->Ledger();
        // A negative SelectedRow means no selection and becomes nullopt. RowToRemove then decides
        // which row goes, which may differ from the selected one, or it names none.
        const int selected = SelectedRow(ListViewSUM);
        const std::optional<std::size_t> row =
            ledger.RowToRemove(selected < 0 ? std::nullopt : std::optional<std::size_t>(selected));
        if (!row) {
            ShowErrorMessage(this, QString::fromUtf8(kChoosePaymentMessage));
            return;
        }
        const int index = static_cast<int>(*row);
        // When the ledger picked a different row, that row is selected first, so the user sees
        // which payment is removed.
        if (index != selected)
            SelectRow(ListViewSUM, index);
        // A failure here (a listed amount that no longer reads) leaves the row in the list.
        const std::optional<std::size_t> next = ledger.Remove(*row);
        ShowTotal(label6Place_, QString::fromStdString(ledger.TotalLabel()));
        // Remove returns the row to select next. When it returns none, delete is disabled and the
        // focus goes to the add button.
        if (!next) {
            Button5->setEnabled(false);
            MoveFocus(Button4);
        } else {
            MoveFocus(ListViewSUM);
            SelectRow(ListViewSUM, static_cast<int>(*next));
        }
    });
}

void TMainForm::LabeledEdit2Change()
{
    ApplyCommaToPoint(*LabeledEdit2);
}

void TMainForm::Button3Click()
{
    ReportFailures(this, [this] {
        // The button is disabled without a table, but Button3Click is public; called directly
        // without a table, it does nothing.
        if (!table_)
            return;
        CalculationInput input;
        // DateEdit::text keeps the blanks of unfilled positions, so an empty date reaches the
        // calculation in its blank masked form.
        input.dateObl = DateEdit1->text().toStdString();
        input.dateCalc = DateEdit2->text().toStdString();
        input.sumObl = LabeledEdit2->text().toStdString();
        input.payments = payments_->Ledger().Rows();

        WindowMessageSink sink(this);
        const CalculationResult result = RunCalculation(input, *table_, edition_, sink);
        // Stopped leaves both the result table and the penalty total as they were.
        if (result.outcome == RunOutcome::Stopped)
            return;
        results_->Replace(result.table.rows);
        // Any outcome other than Stopped replaces the rows, but only Completed rewrites Label7;
        // otherwise the previous total stays.
        if (result.outcome == RunOutcome::Completed)
            ShowTotal(label7Place_, QString::fromStdString(result.table.total));
    });
}

void TMainForm::Button2Click()
{
    ReportFailures(this, [this] {
        if (!table_)
            return;
        // The table's filter is turned off before the reference window shows it.
        table_->SetFiltered(false);
        TFormSTAVKA form(*table_, this);
        // The rate reference and the help window both run modally, and ReturnActivation follows
        // each exec.
        form.exec();
        ReturnActivation(this);
    });
}

void TMainForm::Button6Click()
{
    ReportFailures(this, [this] {
        TFormHELP form(edition_, this);
        form.exec();
        ReturnActivation(this);
    });
}

void TMainForm::DateEdit1KeyDown(int key)
{
    if (IsEnterKey(key))
        MoveFocus(LabeledEdit2);
}

void TMainForm::LabeledEdit2KeyDown(int key)
{
    if (IsEnterKey(key))
        MoveFocus(DateEdit2);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application, so it sees keys for every window. It acts only while
    // this window is active and no modal dialog, such as the payment dialog, is open.
    if (event->type() != QEvent::KeyPress || !isActiveWindow() || QApplication::activeModalWidget())
        return QWidget::eventFilter(watched, event);
    // A key that a control ignores travels up to its parents through this filter again;
    // only its first stop, the focused control, counts.
    QWidget* focus = QApplication::focusWidget();
    // Example: F5 that LabeledEdit2 ignores travels on to Panel1 and then this window, but only
    // its delivery to LabeledEdit2 passes this test. With no focused widget, only a key sent to
    // the window itself counts.
    if (watched != (focus ? static_cast<QObject*>(focus) : this))
        return false;
    if (focus && focus->window() != this)
        return false;

    const int key = static_cast<QKeyEvent*>(event)->key();
    switch (key) {
        case Qt::Key_Insert:
            // Any modifiers; the control still gets the key afterwards.
            Button4Click();
            // Returning false lets the focused control still handle Insert after the payment
            // dialog has closed.
            return false;
        case Qt::Key_Escape:
            // Escape clicks Exit, which closes the window, and the key is consumed.
            Button1->click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter in the first two inputs moves the focus along: from the obligation date to the
            // amount, and from the amount to the calculation date.
            if (watched == DateEdit1) {
                DateEdit1KeyDown(key);
                return true;
            }
            if (watched == LabeledEdit2) {
                LabeledEdit2KeyDown(key);
                return true;
            }
            // Any other enabled push button is clicked. Enter on a disabled button or on another
            // control, such as DateEdit2 or a list, passes on.
            if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled()) {
                button->click();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace tolv
