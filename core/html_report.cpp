/*
 * Turns a run's JSON report into one HTML page with its style and script inside. RunOf reads the
 * document once into a Run of rows, counts and rule statistics; Page then works from that Run and
 * the options alone, appending section after section to a single string. Text escapes what it is
 * given, while Raw passes it through as it stands, so each value has to take the right one of the
 * two. Filtering and sorting happen in the embedded script, which depends on the ids, data
 * attributes and column order that the Page methods write.
 */
#include "core/html_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "core/change_record.h"
#include "core/text_lines.h"

namespace {

// The outcomes in the order the page lists them; an outcome a newer report adds follows.
constexpr const char* kOutcomeOrder[] = {"published",  "failed",  "not read",
                                         "up to date", "stopped", "not started"};

// One finding of a package record.
struct Finding {
    std::string id;
    std::string severity;
};

// A package record as the page reads it.
struct Row {
    std::string path;
    std::string outcome;
    // The record's status line, or its reason when it has none; it may still be empty.
    std::string status;
    // Empty when the record names no log; the packages table then shows no link.
    std::string failureLog;
    double seconds = 0;
    bool compiled = false; // the record carries the compile's findings
    // True for an empty list too: a book checked without findings must stay apart from one that
    // was not checked, or the latter would count as clear.
    bool hasAccessibility = false;
    std::vector<Finding> findings;      // every finding (the problems, else accessibility)
    std::vector<Finding> accessibility; // the accessibility findings
};

// What one rule did across the run. GatherRules fills it, and the order of the rule table is
// decided from its three counts.
struct RuleStat {
    std::string id;
    size_t findings = 0;
    // The severities this run reported for the rule, which may differ from the one in the rule
    // catalog.
    std::set<std::string> severities;
    // Indices into Run::rows, each row once, so the rows must not be reordered after GatherRules
    // has run.
    std::vector<size_t> packages; // rows it hits, in queue order
    size_t failedPackages = 0;
};

// What the page shows, gathered from the report document once.
struct Run {
    std::vector<Row> rows;
    std::vector<std::string> outcomes;            // as listed, every one found
    // Holds just the outcomes that occur. A listed outcome without a package has no key here, and
    // Filters relies on that to leave it out.
    std::map<std::string, size_t> outcomeCounts;  // by outcome
    std::map<std::string, size_t> failedByStatus; // failed packages by status line
    std::vector<RuleStat> rules;                  // sorted for triage
    // Ends in a slash, or is empty when the paths share no folder.
    std::string commonFolder;                     // of every package path
    std::string state, started;
    std::string reason; // why a stopped run ended
    double seconds = 0;
    // The sum of the rows' own seconds, unlike the run time above, which is taken from the
    // report's summary.
    double compileSeconds = 0;
    size_t reports = 0; // merged reports; 0 for a single run
};

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf rather
// than written past the buffer.
std::string Format(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string Count(size_t n) {
    return std::to_string(n);
}

// Zero takes the plural form: "0 packages", "1 package", "2 packages".
std::string Plural(size_t n, const std::string& one, const std::string& many) {
    return Count(n) + " " + (n == 1 ? one : many);
}

std::string Seconds(double s) {
    return Format("%.3f", s);
}

// "1 h 02 min 03 s" for a long run, "12.480 s" for a short one.
std::string Duration(double s) {
    // The limit is tested before rounding, so 59.9996 gives "60.000 s" while 60 gives "1 min 00
    // s".
    if (s < 60)
        return Format("%.3f", s) + " s";
    const long long whole = std::llround(s);
    // For 3723.4 the rounded 3723 gives h = 1, m = 62 % 60 = 2 and sec = 3, shown as "1 h 02 min
    // 03 s".
    const long long h = whole / 3600, m = whole / 60 % 60, sec = whole % 60;
    char buf[64];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld h %02lld min %02lld s", h, m, sec);
    else
        std::snprintf(buf, sizeof buf, "%lld min %02lld s", m, sec);
    return buf;
}

// A dash stands in for the share of nothing, which also avoids the division by zero; 1 of 3 gives
// "33.3%".
std::string Percent(size_t part, size_t whole) {
    return whole == 0 ? "–" : Format("%.1f", 100.0 * static_cast<double>(part) / whole) + "%";
}

// The length of a valid UTF-8 sequence at `i` that is no control character, or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // Tab and newline are the control characters let through below 0x80; a carriage return or DEL
    // yields 0 and is replaced by the caller.
    if (c < 0x80)
        return c >= 0x20 && c != 0x7f ? 1 : (c == '\t' || c == '\n' ? 1 : 0);
    // The lead byte fixes the length. 0xc0 and 0xc1 are left out because they could only begin
    // overlong forms, and a stray continuation byte falls through to 0.
    size_t n = c >= 0xc2 && c <= 0xdf   ? 2
               : c >= 0xe0 && c <= 0xef ? 3
               : c >= 0xf0 && c <= 0xf4 ? 4
                                        : 0;
    // This has to come before the loop, which reads up to n - 1 bytes past i: a sequence cut short
    // by the end of the text is invalid.
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xc0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && b(i + 1) < 0xa0) || (c == 0xed && b(i + 1) > 0x9f) ||
        (c == 0xf0 && b(i + 1) < 0x90) || (c == 0xf4 && b(i + 1) > 0x8f))
        return 0;
    return n;
}

// Appends text made fit for both element content and quoted attribute values, which is why the two
// kinds of quote are escaped as well. Text and HtmlText both go through here, so a change affects
// every escaped value on the page.
void AppendText(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        const size_t n = Utf8Length(s, i);
        // An invalid byte becomes one U+FFFD and the scan moves on by a single byte, so valid text
        // behind it is kept: the bytes e2 82 41 give two replacement characters and then "A".
        if (n == 0) {
            out += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&#39;";
        else
            out.append(s.substr(i, n));
        i += n;
    }
}

// Accepts null or a value that is not an array and returns no findings, so RowOf can pass on the
// result of Find unchecked. Missing fields become empty strings.
std::vector<Finding> FindingsOf(const JsonValue* list) {
    std::vector<Finding> findings;
    if (!list || list->kind != JsonValue::Kind::Array)
        return findings;
    findings.reserve(list->items.size());
    for (const JsonValue& f : list->items)
        findings.push_back({f.StringOr("id", ""), f.StringOr("severity", "")});
    return findings;
}

