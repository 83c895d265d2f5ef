// Whole runs of folvane-publish: stopping, time limits, parallel against serial, shards, and
// the failure logs the window finds at its next start.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/json_value.h"
#include "cli/package_queue.h"
#include "core/app_paths.h"
#include "core/error_logs.h"
#include "core/text_lines.h"
#include "tests/support/AsNobody.h"
#include "tests/cli/CliSandbox.h"

namespace fs = std::filesystem;

namespace {

// Steps one character past each hit, so overlapping hits count separately: "aa" is found twice in
// "aaa". The report fragments searched for here start with a quote or a word that cannot overlap
// itself, so for them the result is the plain number of occurrences.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The JSON report less its times, which are all a second run may change.
std::string WithoutSeconds(const std::string& json) {
    // The quote in front of started keeps this away from the "not_started" counter and from the
    // outcome "not started", both of which must stay comparable between runs. A start time becomes
    // the bare letter T.
    const std::string noStart =
        std::regex_replace(json, std::regex("\"started\": \"[^\"]*\""), "\"started\": T");
    // The pattern has no opening quote, so it takes any key that ends in seconds. "seconds": 0.412
    // and "seconds": 3 both become "seconds": T, and the tests that match whole records write T
    // themselves.
    return std::regex_replace(noStart, std::regex("seconds\": [0-9.]+"), "seconds\": T");
}

// fs::is_empty throws when the folder does not exist, so a folder that was removed altogether
// fails the test instead of passing as empty.
bool Empty(const std::string& folder) {
    return fs::is_empty(folder);
}

// Stands in for the window when a test lists the failure logs. Messages are collected instead of
// shown, so a test can require that the listing had nothing to complain about.
class QuietHost : public ScanHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

} // namespace

