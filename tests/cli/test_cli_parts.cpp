// The parts of folvane-publish that need no compiler: options, shards, the JSON text, the
// progress line and the private tool folders.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/console_report.h"
#include "cli/json_report.h"
#include "cli/package_queue.h"
#include "cli/publish_options.h"
#include "cli/tool_folders.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(PublishOptions, ValuesReachTheirFields) {
    const ParsedOptions p = ParsePublishOptions({"-j", "3", "--timeout=2.5", "--shard", "2/5",
                                                 "--json", "r.json", "--tool-folder=/opt/t",
                                                 "--no-subfolders", "--dry-run", "a", "--", "-j"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.jobs, 3);
    EXPECT_DOUBLE_EQ(p.options.timeoutSeconds, 2.5);
    EXPECT_EQ(p.options.shardIndex, 2);
    EXPECT_EQ(p.options.shardCount, 5);
    EXPECT_EQ(p.options.jsonFile, "r.json");
    EXPECT_EQ(p.options.toolFolder, "/opt/t");
    EXPECT_EQ(p.options.subfolders, std::optional<bool>(false));
    EXPECT_TRUE(p.options.dryRun);
    // After "--" an option-like word is a path.
    EXPECT_EQ(p.options.paths, (std::vector<std::string>{"a", "-j"}));
    EXPECT_EQ(ParsePublishOptions({"-j7", "x"}).options.jobs, 7);
    EXPECT_EQ(ParsePublishOptions({"--jobs=4", "x"}).options.jobs, 4);
    EXPECT_FALSE(ParsePublishOptions({"x"}).options.subfolders.has_value());
    EXPECT_EQ(ParsePublishOptions({"--subfolders", "x"}).options.subfolders,
              std::optional<bool>(true));
}

TEST(PublishOptions, BadValuesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(ParsePublishOptions(c.args).error, c.error) << c.args.size();
    EXPECT_EQ(ParsePublishOptions({"--help"}).error, "");
    EXPECT_EQ(ParsePublishOptions({"--version"}).error, "");
}

TEST(Shards, SlicesAreDisjointAndCoverTheQueue) {
    std::vector<std::string> queue;
    for (int i = 0; i < 10; ++i)
        queue.push_back("p" + std::to_string(i));
    struct Case {
        int k, n;
        std::vector<std::string> slice;
    };
    const std::vector<Case> cases = {
        {1, 1, queue},
        {1, 3, {"p0", "p3", "p6", "p9"}},
        {2, 3, {"p1", "p4", "p7"}},
        {3, 3, {"p2", "p5", "p8"}},
        {12, 12, {}},
        {10, 12, {"p9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShardOf(queue, c.k, c.n), c.slice) << c.k << "/" << c.n;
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

TEST(JsonText, RecordsWriteNullForWhatIsNotThere) {
    const std::string json = RecordsToJson({{"/b/a.opf", "published", "[ERROR_NONE]", "", 1.25},
                                            {"/b/c.opf", "not started", "", "", 0}});
    EXPECT_EQ(json, "[\n"
                    "{\"path\": \"/b/a.opf\", \"outcome\": \"published\", \"status\": "
                    "\"[ERROR_NONE]\", \"failure_log\": null, \"seconds\": 1.250},\n"
                    "{\"path\": \"/b/c.opf\", \"outcome\": \"not started\", \"status\": null, "
                    "\"failure_log\": null, \"seconds\": 0.000}\n"
                    "]\n");
    EXPECT_EQ(RecordsToJson({}), "[\n]\n");
}

TEST(ProgressText, LineShowsCountsTimesAndFitsTheTerminal) {
    RunProgress p;
    p.done = 3;
    p.failed = 1;
    p.total = 12;
    p.elapsed = 30;
    p.current = "/books/very/long/folder/name/of/the/package.opf";
    EXPECT_EQ(ProgressLine(p, 200),
              "3/12 done, 1 failed, 00:00:30 elapsed, ETA 00:01:30  " + p.current);
    const std::string cut = ProgressLine(p, 70);
    EXPECT_EQ(cut.size(), 69u);
    EXPECT_EQ(cut, "3/12 done, 1 failed, 00:00:30 elapsed, ETA 00:01:30  ...e/package.opf");
    p.done = 0;
    EXPECT_EQ(ProgressLine(p, 30), "0/12 done, 1 failed, 00:00:30");
    p.current = "/b/evil\n\x1b[2Jname.opf";
    EXPECT_EQ(ProgressLine(p, 200),
              "0/12 done, 1 failed, 00:00:30 elapsed, ETA --:--:--  /b/evil\\n\\x1b[2Jname.opf");
    EXPECT_EQ(FormatDuration(90061.9), "25:01:01");
}

TEST(PrivateToolFolders, CompilerIsItsOwnFileLogsStayBehindTheRestIsLinked) {
    TempDir dir;
    const std::string tool = dir.MakeDir("tool");
    dir.Write("tool/pagrin.EXE", "#!/bin/sh\n");
    chmod((tool + "pagrin.EXE").c_str(), 0755);
    dir.Write("tool/PAGRIN.LOG", "[ERROR_X]\r\n");
    dir.Write("tool/Log.Txt", "old");
    dir.Write("tool/data.dat", "data");
    dir.Write("tool/lib/helper.so", "lib");
    std::string root;
    {
        PrivateToolFolders folders(tool, 2);
        root = folders.Root();
        ASSERT_NE(folders.Folder(0), folders.Folder(1));
        for (int w = 0; w < 2; ++w) {
            const fs::path f = folders.Folder(w);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f / "pagrin.EXE"))) << f;
            EXPECT_EQ(fs::status(f / "pagrin.EXE").permissions() & fs::perms::owner_exec,
                      fs::perms::owner_exec);
            EXPECT_FALSE(fs::exists(fs::symlink_status(f / "PAGRIN.LOG")));
            EXPECT_FALSE(fs::exists(fs::symlink_status(f / "Log.Txt")));
            EXPECT_TRUE(fs::is_symlink(f / "data.dat"));
            EXPECT_TRUE(fs::is_symlink(f / "lib"));
            EXPECT_TRUE(fs::exists(f / "lib/helper.so"));
        }
    }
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
    fs::create_symlink(dir / "installed/Pagrin.exe", tool + "Pagrin.exe");
    PrivateToolFolders folders(tool, 1);
    // A link would give a compiler that asks the kernel for its own file the shared folder.
    const fs::path compiler = fs::path(folders.Folder(0)) / "Pagrin.exe";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(compiler)));
    std::ifstream in(compiler, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "#!/bin/sh\n");
}