// Reads one record leniently: a missing field becomes an empty string or 0 instead of failing the
// whole page.
Row RowOf(const JsonValue& record) {
    Row row;
    row.path = record.StringOr("path", "");
    row.outcome = record.StringOr("outcome", "");
    row.status = record.StringOr("status", "");
    // A record without a status line gives its reason instead, so the Status column can still say
    // what happened.
    if (row.status.empty())
        row.status = record.StringOr("reason", "");
    row.failureLog = record.StringOr("failure_log", "");
    row.seconds = record.NumberOr("seconds", 0);
    const JsonValue* problems = record.Find("problems");
    const JsonValue* accessibility = record.Find("accessibility");
    row.hasAccessibility = accessibility && accessibility->kind == JsonValue::Kind::Array;
    row.accessibility = FindingsOf(accessibility);
    const bool hasProblems = problems && problems->kind == JsonValue::Kind::Array;
    // Either list shows that findings were recorded. Without this flag, PackageRow could not tell
    // a count of 0 from a package that has no findings to count.
    row.compiled = hasProblems || row.hasAccessibility;
    // An older report lists only the accessibility findings.
    row.findings = hasProblems ? FindingsOf(problems) : row.accessibility;
    return row;
}

// The slash is kept, so a result can be cut off the front of a path without leaving a slash
// behind; a bare file name has the folder "".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Shrinks the first path's folder until it is a prefix of every path. With /a/bc/x.opf and
// /a/bd/y.opf the candidate "/a/bc/" matches up to "/a/b", and FolderOf cuts that back to "/a/".
std::string CommonFolder(const std::vector<Row>& rows) {
    if (rows.empty())
        return {};
    std::string common = FolderOf(rows.front().path);
    for (const Row& r : rows) {
        size_t n = 0;
        while (n < common.size() && n < r.path.size() && common[n] == r.path[n])
            ++n;
        // Cutting back to a slash keeps a partly matching folder name such as "b" from passing as
        // a folder.
        common = FolderOf(common.substr(0, n));
    }
    return common;
}

// Fills the counts and builds the list of outcomes. The list first gathers just the outcomes that
// kOutcomeOrder lacks, then the fixed ones are put in front of them.
void CountOutcomes(Run& run) {
    for (const Row& r : run.rows) {
        // The old count is 0 only at the first row with this outcome, so an unlisted outcome is
        // added once. The increment sits in the left operand and therefore happens for every row.
        if (run.outcomeCounts[r.outcome]++ == 0 &&
            std::find(std::begin(kOutcomeOrder), std::end(kOutcomeOrder), r.outcome) ==
                std::end(kOutcomeOrder))
            run.outcomes.push_back(r.outcome);
        // Each failed row adds to exactly one status, so these counts sum to the count of
        // "failed".
        if (r.outcome == "failed")
            ++run.failedByStatus[r.status.empty() ? "(no status)" : r.status];
    }
    std::vector<std::string> ordered;
    for (const char* o : kOutcomeOrder)
        ordered.emplace_back(o);
    ordered.insert(ordered.end(), run.outcomes.begin(), run.outcomes.end());
    run.outcomes = std::move(ordered);
}

// Totals the findings per rule and sorts the rules for triage. Rows are visited in queue order,
// which gives each rule's package list the same order.
void GatherRules(Run& run) {
    std::map<std::string, RuleStat> byId;
    for (size_t i = 0; i < run.rows.size(); ++i) {
        const Row& r = run.rows[i];
        for (const Finding& f : r.findings) {
            RuleStat& s = byId[f.id];
            ++s.findings;
            s.severities.insert(f.severity);
            // A row's findings are handled together, so comparing with the last index is enough to
            // count the row once. Three findings of one rule in row 0 give findings 3, packages 1
            // and, if the row failed, failedPackages 1.
            if (s.packages.empty() || s.packages.back() != i) {
                s.packages.push_back(i);
                s.failedPackages += r.outcome == "failed" ? 1 : 0;
            }
        }
    }
    for (auto& [id, s] : byId) {
        // The id has been the map's key until now; it is copied in before the entry is moved out,
        // since the list no longer has the key beside it.
        s.id = id;
        run.rules.push_back(std::move(s));
    }
    // The rule that fails most packages first: where a team starts on a thousand failures.
    std::sort(run.rules.begin(), run.rules.end(), [](const RuleStat& a, const RuleStat& b) {
        // Each later key only breaks ties in the one before. The ids are unique, so the order is
        // total and the same report always gives the same list.
        if (a.failedPackages != b.failedPackages)
            return a.failedPackages > b.failedPackages;
        if (a.packages.size() != b.packages.size())
            return a.packages.size() > b.packages.size();
        if (a.findings != b.findings)
            return a.findings > b.findings;
        return a.id < b.id;
    });
}

// Builds the whole Run. Missing parts of the report leave their defaults, so a report without
// packages or a summary still gives a page.
Run RunOf(const JsonValue& report) {
    Run run;
    if (const JsonValue* packages = report.Find("packages")) {
        run.rows.reserve(packages->items.size());
        for (const JsonValue& p : packages->items)
            run.rows.push_back(RowOf(p));
    }
    run.state = report.StringOr("state", "");
    run.reason = report.StringOr("reason", "");
    if (const JsonValue* summary = report.Find("summary")) {
        run.started = summary->StringOr("started", "");
        run.seconds = summary->NumberOr("seconds", 0);
    }
    if (const JsonValue* reports = report.Find("reports"))
        run.reports = reports->items.size();
    for (const Row& r : run.rows)
        run.compileSeconds += r.seconds;
    // These three steps read the finished rows, so they have to follow the loop that fills them.
    run.commonFolder = CommonFolder(run.rows);
    CountOutcomes(run);
    GatherRules(run);
    return run;
}

// ---------------------------------------------------------------------------------------
// Writing the page

// Rows per table of the packages list.
constexpr size_t kRowsPerTable = 500;

