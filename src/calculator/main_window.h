#pragma once

#include <memory>

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include "core/edition.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tolv {

class DateEdit;
class RateTable;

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
    QTableWidget* ListViewSUM = nullptr;
    QTableWidget* ListViewTOLV = nullptr;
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
    // Whether the activation steps have run (they run once).
    bool Activated() const { return activated_; }
    double TotalPaid() const { return totalPaid_; }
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
    // Runs a handler whose failures have no message of their own: an exception must not
    // leave a slot, so its text goes into a plain message box and the program goes on.
    template <typename Action>
    void Guarded(Action&& action);

    // A total label ("Итого:" in front of it) and the room it may take.
    struct TotalPlace {
        QLabel* total = nullptr;
        QLabel* caption = nullptr;
        int leftLimit = 0;  // the caption goes no further left
        bool measured = false;
        int right = 0;     // the label's right edge, fixed
        int width = 0;     // its own width, the least it takes
        int captionX = 0;  // the caption's own place
    };
    // Shows `text` in the total label whole: the label keeps its right edge and grows leftwards
    // (its caption moving along when needed) until the text fits.
    static void ShowTotal(TotalPlace& place, const QString& text);

    Edition edition_;
    TotalPlace label6Place_;
    TotalPlace label7Place_;
    QString executablePath_;
    std::unique_ptr<RateTable> table_;
    double totalPaid_ = 0;
    bool activated_ = false;
    bool activationQueued_ = false;
    bool centred_ = false;
};

}  // namespace tolv
