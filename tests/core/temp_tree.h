#pragma once

// Real folders for the core tests: made under /tmp by the test, removed with everything in
// them when the test ends, and the process's current directory put back as it was.

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

class TempTree {
public:
    TempTree() {
        char name[] = "/tmp/folvane-test-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("mkdtemp failed");
        root_ = std::string(name) + "/";
    }
    ~TempTree() {
        // Folders a test made unreadable must be opened again before they can be emptied.
        nftw(
            root_.c_str(),
            [](const char* p, const struct stat*, int type, FTW*) {
                if (type == FTW_D || type == FTW_DNR)
                    chmod(p, 0755);
                return 0;
            },
            16, FTW_PHYS);
        nftw(
            root_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The folder, with its trailing separator.
    const std::string& Path() const { return root_; }
    std::string operator/(const std::string& rel) const { return root_ + rel; }

    std::string Dir(const std::string& rel) const {
        const std::string p = root_ + rel;
        mkdir(p.c_str(), 0755);
        return p + "/";
    }
    std::string File(const std::string& rel, const std::string& content = "x") const {
        std::string p = root_ + rel;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string Script(const std::string& rel, const std::string& body) const {
        std::string p = File(rel, "#!/bin/sh\n" + body);
        chmod(p.c_str(), 0755);
        return p;
    }

private:
    std::string root_;
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder without its trailing separator.
inline std::string NoSep(const std::string& folder) {
    return folder.substr(0, folder.size() - 1);
}

inline std::string CurrentDir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Puts the current directory back when the test is over, whatever the scanner left.
class CwdKeeper {
public:
    CwdKeeper() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CwdKeeper() {
        if (fd_ >= 0) {
            if (fchdir(fd_) != 0) {
            }
            close(fd_);
        }
    }
    CwdKeeper(const CwdKeeper&) = delete;
    CwdKeeper& operator=(const CwdKeeper&) = delete;

private:
    int fd_;
};
