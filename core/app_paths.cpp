/*
 * Works out which folders hold the settings, logs, state and compiler link, and makes them for an
 * installed copy. The facts about the process are gathered first, DecideAppPaths turns them into
 * an AppPaths, and PrepareAppPaths then acts on that result on disk. SettingsSourceOf and
 * LoadAppSettings take the settings file and its defaults from the same AppPaths.
 */
#include "core/app_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform.h"

namespace {
// Callers append "folvane/" directly, so `fallback` has to end with the separator. A relative
// value such as "conf" is dropped, and home "/home/u/" with ".config/" gives "/home/u/.config/".
std::string XdgBase(const std::string& value, const std::string& home, const char* fallback) {
    return IsAbsoluteFolder(value) ? FolderPath(value).Str() : FolderPath(home) + fallback;
}

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = EnvOrEmpty("HOME");
    if (IsAbsoluteFolder(home))
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// mkdir -p, each level with the user's rights only, as the XDG rules ask for.
void MakeFolders(const std::string& folder) {
    // Starting at 1 skips the leading separator, since mkdir on an empty path would fail and end
    // the loop. "/a/b/" makes "/a", then "/a/b", and stops with pos at 5, the size.
    for (size_t pos = 1; pos != std::string::npos && pos < folder.size();) {
        pos = folder.find(kPathSep, pos);
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (pos != std::string::npos)
            ++pos;
    }
}

std::string LinkTarget(const std::string& link) {
    std::vector<char> buf(PATH_MAX);
    // readlink writes no terminating NUL, so the length has to come from its result. A failure
    // gives an empty string, which equals no target.
    const ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

void LinkCompiler(const AppPaths& paths, const std::string& compilerName) {
    // The compiler takes its folder from the path it was started by, so a link in a folder of
    // the user's own gives it a folder where it may write its status log.
    const auto installed = FindFileNoCase(FolderPath(paths.programFolder), compilerName);
    if (!installed)
        return;
    const std::string target = paths.programFolder + *installed;
    // The link carries the spelling of `compilerName`, while its target keeps the spelling found
    // on disk.
    const std::string link = paths.toolFolder + compilerName;
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is still seen and renewed.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) || LinkTarget(link) == target)
            return;
        unlink(link.c_str());
    }
    [[maybe_unused]] const int rc = symlink(target.c_str(), link.c_str());
}
} // namespace

bool IsAbsoluteFolder(const std::string& folder) {
    return !folder.empty() && folder.front() == kPathSep;
}

AppPaths DecideAppPaths(const AppPathsInput& input) {
    AppPaths paths;
    paths.programFolder = FolderPath(input.programFolder).Str();
    if (input.programFolderWritable) {
        paths.settingsFolder = paths.logFolder = paths.toolFolder = paths.packageFolder =
            paths.stateFolder = paths.programFolder;
        return paths;
    }
    paths.perUser = true;
    paths.settingsFolder = XdgBase(input.xdgConfigHome, input.home, ".config/") + "folvane/";
    paths.logFolder = XdgBase(input.xdgDataHome, input.home, ".local/share/") + "folvane/";
    paths.toolFolder = paths.logFolder + kToolLinkFolder + "/";
    paths.stateFolder = XdgBase(input.xdgStateHome, input.home, ".local/state/") + "folvane/";
    paths.packageFolder = FolderPath(input.home).Str();
    return paths;
}

AppPaths AppPathsBeside(const std::string& folder) {
    AppPathsInput input;
    // programFolderWritable is true by default, which selects the branch that puts everything in
    // one folder.
    input.programFolder = folder;
    return DecideAppPaths(input);
}

AppPathsInput AppPathsInputForThisProcess() {
    AppPathsInput input;
    input.programFolder = ExecutableFolder();
    input.programFolderWritable = access(input.programFolder.c_str(), W_OK) == 0;
    input.home = HomeFolder();
    input.xdgConfigHome = EnvOrEmpty("XDG_CONFIG_HOME");
    input.xdgDataHome = EnvOrEmpty("XDG_DATA_HOME");
    input.xdgStateHome = EnvOrEmpty("XDG_STATE_HOME");
    return input;
}

void PrepareAppPaths(const AppPaths& paths, const std::string& compilerName) {
    if (!paths.perUser)
        return;
    // The folders come before the link, because symlink does not create missing parents.
    MakeFolders(paths.settingsFolder);
    MakeFolders(paths.logFolder);
    MakeFolders(paths.toolFolder);
    LinkCompiler(paths, compilerName);
}

SettingsSource SettingsSourceOf(const AppPaths& paths) {
    return {paths.settingsFolder + kSettingsFileName,
            AppSettings{paths.packageFolder, paths.toolFolder, true}};
}

AppSettings LoadAppSettings(const SettingsSource& source) {
    // Only a missing file yields the defaults quietly; other access errors go on to ReadSettings.
    AppSettings settings = source.defaults;
    if (access(source.file.c_str(), F_OK) != 0 && errno == ENOENT)
        return settings;
    ReadSettings(source.file, source.defaults, settings);
    return settings;
}
