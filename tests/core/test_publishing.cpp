/*
 * Tests how paths become a queue of packages and how that queue is published, with small shell
 * scripts as the compiler. The Intake tests sort paths into packages, folders and the rest, and
 * expand folders by scanning them. The SerialRun tests drive PublishSerially through a host that
 * records each call, so the order of waiting, reporting, pausing and finishing can be compared as
 * one list. The Verdicts tests check how the end of a compile is judged, named and stored without
 * starting anything. Permission tests depend on not running as root.
 */
#include "core/publishing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/AsNobody.h"
#include "tests/support/TempDir.h"
#include "core/platform.h"
#include "temp_tree.h"

namespace {
using Strings = std::vector<std::string>;

// Of the eleven paths four are packages and two are folders. The other five are left out: the text
// file, the two relative paths, the dangling link and the name that is not there.
TEST(Intake, PackagesFoldersAndTheRestAreToldApart) {
    TempDir dir;
    const std::string a = dir.Write("My Books/a b.opf", "x");
    const std::string upper = dir.Write("My Books/LOUD.OPF", "x");
    // A hidden package is taken when it is named itself, although a folder scan passes over hidden
    // names.
    const std::string dot = dir.Write("My Books/.draft.opf", "x");
    const std::string text = dir.Write("My Books/notes.txt", "x");
    const std::string folder = dir.MakeDir("Bücher");
    const std::string opfFolder = dir.MakeDir("folder.opf");
    dir.Write("target.opf", "x");
    // A link to a package is queued under its own path, not under that of its target.
    const std::string link = dir / "link.opf";
    std::filesystem::create_symlink(dir / "target.opf", link);
    const std::string dangling = dir / "gone.opf";
    std::filesystem::create_symlink(dir / "nothing", dangling);

    const Intake items = SortOutPaths({text, a, folder, upper, "relative/x.opf", dot, opfFolder,
                                       link, dangling, dir / "no.opf", "Drives/"});
    EXPECT_EQ(items.packages, (Strings{a, upper, dot, link}));
    // A folder named like a package is a folder: its packages are queued, not itself.
    EXPECT_EQ(items.folders, (Strings{folder, opfFolder}));
    // notes.txt is first in the list but is left out, so the first item that counts is "a b.opf",
    // and the folder is the one it lies in.
    EXPECT_EQ(items.firstFolder, dir / "My Books/");
    EXPECT_EQ(items.leftOut, 5);
}

// A usable folder is returned just as it was given, a package gives its containing folder with the
// separator at the end, and items left out do not count. With nothing usable the result is empty.
TEST(Intake, FirstFolderIsWhereTheFirstUsableItemLies) {
    TempDir dir;
    const std::string folder = dir.MakeDir("f");
    const std::string pkg = dir.Write("p/x.opf", "x");
    const struct {
        Strings dropped;
        std::string first;
    } cases[] = {
        {{folder, pkg}, folder},
        {{pkg, folder}, dir / "p/"},
        {{dir / "p/readme.txt", folder}, folder},
        {{dir / "p/readme.txt"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortOutPaths(c.dropped).firstFolder, c.first);
}

// No items give an empty text, and one item takes the singular in both halves of the sentence.
TEST(Intake, LeftOutNoteCountsThem) {
    EXPECT_EQ(LeftOutNote(0), "");
    EXPECT_EQ(LeftOutNote(1), "1 dropped item ignored: not a package file or folder.");
    EXPECT_EQ(LeftOutNote(3), "3 dropped items ignored: not package files or folders.");
}
} // namespace

namespace {

// The kind comes from what the path leads to and not from its name alone: a link counts as its
// target, and a folder called shelf.opf is a folder. A relative path is settled first, so
// "b/Book.OPF" is NotAbsolute although such a file exists under the test's folder.
TEST(Intake, EveryPathHasOneMeaning) {
    TempDir dir;
    const std::string pkg = dir.Write("b/Book.OPF", "x");
    const std::string text = dir.Write("b/notes.txt", "x");
    const std::string folder = dir.MakeDir("shelf.opf");
    const std::string link = dir / "link.opf";
    std::filesystem::create_symlink(pkg, link);
    const std::string dangling = dir / "dangling.opf";
    std::filesystem::create_symlink(dir / "nothing", dangling);
    const struct {
        std::string path;
        PathKind kind;
    } cases[] = {
        {pkg, PathKind::Package},
        {link, PathKind::Package},
        {text, PathKind::NotAPackage},
        {folder, PathKind::Folder},
        {dir / "b", PathKind::Folder},
        {dir / "gone.opf", PathKind::Missing},
        {dangling, PathKind::Missing},
        {"/dev/null", PathKind::Missing}, // neither a file nor a folder
        {"b/Book.OPF", PathKind::NotAbsolute},
        {"", PathKind::NotAbsolute},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfPath(c.path), c.kind) << c.path;
}

// Records messages only. Processing window messages is left to what ScanHost itself does.
class Scan : public ScanHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

TEST(Intake, AFolderGivesItsPackagesFlatOrDeep) {
    CwdKeeper keepCwd;
    TempTree tree;
    tree.File("a.opf");
    tree.File("b.txt");
    tree.Dir("sub");
    tree.File("sub/c.OPF");
    tree.Dir(".hidden");
    tree.File(".hidden/d.opf");
    Scan host;
    EXPECT_EQ(PackagesInFolder(FolderPath(tree.Path()), false, host, nullptr).packages,
              (Strings{tree / "a.opf"}));
    Strings deep = PackagesInFolder(FolderPath(tree.Path()), true, host, nullptr).packages;
    // Folders are read in no fixed order, so the result is sorted before it is compared.
    std::sort(deep.begin(), deep.end());
    EXPECT_EQ(deep, (Strings{tree / "a.opf", tree / "sub/c.OPF"}));
    EXPECT_TRUE(host.messages.empty());
    // A folder that is not there is reported through the host's message. notRead is for things
    // that exist but refuse to be read.
    const FolderScan none = PackagesInFolder(FolderPath(tree / "none/"), true, host, nullptr);
    EXPECT_TRUE(none.packages.empty());
    EXPECT_TRUE(none.notRead.empty()) << "a folder that is not there is no folder not read";
    EXPECT_EQ(host.messages, (Strings{kDriveNotReady}));
}

// A folder or package that is there but cannot be read is never dropped silently: the scan
// names it with the system's reason, and queues what it could read.
TEST(Intake, WhatCannotBeReadIsNamedWithItsReasonAndTheRestIsQueued) {
    // Root may read folders of mode 000, which would leave notRead empty.
    RUN_AS_NOBODY_WHEN_ROOT();
    CwdKeeper keepCwd;
    // Each row locks one folder of the same tree. With "open/deeper" locked the deep scan still
    // queues open/b.opf and sub/c.opf, so one unreadable folder costs only its own packages.
    const struct {
        const char* locked; // made mode 000
        bool deep;
        Strings packages; // relative to the tree
        Strings notRead;  // relative to the tree
    } cases[] = {
        {"sub", true, {"a.opf", "open/b.opf", "open/deeper/d.opf"}, {"sub/"}},
        {"sub", false, {"a.opf"}, {}}, // a flat scan never enters a subfolder
        {"open/deeper", true, {"a.opf", "open/b.opf", "sub/c.opf"}, {"open/deeper/"}},
        {"", true, {}, {""}}, // the folder scanned itself
        {"", false, {}, {""}},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.File("a.opf");
        tree.Dir("open");
        tree.File("open/b.opf");
        tree.Dir("open/deeper");
        tree.File("open/deeper/d.opf");
        tree.Dir("sub");
        tree.File("sub/c.opf");
        const std::string locked = tree / c.locked;
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        Scan host;
        FolderScan scan = PackagesInFolder(FolderPath(tree.Path()), c.deep, host, nullptr);
        // Rights are given back before the checks, since a locked folder could not be emptied when
        // the tree is removed.
        chmod(locked.c_str(), 0755);
        std::sort(scan.packages.begin(), scan.packages.end());
        Strings packages, notRead;
        for (const std::string& p : c.packages)
            packages.push_back(tree / p);
        std::vector<UnreadPath> unread;
        // Folders are expected with their last separator, as in "sub/", together with the system's
        // text for a refused access.
        for (const std::string& p : c.notRead)
            unread.push_back({tree / p, std::strerror(EACCES)});
        EXPECT_EQ(scan.packages, packages) << c.locked << (c.deep ? " deep" : " flat");
        EXPECT_EQ(scan.notRead, unread) << c.locked << (c.deep ? " deep" : " flat");
    }
}

// A path behind a folder without rights cannot be looked at: a command line lists it as not
// read, with the reason, and goes on; a drop leaves it out.
TEST(Intake, APathThatCannotBeLookedAtIsNotReadNotMissing) {
    RUN_AS_NOBODY_WHEN_ROOT();
    TempDir dir;
    const std::string hidden = dir.Write("shut/a.opf", "x");
    const std::string open = dir.Write("open/b.opf", "x");
    // Without rights on "shut" the system will not even say whether something inside it exists.
    ASSERT_EQ(chmod((dir / "shut").c_str(), 0), 0);
    EXPECT_EQ(KindOfPath(hidden), PathKind::Unreadable);
    // No such folder was ever made, but that cannot be found out from here, so the answer is
    // Unreadable and not Missing.
    EXPECT_EQ(KindOfPath(dir / "shut/sub/"), PathKind::Unreadable);
    // Both policies are tried while the folder is still locked. Only after that are the rights
    // restored.
    const Intake cmd = SortOutPaths({hidden, open}, IntakePolicy::Refuse);
    const Intake drop = SortOutPaths({hidden, open}, IntakePolicy::Skip);
    chmod((dir / "shut").c_str(), 0755);
    // An unreadable path does not end the command line's intake: nothing is refused, and the
    // readable package after it is still queued.
    EXPECT_EQ(cmd.refused, "");
    EXPECT_EQ(cmd.packages, Strings{open});
    EXPECT_EQ(cmd.notRead, (std::vector<UnreadPath>{{hidden, std::strerror(EACCES)}}));
    EXPECT_EQ(drop.packages, Strings{open});
    EXPECT_EQ(drop.leftOut, 1);
}

// Like the note on left out items: empty for none, and the singular for exactly one.
TEST(Intake, NotReadNoteCountsThem) {
    EXPECT_EQ(NotReadNote(0), "");
    EXPECT_EQ(NotReadNote(1), "1 folder or package could not be read.");
    EXPECT_EQ(NotReadNote(4), "4 folders or packages could not be read.");
}

// A command line refuses the first path that is neither a package nor a folder, naming it as
// given; relative paths are taken from the current folder.
TEST(Intake, ACommandLineRefusesWhatADropLeavesOut) {
    CwdKeeper keepCwd;
    TempDir dir;
    const std::string pkg = dir.Write("b/x.opf", "x");
    dir.Write("b/notes.txt", "x");
    // The relative paths below are resolved against this folder.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // Sorting stops at the first refused path. With the text file second, x.opf is already queued;
    // with the missing name first, nothing is. An accepted path is stored in full with its dots
    // resolved, so "./b/../b/x.opf" gives the same entry as "b/x.opf".
    const struct {
        Strings given;
        std::string refused;
        Strings packages;
    } cases[] = {
        {{"b/x.opf"}, "", {pkg}},
        {{"b/x.opf", "b/notes.txt"}, "not a package file (.opf): b/notes.txt", {pkg}},
        {{"nothing", "b/x.opf"}, "no such file or folder: nothing", {}},
        {{"./b/../b/x.opf"}, "", {pkg}},
    };
    for (const auto& c : cases) {
        const Intake cmd = SortOutPaths(c.given, IntakePolicy::Refuse);
        EXPECT_TRUE(cmd.notRead.empty());
        EXPECT_EQ(cmd.refused, c.refused);
        EXPECT_EQ(cmd.packages, c.packages);
        const Intake drop = SortOutPaths(c.given, IntakePolicy::Skip);
        EXPECT_EQ(drop.refused, "") << "a drop refuses nothing";
        // All the paths given here are relative, so a drop leaves out each of them, the existing
        // package included.
        EXPECT_EQ(drop.leftOut, static_cast<int>(c.given.size()))
            << "a drop takes no relative path";
    }
}

// A compiler that fails every package whose path holds "bad" and publishes the rest, and
// notes each package in "calls" beside itself.
constexpr const char* kCompiler =
    "d=$(dirname \"$0\")\n"
    "echo \"$1\" >>\"$d/calls\"\n"
    "case \"$1\" in\n"
    "  *bad*) printf '[ERROR_X]\\r\\nwhy\\r\\n' >\"$d/Pagrin.log\" ;;\n"
    "  *) printf '[ERROR_NONE]\\r\\n' >\"$d/Pagrin.log\" ;;\n"
    "esac\n";

// The serial run's face, as a list of what happened.
class Face : public SerialRunHost {
public:
    std::deque<std::string> queue;
    std::string tool;
    // Used only to look for a log at the moment its failure is reported. It has to be the same
    // folder that is passed to PublishSerially.
    std::string logStore;
    std::vector<std::string> events;
    std::function<void()> onPause;
    bool cancel = false;

    // Hands out the front package without removing it. PackageDone takes it off, so a run that
    // stops in between leaves the package queued.
    bool NextPackage(std::string& package) override {
        if (queue.empty())
            return false;
        package = queue.front();
        return true;
    }
    bool CancelRequested() override { return cancel; }
    // Returns a reference to the member, so a change made by onPause is what the run sees the next
    // time it asks.
    const std::string& ToolFolder() override { return tool; }
    void WaitForCompiler(int) override { events.emplace_back("wait"); }
    void PackageFailed(const std::string& logName, const std::string& logFile) override {
        // The log is there before anything lists it.
        events.push_back("failed " + logName + " " + logFile +
                         (FileExists(logStore + logFile) ? " kept" : " missing"));
    }
    void RunStopped(const std::string& message) override { events.push_back("stop " + message); }
    void Pause() override {
        events.emplace_back("pause");
        // Runs after the event is noted and before the package is done, which is where the tests
        // cancel the run or switch the tool folder.
        if (onPause)
            onPause();
    }
    void PackageDone(const std::string& package) override {
        events.push_back("done " + ExtractFileName(package));
        queue.pop_front();
    }
};

class SerialRun : public ::testing::Test {
protected:
    CwdKeeper keepCwd;
    TempTree tool, store, books;
    Face face;

    // Queues three packages, of which the script fails the second because its path holds "bad". A
    // failure therefore has a success on either side.
    void SetUp() override {
        tool.Script("Pagrin.exe", kCompiler);
        face.tool = tool.Path();
        face.logStore = store.Path();
        for (const char* name : {"a.opf", "bad.opf", "c.opf"})
            face.queue.push_back(books.File(name, "<package/>"));
    }
    // The compiler is located anew for each call, so a test may change the tool folder before it
    // runs.
    RunEnd Run() {
        return PublishSerially(face, LocateCompiler(FolderPath(face.tool)), store.Path());
    }
};

// Each package goes through wait, pause and done, and a failure is reported between wait and
// pause. "kept" proves that the log was already in the store when the host heard of it.
TEST_F(SerialRun, GoesThroughTheQueueKeepingEachFailureLogBeforeListingIt) {
    EXPECT_EQ(Run(), RunEnd::Normal);
    EXPECT_EQ(face.events,
              (Strings{"wait", "pause", "done a.opf", "wait", "failed bad bad.err kept", "pause",
                       "done bad.opf", "wait", "pause", "done c.opf"}));
    // The stored log is the compiler's own, byte for byte, with its line ends unchanged.
    EXPECT_EQ(ReadWhole(store / "bad.err"), "[ERROR_X]\r\nwhy\r\n");
}

// The request comes during the first package's pause. That package is still finished and taken off
// the queue, and the other two stay.
TEST_F(SerialRun, ACancelTakesEffectBeforeTheNextPackage) {
    face.onPause = [&] { face.cancel = true; };
    EXPECT_EQ(Run(), RunEnd::Cancelled);
    EXPECT_EQ(face.events, (Strings{"wait", "pause", "done a.opf"}));
    EXPECT_EQ(face.queue.size(), 2u);
}

TEST_F(SerialRun, AStoreThatCannotBeWrittenStopsTheRunWithThePackageQueued) {
    // A folder of that name makes creating the log file fail.
    store.Dir("bad.err"); // a folder where the log must go
    EXPECT_EQ(Run(), RunEnd::Stopped);
    EXPECT_EQ(face.events, (Strings{"wait", "pause", "done a.opf", "wait",
                                    "stop Cannot create file " + store.Path() + "bad.err"}));
    // No "done" was sent for it, so it is still in front and a later run can take it up again.
    EXPECT_EQ(face.queue.front(), books / "bad.opf");
}

TEST_F(SerialRun, ANewToolFolderIsLookedUpFromTheNextPackageOn) {
    TempTree other;
    // Written in capitals to show that the program is found whatever the case of its name.
    other.Script("PAGRIN.EXE", kCompiler);
    // Set during the pause of a.opf, so a.opf was compiled by the old tool and the other two go to
    // the new one. The folder is given without its last separator on purpose.
    face.onPause = [&] { face.tool = NoSep(other.Path()); };
    EXPECT_EQ(Run(), RunEnd::Normal);
    // Each script notes its packages in the folder it lies in, so the two files show which
    // compiler was given what.
    EXPECT_EQ(ReadWhole(tool / "calls"), books / "a.opf\n");
    EXPECT_EQ(ReadWhole(other / "calls"), books / "bad.opf\n" + books / "c.opf\n");
}

// The compiler may run from one folder while messages name another, the one in shownFolder. Both a
// missing status log and a missing compiler must name the shown folder.
TEST_F(SerialRun, MessagesNameTheFolderShownNotThePrivateCopy) {
    TempTree copy;
    // Ending with 0 is not enough to count as published: without a status log the package has
    // failed.
    copy.Script("Pagrin.exe", "exit 0\n"); // leaves no status log
    CompileOptions options;
    options.shownFolder = tool.Path();
    const PackageVerdict v =
        PublishPackage(LocateCompiler(FolderPath(copy.Path())), books / "a.opf", options);
    EXPECT_EQ(v.outcome, PackageOutcome::Failed);
    EXPECT_EQ(v.status, kStatusNoLog);
    ASSERT_EQ(v.failureLog.size(), 2u);
    EXPECT_NE(v.failureLog[1].find(tool.Path()), std::string::npos) << v.failureLog[1];
    EXPECT_EQ(v.failureLog[1].find(copy.Path()), std::string::npos) << v.failureLog[1];

    // The store holds no compiler, so this is the case where nothing can be started.
    const PackageVerdict none =
        PublishPackage(LocateCompiler(FolderPath(store.Path())), books / "a.opf", options);
    ASSERT_EQ(none.failureLog.size(), 2u);
    EXPECT_EQ(none.failureLog[1],
              "The compiler could not be started: there is no Pagrin.exe in " + tool.Path() + ".");
}

TEST(Verdicts, ATimedOutCompileIsAFailureWithItsOwnStatus) {
    const PackageVerdict v = TimedOutVerdict("/books/Slow.opf", 2.5);
    EXPECT_EQ(v.outcome, PackageOutcome::Failed);
    EXPECT_EQ(v.status, kStatusTimeout);
    // The log is named after the package file without its folder and extension.
    EXPECT_EQ(v.logName, "Slow");
    EXPECT_EQ(v.failureLog,
              (TextLines{kStatusTimeout, "The compiler was ended because it ran longer than the "
                                         "2.5 seconds allowed for one package."}));
}

// A compile that a run ended is judged by what it left only when it published its package.
TEST(Verdicts, AnEndedCompileKeepsOnlyASuccess) {
    PackageVerdict published;
    published.outcome = PackageOutcome::Published;
    published.status = kStatusOk;
    PackageVerdict failed;
    failed.outcome = PackageOutcome::Failed;
    failed.status = "[ERROR_X]";
    failed.logName = "a";
    // A compile whose status log could not be read: it has an error text but no status.
    PackageVerdict unread;
    unread.outcome = PackageOutcome::Failed;
    unread.error = "Cannot open file /t/Pagrin.log";
    // A published package stays published however the compile ended. A failure is kept as it is
    // after a normal end, becomes a timeout when time ran out, and becomes Stopped with no status
    // when the run was stopped.
    const struct {
        const PackageVerdict& given;
        CompileEnd end;
        PackageOutcome outcome;
        std::string status;
    } cases[] = {
        {published, CompileEnd::Ran, PackageOutcome::Published, kStatusOk},
        {published, CompileEnd::TimedOut, PackageOutcome::Published, kStatusOk},
        {published, CompileEnd::Stopped, PackageOutcome::Published, kStatusOk},
        {failed, CompileEnd::Ran, PackageOutcome::Failed, "[ERROR_X]"},
        {failed, CompileEnd::TimedOut, PackageOutcome::Failed, kStatusTimeout},
        {failed, CompileEnd::Stopped, PackageOutcome::Stopped, ""},
        {unread, CompileEnd::TimedOut, PackageOutcome::Failed, kStatusTimeout},
        {unread, CompileEnd::Stopped, PackageOutcome::Stopped, ""},
    };
    for (const auto& c : cases) {
        const PackageVerdict v = VerdictOnEnd(c.given, c.end, "/b/a.opf", 3);
        EXPECT_EQ(v.outcome, c.outcome) << c.given.status << " " << static_cast<int>(c.end);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.error, "") << "an ended compile leaves no status log to have failed to read";
    }
    // Checked apart from the table, which expects no error at all. After a normal end the unread
    // log is a real error and has to be passed on.
    EXPECT_EQ(VerdictOnEnd(unread, CompileEnd::Ran, "/b/a.opf", 3).error, unread.error);
}

// The names one run gives its failure logs: never one twice (A-Z case ignored, as the store
// matches them), the first as it is, the next ones readable and the same from run to run.
TEST(Verdicts, ARunGivesEveryFailedPackageALogOfItsOwn) {
    // In brackets after "content " this makes 9 + 250 + 1 = 260 characters, over the usual limit
    // of 255 for a file name, so a number is used instead.
    const std::string longFolder(250, 'f');
    // A taken name gets the package's parent folder in brackets. "Content" from c/b would become
    // "Content (b)", which differs from the earlier "content (b)" only in case, so it turns into
    // "(b 2)". Where there is no usable folder name, plain numbers follow: 2, 3, 4. Each row
    // depends on the names claimed above it.
    const struct {
        std::string logName, package, given;
    } run[] = {
        {"content", "/arch/a/content.opf", "content"},
        {"content", "/arch/b/content.opf", "content (b)"},
        {"Content", "/arch/c/b/Content.opf", "Content (b 2)"},
        {"CONTENT", "/arch/b/x/CONTENT.opf", "CONTENT (x)"},
        {"content (b)", "/arch/q/content (b).opf", "content (b) (q)"},
        {"other", "/arch/a/other.opf", "other"},
        {"content", "/content.opf", "content (2)"},
        {"content", "/x/" + longFolder + "/content.opf", "content (3)"},
        {"content", "relative.opf", "content (4)"},
    };
    RunLogNames names;
    for (const auto& c : run)
        EXPECT_EQ(names.Claim(c.logName, c.package), c.given) << c.package;
    // Claimed names live in the object, so a new one knows nothing of the earlier run.
    RunLogNames next;
    EXPECT_EQ(next.Claim("content", "/arch/b/content.opf"), "content")
        << "a new run starts afresh: its failure replaces the old log of that name";
}

TEST(Verdicts, OnlyAFailureIsKeptAndOnlyAnErrorStops) {
    TempTree store;
    PackageVerdict published;
    published.outcome = PackageOutcome::Published;
    EXPECT_EQ(CommitVerdict(store.Path(), published).logFile, "");
    PackageVerdict unread;
    unread.outcome = PackageOutcome::Failed;
    // An error means that the verdict itself could not be reached, so the run must stop with this
    // text and store no log.
    unread.error = "Cannot open file /tool/Pagrin.log";
    const Committed c = CommitVerdict(store.Path(), unread);
    EXPECT_TRUE(c.stop);
    EXPECT_EQ(c.message, unread.error);
    EXPECT_EQ(c.logFile, "");
    // The package's log would be old.err. The existing file differs only in case, so it is
    // replaced and keeps its name, and no second log appears beside it.
    store.File("OLD.ERR", "old");
    PackageVerdict failed = TimedOutVerdict("/b/old.opf", 1);
    const Committed kept = CommitVerdict(store.Path(), failed);
    EXPECT_FALSE(kept.stop);
    EXPECT_EQ(kept.logFile, "OLD.ERR") << "an existing log in any case is the one replaced";
}

} // namespace