// Six packages and two workers: the signal comes while two compile, so two must end as published
// and the other four must be reported as not started.
TEST(PublishStop, CtrlCStartsNoNewPackageAndLetsTheRunningOnesFinish) {
    CliSandbox box;
    // A script line is a pattern, a tab and the actions for the packages it matches, separated by
    // semicolons. The sleep has to outlast the time from the second compiler call to the signal,
    // or a worker would take a third package and the counts below would shift.
    box.Script("*\tsleep 3000\n");
    for (int i = 0; i < 6; ++i)
        box.Book("p" + std::to_string(i) + ".opf");
    const std::string json = box.Dir() / "run.json";
    // The pid is used below as a process group as well: kill with a negative number signals every
    // process of that group. This relies on Start making the run the leader of its own group.
    const pid_t pid = box.Start({"--tool-folder", box.Tool(), "-j", "2", "--json", json, "."});
    // Signalling before both compilers were called would leave fewer than two packages to finish,
    // and the exact counts below would depend on timing.
    box.AwaitCalls(2);
    // As the terminal sends it: to the whole job. The compilers must not get it.
    kill(-pid, SIGINT);
    const auto r = box.Wait(pid);
    // 130 is the shell's convention for a run ended by Ctrl-C: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(r.status, 130) << r.err;
    // The report alone could hide a package that was started and then dropped. The fake compiler's
    // own list of calls shows that no third compile began.
    EXPECT_EQ(box.Compiled().size(), 2u);
    const std::string report = box.Dir().Read("run.json");
    EXPECT_EQ(Count(report, "\"outcome\": \"published\""), 2u) << report;
    EXPECT_EQ(Count(report, "\"outcome\": \"not started\""), 4u) << report;
    // The expected text ends at "in " because a duration follows that differs from run to run.
    EXPECT_NE(r.out.find("Stopped: 4 packages not published.\n2 published, 0 failed in "),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(box.FailureLogs().empty());
    EXPECT_TRUE(Empty(box.Tmp())) << "the private tool folders are removed";
}

// Two of five packages are compiling when the signals come. They end as stopped and the other
// three as not started, and both kinds count as not published: 2 + 3 = 5.
TEST(PublishStop, SecondCtrlCEndsTheRunningCompilers) {
    CliSandbox box;
    // The sleep is far longer than the test should take, so the run can only end soon if it ends
    // the compilers itself.
    box.Script("*\tsleep 60000\n");
    for (int i = 0; i < 5; ++i)
        box.Book("p" + std::to_string(i) + ".opf");
    const std::string json = box.Dir() / "run.json";
    const pid_t pid = box.Start({"--tool-folder", box.Tool(), "-j", "2", "--json", json, "."});
    box.AwaitCalls(2);
    // The run's error output goes to run.err.txt, and the word "stopping" there is the sign that
    // this first signal was handled.
    kill(-pid, SIGINT);
    // Two signals sent at once may arrive as one; the second goes once the first is taken.
    while (box.Dir().Read("run.err.txt").find("stopping") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // SIGTERM counts as the second request just as another Ctrl-C would, and the exit status stays
    // 130 although the last signal was not SIGINT.
    kill(-pid, SIGTERM);
    const auto r = box.Wait(pid);
    EXPECT_EQ(r.status, 130) << r.err;
    const std::string report = box.Dir().Read("run.json");
    EXPECT_EQ(Count(report, "\"outcome\": \"stopped\""), 2u) << report;
    EXPECT_EQ(Count(report, "\"outcome\": \"not started\""), 3u) << report;
    // A package whose compile was ended was not judged: no failure log.
    EXPECT_TRUE(box.FailureLogs().empty());
    EXPECT_NE(r.out.find("Stopped: 5 packages not published.\n0 published, 0 failed in "),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(Empty(box.Tmp()));
}

// With three workers each package has one to itself, so the two that hang cannot hold up fine.opf,
// which has no script line and must be published.
TEST(PublishTimeout, HangingCompilersAreEndedAndFailWithTheirOwnStatus) {
    CliSandbox box;
    // One ends on TERM, the other ignores it and must be killed.
    box.Script("/slow.opf\tsleep 60000\n/deaf.opf\tignoreterm;sleep 60000\n");
    for (const char* n : {"slow.opf", "deaf.opf", "fine.opf"})
        box.Book(n);
    const std::string json = box.Dir() / "run.json";
    const auto r =
        box.Run({"--tool-folder", box.Tool(), "-j", "3", "--timeout", "0.5", "--json", json, "."});
    // Running into the time limit is an ordinary failure of the package, so the run ends with 1
    // and not with the 130 of a stopped run.
    EXPECT_EQ(r.status, 1) << r.err;
    // The sentence repeats the limit as it was given, 0.5. Both packages must get the same text,
    // whether their compiler went at the first request or had to be killed.
    const std::string expected = "[ERROR_TIMEOUT]\r\nThe compiler was ended because it ran longer "
                                 "than the 0.5 seconds allowed for one package.\r\n";
    const auto logs = box.FailureLogs();
    // An assertion, not an expectation: at() below throws for a missing name, which would hide how
    // many logs there really were.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs.at("slow.err"), expected);
    EXPECT_EQ(logs.at("deaf.err"), expected);
    const std::string report = box.Dir().Read("run.json");
    EXPECT_EQ(Count(report, "\"status\": \"[ERROR_TIMEOUT]\""), 2u) << report;
    EXPECT_NE(report.find("\"path\": \"" + box.Books() + "fine.opf\", \"outcome\": \"published\""),
              std::string::npos);
    EXPECT_TRUE(Empty(box.Tmp()));
}

// Runs the same queue with one worker and then with two, and requires the same exit status, the
// same failure logs and the same report apart from its times. The serial run is checked in detail
// first, so the comparison cannot pass on two equally wrong results.
TEST(PublishParallel, TwoWorkersGiveWhatOneGivesWithTheFakeCompiler) {
    CliSandbox box;
    // Two packages share the log name "same"; the first is slow, so with two workers it
    // ends last, yet it keeps the name and the later package gets its folder's name added,
    // as in a serial run.
    box.Script("/a/same.opf\tsleep 400;fail [ERROR_A]\\r\\nfirst\\r\\n\n"
               "/b/same.opf\tfail [ERROR_B]\\nsecond\n"
               "/nolog.opf\tnolog\n"
               "/empty.opf\tempty\n"
               "/exit.opf\tfail [ERROR_X];exit 3\n");
    // Five of the eight packages have a script line and fail. The three ok packages have none and
    // are published.
    for (const char* n : {"a/same.opf", "b/same.opf", "ok1.opf", "nolog.opf", "empty.opf",
                          "exit.opf", "ok2.opf", "ok3.opf"})
        box.Book(n);
    const std::string json = box.Dir() / "run.json";
    // What one run leaves behind. It is copied out after each run because the next one writes to
    // the same report and the same log folder.
    struct Outcome {
        int status;
        std::map<std::string, std::string> logs;
        std::string report;
    };
    std::vector<Outcome> outcomes;
    for (const char* jobs : {"1", "2"}) {
        // Logs left by the serial run would otherwise make up for any that the parallel run failed
        // to write.
        box.RemoveFailureLogs();
        const auto r = box.Run({"--tool-folder", box.Tool(), "-j", jobs, "--json", json, "."});
        outcomes.push_back(
            {r.status, box.FailureLogs(), WithoutSeconds(box.Dir().Read("run.json"))});
    }
    EXPECT_EQ(outcomes[0].status, 1);
    EXPECT_EQ(outcomes[1].status, 1);
    EXPECT_EQ(outcomes[0].logs.at("same.err"), "[ERROR_A]\r\nfirst\r\n");
    // The script ends its first line with a bare line feed and its last with nothing. The kept log
    // has CR LF after both, so line ends are made uniform and a missing last one is added.
    EXPECT_EQ(outcomes[0].logs.at("same (b).err"), "[ERROR_B]\r\nsecond\r\n");
    EXPECT_EQ(outcomes[0].logs.size(), 5u); // same, same (b), nolog, empty, exit
    // Our own sentences name the tool folder the user gave, not a worker's passing copy.
    EXPECT_EQ(outcomes[0].logs.at("empty.err"), "[ERROR_EMPTY_STATUS_LOG]\r\nThe compiler left "
                                                "the status log " +
                                                    box.Tool() + "Pagrin.log empty.\r\n");
    EXPECT_EQ(outcomes[0].logs.at("nolog.err"),
              "[ERROR_NO_STATUS_LOG]\r\nThe compiler ended with exit code 0 and left no status "
              "log in " +
                  box.Tool() + ".\r\n");
    EXPECT_EQ(outcomes[1].logs, outcomes[0].logs);
    EXPECT_EQ(outcomes[1].report, outcomes[0].report);
    // Eight packages in each of two runs. A package compiled twice or skipped would show here even
    // if the reports agreed.
    EXPECT_EQ(box.Compiled().size(), 16u);
}

// The same comparison with the real compiler, which also lets the finished books be compared byte
// for byte. It needs the corpus and is skipped without it.
TEST(PublishParallel, TwoWorkersGiveWhatOneGivesWithPagrin) {
    const fs::path corpus = fs::path(CORPUS_DIR) / "standardebooks";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    // Takes whichever book the directory iterator gives first. That order is unspecified, so the
    // test may rely only on what it checks for itself, such as the two tags it looks for below.
    const fs::path book = fs::directory_iterator(corpus)->path() / "src/epub";
    CliSandbox box;
    const std::string tool = box.Dir().MakeDir("pagrin");
    fs::copy_file(PAGRIN_PATH, tool + "Pagrin.exe");
    // Two good copies and two broken ones; all are content.opf, so the failures share a log
    // name, and each keeps a log of its own.
    for (const char* n : {"b1", "b2", "b3", "b4"})
        fs::copy(book, box.Books() + n, fs::copy_options::recursive);
    for (const char* n : {"b3", "b4"}) {
        const std::string opf = box.Dir().Read(std::string("books/") + n + "/content.opf");
        // Only the first opening tag is replaced: "<spine" becomes "<broken" while "</spine>"
        // stays, so the XML is no longer well formed. b3 and b4 are cut at different tags so that
        // their logs differ and a mix-up between the two would be noticed.
        const std::string cut = n == std::string("b3") ? "<dc:title" : "<spine";
        const auto at = opf.find(cut);
        // Without the tag, at would be npos and the substr below would throw.
        ASSERT_NE(at, std::string::npos);
        box.Dir().Write(std::string("books/") + n + "/content.opf",
                        opf.substr(0, at) + "<broken" + opf.substr(at + cut.size()));
    }
    const std::string json = box.Dir() / "run.json";
    std::vector<std::map<std::string, std::string>> books, logs;
    std::vector<std::string> reports;
    for (const char* jobs : {"1", "2"}) {
        // Logs and books of the previous pass are both cleared, so whatever is found after the run
        // was written by it. On the first pass there is nothing to delete, and fs::remove accepts
        // a missing file.
        box.RemoveFailureLogs();
        for (const char* n : {"b1", "b2", "b3", "b4"})
            fs::remove(box.Books() + n + "/content.epub");
        const auto r = box.Run({"--tool-folder", tool, "-j", jobs, "--json", json, "."});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // Only books that exist get an entry, so the size of the map is the number of packages
        // published, and a missing book makes the two maps differ.
        std::map<std::string, std::string> written;
        for (const char* n : {"b1", "b2", "b3", "b4"})
            if (fs::exists(box.Books() + n + "/content.epub"))
                written[n] = box.Dir().Read(std::string("books/") + n + "/content.epub");
        books.push_back(written);
        logs.push_back(box.FailureLogs());
        reports.push_back(WithoutSeconds(box.Dir().Read("run.json")));
    }
    EXPECT_EQ(books[0].size(), 2u);
    // Compares names and full contents, so the number of workers may not change a single byte of a
    // book.
    EXPECT_EQ(books[1], books[0]);
    ASSERT_EQ(logs[0].size(), 2u);
    // b1 and b2 succeed and claim no log name. b3 is therefore the first failure in queue order
    // and gets the plain name, and b4 gets its folder's name added.
    EXPECT_TRUE(logs[0].at("content.err").starts_with("[ERROR_")) << logs[0].at("content.err");
    EXPECT_TRUE(logs[0].at("content (b4).err").starts_with("[ERROR_"));
    // Equal texts would mean that one package's log had been stored under both names.
    EXPECT_NE(logs[0].at("content.err"), logs[0].at("content (b4).err"));
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(Count(reports[0], "\"outcome\": \"published\""), 2u) << reports[0];
}

TEST(PublishShards, ThreeShardsAtOnceCompileEveryPackageExactlyOnce) {
    CliSandbox box;
    // Holds the full paths that Book returns, the same form in which the fake compiler's calls are
    // listed, so the two lists can be compared directly.
    std::vector<std::string> queue;
    for (int i = 0; i < 11; ++i)
        queue.push_back(box.Book("s" + std::to_string(i) + ".opf"));
    std::sort(queue.begin(), queue.end());
    // All three are started before the first Wait, so that they really run side by side. Each has
    // an output name of its own, or their outputs would mix.
    std::vector<pid_t> pids;
    for (int k = 1; k <= 3; ++k)
        pids.push_back(box.Start(
            {"--tool-folder", box.Tool(), "-j", "2", "--shard", std::to_string(k) + "/3", "."}, "",
            "shard" + std::to_string(k)));
    size_t published = 0;
    for (int k = 1; k <= 3; ++k) {
        const auto r = box.Wait(pids[static_cast<size_t>(k - 1)], "shard" + std::to_string(k));
        EXPECT_EQ(r.status, 0) << r.err;
        // The slash belongs to the absolute path after the word, so this counts the line printed
        // for each package and not the summary, where a comma follows "published".
        published += Count(r.out, "published /");
    }
    std::vector<std::string> compiled = box.Compiled();
    std::sort(compiled.begin(), compiled.end());
    // Comparing sorted lists catches both errors at once: a package in no shard is missing, and a
    // package in two shards appears twice.
    EXPECT_EQ(compiled, queue);
    EXPECT_EQ(published, queue.size());
}

// A locale of its own for the test (LOCPATH), whose collation sorts punctuation and case
// unlike the C locale; empty when localedef cannot make one.
std::string MakeLocale(const TempDir& dir) {
    // Because the output name contains a slash, localedef writes the locale to that path and
    // leaves the system's own locales alone.
    const std::string command =
        "localedef -i en_US -f UTF-8 " + (dir / "locales/en_US.UTF-8") + " >/dev/null 2>&1";
    // The parent folder must be there before the command runs.
    fs::create_directories(dir / "locales");
    // A missing localedef also gives a status other than 0, so the caller sees the empty string
    // and skips its test.
    return std::system(command.c_str()) == 0 ? dir / "locales" : "";
}

// A package's shard must depend on the package alone, not on its place in the sorted queue. Each
// shard therefore runs under a different locale, and a package is added between the first and the
// second shard. Either would move packages between shards if positions decided.
TEST(PublishShards, MixedLocalesAndAPackageAddedMidwayStillCompileEachPackageOnce) {
    CliSandbox box;
    // Declared for the whole test because every run below finds its locale in this folder through
    // LOCPATH.
    TempDir localeDir;
    const std::string locpath = MakeLocale(localeDir);
    if (locpath.empty())
        GTEST_SKIP() << "localedef cannot make en_US.UTF-8 (Debian's locales package)";
    std::vector<std::string> queue;
    for (const std::string stem : {"a-c", "a_b", "ab", "Ab2", "a.d", "b-a", "ba", "B_c", "c",  "-c",
                                   "_d",  "d e", "De", "e#1", "e1",  "E-2", "f",  "F.f", "g~", "G"})
        queue.push_back(box.Book(stem + "/content.opf"));
    const std::vector<std::string> locales = {"C", "en_US.UTF-8", "C.UTF-8"};
    // Runs shard k of 3 under its own locale and returns what it printed: shard 1 under C, shard 2
    // under en_US.UTF-8, shard 3 under C.UTF-8. The environment set here stays in the sandbox
    // until the next assignment.
    const auto run = [&](int k, bool dryRun) {
        box.extraEnv = {"LOCPATH=" + locpath, "LC_ALL=" + locales[static_cast<size_t>(k - 1)]};
        std::vector<std::string> args{"--tool-folder",          box.Tool(), "-j", "2", "--shard",
                                      std::to_string(k) + "/3", box.Books()};
        if (dryRun)
            args.insert(args.begin(), "--dry-run");
        const auto r = box.Run(args);
        // An ASSERT macro cannot stand here, because it returns without a value and this lambda
        // returns the output.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    // The two collations differ on this queue, so positions would split it differently.
    box.extraEnv = {"LOCPATH=" + locpath, "LC_ALL=C"};
    const auto c = box.Run({"--dry-run", "--tool-folder", box.Tool(), box.Books()});
    box.extraEnv = {"LOCPATH=" + locpath, "LC_ALL=en_US.UTF-8"};
    const auto us = box.Run({"--dry-run", "--tool-folder", box.Tool(), box.Books()});
    // Guards the test itself: if both locales listed the queue in the same order, the runs below
    // would pass even with a split by position.
    ASSERT_NE(c.out, us.out);

    // The slices as they are before anything is compiled or added, for comparison with the later
    // ones.
    std::vector<std::string> before;
    for (int k = 1; k <= 3; ++k)
        before.push_back(run(k, true));
    // Shard 1 runs, a package arrives (one that falls to a later shard), shards 2 and 3 run.
    run(1, false);
    // Tries late0, late1 and so on until the hash puts one in shard 3. That shard runs last, so it
    // must still pick up the new package, while the slice of shard 2 must not change at all.
    std::string added;
    for (int i = 0; added.empty(); ++i)
        if (ShardOfKey("late" + std::to_string(i) + "/content.opf", 3) == 3)
            added = box.Book("late" + std::to_string(i) + "/content.opf");
    queue.push_back(added);
    for (int k = 2; k <= 3; ++k) {
        std::string after = run(k, true);
        // The new package is the one difference allowed, and only in shard 3. Its line is taken
        // out together with the line end, hence the + 1, and the rest must equal the earlier
        // slice.
        if (k == 3) {
            const auto at = after.find(added + "\n");
            ASSERT_NE(at, std::string::npos) << after;
            after.erase(at, added.size() + 1);
        }
        // Each slice printed under its own locale and order holds the same packages as before.
        auto a = Lines(after);
        auto b = Lines(before[static_cast<size_t>(k - 1)]);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << k;
        // The real run comes after the slices were compared. The dry runs must leave no trace in
        // the compiler's list, or packages would appear there more than once.
        run(k, false);
    }
    std::vector<std::string> compiled = box.Compiled();
    std::sort(compiled.begin(), compiled.end());
    std::sort(queue.begin(), queue.end());
    EXPECT_EQ(compiled, queue);
}

// Follows the compiler's list of calls through four runs. It grows by 4 because nothing has a
// record yet, by 3 for the two edited packages and the failed one, by 4 without --changed and by 1
// for the failed one: 4, 7, 11, 12.
TEST(PublishChanged, OnlyPackagesWhoseInputsChangedOrThatFailedAreCompiledAgain) {
    CliSandbox box;
    box.Script("/bad/\tfail [ERROR_X]\n*\tbook\n");
    for (const char* n : {"a", "b", "c", "bad"}) {
        box.Book(std::string(n) + "/content.opf");
        box.Dir().Write(std::string("books/") + n + "/style.css", "p {}");
    }
    // Inputs edited the moment before a compile get no record (see core/change_record.h).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string json = box.Dir() / "run.json";
    // The same arguments serve three of the four runs, so the differences between those come from
    // the files and records alone.
    const std::vector<std::string> args{"--tool-folder", box.Tool(), "-j", "2",
                                        "--changed",     "--json",   json, "."};
    const auto first = box.Run(args);
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_EQ(box.Compiled().size(), 4u);
    EXPECT_NE(first.out.find("3 published, 1 failed, 0 up to date in "), std::string::npos)
        << first.out;

    // A stylesheet touched, a picture the package does not list: both compile again; the
    // failed package has no record and compiles again too.
    box.Dir().Write("books/a/style.css", "p {}");
    // The stylesheet above was rewritten with the same text, so a new file time alone is enough to
    // compile a package again. Here a new file in the package's folder is enough too.
    box.Dir().Write("books/b/images/new.png", "png");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto second = box.Run(args);
    EXPECT_EQ(second.status, 1) << second.err;
    const std::vector<std::string> all = box.Compiled();
    // The list of calls carries on over all runs. The first four belong to the first run and are
    // left out, and the rest is sorted because two workers may call in either order.
    std::vector<std::string> again(all.begin() + 4, all.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<std::string>{box.Books() + "a/content.opf",
                                               box.Books() + "b/content.opf",
                                               box.Books() + "bad/content.opf"}));
    EXPECT_NE(second.out.find("up to date " + box.Books() + "c/content.opf\n"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("2 published, 1 failed, 1 up to date in "), std::string::npos)
        << second.out;
    const std::string report = box.Dir().Read("run.json");
    EXPECT_NE(report.find("\"published\": 2, \"failed\": 1, \"not_read\": 0, \"up_to_date\": 1,"),
              std::string::npos)
        << report;
    EXPECT_NE(
        report.find("{\"path\": \"" + box.Books() + "c/content.opf\", \"outcome\": \"up to date\""),
        std::string::npos)
        << report;
    // Without --changed every package compiles, and the records stay for the next run.
    EXPECT_EQ(box.Run({"--tool-folder", box.Tool(), "."}).status, 1);
    EXPECT_EQ(box.Compiled().size(), 11u);
    EXPECT_EQ(box.Run(args).status, 1);
    // a, b and c are up to date although the run before this one did not use --changed, so that
    // run left their records valid.
    EXPECT_EQ(box.Compiled().size(), 12u) << "only the failed package";
}

TEST(PublishReport, ARunningRunsReportSaysSoAndAFinishedOneReplacesIt) {
    CliSandbox box;
    box.Script("/slow.opf\tsleep 60000\n");
    box.Book("a.opf");
    box.Book("slow.opf");
    const std::string json = box.Dir() / "run.json";
    // Text that is no report at all, so finding the running state below shows that the run
    // replaced the file at its start and not only at its end.
    box.Dir().Write("run.json", "an old report");
    const pid_t pid = box.Start({"--tool-folder", box.Tool(), "-j", "2", "--json", json, "."});
    // From here on slow.opf hangs, so the run cannot finish and the report can be read in its
    // running state.
    box.AwaitCalls(2);
    const std::string running = box.Dir().Read("run.json");
    EXPECT_NE(running.find("\"state\": \"running\""), std::string::npos) << running;
    // Both compilers have been called by now, yet the report still counts both packages as not
    // started: the running state does not follow the single packages.
    EXPECT_NE(running.find("\"not_started\": 2"), std::string::npos) << running;
    // Killed outright, the run leaves its report as it was: running, never finished.
    kill(-pid, SIGKILL);
    // Collects the killed process, so that nothing can still write to the report when it is read
    // again.
    box.Wait(pid);
    EXPECT_EQ(box.Dir().Read("run.json"), running);
    // An empty script takes away the sleep, so slow.opf is published like any other package.
    box.Script("");
    const auto r = box.Run({"--tool-folder", box.Tool(), "--json", json, "."});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string finished = box.Dir().Read("run.json");
    EXPECT_NE(finished.find("\"state\": \"finished\""), std::string::npos) << finished;
    EXPECT_NE(finished.find("\"published\": 2,"), std::string::npos) << finished;
}

// A folder of the archive that cannot be read is a failure of the run, named with its reason,
// and what could be read is published all the same; a dry run names it too.
TEST(PublishNotRead, AnUnreadableFolderFailsTheRunAndIsReported) {
    // Root may read a folder whatever its mode, so the chmod below would lock nothing for root.
    RUN_AS_NOBODY_WHEN_ROOT();
    CliSandbox box;
    box.Book("a/content.opf");
    box.Book("locked/content.opf");
    const std::string locked = box.Books() + "locked/";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const std::string json = box.Dir() / "run.json";
    const auto r = box.Run({"--tool-folder", box.Tool(), "--json", json, "."});
    const auto dry = box.Run({"--tool-folder", box.Tool(), "--dry-run", "."});
    // Access is given back before the first check and on every path, so that the sandbox can be
    // deleted afterwards.
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "folvane-publish: cannot read " + locked + ": Permission denied\n");
    EXPECT_NE(r.out.find("\n1 published, 0 failed, 1 not read in "), std::string::npos) << r.out;
    EXPECT_EQ(box.Compiled(), (std::vector<std::string>{box.Books() + "a/content.opf"}));
    const std::string report = box.Dir().Read("run.json");
    EXPECT_NE(report.find("\"format\": 2,"), std::string::npos) << report;
    EXPECT_NE(report.find("\"published\": 1, \"failed\": 0, \"not_read\": 1,"), std::string::npos)
        << report;
    // The folder gets a record of its own, marked by the slash at the end of its path. Nothing was
    // compiled for it, so it has no status, no log and no time, and it alone carries a reason.
    EXPECT_NE(report.find("{\"path\": \"" + locked +
                          "\", \"outcome\": \"not read\", \"status\": null, \"failure_log\": "
                          "null, \"seconds\": 0.000, \"reason\": \"Permission denied\"}"),
              std::string::npos)
        << report;
    EXPECT_EQ(dry.status, 1);
    // The list of packages goes to standard output and the complaint to the error output, so a
    // script can read the list undisturbed.
    EXPECT_EQ(dry.out, box.Books() + "a/content.opf\n");
    EXPECT_EQ(dry.err, r.err);
    // A merge counts it as what it is: not everything was published.
    const auto merged = box.Run({"--merge-reports", box.Dir() / "all.json", json});
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.out, "1 published, 0 failed, 1 not read, 0 up to date, 0 stopped, 0 not "
                          "started in 1 report\n");
}

// Seven packages are spread over three shards by hash. The test does not depend on which shard
// gets which, only on the sums over all of them.
TEST(PublishReport, MergedReportsGiveTheSummaryOverAllShards) {
    CliSandbox box;
    box.Script("/bad\tfail [ERROR_X]\n");
    for (int i = 0; i < 6; ++i)
        box.Book("p" + std::to_string(i) + "/content.opf");
    box.Book("bad/content.opf");
    std::vector<std::string> reports;
    for (int k = 1; k <= 3; ++k) {
        reports.push_back(box.Dir() / ("shard-" + std::to_string(k) + ".json"));
        // The exit status is not checked, because it is 1 only for the shard that happens to get
        // the bad package.
        box.Run({"--tool-folder", box.Tool(), "--shard", std::to_string(k) + "/3", "--json",
                 reports.back(), "."});
    }
    std::vector<std::string> args{"--merge-reports", box.Dir() / "all.json"};
    args.insert(args.end(), reports.begin(), reports.end());
    const auto r = box.Run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    // The "not read" count appears only when there is something to count: it is absent here, but
    // stands in the merge of the run with the locked folder.
    EXPECT_EQ(r.out,
              "6 published, 1 failed, 0 up to date, 0 stopped, 0 not started in 3 reports\n");
    const std::string all = box.Dir().Read("all.json");
    EXPECT_EQ(Count(all, "\"path\": "), 7u) << all;
    // One more than the three reports merged: the new report has a state of its own beside theirs.
    EXPECT_EQ(Count(all, "\"state\": \"finished\""), 4u) << all;
    // A report that is not there, or not a report, is an error of its own.
    EXPECT_EQ(box.Run({"--merge-reports", box.Dir() / "x.json", box.Dir() / "none.json"}).status,
              2);
    EXPECT_EQ(box.Run({"--merge-reports", box.Dir() / "x.json"}).err,
              "folvane-publish: --merge-reports needs the reports to merge\n");
}

// Checks how log names are made and how line ends are stored. The first .opf in the name, in any
// case, is cut out and .err is added: a.OPFX.opf loses .OPF, becomes aX.opf and is kept as
// aX.opf.err.
TEST(PublishFailureLogs, TheWindowListsWhatTheCommandKept) {
    CliSandbox box;
    box.Script("/lf.opf\tfail [ERROR_A]\\nlf only\\n\n"
               "/Notes.opf.opf\tfail [ERROR_B]\\rcr only\n"
               "/a.OPFX.opf\tfail [error_none]\\r\\n\n"
               "/gone.opf\tnolog\n");
    for (const char* n : {"lf.opf", "Notes.opf.opf", "a.OPFX.opf", "gone.opf", "good.opf"})
        box.Book(n);
    // A log kept earlier under another spelling is replaced where it is, not doubled.
    box.Dir().Write("app/LF.ERR", "[ERROR_OLD]\r\n");
    const auto r = box.Run({"--tool-folder", box.Tool(), "."});
    EXPECT_EQ(r.status, 1);
    QuietHost host;
    std::vector<std::string> names, files;
    for (const ErrorLogEntry& e : ListErrorLogFiles(FolderPath(box.App()), host)) {
        names.push_back(e.name);
        files.push_back(e.fileName);
    }
    // The listing's order is not what is tested here, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LF", "Notes.opf", "aX.opf", "gone"}));
    // The log for lf.opf went into the file that was already there, under its old spelling, with
    // the old status gone.
    EXPECT_EQ(box.Dir().Read("app/LF.ERR"), "[ERROR_A]\r\nlf only\r\n");
    EXPECT_EQ(box.Dir().Read("app/Notes.opf.err"), "[ERROR_B]\r\ncr only\r\n");
    // The status is compared with its case: [ERROR_NONE] means published, but [error_none] is a
    // failure and its log is kept.
    EXPECT_EQ(box.Dir().Read("app/aX.opf.err"), "[error_none]\r\n");
    EXPECT_TRUE(box.Dir().Read("app/gone.err").starts_with("[ERROR_NO_STATUS_LOG]\r\n"));
    EXPECT_TRUE(host.messages.empty());
}

// Packages of one run that share a log name each keep their own failure log: the first in
// queue order keeps the name, the next get their folder's name added, whatever order the
// workers finished in; the report names each one's own log, and the window lists them all.
TEST(PublishFailureLogs, PackagesSharingALogNameKeepALogEach) {
    CliSandbox box;
    // The pattern /b/ also occurs in c/b/Content.opf, so the longer /c/b/ line has to stand before
    // it for that package to fail with [ERROR_C]. The sleep makes the first package finish last
    // when there are three workers.
    box.Script("/a/\tsleep 300;fail [ERROR_A]\n/c/b/\tfail [ERROR_C]\n/b/\tfail [ERROR_B]\n"
               "/d/\tfail [ERROR_D]\n");
    for (const char* n : {"a/content.opf", "b/content.opf", "c/b/Content.opf", "d/CONTENT.opf"})
        box.Book(n);
    // A log from an earlier run does not count as a taken name: the first package of this run
    // replaces it and still gets content.err.
    box.Dir().Write("app/content.err", "[ERROR_OLD]\r\n");
    const std::string json = box.Dir() / "run.json";
    for (const char* jobs : {"1", "3"}) {
        const auto r = box.Run({"--tool-folder", box.Tool(), "-j", jobs, "--json", json, "."});
        EXPECT_EQ(r.status, 1) << r.err;
        // Names that differ only in case count as the same. The package in c/b would get "Content
        // (b).err", which clashes with "content (b).err", so a number is added and it becomes
        // "Content (b 2).err". The logs are not cleared between the passes, so the second must
        // reuse these four names.
        EXPECT_EQ(box.FailureLogs(),
                  (std::map<std::string, std::string>{{"content.err", "[ERROR_A]\r\n"},
                                                      {"content (b).err", "[ERROR_B]\r\n"},
                                                      {"Content (b 2).err", "[ERROR_C]\r\n"},
                                                      {"CONTENT (d).err", "[ERROR_D]\r\n"}}))
            << "-j " << jobs;
        const std::string report = box.Dir().Read("run.json");
        for (const auto& [book, log] : std::vector<std::pair<std::string, std::string>>{
                 {"a/content.opf", "content.err"},
                 {"b/content.opf", "content (b).err"},
                 {"c/b/Content.opf", "Content (b 2).err"},
                 {"d/CONTENT.opf", "CONTENT (d).err"}}) {
            // Builds the start of the package's record up to its log. The status letter comes from
            // the first letter of the path: c/b/Content.opf gives [ERROR_C], as the script sets
            // it.
            std::string record = box.Books();
            record += book;
            record += "\", \"outcome\": \"failed\", \"status\": \"[ERROR_";
            record += static_cast<char>(std::toupper(book[0]));
            record += "]\", \"failure_log\": \"";
            record += box.App();
            record += log;
            record += "\"";
            EXPECT_NE(report.find(record), std::string::npos) << book << "\n" << report;
        }
    }
    QuietHost host;
    EXPECT_EQ(ListErrorLogFiles(FolderPath(box.App()), host).size(), 4u);
}

// The compiler's own words are the reason of a compile that left no status log, and what
// it says on its error output reaches the user once per compile.
TEST(PublishFailureLogs, ACompilerWithoutAStatusLogGivesItsOwnReason) {
    CliSandbox box;
    box.Script("/a.opf\tnolog;exit 11;say Pagrin.exe: cannot write /w/Pagrin.log: No space left "
               "on device\\n\n");
    box.Book("a.opf");
    const auto r = box.Run({"--tool-folder", box.Tool(), "a.opf"});
    EXPECT_EQ(r.status, 1);
    // The whole error output is compared, so a message printed twice would fail here.
    EXPECT_EQ(r.err, "folvane-publish: Pagrin.exe: cannot write /w/Pagrin.log: No space left on "
                     "device\n");
    // The compiler's words are added after our own sentence, with the line ends of a log. Indexing
    // with a missing name gives an empty string, so a log that was not written shows up as a plain
    // mismatch.
    EXPECT_EQ(box.FailureLogs()["a.err"],
              "[ERROR_NO_STATUS_LOG]\r\nThe compiler ended with exit code 11 and left no status "
              "log in " +
                  box.Tool() +
                  ".\r\nPagrin.exe: cannot write /w/Pagrin.log: No space left on device\r\n");
}

// A run that cannot set up its workers after its report said "running" leaves the report
// stopped, with the reason, and exits as a setup error.
TEST(PublishReport, ASetupFailureLeavesNoRunningReport) {
    CliSandbox box;
    box.Book("a.opf");
    // The workers' private tool folders are made under TMPDIR, so a folder that does not exist
    // makes the setup fail before any compile.
    box.extraEnv = {"TMPDIR=" + box.Dir() / "no-such-folder"};
    const std::string json = box.Dir() / "run.json";
    const auto r = box.Run({"--tool-folder", box.Tool(), "--json", json, "a.opf"});
    // 2 stands for a run that could not be set up, as opposed to 1 for a run in which packages
    // failed.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("folvane-publish: cannot ")) << r.err;
    EXPECT_NE(r.err.find(": No such file or directory\n"), std::string::npos) << r.err;
    const std::string report = box.Dir().Read("run.json");
    // Cuts the bare reason out of the error line. "folvane-publish: " is 17 characters long and
    // the line end is one more, hence 18 off the length. The report must give the same words,
    // quoted as JSON.
    const std::string reason = r.err.substr(17, r.err.size() - 18);
    EXPECT_NE(report.find("\"state\": \"stopped\",\n\"reason\": " + JsonString(reason) + ",\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"not_started\": 1,"), std::string::npos) << report;
    EXPECT_TRUE(box.Compiled().empty());
}

TEST(PublishFailureLogs, AStoreThatCannotBeWrittenStopsTheRunAndNamesTheFile) {
    CliSandbox box;
    // The package after the failure takes long enough for the error to stop the run before
    // the worker could take the last one, even when it took this one first.
    box.Script("/bad.opf\tfail [ERROR_X]\n/c.opf\tsleep 500\n");
    for (const char* n : {"a.opf", "bad.opf", "c.opf", "d.opf"})
        box.Book(n);
    // A folder where the log would go: the store takes no file of that name (root or not).
    std::filesystem::create_directories(box.App() + "bad.err");
    const std::string json = box.Dir() / "run.json";
    const auto r = box.Run({"--tool-folder", box.Tool(), "-j", "1", "--json", json, "."});
    EXPECT_EQ(r.status, 1);
    // The whole output again: the error is named once, with the file and the system's reason.
    EXPECT_EQ(r.err,
              "folvane-publish: Cannot create file " + box.App() + "bad.err: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(box.App() + "bad.err"));
    // Lists everything beside the program, so that a temporary file left by the failed write would
    // be found under any name. Only the blocking folder and the program itself may remain.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(box.App()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bad.err", "folvane-publish"}))
        << "no half-written log either";
    const std::string report = box.Dir().Read("run.json");
    // The package keeps its outcome and status although its log could not be stored, and the null
    // says that there is no log to open.
    EXPECT_NE(report.find("\"path\": \"" + box.Books() +
                          "bad.opf\", \"outcome\": \"failed\", \"status\": \"[ERROR_X]\", "
                          "\"failure_log\": null"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"path\": \"" + box.Books() + "d.opf\", \"outcome\": \"not started\""),
              std::string::npos)
        << report;
    // c.opf may have been taken before the error was seen; nothing after it is started.
    const auto compiled = box.Compiled();
    // Needed before the two entries are read by index. With one worker the calls come in queue
    // order, so a.opf and bad.opf are the first two.
    ASSERT_GE(compiled.size(), 2u);
    EXPECT_EQ(compiled[0], box.Books() + "a.opf");
    EXPECT_EQ(compiled[1], box.Books() + "bad.opf");
    EXPECT_EQ(std::count(compiled.begin(), compiled.end(), box.Books() + "d.opf"), 0);
}

TEST(PublishFailureLogs, AnInstalledCopyKeepsThemWhereTheWindowLooks) {
    RUN_AS_NOBODY_WHEN_ROOT();
    CliSandbox box;
    // An installed copy: the compiler beside the program, a folder the user cannot write.
    std::filesystem::copy_file(FAKE_COMPILER_PATH, box.App() + "Pagrin.exe");
    const std::string home = box.Dir().MakeDir("home");
    const std::string data = box.Dir().MakeDir("data");
    box.extraEnv = {"HOME=" + home, "XDG_CONFIG_HOME=" + box.Dir().MakeDir("config"),
                    "XDG_DATA_HOME=" + data};
    // The per-user tool folder holds the script the fake compiler reads beside itself.
    box.Dir().Write("data/folvane/tool/script.txt", "/bad.opf\tfail [ERROR_BAD]\n");
    for (const char* n : {"bad.opf", "good.opf"})
        box.Book(n);
    // Takes away the right to write, which is what sends the logs to the user's data folder. Root
    // could write here all the same, which is why the test does not run as root.
    chmod(box.App().c_str(), 0555);
    const auto r = box.Run({"-j", "2", "."});
    chmod(box.App().c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(box.FailureLogs().empty()) << "nothing beside the installed program";
    EXPECT_EQ(box.Dir().Read("data/folvane/bad.err"), "[ERROR_BAD]\r\n");
    EXPECT_NE(r.out.find("Failure logs are in " + data + "folvane/"), std::string::npos) << r.out;
    // The window decides the same folders from the same environment, and lists the log.
    AppPathsInput input;
    input.programFolder = box.App();
    // Given as a fact and not looked up, because the folder is writable again by now.
    input.programFolderWritable = false;
    input.home = home;
    input.xdgDataHome = data;
    QuietHost host;
    const auto logs = ListErrorLogFiles(FolderPath(DecideAppPaths(input).logFolder), host);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].name, "bad");
}

TEST(PublishAccessibility, FindingsAreReportedAndTheCompilersSettingsFailPackagesOnEveryWorker) {
    CliSandbox box;
    // The parts of such a line become the fields of a finding: bare.opf is the file, (2) the line,
    // the word before the brackets the severity, the bracketed name the id and the rest the
    // message. Without a number in parentheses, as in the font line below, the line is null.
    const std::string warning = "bare.opf(2): warning [accessibility-summary]: no summary";
    const std::string error = "bare.opf(2): error [accessibility-summary]: no summary";
    // A finding of another family, which only the full list of problems carries.
    const std::string other = "bare.opf: warning [css-font-face]: odd";
    // As the compiler does: warnings by default, an accessibility failure with its settings.
    box.Script("/bare\tfail [ERROR_NONE]\\r\\n" + warning + "\\r\\n" + other +
               "\\r\\n;ini [ERROR_ACCESSIBILITY]\\r\\n" + error + "\\r\\n\n");
    for (const char* n : {"bare1.opf", "bare2.opf", "bare3.opf", "good.opf"})
        box.Book(n);
    const std::string json = box.Dir() / "run.json";
    // Gives the start of a package's record. The caller adds the outcome and as much of what
    // follows as it wants to check.
    const auto record = [&box](const char* name, const std::string& rest) {
        return "{\"path\": \"" + box.Books() + name + "\", \"outcome\": " + rest;
    };

    auto r = box.Run({"--tool-folder", box.Tool(), "-j", "3", "--json", json, "."});
    // Warnings do not fail a package: the fake compiler's fail action writes [ERROR_NONE] here,
    // and that status counts as published.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string report = WithoutSeconds(box.Dir().Read("run.json"));
    for (const char* n : {"bare1.opf", "bare2.opf", "bare3.opf"})
        EXPECT_NE(report.find(record(n, "\"published\", \"status\": \"[ERROR_NONE]\", "
                                        "\"failure_log\": null, \"seconds\": T, "
                                        "\"accessibility\": [{\"id\": \"accessibility-summary\", "
                                        "\"severity\": \"warning\", \"file\": \"bare.opf\", "
                                        "\"line\": 2, \"message\": \"no summary\"}], "
                                        "\"problems\": [{\"id\": \"accessibility-summary\", "
                                        "\"severity\": \"warning\", \"file\": \"bare.opf\", "
                                        "\"line\": 2, \"message\": \"no summary\"}, {\"id\": "
                                        "\"css-font-face\", \"severity\": \"warning\", \"file\": "
                                        "\"bare.opf\", \"line\": null, \"message\": \"odd\"}]}")),
                  std::string::npos)
            << report;
    EXPECT_NE(report.find(record("good.opf", "\"published\", \"status\": \"[ERROR_NONE]\", "
                                             "\"failure_log\": null, \"seconds\": T, "
                                             "\"accessibility\": [], \"problems\": []}")),
              std::string::npos)
        << report;
    EXPECT_TRUE(box.FailureLogs().empty());
    // Three findings and not six: the font warning of each package is in its list of problems but
    // is not counted as an accessibility finding.
    EXPECT_TRUE(r.out.ends_with("\n3 accessibility findings in 3 packages\n")) << r.out;

    // The settings file lies in the tool folder the user named. With three workers and three bare
    // packages, a worker that compiled without these settings would publish its package and fail
    // the checks below.
    box.Dir().Write("tool/Pagrin.ini", "AccessibilityFailures=Error\n");
    r = box.Run({"--tool-folder", box.Tool(), "-j", "3", "--json", json, "."});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string kept = "[ERROR_ACCESSIBILITY]\r\n" + error + "\r\n";
    EXPECT_EQ(box.FailureLogs(),
              (std::map<std::string, std::string>{
                  {"bare1.err", kept}, {"bare2.err", kept}, {"bare3.err", kept}}));
    report = WithoutSeconds(box.Dir().Read("run.json"));
    for (const char* n : {"bare1", "bare2", "bare3"})
        EXPECT_NE(report.find(record((std::string(n) + ".opf").c_str(),
                                     "\"failed\", \"status\": \"[ERROR_ACCESSIBILITY]\", "
                                     "\"failure_log\": \"" +
                                         box.App() + n +
                                         ".err\", \"seconds\": T, \"accessibility\": [{\"id\": "
                                         "\"accessibility-summary\", \"severity\": \"error\"")),
                  std::string::npos)
            << report;
    EXPECT_NE(r.out.find("failed " + box.Books() + "bare2.opf\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("published " + box.Books() + "good.opf\n"), std::string::npos) << r.out;
}

// The same rule with the real compiler: one book lacks accessibility metadata and the other has
// it. Only the settings file may turn the first into a failure, and the second must be published
// both times.
TEST(PublishAccessibility, WithPagrinABookWithoutMetadataFailsOnlyWhenTheSettingsSaySo) {
    const fs::path corpus = fs::path(CORPUS_DIR) / "standardebooks";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;
    CliSandbox box;
    const std::string tool = box.Dir().MakeDir("pagrin");
    fs::copy_file(PAGRIN_PATH, tool + "Pagrin.exe");
    // A conforming book, and a valid one that says nothing about its accessibility.
    fs::copy(fs::directory_iterator(corpus)->path() / "src/epub", box.Books() + "full",
             fs::copy_options::recursive);
    fs::copy(fs::path(FIXTURES_DIR) / "no-accessibility", box.Books() + "bare",
             fs::copy_options::recursive);
    const std::string json = box.Dir() / "run.json";
    const std::string bare = "{\"path\": \"" + box.Books() + "bare/Bare.opf\", \"outcome\": ";
    const std::string full = "{\"path\": \"" + box.Books() + "full/content.opf\", \"outcome\": ";

    // By default both are published, and the report says what the bare one lacks.
    auto r = box.Run({"--tool-folder", tool, "-j", "2", "--json", json, "."});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(box.Books() + "bare/Bare.epub"));
    std::string report = box.Dir().Read("run.json");
    const auto bareAt = report.find(bare + "\"published\"");
    ASSERT_NE(bareAt, std::string::npos) << report;
    // A record takes up one line of the report, so the text up to the next line end belongs to
    // this package alone. Searching the whole report could find the other book's warning instead.
    const std::string bareRecord = report.substr(bareAt, report.find('\n', bareAt) - bareAt);
    EXPECT_NE(bareRecord.find("{\"id\": \"accessibility-access-mode\", \"severity\": \"warning\", "
                              "\"file\": \"" +
                              box.Books() + "bare/Bare.opf\""),
              std::string::npos)
        << bareRecord;
    EXPECT_NE(report.find(full + "\"published\""), std::string::npos) << report;
    EXPECT_TRUE(box.FailureLogs().empty());

    // With the settings file the bare book fails with its own status and a readable log.
    fs::remove(box.Books() + "bare/Bare.epub");
    // Bare.epub from the first run has just been removed, so the check that it does not exist
    // shows that the failing compile left no book behind.
    box.Dir().Write("pagrin/Pagrin.ini", "AccessibilityFailures=Error\n");
    r = box.Run({"--tool-folder", tool, "-j", "2", "--json", json, "."});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(fs::exists(box.Books() + "bare/Bare.epub"));
    report = box.Dir().Read("run.json");
    EXPECT_NE(report.find(bare +
                          "\"failed\", \"status\": \"[ERROR_ACCESSIBILITY]\", "
                          "\"failure_log\": \"" +
                          box.App() + "Bare.err\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(full + "\"published\""), std::string::npos) << report;
    const auto logs = box.FailureLogs();
    // Guards the begin() below, which must not be read from an empty map.
    ASSERT_EQ(logs.size(), 1u);
    const std::string& log = logs.begin()->second;
    EXPECT_TRUE(log.starts_with("[ERROR_ACCESSIBILITY]\r\n")) << log;
    EXPECT_NE(log.find("bare/Bare.opf"), std::string::npos) << log;
    EXPECT_NE(log.find(": error [accessibility-access-mode]: "), std::string::npos) << log;
}
