// folvane-publish with one class of system call made to fail (strace's fault injection), at
// each call number of a small run in turn: a queue of packages that publish and that fail (two
// failing content.opf in different folders, one of them in a subfolder), compiled by the real
// Pagrin on two workers with a JSON report and a page. Whatever fails, every package has one
// outcome, said once on the console and once in the report; "published" comes only with the
// new book and anything else leaves the old one; nothing at a final name is torn; the report
// never stays "running" unless stderr says why; the exit status agrees; what went wrong is said
// with its cause and its path; and the next clean run gives what a clean run gives and leaves
// nothing behind. CI runs a sample of the call numbers; FOLVANE_FAULT_SWEEP=full
// (bench/cli/faults.sh) runs them all.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/json_value.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/FaultTable.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Classes with at most this many calls in a thread are tried at every call even in the
// sample; the others at a few points per error.
constexpr long kAlwaysAll = 4;
constexpr long kSamplePoints = 2;
// Trials that fail the compilers' calls as well: fewer, as their own table tries them all.
constexpr long kCompilerPoints = 1;

// What no run writes: left in place, they show that a run let an earlier file stand.
constexpr const char* kEarlierLog = "[ERROR_FROM_AN_EARLIER_RUN]\r\n";
constexpr const char* kEarlierReport = "{\"format\": 2, \"state\": \"finished\", \"earlier\": 1}\n";
constexpr const char* kEarlierPage = "<!DOCTYPE html>\n<title>earlier</title>\n</html>\n";

struct Package {
    const char* path; // under the books folder
    const char* edit; // what the new version replaces "<spine>" with
};

// Two publish, two fail; each had a good book from an earlier version.
const Package kQueue[] = {
    {"a/content.opf", "<spine>"},
    {"b/content.opf", "<broken>"},
    {"c/Book.opf", "<spine>"},
    {"c/d/content.opf", "<spine><itemref idref=\"missing\"/>"},
};

std::string Read(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string data;
    if (fd < 0)
        return data;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        data.append(buf, static_cast<size_t>(n));
    close(fd);
    return data;
}

