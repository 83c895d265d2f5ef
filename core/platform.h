#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The one place where the program's folder conventions meet Linux.

inline constexpr char kPathSep = '/';

// Appends the separator unless the text already ends with it (an empty text stays empty).
std::string IncludeTrailingSeparator(std::string folder);

// A folder as the program holds it: its path with the trailing separator (an empty path stays
// empty, a relative one relative). A folder becomes one where it enters the program (the
// settings, the program folder, a dialog, a drop, the command's options); whatever holds one
// passes it on as it is, and names inside it are added with `+`. Both ways are explicit: a
// text becomes a folder by saying so, and a folder is read as text by `Str()`, so a file's
// path can never be taken for a folder on the way.
class FolderPath {
public:
    FolderPath() = default;
    explicit FolderPath(std::string path) : path_(IncludeTrailingSeparator(std::move(path))) {}
    explicit FolderPath(const char* path) : FolderPath(std::string(path)) {}

    const std::string& Str() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    bool empty() const { return path_.empty(); }
    size_t size() const { return path_.size(); }
    bool operator==(const FolderPath&) const = default;

    // The path of `name` inside the folder.
    friend std::string operator+(const FolderPath& folder, std::string_view name) {
        std::string path = folder.path_;
        path += name;
        return path;
    }

private:
    std::string path_;
};

// A path given at an edge of the program (its command line, a file manager) made whole once:
// taken from the current folder when relative, "." and ".." resolved by name, and no
// trailing separator (the root stays "/").
std::string WholePath(const std::string& path);
// Everything up to and including the last separator ("" when there is none).
std::string ExtractFilePath(const std::string& path);
// Everything after the last separator.
std::string ExtractFileName(const std::string& path);

// Folds A-Z to a-z and leaves every other byte as it is.
std::string FoldAZ(std::string_view text);
// Equal after A-Z folding.
bool SameTextAZ(std::string_view a, std::string_view b);

bool FileExists(const std::string& path);      // a regular file (links followed)
bool DirectoryExists(const std::string& path); // a folder (links followed)
bool DeleteFileAt(const std::string& path);    // unlinks; false when it could not

// The name of the entry of `folder` that equals `name` without regard to A-Z case,
// preferring the exact spelling; only regular files count. nullopt when there is none, and
// then `error`, when given, holds the errno of a folder that could not be read (else 0).
std::optional<std::string> FindFileNoCase(const FolderPath& folder, const std::string& name,
                                          int* error = nullptr);

// The folder that holds the running executable, with a trailing separator.
std::string ExecutableFolder();

// Current local date and time as days since 30 December 1899.
double NowAsDateTime();
