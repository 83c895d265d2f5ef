// What users' disks hold in place of the files the program expects: broken settings files,
// odd status logs, package folders full of traps, a program folder that cannot be written
// and a disk that fills up during a run. The program must not crash or hang, must say what
// went wrong, and must never leave a settings file or a failure log half written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/AsNobody.h"
#include "FakeCompiler.h"
#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"
#include "app/Unit1.h"
#include "core/text_lines.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> Items(const TSortedListBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i)
        out.push_back(list->Item(i));
    return out;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets the tests compare a whole folder with
    // a fixed list, which also exposes leftover files.
    std::sort(names.begin(), names.end());
    return names;
}

std::string RandomBytes(size_t size, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so a failing run can be repeated
    // with the same bytes.
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(gen() & 0xff);
    return out;
}

// ---- the settings file ----

struct SettingsCase {
    const char* what;
    std::string content; // ignored for a folder
    bool folder;
    // The first two say whether the folder named in the file is expected to win; false means the
    // program folder is expected in its place. The third is the expected value itself.
    bool packageFolderFromFile, toolFolderFromFile, includeSubfolders;
    // Set when the settings path cannot be written; the same error is then expected once at start
    // and once more on closing.
    bool failsToWrite;
};

TEST(HostileSettings, StartAndCloseSurviveAnySettingsFile) {
    TempDir books;
    const std::string& b = books.Path();
    // In the NUL row, what stands before the NUL counts and the PagrinPath after it does not, so
    // the tool folder falls back to the program folder. The NUL string is built with an explicit
    // length of 3, since a plain literal would end at its first byte. In the megabyte row the
    // overlong Path is passed over, yet the PagrinPath line after it is still read.
    const SettingsCase cases[] = {
        {"random bytes", RandomBytes(64 * 1024, 7), false, false, false, true, false},
        {"a NUL in the middle",
         "IncludeSubfolders=False\r\nPath=" + b + std::string("\0\r\n", 3) + "PagrinPath=" + b +
             "\r\n",
         false, true, false, false, false},
        {"a line of one megabyte",
         "Path=" + std::string(1 << 20, 'x') + "\r\nPagrinPath=" + b +
             "\r\nIncludeSubfolders=False\r\nFormWidth=" + std::string(1 << 20, '9') + "\r\n",
         false, false, true, false, false},
        {"a folder", "", true, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        const std::string file = app / "Folvane.ini";
        if (c.folder)
            app.MakeDir("Folvane.ini");
        else
            app.Write("Folvane.ini", c.content);
        // Declared before the form because the form still reports errors while it is being
        // destroyed.
        FakeDialogs dialogs;
        // Held by pointer so that the test can destroy the form at a chosen moment; the settings
        // are saved by its destruction.
        auto form = std::make_unique<TForm1>(dialogs, app.Path());
        form->show();
        const std::vector<std::string> cannotCreate{"Cannot create file " + file};
        EXPECT_EQ(dialogs.errors, c.failsToWrite ? cannotCreate : std::vector<std::string>{});
        if (!c.failsToWrite) {
            EXPECT_EQ(form->PackageFolder, c.packageFolderFromFile ? b : app.Path());
            EXPECT_EQ(form->ToolFolder, c.toolFolderFromFile ? b : app.Path());
            EXPECT_EQ(form->IncludeSubfolders, c.includeSubfolders);
        }
        // Emptied so that the check after the reset sees only what closing reported.
        dialogs.errors.clear();
        form.reset();
        EXPECT_EQ(dialogs.errors, c.failsToWrite ? cannotCreate : std::vector<std::string>{});
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(file));
        } else {
            // The program's own seven lines replace whatever was there.
            const TextLines lines = LoadLines(file);
            ASSERT_EQ(lines.size(), 7u);
            EXPECT_EQ(lines[0].rfind("FormHeight=", 0), 0u);
        }
        // A temporary file left behind by the save would appear here as a second entry.
        EXPECT_EQ(Entries(app.Path()), std::vector<std::string>{"Folvane.ini"});
    }
}

