// The parts of folvane-publish that need no compiler: options, shards, the JSON text, the
// progress line and the private tool folders.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/console_report.h"
#include "core/json_report.h"
#include "core/json_value.h"
#include "core/rule_catalog.h"
#include "cli/package_queue.h"
#include "cli/publish_options.h"
#include "cli/report_merge.h"
#include "cli/tool_folders.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

// The arguments mix the spellings the parser takes: a value as the next word ("-j", "3"), one
// joined with "=" ("--timeout=2.5") and bare flags.
TEST(PublishOptions, ValuesReachTheirFields) {
    // The last "-j" has no value after it, so reading it as an option would end in an error
    // instead of a second path.
    const ParsedOptions p = ParsePublishOptions({"-j", "3", "--timeout=2.5", "--shard", "2/5",
                                                 "--json", "r.json", "--tool-folder=/opt/t",
                                                 "--no-subfolders", "--dry-run", "a", "--", "-j"});
    // An ASSERT, because the fields checked below mean little once parsing has failed.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.jobs, 3);
    EXPECT_DOUBLE_EQ(p.options.timeoutSeconds, 2.5);
    EXPECT_EQ(p.options.shardIndex, 2);
    EXPECT_EQ(p.options.shardCount, 5);
    EXPECT_EQ(p.options.jsonFile, "r.json");
    EXPECT_EQ(p.options.toolFolder, "/opt/t");
    // The field has three states: unset, true and false. The later checks hold the unset state
    // apart from an explicit choice, so a plain bool would not do.
    EXPECT_EQ(p.options.subfolders, std::optional<bool>(false));
    EXPECT_TRUE(p.options.dryRun);
    // After "--" an option-like word is a path.
    EXPECT_EQ(p.options.paths, (std::vector<std::string>{"a", "-j"}));
    // A short option also takes its value glued on, without a space or "=".
    EXPECT_EQ(ParsePublishOptions({"-j7", "x"}).options.jobs, 7);
    EXPECT_EQ(ParsePublishOptions({"--jobs=4", "x"}).options.jobs, 4);
    EXPECT_FALSE(ParsePublishOptions({"x"}).options.subfolders.has_value());
    EXPECT_EQ(ParsePublishOptions({"--subfolders", "x"}).options.subfolders,
              std::optional<bool>(true));
}

// The texts are compared whole, so a change of wording in the parser has to be made here as well.
TEST(PublishOptions, BadValuesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // 0 and 1025 lie just outside the range 1 to 1024. "1e3" and "nan" are forms strtod would
    // accept, so the parser must be stricter than that. "-3" after "-j" is taken as its value, not
    // as another option. "--tool-folder=" has no path either, yet the bad value is what gets
    // reported.
    const std::vector<Case> cases = {
        {{"-j", "0", "x"}, "-j needs a number of compilers from 1 to 1024, not '0'"},
        {{"-j", "two", "x"}, "-j needs a number of compilers from 1 to 1024, not 'two'"},
        {{"-j", "1025", "x"}, "-j needs a number of compilers from 1 to 1024, not '1025'"},
        {{"-j", "-3", "x"}, "-j needs a number of compilers from 1 to 1024, not '-3'"},
        {{"--timeout", "0", "x"}, "--timeout needs a number of seconds above 0, not '0'"},
        {{"--timeout=-1", "x"}, "--timeout needs a number of seconds above 0, not '-1'"},
        {{"--timeout", "1e3", "x"}, "--timeout needs a number of seconds above 0, not '1e3'"},
        {{"--timeout", "nan", "x"}, "--timeout needs a number of seconds above 0, not 'nan'"},
        {{"--shard", "0/3", "x"}, "--shard needs K/N with 1 <= K <= N, not '0/3'"},
        {{"--shard", "4/3", "x"}, "--shard needs K/N with 1 <= K <= N, not '4/3'"},
        {{"--shard", "1/0", "x"}, "--shard needs K/N with 1 <= K <= N, not '1/0'"},
        {{"--shard", "2", "x"}, "--shard needs K/N with 1 <= K <= N, not '2'"},
        {{"--shard", "1/3/4", "x"}, "--shard needs K/N with 1 <= K <= N, not '1/3/4'"},
        {{"--json=", "x"}, "--json needs a file name"},
        {{"--tool-folder="}, "--tool-folder needs a folder"},
        {{"x", "--timeout"}, "--timeout needs a value"},
        {{"--frob", "x"}, "unknown option '--frob' (see --help)"},
        {{"--dry-run=yes", "x"}, "unknown option '--dry-run' (see --help)"},
        {{"-x"}, "unknown option '-x' (see --help)"},
        {{}, "no package file or folder given (see --help)"},
        {{"--dry-run"}, "no package file or folder given (see --help)"},
    };
    // Each case checks the error alone; the fields of a refused parse are not looked at.
    for (const Case& c : cases)
        EXPECT_EQ(ParsePublishOptions(c.args).error, c.error) << c.args.size();
    // These two need no path, although an empty argument list is an error.
    EXPECT_EQ(ParsePublishOptions({"--help"}).error, "");
    EXPECT_EQ(ParsePublishOptions({"--version"}).error, "");
}

