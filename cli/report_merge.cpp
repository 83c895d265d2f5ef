/*
 * Joins several JSON reports into one in a single pass over the inputs, keeping their order. Each
 * text is parsed and checked, its state, shard and summary go into an entry of its own, and its
 * package records join one common list. SummaryOf then works from that list rather than from the
 * inputs' summaries, and the flags and the summary line are read from its result. The first report
 * to fail a check ends the merge with only the error set.
 */
#include "cli/report_merge.h"

#include <algorithm>

#include "core/json_report.h"

namespace {

// The cast drops the fraction that to_string would print for a double: 3 gives "3 failed", not
// "3.000000 failed". A missing key counts as 0.
std::string CountOf(const JsonValue& summary, const char* key, const char* word) {
    return std::to_string(static_cast<long long>(summary.NumberOr(key, 0))) + " " + word;
}

// The checks a report must pass to be merged; empty when it passes.
std::string Check(const std::optional<JsonValue>& doc, const std::string& parseError) {
    // This test comes first because the later ones dereference doc.
    if (!doc)
        return "not JSON (" + parseError + ")";
    if (doc->kind != JsonValue::Kind::Object || !doc->Find("format"))
        return "not a folvane-publish report";
    const double format = doc->NumberOr("format", 0);
    if (format < kOldestReportFormat || format > kReportFormat)
        return "report format " + doc->Find("format")->text + ", this program reads " +
               std::to_string(kOldestReportFormat) + " to " + std::to_string(kReportFormat);
    const JsonValue* packages = doc->Find("packages");
    if (!packages || packages->kind != JsonValue::Kind::Array)
        return "no package records";
    // An empty array passes, so a report without any packages can still be merged.
    for (const JsonValue& p : packages->items)
        if (p.kind != JsonValue::Kind::Object || !p.Find("path") || !p.Find("outcome"))
            return "a package record without path or outcome";
    return {};
}

} // namespace

MergedReport MergeReports(const std::vector<ReportInput>& inputs) {
    MergedReport merged;
    JsonValue reports = JsonValue::Array();
    JsonValue packages = JsonValue::Array();
    std::string started;
    double seconds = 0;
    bool anyRunning = false;
    bool anyStopped = false;
    for (const ReportInput& in : inputs) {
        std::string parseError;
        std::optional<JsonValue> doc = ParseJson(in.text, parseError);
        if (const std::string problem = Check(doc, parseError); !problem.empty()) {
            merged.error = in.file + ": " + problem;
            return merged;
        }
        // A report without a state counts as running, which keeps the merged report from being
        // called finished.
        const std::string state = doc->StringOr("state", "running");
        anyRunning = anyRunning || state == "running";
        anyStopped = anyStopped || state == "stopped";
        JsonValue entry = JsonValue::Object();
        entry.Add("file", JsonValue::String(in.file)).Add("state", JsonValue::String(state));
        if (const JsonValue* shard = doc->Find("shard"))
            entry.Add("shard", *shard);
        if (const JsonValue* summary = doc->Find("summary")) {
            const std::string s = summary->StringOr("started", "");
            // Start times are compared as text, so the smallest string is the earliest only while
            // the reports write them in one sortable form.
            if (!s.empty() && (started.empty() || s < started))
                started = s;
            // The shards run side by side: the merged run lasts as long as its longest shard.
            seconds = std::max(seconds, summary->NumberOr("seconds", 0));
            entry.Add("summary", *summary);
        }
        reports.items.push_back(std::move(entry));
        // The records can be moved out because doc lives only for this pass.
        for (auto& [name, value] : doc->members)
            if (name == "packages")
                for (JsonValue& p : value.items)
                    packages.items.push_back(std::move(p));
    }
    JsonValue summary = SummaryOf(packages.items, started, seconds);
    // With no inputs both flags stay false and the state is "finished".
    const std::string state = anyRunning ? "running" : anyStopped ? "stopped" : "finished";
    merged.allFinished = state == "finished";
    // Packages that were up to date don't count against this; a single one in the four groups
    // summed here does.
    merged.allPublished = summary.NumberOr("failed", 0) + summary.NumberOr("not_read", 0) +
                              summary.NumberOr("stopped", 0) + summary.NumberOr("not_started", 0) ==
                          0;
    merged.summaryLine =
        CountOf(summary, "published", "published") + ", " + CountOf(summary, "failed", "failed") +
        (summary.NumberOr("not_read", 0) > 0 ? ", " + CountOf(summary, "not_read", "not read")
                                             : std::string()) +
        ", " + CountOf(summary, "up_to_date", "up to date") + ", " +
        CountOf(summary, "stopped", "stopped") + ", " +
        CountOf(summary, "not_started", "not started") + " in " + std::to_string(inputs.size()) +
        " report" + (inputs.size() == 1 ? "" : "s");
    // States finished, stopped and running add " (2 not finished)".
    size_t unfinished = 0;
    for (const JsonValue& r : reports.items)
        unfinished += r.StringOr("state", "") == "finished" ? 0 : 1;
    if (unfinished > 0)
        merged.summaryLine += " (" + std::to_string(unfinished) + " not finished)";
    merged.document = JsonValue::Object();
    // The moves below empty summary and reports, so the flags and the summary line must be worked
    // out before this.
    merged.document.Add("format", JsonValue::Number(kReportFormat))
        .Add("state", JsonValue::String(state))
        .Add("shard", JsonValue::Null())
        .Add("summary", std::move(summary))
        .Add("reports", std::move(reports))
        .Add("packages", std::move(packages));
    return merged;
}
