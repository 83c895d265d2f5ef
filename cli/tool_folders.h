#pragma once

#include <string>
#include <vector>

#include "core/compiler.h"

// One private tool folder per worker, made from the real tool folder's files under one
// temporary folder that goes when the object goes. The compiler writes its status log and
// "log.txt" into the folder it was started from, so each worker needs a folder of its own
// for its logs not to mix with another worker's (or a window's) logs. The temporary folder
// is locked (flock) for its owner's life; a run that was killed leaves it unlocked, and the
// next run in the same TMPDIR removes it.
class PrivateToolFolders {
public:
    // Throws std::runtime_error naming what could not be made. `tool` is the real tool folder
    // (a whole path, for the links to name) and its compiler.
    PrivateToolFolders(const CompilerTool& tool, int count);
    // The same for a tool folder whose compiler is still to be looked up.
    PrivateToolFolders(const std::string& toolFolder, int count);
    ~PrivateToolFolders();
    PrivateToolFolders(const PrivateToolFolders&) = delete;
    PrivateToolFolders& operator=(const PrivateToolFolders&) = delete;

    // The folder of worker `index` (from 0), with a trailing separator.
    const std::string& Folder(int index) const { return folders_[static_cast<size_t>(index)]; }
    // The folder of worker `index` and its own copy of the compiler.
    CompilerTool Tool(int index) const {
        return {FolderPath(Folder(index)), Folder(index) + compilerName_};
    }
    const std::string& Root() const { return root_; }

private:
    void MakeRoot();
    void Fill(const CompilerTool& tool, const std::string& folder) const;

    int lock_ = -1;
    std::string root_;
    std::vector<std::string> folders_;
    std::string compilerName_;
};