void Write(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The times of a run, which are all a second run may change.
std::string WithoutTimes(const std::string& text) {
    const std::string noStart =
        std::regex_replace(text, std::regex("\"started\": \"[^\"]*\""), "\"started\": T");
    const std::string noSeconds =
        std::regex_replace(noStart, std::regex("seconds\": [0-9.]+"), "seconds\": T");
    return std::regex_replace(noSeconds, std::regex(" in [0-9]{2}:[0-9]{2}:[0-9]{2}\n"), " in T\n");
}

struct Ended {
    int status = -1; // 1000 + the signal that ended it
    std::string out;
    std::string err;
};

// What a run left: the exit, the console, the report and page, the books, the logs.
struct RunState {
    Ended ended;
    std::string report;
    std::string page;
    std::map<std::string, std::string> books; // by package, "" when there is none
    std::map<std::string, std::string> logs;  // the failure logs by file name
};

// The outcome word the console gave each package: "published /x/a.opf" on stdout, "cannot
// read /x/b/: reason" on stderr for what could not be read. Every line a package appears in.
std::map<std::string, std::vector<std::string>> ConsoleOutcomes(const Ended& ended,
                                                                const std::string& books) {
    std::map<std::string, std::vector<std::string>> seen;
    for (const std::string& line : Lines(ended.out))
        for (const char* word : {"published", "failed", "stopped", "not started", "up to date"})
            if (line.starts_with(std::string(word) + " " + books))
                seen[line.substr(std::strlen(word) + 1)].emplace_back(word);
    const std::string notRead = "folvane-publish: cannot read " + books;
    for (const std::string& line : Lines(ended.err))
        if (line.starts_with(notRead)) {
            const std::string rest = line.substr(notRead.size() - books.size());
            seen[rest.substr(0, rest.find(": "))].emplace_back("not read");
        }
    return seen;
}

// The outcomes a report gives each path, and the failure logs it names.
struct ReportRecords {
    std::map<std::string, std::vector<std::string>> outcomes;
    std::map<std::string, std::string> failureLog;
};

ReportRecords RecordsOf(const JsonValue& report) {
    ReportRecords records;
    if (const JsonValue* packages = report.Find("packages"))
        for (const JsonValue& p : packages->items) {
            const std::string path = p.StringOr("path", "");
            records.outcomes[path].push_back(p.StringOr("outcome", ""));
            records.failureLog[path] = p.StringOr("failure_log", "");
        }
    return records;
}

// What `said` gives the package at `path`: its own outcomes, else "not read" for each folder
// above it that could not be read (whatever lies there could not be found).
std::vector<std::string> OutcomesOf(const std::map<std::string, std::vector<std::string>>& said,
                                    const std::string& path) {
    if (const auto own = said.find(path); own != said.end())
        return own->second;
    std::vector<std::string> found;
    for (const auto& [folder, outcomes] : said)
        if (folder.ends_with("/") && path.starts_with(folder))
            for (const std::string& outcome : outcomes)
                if (outcome == "not read")
                    found.push_back(outcome);
    return found;
}

// One sandbox for a whole table row: the program, the real compiler in a tool folder, the
// queue, and the books and logs of a clean run to compare each trial with.
class Archive {
public:
    Archive() {
        fs::create_directories(dir_ / "app");
        fs::copy_file(FOLVANE_PUBLISH_PATH, dir_ / "app/folvane-publish");
        fs::create_directories(dir_ / "tool");
        fs::copy_file(PAGRIN_PATH, dir_ / "tool/Pagrin.exe");
        for (const char* folder : {"out", "tmp", "books"})
            fs::create_directories(dir_ / folder);
        // The earlier books: every package as it was before, when all of them published.
        WritePackages(false);
        const Ended old = Run({});
        for (const Package& p : kQueue)
            oldBooks_[p.path] = Read(Book(p));
        // The clean run of the new versions, from the same old state a trial starts from.
        Reset();
        clean_ = StateAfter(Run({}));
        // Each failed package's own log, whatever name a trial gives it.
        std::string error;
        if (const std::optional<JsonValue> report = ParseJson(clean_.report, error))
            for (const auto& [path, log] : RecordsOf(*report).failureLog)
                if (!log.empty())
                    failures_[path] = clean_.logs[fs::path(log).filename().string()];
        ready_ = old.status == 0 && clean_.ended.status == 1;
        for (const Package& p : kQueue)
            ready_ = ready_ && !oldBooks_[p.path].empty() &&
                     (Publishes(p) ? clean_.books[p.path] != oldBooks_[p.path]
                                   : clean_.books[p.path] == oldBooks_[p.path]);
    }

    bool Ready() const { return ready_; }
    const RunState& Clean() const { return clean_; }
    const std::string& OldBook(const Package& p) const { return oldBooks_.at(p.path); }
    // The failure log the clean run kept for the package at `path` ("" when none).
    std::string Failure(const std::string& path) const {
        const auto log = failures_.find(path);
        return log == failures_.end() ? "" : log->second;
    }
    bool IsFailure(const std::string& bytes) const {
        return std::any_of(failures_.begin(), failures_.end(),
                           [&](const auto& f) { return f.second == bytes; });
    }
    std::string Books() const { return dir_ / "books/"; }
    std::string Path(const std::string& name) const { return dir_ / name; }
    static bool Publishes(const Package& p) { return std::string(p.edit) == "<spine>"; }
    fs::path Book(const Package& p) const {
        const std::string path = Books() + p.path;
        return path.substr(0, path.size() - 4) + ".epub";
    }

    // The new versions of the packages and the old books, an earlier failure log, report
    // and page; nothing else.
    void Reset() const {
        fs::remove_all(Books());
        WritePackages(true);
        for (const Package& p : kQueue)
            Write(Book(p), oldBooks_.at(p.path));
        for (const char* folder : {"app", "tool", "out", "tmp"})
            for (const auto& e : fs::directory_iterator(dir_ / folder))
                if (e.path().filename() != "folvane-publish" && e.path().filename() != "Pagrin.exe")
                    fs::remove_all(e.path());
        Write(dir_ / "app/content.err", kEarlierLog);
        Write(dir_ / "out/R.json", kEarlierReport);
        Write(dir_ / "out/R.html", kEarlierPage);
    }

    // folvane-publish -j 2 over the books with a report and a page, after `prefix` (strace).
    Ended Run(const std::vector<std::string>& prefix) const {
        std::vector<std::string> args = prefix;
        for (const std::string& a :
             {Path("app/folvane-publish"), std::string("--tool-folder"), Path("tool/"),
              std::string("-j"), std::string("2"), std::string("--json"), Path("out/R.json"),
              std::string("--html"), Path("out/R.html"), Books()})
            args.push_back(a);
        return Exec(args);
    }

    RunState StateAfter(Ended ended) const {
        RunState state;
        state.ended = std::move(ended);
        state.report = Read(dir_ / "out/R.json");
        state.page = Read(dir_ / "out/R.html");
        for (const Package& p : kQueue)
            state.books[p.path] = Read(Book(p));
        for (const auto& e : fs::directory_iterator(dir_ / "app"))
            if (e.path().extension() == ".err")
                state.logs[e.path().filename().string()] = Read(e.path());
        return state;
    }

    // Hidden or temporary files left anywhere a run writes, and folders left in TMPDIR.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const char* folder : {"app", "books", "out", "tool"})
            for (const auto& e : fs::recursive_directory_iterator(dir_ / folder)) {
                const std::string name = e.path().filename().string();
                if (name.starts_with(".") || name.find(".tmp") != std::string::npos)
                    found.push_back(e.path().string());
            }
        for (const auto& e : fs::directory_iterator(dir_ / "tmp"))
            found.push_back(e.path().string());
        for (const auto& e : fs::directory_iterator(dir_ / "tool"))
            if (e.path().filename() != "Pagrin.exe")
                found.push_back(e.path().string());
        return found;
    }

    // Runs `args` (the first a path) in the sandbox with its own TMPDIR.
    Ended Exec(const std::vector<std::string>& args) const {
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = dir_ / "run.out";
        const std::string err = dir_ / "run.err";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, dir_.Path().c_str());
        const ChildEnvironment env(
            {{"TMPDIR", dir_ / "tmp/"}, {"ASAN_OPTIONS", AsanOptionsUnderTracer()}});
        pid_t pid = -1;
        Ended ended;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.get()) == 0) {
            int status = 0;
            if (waitpid(pid, &status, 0) == pid)
                ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&fa);
        ended.out = Read(out);
        ended.err = Read(err);
        return ended;
    }

