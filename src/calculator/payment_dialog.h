#pragma once

#include <optional>

#include <QDialog>

#include "core/edition.h"
#include "core/payment_check.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolv {

class DateEdit;

// The payment entry dialog: a payment day and an amount. Ask() shows it and hands back the
// payment once the save check has accepted both (the dialog ends with mrOk), nothing when it was
// cancelled (mrCancel). Its fields stay its own: the payment is the only thing it hands out.
class TFormSUM : public QDialog {
    Q_OBJECT
public:
    explicit TFormSUM(Edition edition, QWidget* parent = nullptr);
    ~TFormSUM() override;

    // The payments total the amount will be added to: an amount that would take it beyond
    // the double range is refused as a wrong amount.
    void SetRunningTotal(double total) { runningTotal_ = total; }

    // Shows the dialog modally; the accepted payment, or nothing when the user cancelled.
    std::optional<AcceptedPayment> Ask();

    // Esc, "Отменить" and the close box all end the dialog with mrCancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void Edit1Change();
    void Button2Click();
    void DateEdit1KeyDown(int key);
    void Edit1KeyDown(int key);

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    DateEdit* DateEdit1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

    Edition edition_;
    double runningTotal_ = 0.0;
    std::optional<AcceptedPayment> accepted_;
    bool centred_ = false;
};

}  // namespace tolv