// Writes the page for one Run. It keeps references to the run and the options, so both must
// outlive it, and Write can be called once, as it moves the text out.
class Page {
public:
    Page(const Run& run, const HtmlReportOptions& options) : run_(run), options_(options) {
        folder_ = options.pageFolder;
        // An estimate that spares repeated growth of the string on large runs; a longer page still
        // grows it as needed.
        out_.reserve(256 + run.rows.size() * 400);
    }
    std::string Write();

private:
    // For markup, numbers and values already encoded, such as those from Slug and RelativeUrl.
    // Anything else from the report or the rule catalog belongs in Text. Both return the page, so
    // calls can be chained in output order.
    Page& Raw(std::string_view s) {
        out_ += s;
        return *this;
    }
    Page& Text(std::string_view s) {
        AppendText(out_, s);
        return *this;
    }
    // Drops the common folder from the front. When there is none, the prefix is empty and the full
    // path is shown.
    std::string Shown(const std::string& path) const {
        return path.starts_with(run_.commonFolder) ? path.substr(run_.commonFolder.size()) : path;
    }
    // A rule that the catalog does not know counts as a requirement, so without a catalog every
    // finding does. Only the obligation "advice" exempts one.
    bool IsRequirement(const std::string& id) const {
        const auto rule = options_.rules.find(id);
        return rule == options_.rules.end() || rule->second.obligation != "advice";
    }
    void Head();
    void Summary();
    void OutcomeChart(const std::vector<std::pair<std::string, size_t>>& bars);
    void OutcomeTable(const std::vector<std::pair<std::string, size_t>>& bars);
    void CompileTimes();
    void Histogram(const std::vector<double>& times);
    void ByRule();
    void RuleRow(const RuleStat& s);
    void Accessibility();
    void AccessibilityRow(const Row& r);
    void Packages();
    void PackageRow(const Row& r);
    void Filters();
    void TableHead(std::string_view open, std::initializer_list<std::string_view> columns);
    void Script();

    // Not owned; see the constructor for how long both must live.
    const Run& run_;
    const HtmlReportOptions& options_;
    std::string folder_;
    std::string out_;
};