private:
    void WritePackages(bool newer) const {
        const std::string opf = Read(fs::path(FIXTURES_DIR) / "no-accessibility/Bare.opf");
        for (const Package& p : kQueue) {
            const fs::path file = fs::path(dir_ / "books") / p.path;
            for (const char* part : {"c1.xhtml", "nav.xhtml"})
                Write(file.parent_path() / part,
                      Read(fs::path(FIXTURES_DIR) / "no-accessibility" / part));
            const std::string title = std::string(newer ? "New " : "Old ") + p.path;
            std::string text = Replaced(opf, "<dc:title>Bare<", "<dc:title>" + title + "<");
            if (newer)
                text = Replaced(text, "<spine>", p.edit);
            Write(file, text);
        }
    }

    TempDir dir_;
    std::map<std::string, std::string> oldBooks_;
    std::map<std::string, std::string> failures_;
    RunState clean_;
    bool ready_ = false;
};

// Every promise the trial broke; empty when it kept them all.
class Judge {
public:
    // `compilers`: the compilers had calls fail too, so their failures are new ones.
    Judge(const Archive& archive, const RunState& trial, const FaultError& error, bool compilers)
        : archive_(archive), trial_(trial), cause_(std::strerror(error.value)),
          errorNumber_(": Error " + std::to_string(error.value)), compilers_(compilers) {}

    std::vector<std::string> Verdict() {
        const Ended& ended = trial_.ended;
        if (LoaderFailed(ended.status, ended.err)) {
            Unchanged("a run that never started");
            return broken_;
        }
        if (const std::string crash = CrashOf(ended.status, ended.err); !crash.empty()) {
            broken_.push_back(crash);
            return broken_;
        }
        if (ended.status != 1 && ended.status != 2)
            broken_.push_back("exit status " + std::to_string(ended.status) +
                              " for a queue where two packages fail");
        if (ended.status == 2)
            Unchanged("a run that could not be set up");
        else
            Outcomes();
        Logs();
        Page();
        Causes();
        return broken_;
    }

private:
    // A run that compiled nothing changed no book and no log; its report is the earlier one,
    // or says that it stopped, or stderr says why it could not.
    void Unchanged(const std::string& what) {
        for (const Package& p : kQueue)
            if (trial_.books.at(p.path) != archive_.OldBook(p))
                broken_.push_back(what + " changed the book of " + p.path);
        if (trial_.logs != std::map<std::string, std::string>{{"content.err", kEarlierLog}})
            broken_.push_back(what + " changed the failure logs");
        if (trial_.report == kEarlierReport)
            return;
        std::string error;
        const std::optional<JsonValue> report = ParseJson(trial_.report, error);
        if (!report)
            broken_.push_back("a torn report: " + error + ": " + trial_.report);
        else if (report->StringOr("state", "") == "running")
            SaidOnStderr("still says \"running\"", "a report left \"running\"");
        else if (report->StringOr("state", "") != "stopped" ||
                 report->StringOr("reason", "").empty())
            broken_.push_back(what +
                              " left a report that did not stop with a reason: " + trial_.report);
    }

