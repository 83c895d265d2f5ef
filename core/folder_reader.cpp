/*
 * Lists the visible subfolders of a folder in collation order. SystemFolderReader only forwards to
 * free functions, so ListSubfolders gives the same result with or without a reader.
 */
#include "core/folder_reader.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

#include "core/mount_table.h"
#include "core/platform.h"
#include "core/text_compare.h"

namespace {
bool IsFolderEntry(const FolderPath& folder, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    // A link has a type of its own here, so it is refused even when it points to a folder.
    if (entry->d_type != DT_UNKNOWN)
        return false;
    // Some file systems do not fill in the type; ask, without following a link.
    struct stat st {};
    const std::string full = folder + entry->d_name;
    return lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::vector<std::string> SystemFolderReader::Drives() const {
    return SystemDrives();
}

std::vector<std::string> SystemFolderReader::Subfolders(const std::string& folder) const {
    return ListSubfolders(FolderPath(folder));
}

bool SystemFolderReader::IsFolder(const std::string& path) const {
    return DirectoryExists(path);
}

std::vector<std::string> ListSubfolders(const FolderPath& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue; // ".", ".." and hidden folders
        if (IsFolderEntry(folder, entry))
            names.emplace_back(entry->d_name);
    }
    // Collation keys once per name; a folder with thousands of subfolders stays quick.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // The move takes effect in the pair's constructor, after CollationKey has read the name.
    for (auto& n : names)
        keyed.emplace_back(CollationKey(n), std::move(n));
    // Pairs compare by key, then by name, so names with equal keys still come out in a fixed
    // order.
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& k : keyed)
        names.push_back(std::move(k.second));
    return names;
}
