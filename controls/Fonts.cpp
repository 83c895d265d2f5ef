/*
 * Builds a sans-serif font from a pixel size and weight.
 */
#include "controls/Fonts.h"

QFont FormFont(int pixelSize, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