TEST(HostileSettings, AFileWithoutReadRightsIsReportedAndKeptAsItWas) {
    // Mode bits do not stop root from reading a file, so mode 0000 would have no effect on a test
    // running as root.
    RUN_AS_NOBODY_WHEN_ROOT();
    TempDir app;
    const std::string file = app.Write("Folvane.ini", "Path=/books/\r\nFormLeft=-4\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0000), 0);
    FakeDialogs dialogs;
    auto form = std::make_unique<TForm1>(dialogs, app.Path());
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file " + file});
    form.reset();
    // Writing the defaults over settings we could not read would lose them.
    EXPECT_EQ(dialogs.errors,
              (std::vector<std::string>{"Cannot open file " + file, "Cannot create file " + file}));
    // The rights are given back only so that the test itself can read the file.
    chmod(file.c_str(), 0600);
    EXPECT_EQ(app.Read("Folvane.ini"), "Path=/books/\r\nFormLeft=-4\r\n");
}

TEST(HostileSettings, AReadOnlyProgramFolderAtFirstStartIsReportedAndLeftEmpty) {
    TempDir app;
    std::unique_ptr<TmpfsMount> readOnly;
    if (geteuid() == 0) {
        // Root writes into any folder whatever its rights; a read-only mount stops it.
        readOnly = std::make_unique<TmpfsMount>(app.Path(), "size=64k", true);
        if (!readOnly->Mounted())
            GTEST_SKIP() << readOnly->Why();
    } else {
        // Mode 0555 takes away writing but keeps listing, so Entries still works at the end.
        ASSERT_EQ(chmod(app.Path().c_str(), 0555), 0);
    }
    const std::string error = "Cannot create file " + app.Path() + "Folvane.ini";
    FakeDialogs dialogs;
    auto form = std::make_unique<TForm1>(dialogs, app.Path());
    form->show();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{error});
    form.reset();
    // One error comes from the start, when the missing file should have been created, and one from
    // the save on closing.
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{error, error}));
    EXPECT_TRUE(Entries(app.Path()).empty());
}

// ---- status logs ----

// A compiler that leaves a prepared file as its status log, with the rights given.
class CopyingCompiler {
public:
    // Writes a shell script under the name Pagrin.exe that copies status.src to Pagrin.log and
    // then sets the log's mode. The log's content stays in a file of its own, so NULs, quotes and
    // megabytes of text never pass through the script. The mode is printed in octal as chmod
    // expects it: 0644 becomes "644" and 0000 becomes "0".
    CopyingCompiler(const std::string& statusLog, mode_t logMode) {
        dir_.Write("status.src", statusLog);
        char mode[8];
        snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(logMode));
        const std::string exe = dir_.Write(
            "Pagrin.exe", "#!/bin/sh\ncat '" + dir_.Path() + "status.src' > '" + dir_.Path() +
                              "Pagrin.log'\nchmod " + mode + " '" + dir_.Path() + "Pagrin.log'\n");
        chmod(exe.c_str(), 0755);
    }
    const std::string& Folder() const { return dir_.Path(); }

private:
    // Owns the script and both logs, so the object has to outlive the run that uses it.
    TempDir dir_;
};

struct StatusLogCase {
    const char* what;
    std::string statusLog;
    std::string failureLog; // "%LOG%" stands for the status log's path
};

