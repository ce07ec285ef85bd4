#pragma once

#include <QObject>

class QEvent;
class QPushButton;

namespace tolv {

// Return, or Enter on the keypad.
bool IsEnterKey(int key);

// Clicks `button` when `event` is a press of Return or Enter while the enabled button has the
// focus, and then returns true (the key is used up).
bool PressOnEnter(QPushButton* button, QEvent* event);

// No button of these windows is a default button, so Qt's own Enter handling presses nothing.
// This filter gives Enter back its classic meaning on one button: takes the default marks off
// it and presses it on Enter while it has the focus. The button owns the filter.
class EnterPressesButton final : public QObject {
    Q_OBJECT
public:
    explicit EnterPressesButton(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button_;
};

}  // namespace tolv
