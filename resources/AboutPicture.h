#pragma once

#include <cstddef>

// The About box picture as a JPEG file, built into the program (AboutPicture.jpg).
extern const unsigned char kAboutPicture[];
extern const std::size_t kAboutPictureSize;
