/*
 * Checks how one package is compiled and how the result is judged from the status log that the
 * compiler leaves in its tool folder. The tests without a fixture cover the pieces: finding the
 * compiler, naming the log, reading its first line, stamping files and parsing problem lines. The
 * Compile fixture puts a scriptable compiler into a temporary tool folder; a test writes its
 * script or replaces the program, then calls CompilePackage and examines the PackageResult and the
 * files left behind. A status log counts only when that very run wrote it, which is why many tests
 * plant an older successful one first.
 */
#include "core/compiler.h"

#include <optional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/AsNobody.h"
#include "core/command_line.h"
#include "core/file_error.h"
#include "core/misc_funcs.h"
#include "core/platform.h"
#include "core/status_log_watch.h"
#include "temp_tree.h"

namespace {

TEST(CompilerPresence, FoundInAnyLetterCase) {
    // Names that merely resemble the compiler's must not match: another extension, a further
    // suffix as in pagrin.exe.bak, or no extension at all.
    const struct {
        std::vector<std::string> files;
        const char* expected; // nullptr: not present
    } cases[] = {
        {{"Pagrin.exe"}, "Pagrin.exe"},
        {{"pagrin.exe"}, "pagrin.exe"},
        {{"PAGRIN.EXE", "readme.txt"}, "PAGRIN.EXE"},
        {{"Pagrin.log", "log.txt", "Pagrin.dll", "pagrin.exe.bak", "Pagrin"}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        const TempTree tool;
        for (const auto& f : c.files)
            tool.File(f);
        // The result carries the spelling found on disk, because on a case-sensitive file system
        // no other spelling would open the file.
        const auto found = FindCompiler(FolderPath(tool.Path()));
        EXPECT_EQ(IsCompilerPresent(FolderPath(tool.Path())), c.expected != nullptr);
        if (c.expected) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, tool.Path() + c.expected);
        }
    }
}

// Neither a folder of that name nor a tool folder that does not exist is an error; both simply
// mean that no compiler is present.
TEST(CompilerPresence, AFolderNamedLikeTheCompilerDoesNotCount) {
    const TempTree tool;
    tool.Dir("Pagrin.exe");
    EXPECT_FALSE(IsCompilerPresent(FolderPath(tool.Path())));
    EXPECT_FALSE(IsCompilerPresent(FolderPath(tool / "no-such-folder/")));
}

TEST(CompilerCommandLine, QuotesBothPaths) {
    EXPECT_EQ(CompilerCommandLine("/opt/My Tools/Pagrin.exe", "/home/ann/Books/Alice.opf"),
              "\"/opt/My Tools/Pagrin.exe\" \"/home/ann/Books/Alice.opf\"");
}

