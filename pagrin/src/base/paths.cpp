/*
 * Turns references written in packages into file paths, and opens and reads files within a byte
 * bound. resolveRef works on text alone: it sorts an href into a RefKind and, for Local, builds a
 * normalized path in the form openInside expects. openInside then has the kernel enforce the
 * folder boundary, since symbolic links cannot be seen in the text, and hands over a descriptor
 * that readUpTo can read from. readFile instead takes a path as given, with no such boundary. Open
 * and read failures come back as a result plus a phrase in `why`.
 */
#include "base/paths.h"

#include "base/text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace pagrin {

// Text made only of blanks gives an empty string; otherwise both ends are inclusive, so "  ab "
// has b = 2 and e = 3 and yields two characters.
std::string trimmed(const std::string& text) {
    const char* ws = " \t\r\n";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string::npos) {
        return {};
    }
    size_t e = text.find_last_not_of(ws);
    return text.substr(b, e - b + 1);
}

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again. Apostrophes pass unchanged, so an attribute value built with this must stand in double
// quotes.
std::string xmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// -1 marks a character that is no hex digit; percentDecode relies on it to leave malformed escapes
// alone.
static int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes once and never looks at its own output: "%2541" becomes "%41", not "A". An incomplete or
// malformed escape such as "100%" or "%zz" is kept as written.
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Unlike dirName, gives "" rather than "." when there is no slash, which is how resolveRef expects
// the package folder to be named.
std::string folderOf(const std::string& relPath) {
    size_t slash = relPath.rfind('/');
    return slash == std::string::npos ? std::string() : relPath.substr(0, slash);
}

