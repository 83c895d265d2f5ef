// The report reader behind --merge-reports, from any bytes: it never fails on content, what it
// reads it writes back so that it reads the same again, and a report it merges merges again
// to the same records and counts.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.h"
#include "cli/report_merge.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<JsonValue> doc = ParseJson(text, error);
    Check(doc.has_value() == error.empty());
    if (doc) {
        const std::string written = WriteJsonDocument(*doc);
        std::string again;
        const std::optional<JsonValue> back = ParseJson(written, again);
        Check(back.has_value());
        Check(WriteJsonDocument(*back) == written);
    }

    const MergedReport merged = MergeReports({{"r.json", text}});
    if (!merged.error.empty()) {
        Check(merged.error.starts_with("r.json: "));
        return 0;
    }
    Check(doc.has_value());
    // The merged report is a report: merged alone, it keeps its records and their counts.
    const std::string mergedText = WriteJsonDocument(merged.document);
    const MergedReport twice = MergeReports({{"all.json", mergedText}});
    Check(twice.error.empty());
    const JsonValue* before = merged.document.Find("packages");
    const JsonValue* after = twice.document.Find("packages");
    Check(before && after && WriteJsonDocument(*before) == WriteJsonDocument(*after));
    for (const char* count : {"published", "failed", "not_read", "stopped", "not_started"})
        Check(merged.document.Find("summary")->NumberOr(count, -1) ==
              twice.document.Find("summary")->NumberOr(count, -2));
    return 0;
}
