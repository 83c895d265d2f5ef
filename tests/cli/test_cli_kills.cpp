// folvane-publish killed for real, and compilers ended by the time limit at named points of
// their run (the copy of Pagrin built with its pause points stops itself there).
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/CliSandbox.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The processes running a program from below `folder` (the workers' copies of the compiler).
std::vector<pid_t> ProcessesFrom(const std::string& folder) {
    std::vector<pid_t> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
        if (!ec && exe.string().starts_with(folder))
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// A field of /proc/PID/status ("State", "ShdPnd"); empty once the process is gone.
std::string StatusField(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) {
            const auto value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    return {};
}

bool Pending(pid_t pid, int signal) {
    const std::string mask = StatusField(pid, "ShdPnd");
    return !mask.empty() && (std::stoull(mask, nullptr, 16) >> (signal - 1) & 1) != 0;
}

// Waits (ctest's timeout ends a hung test) for the one compiler of the run to stop itself at
// its pause point; -1 when the run ended first.
pid_t AwaitPausedCompiler(const CliSandbox& box, pid_t run) {
    for (;;) {
        for (pid_t pid : ProcessesFrom(box.Tmp()))
            if (StatusField(pid, "State").starts_with("T"))
                return pid;
        if (waitpid(run, nullptr, WNOHANG) == run)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A small valid package in `folder`: package.opf, a chapter and its NCX.
void WritePackage(const CliSandbox& box, const std::string& folder) {
    box.Dir().Write(folder + "/package.opf",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
                    "unique-identifier=\"id\">\n"
                    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                    "<dc:title>Timed</dc:title><dc:language>en</dc:language>\n"
                    "<dc:identifier id=\"id\">urn:x-test:timed</dc:identifier>\n"
                    "</metadata>\n<manifest>\n"
                    "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
                    "</manifest>\n<spine toc=\"ncx\"><itemref idref=\"c\"/></spine>\n</package>\n");
    box.Dir().Write(folder + "/c.xhtml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head>"
                    "<body><p>One page.</p></body></html>\n");
    box.Dir().Write(folder + "/toc.ncx",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                    "<head/><docTitle><text>Timed</text></docTitle><navMap>"
                    "<navPoint id=\"p\" playOrder=\"1\"><navLabel><text>One</text></navLabel>"
                    "<content src=\"c.xhtml\"/></navPoint></navMap></ncx>\n");
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(PublishKilled, CompilersDieWithItAndTheNextRunRemovesItsFolders) {
    CliSandbox box;
    box.Script("*\tsleep 60000\n");
    for (int i = 0; i < 3; ++i)
        box.Book("p" + std::to_string(i) + ".opf");
    const pid_t pid = box.Start({"--tool-folder", box.Tool(), "-j", "2", "."});
    box.AwaitCalls(2);
    while (ProcessesFrom(box.Tmp()).size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    box.Wait(pid);
    const auto killed = Clock::now();
    while (!ProcessesFrom(box.Tmp()).empty() && Clock::now() - killed < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ProcessesFrom(box.Tmp()).empty()) << "a compiler outlived its publisher";
    EXPECT_FALSE(fs::is_empty(box.Tmp())) << "a killed run cannot clean up itself";

    box.Script("");
    const auto r = box.Run({"--tool-folder", box.Tool(), "p0.opf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(box.Tmp())) << fs::directory_iterator(box.Tmp())->path();
}

TEST(PublishKilled, TheFoldersOfALivingRunAreLeftAlone) {
    CliSandbox box;
    box.Script("/slow.opf\tsleep 60000\n");
    box.Book("slow.opf");
    box.Book("fine.opf");
    const pid_t slow = box.Start({"--tool-folder", box.Tool(), "slow.opf"}, "", "slow");
    box.AwaitCalls(1);
    const auto r = box.Run({"--tool-folder", box.Tool(), "fine.opf"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(box.Tmp()))
        left.push_back(e.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(fs::exists(left[0] / "worker1/Pagrin.exe")) << "the living run's folder was taken";
    kill(-slow, SIGINT);
    while (box.Dir().Read("slow.err.txt").find("stopping") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(-slow, SIGINT);
    EXPECT_EQ(box.Wait(slow, "slow").status, 130);
    EXPECT_TRUE(fs::is_empty(box.Tmp()));
}

// Pagrin is ended by the time limit at a point of its run and judged by what it left.
struct TimeoutCase {
    const char* point;
    const char* outcome; // in the JSON report
    bool book;           // whether the book is there afterwards
};

std::ostream& operator<<(std::ostream& out, const TimeoutCase& c) {
    return out << c.point;
}

class TimedOut : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimedOut, TheOutcomeAgreesWithTheBookOnTheDisk) {
    const TimeoutCase& c = GetParam();
    CliSandbox box;
    fs::copy_file(PAGRIN_PAUSING_PATH, box.Tool() + "Pagrin.exe",
                  fs::copy_options::overwrite_existing);
    WritePackage(box, "books/b");
    const std::string book = box.Books() + "b/package.epub";
    box.extraEnv.push_back(std::string("PAGRIN_PAUSE_AT=") + c.point);
    const std::string json = box.Dir() / "run.json";
    // The limit is long enough for the compiler to reach its point; it waits there, stopped,
    // until the time is up and its TERM has come.
    const pid_t run =
        box.Start({"--tool-folder", box.Tool(), "--timeout", "3", "--json", json, "b/package.opf"});
    const pid_t compiler = AwaitPausedCompiler(box, run);
    ASSERT_GT(compiler, 0) << "the compiler ended before " << c.point;
    while (!Pending(compiler, SIGTERM))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(compiler, SIGCONT);
    const auto r = box.Wait(run);
    const std::string report = box.Dir().Read("run.json");
    EXPECT_EQ(Count(report, std::string("\"outcome\": \"") + c.outcome + "\""), 1u) << report;
    EXPECT_EQ(fs::exists(book), c.book);
    EXPECT_EQ(r.status, c.book ? 0 : 1) << r.out << r.err;
    EXPECT_EQ(box.FailureLogs().size(), c.book ? 0u : 1u);
    for (const auto& e : fs::directory_iterator(box.Books() + "b"))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

INSTANTIATE_TEST_SUITE_P(AtEachPoint, TimedOut,
                         ::testing::Values(
                             // Before the commit the compiler stops: a timeout, no book.
                             TimeoutCase{"packing", "failed", false},
                             // In the commit it finishes: the book is there and published.
                             TimeoutCase{"placing", "published", true},
                             TimeoutCase{"placed", "published", true}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             return std::string(info.param.point);
                         });
