#pragma once

#include <string>
#include <vector>

// What a drop on the package list holds, sorted out the way Add package(s) and Add folder
// take things: package files (".opf", A-Z case ignored; a link counts as what it points to),
// folders, and everything else, which is only counted.
struct DroppedItems {
    std::vector<std::string> packages; // in the order dropped
    std::vector<std::string> folders;  // in the order dropped, each with a trailing separator
    std::string firstFolder;           // where the first usable item lies ("" when none)
    int ignored = 0;
};

// Sorts out dropped paths (absolute paths as bytes on disk). A relative path, one that no
// longer exists, or an entry that is neither a regular file nor a folder is ignored.
DroppedItems SortOutDropped(const std::vector<std::string>& paths);

// The short status text for `ignored` items left out of a drop; "" when none was.
std::string IgnoredDropText(int ignored);
