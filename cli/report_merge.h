#pragma once

#include <string>
#include <vector>

#include "core/json_value.h"

// One report to merge: the file it came from (as the merged report names it) and its text.
struct ReportInput {
    std::string file;
    std::string text;
};

// The merged report, or an error naming the report at fault.
struct MergedReport {
    JsonValue document;
    std::string summaryLine; // "N published, M failed, ... in R reports"
    bool allFinished = false;
    bool allPublished = false; // nothing failed, stopped or left not started
    std::string error;
};

// One report of the shards' reports: their package records one after another, a summary over
// all of them, and for each input its file, state, shard and summary. The state is "running"
// when any report is (a run that was killed leaves it so), else "stopped" when any run
// stopped, else "finished".
MergedReport MergeReports(const std::vector<ReportInput>& inputs);