// Shards may run on different machines, so the hash must be the same everywhere; std::hash gives
// no such promise. Changing it would move packages between shards.
TEST(Shards, TheHashIsFnv1a64OverThePathBytes) {
    // Published test values of FNV-1a 64, and the documented examples.
    struct Case {
        std::string key;
        std::uint64_t hash;
        // Counted from 1, like K in --shard K/N.
        int shardOf16;
    };
    // The shard is the hash modulo the count, plus 1. For "a" the hash ends in the hex digit c,
    // which is 12, so it falls in shard 13 of 16; a hash ending in f falls in shard 16, the last
    // one.
    const std::vector<Case> cases = {
        {"", 0xcbf29ce484222325ULL, 6},
        {"a", 0xaf63dc4c8601ec8cULL, 13},
        {"foobar", 0x85944171f73967e8ULL, 9},
        {"a/content.opf", 16849598810024884243ULL, 4},
        {"books/2/content.opf", 17591653288580402303ULL, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShardHash(c.key), c.hash) << c.key;
        EXPECT_EQ(ShardOfKey(c.key, 16), c.shardOf16) << c.key;
        // With one shard the remainder is 0 for every hash, so each key lands in shard 1.
        EXPECT_EQ(ShardOfKey(c.key, 1), 1);
    }
    // Bytes, not characters: a path that is no UTF-8 has a hash all the same.
    EXPECT_NE(ShardHash("caf\xe9"), ShardHash("caf\xc3\xa9"));
}

TEST(Shards, SlicesAreDisjointCoverTheQueueAndKeepTheirPackagesWhenOneIsAdded) {
    // The two vectors run in parallel: shardKeys[i] belongs to packages[i]. The key lacks the
    // leading "/a/", so the shard does not depend on where the tree is mounted.
    QueueResult queue;
    for (int i = 0; i < 200; ++i) {
        queue.packages.push_back("/a/p" + std::to_string(i) + "/content.opf");
        queue.shardKeys.push_back("p" + std::to_string(i) + "/content.opf");
    }
    QueueResult grown = queue;
    // Inserting near the front shifts every later index by one. A split by position would then
    // hand p3 and all after it to another shard; a split by key does not.
    grown.packages.insert(grown.packages.begin() + 3, "/a/new/content.opf");
    // The same position as in packages, or each later key would describe its neighbour.
    grown.shardKeys.insert(grown.shardKeys.begin() + 3, "new/content.opf");
    for (const int n : {1, 2, 5, 16}) {
        std::vector<std::string> all;
        for (int k = 1; k <= n; ++k) {
            const auto slice = ShardOf(queue, k, n);
            all.insert(all.end(), slice.begin(), slice.end());
            // Only the new package joins a slice; every other one stays where it was.
            auto after = ShardOf(grown, k, n);
            // Does nothing in the slices the new package did not join. What remains is compared in
            // order, so a slice must also keep the order of the queue.
            std::erase(after, "/a/new/content.opf");
            EXPECT_EQ(after, slice) << k << "/" << n;
        }
        std::sort(all.begin(), all.end());
        auto sorted = queue.packages;
        std::sort(sorted.begin(), sorted.end());
        // Equality after sorting proves both halves at once: a missing package would shorten the
        // list, and one in two slices would appear twice.
        EXPECT_EQ(all, sorted) << n;
        // The union above would still match if the last shard were always empty, so the upper end
        // of the range is checked by itself.
        if (n == 16) {
            EXPECT_GT(ShardOf(queue, 16, 16).size(), 0u);
        }
    }
    // An index outside 1 to N gives an empty slice, neither wrapping round nor failing.
    EXPECT_TRUE(ShardOf(queue, 0, 3).empty());
    EXPECT_TRUE(ShardOf(queue, 4, 3).empty());
}

