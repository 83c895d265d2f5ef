/*
 * Tests the turning of a run's JSON report into one HTML page, together with the escaping, link
 * and rule catalog helpers it rests on. Most page tests share the run in kRun and the rules in
 * Catalog(), build the page through Page(), and read its tables back with Rows(). The figures
 * expected in one test therefore depend on the same eight packages as those in the others, and a
 * change to kRun has to be carried through all of them. The remaining tests build small reports of
 * their own for long lists, empty runs and stopped runs.
 */
#include "core/html_report.h"

#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file_error.h"
#include "core/json_value.h"
#include "tests/support/TempDir.h"

namespace {

// Returns an empty value when parsing fails: EXPECT_TRUE records the failure but does not stop the
// test, so dereferencing doc unchecked would be undefined. ASSERT_TRUE cannot be used in a
// function that returns a value.
JsonValue Parse(const std::string& text) {
    std::string error;
    std::optional<JsonValue> doc = ParseJson(text, error);
    EXPECT_TRUE(doc) << error;
    return doc ? *doc : JsonValue();
}

// A run with every outcome, failures of two families, and findings against rules that fail
// packages, rules that only warn, and accessibility requirements and advice.
const char* kRun = R"({"format": 1, "state": "finished", "shard": {"index": 1, "count": 1},
"summary": {"started": "2026-12-17T09:30:00Z", "seconds": 75.5},
"packages": [
{"path": "/books/p1/content.opf", "outcome": "published", "status": "[ERROR_NONE]", "failure_log": null, "seconds": 1.5,
 "accessibility": [{"id": "accessibility-b", "severity": "warning"}],
 "problems": [{"id": "accessibility-b", "severity": "warning"}, {"id": "css-w", "severity": "warning"}]},
{"path": "/books/p2/content.opf", "outcome": "published", "status": "[ERROR_NONE]", "failure_log": null, "seconds": 2.5,
 "accessibility": [{"id": "accessibility-a", "severity": "warning"}],
 "problems": [{"id": "accessibility-a", "severity": "warning"}]},
{"path": "/books/p3/content.opf", "outcome": "failed", "status": "[ERROR_SPINE]", "failure_log": "/logs/p3.err", "seconds": 0.5,
 "accessibility": [{"id": "accessibility-a", "severity": "warning"}],
 "problems": [{"id": "spine-x", "severity": "error"}, {"id": "spine-x", "severity": "error"}, {"id": "accessibility-a", "severity": "warning"}]},
{"path": "/books/p4/content.opf", "outcome": "failed", "status": "[ERROR_SPINE]", "failure_log": "/logs/p4.err", "seconds": 0.25,
 "accessibility": [], "problems": [{"id": "spine-x", "severity": "error"}]},
{"path": "/books/p5/content.opf", "outcome": "failed", "status": "[ERROR_NAVIGATION]", "failure_log": "/logs/p5.err", "seconds": 9.0,
 "accessibility": [], "problems": [{"id": "nav-y", "severity": "error"}]},
{"path": "/books/p6/content.opf", "outcome": "not read", "reason": "permission denied", "status": null, "failure_log": "/logs/p6.err", "seconds": 0},
{"path": "/books/p7/content.opf", "outcome": "up to date", "status": null, "failure_log": null, "seconds": 0},
{"path": "/books/p8/content.opf", "outcome": "not started", "status": null, "failure_log": null, "seconds": 0}
]})";

// The two accessibility rules share family and severity and differ in obligation, which is what
// lets the tests tell a requirement from advice.
RuleCatalog Catalog() {
    return ParseRuleCatalog(R"({"rules": [
{"id": "spine-x", "family": "[ERROR_SPINE]", "severity": "error", "statement": "the spine holds x", "section": "s"},
{"id": "nav-y", "family": "[ERROR_NAVIGATION]", "severity": "error", "statement": "nav holds y", "section": "s"},
{"id": "css-w", "family": "[ERROR_CSS]", "severity": "warning", "statement": "css w", "section": "s"},
{"id": "accessibility-a", "family": "[ERROR_ACCESSIBILITY]", "severity": "warning", "obligation": "requirement", "statement": "a", "section": "s"},
{"id": "accessibility-b", "family": "[ERROR_ACCESSIBILITY]", "severity": "warning", "obligation": "advice", "statement": "b", "section": "s"}
]})");
}

