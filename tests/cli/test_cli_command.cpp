// folvane-publish as a user meets it: exit codes and messages, the queue it builds, what
// the compiler is given, and its output on a pipe and on a terminal.
#include <filesystem>
#include <string>
#include <vector>

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/CliSandbox.h"

namespace fs = std::filesystem;

// All rows share one sandbox, so its journal adds up the compiler calls of the whole table.
TEST(PublishCommand, OptionsAndBadInputsGiveTheExitCodeAndANamedMessage) {
    CliSandbox box;
    box.Book("a.opf");
    box.Dir().Write("books/notes.txt", "x");
    const std::string tool = "--tool-folder=" + box.Tool();
    const std::string empty = box.Dir().MakeDir("empty");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // the one line on stderr; empty: nothing
    };
    // The runs start in books/, which is why bare names such as a.opf resolve; the messages repeat
    // a path as it was typed.
    const std::vector<Case> cases = {
        {{tool, "a.opf"}, 0, ""},
        {{tool, "--dry-run", "."}, 0, ""},
        {{tool, "missing.opf"}, 2, "folvane-publish: no such file or folder: missing.opf\n"},
        {{tool, "notes.txt"}, 2, "folvane-publish: not a package file (.opf): notes.txt\n"},
        {{"--tool-folder", empty, "a.opf"},
         2,
         "folvane-publish: Pagrin could not be found in the folder: " + empty + "\n"},
        {{"--tool-folder", box.Dir() / "nowhere", "a.opf"},
         2,
         "folvane-publish: Pagrin could not be found in the folder: " + (box.Dir() / "nowhere/") +
             "\n"},
        // Without --tool-folder and without settings, the program's own folder is the tool
        // folder, and this copy has no compiler beside it.
        {{"a.opf"},
         2,
         "folvane-publish: Pagrin could not be found in the folder: " + box.App() + "\n"},
        {{tool, "-j", "0", "a.opf"},
         2,
         "folvane-publish: -j needs a number of compilers from 1 to 1024, not '0'\n"},
        {{tool, "--shard", "3/2", "a.opf"},
         2,
         "folvane-publish: --shard needs K/N with 1 <= K <= N, not '3/2'\n"},
        {{tool, "--timeout", "soon", "a.opf"},
         2,
         "folvane-publish: --timeout needs a number of seconds above 0, not 'soon'\n"},
        {{tool, "--json", "no/such/r.json", "a.opf"},
         2,
         "folvane-publish: no folder for the JSON file: no/such/r.json\n"},
        {{tool, "--bogus", "a.opf"}, 2, "folvane-publish: unknown option '--bogus' (see --help)\n"},
        {{tool}, 2, "folvane-publish: no package file or folder given (see --help)\n"},
    };
    for (const Case& c : cases) {
        const auto r = box.Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
        EXPECT_EQ(r.err, c.err) << c.args.back();
    }
    // A usage error starts no compiler; only the good runs above did.
    EXPECT_EQ(box.Compiled().size(), 1u);
}

