/*
 * Sorts dropped paths into folders, packages and a count of the rest, and words that count for the
 * user.
 */
#include "core/dropped_files.h"

#include "core/app_paths.h"
#include "core/misc_funcs.h"
#include "core/platform.h"

DroppedItems SortOutDropped(const std::vector<std::string>& paths) {
    DroppedItems items;
    for (const std::string& path : paths) {
        std::string folderOfItem;
        if (!IsAbsoluteFolder(path)) {
            ++items.ignored;
            continue;
        }
        // Tested before the mask, so a folder named Books.opf is taken as a folder, not as a
        // package.
        if (DirectoryExists(path)) {
            folderOfItem = IncludeTrailingSeparator(path);
            items.folders.push_back(folderOfItem);
        } else if (FileExists(path) && MatchesMask(ExtractFileName(path), "*.opf")) {
            items.packages.push_back(path);
            folderOfItem = ExtractFilePath(path);
        } else {
            ++items.ignored;
            continue;
        }
        // The first usable item sets this; later ones find it filled and leave it alone.
        if (items.firstFolder.empty())
            items.firstFolder = folderOfItem;
    }
    return items;
}

std::string IgnoredDropText(int ignored) {
    if (ignored <= 0)
        return {};
    if (ignored == 1)
        return "1 dropped item ignored: not a package file or folder.";
    return std::to_string(ignored) + " dropped items ignored: not package files or folders.";
}
