// Everything that turns an href from a package into a file we may read.
// Packages are outside input: nothing here may reach beyond the package's
// own folder tree.
#pragma once

#include <string>

namespace pagrin {

enum class RefKind {
    Local,        // a place inside the package tree, in `path`
    Remote,       // http:// or https:// with a host
    BadRemote,    // http: or https: without "//host"
    OtherUri,     // mailto:, data:, ... never a file of ours
    Absolute,     // starts with '/'
    Escapes,      // climbs above the package folder
    SameDocument, // only a fragment (or nothing)
};

struct Ref {
    RefKind kind = RefKind::Local;
    std::string path;     // normalized, '/'-separated, relative to the package folder
    std::string fragment; // without '#', percent-decoded
    std::string scheme;   // lower case, for the URI kinds
};

// The scheme of a URL, lower case (RFC 3986: a letter, then letters, digits,
// "+", "-" or "."; then ":"); "" for a relative reference such as "1a:b".
std::string schemeOf(const std::string& href);

// Resolves `href` as written in a document living in folder `baseFolder`
// (relative to the package folder, "" for the package folder itself).
Ref resolveRef(const std::string& baseFolder, const std::string& href);

std::string percentDecode(const std::string& text);
std::string folderOf(const std::string& relPath); // "a/b/c.x" -> "a/b", "c.x" -> ""
std::string trimmed(const std::string& text);
std::string xmlEscape(const std::string& text); // for attribute values and text

// TooLong: the path is longer than the system takes; TooLarge: the file is
// larger than the caller's bound.
enum class ReadResult { Ok, Missing, NotRegular, Escapes, TooLong, TooLarge, Failed };

// Owns one file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// What was opened: enough to tell later whether a path still names the same
// file.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    unsigned long long size = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Opens the regular file `relPath` (normalized, no "..") beneath the folder
// `folderFd`. The kernel resolves every component inside that folder in one
// step, so a folder swapped for a symlink meanwhile cannot lead outside;
// symlinks are followed only while they stay inside. Where the kernel cannot
// do that, each component is opened without following links instead.
ReadResult openInside(int folderFd, const std::string& relPath, UniqueFd& fd, FileIdentity& id,
                      std::string& why);

// Appends at most `maxBytes` from `fd` (from its current offset) to `data`.
// Sets `more` when the file holds further bytes.
bool readUpTo(int fd, size_t maxBytes, std::string& data, bool& more, std::string& why);

// Reads a file the user named on the command line, refusing one larger than
// `maxBytes` before reading it.
ReadResult readFile(const std::string& path, size_t maxBytes, std::string& data, std::string& why);

std::string canonical(const std::string& path); // "" on failure
// The folder this program was started from: argv[0] made absolute against the
// working folder without resolving links, so a symlink to the program in
// another folder makes that folder the tool folder. Only when argv[0] holds no
// slash (found through PATH) is /proc/self/exe asked instead.
std::string toolFolder(const char* argv0);
std::string dirName(const std::string& path); // "." when there is no slash
std::string baseName(const std::string& path);

// Makes sure `path` no longer holds what an earlier run wrote: removed, or
// emptied when the folder forbids removing it.
void invalidateFile(const std::string& path);

} // namespace pagrin
