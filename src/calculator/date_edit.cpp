#include "calculator/date_edit.h"
#include "calculator/focus_move.h"
#include "calculator/window_messages.h"
#include "widgets/dialog_frame.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolv {

namespace {

constexpr const char* kMask = "00.00.0000; ";
constexpr const char* kDisplayFormat = "dd.MM.yyyy";

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    // Digits only in the digit positions; a blank marks an unfilled one.
    setInputMask(QString::fromLatin1(kMask));

    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("CalendarButton"));
    button_->setText(QStringLiteral("…"));
    button_->setCursor(Qt::ArrowCursor);
    // The button is for the mouse only: clicking it leaves the focus, and the typing, in the field.
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QToolButton::clicked, this, [this] { OpenCalendar(); });
}

QString DateEdit::text() const
{
    return displayText();
}

void DateEdit::setText(const QString& text)
{
    QLineEdit::setText(text);
}

QString DateEdit::CalendarTitle()
{
    return QStringLiteral("Выберите дату");
}

QDate DateEdit::CalendarStart() const
{
    const QDate typed = QDate::fromString(text(), QString::fromLatin1(kDisplayFormat));
    if (typed.isValid())
        return typed;
    // Without a valid date typed, the calendar opens at today, the least surprising month.
    return QDate::currentDate();
}

bool DateEdit::OpenCalendar()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CalendarDialog"));
    dialog.setWindowTitle(CalendarTitle());
    dialog.setWindowFlags(kDialogFrameFlags);

    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("Calendar"));
    calendar->setLocale(QLocale(QLocale::Russian, QLocale::Belarus));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    calendar->setSelectedDate(CalendarStart());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

    auto* layout = new QVBoxLayout(&dialog);
    // Fixed at the size of its contents, as every window of the program: nothing to resize
    // and nothing to maximise.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(calendar);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click or Enter on a day chooses it.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);

    // Centred on the screen by its frame, as the other windows open; the size must be final
    // first.
    dialog.ensurePolished();
    layout->activate();
    CenterOnScreen(&dialog, this);

    const int result = dialog.exec();
    ReturnActivation(window());
    if (result != QDialog::Accepted)
        return false;
    setText(calendar->selectedDate().toString(QString::fromLatin1(kDisplayFormat)));
    MoveFocus(this);
    return true;
}

void DateEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || hasSelectedText())
        return;
    // Among the blanks after the last typed digit, digits typed at the click would skip the
    // blanks before it, land in the year or be dropped at the end: the cursor goes to the
    // first of those blanks instead (the first position of an empty field).
    const QString shown = displayText();
    qsizetype lastDigit = shown.size() - 1;
    while (lastDigit >= 0 && !shown.at(lastDigit).isDigit())
        --lastDigit;
    const qsizetype firstBlank = shown.indexOf(QLatin1Char(' '), lastDigit + 1);
    if (firstBlank >= 0 && cursorPosition() > firstBlank)
        setCursorPosition(static_cast<int>(firstBlank));
}

void DateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int side = height() - 2;
    button_->setGeometry(width() - side - 1, 1, side, side);
    setTextMargins(0, 0, side, 0);
}

}  // namespace tolv