TEST(JsonText, BytesAreEscapedSoThePathComesBack) {
    struct Case {
        std::string bytes, json;
    };
    const std::vector<Case> cases = {
        {"plain/a.opf", "\"plain/a.opf\""},
        {"q\"b\\s", "\"q\\\"b\\\\s\""},
        {"nl\ncr\rtab\t", "\"nl\\ncr\\rtab\\t\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1b[2J\x7f", "\"\\u001b[2J\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x96",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x96\""},
        // Latin-1, a cut sequence, an overlong form and an encoded surrogate are no UTF-8.
        {"\xe9t\xe9", "\"\\udce9t\\udce9\""},
        {"a\xe2\x82", "\"a\\udce2\\udc82\""},
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.bytes), c.json);
}

// The whole text is compared, so the order of members, the line breaks and the three decimals are
// all fixed by this test.
TEST(JsonText, ReportIsAVersionedObjectWithSummaryAndRecords) {
    RunReport report;
    report.state = "finished";
    report.shardIndex = 2;
    report.shardCount = 3;
    report.started = "2026-12-17T09:30:00Z";
    // The run's own time is given separately from the records' times: compile_seconds is the sum
    // of those, 1.25 + 2 + 0 + 0 = 3.250, while seconds stays 3.500.
    report.seconds = 3.5;
    // An empty status or failure log becomes null in the JSON, not "". The findings are left unset
    // here, and so no "accessibility" member is written.
    report.records = {{"/b/a.opf", "published", "[ERROR_NONE]", "", 1.25},
                      {"/b/c.opf", "failed", "[ERROR_X]", "/app/c.err", 2},
                      {"/b/d.opf", "up to date", "", "", 0},
                      {"/b/e.opf", "not started", "", "", 0}};
    EXPECT_EQ(WriteJsonDocument(ReportToJson(report)),
              "{\n"
              "\"format\": 2,\n"
              "\"state\": \"finished\",\n"
              "\"shard\": {\"index\": 2, \"count\": 3},\n"
              "\"summary\": {\"packages\": 4, \"published\": 1, \"failed\": 1, \"not_read\": 0, "
              "\"up_to_date\": 1, "
              "\"stopped\": 0, \"not_started\": 1, \"started\": \"2026-12-17T09:30:00Z\", "
              "\"seconds\": 3.500, \"compile_seconds\": 3.250},\n"
              "\"packages\": [\n"
              "{\"path\": \"/b/a.opf\", \"outcome\": \"published\", \"status\": "
              "\"[ERROR_NONE]\", \"failure_log\": null, \"seconds\": 1.250},\n"
              "{\"path\": \"/b/c.opf\", \"outcome\": \"failed\", \"status\": \"[ERROR_X]\", "
              "\"failure_log\": \"/app/c.err\", \"seconds\": 2.000},\n"
              "{\"path\": \"/b/d.opf\", \"outcome\": \"up to date\", \"status\": null, "
              "\"failure_log\": null, \"seconds\": 0.000},\n"
              "{\"path\": \"/b/e.opf\", \"outcome\": \"not started\", \"status\": null, "
              "\"failure_log\": null, \"seconds\": 0.000}\n"
              "]\n"
              "}\n");
}

