/*
 * Tests name matching, folder scanning, the process runner and dialog placement, mostly against
 * real files, links and shell scripts made in temporary trees. A scanner test builds a tree, lets
 * FindFiles or FindFilesDeep append records to a list and compares folder and name pairs, while a
 * recording host takes the window's calls. A runner test writes a script, starts it and reads back
 * what it wrote. Scans move the current directory, and some tests change the time zone,
 * environment or standard input. These belong to the whole process, so the tests must not share it
 * with others running at the same time.
 */
#include "core/misc_funcs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <utility>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include "tests/support/AsNobody.h"
#include "core/command_line.h"
#include "temp_tree.h"

namespace {

// ---------------------------------------------------------------------------------------
// Scanner

class RecordingHost : public ScanHost {
public:
    // Kept in order and compared as a whole list, so a message shown twice fails a test just as a
    // missing one does.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ProcessMessages() override {
        // Counted before the hook runs, so the hook can read processed to learn which call it is
        // in: the first call sees 1.
        ++processed;
        if (onProcess)
            onProcess();
    }
    std::vector<std::string> messages;
    int processed = 0;
    // Empty unless a test sets it. It runs in the middle of a deep scan, which lets a test change
    // the tree or throw at that point.
    std::function<void()> onProcess;
};

class RecordingStatus : public ScanStatus {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

using Found = std::set<std::pair<std::string, std::string>>; // folder, name

// Drops order and duplicates: a file listed twice gives one pair. Tests that must rule out
// duplicates check the list's size as well.
Found AsSet(const TDupFileList& list) {
    Found out;
    for (const auto& f : list)
        out.insert({f.Folder, f.Name});
    return out;
}

// The mask must cover the whole name, with * taking any run of characters, even none, and ?
// exactly one. The repeated parts force the matcher to retry: for "abcbc" and "a*bc" the first
// "bc" leaves "bc" over, so * has to grow to "bc". For "mississippi" and "*sip*i" the stars take
// "missis" and "p".
TEST(MatchesMask, WildcardsAndCase) {
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.opf", "*.opf", true},
        {"BOOK.OPF", "*.opf", true},
        {"Book.oPf", "*.OPF", true},
        {".opf", "*.opf", true},
        {"a.opfx", "*.opf", false},
        {"a.op", "*.opf", false},
        {"a.opf.bak", "*.opf", false},
        {"x.opf.opf", "*.opf", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"aXYc", "a?c", false},
        {"abc", "???", true},
        {"abc", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false},
        {"mississippi", "*sip*i", true},
        {"name.err", "*.ERR", true},
        {"\xc4.opf", "\xe4.opf", false}, // only A-Z folds
        {"report", "report", true},
        {"Report", "rEPORT", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

class Scanner : public ::testing::Test {
protected:
    // Declared before the tree, so it is built first and destroyed last. The scans in these tests
    // can leave the current directory inside the tree.
    CwdKeeper keepCwd;
    TempTree tree;
    RecordingHost host;
};

TEST_F(Scanner, FindFilesListsOnlyMatchingRegularVisibleFiles) {
    // Link targets live in a tree of their own, so whatever the scan reports about them can only
    // have come through the links.
    const TempTree elsewhere;
    elsewhere.File("target.opf", "12345");
    elsewhere.Dir("folder");

    tree.File("a.opf");
    tree.File("BOOK.OPF");
    tree.File("ro.opf");
    // Taking away write permission must not hide a file: read-only packages are listed like the
    // others.
    chmod((tree / "ro.opf").c_str(), 0444);
    symlink((elsewhere / "target.opf").c_str(), (tree / "link.opf").c_str());
    tree.File("d.opfx");
    tree.File("e.op");
    tree.File(".hidden.opf");
    // A pipe, a link to a folder and a link to nothing all match the mask by name, yet none of
    // them leads to a regular file, so none may be listed.
    mkfifo((tree / "pipe.opf").c_str(), 0644);
    symlink((elsewhere / "folder").c_str(), (tree / "dirlink.opf").c_str());
    symlink((tree / "missing").c_str(), (tree / "dangling.opf").c_str());
    // A folder whose name fits the mask is neither listed itself nor entered by the flat scan.
    tree.Dir("old.opf");
    tree.File("old.opf/inside.opf");

    TDupFileList found;
    FindFiles(FolderPath(NoSep(tree.Path())), "*.opf", found, host);

    // The scan was given the path without its last separator, but the records carry it with one.
    const std::string folder = tree.Path();
    EXPECT_EQ(
        AsSet(found),
        (Found{{folder, "a.opf"}, {folder, "BOOK.OPF"}, {folder, "ro.opf"}, {folder, "link.opf"}}));
    for (const auto& f : found) {
        // The target holds the five bytes "12345". The link's own size would be the length of the
        // path stored in it.
        if (f.Name == "link.opf") {
            EXPECT_EQ(f.Size, 5) << "a link is listed like the file it points to";
        }
    }
    EXPECT_TRUE(host.messages.empty());
    // The flat scan enters no subfolder and so never hands control to the window.
    EXPECT_EQ(host.processed, 0);
}

// Covers what the walk may enter. Hidden folders and links to folders are passed over, while a
// real folder called old.opf is entered although its name fits the mask.
TEST_F(Scanner, DeepScanEntersOnlyVisibleRealFolders) {
    const TempTree elsewhere;
    elsewhere.File("outside.opf");

    tree.File("top.opf");
    tree.Dir("old.opf");
    tree.File("old.opf/inside.opf");
    tree.Dir("Sub");
    tree.File("Sub/s.OPF");
    tree.File("Sub/.h.opf");
    tree.Dir("Sub/Deeper");
    tree.File("Sub/Deeper/d.opf");
    tree.Dir(".hidden");
    tree.File(".hidden/h.opf");
    tree.Dir("Sub/.git");
    tree.File("Sub/.git/g.opf");
    // Following this link would bring in outside.opf from beyond the scanned tree.
    symlink(NoSep(elsewhere.Path()).c_str(), (tree / "linked").c_str());
    // Following this one would list s.OPF and d.opf a second time, under loop/.
    symlink((tree / "Sub").c_str(), (tree / "loop").c_str());

    TDupFileList found;
    FindFilesDeep(FolderPath(tree.Path()), "*.opf", found, host, nullptr);

    // Ends with a separator, so subfolder names can be appended directly.
    const std::string r = tree.Path();
    EXPECT_EQ(AsSet(found), (Found{{r, "top.opf"},
                                   {r + "old.opf/", "inside.opf"},
                                   {r + "Sub/", "s.OPF"},
                                   {r + "Sub/Deeper/", "d.opf"}}));
    EXPECT_EQ(found.size(), 4u) << "no folder may be listed twice";
    EXPECT_TRUE(host.messages.empty());
}

// The records of every folder's subtree form one block that starts with the folder's own
// files, and the block follows whatever the list already held.
TEST_F(Scanner, DeepScanIsDepthFirstAfterEarlierRecords) {
    // Each parent stands before its children, so a folder's parent exists by the time it is made.
    for (const char* d : {"A", "A/A1", "A/A2", "A/A1/X", "B", "B/B1", "C"})
        tree.Dir(d);
    for (const char* f : {"r1.opf", "r2.opf", "A/a.opf", "A/A1/a1.opf", "A/A1/X/x.opf",
                          "A/A2/a2.opf", "B/b.opf", "B/B1/b1.opf", "C/c.opf"})
        tree.File(f);

    // Two records already in the list show that the scan appends and neither clears nor reorders
    // what it finds there.
    TDupFileList found(2);
    found[0].Name = "earlier";
    found[1].Name = "records";
    FindFilesDeep(FolderPath(tree.Path()), "*.opf", found, host, nullptr);

    // Two earlier records and the nine files made above.
    ASSERT_EQ(found.size(), 11u);
    EXPECT_EQ(found[0].Name, "earlier");
    EXPECT_EQ(found[1].Name, "records");
    const std::vector<TDupFile> scanned(found.begin() + 2, found.end());
    // The root's own two files come before those of any subfolder. Which of them is first is left
    // open, since a folder is listed in no fixed order.
    EXPECT_EQ(scanned[0].Folder, tree.Path());
    EXPECT_EQ(scanned[1].Folder, tree.Path());
    for (const auto& rec : scanned) {
        const std::string& folder = rec.Folder;
        std::vector<size_t> inSubtree;
        // Comparing the first characters is enough to find a subtree because each folder ends with
        // a separator: "A/A1/" begins "A/A1/X/" but could not begin a sibling such as "A/A10/".
        for (size_t i = 0; i < scanned.size(); ++i)
            if (scanned[i].Folder.compare(0, folder.size(), folder) == 0)
                inSubtree.push_back(i);
        // Indexes without a gap satisfy last - first + 1 == count. If A comes first, its four
        // files take 2 to 5, and 5 - 2 + 1 is 4. A file of B among them would stretch the range to
        // five places with four hits.
        EXPECT_EQ(inSubtree.back() - inSubtree.front() + 1, inSubtree.size())
            << folder << " is not one block";
        EXPECT_EQ(scanned[inSubtree.front()].Folder, folder)
            << folder << " does not start with its own files";
    }
}

TEST_F(Scanner, FolderEndsWithOneSeparator) {
    tree.Dir("Sub");
    tree.File("f.opf");
    tree.File("Sub/s.opf");
    // The same folder with and without its last separator must give the same records, never a
    // doubled or a missing one.
    for (const std::string& given : {NoSep(tree.Path()), tree.Path()}) {
        TDupFileList flat, deep;
        FindFiles(FolderPath(given), "*.opf", flat, host);
        FindFilesDeep(FolderPath(given), "*.opf", deep, host, nullptr);
        EXPECT_EQ(AsSet(flat), (Found{{tree.Path(), "f.opf"}})) << given;
        EXPECT_EQ(AsSet(deep), (Found{{tree.Path(), "f.opf"}, {tree.Path() + "Sub/", "s.opf"}}))
            << given;
    }
}

// In "/" the separator is the whole path, so cutting it off would leave an empty path and adding
// one would give "//".
TEST_F(Scanner, RootFolderKeepsItsSingleSeparator) {
    TDupFileList found;
    // The mask is chosen to match nothing, so the result does not depend on what the machine's
    // root folder holds.
    FindFiles(FolderPath("/"), "*.nonexistentmask", found, host);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(CurrentDir(), "/");
}

// Days since 30 December 1899 of a civil date, counted here without the C library.
long DaysFrom1899(int y, int m, int d) {
    // January and February are counted with the year before. The year then starts in March, and a
    // leap day falls at its very end, where it shifts no other month.
    y -= m <= 2;
    // Division rounds towards zero, so negative years are lowered by 399 first to round down
    // instead.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the year counted from 1 March as 0. For 1 April the month term is (153 * 1 + 2) / 5 =
    // 31, the length of March.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970 era is 4, yoe 369 and doe 135080. Then 4 * 146097 + 135080 is 719468,
    // which cancels out and leaves 25569.
    return era * 146097 + doe - 719468 + 25569;
}

// Sets TZ for one scope and puts the earlier state back at its end, also when a failed ASSERT
// leaves the test early.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The value is copied because the pointer from getenv may no longer hold it once setenv
        // has changed the variable. had_ tells a variable that was not set from one set to an
        // empty text.
        if (const char* old = getenv("TZ"))
            old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        // The C library keeps its own reading of the zone, so it has to be told to read TZ again,
        // here and after the restore.
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// A record's time is a day count whose fraction is the local time of day, cut down to an even
// second. 10:20:31 is second 37231, becomes 37230 and gives the fraction 37230 / 86400, about
// 0.4309.
TEST_F(Scanner, TimeIsLocalEvenSecondsAsDays) {
    // In this POSIX form the number after the name is what must be added to local time to reach
    // UTC, hence the minus for a zone in the east.
    const ScopedTimeZone zone("<+03>-3"); // three hours east of UTC, no daylight saving
    const struct {
        int y, mo, d, h, mi, s;
        int expectSec; // seconds of the day after the cut to even seconds
    } cases[] = {
        {2021, 6, 15, 10, 20, 31, 10 * 3600 + 20 * 60 + 30},
        {2021, 6, 15, 10, 20, 30, 10 * 3600 + 20 * 60 + 30},
        {2000, 2, 29, 23, 59, 59, 23 * 3600 + 59 * 60 + 58},
        {1975, 3, 1, 12, 0, 1, 12 * 3600}, // before 1980: same formula, no failure
        {1960, 1, 1, 6, 0, 0, 6 * 3600},   // before 1970
        {2150, 7, 4, 0, 0, 3, 2},          // after 2107
    };
    for (const auto& c : cases) {
        tm local{};
        local.tm_year = c.y - 1900;
        local.tm_mon = c.mo - 1;
        local.tm_mday = c.d;
        local.tm_hour = c.h;
        local.tm_min = c.mi;
        local.tm_sec = c.s;
        local.tm_isdst = 0;
        // Reads the fields as local time in the zone set above, so the scanner has to convert back
        // with the same zone to arrive at them.
        const time_t t = mktime(&local);
        const std::string path = tree.File("t.opf");
        // The second entry is the modification time. Its extra half second must vanish along with
        // the odd second.
        const timespec times[2] = {{t, 0}, {t, 500000000}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

        TDupFileList found;
        FindFiles(FolderPath(tree.Path()), "t.opf", found, host);
        ASSERT_EQ(found.size(), 1u);
        const double expected = DaysFrom1899(c.y, c.mo, c.d) + c.expectSec / 86400.0;
        // A billionth of a day is under a tenth of a millisecond, so a half second left in, or an
        // odd second not cut, fails clearly.
        EXPECT_NEAR(found[0].Time, expected, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
    }
}

// The size is held in 32 signed bits, so larger files wrap: 0x80000001 becomes 0x80000001 -
// 0x100000000 = -0x7fffffff, and 0x100000005 loses its top bit and becomes 5.
TEST_F(Scanner, SizeKeepsTheLow32Bits) {
    const struct {
        long long size;
        int32_t expected;
    } cases[] = {
        {0, 0}, {5, 5}, {0x7fffffffLL, 0x7fffffff}, {0x80000001LL, -0x7fffffff}, {0x100000005LL, 5},
    };
    for (const auto& c : cases) {
        const std::string path = tree.File("s.opf", "");
        ASSERT_EQ(truncate(path.c_str(), c.size), 0); // sparse, takes no room
        TDupFileList found;
        FindFiles(FolderPath(tree.Path()), "*.opf", found, host);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Size, c.expected) << c.size;
    }
}

// After a scan the current directory is the folder passed in, however deep the walk went and
// whether or not it found a file.
TEST_F(Scanner, CurrentDirectoryEndsAtTheFolderPassed) {
    tree.Dir("a");
    tree.Dir("a/b");
    tree.Dir("a/b/c");
    tree.File("a/b/c/deep.opf");
    tree.Dir("empty");

    TDupFileList found;
    FindFiles(FolderPath(tree / "a/b"), "*.opf", found, host);
    EXPECT_EQ(CurrentDir(), tree / "a/b");

    FindFilesDeep(FolderPath(tree.Path()), "*.opf", found, host, nullptr);
    EXPECT_EQ(CurrentDir(), NoSep(tree.Path()));
    // The flat scan of a/b added nothing, because deep.opf lies one level lower. The one record
    // comes from the deep scan.
    EXPECT_EQ(found.size(), 1u);

    FindFilesDeep(FolderPath(tree / "empty"), "*.opf", found, host, nullptr);
    EXPECT_EQ(CurrentDir(), tree / "empty");
    // Still the record of the scan before: an empty folder adds nothing and removes nothing.
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(Scanner, FolderThatCannotBeEnteredIsReportedOnce) {
    tree.File("plain-file");
    // Three ways to fail: a name that is not there, a regular file, and a path that leads through
    // a regular file.
    const std::string cases[] = {tree / "does-not-exist", tree / "plain-file",
                                 tree / "plain-file/sub"};
    for (const auto& folder : cases) {
        for (bool deep : {false, true}) {
            RecordingHost h;
            // Gives every round a known starting directory, so the check below can tell that a
            // failed scan did not move it.
            ASSERT_EQ(chdir(tree.Path().c_str()), 0);
            // One record put in beforehand must survive the failure.
            TDupFileList found(1);
            if (deep)
                FindFilesDeep(FolderPath(folder), "*", found, h, nullptr);
            else
                FindFiles(FolderPath(folder), "*", found, h);
            EXPECT_EQ(h.messages, std::vector<std::string>{kDriveNotReady}) << folder;
            EXPECT_EQ(found.size(), 1u) << folder;
            EXPECT_EQ(CurrentDir(), NoSep(tree.Path())) << folder;
            EXPECT_EQ(h.processed, 0);
        }
    }
}

// A subfolder seen in its parent but gone, or swapped for a link, when the scan comes to
// enter it: to the walk that is what a folder without access rights looks like as well.
TEST_F(Scanner, SubfolderThatCannotBeEnteredIsSkipped) {
    // Its file shows up in the result if the walk follows the link that takes the place of "gone".
    const TempTree elsewhere;
    elsewhere.File("outside.opf");
    for (bool swapForLink : {false, true}) {
        const TempTree root;
        root.File("top.opf");
        root.Dir("gone");
        root.File("gone/lost.opf");
        root.Dir("kept");
        root.File("kept/k.opf");
        RecordingHost h;
        h.onProcess = [&] {
            // The first call comes when the root has been listed but no subfolder entered yet.
            // Acting there works whichever of the two subfolders the walk takes first.
            if (h.processed != 1)
                return;
            // The file goes first, since rmdir removes only an empty folder.
            remove((root / "gone/lost.opf").c_str());
            rmdir((root / "gone").c_str());
            if (swapForLink)
                symlink(NoSep(elsewhere.Path()).c_str(), (root / "gone").c_str());
        };
        TDupFileList found;
        FindFilesDeep(FolderPath(root.Path()), "*.opf", found, h, nullptr);
        EXPECT_EQ(AsSet(found), (Found{{root.Path(), "top.opf"}, {root / "kept/", "k.opf"}}));
        EXPECT_EQ(found.size(), 2u);
        // A subfolder that could not be entered must not leave the walk stranded elsewhere.
        EXPECT_EQ(CurrentDir(), NoSep(root.Path()));
        EXPECT_TRUE(h.messages.empty());
    }
}

TEST_F(Scanner, SubfolderWithoutAccessRightsIsSkipped) {
    // Root gets past permission bits, so a folder of mode 0 would be entered and the test would
    // prove nothing.
    RUN_AS_NOBODY_WHEN_ROOT();
    tree.File("top.opf");
    tree.Dir("locked");
    tree.File("locked/l.opf");
    // Locked last, because nothing could be created inside it afterwards.
    chmod((tree / "locked").c_str(), 0);
    TDupFileList found;
    FindFilesDeep(FolderPath(tree.Path()), "*.opf", found, host, nullptr);
    EXPECT_EQ(AsSet(found), (Found{{tree.Path(), "top.opf"}}));
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(CurrentDir(), NoSep(tree.Path()));
}

TEST_F(Scanner, StatusTextAndMessagesBeforeEachSubfolder) {
    tree.File("r1.opf");
    tree.File("r2.opf");
    tree.Dir("S");
    tree.File("S/s.opf");
    tree.Dir("S/T");
    tree.File("S/T/t.opf");

    RecordingStatus status;
    // Records already in the list count in the status text. With 3 of them and the root's 2 files
    // it shows 5 before S, then 6 before S/T once s.opf is in. The final total of 7 is never
    // shown, as no subfolder follows.
    TDupFileList found(3);
    FindFilesDeep(FolderPath(NoSep(tree.Path())), "*.opf", found, host, &status);
    EXPECT_EQ(status.texts, (std::vector<std::string>{tree.Path() + "\r\n\r\nFiles scanned: 5",
                                                      tree / "S/" + "\r\n\r\nFiles scanned: 6"}));
    EXPECT_EQ(host.processed, 2);

    RecordingHost quiet;
    FindFilesDeep(FolderPath(tree.Path()), "*.opf", found, quiet, nullptr);
    EXPECT_EQ(quiet.processed, 2) << "messages are processed without a status label too";

    RecordingHost flat;
    FindFiles(FolderPath(tree.Path()), "*.opf", found, flat);
    EXPECT_EQ(flat.processed, 0);
}

TEST_F(Scanner, ScanEndsCleanlyWhenTheWindowThrows) {
    // The window gets its turn only before a subfolder is entered, so without this one nothing
    // would throw.
    tree.Dir("S");
    host.onProcess = [] { throw std::runtime_error("window gone"); };
    TDupFileList found;
    EXPECT_THROW(FindFilesDeep(FolderPath(tree.Path()), "*", found, host, nullptr),
                 std::runtime_error);
    RecordingHost next;
    // Made after the failed scan, so it must be the only record: the scan before could meet no
    // file at all, only the folder S.
    tree.File("after.opf");
    FindFiles(FolderPath(tree.Path()), "*.opf", found, next);
    EXPECT_EQ(found.size(), 1u) << "scans go on after one was left by an error";
}

// ---------------------------------------------------------------------------------------
// Process runner

class Runner : public ::testing::Test {
protected:
    CwdKeeper keepCwd;
    TempTree tree;

    // A program that writes each of its arguments, NUL-terminated, to `out`.
    std::string ArgsEcho(const std::string& out) {
        // The shell's printf repeats its format for each argument, which gives one NUL-ended entry
        // apiece. NUL is the one byte an argument cannot contain, so newlines and blanks stay
        // unambiguous. With no arguments it would still write one NUL, like a single empty
        // argument.
        return tree.Script("echo-args", "printf '%s\\0' \"$@\" > '" + out + "'\n");
    }
    // Cuts after each NUL and keeps empty pieces: "a", NUL, NUL gives "a" and "". Bytes after the
    // last NUL are dropped, so an entry cut short shows up as a missing argument.
    static std::vector<std::string> SplitNul(const std::string& bytes) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0') {
                out.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }
};

TEST_F(Runner, ExitCodePassesThrough) {
    for (int code : {0, 1, 7, 100, 255}) {
        const std::string prog =
            tree.Script("exit" + std::to_string(code), "exit " + std::to_string(code) + "\n");
        EXPECT_EQ(RunAndWait(QuoteArgument(prog)), static_cast<uint32_t>(code));
        const RunResult r = RunCommandLine(QuoteArgument(prog));
        // RunAndWait gives 0 both for a program that ended with 0 and for one that never started.
        // This flag tells the two apart.
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, static_cast<uint32_t>(code));
    }
}

TEST_F(Runner, KilledBySignalGives128PlusSignal) {
    // The script's shell kills itself, so there is no exit code to pass on and the result is 128 +
    // 9 = 137.
    const std::string prog = tree.Script("killed", "kill -9 $$\n");
    EXPECT_EQ(RunAndWait(QuoteArgument(prog)), 128u + 9u);
}

TEST_F(Runner, NothingStartedGivesZeroAndSaysWhy) {
    // Would end with 5 if it were run in spite of its missing execute permission.
    tree.File("not-executable", "#!/bin/sh\nexit 5\n");
    // Executable by its mode but with no "#!" line, so the system refuses to run it. A shell would
    // try it as a script instead.
    const std::string textWithX = tree.File("text-with-x", "just some words\n");
    chmod(textWithX.c_str(), 0755);
    const struct {
        std::string commandLine;
        std::string errorPart;
    } cases[] = {
        {QuoteArgument(tree / "no-such-program"), "No such file"},
        {QuoteArgument(tree / "not-executable"), "Permission denied"},
        {QuoteArgument(textWithX), "Exec format"},
        {QuoteArgument(NoSep(tree.Path())), "Permission denied"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunAndWait(c.commandLine), 0u) << c.commandLine;
        const RunResult r = RunCommandLine(c.commandLine);
        EXPECT_FALSE(r.started) << c.commandLine;
        // An empty errorPart is found in any text, so for the blank command lines it is the next
        // check that counts.
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(Runner, PathWithBlanksStartsThatProgramAndNoOther) {
    const std::string marks = tree / "marks";
    tree.Dir("my");
    tree.Dir("my tools");
    tree.Script("my tools/run", "echo right >> '" + marks + "'\n");
    // What a shell or a split at the blank would start instead.
    tree.Script("my/tools", "echo wrong >> '" + marks + "'\n");
    tree.Script("my tools/run.sh", "echo wrong >> '" + marks + "'\n");
    EXPECT_EQ(RunAndWait(BuildCommandLine({tree / "my tools/run"})), 0u);
    // The scripts append, so this also fails when the right program ran twice or a wrong one ran
    // as well.
    EXPECT_EQ(ReadWhole(marks), "right\n");
}

TEST_F(Runner, EveryArgumentArrivesWhole) {
    const std::string out = tree / "args.bin";
    const std::string prog = ArgsEcho(out);
    // Each row holds something that quoting or splitting could damage: characters a shell would
    // act on, line breaks, a backslash just before a closing quote, words that look like options,
    // empty arguments and bytes that are not UTF-8.
    const std::vector<std::string> cases[] = {
        {"/home/ann/Book Shelf/Alice.opf"},
        {"quote\"inside", "'single'", "$HOME", "`date`", "a;b|c&d>e"},
        {"new\nline", "tab\there", "trailing\\", "\\\\server\\share"},
        {"-v", "--help", "-"},
        {"", "*.opf", "~"},
        {"\xff\xfe non-utf8 \x80"},
        {std::string(4000, 'L')}, // far beyond 512 characters
    };
    for (const auto& args : cases) {
        std::vector<std::string> line = {prog};
        line.insert(line.end(), args.begin(), args.end());
        // Without this, a run that wrote nothing could pass on the file left by the round before.
        remove(out.c_str());
        ASSERT_EQ(RunAndWait(BuildCommandLine(line)), 0u);
        EXPECT_EQ(SplitNul(ReadWhole(out)), args);
        // The argument vector is handed over as it is, with nothing to quote or split.
        remove(out.c_str());
        ASSERT_EQ(RunProgram(line).exitCode, 0u);
        EXPECT_EQ(SplitNul(ReadWhole(out)), args);
    }
}

// A program's error output goes where the caller asks, and only there.
TEST_F(Runner, ErrorOutputGoesToTheDescriptorGiven) {
    const std::string prog = tree.Script("talk", "echo \"err $1\" >&2; exit 3\n");
    const std::string kept = tree / "kept";
    // Close-on-exec keeps this number itself from reaching the program, which can therefore write
    // to the file only through its own standard error.
    const int fd = open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const RunResult r = RunProgram({prog, "a b"}, {}, false, fd);
    close(fd);
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_EQ(ReadWhole(kept), "err a b\n");
}

TEST_F(Runner, ChildGetsNullInputOurFolderAndNoStrayDescriptors) {
    const std::string report = tree / "report";
    // Our own input is a pipe and a descriptor without close-on-exec is open, so the child
    // would see them if the runner passed them on.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Keeps the real standard input so that it can be put back after the run.
    const int savedIn = dup(0);
    ASSERT_EQ(dup2(pipeFds[0], 0), 0);
    // A copy made by dup2 does not inherit close-on-exec, so 57 would stay open in the child
    // unless the runner closes it.
    ASSERT_EQ(dup2(pipeFds[1], 57), 57);
    tree.Dir("work");
    ASSERT_EQ(chdir((tree / "work").c_str()), 0);

    // $$ is the process number of the script's shell, so readlink, itself a child, still reports
    // the shell's descriptors and not its own.
    const std::string prog = tree.Script(
        "probe", "{ readlink /proc/$$/fd/0; pwd; [ -e /proc/$$/fd/57 ] && echo leaked || echo "
                 "closed; } > '" +
                     report + "'\n");
    const uint32_t code = RunAndWait(QuoteArgument(prog));

    dup2(savedIn, 0);
    close(savedIn);
    close(57);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadWhole(report), "/dev/null\n" + (tree / "work") + "\nclosed\n");
}

TEST_F(Runner, EnvironmentIsInherited) {
    const std::string report = tree / "env";
    // The blank and the quote show that the value passes through without being split or unquoted.
    setenv("FOLVANE_TEST_MARK", "v a\"l", 1);
    const std::string prog =
        tree.Script("env", "printf '%s' \"$FOLVANE_TEST_MARK\" > '" + report + "'\n");
    RunAndWait(QuoteArgument(prog));
    unsetenv("FOLVANE_TEST_MARK");
    EXPECT_EQ(ReadWhole(report), "v a\"l");
}

TEST_F(Runner, WaitHookGetsADescriptorThatSignalsTheEnd) {
    const std::string gate = tree / "gate";
    const std::string prog =
        tree.Script("wait-gate", "while [ ! -e '" + gate + "' ]; do sleep 0.01; done\nexit 9\n");
    int calls = 0;
    // Both start as the opposite of what is expected, so a hook that is never called cannot pass.
    bool readableBeforeEnd = true, readableAfterEnd = false;
    const uint32_t code = RunAndWait(QuoteArgument(prog), [&](int pidfd) {
        ++calls;
        ASSERT_GE(pidfd, 0);
        pollfd p{pidfd, POLLIN, 0};
        // A timeout of 0 only asks and does not wait. The program loops until the gate exists, so
        // it cannot have ended yet.
        readableBeforeEnd = poll(&p, 1, 0) == 1; // the program waits for the gate
        tree.File("gate");
        p.revents = 0;
        // Waits up to 20 seconds for the end. Polling does not collect the exit code, so the
        // runner can still return 9.
        readableAfterEnd = poll(&p, 1, 20000) == 1 && (p.revents & POLLIN);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(readableBeforeEnd);
    EXPECT_TRUE(readableAfterEnd);
    EXPECT_EQ(code, 9u);
}

TEST_F(Runner, NoHookCallWhenNothingStarted) {
    int calls = 0;
    EXPECT_EQ(RunAndWait(QuoteArgument(tree / "missing"), [&](int) { ++calls; }), 0u);
    EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------------------------------
// Dialog placement

TEST(CenterOver, CentresThenCorrectsOncePerAxis) {
    // Each axis is centred, then corrected at most once, the far edge being tested first. At 950
    // with width 200 the dialog passes 1024, so it moves to 1024 - 200 - 20 = 804. A width of 1200
    // on a 1024 owner starts at -88, passes the right edge and moves to -196, with no second
    // correction for being negative. On an 800 owner it starts at -200 and ends at 1000, which
    // fits, so only the left test applies and gives 20.
    const struct {
        WindowRect owner, dialog;
        int screenW, screenH;
        int left, top;
    } cases[] = {
        {{100, 100, 600, 400}, {0, 0, 200, 100}, 1024, 768, 300, 250}, // plainly centred
        {{300, 300, 11, 11}, {0, 0, 200, 200}, 1024, 768, 206, 206},   // 300 + (-189/2)
        {{-500, -400, 300, 200}, {0, 0, 200, 100}, 1024, 768, 20, 20}, // off the top left
        {{900, 700, 300, 200}, {0, 0, 200, 100}, 1024, 768, 804, 648}, // off the bottom right
        {{0, 0, 1024, 768}, {0, 0, 1200, 900}, 1024, 768, -196, -152}, // bigger than the screen
        {{0, 0, 800, 600}, {0, 0, 1200, 900}, 1024, 768, 20, 20},      // bigger, but fits the test
        {{0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100, 0, 0},          // exactly fits
    };
    for (const auto& c : cases) {
        const WindowRect r = CenterOver(c.owner, c.dialog, c.screenW, c.screenH);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        // Placement moves the dialog but never resizes it, even when it is larger than the screen.
        EXPECT_EQ(r.width, c.dialog.width);
        EXPECT_EQ(r.height, c.dialog.height);
    }
}

} // namespace
