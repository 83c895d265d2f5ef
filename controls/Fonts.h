#pragma once

#include <QFont>

// The forms were laid out for a sans-serif face with Arial's metrics at 96 dots per inch.
// We ask for "Arial" by name (fontconfig maps it to Liberation Sans, which shares the
// metrics) and give sizes in pixels, so the layout does not depend on the screen's DPI.
// Points at 96 dpi: 8 pt = 11 px, 9 pt = 12 px, 10 pt = 13 px.
QFont FormFont(int pixelSize, bool bold = false);

inline constexpr int kPx8pt = 11;
inline constexpr int kPx9pt = 12;
inline constexpr int kPx10pt = 13;
