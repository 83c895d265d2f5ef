#pragma once

#include <cstdint>

#include <QColor>

// Colours as the program's forms store them: 0x00BBGGRR, or a system colour by its index
// when the top bit is set.
using TColor = uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clBtnFace = 0x8000000F;

// The screen colour for a stored colour; system colours come from the application palette.
QColor ToQColor(TColor color);