TEST(LogNameOf, RemovesTheFirstOpfOfTheFileName) {
    // The first ".opf" in any letter case is cut out wherever it stands in the file name, not just
    // at its end. For a.OPFX.opf that removes ".OPF" after the "a" and leaves aX.opf.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/b/Alice.opf", "Alice"},
        {"Dune.OPF", "Dune"},
        {"/x/Notes.opf.opf", "Notes.opf"},
        {"/x/a.OPFX.opf", "aX.opf"},
        {"/x/readme.txt", "readme.txt"},
        {"/dir.opf/book", "book"}, // only the file name counts
        {"/x/.opf", ""},
        {"/x/C:Book.opf", "C:Book"}, // a colon is an ordinary character here
        {"/x/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogNameOf(c.path), c.name) << c.path;
}

TEST(IsPublished, OnlyAnExactFirstLine) {
    // The first line is compared as it is, without trimming or folding case, and later lines do
    // not change the verdict. A log with no lines is not published.
    const struct {
        TextLines lines;
        bool published;
    } cases[] = {
        {{"[ERROR_NONE]"}, true},
        {{"[ERROR_NONE]", "[ERROR_FATAL]", "anything"}, true},
        {{"[error_none]"}, false},
        {{" [ERROR_NONE]"}, false},
        {{"[ERROR_NONE] "}, false},
        {{"[ERROR_NONE]\t"}, false},
        {{"", "[ERROR_NONE]"}, false},
        {{"[ERROR_SYNTAX]"}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPublished(c.lines), c.published) << (c.lines.empty() ? "<empty>" : c.lines[0]);
}

TEST(StampOf, TellsAReplacedFileFromTheSameOne) {
    const TempTree dir;
    const std::string path = dir.File("Pagrin.log", "[ERROR_NONE]\r\n");
    const FileStamp first = StampOf(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(StampOf(path), first);

    // The old log still exists while the new one is written, so the two cannot share an inode
    // number. The rename then puts the new file under the old name.
    dir.File("new.log", "[ERROR_NONE]\r\n");
    ASSERT_EQ(rename((dir / "new.log").c_str(), path.c_str()), 0);
    EXPECT_NE(StampOf(path), first) << "same content and size, but another file";
    EXPECT_FALSE(StampOf(dir / "missing").exists);
}

#ifdef FAKE_COMPILER_PATH

// A tool folder holding a copy of the scriptable compiler.
class Compile : public ::testing::Test {
protected:
    // Declared first, so it opens the current folder before the trees are made and is destroyed
    // after they are removed. A test may therefore change into one of the trees.
    CwdKeeper keepCwd;
    TempTree tool, books;

    // Each test gets its own copy of the compiler, so it may overwrite, disable or delete it. The
    // mode must be set because a file made by File() is not executable. An empty read means the
    // compiler could not be read, and the test stops there.
    void SetUp() override {
        const std::string exe = tool / "Pagrin.exe";
        const std::string bytes = ReadWhole(FAKE_COMPILER_PATH);
        ASSERT_FALSE(bytes.empty());
        tool.File("Pagrin.exe", bytes);
        chmod(exe.c_str(), 0755);
    }
    // A script line holds a piece of the package path, a tab, and actions separated by semicolons;
    // "*" matches any package. The first matching line is used.
    void Script(const std::string& text) { tool.File("script.txt", text); }
    // Gives one entry for each start of the fake compiler. A missing journal gives an empty list,
    // and text after the last newline is not returned.
    std::vector<std::string> Journal() {
        std::vector<std::string> lines;
        std::string all = ReadWhole(tool / "journal.txt");
        size_t start = 0, end;
        while ((end = all.find('\n', start)) != std::string::npos) {
            lines.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

TEST_F(Compile, OutcomeFollowsTheFreshStatusLog) {
    // The doubled backslashes reach the script as \r and \n, which the fake compiler turns into
    // line ends; the expected lines carry neither. log.txt is deleted only when the run left a
    // status log, even an empty one.
    const struct {
        const char* action;
        bool failed;
        TextLines failureLog;
        bool logTxtDeleted;
    } cases[] = {
        {"ok", false, {}, true},
        {"fail [ERROR_SYNTAX]\\r\\nline 2\\nline 3",
         true,
         {"[ERROR_SYNTAX]", "line 2", "line 3"},
         true},
        {"fail [error_none]", true, {"[error_none]"}, true},
        {"fail \\n[ERROR_NONE]", true, {"", "[ERROR_NONE]"}, true},
        {"fail [ERROR_NONE]\\nwarnings;exit 4", false, {}, true}, // the exit code is not the judge
        {"empty", true, {kStatusEmptyLog}, true},
        {"nolog", true, {kStatusNoLog}, false},
        {"nolog;exit 3", true, {kStatusNoLog}, false},
    };
    for (const auto& c : cases) {
        Script(std::string("*\t") + c.action + "\n");
        // Every case starts from a published earlier package, so a stale log would pass.
        tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
        tool.File("log.txt", "old details");
        const std::string package = books / "Sea Tales.opf";

        const PackageResult r = CompilePackage(tool.Path(), package);

        SCOPED_TRACE(c.action);
        EXPECT_EQ(r.failed, c.failed);
        // rfind with position 0 is a prefix test: "nolog;exit 3" gives 0, so no log is expected,
        // while "empty" gives npos, so one is.
        EXPECT_EQ(r.statusLogFound, std::string(c.action).rfind("nolog", 0) != 0);
        if (c.failed) {
            EXPECT_EQ(r.logName, "Sea Tales");
            ASSERT_FALSE(r.failureLog.empty());
            // For an empty or missing status log, CompilePackage adds a second line that explains
            // the failure, so only the count and the first line are checked here. Any other
            // failure must return the log exactly as written.
            if (c.failureLog.size() == 1 &&
                (c.failureLog[0] == kStatusEmptyLog || c.failureLog[0] == kStatusNoLog)) {
                ASSERT_EQ(r.failureLog.size(), 2u);
                EXPECT_EQ(r.failureLog[0], c.failureLog[0]);
            } else {
                EXPECT_EQ(r.failureLog, c.failureLog);
            }
        }
        EXPECT_EQ(FileExists(tool / "log.txt"), !c.logTxtDeleted);
        EXPECT_TRUE(FileExists(tool / "Pagrin.exe"));
    }
    // The tool folder is shared by all rows, so the journal grows by one line for each compile.
    EXPECT_EQ(Journal().size(), std::size(cases));
}

TEST_F(Compile, StaleLogNeverPublishes) {
    Script("*\tnolog;exit 6\n");
    tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
    // Taken before the run, so that the last check can show the old log was neither rewritten nor
    // replaced nor removed.
    const FileStamp before = StampOf(tool / "Pagrin.log");
    const PackageResult r = CompilePackage(tool.Path(), books / "b.opf");
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.statusLogFound);
    ASSERT_EQ(r.failureLog.size(), 2u);
    EXPECT_EQ(r.failureLog[0], kStatusNoLog);
    // The exit code does not decide the outcome, but with no log to show it is given as part of
    // the explanation.
    EXPECT_NE(r.failureLog[1].find("exit code 6"), std::string::npos) << r.failureLog[1];
    EXPECT_EQ(StampOf(tool / "Pagrin.log"), before) << "the status log is never touched";
}

TEST_F(Compile, ALogRewrittenInPlaceWithinOneClockTickStillCounts) {
    // A compiler that truncates and rewrites the same file, quickly, with the same content:
    // inode, size and the coarse file times may all stay as they were (kernels before
    // multigrain timestamps give two writes within one tick the same times).
    tool.File("Pagrin.exe", "#!/bin/sh\nprintf '[ERROR_NONE]\\r\\n' > \"${0%/*}/Pagrin.log\"\n");
    chmod((tool / "Pagrin.exe").c_str(), 0755);
    tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
    // Each round starts from the log the previous one wrote, with equal content and size. Running
    // them back to back makes it likely that some writes share a clock tick, where a comparison of
    // stamps alone would call the log stale.
    for (int i = 0; i < 40; ++i) {
        const PackageResult r = CompilePackage(tool.Path(), books / "b.opf");
        ASSERT_FALSE(r.failed) << "package " << i << ": " << r.failureLog.back();
    }
}

TEST_F(Compile, MissingLogFails) {
    Script("*\tnolog\n");
    const PackageResult r = CompilePackage(tool.Path(), books / "b.opf");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.logName, "b");
    ASSERT_EQ(r.failureLog.size(), 2u);
    EXPECT_EQ(r.failureLog[0], kStatusNoLog);
    // A compiler that ends with exit code 0 but writes no log has still failed.
    EXPECT_NE(r.failureLog[1].find("exit code 0"), std::string::npos) << r.failureLog[1];
}

TEST_F(Compile, StatusLogAndLogTxtFoundInAnyCase) {
    Script("*\tnolog\n");
    tool.File("LOG.TXT", "details");
    // The compiler writes its status log under another spelling this time.
    tool.Script("Pagrin.exe", "printf '[ERROR_X]\\r\\n' > '" + tool.Path() + "PAGRIN.LOG'\n");
    // PAGRIN.LOG is judged and stays, while LOG.TXT is deleted, so both names are looked up
    // without regard to case. The carriage return before the line end is not part of the line
    // returned.
    const PackageResult r = CompilePackage(tool.Path(), books / "b.opf");
    EXPECT_TRUE(r.statusLogFound);
    EXPECT_EQ(r.failureLog, TextLines{"[ERROR_X]"});
    EXPECT_FALSE(FileExists(tool / "LOG.TXT"));
    EXPECT_TRUE(FileExists(tool / "PAGRIN.LOG"));
}

TEST_F(Compile, CompilerThatCannotStartFails) {
    Script("*\tok\n");
    tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
    tool.File("log.txt", "details");
    // Without any execute bit even root cannot start the file, so this test needs no change of
    // user.
    chmod((tool / "Pagrin.exe").c_str(), 0644);
    const PackageResult r = CompilePackage(tool.Path(), books / "c.opf");
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.logName, "c");
    ASSERT_EQ(r.failureLog.size(), 2u);
    EXPECT_EQ(r.failureLog[0], kStatusNoLog);
    EXPECT_NE(r.failureLog[1].find("could not be started"), std::string::npos) << r.failureLog[1];
    EXPECT_NE(r.failureLog[1].find("Permission denied"), std::string::npos) << r.failureLog[1];
    // Nothing ran, so the details of an earlier run are kept, and the missing journal confirms
    // that the compiler never started.
    EXPECT_TRUE(FileExists(tool / "log.txt"));
    EXPECT_FALSE(FileExists(tool / "journal.txt"));
}

TEST_F(Compile, CompilerGoneFromTheToolFolderFails) {
    // The old log still reports success, so a missing compiler must not let the package pass as
    // published.
    remove((tool / "Pagrin.exe").c_str());
    tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
    const PackageResult r = CompilePackage(tool.Path(), books / "d.opf");
    EXPECT_TRUE(r.failed);
    ASSERT_FALSE(r.failureLog.empty());
    EXPECT_EQ(r.failureLog[0], kStatusNoLog);
}

TEST_F(Compile, UnreadableStatusLogThrows) {
    // Root may read a file of mode 000, in which case the open would succeed and no error would be
    // thrown.
    RUN_AS_NOBODY_WHEN_ROOT();
    tool.Script("Pagrin.exe", "printf 'x' > '" + tool.Path() + "Pagrin.log'; chmod 000 '" +
                                  tool.Path() + "Pagrin.log'\n");
    // The log is named where it is, with the system's reason, also when messages otherwise
    // name the folder the user chose rather than a private copy of it.
    for (const std::string& shown : {std::string(), std::string("/the/users/tools/")}) {
        CompileOptions options;
        options.shownFolder = shown;
        try {
            CompilePackage(tool.Path(), books / "e.opf", options);
            FAIL() << "no error";
        } catch (const EFileError& e) {
            // what() names only the file; WithCause() adds the system's reason after it.
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + tool.Path() + "Pagrin.log");
            EXPECT_EQ(e.WithCause(),
                      "Cannot open file " + tool.Path() + "Pagrin.log: Permission denied");
        }
    }
}

TEST_F(Compile, PackageIsTheOneArgumentAndTheFolderIsOurs) {
    tool.Dir("work");
    // The compiler is expected to inherit the caller's current folder, not to be moved to the tool
    // folder. Changing into "work" makes the two differ, so the journal can tell them apart.
    ASSERT_EQ(chdir((tool / "work").c_str()), 0);
    const std::string package = books / "Odd \"name\"\\ with\nnewline -x.opf";
    int hookCalls = 0;
    // The hook is called once for the compile and receives a descriptor for the compiler's
    // process, which has to be valid at that moment.
    const PackageResult r = CompilePackage(tool.Path(), package, [&](int pidfd) {
        ++hookCalls;
        EXPECT_GE(pidfd, 0);
    });
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(hookCalls, 1);
    // A journal line holds the number of arguments, the argument and the current folder, separated
    // by tabs. The leading 1 shows that blanks, quotes and the newline did not split the name. The
    // journal doubles a backslash and writes a newline as \n, which keeps one run on one line.
    EXPECT_EQ(Journal(), std::vector<std::string>{"1\t" + books.Path() +
                                                  "Odd \"name\"\\\\ with\\nnewline -x.opf\t" +
                                                  tool.Path() + "work"});
}

// The journal and script of the fake compiler are what the window's tests rely on.
TEST_F(Compile, FakeCompilerScriptPicksTheFirstMatchingLine) {
    // A semicolon after a backslash is text, a bare one starts the next action: the alpha line
    // writes "[ERROR_ALPHA];semi" and then exits with 2. The order of the lines decides, so
    // alpha-beta.opf is handled by the beta line.
    Script("beta\tfail [ERROR_BETA]\n"
           "alpha\tfail [ERROR_ALPHA]\\;semi;exit 2\n"
           "*\tempty\n");
    const struct {
        const char* package;
        TextLines failureLog;
    } cases[] = {
        {"alpha-beta.opf", {"[ERROR_BETA]"}},
        {"alpha.opf", {"[ERROR_ALPHA];semi"}},
        {"gamma.opf", {kStatusEmptyLog}},
    };
    for (const auto& c : cases) {
        const PackageResult r = CompilePackage(tool.Path(), books / c.package);
        ASSERT_TRUE(r.failed) << c.package;
        EXPECT_EQ(r.failureLog[0], c.failureLog[0]) << c.package;
        EXPECT_EQ(r.failureLog.size(), c.failureLog[0] == kStatusEmptyLog ? 2u : 1u);
    }
    // Starting the fake compiler directly shows the exit code that its script asks for. This start
    // is journalled as well, which makes four entries with the three compiles above.
    EXPECT_EQ(RunAndWait(BuildCommandLine({tool / "Pagrin.exe", books / "alpha.opf"})), 2u);
    EXPECT_EQ(Journal().size(), 4u);
}

#endif

} // namespace

namespace {

// A run keeps one watch of the tool folder across its packages; what one compile wrote must
// never count for the next, whether or not the first compile's judgement read its events.
TEST_F(Compile, AWatchKeptAcrossPackagesJudgesEachOnItsOwn) {
    // The "/f" line has to stay last: the first match is used, and the path of the temporary
    // folder, which begins /tmp/folvane-test-, contains "/f" as well.
    Script("/w\tok\n/n\tnolog\n/f\tfail [ERROR_F]\n");
    tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
    // The options hold only a pointer to the watch, so it has to live until the last compile that
    // uses them.
    StatusLogWatch watch(tool.Path());
    CompileOptions options;
    options.watch = &watch;
    // The order of the rows matters. A package without a log follows a success and also a failure,
    // so anything left over from the run before would show in its result, and two successes in a
    // row show that the second log is noticed too.
    const struct {
        const char* package;
        bool failed;
        const char* status; // first line of the failure log
    } cases[] = {
        {"w1.opf", false, ""},          {"n1.opf", true, kStatusNoLog},
        {"f1.opf", true, "[ERROR_F]"},  {"n2.opf", true, kStatusNoLog},
        {"w2.opf", false, ""},          {"w3.opf", false, ""},
        {"n3.opf", true, kStatusNoLog},
    };
    for (const auto& c : cases) {
        const PackageResult r = CompilePackage(tool.Path(), books / c.package, options);
        EXPECT_EQ(r.failed, c.failed) << c.package;
        if (c.failed) {
            ASSERT_FALSE(r.failureLog.empty());
            EXPECT_EQ(r.failureLog[0], c.status) << c.package;
        }
    }
    // Changes made while no compile runs are no compile's either.
    tool.File("Pagrin.log", "[ERROR_NONE]\r\n");
    // The log was written after the previous compile and before this one. It is new and reports
    // success, yet this run did not write it, so the package fails.
    const PackageResult r = CompilePackage(tool.Path(), books / "n4.opf", options);
    EXPECT_TRUE(r.failed);
}

} // namespace

namespace {

TEST(ProblemLines, EveryFormTheCompilerWritesIsReadAndOthersAreNot) {
    // The form is a file name, an optional line number in parentheses, the severity, the rule in
    // brackets and the message. With no line number the field is 0. The parts must be found
    // despite similar signs in the name: in "my: book (draft)/a.opf(3)" only the last parentheses
    // hold a line number. The message runs to the end of the text, brackets and colons included.
    const struct {
        const char* text;
        std::optional<ProblemLine> expected;
    } cases[] = {
        {"OEBPS/ch1.xhtml(12): warning [accessibility-image-alt]: <img> has no alt",
         ProblemLine{"OEBPS/ch1.xhtml", 12, "warning", "accessibility-image-alt",
                     "<img> has no alt"}},
        {"book/package.opf: error [accessibility-summary]: no schema:accessibilitySummary",
         ProblemLine{"book/package.opf", 0, "error", "accessibility-summary",
                     "no schema:accessibilitySummary"}},
        {"Pagrin.exe: warning [limit-problems]: 3 more problems were found and are not listed",
         ProblemLine{"Pagrin.exe", 0, "warning", "limit-problems",
                     "3 more problems were found and are not listed"}},
        // A file name may hold ": ", brackets and parentheses that are no line number.
        {"my: book (draft)/a.opf(3): error [spine-repeated]: it [x]: repeats",
         ProblemLine{"my: book (draft)/a.opf", 3, "error", "spine-repeated", "it [x]: repeats"}},
        {"a(b).xhtml: warning [css-utf16]: m",
         ProblemLine{"a(b).xhtml", 0, "warning", "css-utf16", "m"}},
        {"[ERROR_ACCESSIBILITY]", std::nullopt},
        {"", std::nullopt},
        {"x.opf(3): note [rule]: not a severity", std::nullopt},
        {"x.opf(3): error [Not An Id]: m", std::nullopt},
        {"x.opf(3): error [open: m", std::nullopt},
        {"The compiler ended with exit code 3 and left no status log in /t/.", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProblemLine(c.text), c.expected) << c.text;
}

TEST(ProblemLines, AccessibilityFindingsAreTheLinesOfThatFamilyInOrder) {
    // The family is decided by the start of the rule, so metadata-accessibility-like does not
    // belong to it. Of the four problem lines two are accessibility findings; the status and the
    // free text are in neither list.
    const TextLines log = {
        "[ERROR_ACCESSIBILITY]",
        "a.opf(4): error [accessibility-summary]: no summary",
        "a.opf(2): error [metadata-title]: no title",
        "t/c.xhtml(9): warning [accessibility-epub-type-role]: no role",
        "t/c.xhtml(9): warning [metadata-accessibility-like]: another family",
        "free text about accessibility-summary",
    };
    const std::vector<ProblemLine> expected = {
        {"a.opf", 4, "error", "accessibility-summary", "no summary"},
        {"t/c.xhtml", 9, "warning", "accessibility-epub-type-role", "no role"},
    };
    EXPECT_EQ(AccessibilityFindings(log), expected);
    // Every problem line, whatever its family, in the log's order; free text is none.
    const std::vector<ProblemLine> all = {
        {"a.opf", 4, "error", "accessibility-summary", "no summary"},
        {"a.opf", 2, "error", "metadata-title", "no title"},
        {"t/c.xhtml", 9, "warning", "accessibility-epub-type-role", "no role"},
        {"t/c.xhtml", 9, "warning", "metadata-accessibility-like", "another family"},
    };
    EXPECT_EQ(ProblemLines(log), all);
    // The first line is the status, never a problem.
    EXPECT_TRUE(AccessibilityFindings({"a.opf: error [accessibility-summary]: m"}).empty());
    EXPECT_TRUE(ProblemLines({"a.opf: error [metadata-title]: m"}).empty());
}

} // namespace

TEST_F(Compile, AccessibilityFindingsAreKeptWhetherThePackagePublishesOrNot) {
    const std::string warning = "b.opf(3): warning [accessibility-summary]: no summary";
    const std::string error = "b.opf(3): error [accessibility-summary]: no summary";
    // Findings are kept for a published package as well: the first row has a warning below a
    // status of success. A run that leaves no status log has none to report.
    const struct {
        std::string action;
        bool failed;
        std::vector<ProblemLine> findings;
    } cases[] = {
        {"fail [ERROR_NONE]\\r\\n" + warning + "\\r\\n",
         false,
         {{"b.opf", 3, "warning", "accessibility-summary", "no summary"}}},
        {"fail [ERROR_ACCESSIBILITY]\\r\\n" + error + "\\r\\n",
         true,
         {{"b.opf", 3, "error", "accessibility-summary", "no summary"}}},
        {"ok", false, {}},
        {"nolog", true, {}},
    };
    for (const auto& c : cases) {
        Script("*\t" + c.action + "\n");
        const PackageResult r = CompilePackage(tool.Path(), books / "b.opf");
        SCOPED_TRACE(c.action);
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_EQ(r.accessibility, c.findings);
        // Here every problem is an accessibility finding: the two lists agree.
        EXPECT_EQ(r.problems, c.findings);
    }
    // A package failed by an accessibility requirement keeps the whole status log as its
    // failure log, as any other failure does.
    Script("*\tfail [ERROR_ACCESSIBILITY]\\r\\n" + error + "\\r\\n");
    const PackageResult r = CompilePackage(tool.Path(), books / "b.opf");
    // The line end after the last problem adds no empty line, so exactly two lines are expected.
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(r.failureLog, (TextLines{"[ERROR_ACCESSIBILITY]", error}));
}
