// What EPUB 3 readers must support (core media types), what they are excused
// from checking (exempt kinds), and what a file's first bytes say it is.
#pragma once

#include <string>

namespace pagrin {

// Lower case, parameters (";charset=...") removed.
std::string baseMediaType(const std::string& mediaType);

bool isCoreMediaType(const std::string& mediaType);
bool isCoreImage(const std::string& mediaType);
bool isCoreAudio(const std::string& mediaType);
bool isFontType(const std::string& mediaType); // any font, core or not
bool isVideoType(const std::string& mediaType);

// The image type the bytes start like ("image/jpeg", ...), "" when they look
// like none of the raster types readers must support.
std::string sniffImage(const std::string& head);

} // namespace pagrin