TEST(HostileStatusLog, BinaryEmptyOrHugeLogsFailThePackageAndAreKeptWhole) {
    std::string binary = "\x89PNG\r\n\x1a\n";
    for (int c = 1; c < 256; ++c)
        binary += static_cast<char>(c);
    // The length 16 counts the NUL, 13 characters of text and the CR LF; without it the string
    // would be empty. The loop above starts at 1, which makes this the only NUL in the log.
    binary += std::string("\0after the NUL\r\n", 16);
    std::string huge = "[ERROR_HUGE]\n";
    while (huge.size() < 10u * 1024 * 1024)
        huge += "a line of a status log that goes on and on " + std::to_string(huge.size()) + "\n";
    // Content must survive in full, but the expected text goes through SplitLines and JoinLines,
    // so line ends are compared in the form those two produce. An empty log is the exception: a
    // generated message takes its place.
    const StatusLogCase cases[] = {
        {"binary", binary, JoinLines(SplitLines(binary))},
        {"empty", "",
         "[ERROR_EMPTY_STATUS_LOG]\r\nThe compiler left the status log %LOG% empty.\r\n"},
        {"ten megabytes", huge, JoinLines(SplitLines(huge))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app, books;
        CopyingCompiler compiler(c.statusLog, 0644);
        FakeDialogs dialogs;
        TForm1 form(dialogs, app.Path());
        form.ToolFolder = compiler.Folder();
        form.lbPackages->Add(books.Write("book.opf", "<package/>"));
        // The package was put into the list directly and not by a command, so the command states
        // have to be refreshed by hand.
        form.UpdatePackageCommands();
        form.PerformCommand(&TForm1::Publish1);
        EXPECT_TRUE(dialogs.errors.empty());
        EXPECT_EQ(form.lbPackages->Count(), 0);
        EXPECT_EQ(Items(form.lbLogs), std::vector<std::string>{"book"});
        std::string expected = c.failureLog;
        // The compiler's folder is known only once it has been created, so the path is filled in
        // here; 5 is the length of "%LOG%".
        if (const auto at = expected.find("%LOG%"); at != std::string::npos)
            expected.replace(at, 5, compiler.Folder() + "Pagrin.log");
        // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not ten megabytes of
        // text.
        EXPECT_TRUE(app.Read("book.err") == expected)
            << "failure log of " << app.Read("book.err").size() << " bytes, expected "
            << expected.size();
        EXPECT_FALSE(form.RunInProgress());
    }
}

TEST(HostileStatusLog, AnUnreadableLogIsReportedAndThePackageStaysQueued) {
    RUN_AS_NOBODY_WHEN_ROOT();
    TempDir app, books;
    CopyingCompiler compiler("[ERROR_NONE]\r\n", 0000);
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    form.ToolFolder = compiler.Folder();
    const std::string a = books.Write("a.opf", "<package/>");
    const std::string b = books.Write("b.opf", "<package/>");
    form.lbPackages->AddUnique({a, b});
    form.UpdatePackageCommands();
    form.PerformCommand(&TForm1::Publish1);
    // Exactly one error for two packages: the run stops at the first log it cannot read and does
    // not go on to b.opf.
    EXPECT_EQ(dialogs.errors,
              std::vector<std::string>{"Cannot open file " + compiler.Folder() + "Pagrin.log"});
    EXPECT_EQ(Items(form.lbPackages), (std::vector<std::string>{a, b}));
    EXPECT_EQ(form.lbLogs->Count(), 0);
    // The commands are back in their idle state, so the user can publish the same queue again.
    EXPECT_TRUE(form.hbPublish->isEnabled());
    EXPECT_FALSE(form.hbCancelPrintRun->isEnabled());
    EXPECT_TRUE(form.lbPackages->isEnabled());
    // No failure log; the run's page says that neither package was judged.
    EXPECT_EQ(Entries(app.Path()), (std::vector<std::string>{"Folvane.ini", "last-run.html"}));
    const std::string page = app.Read("last-run.html");
    EXPECT_NE(page.find("<tr data-outcome=\"not started\"><th scope=\"row\"><span class=\"o "
                        "o-not-started\">not started</span></th><td class=\"n\">2</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<dt>State</dt><dd>stopped</dd>"), std::string::npos);
}

// ---- a package folder full of traps ----

TEST(HostilePackageFolder, OnlyRealPackagesAreQueuedAndEachReachesTheCompilerWhole) {
    TempDir app, tree;
    FakeCompiler compiler;
    // Blanks, quotes, a newline, a leading dash, a backslash and bytes that are not valid UTF-8
    // would each break a path that was split, quoted or re-encoded on its way to the compiler.
    const std::vector<std::string> odd = {
        "with  blanks inside.opf",
        "quote\"double 'single'.opf",
        "new\nline.opf",
        "-leading dash.opf",
        "latin1 \xe9\xff\xfe.opf",
        "back\\slash.opf",
        "locked.opf",
        "sub/inner.opf",
    };
    std::vector<std::string> expected;
    for (const auto& name : odd)
        expected.push_back(tree.Write(name, "<package/>"));
    // A regular file without read rights still belongs in the queue, as its path is already in the
    // expected list.
    chmod((tree / "locked.opf").c_str(), 0000);
    // Opening a FIFO for reading blocks until a writer appears, so a search that opened it would
    // hang.
    ASSERT_EQ(mkfifo((tree / "pipe.opf").c_str(), 0644), 0);
    fs::create_directory_symlink(".", tree / "loop");           // a folder link loop
    // Seen from sub, "../.." is the folder above the tree, so following this link would leave the
    // chosen folder and then find it again from outside.
    fs::create_directory_symlink("../..", tree / "sub/up");     // and one further down
    fs::create_symlink("self.opf", tree / "self.opf");          // a file link to itself
    fs::create_symlink("missing/x.opf", tree / "dangling.opf"); // and one to nothing
    std::sort(expected.begin(), expected.end());

    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    form.ToolFolder = compiler.Folder();
    form.IncludeSubfolders = true;
    // The answer the fake gives when AddFolder1 asks for a folder.
    dialogs.folderAnswers = {tree.Path()};
    form.PerformCommand(&TForm1::AddFolder1);
    std::vector<std::string> queued = Items(form.lbPackages);
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, expected);
    EXPECT_TRUE(dialogs.infos.empty());
    EXPECT_TRUE(dialogs.errors.empty());

    // Taken before publishing, because the run empties the list and the calls are compared in
    // queue order.
    const std::vector<std::string> order = Items(form.lbPackages);
    form.PerformCommand(&TForm1::Publish1);
    const auto calls = compiler.Calls();
    ASSERT_EQ(calls.size(), order.size());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].args, std::vector<std::string>{order[i]});
    EXPECT_EQ(form.lbPackages->Count(), 0);
    EXPECT_TRUE(dialogs.errors.empty());
}

