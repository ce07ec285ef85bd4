#pragma once

#include <QObject>

class QPushButton;
class QWidget;

namespace tolv {

// Centres a window on the screen of `near` (or on the primary screen), as the windows of this
// program open, rather than over their parent.
void CenterOnScreen(QWidget* window, const QWidget* near);

// Enter or Return on the focused button presses it; no button of these windows is a default
// button, so Enter elsewhere presses nothing.
class EnterClicksButton : public QObject {
public:
    explicit EnterClicksButton(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button_;
};

}  // namespace tolv
