#include "core/change_record.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/compiler.h"
#include "core/platform.h"

namespace {

constexpr const char* kRecordHeader = "folvane-inputs 1\n";
constexpr const char* kCompilerSettings = "Pagrin.ini";

// Above one tick of the coarsest file clock a Linux file system keeps, with room to spare.
constexpr long long kTickMarginNs = 50'000'000;

long long CtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000LL + st.st_ctim.tv_nsec;
}

std::uint64_t Fnv1a(std::uint64_t hash, const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

constexpr std::uint64_t kFnvStart = 14695981039346656037ULL;

// A file by its path, size and a hash of its bytes. Not its change time: each run links the
// compiler into its workers' folders, and every new link changes the file's change time.
std::string ContentLine(const char* what, const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string(what) + "\tnone\n";
    std::uint64_t hash = kFnvStart;
    unsigned long long size = 0;
    std::string buf(1 << 16, '\0');
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            hash = 0; // unreadable: a value no readable file gives with its size
            break;
        }
        hash = Fnv1a(hash, buf.data(), static_cast<size_t>(n));
        size += static_cast<unsigned long long>(n);
    }
    close(fd);
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(what) + "\t" + path + "\t" + std::to_string(size) + "\t" + hex + "\n";
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// Books are the compiler's output, and its temporary books (".NAME.epub.XXXXXX") come and go
// while packages of the same folder compile; neither is an input.
bool IsOutput(const std::string& name) {
    const std::string lower = AsciiLower(name);
    return lower.ends_with(".epub") ||
           (lower.starts_with(".") && lower.find(".epub.") != std::string::npos);
}

// How far the wall clock stands from the steady one; a change means the clock was set.
long long ClockOffsetNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() -
           duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

struct TreeTotals {
    long long newestCtimeNs = 0;
    unsigned long long files = 0;
    unsigned long long bytes = 0;
};

// Files are counted through links (a changed target is a changed input); folders are entered
// only when they are real folders, so a link cannot lead the walk in circles. A folder's own
// change time is left out: the book being put in place changes it.
void Walk(int dirFd, TreeTotals& totals, int depth) {
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        totals.files += 1u << 20; // an unreadable folder never matches a record
        return;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || IsOutput(name))
            continue;
        struct stat own {};
        if (fstatat(dirfd(dir), e->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(own.st_mode)) {
            const int sub = depth < 256 ? openat(dirfd(dir), e->d_name,
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                        : -1;
            if (sub >= 0)
                Walk(sub, totals, depth + 1);
            continue;
        }
        struct stat target = own;
        if (S_ISLNK(own.st_mode)) {
            totals.newestCtimeNs = std::max(totals.newestCtimeNs, CtimeNs(own));
            fstatat(dirfd(dir), e->d_name, &target, 0);
        }
        totals.newestCtimeNs = std::max(totals.newestCtimeNs, CtimeNs(target));
        totals.files += 1;
        totals.bytes += static_cast<unsigned long long>(target.st_size);
    }
    closedir(dir);
}

std::string HexHash(const std::string& text) {
    const std::uint64_t hash = Fnv1a(kFnvStart, text.data(), text.size());
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string BookPathOf(const std::string& packagePath) {
    const std::string name = ExtractFileName(packagePath);
    const auto dot = name.rfind('.');
    const std::string folder = packagePath.substr(0, packagePath.size() - name.size());
    if (dot == std::string::npos || dot == 0)
        return packagePath + ".epub";
    return folder + name.substr(0, dot) + ".epub";
}

std::string CompilerIdentity(const std::string& toolFolder) {
    return CompilerIdentity(LocateCompiler(FolderPath(toolFolder)));
}

std::string CompilerIdentity(const CompilerTool& tool) {
    return ContentLine("compiler",
                       tool.compiler.empty() ? tool.folder + kCompilerName : tool.compiler) +
           ContentLine("settings", tool.folder + kCompilerSettings);
}

InputSnapshot SnapshotInputs(const std::string& packagePath, const std::string& compilerIdentity) {
    InputSnapshot snap;
    snap.taken = std::chrono::steady_clock::now();
    snap.clockOffsetNs = ClockOffsetNs();
    TreeTotals totals;
    const std::string folder = ExtractFilePath(packagePath);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        Walk(fd, totals, 0);
    else
        totals.files = ~0ULL; // no folder, no match
    snap.newestCtimeNs = totals.newestCtimeNs;
    snap.text = std::string(kRecordHeader) + "package\t" + packagePath + "\n" + compilerIdentity +
                "tree\t" + std::to_string(totals.newestCtimeNs) + "\t" +
                std::to_string(totals.files) + "\t" + std::to_string(totals.bytes) + "\n";
    return snap;
}

std::string ChangeRecords::FileOf(const std::string& packagePath) const {
    return folder_ + HexHash(packagePath) + ".rec";
}

bool ChangeRecords::UpToDate(const std::string& packagePath, const InputSnapshot& now) const {
    return FileExists(BookPathOf(packagePath)) && ReadWhole(FileOf(packagePath)) == now.text;
}

void ChangeRecords::Remember(const std::string& packagePath, const InputSnapshot& before) const {
    // An input changed in the same clock tick as the snapshot could be changed again within
    // that tick, to the same size, without any trace in its metadata. The book was written
    // after the snapshot by the same file system's clock, and the steady clock bounds how long
    // after; an input older than the snapshot by more than a tick can only change to a later
    // time. A clock set in between voids the bound.
    struct stat book {};
    const auto elapsed = std::chrono::steady_clock::now() - before.taken;
    const long long elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    const long long clockSet = ClockOffsetNs() - before.clockOffsetNs;
    if (stat(BookPathOf(packagePath).c_str(), &book) != 0 || clockSet > kTickMarginNs ||
        clockSet < -kTickMarginNs ||
        before.newestCtimeNs >= CtimeNs(book) - elapsedNs - kTickMarginNs) {
        Forget(packagePath);
        return;
    }
    const std::string file = FileOf(packagePath);
    const std::string temp = file + ".tmp" + std::to_string(getpid());
    // A lost or torn record only costs a compile: it never matches, so no sync is needed.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << before.text;
        if (!out.flush()) {
            unlink(temp.c_str());
            Forget(packagePath);
            return;
        }
    }
    if (rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        Forget(packagePath);
    }
}

void ChangeRecords::Forget(const std::string& packagePath) const {
    unlink(FileOf(packagePath).c_str());
}
