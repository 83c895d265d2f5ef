#include "controls/FramePlacer.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

QMargins FrameMarginsOf(const QWidget* window) {
    if (!window)
        return {};
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void MoveFrameTo(QWidget* window, const QPoint& topLeft) {
    // With the frame known, QWidget::move places the frame. Before that it takes the frame to
    // be none and asks for the client at that point: the window manager would then put the
    // frame above and left of it. The window's own frame position is passed on as well (north-
    // west gravity), so the frame lands where it was asked to whatever frame is drawn; it comes
    // after the move, which would otherwise replace it when the window is shown.
    const bool frameKnown = !FrameMarginsOf(window).isNull();
    window->move(topLeft);
    if (frameKnown)
        return;
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setFramePosition(topLeft);
}

TFramePlacer::TFramePlacer(QWidget* window, PlaceFn place, const QMargins& guess)
    : QObject(window), window_(window), place_(std::move(place)), guess_(guess) {}

void TFramePlacer::Attach(QWidget* window, PlaceFn place, const QMargins& guess) {
    auto* placer = new TFramePlacer(window, std::move(place), guess);
    window->installEventFilter(placer);
    // Placed at once as well, so the window has its place before it is shown.
    const QMargins known = FrameMarginsOf(window);
    placer->PlaceWith(known.isNull() ? guess : known);
}

void TFramePlacer::PlaceWith(const QMargins& frame) {
    used_ = frame;
    const QSize outer = window_->size().grownBy(frame);
    MoveFrameTo(window_, place_(outer));
}

bool TFramePlacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::Show: {
        // Not yet mapped: unless the platform knows the frame already, the guess stands in
        // for the frame to come.
        const QMargins known = FrameMarginsOf(window_);
        PlaceWith(known.isNull() ? guess_ : known);
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Expose: {
        const QMargins frame = FrameMarginsOf(window_);
        if (!frame.isNull()) {
            window_->removeEventFilter(this);
            if (frame != used_)
                PlaceWith(frame);
            deleteLater();
        }
        break;
    }
    default:
        break;
    }
    return false;
}