// The .o-* classes must match what Slug makes of the outcomes, and the nth-child(4) and
// nth-child(5) rules right-align the Seconds and Findings columns by position, so moving a column
// means changing them here. [hidden] needs !important because .filters sets display:flex, which
// would otherwise show the filter bar despite its hidden attribute.
constexpr const char* kStyle = R"(
:root{color-scheme:light;--fg:#1b1b1b;--muted:#4a4a4a;--line:#b8b8b8;--band:#f2f2f2;--link:#0b4fa8}
body{font:16px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:var(--fg);background:#fff;margin:0}
main,header.page,nav.toc{max-width:72rem;margin:0 auto;padding:0 1rem}
header.page{padding-top:1rem}
h1{font-size:1.7rem;margin:.4rem 0}h2{font-size:1.35rem;margin:2rem 0 .6rem;border-bottom:2px solid var(--fg)}
h3{font-size:1.1rem;margin:1.2rem 0 .4rem}
a{color:var(--link)}a:focus-visible,button:focus-visible,select:focus-visible,summary:focus-visible{outline:3px solid #c05600;outline-offset:2px}
.skip{position:absolute;left:-999rem}.skip:focus{left:1rem;top:1rem;background:#fff;padding:.4rem;z-index:2}
nav.toc ul{display:flex;flex-wrap:wrap;gap:.4rem 1.2rem;list-style:none;padding:0;margin:.4rem 0}
table{border-collapse:collapse;margin:.4rem 0 1rem}th,td{border:1px solid var(--line);padding:.25rem .5rem;text-align:left;vertical-align:top}
thead th{background:var(--band)}td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:600;padding:.3rem 0}
.facts{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem;margin:.4rem 0}.facts dt{font-weight:600}.facts dd{margin:0}
.chart{display:flex;flex-wrap:wrap;gap:1.5rem;align-items:flex-start}
svg text{font:13px system-ui,sans-serif;fill:#1b1b1b}
.o{white-space:nowrap}.o::before{display:inline-block;width:1.2em;font-weight:700}
.o-published::before{content:"✓";color:#1a6b2a}.o-failed::before{content:"✗";color:#b3261e}
.o-not-read::before{content:"!";color:#8a4b00}.o-up-to-date::before{content:"=";color:#3c4a5c}
.o-stopped::before,.o-not-started::before{content:"–";color:#4a4a4a}
.path{word-break:break-all}.muted{color:var(--muted)}
ul.hits{margin:.2rem 0;padding-left:1.2rem}
.filters{display:flex;flex-wrap:wrap;gap:.5rem 1.5rem;align-items:center;margin:.5rem 0}
[hidden]{display:none!important}
.big{content-visibility:auto;contain-intrinsic-size:auto 15000px}
table.packages{table-layout:fixed;width:100%;margin:0}table.packages td:first-child{word-break:break-all}
table.packages td:nth-child(4),table.packages td:nth-child(5){text-align:right;font-variant-numeric:tabular-nums}
.c-path{width:38%}.c-o{width:9rem}.c-s{width:14rem}.c-n{width:5.5rem}.c-l{width:7rem}.c-b{width:4rem}
select{font:inherit;min-height:2rem;margin-left:.3rem}
th button{font:inherit;font-weight:700;background:none;border:0;padding:.1rem 0;min-height:1.75rem;cursor:pointer;color:inherit;text-align:inherit}
th button::after{content:" ↕";color:var(--muted)}th[aria-sort=ascending] button::after{content:" ▲"}th[aria-sort=descending] button::after{content:" ▼"}
)";

// Each section method opens and closes its own section element; this method supplies the frame
// around them.
std::string Page::Write() {
    Head();
    Raw("<main id=\"main\">\n");
    Summary();
    ByRule();
    Accessibility();
    Packages();
    Raw("</main>\n");
    // Comes after the tables because the script looks up its elements as soon as the browser
    // reaches it.
    Script();
    Raw("</body>\n</html>\n");
    return std::move(out_);
}

// Writes everything up to the main element. The link targets in the navigation must match the
// heading ids set by Summary, ByRule, Accessibility and Packages.
void Page::Head() {
    std::string title = "Folvane run report";
    if (!run_.started.empty())
        title += " – " + run_.started;
    Raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    Raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    // The style goes through Raw because browsers do not decode entities inside a style element;
    // escaped quotes would break its rules.
    Text(title).Raw("</title>\n<style>").Raw(kStyle).Raw("</style>\n</head>\n<body>\n");
    Raw("<a class=\"skip\" href=\"#main\">Skip to the report</a>\n<header class=\"page\"><h1>");
    Text(title).Raw("</h1></header>\n<nav class=\"toc\" aria-label=\"Sections\"><ul>");
    Raw("<li><a href=\"#summary\">Summary</a></li><li><a href=\"#rules\">By rule</a></li>");
    Raw("<li><a href=\"#accessibility\">Accessibility</a></li>");
    Raw("<li><a href=\"#packages\">Packages</a></li></ul></nav>\n");
}

// Writes the run's facts, then the outcome figures as a chart and a table from one list of bars,
// so the two cannot disagree, and finally the compile times.
void Page::Summary() {
    Raw("<section aria-labelledby=\"summary\"><h2 id=\"summary\">Summary</h2>\n<dl "
        "class=\"facts\">");
    Raw("<dt>Packages</dt><dd id=\"total\">").Raw(Count(run_.rows.size())).Raw("</dd>");
    Raw("<dt>State</dt><dd>").Text(run_.state.empty() ? "unknown" : run_.state).Raw("</dd>");
    if (!run_.reason.empty())
        Raw("<dt>Reason</dt><dd>").Text(run_.reason).Raw("</dd>");
    if (!run_.started.empty())
        Raw("<dt>Started</dt><dd>").Text(run_.started).Raw(" (UTC)</dd>");
    Raw("<dt>Run time</dt><dd>").Raw(Duration(run_.seconds)).Raw("</dd>");
    Raw("<dt>Compile time, all packages</dt><dd>").Raw(Duration(run_.compileSeconds)).Raw("</dd>");
    if (run_.reports > 0)
        Raw("<dt>Merged reports</dt><dd>").Raw(Count(run_.reports)).Raw("</dd>");
    if (!run_.commonFolder.empty())
        Raw("<dt>Packages folder</dt><dd class=\"path\">").Text(run_.commonFolder).Raw("</dd>");
    Raw("</dl>\n<h3 id=\"outcomes\">Packages by outcome</h3>\n");
    std::vector<std::pair<std::string, size_t>> bars;
    // "failed" is followed by one bar per status, labelled "failed " plus the status. That prefix
    // with its space is how the chart and the table recognise a part of the failed total, so those
    // parts repeat packages already counted and the shares can sum to more than 100%.
    for (const std::string& o : run_.outcomes) {
        const auto n = run_.outcomeCounts.find(o);
        // A lookup with find leaves the map unchanged, so an outcome with no package gets a bar of
        // 0 without gaining a key.
        bars.emplace_back(o, n == run_.outcomeCounts.end() ? 0 : n->second);
        if (o == "failed")
            for (const auto& [status, count] : run_.failedByStatus)
                bars.emplace_back("failed " + status, count);
    }
    Raw("<div class=\"chart\">");
    OutcomeChart(bars);
    OutcomeTable(bars);
    Raw("</div>\n");
    CompileTimes();
    Raw("</section>\n");
}

std::string BarColour(const std::string& label) {
    if (label == "published")
        return "#1a6b2a";
    // The exact label is the total and gets the strong red; a longer one is a part of it and gets
    // the lighter shade.
    if (label.starts_with("failed"))
        return label == "failed" ? "#b3261e" : "#d9786f";
    if (label == "not read")
        return "#8a4b00";
    return "#5c6b7d";
}

// Draws one 24-pixel row per bar: label, rectangle, then the count just right of the rectangle.
void Page::OutcomeChart(const std::vector<std::pair<std::string, size_t>>& bars) {
    // Starts at 1 so that a run without packages does not divide by zero below.
    size_t most = 1;
    for (const auto& b : bars)
        most = std::max(most, b.second);
    const int rowH = 24, labelW = 230, barW = 260;
    const int height = static_cast<int>(bars.size()) * rowH + 4;
    Raw("<svg role=\"img\" aria-labelledby=\"outcome-chart\" width=\"")
        .Raw(std::to_string(labelW + barW + 70))
        .Raw("\" height=\"")
        .Raw(std::to_string(height))
        .Raw("\"><title id=\"outcome-chart\">Bar chart of the packages per outcome; the table "
             "beside it gives the same figures</title>");
    for (size_t i = 0; i < bars.size(); ++i) {
        const auto& [label, n] = bars[i];
        const int y = static_cast<int>(i) * rowH;
        // Scaled to the largest bar, with at least 2 pixels for any count above 0. With a maximum
        // of 1000, a count of 3 would come to 260 * 3 / 1000 = 0 and vanish without that floor.
        const int w = n == 0 ? 0 : std::max(2, static_cast<int>(barW * n / most));
        const bool family = label.starts_with("failed ");
        Raw("<text x=\"").Raw(family ? "16" : "0").Raw("\" y=\"").Raw(std::to_string(y + 17));
        // 7 is the length of "failed ", so an indented row shows the bare status.
        Raw("\">").Text(family ? label.substr(7) : label).Raw("</text>");
        Raw("<rect x=\"").Raw(std::to_string(labelW)).Raw("\" y=\"").Raw(std::to_string(y + 4));
        Raw("\" width=\"").Raw(std::to_string(w)).Raw("\" height=\"16\" fill=\"");
        Raw(BarColour(label)).Raw("\"></rect><text x=\"").Raw(std::to_string(labelW + w + 6));
        Raw("\" y=\"").Raw(std::to_string(y + 17)).Raw("\">").Raw(Count(n)).Raw("</text>");
    }
    Raw("</svg>");
}

// Makes a class name from an outcome: "not read" becomes "not-read", which meets the style's
// .o-not-read. The result holds letters, digits and hyphens, so it can be written with Raw.
std::string Slug(const std::string& s) {
    std::string slug;
    for (char c : s)
        slug +=
            std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return slug;
}

// Repeats the chart's figures as text. The data-outcome attribute carries the full label,
// including the "failed " that the visible cell words differently.
void Page::OutcomeTable(const std::vector<std::pair<std::string, size_t>>& bars) {
    TableHead("<table id=\"outcome-table\"><caption>Packages by outcome</caption>",
              {"Outcome", "#Packages", "#Share"});
    for (const auto& [label, n] : bars) {
        const bool family = label.starts_with("failed ");
        Raw("<tr data-outcome=\"").Text(label).Raw("\"><th scope=\"row\">");
        if (family)
            Raw("<span class=\"muted\">failed with</span> ").Text(label.substr(7));
        else
            Raw("<span class=\"o o-").Raw(Slug(label)).Raw("\">").Text(label).Raw("</span>");
        Raw("</th><td class=\"n\">").Raw(Count(n)).Raw("</td><td class=\"n\">");
        // The share is of all packages in the run, also for the parts of "failed".
        Raw(Percent(n, run_.rows.size())).Raw("</td></tr>");
    }
    Raw("</tbody></table>");
}

// The nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    // For five values, p = 50 gives ceil(2.5) = 3, the third value, and p = 95 gives ceil(4.75) =
    // 5, the last. The result is thus a time that was measured, not one interpolated between two.
    const auto rank =
        static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    // The rank counts from 1; the clamp keeps p = 0 at the first value and rounding from running
    // past the last.
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// Covers the packages that were published or failed; the other outcomes would pull the median down
// with times that are not those of a finished compile.
void Page::CompileTimes() {
    std::vector<double> times;
    // Pointers into run_.rows, which stays unchanged while the page is written. They are sorted
    // apart from the times, so the two lists do not correspond by index.
    std::vector<const Row*> compiled;
    for (const Row& r : run_.rows)
        if (r.outcome == "published" || r.outcome == "failed") {
            times.push_back(r.seconds);
            compiled.push_back(&r);
        }
    Raw("<h3 id=\"times\">Compile times</h3>\n");
    if (times.empty()) {
        Raw("<p>No package was compiled in this run.</p>\n");
        return;
    }
    // Percentile, times.back() and Histogram all depend on this ascending order.
    std::sort(times.begin(), times.end());
    Raw("<dl class=\"facts\"><dt>Compiled</dt><dd>")
        .Raw(Plural(times.size(), "package", "packages"));
    Raw("</dd><dt>Median</dt><dd id=\"median\">")
        .Raw(Seconds(Percentile(times, 50)))
        .Raw(" s</dd>");
    Raw("<dt>95th percentile</dt><dd id=\"p95\">")
        .Raw(Seconds(Percentile(times, 95)))
        .Raw(" s</dd>");
    Raw("<dt>Slowest</dt><dd>").Raw(Seconds(times.back())).Raw(" s</dd></dl>\n");
    Histogram(times);
    // The minimum keeps the partial sort and the loop within the list when fewer than five
    // packages were compiled.
    const size_t slowest = std::min<size_t>(5, compiled.size());
    std::partial_sort(compiled.begin(), compiled.begin() + static_cast<long>(slowest),
                      compiled.end(),
                      [](const Row* a, const Row* b) { return a->seconds > b->seconds; });
    TableHead("<table><caption>The slowest packages</caption>", {"Package", "#Seconds", "Outcome"});
    for (size_t i = 0; i < slowest; ++i) {
        Raw("<tr><td class=\"path\">").Text(Shown(compiled[i]->path)).Raw("</td><td class=\"n\">");
        Raw(Seconds(compiled[i]->seconds))
            .Raw("</td><td>")
            .Text(compiled[i]->outcome)
            .Raw("</td></tr>");
    }
    Raw("</tbody></table>\n");
}

// Needs a sorted list that is not empty, as CompileTimes passes it: the last value sets the scale.
// For a slowest time of 37 s, raw is 3.08 and power 1, so the step 5 is the first to reach it; 37
// / 5 falls into bin 7 and eight columns are drawn.
void Page::Histogram(const std::vector<double>& times) {
    constexpr size_t kBins = 12;
    // A bin width of 1, 2 or 5 times a power of ten, so the table reads in round figures.
    const double raw = std::max(times.back(), 0.001) / kBins;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double width = power;
    // power is the power of ten at or below raw, so the step 10 covers what 5 does not reach.
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= raw) {
            width = step * power;
            break;
        }
    std::vector<size_t> bins(kBins, 0);
    // A time on the upper edge would fall one past the end. With a slowest time of 60 s the width
    // is 5 and 60 / 5 = 12, which goes into the last bin, 11.
    for (double t : times)
        ++bins[std::min(kBins - 1, static_cast<size_t>(t / width))];
    // Drops empty bins at the end but keeps at least one, so short scales do not trail blank
    // columns. Empty bins in between stay.
    size_t used = kBins;
    while (used > 1 && bins[used - 1] == 0)
        --used;
    const size_t most = *std::max_element(bins.begin(), bins.end());
    const int colW = 40, chartH = 140;
    // Just enough decimals to tell neighbouring bins apart: a width of 5 is shown as 5, 0.5 with
    // one decimal and 0.05 with two.
    const std::string decimals = width >= 1      ? "%.0f"
                                 : width >= 0.1  ? "%.1f"
                                 : width >= 0.01 ? "%.2f"
                                                 : "%.3f";
    Raw("<div class=\"chart\"><svg role=\"img\" aria-labelledby=\"hist-chart\" width=\"")
        .Raw(std::to_string(static_cast<int>(used) * colW + 10))
        .Raw("\" height=\"")
        .Raw(std::to_string(chartH + 40))
        .Raw("\"><title id=\"hist-chart\">Histogram of the compile times; the table beside it "
             "gives the same figures</title>");
    for (size_t i = 0; i < used; ++i) {
        // The maximum is never 0 here because there is at least one time. As in the outcome chart,
        // a small count keeps 2 pixels.
        const int h = bins[i] == 0 ? 0 : std::max(2, static_cast<int>(chartH * bins[i] / most));
        const int x = static_cast<int>(i) * colW + 4;
        // SVG counts y downwards, so the top edge is the baseline 158 less the height: a full bar
        // of 140 starts at 18, with its count above it at 14.
        Raw("<rect x=\"")
            .Raw(std::to_string(x))
            .Raw("\" y=\"")
            .Raw(std::to_string(chartH + 18 - h));
        Raw("\" width=\"").Raw(std::to_string(colW - 6)).Raw("\" height=\"").Raw(std::to_string(h));
        Raw("\" fill=\"#3c5a8a\"></rect><text x=\"").Raw(std::to_string(x)).Raw("\" y=\"");
        Raw(std::to_string(chartH + 14 - h)).Raw("\">").Raw(Count(bins[i])).Raw("</text>");
        Raw("<text x=\"").Raw(std::to_string(x)).Raw("\" y=\"").Raw(std::to_string(chartH + 34));
        Raw("\">").Raw(Format(decimals.c_str(), width * static_cast<double>(i))).Raw("</text>");
    }
    Raw("</svg>");
    TableHead("<table id=\"hist-table\"><caption>Packages per compile time</caption>",
              {"Seconds", "#Packages"});
    for (size_t i = 0; i < used; ++i) {
        Raw("<tr><th scope=\"row\">").Raw(Format(decimals.c_str(), width * static_cast<double>(i)));
        // The last of the twelve bins also holds what was clamped into it, so it has no upper
        // limit: for the 60 s example it reads "55 and more".
        Raw(i + 1 == kBins
                ? " and more"
                : " to under " + Format(decimals.c_str(), width * static_cast<double>(i + 1)));
        Raw("</th><td class=\"n\">").Raw(Count(bins[i])).Raw("</td></tr>");
    }
    Raw("</tbody></table></div>\n");
}

void Page::ByRule() {
    Raw("<section aria-labelledby=\"rules\"><h2 id=\"rules\">By rule</h2>\n");
    // Without findings there is no table, so this path has to close the section itself.
    if (run_.rules.empty()) {
        Raw("<p>No package has a finding against any rule.</p></section>\n");
        return;
    }
    Raw("<p>").Raw(Plural(run_.rules.size(), "rule has", "rules have"));
    Raw(" findings in this run, the rule that fails most packages first.");
    if (options_.rules.empty())
        Raw(" The compiler's rule table (pagrin-rules.json) was not found, so families and "
            "statements are not shown.");
    Raw("</p>\n");
    TableHead("<table id=\"rule-table\"><caption>Findings by rule</caption>",
              {"Rule", "Family", "Severity", "Requirement", "#Findings", "#Packages",
               "#Failed packages", "Packages it hits"});
    // run_.rules is already in triage order, so the rows are written as they come.
    for (const RuleStat& s : run_.rules)
        RuleRow(s);
    Raw("</tbody></table></section>\n");
}

void Page::RuleRow(const RuleStat& s) {
    // The catalog may not know the rule. info is then the end iterator and must not be
    // dereferenced, which is why each use below is guarded by known; the cells for family and
    // statement stay empty.
    const auto info = options_.rules.find(s.id);
    const bool known = info != options_.rules.end();
    Raw("<tr data-rule=\"").Text(s.id).Raw("\"><th scope=\"row\"><code>").Text(s.id);
    Raw("</code></th><td>").Text(known ? info->second.family : "").Raw("</td><td>");
    std::string severity = known ? info->second.severity : "";
    for (const std::string& seen : s.severities)
        if (seen != severity && !seen.empty())
            severity += (severity.empty() ? "" : "; ") + seen + " in this run";
    if (known && !info->second.obligation.empty())
        severity += " (" + info->second.obligation + ")";
    Text(severity).Raw("</td><td>").Text(known ? info->second.statement : "").Raw("</td>");
    Raw("<td class=\"n\">").Raw(Count(s.findings)).Raw("</td><td class=\"n\">");
    Raw(Count(s.packages.size())).Raw("</td><td class=\"n\">").Raw(Count(s.failedPackages));
    Raw("</td><td><ul class=\"hits\">");
    // The list is capped per rule so that one common rule does not fill the page. With 12 packages
    // and a limit of 10, ten are listed, followed by "and 2 more packages".
    const size_t shown = std::min(s.packages.size(), options_.packagesPerRule);
    for (size_t i = 0; i < shown; ++i) {
        // The stored numbers are positions in run_.rows, so the packages listed are the earliest
        // in queue order.
        const Row& r = run_.rows[s.packages[i]];
        Raw("<li class=\"path\">").Text(Shown(r.path)).Raw(" <span class=\"muted\">(");
        Text(r.outcome).Raw(")</span></li>");
    }
    Raw("</ul>");
    if (shown < s.packages.size())
        Raw("<p class=\"more\">and ")
            .Raw(Plural(s.packages.size() - shown, "more package", "more packages"))
            .Raw("</p>");
    Raw("</td></tr>\n");
}

// Gives the share of published books without requirement findings, then a capped table of books,
// the worst first. Rows without an accessibility list are left out of both, since nothing is known
// about them.
void Page::Accessibility() {
    Raw("<section aria-labelledby=\"accessibility\"><h2 id=\"accessibility\">Accessibility</h2>\n");
    std::vector<const Row*> books;
    size_t published = 0, clear = 0;
    for (const Row& r : run_.rows) {
        if (!r.hasAccessibility)
            continue;
        books.push_back(&r);
        size_t requirements = 0;
        // Advice findings are not counted, so a book that has nothing but advice is still clear.
        for (const Finding& f : r.accessibility)
            requirements += IsRequirement(f.id) ? 1 : 0;
        // The share is taken over published books alone; a failed book still appears in the table
        // below.
        if (r.outcome == "published") {
            ++published;
            clear += requirements == 0 ? 1 : 0;
        }
    }
    Raw("<p id=\"a11y-share\">");
    // Keeps a run without such a book from being reported as "0 of 0".
    if (published == 0)
        Raw("No book was published in this run with its accessibility findings read.");
    else
        Raw(Count(clear))
            .Raw(" of ")
            .Raw(Plural(published, "published book", "published books"))
            .Raw(" (")
            .Raw(Percent(clear, published))
            .Raw(") have no accessibility requirement findings.");
    Raw("</p>\n");
    if (books.empty()) {
        Raw("</section>\n");
        return;
    }
    // Books with requirement findings first: they are what a retailer will ask about.
    std::vector<std::pair<size_t, const Row*>> order;
    for (const Row* r : books) {
        size_t n = 0;
        for (const Finding& f : r->accessibility)
            n += IsRequirement(f.id) ? 1 : 0;
        order.emplace_back(n, r);
    }
    // Stable, so books with the same number of requirement findings stay in queue order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    TableHead("<table id=\"a11y-table\"><caption>Accessibility findings per book</caption>",
              {"Package", "Outcome", "Requirements", "Findings by rule"});
    // Capped after sorting, so the books cut off are those with the fewest requirement findings.
    const size_t shown = std::min(order.size(), options_.accessibilityRows);
    for (size_t i = 0; i < shown; ++i)
        AccessibilityRow(*order[i].second);
    Raw("</tbody></table>\n");
    if (shown < order.size())
        Raw("<p>and ")
            .Raw(Plural(order.size() - shown, "more book", "more books"))
            .Raw(" (see the packages table).</p>\n");
    Raw("</section>\n");
}

// Counts findings, not rules: a requirement found twice gives "2 findings" in one cell and its id
// with ×2 in the next.
void Page::AccessibilityRow(const Row& r) {
    std::map<std::string, size_t> byRule;
    size_t requirements = 0;
    for (const Finding& f : r.accessibility) {
        ++byRule[f.id];
        requirements += IsRequirement(f.id) ? 1 : 0;
    }
    Raw("<tr><td class=\"path\">")
        .Text(Shown(r.path))
        .Raw("</td><td>")
        .Text(r.outcome)
        .Raw("</td><td>");
    // "clear" can stand beside rule ids in the last cell, which are then advice.
    if (requirements == 0)
        Raw("<span class=\"o o-published\">clear</span>");
    else
        Raw("<span class=\"o o-failed\">")
            .Raw(Plural(requirements, "finding", "findings"))
            .Raw("</span>");
    Raw("</td><td>");
    if (byRule.empty())
        Raw("none");
    bool first = true;
    for (const auto& [id, n] : byRule) {
        Raw(first ? "" : ", ").Raw("<code>").Text(id).Raw("</code> ×").Raw(Count(n));
        first = false;
    }
    Raw("</td></tr>\n");
}

void Page::Filters() {
    // Hidden until the script has wired them: without scripts the table is the whole view.
    Raw("<div class=\"filters\" id=\"filters\" hidden><label>Outcome <select id=\"f-outcome\">"
        "<option value=\"\">any</option>");
    // Offers just the outcomes that occur, so no choice leads to an empty list. An option without
    // a value attribute uses its text as its value, which the script compares with the rows'
    // data-outcome.
    for (const std::string& o : run_.outcomes)
        if (run_.outcomeCounts.count(o) > 0)
            Raw("<option>").Text(o).Raw("</option>");
    Raw("</select></label><label>Rule <select id=\"f-rule\"><option value=\"\">any</option>");
    std::vector<std::string> ids;
    for (const RuleStat& s : run_.rules)
        ids.push_back(s.id);
    // Sorted by id for looking up a name, as run_.rules is in triage order. ids is a copy, so the
    // rule table's order is not disturbed.
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids)
        Raw("<option>").Text(id).Raw("</option>");
    Raw("</select></label><span id=\"shown\" role=\"status\"></span></div>\n");
}

void Page::Packages() {
    Raw("<section aria-labelledby=\"packages\"><h2 id=\"packages\">Packages</h2>\n");
    if (!run_.commonFolder.empty())
        Raw("<p>Paths are shown from <span class=\"path\">")
            .Text(run_.commonFolder)
            .Raw("</span>.</p>\n");
    Filters();
    // A large run's rows go into tables of a few hundred, each laid out by fixed column widths
    // and drawn only when scrolled to: the browser opens the page without measuring every row,
    // and draws only the part of the list in view.
    const size_t total = run_.rows.size();
    // 1200 packages give tables of 500, 500 and 200 rows. The test for first == 0 writes one empty
    // table for a run without packages, which the script needs: it stops when there is no
    // package-table.
    for (size_t first = 0; first == 0 || first < total; first += kRowsPerTable) {
        const size_t end = std::min(total, first + kRowsPerTable);
        std::string open = "<div class=\"big\"><table class=\"packages\"";
        // Only the first table gets the id; the script takes its header cells for the sort
        // buttons.
        open += first == 0
                    ? " id=\"package-table\"><caption>Every package of the run, in queue order"
                    : "><caption>Packages " + Count(first + 1) + " to " + Count(end) + " of " +
                          Count(total);
        // Seven columns here, seven headings below and seven cells in PackageRow have to stay in
        // step, as the style and the sorting both go by position.
        open += "</caption><colgroup><col class=\"c-path\"><col class=\"c-o\"><col "
                "class=\"c-s\"><col class=\"c-n\"><col class=\"c-n\"><col class=\"c-l\"><col "
                "class=\"c-b\"></colgroup>";
        TableHead(open,
                  {"Package", "Outcome", "Status", "#Seconds", "#Findings", "Failure log", "Book"});
        for (size_t i = first; i < end; ++i)
            PackageRow(run_.rows[i]);
        Raw("</tbody></table></div>\n");
    }
    Raw("</section>\n");
}

// Writes one row with the attributes the script filters by. The outcome and the rule ids have to
// be spelt as in the options that Filters writes.
void Page::PackageRow(const Row& r) {
    // A set, so a rule with several findings is named once. The ids are joined by spaces, and the
    // script looks for an id with a space on both sides, so one id does not match as part of a
    // longer one.
    std::set<std::string> ids;
    for (const Finding& f : r.findings)
        ids.insert(f.id);
    Raw("<tr data-outcome=\"").Text(r.outcome).Raw("\" data-rules=\"");
    bool first = true;
    for (const std::string& id : ids) {
        Raw(first ? "" : " ").Text(id);
        first = false;
    }
    // Classes and wrappers are kept off the cells (the table's style places them by column):
    // a run of fifty thousand rows is that many times each node.
    Raw("\"><td>").Text(Shown(r.path)).Raw("</td><td class=\"o o-");
    Raw(Slug(r.outcome)).Raw("\">").Text(r.outcome).Raw("</td><td>").Text(r.status);
    Raw("</td><td>").Raw(Seconds(r.seconds)).Raw("</td><td>");
    // Blank rather than 0 when the record carries no findings list; the script sorts a blank as
    // -1, below a true 0.
    Raw(r.compiled ? Count(r.findings.size()) : "").Raw("</td><td>");
    // The URL is percent-encoded down to characters that need no escaping in an attribute, so it
    // can go through Raw.
    if (!r.failureLog.empty())
        Raw("<a class=\"log\" href=\"")
            .Raw(RelativeUrl(folder_, r.failureLog))
            .Raw("\">failure log</a>");
    Raw("</td><td>");
    // An up-to-date package was not compiled in this run but is linked to its book like a
    // published one; the other outcomes get no link.
    if (r.outcome == "published" || r.outcome == "up to date")
        Raw("<a class=\"book\" href=\"")
            .Raw(RelativeUrl(folder_, BookPathOf(r.path)))
            .Raw("\">book</a>");
    Raw("</td></tr>\n");
}

// A table's opening up to its body: `open` is the table's tag with its caption (and columns);
// a heading "#Name" is a column of numbers, aligned right and sorted as numbers.
void Page::TableHead(std::string_view open, std::initializer_list<std::string_view> columns) {
    // open is written unescaped, so a caller that puts report text into it must escape it first.
    // The body is left open: the caller writes the rows and then closes tbody and table.
    Raw(open).Raw("<thead><tr>");
    for (const std::string_view c : columns) {
        const bool number = c.starts_with('#');
        // data-type tells the script to sort this column by number, so that 10 comes after 9.
        Raw(number ? "<th scope=\"col\" class=\"n\" data-type=\"number\">" : "<th scope=\"col\">");
        Raw(number ? c.substr(1) : c).Raw("</th>");
    }
    Raw("</tr></thead><tbody>\n");
}

// Filtering and sorting of the packages table; the page reads the same without it.
constexpr const char* kScript = R"(<script>
(function () {
  "use strict";
  var table = document.getElementById("package-table");
  if (!table) return;
  // The list is one table per few hundred rows; sorting refills each with as many rows.
  var tables = Array.prototype.slice.call(document.querySelectorAll("table.packages"));
  var bodies = tables.map(function (t) { return t.tBodies[0]; });
  var sizes = bodies.map(function (b) { return b.rows.length; });
  var rows = [];
  bodies.forEach(function (b) { for (var i = 0; i < b.rows.length; i++) rows.push(b.rows[i]); });
  var outcome = document.getElementById("f-outcome");
  var rule = document.getElementById("f-rule");
  var shown = document.getElementById("shown");
  document.getElementById("filters").hidden = false;
  function apply() {
    var o = outcome.value, r = rule.value, n = 0;
    for (var i = 0; i < rows.length; i++) {
      var row = rows[i];
      var ok = (!o || row.getAttribute("data-outcome") === o) &&
               (!r || (" " + row.getAttribute("data-rules") + " ").indexOf(" " + r + " ") >= 0);
      row.hidden = !ok;
      if (ok) n++;
    }
    // A table whose rows are all filtered out goes too, but the first, which sorts.
    bodies.forEach(function (b, j) {
      if (j === 0) return;
      var any = false;
      for (var i = 0; i < b.rows.length && !any; i++) any = !b.rows[i].hidden;
      tables[j].hidden = !any;
    });
    shown.textContent = "Showing " + n + " of " + rows.length + " packages";
  }
  outcome.addEventListener("change", apply);
  rule.addEventListener("change", apply);
  var heads = table.tHead.rows[0].cells;
  function sortBy(col) {
    var th = heads[col];
    var asc = th.getAttribute("aria-sort") !== "ascending";
    var numeric = th.getAttribute("data-type") === "number";
    for (var k = 0; k < heads.length; k++) heads[k].removeAttribute("aria-sort");
    th.setAttribute("aria-sort", asc ? "ascending" : "descending");
    var keyed = rows.map(function (row, i) {
      var t = row.cells[col].textContent;
      return { k: numeric ? (t === "" ? -1 : parseFloat(t)) : t, i: i, row: row };
    });
    keyed.sort(function (a, b) {
      var c = a.k < b.k ? -1 : a.k > b.k ? 1 : a.i - b.i;
      return asc ? c : -c;
    });
    rows = keyed.map(function (e) { return e.row; });
    var k = 0;
    bodies.forEach(function (b, j) {
      var frag = document.createDocumentFragment();
      for (var n = 0; n < sizes[j]; n++) frag.appendChild(rows[k++]);
      b.appendChild(frag);
    });
    if (rule.value || outcome.value) apply();
  }
  Array.prototype.forEach.call(heads, function (th, col) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = th.textContent;
    b.addEventListener("click", function () { sortBy(col); });
    th.textContent = "";
    th.appendChild(b);
  });
  var params = new URLSearchParams(location.hash.slice(1));
  if (params.get("rule")) rule.value = params.get("rule");
  if (params.get("outcome")) outcome.value = params.get("outcome");
  // A large table is touched only when a filter is asked for.
  if (rule.value || outcome.value) apply();
  else shown.textContent = "Showing all " + rows.length + " packages";
})();
</script>
)";

// Written raw, as browsers do not decode entities inside a script element and escaped operators
// would stop it from running.
void Page::Script() {
    Raw(kScript);
}

} // namespace