TEST(JsonText, AccessibilityFindingsAreListedByRuleWhereACompileLeftAStatusLog) {
    RunReport report;
    report.state = "finished";
    report.records = {
        {"/b/a.opf", "published", "[ERROR_NONE]", "", 1,
         std::vector<ProblemLine>{{"a/c.xhtml", 7, "warning", "accessibility-image-alt", "no alt"},
                                  {"a.opf", 0, "warning", "accessibility-summary", "none"}}},
        {"/b/c.opf", "failed", "[ERROR_ACCESSIBILITY]", "/app/c.err", 2,
         std::vector<ProblemLine>{{"c.opf", 3, "error", "accessibility-access-mode", "m"}}},
        {"/b/d.opf", "published", "[ERROR_NONE]", "", 1, std::vector<ProblemLine>{}},
        {"/b/e.opf", "up to date", "", "", 0}};
    const std::string text = WriteJsonDocument(ReportToJson(report));
    // Each record takes one line of the document, with a comma after all but the last, which lets
    // the test compare records as lines.
    const std::vector<std::string> lines = {
        "{\"path\": \"/b/a.opf\", \"outcome\": \"published\", \"status\": \"[ERROR_NONE]\", "
        "\"failure_log\": null, \"seconds\": 1.000, \"accessibility\": [{\"id\": "
        "\"accessibility-image-alt\", \"severity\": \"warning\", \"file\": \"a/c.xhtml\", "
        "\"line\": 7, \"message\": \"no alt\"}, {\"id\": \"accessibility-summary\", "
        "\"severity\": \"warning\", \"file\": \"a.opf\", \"line\": null, \"message\": "
        "\"none\"}]},",
        "{\"path\": \"/b/c.opf\", \"outcome\": \"failed\", \"status\": "
        "\"[ERROR_ACCESSIBILITY]\", \"failure_log\": \"/app/c.err\", \"seconds\": 2.000, "
        "\"accessibility\": [{\"id\": \"accessibility-access-mode\", \"severity\": \"error\", "
        "\"file\": \"c.opf\", \"line\": 3, \"message\": \"m\"}]},",
        // Compiled and nothing found, against not compiled in this run.
        "{\"path\": \"/b/d.opf\", \"outcome\": \"published\", \"status\": \"[ERROR_NONE]\", "
        "\"failure_log\": null, \"seconds\": 1.000, \"accessibility\": []},",
        "{\"path\": \"/b/e.opf\", \"outcome\": \"up to date\", \"status\": null, "
        "\"failure_log\": null, \"seconds\": 0.000}"};
    // The newlines on both sides make this a match of the whole line, so an extra member in a
    // record would be noticed.
    for (const std::string& line : lines)
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("\"format\": 2,"), std::string::npos) << "a new field alone";
    // The findings pass through a merge as they are.
    const MergedReport merged = MergeReports({{"r.json", text}});
    ASSERT_EQ(merged.error, "");
    const std::string again = WriteJsonDocument(merged.document);
    // The comma depends on a record's place in the list, not on its content, so it is cut off
    // before the search.
    for (const std::string& line : lines)
        EXPECT_NE(again.find(line.substr(0, line.size() - (line.back() == ',' ? 1 : 0))),
                  std::string::npos)
            << line << "\n"
            << again;
}

