#include "core/error_logs.h"

#include <memory>

#include <dirent.h>

#include "core/platform.h"

namespace {
// The scanner leaves out names that begin with a dot, but a package named ".draft.opf" (which
// the file dialog accepts) fails into ".draft.err": a log the program wrote itself, which must
// stay listed or it could never be viewed or deleted again.
void AddDotNamedLogs(const FolderPath& folder, const std::string& mask,
                     std::vector<std::string>& names) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return;
    while (const dirent* e = readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name.front() == '.' && name != "." && name != ".." && MatchesMask(name, mask) &&
            FileExists(folder + name))
            names.push_back(name);
    }
}
} // namespace

std::vector<ErrorLogEntry> ListErrorLogFiles(const FolderPath& appFolder, ScanHost& host) {
    const std::string mask = std::string("*") + kErrorLogExt;
    TDupFileList files;
    FindFiles(appFolder, mask, files, host);
    std::vector<std::string> names;
    names.reserve(files.size());
    for (auto& f : files)
        names.push_back(std::move(f.Name));
    if (DirectoryExists(appFolder.Str()))
        AddDotNamedLogs(appFolder, mask, names);
    std::vector<ErrorLogEntry> entries;
    entries.reserve(names.size());
    for (auto& fileName : names) {
        // The mask guarantees the four-byte extension; its case is whatever the disk holds.
        std::string name = fileName.substr(0, fileName.size() - 4);
        entries.push_back({std::move(name), std::move(fileName)});
    }
    return entries;
}

std::string ErrorLogFileName(const FolderPath& appFolder, const std::string& name) {
    std::string wanted = name + kErrorLogExt;
    if (auto found = FindFileNoCase(appFolder, wanted))
        return *found;
    return wanted;
}

std::string WriteErrorLog(const FolderPath& appFolder, const std::string& name,
                          const TextLines& lines) {
    std::string fileName = ErrorLogFileName(appFolder, name);
    SaveLines(appFolder + fileName, lines);
    return fileName;
}
