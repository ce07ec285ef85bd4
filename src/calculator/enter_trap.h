#pragma once

#include <QObject>

namespace tolv {

// No button of these windows is a default button, so Qt's own Enter handling presses
// nothing. This filter gives Enter back its classic meaning: it presses the focused push
// button. Install it on each button.
class EnterPressesButton : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tolv