// The first character that cannot belong to a scheme ends the search, so the colon in "a/b:c" is
// not taken for a scheme's. The casts to unsigned char are needed because isalpha and isalnum are
// undefined for negative values.
std::string schemeOf(const std::string& href) {
    if (href.empty() || !std::isalpha(static_cast<unsigned char>(href[0]))) {
        return {};
    }
    for (size_t i = 1; i < href.size(); ++i) {
        char c = href[i];
        if (c == ':') {
            return asciiLower(href.substr(0, i));
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

// Adds the '/'-separated segments of `path` to `parts`, resolving "." and
// ".."; false when ".." would climb above the start.
static bool appendSegments(std::vector<std::string>& parts, const std::string& path) {
    size_t start = 0;
    // `<=` lets an empty path or a trailing slash produce one last empty segment, which is
    // skipped: "img/" adds just "img". After the last segment start is size + 1, which ends the
    // loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string seg = path.substr(start, end - start);
        start = end + 1;
        if (seg.empty() || seg == ".") {
            continue;
        }
        if (seg == "..") {
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    return true;
}

// The order of steps matters. The scheme is tested first, then fragment and query are cut off the
// raw text, and only then is the path decoded, so an escaped "%23" or "%3f" stays part of a file
// name: "a%23b.x#c" gives path "a#b.x" and fragment "c".
Ref resolveRef(const std::string& baseFolder, const std::string& rawHref) {
    Ref ref;
    std::string href = trimmed(rawHref);
    ref.scheme = schemeOf(href);
    if (!ref.scheme.empty()) {
        ref.kind = RefKind::OtherUri;
        if (ref.scheme == "http" || ref.scheme == "https") {
            // Only "scheme://host..." names a server; "http:/x" or "https:x"
            // is no address anyone can fetch.
            size_t rest = ref.scheme.size() + 1;
            // rest is the index just after the colon, at most href.size(), so compare cannot throw
            // even for a bare "http:". The size test comes before href[rest + 2] is looked at.
            bool hasHost = href.compare(rest, 2, "//") == 0 && href.size() > rest + 2 &&
                           href[rest + 2] != '/' && href[rest + 2] != '?' && href[rest + 2] != '#';
            ref.kind = hasHost ? RefKind::Remote : RefKind::BadRemote;
        }
        return ref;
    }
    // The fragment goes before the query because a "?" after "#" belongs to the fragment.
    size_t hash = href.find('#');
    if (hash != std::string::npos) {
        ref.fragment = percentDecode(href.substr(hash + 1));
        href.erase(hash);
    }
    // A query means nothing to files in a container; drop it as readers do.
    size_t query = href.find('?');
    if (query != std::string::npos) {
        href.erase(query);
    }
    if (href.empty()) {
        ref.kind = RefKind::SameDocument;
        return ref;
    }
    if (href[0] == '/' || href[0] == '\\') {
        ref.kind = RefKind::Absolute;
        return ref;
    }
    std::string decoded = percentDecode(href);
    if (decoded[0] == '/' || decoded[0] == '\\') {
        // "%2fetc%2fpasswd" is as absolute as "/etc/passwd".
        ref.kind = RefKind::Absolute;
        return ref;
    }
    // Decoding may reveal separators and dot segments; normalize afterwards so
    // "%2e%2e/" cannot sneak past the climb check.
    std::vector<std::string> parts;
    // Both calls share `parts`, so ".." in the href may use up the base folder's segments but no
    // more. From base "a/b", "../c.x" gives "a/c.x", while "../../../c.x" finds parts empty and is
    // refused.
    if (!appendSegments(parts, baseFolder) || !appendSegments(parts, decoded)) {
        ref.kind = RefKind::Escapes;
        return ref;
    }
    if (parts.empty()) {
        // "dir/.." names the package folder itself, which is no file.
        ref.kind = RefKind::Escapes;
        return ref;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            ref.path += '/';
        }
        ref.path += parts[i];
    }
    ref.kind = RefKind::Local;
    return ref;
}

std::string canonical(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the free below. The
    // path must exist to be resolved.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        return {};
    }
    std::string out(real);
    std::free(real);
    return out;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number. release()
    // leaves the source at -1, so just one object closes it.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {

// O_NONBLOCK keeps the open from waiting on a FIFO without a writer, since the regular-file check
// can come only after opening. O_NOCTTY keeps a terminal device from becoming the controlling
// terminal.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

ReadResult openFailure(int error, std::string& why) {
    switch (error) {
    case ENOENT:
        why = "does not exist";
        return ReadResult::Missing;
    // EXDEV is what openat2 reports when RESOLVE_BENEATH stops a path from leaving the folder.
    case EXDEV:
        why = "is reached through a symbolic link that leads outside the package folder";
        return ReadResult::Escapes;
    case ELOOP:
    case ENOTDIR:
        why = "is reached through a symbolic link that cannot be followed safely";
        return ReadResult::Escapes;
    case ENAMETOOLONG:
        why = "has a path longer than the system allows";
        return ReadResult::TooLong;
    default:
        why = std::strerror(error);
        return ReadResult::Failed;
    }
}

// For kernels (or sandboxes) without openat2: every folder on the way is
// opened without following links, so no link is followed at all.
int openEachComponent(int folderFd, const std::string& relPath) {
    UniqueFd current;
    // folderFd stays the caller's: `current` owns just the folders opened here, so folderFd is
    // never closed.
    int at = folderFd;
    size_t start = 0;
    while (true) {
        size_t slash = relPath.find('/', start);
        std::string part =
            relPath.substr(start, slash == std::string::npos ? slash : slash - start);
        if (slash == std::string::npos) {
            return ::openat(at, part.c_str(), kFileFlags | O_NOFOLLOW);
        }
        int next = ::openat(at, part.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW);
        if (next < 0) {
            return -1;
        }
        // The assignment closes the previous folder, which is no longer needed once the next one
        // has been opened relative to it.
        current = UniqueFd(next);
        at = next;
        start = slash + 1;
    }
}

int openBeneath(int folderFd, const std::string& relPath) {
    // Zeroed because openat2 rejects a nonzero mode when no file is being created.
    struct open_how how {};
    how.flags = kFileFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, folderFd, relPath.c_str(), &how, sizeof how);
    // ENOSYS means the kernel lacks the call; sandboxes that filter system calls often answer
    // EPERM. Other errors are real answers about the path and must not lead to a second try.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        return openEachComponent(folderFd, relPath);
    }
    return static_cast<int>(fd);
}

} // namespace

