#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "core/compiler.h"

// The report's shape; docs/report-format.md describes it. Readers check this number, and a
// change that would break them raises it; new fields alone do not.
inline constexpr int kReportFormat = 2;
// The oldest format this program still reads (to merge): every format-1 report is a format-2
// report without the outcome "not read".
inline constexpr int kOldestReportFormat = 1;

// One package of a run, as the --json file records it.
struct PackageRecord {
    std::string path;
    // "published", "failed", "not read", "up to date", "stopped" or "not started"
    std::string outcome;
    std::string status;     // the status line; empty when there is none
    std::string failureLog; // the failure log's full path; empty when none was kept
    double seconds = 0;
    // The compile's accessibility findings; nullopt when it left no status log (or was not
    // compiled in this run), and the record then has no "accessibility" field.
    std::optional<std::vector<ProblemLine>> accessibility = std::nullopt;
    // Every problem line of the status log, accessibility findings among them; nullopt as
    // above, and the record then has no "problems" field.
    std::optional<std::vector<ProblemLine>> problems = std::nullopt;
    // Why the package (or folder) could not be read, for "not read"; empty otherwise.
    std::string reason = {};
};

// What a report says about a whole run.
struct RunReport {
    std::string state = "running"; // "running", then "finished" or "stopped"
    int shardIndex = 1;
    int shardCount = 1;
    std::string started; // UTC, "2026-12-17T09:30:00Z"
    double seconds = 0;  // from the start to the report
    std::vector<PackageRecord> records;
    std::string reason = {}; // why a run stopped; "" when it did not
};

// The current time as the report writes it.
std::string ReportTimeNow();
// The report as a JSON document: format, state, shard, summary and the package records.
JsonValue ReportToJson(const RunReport& report);
// The summary of a list of package records (each an object with "outcome" and "seconds"):
// the count per outcome and the compile seconds, after `started` and `seconds`.
JsonValue SummaryOf(const std::vector<JsonValue>& records, const std::string& started,
                    double seconds);
// Writes the report as the whole content of `file`, through a temporary file renamed over
// it, so a reader sees the old report or the new one; throws EFileError.
void WriteJsonReport(const std::string& file, const RunReport& report);
