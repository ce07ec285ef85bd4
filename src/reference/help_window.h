#pragma once

#include <QDialog>

#include "core/edition.h"

class QFrame;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

namespace tolv {

// The usage help of the given edition.
class TFormHELP : public QDialog {
    Q_OBJECT
public:
    explicit TFormHELP(Edition edition, QWidget* parent = nullptr);
    ~TFormHELP() override;

    // Every way of closing (Выход, Esc, the close box) ends with mrCancel.
    void reject() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Esc in the text closes the window, whatever the shift keys; other keys go to the box.
    bool RichEdit1KeyDown(QKeyEvent* event);
};

}  // namespace tolv
