// Files that reach the disk whole or not at all, and the leftovers of runs
// that were killed before they could clean up.
#pragma once

#include "base/paths.h"

#include <string>

namespace pagrin {

// A temporary file beside its final path, named ".NAME.XXXXXX". It holds a
// lock (an open file description lock) from the moment its name exists until
// it is closed, so that a run can tell the files of living runs from those a
// killed run left: the kernel drops the lock with the process.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // False and the reason on failure.
    bool create(const std::string& finalPath, std::string& why);
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    const std::string& finalPath() const { return finalPath_; }

    // fsync: the bytes are on the disk before the name ever points to them.
    bool sync(std::string& why);
    // Renames the file over its final path and, unless the caller does it
    // after further renames in the same folder, makes the rename durable
    // (fsync of the folder). The file is no longer temporary even when only
    // the folder's fsync failed.
    bool commit(std::string& why, bool syncFolder = true);
    // Removes the file, if it is still temporary.
    void discard();

private:
    UniqueFd fd_;
    std::string path_;
    std::string finalPath_;
};

// What a path held before a new file replaces it, kept under a hidden name
// beside it (".NAME.XXXXXX", locked like a TempFile while this lives), so
// that the replacement can be undone until the run's outcome is told. A run
// killed meanwhile leaves the hidden name to removeLeftovers().
class KeptFile {
public:
    KeptFile() = default;
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // Keeps what `path` holds now (nothing is fine too). False and the reason
    // when it cannot be kept; on a file system without hard links it is not
    // kept and undoable() says so.
    bool keep(const std::string& path, std::string& why);
    bool undoable() const { return undoable_; }
    // Puts the kept file back at its path, or removes what stands there when
    // the path held nothing before.
    bool restore(std::string& why);
    // The replacement stands: the hidden name goes.
    bool release(std::string& why);

private:
    UniqueFd fd_;
    std::string path_;
    std::string hidden_; // "" when the path held nothing
    bool undoable_ = false;
};

// Writes `data` into a new TempFile for `finalPath` and fsyncs it; commit()
// then puts it in place.
bool stageFile(TempFile& file, const std::string& finalPath, const std::string& data,
               std::string& why);

// Removes the temporary files of earlier runs for `finalPath` that no living
// run holds; returns how many.
size_t removeLeftovers(const std::string& finalPath);

// fsync of the folder that holds `path`, so that a rename in it survives a
// power cut.
bool syncFolderOf(const std::string& path, std::string& why);

} // namespace pagrin