// The page folder is the one that holds the failure logs in kRun, so log links come out as bare
// file names, while book links must climb out through "../".
std::string Page(size_t perRule = 20) {
    HtmlReportOptions options;
    options.pageFolder = "/logs/";
    options.rules = Catalog();
    options.packagesPerRule = perRule;
    return HtmlReport(Parse(kRun), options);
}

// The rows of one table of the page: each row's first attribute value and its cells' text.
std::vector<std::pair<std::string, std::vector<std::string>>> Rows(const std::string& page,
                                                                   const std::string& tableId) {
    // The id need not be the first attribute of the tag, so find the id and then search backwards
    // for the "<table" that opens it.
    const size_t start = page.rfind("<table", page.find("id=\"" + tableId + "\""));
    const size_t end = page.find("</table>", start);
    EXPECT_NE(start, std::string::npos) << tableId;
    const std::string table = page.substr(start, end - start);
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    // Header rows carry no data- attribute and so are skipped. The dot does not match a line break
    // in this regex grammar, so a row is found when it stands on a single line. The lazy match
    // ends each row at its own closing tag.
    const std::regex row(R"re(<tr data-[a-z]+="([^"]*)"[^>]*>(.*?)</tr>)re");
    const std::regex cell(R"re(<t[hd][^>]*>(.*?)</t[hd]>)re");
    // Tags are removed without leaving a space, so the text of neighbouring elements runs
    // together, as in "(failed)and 1 more package".
    const std::regex tag("<[^>]*>");
    for (auto r = std::sregex_iterator(table.begin(), table.end(), row);
         r != std::sregex_iterator(); ++r) {
        std::vector<std::string> cells;
        // A named copy is needed: the regex iterators keep pointing into the string, and a
        // temporary would be gone after the first use.
        const std::string body = (*r)[2];
        for (auto c = std::sregex_iterator(body.begin(), body.end(), cell);
             c != std::sregex_iterator(); ++c)
            cells.push_back(std::regex_replace(std::string((*c)[1]), tag, ""));
        rows.emplace_back((*r)[1], cells);
    }
    return rows;
}

TEST(HtmlText, MarkupIsEscapedAndBytesThatAreNoUtf8ShowAsReplacement) {
    // Each byte that cannot be part of valid UTF-8 gives its own replacement character, so a
    // three-byte surrogate gives three. The literal is split after \x01 because the b that follows
    // is a hex digit and would be read as part of the escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"}, // UTF-8 kept
        {"x\xff"
         "y",
         "x\xef\xbf\xbdy"},                                       // a stray byte
        {"\xc3", "\xef\xbf\xbd"},                                 // a cut sequence
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                 // overlong "/"
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // a surrogate
        {"a\x01"
         "b\x7f",
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"}, // control characters
        {"tab\tnew\nline", "tab\tnew\nline"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HtmlText(in), out) << in;
}

TEST(RelativeUrl, LinksLeadFromThePageFolderAndEveryUnsafeByteIsEncoded) {
    // The page folder may come with or without its final slash. From /a/b/c/ to /x/y.epub nothing
    // is shared, so three "../" lead to the root. Slashes stay as separators while other special
    // bytes, including '%' itself, are encoded. A relative target is encoded but gets no "../".
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/logs/", "/logs/a.err", "a.err"},
        {"/logs", "/logs/a.err", "a.err"},
        {"/logs/", "/logs/x/a.err", "x/a.err"},
        {"/run/pages/", "/run/logs/a.err", "../logs/a.err"},
        {"/a/b/c/", "/x/y.epub", "../../../x/y.epub"},
        {"/logs2/", "/logs/a.err", "../logs/a.err"}, // a shared prefix is no shared folder
        {"/p/", "/p/broken #1/50% ?.err", "broken%20%231/50%25%20%3F.err"},
        {"/p/", "/p/caf\xc3\xa9.err", "caf%C3%A9.err"},
        {"/p/", "/p/\xff.err", "%FF.err"},
        {"/p/", "relative/a b.err", "relative/a%20b.err"},
    };
    for (const auto& [folder, target, url] : cases)
        EXPECT_EQ(RelativeUrl(folder, target), url) << folder << " " << target;
}

TEST(HtmlReport, OutcomesAreCountedWithFailuresPerStatusFamily) {
    // Collected into a map, so this test checks the figures and leaves the order of the rows open.
    std::map<std::string, std::string> counts;
    for (const auto& [outcome, cells] : Rows(Page(), "outcome-table"))
        counts[outcome] = cells.at(1);
    // The family rows break down the "failed" row: 1 navigation and 2 spine make 3. An outcome
    // that no package had, here "stopped", still gets a row with 0.
    const std::map<std::string, std::string> expected = {{"published", "2"},
                                                         {"failed", "3"},
                                                         {"failed [ERROR_NAVIGATION]", "1"},
                                                         {"failed [ERROR_SPINE]", "2"},
                                                         {"not read", "1"},
                                                         {"up to date", "1"},
                                                         {"stopped", "0"},
                                                         {"not started", "1"}};
    EXPECT_EQ(counts, expected);
    // The chart carries the same figures as text, beside its table.
    const std::string page = Page();
    EXPECT_NE(page.find("<svg role=\"img\" aria-labelledby=\"outcome-chart\""), std::string::npos);
    // The time comes from the summary's 75.5 seconds, rounded to 76, and not from adding up the
    // packages, which would give 13.75.
    EXPECT_NE(page.find("<dt>Run time</dt><dd>1 min 16 s</dd>"), std::string::npos);
}

TEST(HtmlReport, RulesAreSortedByThePackagesTheyFailAndNamedFromTheCatalog) {
    // With a limit of one package per rule, the second package of spine-x has to be counted
    // instead of named.
    const auto rows = Rows(Page(1), "rule-table");
    std::vector<std::string> order;
    for (const auto& [id, cells] : rows)
        order.push_back(id);
    // spine-x fails two packages; accessibility-a fails one but hits two; nav-y fails one;
    // the rest fail none and hit one each, and go by id.
    EXPECT_EQ(order, (std::vector<std::string>{"spine-x", "accessibility-a", "nav-y",
                                               "accessibility-b", "css-w"}));
    // p3 breaks spine-x twice and p4 once: 3 findings in 2 packages, both failed. Counting
    // findings and packages from the same list must not mix the two up.
    const std::vector<std::string>& spine = rows[0].second;
    EXPECT_EQ(spine[1], "[ERROR_SPINE]");
    EXPECT_EQ(spine[3], "the spine holds x");
    EXPECT_EQ(spine[4], "3"); // findings
    EXPECT_EQ(spine[5], "2"); // packages
    EXPECT_EQ(spine[6], "2"); // failed packages
    // One package named, the other counted.
    EXPECT_EQ(spine[7], "p3/content.opf (failed)and 1 more package");
    // The obligation from the catalog is added in brackets after the severity.
    EXPECT_EQ(rows[1].second[2], "warning (requirement)");
}

// The share is taken over published books, p1 and p2. p1 has an advice finding, which leaves it
// clear; p2 breaks a requirement. p3 breaks the same requirement but failed, so it belongs to
// neither figure.
TEST(HtmlReport, TheShareOfPublishedBooksWithoutRequirementFindingsCountsAdviceAsClear) {
    const std::string page = Page();
    EXPECT_NE(
        page.find("1 of 2 published books (50.0%) have no accessibility requirement findings."),
        std::string::npos);
    // Cut the table out first, since the same package paths also appear in other tables of the
    // page.
    const size_t start = page.find("<table id=\"a11y-table\"");
    const std::string a11y = page.substr(start, page.find("</table>", start) - start);
    EXPECT_NE(
        a11y.find("p1/content.opf</td><td>published</td><td><span class=\"o o-published\">clear"),
        std::string::npos);
    EXPECT_NE(
        a11y.find("p2/content.opf</td><td>published</td><td><span class=\"o o-failed\">1 finding"),
        std::string::npos);
}

// p3 lists spine-x twice and then accessibility-a, yet its data-rules value names each rule once,
// in sorted order. Its row shows 3 findings, the length of "problems"; the entry in
// "accessibility" repeats one of these and is not added on top.
TEST(HtmlReport, PackageRowsLinkTheirLogAndBookRelativeToThePage) {
    const std::string page = Page();
    const auto rows = Rows(page, "package-table");
    // Fatal on purpose, as the checks below index into the rows.
    ASSERT_EQ(rows.size(), 8u);
    // Rows carry what the filter needs: the outcome and every rule the package hits.
    EXPECT_NE(page.find("<tr data-outcome=\"failed\" data-rules=\"accessibility-a spine-x\">"),
              std::string::npos);
    // The last cell is empty because a failed package gets no book link. Seconds are shown with
    // three decimals.
    EXPECT_EQ(rows[2].second, (std::vector<std::string>{"p3/content.opf", "failed", "[ERROR_SPINE]",
                                                        "0.500", "3", "failure log", ""}));
    // Not read: the reason in place of a status; no compile, so no findings count.
    EXPECT_EQ(rows[5].second,
              (std::vector<std::string>{"p6/content.opf", "not read", "permission denied", "0.000",
                                        "", "failure log", ""}));
    EXPECT_EQ(rows[6].second[6], "book"); // up to date: its book is there
    EXPECT_NE(page.find("<a class=\"log\" href=\"p3.err\">"), std::string::npos);
    // The book's address is the package path with .epub in place of .opf, made relative to /logs/.
    EXPECT_NE(page.find("<a class=\"book\" href=\"../books/p1/content.epub\">"), std::string::npos);
    EXPECT_NE(page.find("<a class=\"book\" href=\"../books/p7/content.epub\">"), std::string::npos);
}

TEST(HtmlReport, ALongListIsSplitIntoTablesThatEachNameTheirRows) {
    std::string packages;
    // These packages have no status and no problems, so the page must also cope with absent
    // fields. 1001 is one more than two full tables of 500, which leaves a last table with a
    // single row.
    for (int i = 0; i < 1001; ++i)
        packages += std::string(i ? "," : "") + "{\"path\": \"/b/" + std::to_string(i) +
                    ".opf\", \"outcome\": \"published\", \"seconds\": 1}";
    const std::string page =
        HtmlReport(Parse("{\"format\": 1, \"packages\": [" + packages + "]}"), {});
    std::vector<std::string> captions;
    // Search by class, which all the split tables share; the id picks out one table of 500 rows.
    // The 9 is the length of "<caption>".
    for (size_t at = page.find("<table class=\"packages\""); at != std::string::npos;
         at = page.find("<table class=\"packages\"", at + 1))
        captions.push_back(
            page.substr(page.find("<caption>", at) + 9,
                        page.find("</caption>", at) - page.find("<caption>", at) - 9));
    EXPECT_EQ(captions, (std::vector<std::string>{"Every package of the run, in queue order",
                                                  "Packages 501 to 1000 of 1001",
                                                  "Packages 1001 to 1001 of 1001"}));
    // Every table has its own header row, and every package one row.
    EXPECT_EQ(Rows(page, "package-table").size(), 500u);
    // Counted over the whole page, because Rows() reads one table at a time.
    size_t rows = 0, heads = 0;
    for (size_t at = page.find("<tr data-outcome=\"published\" data-rules");
         at != std::string::npos;
         at = page.find("<tr data-outcome=\"published\" data-rules", at + 1))
        ++rows;
    for (size_t at =
             page.find("<thead><tr><th scope=\"col\">Package</th><th scope=\"col\">Outcome");
         at != std::string::npos;
         at = page.find("<thead><tr><th scope=\"col\">Package</th><th scope=\"col\">Outcome",
                        at + 1))
        ++heads;
    EXPECT_EQ(rows, 1001u);
    EXPECT_EQ(heads, 3u);
}

TEST(HtmlReport, ThePageFetchesNothingAndEscapesWhatThePackagesName) {
    JsonValue run = Parse(kRun);
    // The path is changed in the parsed tree, so the 0xff byte reaches the page writer without
    // having to pass the JSON parser.
    for (auto& [key, value] : run.members)
        if (key == "packages")
            for (auto& [field, v] : value.items[0].members)
                if (field == "path")
                    v.text = "/books/<script>alert(1)</script>/\xff.opf";
    HtmlReportOptions options;
    options.pageFolder = "/logs/";
    const std::string page = HtmlReport(run, options);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;/\xef\xbf\xbd.opf"),
              std::string::npos);
    // Even a namespace address on the inline SVG would trip "http:", so the chart has to do
    // without one.
    for (const char* remote : {"src=", "<link", "http:", "https:", "@import", "url("})
        EXPECT_EQ(page.find(remote), std::string::npos) << remote;
    // Without the compiler's rule table the page says so rather than showing blanks silently.
    EXPECT_NE(page.find("pagrin-rules.json) was not found"), std::string::npos);
}

TEST(HtmlReport, AnEmptyRunGivesAPageThatSaysSo) {
    // The report has no summary either, and the page must still be complete down to its closing
    // tag.
    const std::string page =
        HtmlReport(Parse(R"({"format": 1, "state": "finished", "packages": []})"), {});
    EXPECT_NE(page.find("No package was compiled in this run."), std::string::npos);
    EXPECT_NE(page.find("No package has a finding against any rule."), std::string::npos);
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

// The summary says how the run ended: its state, and for a stopped run why, escaped; a
// finished run has no reason to show.
TEST(HtmlReport, TheSummaryGivesAStoppedRunsReason) {
    struct Case {
        const char* report;
        const char* facts; // the summary's state and reason, as shown
    };
    // The last case expects "Run time" directly after the state, which proves that no reason entry
    // stands between them. The first case has markup in the reason to show that it is escaped.
    const Case cases[] = {
        {R"({"state": "stopped", "reason": "Cannot create file /logs/<a>.err: Input/output error", "packages": []})",
         "<dt>State</dt><dd>stopped</dd><dt>Reason</dt><dd>Cannot create file /logs/&lt;a&gt;.err: "
         "Input/output error</dd><dt>"},
        {R"({"state": "stopped", "reason": "interrupted", "packages": []})",
         "<dt>State</dt><dd>stopped</dd><dt>Reason</dt><dd>interrupted</dd><dt>"},
        {R"({"state": "finished", "packages": []})", "<dt>State</dt><dd>finished</dd><dt>Run time"},
    };
    for (const Case& c : cases) {
        const std::string page = HtmlReport(Parse(c.report), {});
        EXPECT_NE(page.find(c.facts), std::string::npos) << c.report;
    }
}

TEST(WriteHtmlReport, ThePageIsWrittenWholeAndLinksFromItsOwnFolder) {
    TempDir dir;
    const std::string file = dir / "out/run.html";
    // The folder does not exist yet, and the writer throws instead of creating it. The same call
    // succeeds once the folder is made.
    EXPECT_THROW(WriteHtmlReport(file, Parse(kRun), Catalog()), EFileError);
    dir.MakeDir("out");
    WriteHtmlReport(file, Parse(kRun), Catalog());
    const std::string page = dir.Read("out/run.html");
    // The temporary directory's depth varies from machine to machine, so the expected link is
    // computed. The check for "../" below then guards against the helper and the page agreeing on
    // a link that does not climb.
    const std::string up = RelativeUrl(dir / "out/", "/logs/p3.err");
    EXPECT_NE(page.find("<a class=\"log\" href=\"" + up + "\">"), std::string::npos) << up;
    EXPECT_TRUE(up.starts_with("../")) << up;
}

TEST(RuleCatalog, RulesAreReadByIdAndAnythingElseGivesNone) {
    const RuleCatalog catalog = Catalog();
    ASSERT_EQ(catalog.size(), 5u);
    EXPECT_EQ(catalog.at("accessibility-b").obligation, "advice");
    EXPECT_EQ(catalog.at("nav-y").family, "[ERROR_NAVIGATION]");
    // Wrong shapes, cut-off JSON and plain text give an empty catalog and no exception, which lets
    // a caller treat them like a missing file.
    for (const char* text : {"", "[]", "{\"rules\": {}}", "{\"rules\": [", "not json"})
        EXPECT_TRUE(ParseRuleCatalog(text).empty()) << text;
    TempDir dir;
    const std::string good =
        dir.Write("good.json", R"({"rules": [{"id": "r", "statement": "s"}]})");
    const std::string bad = dir.Write("bad.json", "{}");
    // Candidates are tried in order: a missing file and one without rules are passed over until
    // one yields rules. Rule "r" has no family, severity or section and is still accepted.
    EXPECT_EQ(LoadRuleCatalog({dir / "missing.json", bad, good}).at("r").statement, "s");
    EXPECT_TRUE(LoadRuleCatalog({dir / "missing.json", bad}).empty());
}

} // namespace
