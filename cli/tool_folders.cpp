#include "cli/tool_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/compiler.h"
#include "core/platform.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return IncludeTrailingSeparator(tmp && *tmp ? tmp : "/tmp");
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

} // namespace

PrivateToolFolders::PrivateToolFolders(const std::string& toolFolder, int count) {
    std::string templ = TempBase() + "folvane-publish-XXXXXX";
    if (!mkdtemp(templ.data()))
        Fail("make a temporary folder in", TempBase());
    root_ = templ + kPathSep;
    try {
        for (int i = 0; i < count; ++i) {
            const std::string folder = root_ + "worker" + std::to_string(i + 1) + kPathSep;
            if (mkdir(folder.c_str(), 0700) != 0)
                Fail("make the folder", folder);
            // Links must name their targets by whole paths to work from another folder.
            Fill(IncludeTrailingSeparator(std::filesystem::absolute(toolFolder).string()), folder);
            folders_.push_back(folder);
        }
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        throw;
    }
}

PrivateToolFolders::~PrivateToolFolders() {
    // remove_all takes links away without following them: the real tool folder stays whole.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void PrivateToolFolders::Fill(const std::string& toolFolder, const std::string& folder) const {
    const auto compiler = FindCompiler(toolFolder);
    if (!compiler)
        throw std::runtime_error("Pagrin could not be found in the folder: " + toolFolder);
    const std::string compilerName = ExtractFileName(*compiler);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(toolFolder.c_str()), closedir);
    if (!dir)
        Fail("read the tool folder", toolFolder);
    while (const dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // The worker's logs are its own: a link here would let the compiler write through it
        // into the shared folder.
        if (SameTextAZ(name, kStatusLogName) || SameTextAZ(name, kDetailLogName))
            continue;
        const std::string to = folder + name;
        if (name == compilerName) {
            PlaceCompiler(toolFolder + name, to);
        } else if (symlink((toolFolder + name).c_str(), to.c_str()) != 0) {
            // Whatever else the compiler keeps beside it (data, libraries) is read through a
            // link: no copy of a large folder per worker.
            Fail("link", to);
        }
    }
}
