#include "base/durable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pagrin {

namespace {

constexpr size_t kSuffixLength = 6;
constexpr const char* kSuffixChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string temporaryPrefix(const std::string& finalPath) {
    return dirName(finalPath) + "/." + baseName(finalPath) + ".";
}

bool isOurSuffix(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix)) {
        return false;
    }
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::strchr(kSuffixChars, name[i]) || name[i] == '\0') {
            return false;
        }
    }
    return true;
}

// The whole file, for as long as this open file description lives; false
// when another one holds it.
bool lockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::string selfPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives `source` a further name, `prefix` and a free random suffix.
bool linkHidden(const std::string& source, int flags, const std::string& prefix,
                std::string& path) {
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, std::strlen(kSuffixChars) - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix;
        for (size_t i = 0; i < kSuffixLength; ++i) {
            path += kSuffixChars[pick(random)];
        }
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), flags) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    path.clear();
    return false;
}

// A nameless file is locked before it gets a name, so no other run ever sees
// its name unlocked.
int createLockedByLink(const std::string& prefix, std::string& path) {
    UniqueFd fd(::open(dirName(prefix + "x").c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.valid() || !lockWhole(fd.get())) {
        return -1;
    }
    return linkHidden(selfPath(fd.get()), AT_SYMLINK_FOLLOW, prefix, path) ? fd.release() : -1;
}

// Where the file system has no nameless files (or /proc is missing): the lock
// follows the name by a few system calls.
int createLockedByName(const std::string& prefix, std::string& path) {
    path = prefix + std::string(kSuffixLength, 'X');
    UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return -1;
    }
    if (!lockWhole(fd.get())) {
        int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return -1;
    }
    return fd.release();
}

bool writeAll(int fd, const std::string& data, std::string& why) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool TempFile::create(const std::string& finalPath, std::string& why) {
    discard();
    const std::string prefix = temporaryPrefix(finalPath);
    int fd = createLockedByLink(prefix, path_);
    if (fd < 0) {
        fd = createLockedByName(prefix, path_);
    }
    if (fd < 0) {
        why = std::strerror(errno);
        path_.clear();
        return false;
    }
    fd_ = UniqueFd(fd);
    finalPath_ = finalPath;
    // Made with 0600; left so, the book or log would be unreadable to others.
    if (::fchmod(fd, 0644) != 0) {
        why = std::string("cannot set its permissions: ") + std::strerror(errno);
        discard();
        return false;
    }
    return true;
}

bool TempFile::sync(std::string& why) {
    if (::fsync(fd_.get()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool TempFile::commit(std::string& why, bool syncFolder) {
    if (std::rename(path_.c_str(), finalPath_.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    path_.clear();
    fd_ = UniqueFd();
    return !syncFolder || syncFolderOf(finalPath_, why);
}

void TempFile::discard() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    fd_ = UniqueFd();
}

KeptFile::~KeptFile() {
    std::string why;
    release(why);
}

bool KeptFile::keep(const std::string& path, std::string& why) {
    path_ = path;
    undoable_ = true;
    // A read lock is enough: a sweep asks for a write lock and leaves it be.
    fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    bool linked = false;
    if (fd_.valid()) {
        linked = ::fcntl(fd_.get(), F_OFD_SETLK, &lock) == 0 &&
                 linkHidden(selfPath(fd_.get()), AT_SYMLINK_FOLLOW, temporaryPrefix(path), hidden_);
    } else if (errno == ENOENT) {
        return true;
    }
    // Not a file we can open (a symlink) or no /proc: the name itself.
    if (!linked && !linkHidden(path, 0, temporaryPrefix(path), hidden_)) {
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            undoable_ = false;
            return true;
        }
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool KeptFile::restore(std::string& why) {
    if (!undoable_) {
        why = "the file system keeps no second name for the old file";
        return false;
    }
    const bool done = hidden_.empty() ? ::unlink(path_.c_str()) == 0 || errno == ENOENT
                                      : std::rename(hidden_.c_str(), path_.c_str()) == 0;
    if (!done) {
        why = std::strerror(errno);
        return false;
    }
    hidden_.clear();
    fd_ = UniqueFd();
    return true;
}

bool KeptFile::release(std::string& why) {
    if (!hidden_.empty() && ::unlink(hidden_.c_str()) != 0 && errno != ENOENT) {
        why = hidden_ + ": " + std::strerror(errno);
        return false;
    }
    hidden_.clear();
    fd_ = UniqueFd();
    return true;
}

bool stageFile(TempFile& file, const std::string& finalPath, const std::string& data,
               std::string& why) {
    if (!file.create(finalPath, why)) {
        return false;
    }
    if (!writeAll(file.fd(), data, why) || !file.sync(why)) {
        file.discard();
        return false;
    }
    return true;
}

size_t removeLeftovers(const std::string& finalPath) {
    const std::string folder = dirName(finalPath);
    const std::string prefix = "." + baseName(finalPath) + ".";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return 0;
    }
    size_t removed = 0;
    const int at = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!isOurSuffix(name, prefix)) {
            continue;
        }
        // Only a regular file is opened: the folder is the package's, and
        // opening a device put there could do something of its own.
        struct stat named {};
        if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode)) {
            continue;
        }
        UniqueFd fd(
            ::openat(at, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        // A free lock means that the run that made the file is gone; the name
        // must still be that file (its owner may have renamed it meanwhile).
        if (fd.valid() && ::fstat(fd.get(), &opened) == 0 && lockWhole(fd.get()) &&
            ::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlinkat(at, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool syncFolderOf(const std::string& path, std::string& why) {
    UniqueFd folder(::open(dirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // File systems that cannot sync a folder say EINVAL; there is nothing more to do.
    if (!folder.valid() || (::fsync(folder.get()) != 0 && errno != EINVAL)) {
        why = std::string("cannot make the folder's change durable: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace pagrin
