/*
 * Turns a finished or partial run's records into the JSON report document and saves it.
 * ReportToJson builds one object per package, then hands those same objects to SummaryOf, which
 * reads the outcomes and times back by key. The summary therefore depends on the key names
 * "outcome" and "seconds" written for each package, and a rename must be made in both places.
 */
#include "core/json_report.h"

#include <ctime>

#include "core/text_lines.h"

namespace {

// The order here is the order of the count keys in the summary. A record with an outcome that is
// not listed still counts in "packages" but in none of these, so the counts then add up to less
// than the total.
constexpr const char* kOutcomes[] = {"published",  "failed",  "not read",
                                     "up to date", "stopped", "not started"};

// "up to date" becomes "up_to_date", a key a reader can name without quoting trouble.
std::string CountKey(const std::string& outcome) {
    std::string key = outcome;
    for (char& c : key)
        c = c == ' ' ? '_' : c;
    return key;
}

// A finding by its rule's id, as the compiler's log line gave it.
JsonValue FindingToJson(const ProblemLine& p) {
    // A line number of zero or below is written as null, so a reader never takes it for a real
    // position.
    JsonValue finding = JsonValue::Object();
    finding.Add("id", JsonValue::String(p.rule))
        .Add("severity", JsonValue::String(p.severity))
        .Add("file", JsonValue::String(p.file))
        .Add("line", p.line > 0 ? JsonValue::Number(p.line) : JsonValue::Null())
        .Add("message", JsonValue::String(p.message));
    return finding;
}

} // namespace

std::string ReportTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

// Two records "published" and "not read" give packages 2, published 1, not_read 1 and zero for the
// other outcomes. A record without "seconds" adds nothing to compile_seconds, while `seconds` is
// the caller's own figure and is not derived from the records.
JsonValue SummaryOf(const std::vector<JsonValue>& records, const std::string& started,
                    double seconds) {
    std::vector<size_t> counts(std::size(kOutcomes), 0);
    double compileSeconds = 0;
    for (const JsonValue& r : records) {
        const std::string outcome = r.StringOr("outcome", "");
        for (size_t i = 0; i < std::size(kOutcomes); ++i)
            counts[i] += outcome == kOutcomes[i] ? 1 : 0;
        compileSeconds += r.NumberOr("seconds", 0);
    }
    JsonValue summary = JsonValue::Object();
    summary.Add("packages", JsonValue::Number(static_cast<double>(records.size())));
    for (size_t i = 0; i < std::size(kOutcomes); ++i)
        summary.Add(CountKey(kOutcomes[i]), JsonValue::Number(static_cast<double>(counts[i])));
    summary.Add("started", JsonValue::StringOrNull(started));
    summary.Add("seconds", JsonValue::Number(seconds, 3));
    summary.Add("compile_seconds", JsonValue::Number(compileSeconds, 3));
    return summary;
}

JsonValue ReportToJson(const RunReport& report) {
    JsonValue packages = JsonValue::Array();
    packages.items.reserve(report.records.size());
    for (const PackageRecord& r : report.records) {
        JsonValue record = JsonValue::Object();
        record.Add("path", JsonValue::String(r.path))
            .Add("outcome", JsonValue::String(r.outcome))
            .Add("status", JsonValue::StringOrNull(r.status))
            .Add("failure_log", JsonValue::StringOrNull(r.failureLog))
            .Add("seconds", JsonValue::Number(r.seconds, 3));
        if (!r.reason.empty())
            record.Add("reason", JsonValue::String(r.reason));
        // An unset list leaves the key out, while a set but empty one is written as an empty
        // array, so readers can tell the two apart. The same holds for "problems" below.
        if (r.accessibility) {
            JsonValue findings = JsonValue::Array();
            for (const ProblemLine& p : *r.accessibility)
                findings.items.push_back(FindingToJson(p));
            record.Add("accessibility", std::move(findings));
        }
        if (r.problems) {
            JsonValue problems = JsonValue::Array();
            for (const ProblemLine& p : *r.problems)
                problems.items.push_back(FindingToJson(p));
            record.Add("problems", std::move(problems));
        }
        packages.items.push_back(std::move(record));
    }
    JsonValue shard = JsonValue::Object();
    shard.Add("index", JsonValue::Number(report.shardIndex))
        .Add("count", JsonValue::Number(report.shardCount));
    // Must come before `packages` is moved into the document, since it reads the items.
    JsonValue summary = SummaryOf(packages.items, report.started, report.seconds);
    JsonValue doc = JsonValue::Object();
    doc.Add("format", JsonValue::Number(kReportFormat))
        .Add("state", JsonValue::String(report.state));
    if (!report.reason.empty())
        doc.Add("reason", JsonValue::String(report.reason));
    doc.Add("shard", std::move(shard))
        .Add("summary", std::move(summary))
        .Add("packages", std::move(packages));
    return doc;
}

void WriteJsonReport(const std::string& file, const RunReport& report) {
    SaveBytes(file, WriteJsonDocument(ReportToJson(report)));
}