// The page's own escaping for callers elsewhere, so they treat invalid bytes and quotes the same
// way.
std::string HtmlText(std::string_view bytes) {
    std::string out;
    AppendText(out, bytes);
    return out;
}

// Makes a link from a page in folder to target. From /r/out to /r/logs/a.err the shared part is
// "/r/", one folder of the base is left, and the result is "../logs/a.err". Unless both are
// absolute, target is only percent-encoded.
std::string RelativeUrl(const std::string& folder, const std::string& target) {
    std::string rel = target;
    if (target.starts_with('/') && folder.starts_with('/')) {
        // The closing slash makes the last folder count as a whole name, so /r/out and /r/output
        // share "/r/" and not "/r/out".
        std::string base = folder.ends_with('/') ? folder : folder + "/";
        size_t common = 0;
        for (size_t i = 0; i < base.size() && i < target.size() && base[i] == target[i]; ++i)
            if (base[i] == '/')
                common = i + 1;
        rel.clear();
        // One step up for each folder of the base below the shared part.
        for (size_t i = common; i < base.size(); ++i)
            if (base[i] == '/')
                rel += "../";
        rel += target.substr(common);
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (const char c : rel) {
        // Unsigned, because a negative char would index kHex out of range and is not a valid
        // argument to isalnum.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += c;
        } else {
            // Works byte by byte, so names that are not valid UTF-8 still give a link to the exact
            // file: a space becomes %20 and the byte 0xff becomes %FF.
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 0xf];
        }
    }
    return url;
}

std::string HtmlReport(const JsonValue& report, const HtmlReportOptions& options) {
    // Named rather than passed as a temporary, since Page keeps a reference to it until Write
    // returns.
    const Run run = RunOf(report);
    return Page(run, options).Write();
}

// Derives the page's folder from the file it is saved to, so the links to logs and books are
// relative to that place and keep working when the whole tree is moved.
void WriteHtmlReport(const std::string& file, const JsonValue& report, RuleCatalog rules) {
    HtmlReportOptions options;
    const size_t slash = file.rfind('/');
    // A file name without a slash leaves the folder empty; RelativeUrl then keeps absolute targets
    // absolute.
    options.pageFolder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    options.rules = std::move(rules);
    // The page is built completely before SaveBytes is called, so an exception while building it
    // leaves the file untouched.
    SaveBytes(file, HtmlReport(report, options));
}