TEST(JsonText, WhatIsWrittenReadsBackByteForByte) {
    // The path holds stray Latin-1 bytes, a newline, quotes and valid UTF-8 together, so each way
    // of escaping meets the others in one string.
    const std::string text = WriteJsonDocument(ReportToJson(
        {"running",
         1,
         1,
         "",
         0,
         {{"/b/\xe9t\xe9\n\"q\"/caf\xc3\xa9 \xf0\x9f\x93\x96.opf", "failed", "", "", 0}}}));
    std::string error;
    const auto doc = ParseJson(text, error);
    // The document is dereferenced next, so the test has to stop here if parsing failed.
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->Find("packages")->items.at(0).StringOr("path", ""),
              "/b/\xe9t\xe9\n\"q\"/caf\xc3\xa9 \xf0\x9f\x93\x96.opf");
    // Numbers are part of this comparison: 0.000 has to come out with its three decimals after
    // being read.
    EXPECT_EQ(WriteJsonDocument(*doc), text);
    // Escapes a writer elsewhere may use.
    const auto other =
        ParseJson(R"({"a": "\u00e9\ud83d\udcd6\/\b", "n": -1.5e3, "t": [true, null]})", error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->StringOr("a", ""), "\xc3\xa9\xf0\x9f\x93\x96/\b");
    EXPECT_DOUBLE_EQ(other->NumberOr("n", 0), -1500);
}

