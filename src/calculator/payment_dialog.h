#pragma once

#include <QDialog>

#include "core/edition.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolv {

class DateEdit;

// The payment entry dialog: a payment day and an amount. Ends with mrOk once the save check
// has accepted both (the caller then reads DateEdit1 and Edit1), with mrCancel when cancelled.
class TFormSUM : public QDialog {
    Q_OBJECT
public:
    explicit TFormSUM(Edition edition, QWidget* parent = nullptr);
    ~TFormSUM() override;

    // The payments total the amount will be added to: an amount that would take it beyond
    // the double range is refused as a wrong amount.
    void SetRunningTotal(double total) { runningTotal_ = total; }

    // Esc, "Отменить" and the close box all end the dialog with mrCancel.
    void reject() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    DateEdit* DateEdit1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    void Button1Click();
    void Edit1Change();
    void Button2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DateEdit1KeyDown(int key);
    void Edit1KeyDown(int key);

    Edition edition_;
    double runningTotal_ = 0.0;
    bool centred_ = false;
};

}  // namespace tolv
