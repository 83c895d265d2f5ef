#pragma once

#include <QWidget>

#include "controls/Colors.h"

// The clickable text command: link colour, underlined, centred on a transparent
// background, hand cursor, never takes the keyboard focus. Held down it shows the
// active-link colour until the mouse moves or the click completes. Disabled it is greyed
// and deaf.
class THotLabel : public QWidget {
    Q_OBJECT
public:
    explicit THotLabel(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    TColor ColorLink() const { return colorLink_; }
    void SetColorLink(TColor c);
    TColor ColorALink() const { return colorALink_; }
    void SetColorALink(TColor c);
    bool UnderlineLink() const { return underline_; }
    void SetUnderlineLink(bool on);

    // When on, the label keeps its left edge and takes the width of its text.
    void SetAutoSize(bool on);

    // The colour the text is drawn in right now.
    QColor CurrentTextColor() const;
    bool IsPressed() const { return pressed_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitToText();

    QString caption_;
    TColor colorLink_ = clBlue;
    TColor colorALink_ = clRed;
    bool underline_ = true;
    bool pressed_ = false;
    bool autoSize_ = false;
};
