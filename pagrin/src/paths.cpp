/*
 * Turns references found in a package's documents into paths below the package folder, and reads
 * and writes files. resolveRef works on text alone: it sorts a reference into a kind and builds
 * the path of a local one without touching the disk. readInside can then take that path, resolve
 * its links through canonical, compare the result with the root and pass an open descriptor to
 * readOpen. The read and write functions return the outcome and leave the reason for a failure in
 * `why`.
 */
#include "paths.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pagrin {

std::string trimmed(const std::string& text) {
    const char* ws = " \t\r\n";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string::npos) {
        return {};
    }
    size_t e = text.find_last_not_of(ws);
    return text.substr(b, e - b + 1);
}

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

// Gives 0 to 15 for a hex digit in either case, or -1, on which percentDecode keeps the '%' as it
// stands.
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

std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A cut-off "%4" or a malformed "%zz" is copied unchanged; "%2e" gives 2 * 16 + 14 = 46, a
        // '.'. The text is walked once, so "%2541" becomes "%41" and is not decoded again.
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

std::string folderOf(const std::string& relPath) {
    size_t slash = relPath.rfind('/');
    return slash == std::string::npos ? std::string() : relPath.substr(0, slash);
}

// Walks to the first ':' and gives up at a character no scheme may hold, so "a/b:c" has no scheme
// while "ch1:2.x" yields "ch1". The casts are needed because the ctype functions are undefined for
// negative char values.
static std::string schemeOf(const std::string& href) {
    if (href.empty() || !std::isalpha(static_cast<unsigned char>(href[0]))) {
        return {};
    }
    for (size_t i = 1; i < href.size(); ++i) {
        char c = href[i];
        if (c == ':') {
            std::string s = href.substr(0, i);
            for (char& ch : s) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            return s;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

Ref resolveRef(const std::string& baseFolder, const std::string& rawHref) {
    Ref ref;
    std::string href = trimmed(rawHref);
    ref.scheme = schemeOf(href);
    if (!ref.scheme.empty()) {
        ref.kind =
            (ref.scheme == "http" || ref.scheme == "https") ? RefKind::Remote : RefKind::OtherUri;
        return ref;
    }
    // The fragment is cut first, since a '?' behind the '#' belongs to it: "a.x#b?c" has the
    // fragment "b?c". Both cuts come before decoding, so that "%23" and "%3f" stay part of the
    // file name.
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
    // Decoding may reveal separators and dot segments; normalize afterwards so
    // "%2e%2e/" cannot sneak past the climb check.
    std::vector<std::string> parts;
    // Appends the segments of a path to `parts`, where ".." takes back the last one. False means
    // there was nothing left to take back. An empty path or a trailing '/' yields an empty
    // segment, which is skipped.
    auto push = [&](const std::string& whole) {
        size_t start = 0;
        while (start <= whole.size()) {
            size_t end = whole.find('/', start);
            if (end == std::string::npos) {
                end = whole.size();
            }
            std::string seg = whole.substr(start, end - start);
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
    };
    // The folder goes first so that the reference climbs from it: "a/b" with "../c.x" leaves a and
    // c.x. With folder "a", "../../c.x" removes a and fails at the second "..".
    if (!push(baseFolder) || !push(decoded)) {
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
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        return {};
    }
    std::string out(real);
    std::free(real);
    return out;
}

// Takes over `fd` and closes it on each way out. On errors the reason is saved before close, which
// may change errno.
static ReadResult readOpen(int fd, std::string& data, std::string& why) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return ReadResult::NotRegular;
    }
    // The size is a starting guess. After 100 of 100 bytes the buffer grows to 65636, because a
    // read into no remaining room would return 0 and look like the end of the file. The last
    // resize cuts the spare room off.
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (true) {
        if (got == data.size()) {
            // The file may have grown since fstat; keep reading until EOF.
            data.resize(data.size() + 65536);
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            why = std::strerror(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    ::close(fd);
    return ReadResult::Ok;
}

ReadResult readInside(const std::string& rootReal, const std::string& relPath, std::string& data,
                      std::string& why) {
    std::string joined = rootReal + "/" + relPath;
    std::string real = canonical(joined);
    if (real.empty()) {
        struct stat st;
        if (::lstat(joined.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            why = "is a symbolic link to nothing";
        } else {
            why = "does not exist";
        }
        return ReadResult::Missing;
    }
    // The closing '/' keeps "/pkg2/x" from matching the root "/pkg". The root "/" already ends in
    // one; "//" would match no resolved path.
    std::string prefix = rootReal == "/" ? rootReal : rootReal + "/";
    if (real.compare(0, prefix.size(), prefix) != 0) {
        why = "is a symbolic link that leads outside the package folder";
        return ReadResult::Escapes;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which readOpen
    // then refuses. O_NOFOLLOW makes it fail if the last part of the resolved path has since
    // become a link.
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    return readOpen(fd, data, why);
}

ReadResult readFile(const std::string& path, std::string& data, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    return readOpen(fd, data, why);
}

static std::string executableFolder() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) {
        return ".";
    }
    // readlink adds no terminating zero, so its return value has to bound the string.
    return dirName(std::string(buf.data(), static_cast<size_t>(n)));
}

std::string toolFolder(const char* argv0) {
    std::string started = argv0 ? argv0 : "";
    if (started.find('/') == std::string::npos) {
        return executableFolder();
    }
    // In "/home", "bin/x" becomes "/home/bin/x" and gives "/home/bin". A call after a change of
    // working folder would give another answer.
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
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For "/b/x.epub" in process 42 the first call gives "/b/.x.epub.42.1.tmp". The counter separates
// calls within one process.
std::string temporaryNameFor(const std::string& finalPath) {
    static unsigned counter = 0;
    return dirName(finalPath) + "/." + baseName(finalPath) + "." + std::to_string(::getpid()) +
           "." + std::to_string(++counter) + ".tmp";
}

bool writeFileAtomic(const std::string& finalPath, const std::string& data, std::string& why) {
    std::string tmp = temporaryNameFor(finalPath);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // close can report a late write error, so the rename is tried after a successful close alone.
    // Renaming works within one file system, which is why the temporary file sits in the target's
    // folder.
    if (::close(fd) != 0 || ::rename(tmp.c_str(), finalPath.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace pagrin