    void SaidOnStderr(const std::string& text, const std::string& otherwise) {
        if (trial_.ended.err.find(text) == std::string::npos)
            broken_.push_back(otherwise + ", and stderr does not say so: " + trial_.ended.err);
    }

    void Outcomes() {
        const std::string books = archive_.Books();
        // Lines of the console that could not be written are said on stderr; the report then
        // stands for the console.
        const bool consoleCut =
            trial_.ended.err.find("cannot write the run's output to ") != std::string::npos;
        const auto console = ConsoleOutcomes(trial_.ended, books);
        std::optional<ReportRecords> records = Records();
        for (const Package& p : kQueue) {
            const std::string path = books + p.path;
            const std::vector<std::string> onConsole = OutcomesOf(console, path);
            const std::vector<std::string> inReport =
                records ? OutcomesOf(records->outcomes, path) : std::vector<std::string>{};
            if (!consoleCut && onConsole.size() != 1)
                broken_.push_back(path + " is said " + std::to_string(onConsole.size()) +
                                  " times on the console");
            if (records && inReport.size() != 1)
                broken_.push_back(path + " is in the report " + std::to_string(inReport.size()) +
                                  " times");
            if (!consoleCut && records && onConsole.size() == 1 && inReport.size() == 1 &&
                onConsole[0] != inReport[0])
                broken_.push_back(path + " is " + onConsole[0] + " on the console and " +
                                  inReport[0] + " in the report");
            const std::vector<std::string>& outcome = consoleCut ? inReport : onConsole;
            if (outcome.size() != 1)
                continue;
            if (records && outcome[0] == "failed" && !records->failureLog[path].empty())
                FailureLogOf(path, records->failureLog[path]);
            Book(p, outcome[0]);
        }
        // Besides the queue, a report lists only folders that could not be read.
        if (records)
            for (const auto& record : records->outcomes) {
                const std::string& path = record.first;
                const bool queued =
                    std::any_of(std::begin(kQueue), std::end(kQueue),
                                [&](const Package& p) { return books + p.path == path; });
                if (!queued &&
                    (!path.ends_with("/") || record.second != std::vector<std::string>{"not read"}))
                    broken_.push_back("the report lists " + path + " as " + record.second[0]);
            }
    }

    // The report's package records, unless it is the earlier report or still "running" (and
    // then stderr must say why).
    std::optional<ReportRecords> Records() {
        if (trial_.report == kEarlierReport) {
            SaidOnStderr("R.json", "the earlier report was left to stand for this run");
            return std::nullopt;
        }
        std::string error;
        const std::optional<JsonValue> report = ParseJson(trial_.report, error);
        if (!report) {
            broken_.push_back("a torn report: " + error + ": " + trial_.report);
            return std::nullopt;
        }
        const std::string state = report->StringOr("state", "");
        if (state == "running") {
            SaidOnStderr("still says \"running\"", "a report left \"running\"");
            return std::nullopt;
        }
        if (state == "stopped" && report->StringOr("reason", "").empty())
            broken_.emplace_back("a stopped report without a reason");
        else if (state != "finished" && state != "stopped")
            broken_.push_back("a report in state \"" + state + "\"");
        return RecordsOf(*report);
    }

    void FailureLogOf(const std::string& path, const std::string& log) {
        if (compilers_ ? !Whole(Read(log)) : Read(log) != archive_.Failure(path))
            broken_.push_back("the report names the log " + log + " of " + path +
                              ", which does not hold its failure");
    }

