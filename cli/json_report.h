#pragma once

#include <string>
#include <string_view>
#include <vector>

// One package of a run, as the --json file records it.
struct PackageRecord {
    std::string path;
    std::string outcome;    // "published", "failed", "stopped" or "not started"
    std::string status;     // the status line; empty when there is none
    std::string failureLog; // the failure log's full path; empty when none was kept
    double seconds = 0;
};

// `bytes` as a JSON string, quotes included. Paths are bytes, not always UTF-8: a byte that
// is not part of valid UTF-8 is written as the lone surrogate \udc80..\udcff (the common
// "surrogate escape"), so the path can be given back exactly.
std::string JsonString(std::string_view bytes);
// The records as one JSON array, one object per line.
std::string RecordsToJson(const std::vector<PackageRecord>& records);
// Writes the records as the whole content of `file`, through a temporary file renamed over
// it; throws EFileError "Cannot create file ...".
void WriteJsonReport(const std::string& file, const std::vector<PackageRecord>& records);