TEST(JsonText, BrokenDocumentsAreRefusedWithThePlace) {
    // Places count from 0. Some name the offending byte, as the x at 7 in "[1, 2] x"; others the
    // byte after it: the newline in the string is byte 2 and is reported at 3. A lone high
    // surrogate is refused, unlike the low ones that carry raw bytes. The hundred brackets are
    // stopped by the depth limit, long before the missing closing ones could matter.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "unexpected end at byte 0"},
        {"{\"a\": 1", "expected , or } at byte 7"},
        {"{\"a\" 1}", "expected : at byte 5"},
        {"[1, 2] x", "text after the document at byte 7"},
        {"\"\\ud800\"", "lone surrogate at byte 7"},
        {"\"a\nb\"", "control character in a string at byte 3"},
        {"{\"a\": tru}", "unknown word at byte 6"},
        {"1x", "text after the document at byte 1"},
        {std::string(100, '['), "nested too deeply at byte 65"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(text, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Shard 1 starts later and runs for less time than shard 2, so the merged summary shows which rule
// applies to each number.
TEST(MergeReports, RecordsFollowOneAnotherAndTheSummaryCountsThemAll) {
    RunReport one{"finished", 1, 2, "2026-12-17T09:31:00Z", 10, {}};
    one.records = {{"/b/a.opf", "published", "[ERROR_NONE]", "", 4},
                   {"/b/c.opf", "failed", "[ERROR_X]", "/app/c.err", 1}};
    RunReport two{"finished", 2, 2, "2026-12-17T09:30:00Z", 12, {}};
    two.records = {{"/b/b.opf", "up to date", "", "", 0}};
    // A field this program does not know passes through unchanged.
    std::string second = WriteJsonDocument(ReportToJson(two));
    // 17 is the length of the text searched for. It occurs only in the record: the summary's own
    // seconds are 12.000, and "compile_seconds" has no quote right before "seconds".
    second.replace(second.find("\"seconds\": 0.000}"), 17,
                   "\"seconds\": 0.000, \"checks\": {\"a11y\": [1, 2]}}");
    const MergedReport merged = MergeReports(
        {{"r/shard-1.json", WriteJsonDocument(ReportToJson(one))}, {"r/shard-2.json", second}});
    ASSERT_EQ(merged.error, "");
    // The counts come from the records of both reports taken together.
    EXPECT_EQ(merged.summaryLine,
              "1 published, 1 failed, 1 up to date, 0 stopped, 0 not started in 2 reports");
    EXPECT_TRUE(merged.allFinished);
    // Finished and published are separate answers: both shards ran to their end, but c.opf failed.
    EXPECT_FALSE(merged.allPublished);
    const std::string text = WriteJsonDocument(merged.document);
    // The start is the earlier of the two, 09:30, and the seconds are the longer, 12, not the sum
    // of 22, as shards run side by side. Compile time does add up: 4 + 1 + 0 = 5.
    EXPECT_NE(
        text.find(
            "\"summary\": {\"packages\": 3, \"published\": 1, \"failed\": 1, "
            "\"not_read\": 0, \"up_to_date\": 1, \"stopped\": 0, \"not_started\": 0, \"started\": "
            "\"2026-12-17T09:30:00Z\", \"seconds\": 12.000, \"compile_seconds\": "
            "5.000}"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\"checks\": {\"a11y\": [1, 2]}"), std::string::npos) << text;
    // The records keep the order of the reports and are not sorted by path, or b.opf would stand
    // between the other two.
    const auto a = text.find("/b/a.opf"), c = text.find("/b/c.opf"), b = text.find("/b/b.opf");
    EXPECT_TRUE(a < c && c < b) << text;
    // The merged report merges again, to the same packages and summary.
    const MergedReport again = MergeReports({{"all.json", text}});
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(WriteJsonDocument(again.document.members.back().second),
              WriteJsonDocument(merged.document.members.back().second));
}

TEST(MergeReports, AKilledOrStoppedShardShowsAndBadReportsAreNamed) {
    const std::string finished = WriteJsonDocument(ReportToJson({"finished", 1, 3, "", 1, {}}));
    const std::string stopped = WriteJsonDocument(ReportToJson({"stopped", 2, 3, "", 1, {}}));
    // A report that still says "running" is what a killed shard leaves behind, as it never got to
    // write its final state.
    const std::string running = WriteJsonDocument(
        ReportToJson({"running", 3, 3, "", 0, {{"/b/x.opf", "not started", "", "", 0}}}));
    // The merged state is that of the least complete report: "stopped" outranks "finished", and
    // "running" outranks both.
    EXPECT_EQ(MergeReports({{"1", finished}, {"2", stopped}}).document.StringOr("state", ""),
              "stopped");
    const MergedReport killed = MergeReports({{"1", finished}, {"2", stopped}, {"3", running}});
    EXPECT_EQ(killed.document.StringOr("state", ""), "running");
    EXPECT_FALSE(killed.allFinished);
    // The two not finished are the stopped shard and the running one; the single package not
    // started comes from the latter's record.
    EXPECT_EQ(killed.summaryLine, "0 published, 0 failed, 0 up to date, 0 stopped, 1 not started "
                                  "in 3 reports (2 not finished)");
    // A format above or below the known range is refused even though its package list is well
    // formed, so a newer layout is not misread. A parse error keeps its byte position inside the
    // message.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"[]", "old.json: not a folvane-publish report"},
        {"{\"format\": 3, \"packages\": []}",
         "old.json: report format 3, this program reads 1 to 2"},
        {"{\"format\": 0, \"packages\": []}",
         "old.json: report format 0, this program reads 1 to 2"},
        {"{\"format\": 1}", "old.json: no package records"},
        {"{\"format\": 1, \"packages\": [{\"path\": \"x\"}]}",
         "old.json: a package record without path or outcome"},
        {"{", "old.json: not JSON (expected a member name at byte 1)"},
    };
    // The good report comes first, so the error has to name the file at fault and not simply the
    // first one.
    for (const auto& [text, error] : bad)
        EXPECT_EQ(MergeReports({{"1", finished}, {"old.json", text}}).error, error) << text;
}

TEST(ProgressText, LineShowsCountsTimesAndFitsTheTerminal) {
    RunProgress p;
    p.done = 3;
    p.failed = 1;
    p.total = 12;
    p.elapsed = 30;
    p.current = "/books/very/long/folder/name/of/the/package.opf";
    // Three packages in 30 seconds make 10 each; nine are left, hence 90 seconds or 00:01:30.
    EXPECT_EQ(ProgressLine(p, 200),
              "3/12 done, 1 failed, 00:00:30 elapsed, ETA 00:01:30  " + p.current);
    const std::string cut = ProgressLine(p, 70);
    // One column less than the width, because writing in the last column can make a terminal wrap
    // and spoil the redraw of the line.
    EXPECT_EQ(cut.size(), 69u);
    // The counts take 53 characters, which leaves 16 for the path: three dots and its last 13
    // characters. The end is kept since it holds the file name.
    EXPECT_EQ(cut, "3/12 done, 1 failed, 00:00:30 elapsed, ETA 00:01:30  ...e/package.opf");
    p.done = 0;
    // With no room for the path the text itself is cut, here to 29 characters.
    EXPECT_EQ(ProgressLine(p, 30), "0/12 done, 1 failed, 00:00:30");
    p.current = "/b/evil\n\x1b[2Jname.opf";
    // Nothing is done yet, so there is no rate to reckon from and the ETA shows dashes. Control
    // characters in a name are printed as escapes; a raw newline or escape sequence would break
    // the line or drive the terminal.
    EXPECT_EQ(ProgressLine(p, 200),
              "0/12 done, 1 failed, 00:00:30 elapsed, ETA --:--:--  /b/evil\\n\\x1b[2Jname.opf");
    // 90061.9 seconds are 25 hours, 1 minute and 1 second. Hours run on past 24 and the fraction
    // is dropped, not rounded.
    EXPECT_EQ(FormatDuration(90061.9), "25:01:01");
}

TEST(PrivateToolFolders, CompilerIsItsOwnFileLogsStayBehindTheRestIsLinked) {
    TempDir dir;
    const std::string tool = dir.MakeDir("tool");
    // The odd capitals here and in the log names are deliberate: the files must be recognised
    // whatever their case, and the copy keeps the name as it was.
    dir.Write("tool/pagrin.EXE", "#!/bin/sh\n");
    // The copy has to stay executable, so the original needs the bit for the permission check
    // below to mean something.
    chmod((tool + "pagrin.EXE").c_str(), 0755);
    dir.Write("tool/PAGRIN.LOG", "[ERROR_X]\r\n");
    dir.Write("tool/Log.Txt", "old");
    dir.Write("tool/data.dat", "data");
    dir.Write("tool/lib/helper.so", "lib");
    // The compiler's own settings go along; the window's stay behind.
    dir.Write("tool/Pagrin.ini", "AccessibilityFailures=Error\n");
    dir.Write("tool/Folvane.ini", "[Settings]");
    // Declared outside the block, so the path is still known after the destructor has run.
    std::string root;
    {
        PrivateToolFolders folders(tool, 2);
        root = folders.Root();
        // Each worker needs a folder to itself, as the compiler's logs would otherwise overwrite
        // each other.
        ASSERT_NE(folders.Folder(0), folders.Folder(1));
        for (int w = 0; w < 2; ++w) {
            const fs::path f = folders.Folder(w);
            // symlink_status looks at the entry itself. Plain status would follow a link and
            // report a regular file either way.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f / "pagrin.EXE"))) << f;
            EXPECT_EQ(fs::status(f / "pagrin.EXE").permissions() & fs::perms::owner_exec,
                      fs::perms::owner_exec);
            // Here too the link itself is asked about: a dangling link would pass a plain exists
            // check as absent.
            EXPECT_FALSE(fs::exists(fs::symlink_status(f / "PAGRIN.LOG")));
            EXPECT_FALSE(fs::exists(fs::symlink_status(f / "Log.Txt")));
            EXPECT_TRUE(fs::is_symlink(f / "data.dat"));
            // A subfolder is linked as a whole, and its contents are reached through that one
            // link.
            EXPECT_TRUE(fs::is_symlink(f / "lib"));
            EXPECT_TRUE(fs::exists(f / "lib/helper.so"));
            std::ifstream ini(f / "Pagrin.ini", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ini), {}),
                      "AccessibilityFailures=Error\n");
            EXPECT_FALSE(fs::exists(fs::symlink_status(f / "Folvane.ini")));
        }
    }
    // The destructor removes the tree. It must remove the links themselves and not go through
    // them, or it would empty the real folder, which the reads below would show.
    EXPECT_FALSE(fs::exists(root));
    // Taking the private folders away leaves the real one whole.
    EXPECT_EQ(dir.Read("tool/data.dat"), "data");
    EXPECT_EQ(dir.Read("tool/lib/helper.so"), "lib");
    EXPECT_EQ(dir.Read("tool/PAGRIN.LOG"), "[ERROR_X]\r\n");
    EXPECT_TRUE(fs::exists(tool + "pagrin.EXE"));
}

