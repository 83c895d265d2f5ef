#pragma once

#include <cstddef>

#include <QImage>

// Decodes a whole JPEG file held in memory with libjpeg into an RGB image. A damaged or
// truncated file gives false and a null image; libjpeg's own messages never reach stderr.
bool DecodeJpeg(const unsigned char* data, std::size_t size, QImage& out);
