#include "checks/css/css.h"

#include "base/limits.h"
#include "base/registry.h"

namespace pagrin {

namespace {

const Rule& ruleOf(CssFault fault, bool svg) {
    switch (fault) {
    case CssFault::Syntax:
        return rules::CssSyntax;
    case CssFault::Direction:
        return rules::CssDirection;
    case CssFault::FontSize:
        // SVG renderers read a bare number as user units, as SVG's own
        // attributes are read; drawing tools write it so.
        return svg ? rules::CssFontSizeSvg : rules::CssFontSize;
    case CssFault::Encoding:
        return rules::CssEncoding;
    case CssFault::Utf16:
        return rules::CssUtf16;
    case CssFault::FontFaceSrc:
        return rules::CssFontFaceSrc;
    case CssFault::FontFaceUrlEmpty:
        return rules::CssFontFaceUrlEmpty;
    case CssFault::TooDeep:
        break; // a bound of reading, not a fault of the CSS
    }
    return rules::CssSyntax;
}

} // namespace

void reportCssIssues(const std::vector<CssIssue>& issues, const std::string& file, Report& report,
                     bool svg) {
    for (const CssIssue& issue : issues) {
        if (issue.fault == CssFault::TooDeep) {
            reportTooDeep(report, file, issue.line, issue.message);
        } else {
            report.add(ruleOf(issue.fault, svg), file, issue.line, issue.message);
        }
    }
}

} // namespace pagrin
