/*
 * Turns bounds that were reached, and faults of form, into report entries under the matching rule.
 * The entries go into the caller's Report, in the order they come.
 */
#include "base/limits.h"
#include "base/registry.h"

namespace pagrin {

void reportParseFailure(Report& report, const std::string& file,
                        const std::vector<XmlIssue>& issues, const Rule& notWellFormed,
                        const std::string& unread) {
    for (const XmlIssue& issue : issues) {
        // Tested first, so an issue that is both over a limit and fatal is reported once, as the
        // limit; one that is neither is passed over.
        if (issue.overLimit) {
            report.add(rules::LimitXml, file, issue.line, unread + issue.message);
        } else if (issue.fatal) {
            report.add(notWellFormed, file, issue.line, "not well-formed XML: " + issue.message);
        }
    }
}

void reportTooDeep(Report& report, const std::string& file, long line, std::string message) {
    report.add(rules::LimitCss, file, line, std::move(message));
}

void reportTooLarge(Report& report, const std::string& file, long line, std::string message) {
    report.add(rules::LimitSize, file, line, std::move(message));
}

} // namespace pagrin
