#include "controls/TitleBox.h"

#include <QPainter>

TTitleBox::TTitleBox(QWidget* parent) : QWidget(parent) {
    resize(120, 120);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The control's own font from here on: bold, no longer following the parent's.
    QFont f = parent ? parent->font() : font();
    f.setBold(true);
    setFont(f);
}

// Writers redraw at once rather than at the next idle moment, so a change shows even
// while a long handler keeps the event loop away.
void TTitleBox::SetCaption(const QString& caption) {
    caption_ = caption;
    repaint();
}

void TTitleBox::SetBoxColor(TColor c) {
    boxColor_ = c;
    repaint();
}

void TTitleBox::SetTextColor(TColor c) {
    textColor_ = c;
    repaint();
}

void TTitleBox::SetTitleColor(TColor c) {
    titleColor_ = c;
    repaint();
}

int TTitleBox::TitleHeight() const {
    return QFontMetrics(font()).height() + 6;
}

int TTitleBox::CaptionLeft() const {
    return (width() - QFontMetrics(font()).horizontalAdvance(caption_)) / 2;
}

void TTitleBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawBox(p);
    DrawTitle(p);
}

void TTitleBox::DrawBox(QPainter& p) {
    const int w = width(), h = height(), th = TitleHeight();
    p.fillRect(0, 0, w, h, ToQColor(boxColor_));
    const QColor frame = boxColor_ == clBlack ? QColor(Qt::white) : QColor(Qt::black);
    // Columns 0..w-1 and rows 0..h-1 on the edges, then the line under the band on row
    // th, columns 1..w-2.
    p.fillRect(0, 0, w, 1, frame);
    p.fillRect(0, h - 1, w, 1, frame);
    p.fillRect(0, 0, 1, h, frame);
    p.fillRect(w - 1, 0, 1, h, frame);
    if (w > 2)
        p.fillRect(1, th, w - 2, 1, frame);
}

void TTitleBox::DrawTitle(QPainter& p) {
    const int w = width(), th = TitleHeight();
    if (w > 2 && th > 1)
        p.fillRect(1, 1, w - 2, th - 1, ToQColor(titleColor_));
    p.setFont(font());
    p.setPen(ToQColor(textColor_));
    const QFontMetrics fm(font());
    p.drawText(QRect(CaptionLeft(), 3, fm.horizontalAdvance(caption_) + 1, fm.height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
}
