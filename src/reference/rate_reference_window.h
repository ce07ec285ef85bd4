#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QShowEvent;
class QWheelEvent;

namespace tolv {
class RateTable;
class TdbGridnew;

// The read-only window over the open rate table. The caller switches the table's filter off
// before showing it and frees the window after it closes.
class TFormSTAVKA : public QDialog {
    Q_OBJECT
public:
    TFormSTAVKA(RateTable& table, QWidget* parent = nullptr);
    ~TFormSTAVKA() override;

    // Every way of closing (Выход, Esc, the close box) ends with mrCancel.
    void reject() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    TdbGridnew* dbGridnew1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    // Wheel messages that reach the window from elsewhere (button, panels, title) belong to
    // the focused control: the grid, if it holds the focus.
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace tolv