// ---- a disk that fills up during a run ----

TEST(FullDisk, TheRunStopsWithTheErrorAndEveryFileIsWholeOrUntouched) {
    TempDir app, books;
    FakeCompiler compiler;
    // 16 pages: the settings file and an old failure log take one each, the first new
    // failure log ten, and the second finds no room for its ten.
    TmpfsMount disk(app.Path(), "size=64k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    // With its code line and line ends a failure log is 40013 bytes, which needs ten pages of
    // 4096. Of the 16 pages 1 + 1 + 10 are then used, and the four left cannot hold the second
    // log.
    const std::string big(40000, 'x');
    // The doubled backslash passes a literal \n inside an entry, which ends up as a line break in
    // the log, while the real newline ends the entry.
    compiler.Script("a.opf\tfail [ERROR_A]\\n" + big + "\nb.opf\tfail [ERROR_B]\\n" + big + "\n");
    app.Write("b.err", "[ERROR_OLD]\r\n");

    FakeDialogs dialogs;
    auto form = std::make_unique<TForm1>(dialogs, app.Path());
    ASSERT_TRUE(dialogs.errors.empty());
    // Kept for the last check: a save that fails on the full disk must leave exactly these bytes.
    const std::string settings = app.Read("Folvane.ini");
    ASSERT_FALSE(settings.empty());
    form->ToolFolder = compiler.Folder();
    std::vector<std::string> queue;
    for (const char* name : {"a.opf", "b.opf", "c.opf"})
        queue.push_back(books.Write(name, "<package/>"));
    form->lbPackages->AddUnique(queue);
    form->UpdatePackageCommands();

    form->PerformCommand(&TForm1::Publish1);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot create file " + app / "b.err"});
    // Only a.opf was judged and leaves the queue; b.opf, whose log could not be stored, and c.opf,
    // which was not reached, stay.
    EXPECT_EQ(Items(form->lbPackages), (std::vector<std::string>{queue[1], queue[2]}));
    EXPECT_TRUE(form->hbPublish->isEnabled());
    EXPECT_FALSE(form->RunInProgress());
    EXPECT_EQ(app.Read("a.err"), "[ERROR_A]\r\n" + big + "\r\n");
    // The old log is intact, so the new one cannot have been written straight over it.
    EXPECT_EQ(app.Read("b.err"), "[ERROR_OLD]\r\n");
    // The run's page is small enough for what the disk has left.
    EXPECT_EQ(Entries(app.Path()),
              (std::vector<std::string>{"Folvane.ini", "a.err", "b.err", "last-run.html"}));
    // The page says why the run stopped.
    EXPECT_NE(app.Read("last-run.html")
                  .find("<dt>Reason</dt><dd>Cannot create file " + app / "b.err" + "</dd>"),
              std::string::npos);

    // Fill what is left, then close: the settings cannot be written and stay as they were.
    {
        std::ofstream filler(app / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Flushing after each block sends it to the disk at once; when no room is left, the
        // stream's error state ends the loop.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    dialogs.errors.clear();
    form.reset();
    EXPECT_EQ(dialogs.errors,
              std::vector<std::string>{"Cannot create file " + app / "Folvane.ini"});
    EXPECT_EQ(app.Read("Folvane.ini"), settings);
    EXPECT_EQ(Entries(app.Path()), (std::vector<std::string>{"Folvane.ini", "a.err", "b.err",
                                                             "filler", "last-run.html"}));
}
} // namespace
