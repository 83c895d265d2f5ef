#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "core/compiler.h"

// What a package's book was made from, kept after each successful compile so that a later run
// can leave a package alone whose inputs are unchanged. Only file metadata is compared, never
// the wall clock: a change time cannot be set back by any copy tool, unlike a modification
// time.
struct InputSnapshot {
    std::string text;            // the record as kept: package, compiler, package tree
    long long newestCtimeNs = 0; // the newest change time over the package tree
    std::chrono::steady_clock::time_point taken;
    long long clockOffsetNs = 0; // the wall clock less the steady one, when taken
};

// The book the compiler makes of a package: its extension replaced by ".epub", or ".epub"
// appended to a name without one.
std::string BookPathOf(const std::string& packagePath);

// The compiler's identity in `toolFolder`: its path, size and a hash of
// its bytes, and the same of the tool folder's "Pagrin.ini" when there is one.
std::string CompilerIdentity(const std::string& toolFolder);
// The same for a compiler already looked up.
std::string CompilerIdentity(const CompilerTool& tool);

// The inputs of `packagePath` now: the package path, `compilerIdentity`, and over the files
// of the package's folder tree (books and the compiler's temporary books left out) the
// newest change time, the file count and the total size.
InputSnapshot SnapshotInputs(const std::string& packagePath, const std::string& compilerIdentity);

// The records of one program copy, one small file per package in `folder` (trailing
// separator), named by a hash of the package path; a record names its package, so two
// packages never share one.
class ChangeRecords {
public:
    explicit ChangeRecords(std::string folder) : folder_(std::move(folder)) {}

    // True when the package's book exists and its record equals `now`.
    bool UpToDate(const std::string& packagePath, const InputSnapshot& now) const;
    // Keeps `before` (taken before the compile) as the package's record, unless an input
    // changed so close to the book that a later change could carry the same change time; then
    // the record is dropped and the next run compiles again. Write errors drop it too.
    void Remember(const std::string& packagePath, const InputSnapshot& before) const;
    // Drops the package's record (its compile failed or was not judged).
    void Forget(const std::string& packagePath) const;

    const std::string& Folder() const { return folder_; }

private:
    std::string FileOf(const std::string& packagePath) const;
    std::string folder_;
};
