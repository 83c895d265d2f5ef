// Everything that turns an href from a package into a file we may read.
// Packages are outside input: nothing here may reach beyond the package's
// own folder tree.
#pragma once

#include <string>

namespace pagrin {

enum class RefKind {
    Local,        // a place inside the package tree, in `path`
    Remote,       // http: or https:
    OtherUri,     // mailto:, data:, ... never a file of ours
    Absolute,     // starts with '/'
    Escapes,      // climbs above the package folder
    SameDocument, // only a fragment (or nothing)
};

struct Ref {
    RefKind kind = RefKind::Local;
    std::string path;     // normalized, '/'-separated, relative to the package folder
    std::string fragment; // without '#', percent-decoded
    std::string scheme;   // lower case, for the URI kinds
};

// Resolves `href` as written in a document living in folder `baseFolder`
// (relative to the package folder, "" for the package folder itself).
Ref resolveRef(const std::string& baseFolder, const std::string& href);

std::string percentDecode(const std::string& text);
std::string folderOf(const std::string& relPath); // "a/b/c.x" -> "a/b", "c.x" -> ""
std::string trimmed(const std::string& text);
std::string xmlEscape(const std::string& text); // for attribute values and text

enum class ReadResult { Ok, Missing, NotRegular, Escapes, Failed };

// Reads `relPath` below the folder whose canonical path is `rootReal`, refusing
// symlinks that lead out of it (the file is never opened in that case).
ReadResult readInside(const std::string& rootReal, const std::string& relPath, std::string& data,
                      std::string& why);

// Plain read of a file the user named on the command line.
ReadResult readFile(const std::string& path, std::string& data, std::string& why);

std::string canonical(const std::string& path); // "" on failure
// The folder this program was started from: argv[0] made absolute against the
// working folder without resolving links, so a symlink to the program in
// another folder makes that folder the tool folder. Only when argv[0] holds no
// slash (found through PATH) is /proc/self/exe asked instead.
std::string toolFolder(const char* argv0);
std::string dirName(const std::string& path); // "." when there is no slash
std::string baseName(const std::string& path);

// Writes the whole of `data` next to `finalPath` under a temporary name and
// renames it into place, so readers never see half a file.
bool writeFileAtomic(const std::string& finalPath, const std::string& data, std::string& why);
// A fresh temporary name in the folder of `finalPath`.
std::string temporaryNameFor(const std::string& finalPath);

} // namespace pagrin
