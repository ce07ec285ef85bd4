#pragma once

#include <memory>

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include "calculator/total_label.h"
#include "core/edition.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tolv {

class DateEdit;
class PaymentsListModel;
class RateTable;
class ResultTableModel;

// The calculator's main window: the three inputs, the payments list with its running total,
// the result table with the total penalty, and the buttons. Closing it ends the program.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    // `executablePath` decides where STAVKA.DBF is looked for (its folder); empty: the running
    // executable's own path, taken as bytes so that any folder name works.
    explicit TMainForm(Edition edition, QString executablePath = QString(), QWidget* parent = nullptr);
    ~TMainForm() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLabel* LabeledEdit2Label = nullptr;
    DateEdit* DateEdit1 = nullptr;
    QLabel* Label1 = nullptr;
    DateEdit* DateEdit2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QFrame* Bevel1 = nullptr;
    QTableView* ListViewSUM = nullptr;  // shows the payments ledger's rows
    QTableView* ListViewTOLV = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* Label9 = nullptr;   // current edition only
    QLabel* Label10 = nullptr;  // current edition only

    void Button1Click();
    void Button4Click();
    void FormActivate();
    void Button5Click();
    void LabeledEdit2Change();
    void Button3Click();
    void Button2Click();
    void Button6Click();

    // The rate table opened at activation; null before it or when it failed to open.
    RateTable* Dbf1() const { return table_.get(); }
    // Whether the first activation has set the window up (today's date, the empty totals, the
    // rate table); that happens once.
    bool Activated() const { return activated_; }
    double TotalPaid() const;
    Edition edition() const { return edition_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ActivateOnce();
    void DateEdit1KeyDown(int key);
    void LabeledEdit2KeyDown(int key);

    Edition edition_;
    TotalPlace label6Place_;
    TotalPlace label7Place_;
    QString executablePath_;
    std::unique_ptr<RateTable> table_;
    PaymentsListModel* payments_ = nullptr;  // the ledger, shown by ListViewSUM
    ResultTableModel* results_ = nullptr;    // shown by ListViewTOLV
    bool activated_ = false;
    bool activationQueued_ = false;
    bool centred_ = false;
};

}  // namespace tolv
