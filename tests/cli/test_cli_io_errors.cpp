// What folvane-publish says when one of its own files fails in a named way: a call on one
// path made to fail by strace (-P limits the injection to calls on that path), or a status log
// no one but root may read. Each message is true to what is on the disk, with the system's
// reason and the path.
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/cli/CliSandbox.h"
#include "tests/support/AsNobody.h"
#include "tests/support/FaultTable.h"

namespace fs = std::filesystem;

namespace {

struct PathFaultCase {
    const char* name;
    const char* path;   // under the sandbox: the calls on it fail
    const char* calls;  // strace's names
    const char* error;  // strace's name of the errno
    int when;           // the call on the path that fails
    int status;         // the exit status
    const char* said;   // the one line on stderr; DIR stands for the sandbox
    const char* report; // the report's state
};

std::string WithDir(std::string text, const std::string& dir) {
    for (size_t at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/", at))
        text.replace(at, 4, dir);
    return text;
}

// A file in place whose folder could not be synced is no failure to create it: the run goes on
// and counts as it would have, and stderr says that the file may not survive a power cut. A
// tool folder that cannot be read is not a missing compiler, and lines of the output that
// could not be written make the run fail.
TEST(PublishIoErrors, EachIsSaidAsWhatItIsWithItsCauseAndPath) {
    if (StraceProgram().empty())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    const PathFaultCase cases[] = {
        {"the report's first writing", "out", "fsync", "EIO", 1, 0,
         "File DIR/out/R.json is written, but may not survive a power cut: Input/output error",
         "finished"},
        {"the report's last writing", "out", "fsync", "EIO", 2, 0,
         "File DIR/out/R.json is written, but may not survive a power cut: Input/output error",
         "finished"},
        {"the page", "out", "fsync", "EDQUOT", 3, 0,
         "File DIR/out/R.html is written, but may not survive a power cut: Disk quota exceeded",
         "finished"},
        {"a failure log", "app", "fsync", "EIO", 1, 1,
         "File DIR/app/b.err is written, but may not survive a power cut: Input/output error",
         "finished"},
        {"the tool folder", "tool", "getdents64", "EIO", 1, 2,
         "cannot read the tool folder DIR/tool/: Input/output error", "earlier"},
        {"the output", "run.out", "write", "ENOSPC", 1, 1,
         "cannot write the run's output to DIR/run.out: No space left on device", "finished"},
    };
    for (const PathFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        CliSandbox box;
        box.Script("/b.opf\tfail [ERROR_X]\n*\tbook\n");
        box.Book("a.opf");
        const bool withFailure = c.status == 1 && std::string(c.path) == "app";
        if (withFailure)
            box.Book("b.opf");
        box.Dir().Write("out/R.json", "earlier");
        box.extraEnv = {"ASAN_OPTIONS=" + AsanOptionsUnderTracer()};
        box.wrapper = {StraceProgram(),
                       "-f",
                       "-qq",
                       "-b",
                       "execve",
                       "-o",
                       "/dev/null",
                       "-P",
                       box.Dir() / c.path,
                       "-e",
                       std::string("trace=") + c.calls,
                       "-e",
                       std::string("inject=") + c.calls + ":error=" + c.error +
                           ":when=" + std::to_string(c.when)};
        const std::string out = box.Dir() / "out/";
        const auto r = box.Run(
            {"--tool-folder", box.Tool(), "--json", out + "R.json", "--html", out + "R.html", "."});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, "folvane-publish: " + WithDir(c.said, box.Dir().Path()) + "\n");
        const std::string report = box.Dir().Read("out/R.json");
        if (std::string(c.report) == "earlier") {
            EXPECT_EQ(report, "earlier");
            EXPECT_TRUE(box.Compiled().empty());
            continue;
        }
        EXPECT_NE(report.find(std::string("\"state\": \"") + c.report + "\""), std::string::npos)
            << report;
        EXPECT_TRUE(box.Dir().Read("out/R.html").ends_with("</html>\n"));
        EXPECT_EQ(box.Dir().Read("books/a.epub"), "book of " + box.Books() + "a.opf");
        if (withFailure) {
            EXPECT_EQ(box.FailureLogs()["b.err"], "[ERROR_X]\r\n");
            EXPECT_NE(report.find("\"failure_log\": \"" + box.App() + "b.err\""), std::string::npos)
                << report;
        }
    }
}

// The same holds for a merged report: it is in place, and the merge counts as it would have.
TEST(PublishIoErrors, AMergedReportWhoseFolderCannotBeSyncedIsNoFailure) {
    if (StraceProgram().empty())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    CliSandbox box;
    box.Book("a.opf");
    const std::string shard = box.Dir() / "shard.json";
    ASSERT_EQ(box.Run({"--tool-folder", box.Tool(), "--json", shard, "."}).status, 0);
    box.Dir().MakeDir("out");
    box.extraEnv = {"ASAN_OPTIONS=" + AsanOptionsUnderTracer()};
    box.wrapper = {StraceProgram(),
                   "-f",
                   "-qq",
                   "-o",
                   "/dev/null",
                   "-P",
                   box.Dir() / "out",
                   "-e",
                   "trace=fsync",
                   "-e",
                   "inject=fsync:error=EIO:when=1"};
    const std::string merged = box.Dir() / "out/all.json";
    const auto r = box.Run({"--merge-reports", merged, shard});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "folvane-publish: File " + merged +
                         " is written, but may not survive a power cut: Input/output error\n");
    EXPECT_EQ(r.out, "1 published, 0 failed, 0 up to date, 0 stopped, 0 not started in 1 "
                     "report\n");
    EXPECT_NE(box.Dir().Read("out/all.json").find("\"published\": 1,"), std::string::npos);
}

// A status log that cannot be read judges its package neither way: the compiler may have put
// the new book in place. The package is "stopped", the run stops with the reason, and what was
// not started is named on the console.
TEST(PublishIoErrors, AStatusLogThatCannotBeReadStopsThePackageAndTheRun) {
    RUN_AS_NOBODY_WHEN_ROOT();
    CliSandbox box;
    box.Script("/b.opf\tbook;locked\n/c.opf\tsleep 300\n*\tbook\n");
    for (const char* n : {"a.opf", "b.opf", "c.opf", "d.opf"})
        box.Book(n);
    const std::string json = box.Dir() / "run.json";
    const auto r = box.Run({"--tool-folder", box.Tool(), "-j", "1", "--json", json, "."});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string b = box.Books() + "b.opf";
    EXPECT_NE(r.out.find("published " + box.Books() + "a.opf\nstopped " + b + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("not started " + box.Books() + "d.opf\nStopped: "), std::string::npos)
        << r.out;
    EXPECT_TRUE(r.err.starts_with("folvane-publish: Cannot open file ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("/Pagrin.log: Permission denied\n")) << r.err;
    const std::string report = box.Dir().Read("run.json");
    EXPECT_NE(report.find("\"path\": \"" + b + "\", \"outcome\": \"stopped\""), std::string::npos)
        << report;
    EXPECT_NE(report.find("\"state\": \"stopped\",\n\"reason\": \"Cannot open file "),
              std::string::npos)
        << report;
    EXPECT_TRUE(box.FailureLogs().empty());
}

} // namespace
