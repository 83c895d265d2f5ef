#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line asks of one folvane-publish run.
struct PublishOptions {
    std::vector<std::string> paths;
    std::optional<bool> subfolders; // unset: the settings file's IncludeSubfolders
    std::string toolFolder;         // empty: the settings file's PagrinPath
    int jobs = 0;                   // 0: one compiler per core
    double timeoutSeconds = 0;      // 0: no time limit
    int shardIndex = 1;             // the K of --shard K/N
    int shardCount = 1;             // the N of --shard K/N
    std::string jsonFile;
    std::string htmlFile;
    std::string mergeReports; // --merge-reports OUT: merge the reports named as paths
    bool changed = false;     // leave out packages whose inputs are as at their last success
    bool dryRun = false;
    bool help = false;
    bool version = false;
};

// The options, or a one-line error that names the offending option or value.
struct ParsedOptions {
    PublishOptions options;
    std::string error;
};

inline constexpr int kMaxJobs = 1024;

// Parses the arguments after the program name.
ParsedOptions ParsePublishOptions(const std::vector<std::string>& args);
// The --help text.
std::string PublishUsage();