    void Book(const Package& p, const std::string& outcome) {
        const std::string& book = trial_.books.at(p.path);
        if (outcome == "published") {
            if (!Archive::Publishes(p))
                broken_.push_back(std::string(p.path) + " published though it fails");
            else if (book != archive_.Clean().books.at(p.path))
                broken_.push_back(std::string(p.path) + " published without its new book");
        } else if (outcome == "stopped") {
            // Judged neither way: the compiler kept the old book or put its new one in place.
            if (book != archive_.OldBook(p) && book != archive_.Clean().books.at(p.path))
                broken_.push_back(std::string(p.path) + " stopped with a torn book (" +
                                  std::to_string(book.size()) + " bytes)");
        } else if (book != archive_.OldBook(p)) {
            broken_.push_back(
                std::string(p.path) + " " + outcome +
                (book == archive_.Clean().books.at(p.path)
                     ? " beside its new book"
                     : " with a torn book (" + std::to_string(book.size()) + " bytes)"));
        }
    }

    // Every failure log is whole: the earlier one, or one that the clean run writes.
    void Logs() {
        for (const auto& [name, bytes] : trial_.logs) {
            if (bytes == kEarlierLog && name == "content.err")
                continue;
            if (compilers_ ? !Whole(bytes) : !archive_.IsFailure(bytes))
                broken_.push_back("the failure log " + name + " is not whole:\n" += bytes);
        }
    }

    void Page() {
        const std::string& page = trial_.page;
        if (page == kEarlierPage) {
            if (trial_.ended.status != 2)
                SaidOnStderr("R.html", "the earlier page was left to stand for this run");
        } else if (!page.starts_with("<!DOCTYPE html>") || !page.ends_with("</html>\n")) {
            broken_.push_back("a torn page (" + std::to_string(page.size()) + " bytes)");
        }
    }

    // A run that went otherwise than the clean run says why, with the system's words and the
    // path: every line of its error output that the clean run did not write.
    // A compiler's failure may say why in its status log, and so in the failure log; what it
    // writes on stderr is passed on as it is (the loader names no path).
    void Causes() {
        const std::vector<std::string> clean = Lines(archive_.Clean().ended.err);
        for (const std::string& line : Lines(trial_.ended.err)) {
            if (std::find(clean.begin(), clean.end(), line) != clean.end())
                continue;
            if (!Names(line) || (!compilers_ && line.find('/') == std::string::npos))
                broken_.push_back("a message without its cause \"" + cause_ +
                                  "\" or its path: " + line);
        }
        const bool otherwise =
            trial_.ended.status != archive_.Clean().ended.status ||
            WithoutTimes(trial_.ended.out) != WithoutTimes(archive_.Clean().ended.out) ||
            WithoutTimes(trial_.report) != WithoutTimes(archive_.Clean().report);
        bool said = Names(trial_.ended.err);
        for (const auto& [name, bytes] : trial_.logs)
            said = said || (compilers_ && Names(bytes));
        if (otherwise && !said)
            broken_.push_back("the run went otherwise and does not say why (\"" + cause_ +
                              "\"): " + trial_.ended.err + trial_.ended.out);
    }

    // Whether `text` names the cause: the system's words, or from the loader, which starts the
    // compiler, "Error N".
    bool Names(const std::string& text) const {
        return text.find(cause_) != std::string::npos ||
               (compilers_ && text.find(errorNumber_) != std::string::npos);
    }

    // A failure log of the compiler's making: a status line, and every line ended.
    static bool Whole(const std::string& log) {
        return log.starts_with("[ERROR_") && log.ends_with("\r\n");
    }

    const Archive& archive_;
    const RunState& trial_;
    const std::string cause_;
    const std::string errorNumber_;
    const bool compilers_;
    std::vector<std::string> broken_;
};

// The next run without faults gives what the clean run gave, and leaves nothing behind.
void CheckNextRun(const Archive& archive) {
    const RunState next = archive.StateAfter(archive.Run({}));
    const RunState& clean = archive.Clean();
    EXPECT_EQ(next.ended.status, clean.ended.status) << next.ended.err;
    EXPECT_EQ(WithoutTimes(next.ended.out), WithoutTimes(clean.ended.out));
    EXPECT_EQ(next.ended.err, clean.ended.err);
    EXPECT_EQ(WithoutTimes(next.report), WithoutTimes(clean.report));
    EXPECT_TRUE(next.books == clean.books) << "the next run's books";
    // Logs of the trial's failures stay, as between any two runs; the clean run's are renewed.
    for (const auto& [name, bytes] : clean.logs) {
        const auto log = next.logs.find(name);
        EXPECT_TRUE(log != next.logs.end() && log->second == bytes) << "the next run's " << name;
    }
    for (const std::string& left : archive.Leftovers())
        ADD_FAILURE() << "left after the next run: " << left;
}

