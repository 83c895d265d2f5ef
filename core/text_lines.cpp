#include "core/text_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_error.h"
#include "core/platform.h"

TextLines SplitLines(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    TextLines lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const TextLines& lines) {
    size_t total = 0;
    for (const auto& l : lines)
        total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

TextLines LoadLines(const std::string& path) {
    // A fifo (or a device) put where a text file was expected would block the open until
    // some writer came along; without blocking it opens at once and is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowCannotOpen(path, errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int cause = st.st_mode == 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        close(fd);
        ThrowCannotOpen(path, cause);
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int cause = errno;
            close(fd);
            ThrowCannotOpen(path, cause);
        }
        if (n == 0)
            break;
        // Nothing after a NUL is text; stop reading a binary file early.
        const void* nul = memchr(buf, '\0', static_cast<size_t>(n));
        if (nul) {
            data.append(buf, static_cast<const char*>(nul) - buf);
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return SplitLines(data);
}

namespace {
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC; // a write that takes nothing has no room left
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FillAndSync(int fd, mode_t mode, std::string_view bytes) {
    return fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
}

std::string RandomSuffix() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix)
        c = kChars[pick(random)];
    return suffix;
}

// Gives the nameless file `fd` the first free name `prefix` + six letters; "" when it cannot
// (no /proc, or a file system without links).
std::string NameOf(int fd, const std::string& prefix) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + RandomSuffix();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Writes the bytes to a new hidden file beside `path` and makes them durable; returns its
// name, or "" with `cause` set when that failed. The file is written without a name
// (O_TMPFILE) and named only once whole, so a process killed meanwhile leaves nothing behind.
std::string WriteTemporary(const std::string& path, mode_t mode, std::string_view bytes,
                           int& cause) {
    const std::string folder = ExtractFilePath(path);
    const std::string prefix = folder + "." + ExtractFileName(path) + ".";
    const int nameless = open(folder.empty() ? "." : folder.c_str(),
                              O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (nameless >= 0) {
        const bool written = FillAndSync(nameless, mode, bytes);
        cause = errno;
        std::string name = written ? NameOf(nameless, prefix) : std::string();
        close(nameless);
        if (!written || !name.empty())
            return name;
    }
    std::string tmp = prefix + "XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        cause = errno;
        return {};
    }
    bool ok = FillAndSync(fd, mode, bytes);
    cause = errno;
    if (close(fd) != 0 && ok) {
        cause = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

// The rename is durable only once its folder is on the disk too. File systems that cannot
// sync a folder say EINVAL: there is nothing more to do there. Returns 0, or the errno.
int SyncFolder(const std::string& path) {
    const std::string folder = ExtractFilePath(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int cause = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return cause;
}
} // namespace

void SaveBytes(const std::string& path, std::string_view bytes) {
    // A target that is a folder (or anything but a file) must not be replaced.
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        ThrowCannotCreate(path, S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
    // The rename needs only the folder's permission, so it would replace a file that its
    // owner made read-only (or one we could not even read, losing what it held); writing in
    // place would be refused there, and so is this.
    if (exists && access(path.c_str(), W_OK) != 0)
        ThrowCannotCreate(path, errno);
    // Keep the permissions an existing file had; a new one gets the usual 0666 & ~umask.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int cause = 0;
    const std::string tmp = WriteTemporary(path, mode, bytes, cause);
    if (tmp.empty())
        ThrowCannotCreate(path, cause);
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        cause = errno;
        unlink(tmp.c_str());
        ThrowCannotCreate(path, cause);
    }
    // The new content is in place from here on, whatever the sync says.
    if (const int unsynced = SyncFolder(path); unsynced != 0)
        ThrowNotDurable(path, unsynced);
}

void SaveLines(const std::string& path, const TextLines& lines) {
    SaveBytes(path, JoinLines(lines));
}
