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
// Audio, video and fonts: the only resources a book may leave on the network.
bool mayBeRemote(const std::string& mediaType);

// The image type the bytes start like ("image/jpeg", ...), "" when they look
// like none of the raster types readers must support.
std::string sniffImage(const std::string& head);

// Whether the image's header (of the type sniffImage found) is whole enough
// for a reader to learn its size. `bytes` is the start of the file, `whole`
// tells whether it is all of it (a header cut off by our own read limit is
// given the benefit of the doubt).
bool imageHeaderSound(const std::string& type, const std::string& bytes, bool whole);

// How much of an image imageHeaderSound may need.
inline constexpr size_t kImageHeaderBytes = 1u << 20;

} // namespace pagrin
