#include "widgets/dialog_frame.h"

#include <utility>

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "widgets/centring.h"

namespace tolv {

namespace {

QMargins ReportedFrameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Follows a window until its frame is known, then leaves it where it was put: a later move,
// by the user or the window manager, is never undone.
class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget* window, FramePlacement place, FrameMarginsSource margins)
        : QObject(window), window_(window), place_(std::move(place)), margins_(std::move(margins))
    {
        window->installEventFilter(this);
        WatchNativeWindow();
        Place();
    }

    void Stop()
    {
        if (window_)
            window_->removeEventFilter(this);
        if (handle_)
            handle_->removeEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ && watched != handle_)
            return false;
        switch (event->type()) {
            case QEvent::Show:
                WatchNativeWindow();
                [[fallthrough]];
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::UpdateRequest:
            case QEvent::WindowActivate:
                // The window manager may add its frame without moving the client area (a
                // static gravity), so moves alone do not tell when the frame becomes known.
                Follow();
                break;
            default:
                break;
        }
        return false;
    }

private:
    // The native window is exposed and resized after the window manager has framed it, also
    // while a modal window keeps this one from becoming active.
    void WatchNativeWindow()
    {
        if (!handle_ && window_->windowHandle()) {
            handle_ = window_->windowHandle();
            handle_->installEventFilter(this);
        }
    }

    QSize Outer(const QMargins& m) const { return window_->size().grownBy(m); }

    void Place()
    {
        const QMargins m = margins_(*window_);
        outer_ = Outer(m);
        const QPoint position = place_(outer_);
        const bool framedOnScreen = !m.isNull() && window_->isVisible() && handle_;
        if (!framedOnScreen) {
            window_->move(position);
            return;
        }
        // The widget's own idea of its frame can lag behind the window system's just after
        // mapping; QWidget::move would then offset the client by the stale frame, or send
        // nothing at all. The native window places its frame directly.
        handle_->setFramePosition(position);
        Stop();
    }

    void Follow()
    {
        const QMargins m = margins_(*window_);
        if (Outer(m) != outer_ || (window_->isVisible() && !m.isNull()))
            Place();
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    FramePlacement place_;
    FrameMarginsSource margins_;
    QSize outer_;
};

}  // namespace

QFrame* MakePanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

void PlaceFrame(QWidget* window, FramePlacement place, FrameMarginsSource margins)
{
    // One placer per window: a newer placement replaces the one still waiting for the frame.
    for (QObject* child : window->children())
        if (auto* old = dynamic_cast<FramePlacer*>(child))
            old->Stop();
    new FramePlacer(window, std::move(place), margins ? std::move(margins) : ReportedFrameMargins);
}

QPoint CentredFramePosition(const QRect& screen, const QSize& outer)
{
    return QPoint(CentredStart(screen.x(), screen.width(), outer.width()),
                  CentredStart(screen.y(), screen.height(), outer.height()));
}

void CenterOnScreen(QWidget* window, const QWidget* near)
{
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    PlaceFrame(window, [area](const QSize& outer) { return CentredFramePosition(area, outer); });
}

}  // namespace tolv
