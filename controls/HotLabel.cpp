/*
 * Draws one line of text that acts as a button. The mouse handlers set and clear pressed_, which
 * picks the colour at the next paint, while the release decides whether clicked is emitted.
 * Caption and font changes lead to FitToText, which resizes the widget only while auto-size is on.
 */
#include "controls/HotLabel.h"

#include <QMouseEvent>
#include <QPainter>

THotLabel::THotLabel(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    QFont f = font();
    f.setUnderline(underline_);
    setFont(f);
}

void THotLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    FitToText();
    update();
}

void THotLabel::SetColorLink(TColor c) {
    colorLink_ = c;
    update();
}

void THotLabel::SetColorALink(TColor c) {
    colorALink_ = c;
    update();
}

void THotLabel::SetUnderlineLink(bool on) {
    underline_ = on;
    QFont f = font();
    f.setUnderline(on);
    // A changed font brings a FontChange event, through which changeEvent refits the label.
    setFont(f);
    update();
}

void THotLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    FitToText();
}

void THotLabel::FitToText() {
    if (!autoSize_)
        return;
    const QFontMetrics fm(font());
    // One spare pixel is added to the width: text 40 pixels wide gives a label of 41.
    resize(fm.horizontalAdvance(caption_) + 1, fm.height());
}

QColor THotLabel::CurrentTextColor() const {
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::WindowText);
    return ToQColor(pressed_ ? colorALink_ : colorLink_);
}

void THotLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(CurrentTextColor());
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, caption_);
}

void THotLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    // Other buttons are accepted too, so their presses do not go on to the parent.
    event->accept();
}

void THotLabel::mouseMoveEvent(QMouseEvent* event) {
    // Testing the flag first means one repaint per press, not one for each move of a drag.
    if (pressed_) {
        pressed_ = false;
        update();
    }
    event->accept();
}

void THotLabel::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    update();
    // A click is a press and a release over the label, as with any button; a move in
    // between only restores the colour. The release reaches the label that took the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isEnabled())
        emit clicked();
}

void THotLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        FitToText();
    // A label disabled while held down could otherwise show the active colour when enabled again.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        pressed_ = false;
    QWidget::changeEvent(event);
}