TEST(PublishCommand, UnreadableSettingsAreASetupError) {
    CliSandbox box;
    box.Book("a.opf");
    // A folder in the place of the settings file exists but cannot be read as a file. This fails
    // for root as well, which taking away read permission would not.
    fs::create_directories(box.App() + "Folvane.ini");
    const auto r = box.Run({"--tool-folder", box.Tool(), "a.opf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "folvane-publish: cannot read the settings: Cannot open file " + box.App() +
                         "Folvane.ini: Is a directory\n");
    // The package and the tool folder are both good here, so the settings alone stop the run, even
    // though the command line already names the tool folder.
    EXPECT_TRUE(box.Compiled().empty());
}

// No tool folder is given and this copy has no compiler beside it, so exit code 0 also shows that
// neither option needs one.
TEST(PublishCommand, HelpAndVersion) {
    CliSandbox box;
    const auto help = box.Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: folvane-publish [options] PATH...\n"));
    // Only the presence of each option is checked, so the help text can be reworded freely; the
    // version line below is compared whole.
    for (const char* option : {"--subfolders", "--no-subfolders", "--tool-folder", "-j N",
                               "--timeout", "--shard", "--json", "--dry-run"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const auto version = box.Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "folvane-publish 2.0\n");
}

// A dry run prints the queue, one full path per line, so each case compares that output with the
// expected paths in order.
TEST(PublishQueue, SortedWithoutDuplicatesUnderTheScannerRules) {
    CliSandbox box;
    box.Book("b.opf");
    box.Book("A.OPF");
    box.Book("sub/c.opf");
    box.Book("sub/deeper/d.opf");
    box.Book(".hidden.opf");
    box.Book(".cache/e.opf");
    box.Book("old.opf/f.opf"); // a folder named like a package
    // If the scan followed this link, the two packages under sub would be queued a second time
    // under linked.
    fs::create_symlink(box.Books() + "sub", box.Books() + "linked");
    const std::string b = box.Books();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> queue;
    };
    // From ".", the five packages split so that slice 2/2 holds three, among them
    // sub/deeper/d.opf. Named from sub, the same package is hashed as deeper/d.opf and falls into
    // slice 1/2, so a slice depends on the folder given.
    const std::vector<Case> cases = {
        {{"."},
         {b + "A.OPF", b + "b.opf", b + "old.opf/f.opf", b + "sub/c.opf", b + "sub/deeper/d.opf"}},
        {{"--no-subfolders", "."}, {b + "A.OPF", b + "b.opf"}},
        // The same package by another spelling, and a folder holding it, queue it once.
        {{"--no-subfolders", "b.opf", "./b.opf", "../books/b.opf", "."},
         {b + "A.OPF", b + "b.opf"}},
        {{"sub/deeper", "sub/../sub/deeper/d.opf"}, {b + "sub/deeper/d.opf"}},
        // Named on the command line, a hidden package is taken as given.
        {{".hidden.opf"}, {b + ".hidden.opf"}},
        // Slices by the hash of the path below the folder named (docs/scale-out.md).
        {{"--shard", "2/2", "."}, {b + "A.OPF", b + "old.opf/f.opf", b + "sub/deeper/d.opf"}},
        {{"--shard", "1/2", "sub"}, {b + "sub/deeper/d.opf"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--dry-run", "--tool-folder", box.Tool()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = box.Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lines(r.out), c.queue) << c.args.back();
    }
    EXPECT_TRUE(box.Compiled().empty());
}

TEST(PublishQueue, SubfoldersFollowTheSettingsUnlessTold) {
    CliSandbox box;
    box.Book("a.opf");
    box.Book("sub/b.opf");
    // PagrinPath points at the fake compiler, so none of the runs below needs --tool-folder.
    const std::string ini = "FormHeight=1\r\nFormLeft=1\r\nFormTop=1\r\nFormWidth=1\r\n"
                            "IncludeSubfolders=False\r\nPagrinPath=" +
                            box.Tool() + "\r\nPath=\r\n";
    box.Dir().Write("app/Folvane.ini", ini);
    auto r = box.Run({"--dry-run", "."});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{box.Books() + "a.opf"}));
    // The option on the command line wins over IncludeSubfolders=False, which adds sub/b.opf.
    r = box.Run({"--dry-run", "--subfolders", "."});
    EXPECT_EQ(Lines(r.out).size(), 2u);
    // The settings' tool folder is the one used, and the file is left as it was.
    r = box.Run({"."});
    EXPECT_EQ(r.status, 0) << r.err;
    // The two runs before were dry, so the journal holds the calls of this run alone.
    EXPECT_EQ(box.Compiled(), (std::vector<std::string>{box.Books() + "a.opf"}));
    EXPECT_EQ(box.Dir().Read("app/Folvane.ini"), ini);
}

TEST(PublishContract, OneArgumentNoShellInTheCallersFolder) {
    CliSandbox box;
    // Names that a shell would split, expand or run, and one that looks like an option. Had a
    // shell seen the third, it would have created a file called pwned.
    const std::vector<std::string> names = {"blank name.opf",  "quote\"s.opf", "$(touch pwned).opf",
                                            "semi;colon&.opf", "-dash.opf",    "new\nline.opf"};
    for (const auto& n : names)
        box.Book(n);
    // Started in the sandbox's root and not in books/, so a compiler working in the package's
    // folder would be told apart from one in the caller's folder.
    const auto ok = box.Run({"--tool-folder", box.Tool(), "-j", "2", "books"}, box.Dir().Path());
    EXPECT_EQ(ok.status, 0) << ok.err;
    const std::string journal = box.Dir().Read("tool/journal.txt");
    // A journal line holds the argument count, the package and the working folder, divided by
    // tabs. A newline in a name is written there as a backslash and n, so one call stays one line.
    for (const auto& line : Lines(journal)) {
        EXPECT_TRUE(line.starts_with("1\t")) << line; // exactly one argument
        // The last character of the sandbox path is cut off because the journal gives the working
        // folder without a closing slash.
        EXPECT_TRUE(line.ends_with("\t" + box.Dir().Path().substr(0, box.Dir().Path().size() - 1)))
            << "the compiler works in the caller's folder: " << line;
    }
    std::vector<std::string> compiled = box.Compiled();
    // Two compilers run at once, so the order of the calls is open and only their number is
    // compared.
    EXPECT_EQ(compiled.size(), names.size());
    // An expanded name would leave its file in the folder where the shell ran, so both likely
    // places are checked.
    EXPECT_FALSE(fs::exists(box.Dir() / "pwned"));
    EXPECT_FALSE(fs::exists(box.Books() + "pwned"));
    // The newline reached the compiler as itself, inside the one argument.
    EXPECT_NE(journal.find("new\\nline.opf"), std::string::npos);
    // On a pipe, the path is shown with its newline escaped: one line per package.
    EXPECT_NE(ok.out.find("published " + box.Books() + "new\\nline.opf\n"), std::string::npos);
}

TEST(PublishOutput, PipeGetsOneLinePerPackageInQueueOrder) {
    CliSandbox box;
    // Makes the fake compiler fail packages matching "bad". The doubled backslashes put the
    // escapes into the script as text, not as control characters.
    box.Script("bad\tfail [ERROR_SPINE]\\r\\n\n");
    // Created out of order on purpose: the output must follow the sorted queue, whichever of the
    // two compilers ends first.
    for (const char* n : {"c.opf", "bad.opf", "a.opf"})
        box.Book(n);
    const auto r = box.Run({"--tool-folder", box.Tool(), "-j", "2", "."});
    EXPECT_EQ(r.status, 1);
    const auto lines = Lines(r.out);
    // Three packages, the summary and the line about the logs. It asserts, as the lines are
    // indexed below.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const std::string b = box.Books();
    EXPECT_EQ(lines[0], "published " + b + "a.opf");
    EXPECT_EQ(lines[1], "failed " + b + "bad.opf");
    EXPECT_EQ(lines[2], "published " + b + "c.opf");
    // The seconds are left open, but the run has to end within a minute.
    EXPECT_TRUE(lines[3].starts_with("2 published, 1 failed in 00:00:")) << lines[3];
    EXPECT_EQ(lines[4], "Failure logs are in " + box.App());
    // Neither a redrawn line nor the CR LF of the compiler's failure text may reach a pipe.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    // A package that fails is a result and not an error of the command, so it is told on stdout
    // and by exit code 1.
    EXPECT_EQ(r.err, "");
}

TEST(PublishOutput, TerminalGetsTheLiveLineAndTheSummary) {
    CliSandbox box;
    box.Script("bad\tfail [ERROR_SPINE]\\r\\n\n");
    for (const char* n : {"c.opf", "bad.opf", "a.opf"})
        box.Book(n);
    // These strings are built before the fork, so the child has nothing to do but exec.
    const std::string exe = box.App() + "folvane-publish";
    const std::string tool = box.Tool();
    const std::string books = box.Books();
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 24;
    int master = -1;
    // The sandbox's Start sends output to files, so this test starts the command itself on a
    // pseudo-terminal. The child keeps the test's own environment and working folder, hence the
    // full path to the books.
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(exe.c_str(), exe.c_str(), "--tool-folder", tool.c_str(), "-j", "2", books.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the test program's own cleanup in the child, and
        // 127 then fails the status check below.
        _exit(127);
    }
    std::string out;
    char buf[4096];
    // Reads to the end before waiting, as a child blocked on a full terminal buffer would never
    // exit. On Linux the read fails with EIO once the child's side is closed, which ends the loop
    // like an end of file.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Redrawn in place: carriage return, the line, erase to its end; never wider than the
    // terminal less one column.
    EXPECT_NE(out.find("\r3/3 done, 1 failed, 00:00:"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(out.find("published " + books), std::string::npos) << "no per-package lines";
    EXPECT_NE(out.find("2 published, 1 failed in 00:00:"), std::string::npos);
    EXPECT_NE(out.find("Failure logs are in " + box.App()), std::string::npos);
    size_t widest = 0;
    // Measures each stretch between carriage returns and newlines, cut at the erase sequence,
    // which takes no column. The pair CR LF yields an empty piece, which does no harm.
    for (size_t start = 0; start < out.size();) {
        size_t end = out.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = out.size();
        std::string piece = out.substr(start, end - start);
        if (const auto esc = piece.find("\x1b[K"); esc != std::string::npos)
            piece.resize(esc);
        widest = std::max(widest, piece.size());
        start = end + 1;
    }
    // The terminal was made 100 columns wide, and one stays free.
    EXPECT_LE(widest, 99u);
}
