#include "quit_when_shown.h"

#include <cstdlib>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tolv {

namespace {

class ExitOnFirstExpose final : public QObject {
public:
    using QObject::QObject;

    // Queued, so that the window paints and flushes what the expose asked for first.
    void ExitSoon()
    {
        QTimer::singleShot(0, this, [] { std::_Exit(0); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            ExitSoon();
        return false;
    }
};

}  // namespace

void QuitWhenFirstShown(QWidget& window)
{
    QWindow* native = window.windowHandle();
    if (!native)
        std::_Exit(1);  // never shown: there is nothing to time
    auto* exit = new ExitOnFirstExpose(native);
    if (native->isExposed())
        exit->ExitSoon();
    else
        native->installEventFilter(exit);
}

}  // namespace tolv
