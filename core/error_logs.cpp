#include "core/error_logs.h"

#include "core/platform.h"

std::vector<ErrorLogEntry> ListErrorLogFiles(const std::string& appFolder, ScanHost& host) {
    TDupFileList files;
    FindFiles(appFolder, std::string("*") + kErrorLogExt, files, host);
    std::vector<ErrorLogEntry> entries;
    entries.reserve(files.size());
    for (auto& f : files) {
        // The mask guarantees the four-byte extension; its case is whatever the disk holds.
        std::string name = f.Name.substr(0, f.Name.size() - 4);
        entries.push_back({std::move(name), std::move(f.Name)});
    }
    return entries;
}

std::string ErrorLogFileName(const std::string& appFolder, const std::string& name) {
    std::string wanted = name + kErrorLogExt;
    if (auto found = FindFileNoCase(appFolder, wanted))
        return *found;
    return wanted;
}

std::string WriteErrorLog(const std::string& appFolder, const std::string& name,
                          const TextLines& lines) {
    std::string fileName = ErrorLogFileName(appFolder, name);
    SaveLines(IncludeTrailingSeparator(appFolder) + fileName, lines);
    return fileName;
}
