/*
 * Paints a bordered rectangle that mouse events pass through.
 */
#include "controls/Shape.h"

#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    // The outline spans width + 1 columns, so 10 wide needs 9.
    p.drawRect(0, 0, width() - 1, height() - 1);
}