ReadResult openInside(int folderFd, const std::string& relPath, UniqueFd& fd, FileIdentity& id,
                      std::string& why) {
    // PATH_MAX counts the terminating null, hence `>=`. Checking here gives the same answer on
    // both routes, as the component-wise one never passes the whole path to the kernel.
    if (relPath.size() >= PATH_MAX) {
        return openFailure(ENAMETOOLONG, why);
    }
    UniqueFd opened(openBeneath(folderFd, relPath));
    if (!opened.valid()) {
        return openFailure(errno, why);
    }
    // Type and identity are taken from the open descriptor, not the path, so they describe the
    // very file that will be read. `fd` and `id` are set only on success.
    struct stat st;
    if (::fstat(opened.get(), &st) != 0) {
        why = std::strerror(errno);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return ReadResult::NotRegular;
    }
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<unsigned long long>(st.st_size)};
    fd = std::move(opened);
    return ReadResult::Ok;
}

bool readUpTo(int fd, size_t maxBytes, std::string& data, bool& more, std::string& why) {
    more = false;
    size_t base = data.size();
    size_t got = 0;
    // One byte past the bound tells whether the file holds more. A buffer the
    // size of the file (when it says) keeps thousands of small files kept
    // whole from each holding a large, mostly empty one.
    size_t expected = 1 << 16;
    struct stat st;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size >= at) {
        expected = static_cast<size_t>(st.st_size - at) + 1;
    }
    // With maxBytes 10 and a 25-byte file the buffer is min(11, 26) = 11; 11 bytes arrive, `more`
    // is set and 10 are kept. The descriptor's offset has then moved past the extra byte too.
    data.resize(base + std::min(maxBytes + 1, expected));
    while (true) {
        if (base + got == data.size()) {
            if (got > maxBytes) {
                break;
            }
            // Reached when the size was unknown or the file grew. got is at least 1 here, so
            // doubling always makes room.
            data.resize(base + std::min(maxBytes + 1, got * 2));
        }
        ssize_t n = ::read(fd, data.data() + base + got, data.size() - base - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            why = std::strerror(errno);
            // On failure the caller's earlier content is kept and the partial read dropped.
            data.resize(base);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got > maxBytes) {
        more = true;
        got = maxBytes;
    }
    data.resize(base + got);
    return true;
}

// `why` must come in empty: after the size check and the read, an empty `why` is what tells a file
// over the bound from a read error.
ReadResult readFile(const std::string& path, size_t maxBytes, std::string& data, std::string& why) {
    UniqueFd fd(::open(path.c_str(), kFileFlags));
    if (!fd.valid()) {
        return openFailure(errno, why);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        why = std::strerror(errno);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return ReadResult::NotRegular;
    }
    bool more = false;
    // The size check runs first, so an oversized file is not read at all; `more` catches one that
    // grew after fstat.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes ||
        !readUpTo(fd.get(), maxBytes, data, more, why) || more) {
        if (why.empty()) {
            why = "is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB";
            return ReadResult::TooLarge;
        }
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

static std::string executableFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    // readlink writes no terminating null, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) {
        return ".";
    }
    return dirName(std::string(buf.data(), static_cast<size_t>(n)));
}

std::string toolFolder(const char* argv0) {
    std::string started = argv0 ? argv0 : "";
    if (started.find('/') == std::string::npos) {
        return executableFolder();
    }
    // "./tool" started in "/opt/x" becomes "/opt/x/./tool", whose folder is "/opt/x/."; the dot is
    // not tidied away.
    if (started[0] != '/') {
        std::vector<char> cwd(PATH_MAX + 1);
        if (!::getcwd(cwd.data(), cwd.size())) {
            return executableFolder();
        }
        std::string here = cwd.data();
        started = (here == "/" ? here : here + "/") + started;
    }
    return dirName(started);
}

std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at index 0 is the root itself; substr would return an empty string for "/tool".
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// unlink removes a symbolic link itself, and O_NOFOLLOW keeps the fallback from emptying a link's
// target. A file that is already gone counts as done.
void invalidateFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        return;
    }
    // The folder refuses changes, yet the file itself may still be writable.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

} // namespace pagrin