// The call numbers to fail: strace counts each thread's calls apart, so call N of a trial is
// call N of every thread of the command. Each thread's calls are sampled; the first `before`
// are the loader's and the start's in the main thread, and fail before any work.
std::vector<long> TrialNumbers(const std::map<long, long>& calls, long before, size_t errorIndex,
                               long points) {
    std::set<long> numbers;
    for (const auto& [thread, count] : calls)
        if (count > before)
            for (long n : FaultCallNumbers(before + 1, count, errorIndex, kAlwaysAll, points))
                numbers.insert(n);
    return {numbers.begin(), numbers.end()};
}

// Fails call `n` of the class with the error in every thread of the command, and with
// `compilers` in each compiler it starts too, then judges the run and the next clean one.
void Trial(const Archive& archive, const FaultCalls& calls, const FaultError& error, long n,
           bool compilers) {
    SCOPED_TRACE(std::string(calls.name) + " " + error.name + " at call " + std::to_string(n) +
                 (compilers ? " of the command and its compilers" : " of the command"));
    archive.Reset();
    std::vector<std::string> args{StraceProgram(), "-f", "-qq"};
    if (!compilers)
        args.insert(args.end(), {"-b", "execve"});
    for (const std::string& o : InjectionOptions(calls, error, n))
        args.push_back(o);
    args.emplace_back("--");
    const RunState trial = archive.StateAfter(archive.Run(args));
    if (SanitizerProbeFailed(trial.ended.err))
        return;
    Judge judge(archive, trial, error, compilers);
    for (const std::string& why : judge.Verdict())
        ADD_FAILURE() << why << "\n--- stdout:\n"
                      << trial.ended.out << "--- stderr:\n"
                      << trial.ended.err;
    CheckNextRun(archive);
}

// One test per class of calls, every error in it: the clean runs it compares with and the
// counts of calls are made once for the four errors.
class PublishFaults : public ::testing::TestWithParam<size_t> {};

TEST_P(PublishFaults, EveryPackageHasOneOutcomeAndTheNextRunCleansUp) {
    if (StraceProgram().empty())
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    const FaultCalls& calls = kFaultCalls[GetParam()];
    Archive archive;
    ASSERT_TRUE(archive.Ready()) << "the clean run did not go as expected:\n"
                                 << archive.Clean().ended.out << archive.Clean().ended.err;
    // The calls of the class: of a run that ends at once (the loader's and the start's), and
    // of each thread and compiler of a whole run.
    const std::string trace = archive.Path("trace.txt");
    const auto traced = [&](bool compilers, const std::vector<std::string>& args) {
        std::vector<std::string> tracing{StraceProgram(),
                                         "-f",
                                         "-qq",
                                         "-o",
                                         trace,
                                         "-e",
                                         std::string("trace=") + calls.syscalls};
        if (!compilers)
            tracing.insert(tracing.end(), {"-b", "execve"});
        tracing.emplace_back("--");
        tracing.insert(tracing.end(), args.begin(), args.end());
        return tracing;
    };
    archive.Exec(traced(false, {archive.Path("app/folvane-publish"), "--version"}));
    const long before = CallsInTrace(trace) - (std::string(calls.name) == "write" ? 1 : 0);
    archive.Reset();
    archive.Run(traced(false, {}));
    const std::map<long, long> command = CallsByThread(trace);
    archive.Reset();
    archive.Run(traced(true, {}));
    const std::map<long, long> withCompilers = CallsByThread(trace);
    for (size_t e = 0; e < std::size(kFaultErrors); ++e) {
        const FaultError& error = kFaultErrors[e];
        const std::vector<long> numbers = TrialNumbers(command, before, e, kSamplePoints);
        const std::vector<long> both = TrialNumbers(withCompilers, before, e, kCompilerPoints);
        std::printf("TRIALS %s %s %zu\n", calls.name, error.name, numbers.size() + both.size());
        for (long n : numbers)
            Trial(archive, calls, error, n, false);
        for (long n : both)
            Trial(archive, calls, error, n, true);
    }
}

INSTANTIATE_TEST_SUITE_P(EachCall, PublishFaults,
                         ::testing::Range<size_t>(0, std::size(kFaultCalls)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kFaultCalls[info.param].name);
                         });

} // namespace
