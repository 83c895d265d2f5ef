/*
 * Classifies media type strings against fixed lists, and image files by their leading bytes. The
 * type questions go through baseMediaType, so capitals, blanks and parameters do not affect them,
 * except that isCoreAudio returns to the parameters for Ogg. On the side of the bytes, sniffImage
 * names a type and imageHeaderSound applies the test belonging to that type. No state is kept
 * between calls.
 */
#include "model/mediatypes.h"

#include "base/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace pagrin {

std::string baseMediaType(const std::string& mediaType) {
    std::string out;
    // Without a ';' find gives npos and substr takes the whole string. "Text/CSS ; charset=x"
    // becomes "text/css".
    for (char c : mediaType.substr(0, mediaType.find(';'))) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return asciiLower(std::move(out));
}

namespace {

constexpr std::array<std::string_view, 5> kImages = {"image/gif", "image/jpeg", "image/png",
                                                     "image/svg+xml", "image/webp"};
constexpr std::array<std::string_view, 2> kAudio = {"audio/mpeg", "audio/mp4"};
constexpr std::array<std::string_view, 7> kFonts = {
    "font/ttf",  "application/font-sfnt", "font/otf",  "application/vnd.ms-opentype",
    "font/woff", "application/font-woff", "font/woff2"};
constexpr std::array<std::string_view, 10> kOther = {
    "application/xhtml+xml",    "application/javascript",
    "application/ecmascript",   "text/javascript",
    "application/x-dtbncx+xml", "application/smil+xml",
    "application/pls+xml",      "text/css",
    "application/x-dtbook+xml", "text/x-oeb1-document"};

// Only `mediaType` is normalized here, so the entries of a list must be in lower case and without
// parameters.
template <size_t N>
bool among(const std::array<std::string_view, N>& list, const std::string& mediaType) {
    std::string base = baseMediaType(mediaType);
    for (std::string_view m : list) {
        if (base == m) {
            return true;
        }
    }
    return false;
}

bool startsWith(const std::string& head, std::string_view magic, size_t at = 0) {
    // The size test has to come first: compare throws when `at` lies beyond the end.
    return head.size() >= at + magic.size() && head.compare(at, magic.size(), magic) == 0;
}

} // namespace

bool isCoreImage(const std::string& mediaType) {
    return among(kImages, mediaType);
}

bool isCoreAudio(const std::string& mediaType) {
    if (baseMediaType(mediaType) != "audio/ogg") {
        return among(kAudio, mediaType);
    }
    // Ogg is a container: only Opus in it is a core type, and the codecs
    // parameter is what says so.
    size_t semi = std::min(mediaType.find(';'), mediaType.size());
    // With blanks and quotes dropped, `; codecs="opus"` is compared as ";codecs=opus".
    std::string params;
    for (char c : mediaType.substr(semi)) {
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '"') {
            params += c;
        }
    }
    return asciiLower(std::move(params)).find(";codecs=opus") != std::string::npos;
}

bool isFontType(const std::string& mediaType) {
    std::string base = baseMediaType(mediaType);
    // The list is needed for application/vnd.ms-opentype, the one entry without "font" in its
    // name.
    return among(kFonts, base) || base.rfind("font/", 0) == 0 ||
           base.find("font") != std::string::npos;
}

bool isVideoType(const std::string& mediaType) {
    return baseMediaType(mediaType).rfind("video/", 0) == 0;
}

bool mayBeRemote(const std::string& mediaType) {
    std::string type = baseMediaType(mediaType);
    return type.rfind("audio/", 0) == 0 || isVideoType(type) || isFontType(type);
}

bool isCoreMediaType(const std::string& mediaType) {
    // Asks kFonts rather than isFontType, which would also let in font types outside the list.
    return isCoreImage(mediaType) || isCoreAudio(mediaType) || among(kFonts, mediaType) ||
           among(kOther, mediaType);
}

std::string sniffImage(const std::string& head) {
    if (startsWith(head, "\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (startsWith(head, "\x89PNG\r\n\x1A\n")) {
        return "image/png";
    }
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) {
        return "image/gif";
    }
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are left out.
    if (startsWith(head, "RIFF") && startsWith(head, "WEBP", 8)) {
        return "image/webp";
    }
    return "";
}

namespace {

unsigned byteAt(const std::string& b, size_t k) {
    // Where char is signed, 0xFF would otherwise turn into a huge unsigned value.
    return static_cast<unsigned char>(b[k]);
}

bool isStartOfFrame(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the JPEG segments up to the frame header, which holds the size.
bool jpegHeaderSound(const std::string& b, bool whole) {
    size_t k = 2;
    const size_t n = b.size();
    while (k < n) {
        if (byteAt(b, k) != 0xFF) {
            return false;
        }
        // A marker may be preceded by any number of 0xFF fill bytes.
        while (k < n && byteAt(b, k) == 0xFF) {
            ++k;
        }
        if (k >= n) {
            break;
        }
        unsigned marker = byteAt(b, k++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            continue; // markers without a length
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return false; // image end or scan data before any frame header
        }
        if (k + 2 > n) {
            break;
        }
        // The length is big-endian and counts its own two bytes: 00 10 is 16, and adding 16 to k
        // reaches the next marker.
        size_t length = (byteAt(b, k) << 8) | byteAt(b, k + 1);
        if (length < 2) {
            return false;
        }
        if (isStartOfFrame(marker)) {
            if (k + 7 > n) {
                break;
            }
            // Length, precision (one byte), height and width (two each) make the seven bytes
            // needed; the width is at k + 5.
            return length >= 8 && ((byteAt(b, k + 5) << 8) | byteAt(b, k + 6)) > 0;
        }
        k += length;
    }
    // The bytes ran out before a frame header: acceptable only if the file continues past them.
    return !whole;
}

} // namespace

bool imageHeaderSound(const std::string& type, const std::string& bytes, bool whole) {
    if (type == "image/jpeg") {
        return jpegHeaderSound(bytes, whole);
    }
    if (type == "image/png") {
        // IHDR must be the first chunk: its name is at 12, width at 16, height at 20. The zeros
        // are built as a std::string because a literal would end at its first null.
        return bytes.size() >= 24 && bytes.compare(12, 4, "IHDR") == 0 &&
               bytes.compare(16, 4, std::string(4, '\0')) != 0 &&
               bytes.compare(20, 4, std::string(4, '\0')) != 0;
    }
    if (type == "image/gif") {
        // Six bytes of signature and seven of screen descriptor.
        return bytes.size() >= 13;
    }
    if (type == "image/webp") {
        return bytes.size() >= 16 &&
               (bytes.compare(12, 4, "VP8 ") == 0 || bytes.compare(12, 4, "VP8L") == 0 ||
                bytes.compare(12, 4, "VP8X") == 0);
    }
    return true;
}

} // namespace pagrin
