#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>

// A small memory file system mounted over a test's folder, to give the program a disk that
// is full or read-only. Only root may mount; elsewhere `Mounted()` is false and `Why()` says
// so, and the test skips.
class TmpfsMount {
public:
    TmpfsMount(const std::string& folder, const std::string& options, bool readOnly = false) {
        unsigned long flags = MS_NOSUID | MS_NODEV;
        if (readOnly)
            flags |= MS_RDONLY;
        if (mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0)
            folder_ = folder;
        else
            why_ = "cannot mount a tmpfs on " + folder + " (" + std::strerror(errno) +
                   "): this check needs root where mounting is allowed";
    }
    ~TmpfsMount() {
        if (!folder_.empty())
            umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return !folder_.empty(); }
    const std::string& Why() const { return why_; }

private:
    std::string folder_;
    std::string why_;
};
