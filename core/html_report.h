#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json_value.h"
#include "core/rule_catalog.h"

// The run report as one page to look at: a self-contained HTML file (styles and its small
// script inline, nothing fetched) drawn from the same report document as the --json file,
// readable without scripts; the script only adds filtering and sorting to the packages table.

// The page the window leaves beside its failure logs after each print run.
inline constexpr const char* kLastRunPageName = "last-run.html";

struct HtmlReportOptions {
    // The folder the page is written in (absolute, with or without its trailing separator):
    // links to failure logs and books are made relative to it, so the page and its logs can
    // be moved together.
    std::string pageFolder;
    RuleCatalog rules;
    // How many packages a rule lists by name before it only counts the rest; what keeps a
    // run of many thousand packages a page a browser opens quickly.
    size_t packagesPerRule = 20;
    // How many books the accessibility table lists before it counts the rest.
    size_t accessibilityRows = 1000;
};

// The page of a report document (a run's, or merged shards').
std::string HtmlReport(const JsonValue& report, const HtmlReportOptions& options);
// Writes the page as the whole content of `file`, through a temporary file renamed over it;
// links are made relative to the file's folder. Throws EFileError.
void WriteHtmlReport(const std::string& file, const JsonValue& report, RuleCatalog rules);

// `bytes` as HTML text or attribute value: markup characters escaped, and bytes that are not
// valid UTF-8 (or control characters) shown as U+FFFD, so any path gives a valid page.
std::string HtmlText(std::string_view bytes);
// `target` (an absolute path) relative to `folder` (absolute), as a URL path: every byte but
// letters, digits, "-._~/" percent-encoded. A relative `target` is encoded as it is.
std::string RelativeUrl(const std::string& folder, const std::string& target);
