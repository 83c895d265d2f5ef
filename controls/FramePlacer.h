#pragma once

#include <functional>

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

// The frame round a top-level window as far as it is known: none without a window manager, or
// before one has framed the window; the last one known after the window was hidden.
QMargins FrameMarginsOf(const QWidget* window);

// Places a top-level window by its outer rectangle, frame included. A window manager adds the
// frame only once the window is mapped, so the window is placed when it is shown with the
// frame guessed (the owner's, which the same window manager drew), and placed again as soon
// as its own frame is known and differs. `place` gives the frame's top-left for an outer size.
// The placer belongs to the window and stops once the real frame has been used.
class TFramePlacer : public QObject {
    Q_OBJECT
public:
    using PlaceFn = std::function<QPoint(const QSize& outer)>;

    static void Attach(QWidget* window, PlaceFn place, const QMargins& guess);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFramePlacer(QWidget* window, PlaceFn place, const QMargins& guess);
    void PlaceWith(const QMargins& frame);

    QWidget* window_;
    PlaceFn place_;
    QMargins guess_;
    QMargins used_;
};

// Puts the frame's top-left corner of a top-level window at `topLeft` (a window manager
// honours it when the window is mapped, whatever frame it then draws).
void MoveFrameTo(QWidget* window, const QPoint& topLeft);
