// Pagrin with one system call made to fail (strace's fault injection), at
// each point of a small run in turn: whatever fails, the run has one outcome
// (the new book and a success status log, or the old book and a failure),
// nothing at a final name is torn, a failure names its cause, and the next
// clean run succeeds and leaves nothing behind. CI runs a sample of the call
// numbers; FOLVANE_FAULT_SWEEP=full (bench/pagrin/faults.sh) runs them all.
#include "harness.h"

#include "base/report.h"
#include "tests/support/AsNobody.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/FaultTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace pagrin_test {
namespace {

// A first line no run of Pagrin writes: left in place, it shows that a run
// let an earlier log stand for its own outcome.
constexpr const char* kEarlierLog = "[ERROR_FROM_AN_EARLIER_RUN]\r\n";

// Classes with at most this many calls in a run are tried at every call even
// in the sample; the others at three points per error.
constexpr long kAlwaysAll = 8;
constexpr long kSamplePoints = 3;

// The exit code each status line stands for.
const std::map<std::string, int>& exitCodes() {
    static const std::map<std::string, int> codes = [] {
        std::map<std::string, int> all{{"[ERROR_NONE]", 0}};
        for (const pagrin::Rule* rule : pagrin::allRules()) {
            all[pagrin::statusCode(rule->family)] = static_cast<int>(rule->family);
        }
        return all;
    }();
    return codes;
}

Files version(bool newer) {
    Files files = minimalBook2();
    if (newer) {
        files["text/chapter1.xhtml"] =
            replaceOnce(files["text/chapter1.xhtml"], "dark and stormy", "bright and calm");
    }
    return files;
}

// One book folder and tool folder, set back to the same state before each
// trial: the older book in place, an earlier status log, the newer package.
class Bench {
public:
    Bench() {
        writeBook(box_.root() / "ref", version(true));
        const RunResult made = box_.compile(box_.root() / "ref" / "package.opf");
        newBook_ = readAll(box_.root() / "ref" / "package.epub");
        writeBook(folder(), version(false));
        const RunResult old = box_.compile(package());
        oldBook_ = readAll(book());
        ready_ = made.exitCode == 0 && old.exitCode == 0 && oldBook_ != newBook_;
    }

    bool ready() const { return ready_; }
    const Sandbox& box() const { return box_; }
    fs::path folder() const { return box_.root() / "book"; }
    fs::path package() const { return folder() / "package.opf"; }
    fs::path book() const { return folder() / "package.epub"; }
    fs::path statusLog() const { return box_.toolDir() / "Pagrin.log"; }
    const std::string& oldBook() const { return oldBook_; }
    const std::string& newBook() const { return newBook_; }

    void reset() const {
        fs::remove_all(folder());
        writeBook(folder(), version(true));
        writeAll(book(), oldBook_);
        for (const auto& entry : fs::directory_iterator(box_.toolDir())) {
            if (entry.path() != box_.exe()) {
                fs::remove_all(entry.path());
            }
        }
        writeAll(statusLog(), kEarlierLog);
    }

    // Runs Pagrin under strace with `options`; the sanitizers' leak check
    // cannot run under a tracer, everything else of theirs stays on.
    Ended traced(const std::vector<std::string>& options, bool withPackage) const {
        std::vector<std::string> argv{StraceProgram(), "-f", "-qq"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.emplace_back("--");
        argv.push_back(box_.exe().string());
        if (withPackage) {
            argv.push_back(package().string());
        }
        const ChildEnvironment env("ASAN_OPTIONS", AsanOptionsUnderTracer());
        return runCatchingStderr(argv, box_.root(), env.get());
    }

    // The calls of the class a run makes before main() (the loader, the
    // sanitizers' start), found from a run without arguments, which ends at
    // once, and of the whole run.
    std::pair<long, long> callRange(const FaultCalls& calls) const {
        const fs::path trace = box_.root() / "trace.txt";
        reset();
        traced({"-o", trace.string(), "-e", std::string("trace=") + calls.syscalls}, false);
        long before = CallsInTrace(trace.string());
        if (std::string(calls.name) == "write") {
            --before; // the usage text
        }
        reset();
        traced({"-o", trace.string(), "-e", std::string("trace=") + calls.syscalls}, true);
        const long all = CallsInTrace(trace.string());
        fs::remove(trace);
        return {before, all};
    }

private:
    Sandbox box_;
    std::string oldBook_;
    std::string newBook_;
    bool ready_ = false;
};

std::vector<std::string> hiddenLeftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') {
            found.push_back(folder.filename().string() + "/" + name);
        }
    }
    return found;
}

void checkStatusLog(const std::string& log, int exitCode, std::vector<std::string>& broken) {
    if (log == kEarlierLog) {
        broken.emplace_back("the earlier status log was left to stand for this run");
        return;
    }
    if (log.empty()) {
        if (exitCode == 0) {
            broken.emplace_back("exit 0 without a status log");
        }
        return;
    }
    const std::string first = log.substr(0, log.find("\r\n"));
    if (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0) {
        broken.push_back("a torn status log: " + log);
    }
    auto code = exitCodes().find(first);
    if (code == exitCodes().end() || first == "[ERROR_INTERNAL]") {
        broken.push_back("status line " + first);
    } else if (code->second != exitCode) {
        broken.push_back(first + " with exit code " + std::to_string(exitCode));
    }
}

