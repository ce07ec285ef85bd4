#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

class QToolButton;
class QMouseEvent;
class QResizeEvent;

namespace tolv {

// The date entry field: a masked "dd.mm.yyyy" line with a button that opens a calendar
// dialog. Its text keeps a blank in every unfilled digit position, so an empty field reads
// "  .  .    ", which is what the calculation and the payment check expect.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The field as the user sees it, blanks included (QLineEdit::text() would drop them).
    QString text() const;
    // Writes a "dd.mm.yyyy" text (or anything shorter) into the mask.
    void setText(const QString& text);

    QToolButton* calendarButton() const { return button_; }

    // Opens the modal calendar dialog titled "Выберите дату"; the chosen day is written
    // into the field. Returns whether a day was chosen.
    bool OpenCalendar();

    // The title of the calendar dialog.
    static QString CalendarTitle();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QDate CalendarStart() const;

    QToolButton* button_ = nullptr;
};

}  // namespace tolv