TEST(PrivateToolFolders, ACompilerThatIsALinkIsFollowedToItsFile) {
    TempDir dir;
    dir.Write("installed/Pagrin.exe", "#!/bin/sh\n");
    chmod((dir / "installed/Pagrin.exe").c_str(), 0755);
    const std::string tool = dir.MakeDir("tool");
    // The tool folder holds only a link, while the program lies elsewhere, so copying the entry as
    // it is would yield another link.
    fs::create_symlink(dir / "installed/Pagrin.exe", tool + "Pagrin.exe");
    PrivateToolFolders folders(tool, 1);
    // A link would give a compiler that asks the kernel for its own file the shared folder.
    const fs::path compiler = fs::path(folders.Folder(0)) / "Pagrin.exe";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(compiler)));
    // Being a regular file is not enough; the bytes must be those of the link's target.
    std::ifstream in(compiler, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "#!/bin/sh\n");
}

// The rule table the page reads is the compiler's registry as the build wrote it beside the
// compiler: every rule of pagrin/README.md's generated table, with its status and severity.
TEST(RuleCatalog, TheFileBesideTheCompilerHoldsEveryRuleOfTheRegistry) {
    std::ifstream in(fs::path(PAGRIN_PATH).parent_path() / kRulesFileName, std::ios::binary);
    ASSERT_TRUE(in) << "no " << kRulesFileName << " beside " << PAGRIN_PATH;
    const RuleCatalog catalog =
        ParseRuleCatalog(std::string(std::istreambuf_iterator<char>(in), {}));
    std::ifstream readme(fs::path(FIXTURES_DIR) / "../../pagrin/README.md");
    ASSERT_TRUE(readme);
    size_t rows = 0;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        // Only the two marker lines change the flag: the opening one sets it, and the closing one
        // clears it because it does not begin with "<!-- rules".
        if (line.starts_with("<!-- rules: generated") || line.starts_with("<!-- end of rules"))
            inTable = line.starts_with("<!-- rules");
        // The heading and the row of dashes have no backtick after the first bar, so they are
        // passed over.
        if (!inTable || !line.starts_with("| `"))
            continue;
        // | `id` | `[STATUS]` | severity (obligation) | statement | section |
        const size_t idEnd = line.find('`', 3);
        const std::string id = line.substr(3, idEnd - 3);
        // For "| `id` | `[STATUS]` | ..." the id starts at 3 and idEnd is 5. The next backtick is
        // at 9, so the status starts at 10 and ends before the one at 18.
        const size_t status = line.find('`', idEnd + 1) + 1;
        const std::string family = line.substr(status, line.find('`', status) - status);
        // The search goes on from the status's closing backtick, so the bars of earlier cells are
        // not found again. In the example the bar is at 20 and the cell starts at 22.
        const size_t severity = line.find("| ", line.find('`', status)) + 2;
        const std::string cell = line.substr(severity, line.find(" |", severity) - severity);
        ++rows;
        const auto rule = catalog.find(id);
        // Must stop the test, since the iterator is dereferenced below.
        ASSERT_NE(rule, catalog.end()) << id;
        EXPECT_EQ(rule->second.family, family) << id;
        EXPECT_TRUE(cell.starts_with(rule->second.severity)) << id << ": " << cell;
        // Compares both ways: a rule marked as advice on one side only fails, whichever side it
        // is.
        EXPECT_EQ(cell.find("(advice)") != std::string::npos, rule->second.obligation == "advice")
            << id;
        EXPECT_FALSE(rule->second.statement.empty()) << id;
    }
    // If the markers or the row format changed, the loop would check nothing, and an empty catalog
    // would then match zero rows.
    EXPECT_GT(rows, 100u) << "the README's table was not found";
    // Every row was found in the catalog, so equal numbers mean that the catalog has no rule the
    // table lacks.
    EXPECT_EQ(catalog.size(), rows);
}
