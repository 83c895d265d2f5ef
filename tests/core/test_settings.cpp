/*
 * Checks how the program settings and window geometry are read from and saved to name=value text,
 * and how text comparison and elapsed time behave. A typical test writes raw content into its own
 * TempDir, calls one read or save function, then compares the resulting fields or the exact bytes
 * of the file. Reading cases pin the fallback for each bad value, while saving cases pin the
 * order, the line ends and which old lines survive. One test kills a saving child process again
 * and again to show that the file stays whole. Values read later must match what was saved, so the
 * load and save sides have to change together.
 */
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "core/elapsed.h"
#include "core/file_error.h"
#include "core/settings.h"
#include "core/text_compare.h"

namespace {
struct ReadCase {
    const char* what;
    std::string content;
    bool pathIsApp; // "Path" fell back to the program's folder
    bool includeSubs;
};

// A folder that exists, written into the file by the test.
const char* const kRealFolder = "@REAL@";

// The search restarts at the beginning after each replacement, so the inserted folder must not
// itself contain the placeholder, or the loop would never end.
std::string Expand(std::string text, const std::string& real) {
    for (size_t pos; (pos = text.find(kRealFolder)) != std::string::npos;)
        text.replace(pos, std::string(kRealFolder).size(), real);
    return text;
}

TEST(Settings, ReadingFollowsTheLookupRules) {
    // A name counts only up to the equals sign with no trimming, and the first matching line
    // decides even when its value is bad: with /no/such/folder first and the real folder second,
    // the result is the fallback. The flag turns off only for the exact text False; any other
    // value, or no line at all, gives true.
    const ReadCase cases[] = {
        {"plain", "Path=@REAL@\r\nIncludeSubfolders=True\r\n", false, true},
        {"name in lower case", "path=@REAL@\r\n", false, true},
        {"blank before =", "Path =@REAL@\r\n", true, true},
        {"blank after = belongs to the value", "Path= @REAL@\r\n", true, true},
        {"first of two lines wins", "Path=/no/such/folder\r\nPath=@REAL@\r\n", true, true},
        {"first of two lines wins, other way", "Path=@REAL@\r\nPath=/no/such\r\n", false, true},
        {"empty value", "Path=\r\n", true, true},
        {"line without =", "Path\r\n", true, true},
        {"exactly False", "IncludeSubfolders=False\r\n", true, false},
        {"false in lower case", "IncludeSubfolders=false\r\n", true, true},
        {"False with a blank", "IncludeSubfolders=False \r\n", true, true},
        {"name case ignored for the flag", "includesubfolders=False\r\n", true, false},
        {"no flag line", "Other=1\r\n", true, true},
        {"lone LF breaks", "Path=@REAL@\nIncludeSubfolders=False\n", false, false},
        {"NUL ends the text", std::string("Path=@REAL@\r\n") + '\0' + "IncludeSubfolders=False\r\n",
         false, true},
    };
    TempDir dir;
    const std::string real = dir.MakeDir("books");
    const std::string app = dir.MakeDir("app");
    for (const auto& c : cases) {
        // The folder string ends in a slash, which is cut off here, while the check below expects
        // it again. Reading therefore has to add the closing slash itself.
        dir.Write("s.ini", Expand(c.content, real.substr(0, real.size() - 1)));
        AppSettings s;
        ReadSettings(dir / "s.ini", app, s);
        EXPECT_EQ(s.packageFolder, c.pathIsApp ? app : real) << c.what;
        // No row has a PagrinPath line, so the tool folder takes the fallback in all of them.
        EXPECT_EQ(s.toolFolder, app) << c.what;
        EXPECT_EQ(s.includeSubfolders, c.includeSubs) << c.what;
    }
}

// Folders named "Drives" (what the picker's top node gives) and "books" lie in the current
// directory; a relative value still names no folder and falls back, to the fallback of its
// own setting.
TEST(Settings, RelativeFoldersNameNoFolder) {
    TempDir dir;
    const std::string real = dir.MakeDir("books");
    dir.MakeDir("Drives");
    // The two fallback folders differ, so a value that fell back to the other setting's folder
    // would be noticed.
    const AppSettings fallbacks{dir.MakeDir("home"), dir.MakeDir("tool"), true};
    // Makes the relative names point at folders that really exist; a bare existence test would
    // accept them. The current directory belongs to the whole process, so it is set back after the
    // loop.
    std::filesystem::current_path(dir.Path());
    const struct {
        std::string value;
        bool taken;
    } cases[] = {
        {"Drives/", false}, {"Drives", false}, {"books/", false},
        {"./books", false}, {real, true},      {real.substr(0, real.size() - 1), true},
    };
    for (const auto& c : cases) {
        dir.Write("s.ini", "Path=" + c.value + "\r\nPagrinPath=" + c.value + "\r\n");
        AppSettings s;
        ReadSettings(dir / "s.ini", fallbacks, s);
        EXPECT_EQ(s.packageFolder, c.taken ? real : fallbacks.packageFolder) << c.value;
        EXPECT_EQ(s.toolFolder, c.taken ? real : fallbacks.toolFolder) << c.value;
    }
    std::filesystem::current_path("/");
}

TEST(Settings, AnUnreadableFileLeavesTheValuesAlone) {
    TempDir dir;
    // These values differ from the fallback passed below, so a partial fill before the exception
    // would show up.
    AppSettings s{"/p/", "/t/", false};
    EXPECT_THROW(ReadSettings(dir / "missing.ini", dir.Path(), s), EFileError);
    EXPECT_EQ(s.packageFolder, "/p/");
    EXPECT_EQ(s.toolFolder, "/t/");
    EXPECT_FALSE(s.includeSubfolders);
}

TEST(Settings, SavingWritesExactlySevenSortedLinesAndDropsOthers) {
    TempDir dir;
    const std::string file = dir.Write("Folvane.ini", "Zeta=1\r\nPath=/old\r\nFormLeft=5\r\n");
    // SaveFormGeometry keeps lines it does not know, as a later test shows, so it is this call
    // that must drop Zeta. The empty tool folder is still written, as a name with nothing after
    // the equals sign.
    WriteSettings(file, {"/books/", "", false});
    // The geometry fields are initialised in the order height, left, top, width, so -4 is the left
    // edge. The same order holds for each braced geometry in these tests.
    SaveFormGeometry(file, "Form", {458, -4, 97, 605});
    EXPECT_EQ(dir.Read("Folvane.ini"), "FormHeight=458\r\n"
                                       "FormLeft=-4\r\n"
                                       "FormTop=97\r\n"
                                       "FormWidth=605\r\n"
                                       "IncludeSubfolders=False\r\n"
                                       "PagrinPath=\r\n"
                                       "Path=/books/\r\n");
    FormGeometry g;
    ASSERT_TRUE(LoadFormGeometry(file, "Form", g));
    EXPECT_EQ(g.left, -4);
    EXPECT_EQ(g.height, 458);
}

// One call must replace the old FormLeft line, drop Zeta and write both groups, so no state with
// only half of the seven lines reaches the disk between two saves.
TEST(Settings, OneSaveHoldsTheSettingsAndTheGeometry) {
    TempDir dir;
    const std::string file = dir.Write("Folvane.ini", "Zeta=1\r\nFormLeft=5\r\n");
    WriteSettings(file, {"/books/", "/tool/", true}, "Form", {458, -4, 97, 605});
    EXPECT_EQ(dir.Read("Folvane.ini"), "FormHeight=458\r\n"
                                       "FormLeft=-4\r\n"
                                       "FormTop=97\r\n"
                                       "FormWidth=605\r\n"
                                       "IncludeSubfolders=True\r\n"
                                       "PagrinPath=/tool/\r\n"
                                       "Path=/books/\r\n");
}

// A process killed at any moment of a save (here: hundreds of saves, killed after a
// different time each round) leaves the old file or the new one, each with its 7 lines.
TEST(Settings, KilledWhileSavingLeavesAWholeFile) {
    TempDir dir;
    const std::string file = dir / "Folvane.ini";
    // A whole file must exist before the first fork, because the child may be killed before it has
    // finished any save.
    WriteSettings(file, {"/start/", "/start/", true}, "Form", {1, 2, 3, 4});
    for (int round = 0; round < 40; ++round) {
        const pid_t saver = fork();
        if (saver == 0) {
            // The loop has no exit condition, which keeps the child from running on into the rest
            // of the test as a second copy. The values change with i, so successive saves differ.
            for (int i = 0;; ++i)
                WriteSettings(file, {"/books/" + std::to_string(i) + "/", "/tool/", i % 2 == 0},
                              "Form", {i, -i, 2 * i, 3 * i});
        }
        // The delay runs from 500 microseconds in round 0 to 3250 in round 11, then starts over,
        // so the kill hits different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 250 * (round % 12)));
        kill(saver, SIGKILL);
        // Waits until the child is really gone; before that the file could still change under the
        // reader.
        waitpid(saver, nullptr, 0);
        const TextLines lines = LoadLines(file);
        ASSERT_EQ(lines.size(), 7u) << "round " << round;
        // Each value ever saved here is non-empty, so an empty lookup means that a line is missing
        // or was cut short.
        for (const char* name : {"FormHeight", "FormLeft", "FormTop", "FormWidth",
                                 "IncludeSubfolders", "PagrinPath", "Path"})
            EXPECT_FALSE(LookupValue(lines, name).empty()) << name << " in round " << round;
    }
}

TEST(Settings, GeometryKeepsTheCurrentValueForAnythingInvalid) {
    struct Case {
        const char* content;
        FormGeometry expected;
    };
    const FormGeometry current{400, 130, 97, 600};
    // Each name is judged alone: with FormWidth=abc and FormLeft=1 the width stays 600 and the
    // left edge becomes 1. A single sign is allowed, so +7 gives 7, but blanks on either side or a
    // number too large for an int leave the current value.
    const Case cases[] = {
        {"FormHeight=10\r\nFormLeft=-4\r\nFormTop=20\r\nFormWidth=30\r\n", {10, -4, 20, 30}},
        {"FormWidth=abc\r\nFormLeft=1\r\n", {400, 1, 97, 600}},
        {"FormWidth= 30\r\nFormHeight=30 \r\nFormTop=+7\r\n", {400, 130, 7, 600}},
        {"FormWidth=99999999999\r\nFormLeft=\r\n", {400, 130, 97, 600}},
        // Found by fuzzing: one sign only, so "+-5" is no number at all.
        {"FormLeft=+-5\r\nFormTop=-+5\r\nFormWidth=++5\r\nFormHeight=--5\r\n", {400, 130, 97, 600}},
        {"formwidth=31\r\nFormWidth=32\r\n", {400, 130, 97, 31}},
        {"Other=1\r\n", {400, 130, 97, 600}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        dir.Write("g.ini", c.content);
        FormGeometry g = current;
        // True means that the file had lines to look at, not that a value was taken; the row with
        // only Other=1 returns true as well.
        EXPECT_TRUE(LoadFormGeometry(dir / "g.ini", "Form", g)) << c.content;
        EXPECT_EQ(g.height, c.expected.height) << c.content;
        EXPECT_EQ(g.left, c.expected.left) << c.content;
        EXPECT_EQ(g.top, c.expected.top) << c.content;
        EXPECT_EQ(g.width, c.expected.width) << c.content;
    }
}

TEST(Settings, GeometryDoesNothingWithoutFilePrefixOrLines) {
    TempDir dir;
    const FormGeometry g0{1, 2, 3, 4};
    FormGeometry g = g0;
    EXPECT_FALSE(LoadFormGeometry(dir / "none.ini", "Form", g));
    dir.Write("empty.ini", "");
    EXPECT_FALSE(LoadFormGeometry(dir / "empty.ini", "Form", g));
    dir.Write("x.ini", "FormLeft=9\r\n");
    EXPECT_FALSE(LoadFormGeometry(dir / "x.ini", "", g));
    EXPECT_EQ(g.left, 2);
    // Saving geometry needs an existing file and does not create one, unlike WriteSettings, which
    // the kill test uses to create its file.
    SaveFormGeometry(dir / "none.ini", "Form", g0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
    SaveFormGeometry(dir / "x.ini", "", g0);
    EXPECT_EQ(dir.Read("x.ini"), "FormLeft=9\r\n");
}

TEST(Settings, SaveReplacesOnlyTheFirstLineOfEachGeometryName) {
    TempDir dir;
    const std::string file = dir.Write("g.ini", "FormLeft=1\r\nFormLeft=2\r\nA=b\r\n");
    // The first FormLeft changes from 1 to 20 and the second keeps its 2. Sorting then puts
    // FormLeft=2 ahead of FormLeft=20, and the three missing names are added.
    SaveFormGeometry(file, "Form", {10, 20, 30, 40});
    EXPECT_EQ(dir.Read("g.ini"), "A=b\r\nFormHeight=10\r\nFormLeft=2\r\nFormLeft=20\r\n"
                                 "FormTop=30\r\nFormWidth=40\r\n");
}

TEST(TextCompare, OrderIgnoresCaseAndZeroMeansEqual) {
    EXPECT_EQ(CompareTextNoCase("PATH", "path"), 0);
    EXPECT_LT(CompareTextNoCase("apple", "Banana"), 0);
    EXPECT_GT(CompareTextNoCase("b", "A"), 0);
    EXPECT_NE(CompareTextNoCase("a", "a "), 0);
    // Keys compared with the plain operators must give the same order as CompareTextNoCase.
    EXPECT_EQ(CollationKey("ABC.opf"), CollationKey("abc.OPF"));
    EXPECT_LT(CollationKey("apple"), CollationKey("Banana"));
}

TEST(Elapsed, ShowsWholeSecondsAcrossMidnightAndWrapsAfterADay) {
    struct Case {
        double start, now;
        const char* text;
    };
    // Times are counted in days, so one second is 1/86400. The last row is 90061 seconds, one day
    // plus 3661, and the dropped day leaves 01:01:01. Fractions are cut, so 59.999 shows 59, yet a
    // difference that rounding puts a hair below 60 must still show a full minute.
    const double second = 1.0 / 86400;
    const Case cases[] = {
        {45000.0, 45000.0, "00:00:00"},
        {45000.0, 45000.0 + 60 * second, "00:01:00"},
        {45000.0, 45000.0 + 59.999 * second, "00:00:59"},
        {45000.0 - 30 * second, 45000.0 + 30 * second, "00:01:00"},
        {45000.0, 45000.0 + (3600 * 25 + 61) * second, "01:01:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatElapsed(c.start, c.now), c.text) << c.now - c.start;
}
} // namespace
