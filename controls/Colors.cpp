/*
 * Turns stored colours into screen colours, through the palette or by splitting bytes.
 */
#include "controls/Colors.h"

#include <QApplication>
#include <QPalette>

QColor ToQColor(TColor color) {
    if (color & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (color & 0xFF) {
        case 5: // window
            return pal.color(QPalette::Base);
        case 8: // window text
            return pal.color(QPalette::Text);
        case 15: // button face
        default:
            return pal.color(QPalette::Button);
        }
    }
    // Red is the lowest byte: 0x00FF0000 gives red 0, green 0, blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
