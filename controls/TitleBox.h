#pragma once

#include <QWidget>

#include "controls/Colors.h"

// A passive titled panel: a filled body with a one-pixel frame, a coloured band with the
// centred caption, and a line under the band. It takes no focus and no mouse input.
class TTitleBox : public QWidget {
    Q_OBJECT
public:
    explicit TTitleBox(QWidget* parent);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TColor BoxColor() const { return boxColor_; }
    void SetBoxColor(TColor c);
    TColor TextColor() const { return textColor_; }
    void SetTextColor(TColor c);
    TColor TitleColor() const { return titleColor_; }
    void SetTitleColor(TColor c);

    // Height of the caption in the control's font plus 6.
    int TitleHeight() const;
    // Left edge of the caption: (width - text width) / 2, truncated toward zero.
    int CaptionLeft() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawBox(QPainter& p);
    void DrawTitle(QPainter& p);

    QString caption_ = QStringLiteral("TitleBox");
    TColor boxColor_ = clBtnFace;
    TColor textColor_ = clWhite;
    TColor titleColor_ = clBlue;
};
