#include "cli/tool_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/compiler.h"
#include "core/error_logs.h"
#include "core/platform.h"
#include "core/settings.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return FolderPath(tmp && *tmp ? tmp : "/tmp").Str();
}

// The compiler finds its folder from the path it was started by, or from the file it runs;
// a hard link or a copy gives both the private folder, where a symbolic link would give the
// real one to a compiler that asks the kernel for its file.
// A compiler that is itself a link (a per-user tool folder links the installed one) is
// followed to its file.
void PlaceCompiler(const std::string& from, const std::string& to) {
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;
    std::error_code ec;
    std::filesystem::copy_file(from, to, ec);
    if (ec) {
        errno = ec.value();
        Fail("copy the compiler to", to);
    }
}

constexpr const char* kRootPrefix = "folvane-publish-";
constexpr size_t kRootSuffix = 6; // as mkdtemp makes it

// The folders of earlier runs that are gone: unlocked, ours, and named as we name them. A
// living run holds its lock from before its folder has that name.
void RemoveAbandoned(const std::string& base) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(base.c_str()), closedir);
    if (!dir)
        return;
    while (const dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (!name.starts_with(kRootPrefix) ||
            name.size() != std::string(kRootPrefix).size() + kRootSuffix)
            continue;
        const int fd =
            openat(dirfd(dir.get()), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // remove_all takes links away without following them.
            std::error_code ec;
            std::filesystem::remove_all(base + name, ec);
        }
        close(fd);
    }
}

// Leaves out what belongs to the real folder's owner and must never be shared: its failure
// logs (20,000 of them would make every worker folder slow to make), its settings and the
// compiler's logs, which a link would let the compiler write through.
bool KeptOutOfWorkerFolders(const std::string& name) {
    const std::string ext = kErrorLogExt;
    return SameTextAZ(name, kStatusLogName) || SameTextAZ(name, kDetailLogName) ||
           SameTextAZ(name, kSettingsFileName) ||
           (name.size() > ext.size() && SameTextAZ(name.substr(name.size() - ext.size()), ext));
}

} // namespace

void PrivateToolFolders::MakeRoot() {
    const std::string base = TempBase();
    RemoveAbandoned(base);
    // Made under a name the clean-up above does not take, locked, and only then renamed.
    std::string made = base + ".folvane-publish-new-XXXXXX";
    if (!mkdtemp(made.data()))
        Fail("make a temporary folder in", base);
    lock_ = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) {
        rmdir(made.c_str());
        Fail("lock the temporary folder", made);
    }
    const std::string suffix = made.substr(made.size() - kRootSuffix);
    const std::string named = base + kRootPrefix + suffix;
    // Where the name is taken (or the file system cannot refuse to replace), the folder
    // keeps its first name: the object still removes it, only a killed run's stays.
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0)
        made = named;
    root_ = made + kPathSep;
}

PrivateToolFolders::PrivateToolFolders(const std::string& toolFolder, int count)
    // Links must name their targets by whole paths to work from another folder.
    : PrivateToolFolders(LocateCompiler(FolderPath(std::filesystem::absolute(toolFolder).string())),
                         count) {}

PrivateToolFolders::PrivateToolFolders(const CompilerTool& tool, int count)
    : compilerName_(ExtractFileName(tool.compiler)) {
    if (tool.compiler.empty())
        throw std::runtime_error(CompilerMissingLine(tool.folder.Str()));
    MakeRoot();
    try {
        for (int i = 0; i < count; ++i) {
            const std::string folder = root_ + "worker" + std::to_string(i + 1) + kPathSep;
            if (mkdir(folder.c_str(), 0700) != 0)
                Fail("make the folder", folder);
            Fill(tool, folder);
            folders_.push_back(folder);
        }
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        close(lock_);
        throw;
    }
}

PrivateToolFolders::~PrivateToolFolders() {
    // remove_all takes links away without following them: the real tool folder stays whole.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    close(lock_);
}

void PrivateToolFolders::Fill(const CompilerTool& tool, const std::string& folder) const {
    const std::string& toolFolder = tool.folder.Str();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(toolFolder.c_str()), closedir);
    if (!dir)
        Fail("read the tool folder", toolFolder);
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir.get());
        if (!e) {
            // A worker folder short of a file would fail its packages for a wrong reason.
            if (errno != 0)
                Fail("read the tool folder", toolFolder);
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (KeptOutOfWorkerFolders(name))
            continue;
        const std::string to = folder + name;
        if (name == compilerName_) {
            PlaceCompiler(toolFolder + name, to);
        } else if (symlink((toolFolder + name).c_str(), to.c_str()) != 0) {
            // Whatever else the compiler keeps beside it (data, libraries) is read through a
            // link: no copy of a large folder per worker.
            Fail("link", to);
        }
    }
}