// Every promise a trial broke; empty when it kept them all.
std::vector<std::string> judge(const Bench& bench, const Ended& ended, const FaultError& error) {
    std::vector<std::string> broken;
    const std::string log = readAll(bench.statusLog());
    const std::string book = readAll(bench.book());
    // The loader failing to load a library ends the run before it starts:
    // nothing may have changed then.
    if (LoaderFailed(ended.exitCode, ended.err)) {
        if (log != kEarlierLog || book != bench.oldBook()) {
            broken.emplace_back("a run that never started changed the files");
        }
        return broken;
    }
    if (const std::string crash = CrashOf(ended.exitCode, ended.err); !crash.empty()) {
        broken.push_back(crash);
        return broken;
    }
    checkStatusLog(log, ended.exitCode, broken);
    if (ended.exitCode == 0) {
        struct stat st {};
        if (book != bench.newBook()) {
            broken.emplace_back("exit 0 without the whole new book");
        } else if (::stat(bench.book().c_str(), &st) != 0 || (st.st_mode & 0444) != 0444) {
            broken.emplace_back("the new book is not readable by everyone");
        }
        return broken;
    }
    if (book != bench.oldBook()) {
        broken.push_back(book == bench.newBook()
                             ? "a new book beside a failure"
                             : "a torn book (" + std::to_string(book.size()) + " bytes)");
    }
    const std::string cause = std::strerror(error.value);
    if (log.find(cause) == std::string::npos && ended.err.find(cause) == std::string::npos) {
        broken.push_back("the failure does not name its cause \"" + cause + "\": " + log +
                         ended.err);
    }
    return broken;
}

class Faults : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(Faults, OneOutcomeAndTheNextRunCleansUp) {
    if (StraceProgram().empty()) {
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    }
    const FaultCalls& calls = kFaultCalls[std::get<0>(GetParam())];
    const FaultError& error = kFaultErrors[std::get<1>(GetParam())];
    Bench bench;
    ASSERT_TRUE(bench.ready()) << "the reference books could not be made";
    const auto [before, all] = bench.callRange(calls);
    if (all <= before) {
        GTEST_SKIP() << "a run makes no " << calls.name << " call";
    }
    const std::vector<long> numbers =
        FaultCallNumbers(before + 1, all, std::get<1>(GetParam()), kAlwaysAll, kSamplePoints);
    std::printf("TRIALS %s %s %zu\n", calls.name, error.name, numbers.size());
    for (long n : numbers) {
        SCOPED_TRACE(std::string(calls.name) + " " + error.name + " at call " + std::to_string(n) +
                     " of " + std::to_string(all));
        bench.reset();
        const Ended ended = bench.traced(InjectionOptions(calls, error, n), true);
        // Under a sanitizer the failed call may be the runtime's own: it probes
        // memory by writing to a pipe and stops when the write does not fail as
        // it expects. That trial says nothing of Pagrin, so it is passed over.
        if (ended.err.find("SanitizerTool: CHECK failed") != std::string::npos) {
            continue;
        }
        for (const std::string& why : judge(bench, ended, error)) {
            ADD_FAILURE() << why;
        }
        const RunResult next = bench.box().compile(bench.package());
        EXPECT_EQ(next.firstLine(), "[ERROR_NONE]") << next.statusLog;
        EXPECT_EQ(next.exitCode, 0);
        EXPECT_TRUE(readAll(bench.book()) == bench.newBook()) << "the next run's book";
        for (const fs::path& folder : {bench.folder(), bench.box().toolDir()}) {
            for (const std::string& left : hiddenLeftovers(folder)) {
                ADD_FAILURE() << "left after the next run: " << left;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachCallAndError, Faults,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kFaultCalls)),
                                            ::testing::Range<size_t>(0, std::size(kFaultErrors))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             return std::string(kFaultCalls[std::get<0>(info.param)].name) + "_" +
                                    kFaultErrors[std::get<1>(info.param)].name;
                         });

struct UnreadableCase {
    const char* name;
    const char* path;    // made unreadable, relative to the book folder ("" the folder)
    unsigned mode;       // its rights then
    const char* message; // the problem line holds it
};

// A file or folder that is there but cannot be read is a read failure with
// the system's reason, never a missing file.
TEST(Unreadable, IsAReadFailureWithItsCause) {
    RUN_AS_NOBODY_WHEN_ROOT();
    const UnreadableCase cases[] = {
        {"folder", "", 0100, "the package folder FOLDER cannot be opened: Permission denied"},
        {"package", "package.opf", 0, "the package file cannot be read: Permission denied"},
        {"chapter", "text/chapter1.xhtml", 0,
         "\"text/chapter1.xhtml\" cannot be read: Permission denied"},
        {"picture", "images/dot.png", 0, "\"images/dot.png\" cannot be read: Permission denied"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const fs::path folder = box.root() / "book";
        writeBook(folder, minimalBook2());
        const fs::path target = *c.path ? folder / c.path : folder;
        fs::permissions(target, static_cast<fs::perms>(c.mode));
        const RunResult r = box.compile(folder / "package.opf");
        fs::permissions(target, fs::perms::owner_all);
        EXPECT_EQ(r.firstLine(), "[ERROR_READ]") << r.statusLog;
        EXPECT_EQ(r.exitCode, 32);
        const std::string expected =
            std::regex_replace(c.message, std::regex("FOLDER"), folder.string());
        EXPECT_TRUE(r.mentions(": error [read-failed]: ")) << r.statusLog;
        EXPECT_TRUE(r.mentions(expected)) << r.statusLog;
        EXPECT_FALSE(r.mentions("[missing-")) << r.statusLog;
        EXPECT_FALSE(fs::exists(folder / "package.epub"));
    }
}

} // namespace
} // namespace pagrin_test
