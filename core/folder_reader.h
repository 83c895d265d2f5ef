#pragma once

#include <string>
#include <vector>

#include "core/platform.h"

// What the folder picker reads from the system: the drives and the folders in a folder.
// The picker's tree takes one of these, so it never reads the disk itself.
class FolderReader {
public:
    virtual ~FolderReader() = default;
    // The drives (mount points) to list, "/" first; see DrivesFromMountTable.
    virtual std::vector<std::string> Drives() const = 0;
    // The names of the folders directly inside `folder`: no hidden (dot) folders, no links
    // to folders (never followed, so a tree cannot loop), in alphabetical order with letter
    // case ignored; raw bytes as found on disk. None when the folder cannot be read.
    virtual std::vector<std::string> Subfolders(const std::string& folder) const = 0;
    // True when `path` names a folder (links followed).
    virtual bool IsFolder(const std::string& path) const = 0;
};

// The machine's own drives and folders.
class SystemFolderReader : public FolderReader {
public:
    std::vector<std::string> Drives() const override;
    std::vector<std::string> Subfolders(const std::string& folder) const override;
    bool IsFolder(const std::string& path) const override;
};

// SystemFolderReader's Subfolders, for callers without a reader.
std::vector<std::string> ListSubfolders(const FolderPath& folder);
