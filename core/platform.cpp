/*
 * Path, name and clock helpers over the POSIX calls. Splitting and joining work on the text alone,
 * while the existence checks and FindFileNoCase ask the file system. Letter case is folded for A-Z
 * only, byte by byte, so the locale plays no part and UTF-8 sequences pass unchanged. Failures
 * come back as false, nullopt or a fallback value.
 */
#include "core/platform.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

std::string IncludeTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != kPathSep)
        folder += kPathSep;
    return folder;
}

// Resolves ".." by text, so "/a/link/.." becomes "/a" even where the link leads elsewhere. When
// the current folder cannot be had, the path comes back as given.
std::string WholePath(const std::string& path) {
    std::error_code ec;
    std::string whole = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec)
        return path;
    // Normalizing keeps a trailing separator ("/a/b/.." gives "/a/"); the size test spares the
    // root.
    while (whole.size() > 1 && whole.back() == kPathSep)
        whole.pop_back();
    return whole;
}

std::string ExtractFilePath(const std::string& path) {
    auto pos = path.rfind(kPathSep);
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

// A path that ends with a separator gives "", so a folder's own name needs that separator removed
// first.
std::string ExtractFileName(const std::string& path) {
    auto pos = path.rfind(kPathSep);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string FoldAZ(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFileAt(const std::string& path) {
    return !path.empty() && unlink(path.c_str()) == 0;
}

std::optional<std::string> FindFileNoCase(const FolderPath& folder, const std::string& name,
                                          int* error) {
    if (error)
        *error = 0;
    const std::string& dir = folder.Str();
    // The exact spelling wins over the others and saves reading the folder.
    if (FileExists(dir + name))
        return name;
    // An empty folder means the current one, as it does for `dir + name` above.
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) {
        // A folder that does not exist simply holds no such file, so it is not reported.
        if (error && errno != ENOENT && errno != ENOTDIR)
            *error = errno;
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, and
        // FileExists below may have set it in the previous turn.
        errno = 0;
        const dirent* e = readdir(d.get());
        if (!e) {
            // A listing cut short may have missed the name.
            if (error && errno != 0 && !found)
                *error = errno;
            break;
        }
        if (SameTextAZ(e->d_name, name) && FileExists(dir + e->d_name)) {
            // Several spellings may exist side by side; take the first in byte order so
            // the choice does not depend on the order the folder happens to list them in.
            if (!found || std::string(e->d_name) < *found)
                found = e->d_name;
        }
    }
    return found;
}

std::string ExecutableFolder() {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0)
        return "./";
    // readlink adds no terminating zero; its count is the length.
    buf.resize(static_cast<size_t>(n));
    return ExtractFilePath(buf);
}

double NowAsDateTime() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    const double localSecs = static_cast<double>(secs + local.tm_gmtoff) + tv.tv_usec / 1e6;
    // 25569 is the number of days from 30 December 1899 to 1 January 1970, so noon local time on
    // that day gives 25569.5.
    return 25569.0 + localSecs / 86400.0;
}
