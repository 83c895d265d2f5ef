#include "controls/WindowPlacement.h"

#include <algorithm>
#include <cmath>

#include <QWidget>

#include "controls/FramePlacer.h"

FormGeometry SavedGeometryOf(const QWidget* window, double scale) {
    // frameGeometry keeps the last frame known after the window is hidden, so the place is
    // right also when the settings are written as the window goes away.
    const QPoint corner = window->frameGeometry().topLeft();
    const QSize own = window->size();
    return {static_cast<int>(std::lround(own.height() / scale)), corner.x(), corner.y(),
            static_cast<int>(std::lround(own.width() / scale))};
}

void RestoreGeometry(QWidget* window, const FormGeometry& g, double scale) {
    const int w = std::max(1, static_cast<int>(std::lround(g.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(g.height * scale)));
    window->setFixedSize(w, h);
    MoveFrameTo(window, QPoint(g.left, g.top));
}
