/*
 * Turns the text of the kernel's mount table into the list of folders offered as drives.
 * SystemDrives reads the table and passes its text to DrivesFromMountTable with a check against
 * the disk; the parsing itself opens no file, so it works on any text. Each line goes through the
 * filters that need only the text first, and just the mount points that survive them are looked up
 * with `isFolder`. No state is kept between calls.
 */
#include "core/mount_table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/platform.h"
#include "core/text_compare.h"

namespace {
// File systems that never hold the user's files: kernel interfaces, control channels and
// desktop helpers that mirror other places.
bool IsPseudoFileSystem(const std::string& type) {
    static const char* const kPseudo[] = {
        "proc",        "sysfs",       "cgroup",        "cgroup2",    "devpts",
        "devtmpfs",    "mqueue",      "debugfs",       "tracefs",    "securityfs",
        "pstore",      "bpf",         "hugetlbfs",     "configfs",   "fusectl",
        "autofs",      "binfmt_misc", "efivarfs",      "rpc_pipefs", "nsfs",
        "selinuxfs",   "nfsd",        "sockfs",        "pipefs",     "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs",  "fuse.snapfuse", "squashfs",   "ramfs"};
    return std::any_of(std::begin(kPseudo), std::end(kPseudo),
                       [&](const char* p) { return type == p; });
}

// Matches whole path parts: "/dev" covers "/dev/shm" but not "/devices", because the byte after
// the prefix must be a separator. `folder` has to come without a trailing one.
bool IsUnder(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

bool HasHiddenPart(const std::string& path) {
    return path.find("/.") != std::string::npos;
}

// The mount table writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash; one nearer the end is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                // "\040" is octal for 32, a blank. Together with the loop's own step, `i += 3`
                // passes all four characters.
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsSystemPlace(const std::string& where, const std::string& type) {
    if (IsPseudoFileSystem(type) || IsUnder(where, "/proc") || IsUnder(where, "/sys") ||
        IsUnder(where, "/dev"))
        return true;
    // Only under /run: a tmpfs mounted on /tmp stays in the list.
    if ((type == "tmpfs" || type == "overlay") && IsUnder(where, "/run"))
        return true;
    return IsUnder(where, "/var/lib/docker") || IsUnder(where, "/var/lib/containers") ||
           IsUnder(where, "/snap");
}

bool IsFolderOnDisk(const std::string& path) {
    return DirectoryExists(path);
}
} // namespace

std::vector<std::string> DrivesFromMountTable(const std::string& mountsText,
                                              bool (*isFolder)(const std::string& path)) {
    std::vector<std::string> drives;
    std::istringstream lines(mountsText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, where, type;
        // Splitting at blanks works because those inside a path are still escaped here, so
        // unescaping has to come after it.
        if (!(fields >> device >> where >> type))
            continue;
        where = UnescapeMountField(where);
        if (where.empty() || where[0] != '/')
            continue;
        // Trimmed before the comparisons below, so that "/mnt/a/" and "/mnt/a" count as one place.
        if (where.size() > 1 && where.back() == '/')
            where.pop_back();
        if (where == "/")
            continue; // listed first below, whatever the table says
        if (IsSystemPlace(where, type) || HasHiddenPart(where))
            continue;
        if (std::find(drives.begin(), drives.end(), where) != drives.end())
            continue;
        // Bind-mounted files (a container's /etc/hosts) are no place to pick.
        if (isFolder && !isFolder(where))
            continue;
        drives.push_back(where);
    }
    std::sort(drives.begin(), drives.end(), [](const std::string& a, const std::string& b) {
        return CompareTextNoCase(a, b) < 0;
    });
    // Inserted after the sort to stay in front; the result is therefore never empty.
    drives.insert(drives.begin(), "/");
    return drives;
}

// When the table cannot be opened the text is empty, and the list is just "/".
std::vector<std::string> SystemDrives() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    return DrivesFromMountTable(text.str(), IsFolderOnDisk);
}
