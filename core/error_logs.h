#pragma once

#include <string>
#include <vector>

#include "core/misc_funcs.h"
#include "core/text_lines.h"

// A failure log as listed: its name (file name less the final four characters) and the
// file it was found as, which is the one shown and deleted.
struct ErrorLogEntry {
    std::string name;
    std::string fileName;
};

inline constexpr const char* kErrorLogExt = ".err";

// Every "*.err" file directly in `appFolder`, in the scanner's order.
std::vector<ErrorLogEntry> ListErrorLogFiles(const FolderPath& appFolder, ScanHost& host);

// The file that holds the log `name`: an existing one spelt in any case, else name + ".err".
std::string ErrorLogFileName(const FolderPath& appFolder, const std::string& name);

// Writes (or replaces) the failure log `name` with the status-log lines; returns the file
// name written. Throws EFileError "Cannot create file ...".
std::string WriteErrorLog(const FolderPath& appFolder, const std::string& name,
                          const TextLines& lines);
