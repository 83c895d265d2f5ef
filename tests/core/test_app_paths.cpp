/*
 * Checks where a program keeps its files: beside itself when its folder is writable, otherwise in
 * the user's own folders. The first tests give DecideAppPaths made-up paths and compare the
 * strings it returns. The later ones build a real tree in a TempDir, take the paths for it from
 * DecideAppPaths and pass them to PrepareAppPaths, then look at the folders and the compiler link
 * on disk.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempDir.h"
#include "core/app_paths.h"

namespace {
struct DecideCase {
    const char* what;
    AppPathsInput input;
    const char* settings;
    const char* logs;
    const char* tool;
    const char* packages;
    const char* state;
};

TEST(AppPaths, WritableProgramFolderKeepsEverythingBesideTheProgram) {
    // The program folder is given without its trailing separator and comes back with one. The home
    // and XDG values are all filled in, to show that a writable program folder overrides them.
    const AppPaths p =
        DecideAppPaths({"/opt/folvane", true, "/home/ann", "/x/cfg", "/x/data", "/x/st"});
    EXPECT_FALSE(p.perUser);
    for (const std::string& folder : {p.programFolder, p.settingsFolder, p.logFolder, p.toolFolder,
                                      p.packageFolder, p.stateFolder})
        EXPECT_EQ(folder, "/opt/folvane/");
}

TEST(AppPaths, ReadOnlyProgramFolderUsesTheUsersFolders) {
    // The inputs are program folder, writable flag, home, then the config, data and state folders.
    // An empty or relative value falls back to its place under home: "cfg" gives
    // /home/ann/.config/folvane/, while "/cfg" gives /cfg/folvane/. A home of "/" must not produce
    // a double separator.
    const DecideCase cases[] = {
        {"defaults under home",
         {"/usr/lib/folvane/", false, "/home/ann", "", "", ""},
         "/home/ann/.config/folvane/",
         "/home/ann/.local/share/folvane/",
         "/home/ann/.local/share/folvane/tool/",
         "/home/ann/",
         "/home/ann/.local/state/folvane/"},
        {"XDG folders set",
         {"/usr/lib/folvane/", false, "/home/ann/", "/cfg", "/data/", "/st"},
         "/cfg/folvane/",
         "/data/folvane/",
         "/data/folvane/tool/",
         "/home/ann/",
         "/st/folvane/"},
        {"relative XDG values are ignored",
         {"/usr/lib/folvane/", false, "/home/ann", "cfg", "./data", "st"},
         "/home/ann/.config/folvane/",
         "/home/ann/.local/share/folvane/",
         "/home/ann/.local/share/folvane/tool/",
         "/home/ann/",
         "/home/ann/.local/state/folvane/"},
        {"home is the root folder",
         {"/usr/lib/folvane/", false, "/", "", "/d", ""},
         "/.config/folvane/",
         "/d/folvane/",
         "/d/folvane/tool/",
         "/",
         "/.local/state/folvane/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AppPaths p = DecideAppPaths(c.input);
        EXPECT_TRUE(p.perUser);
        EXPECT_EQ(p.programFolder, "/usr/lib/folvane/");
        EXPECT_EQ(p.settingsFolder, c.settings);
        EXPECT_EQ(p.logFolder, c.logs);
        EXPECT_EQ(p.toolFolder, c.tool);
        EXPECT_EQ(p.packageFolder, c.packages);
        EXPECT_EQ(p.stateFolder, c.state);
    }
}

TEST(AppPaths, OnlyAFolderFromTheRootIsAbsolute) {
    // The tilde is not expanded and a leading blank is not trimmed, so both of those rows count as
    // relative.
    const std::pair<const char*, bool> cases[] = {
        {"/", true},       {"/home/ann/", true}, {"", false},        {"Drives/", false},
        {"Drives", false}, {"./books/", false},  {"~/books", false}, {" /books", false},
    };
    for (const auto& [folder, absolute] : cases)
        EXPECT_EQ(IsAbsoluteFolder(folder), absolute) << '"' << folder << '"';
}

// Reads the link's own text without following it, so a dangling link can be read too. A missing
// path or a plain file gives an empty string instead of an exception.
std::string LinkOf(const std::string& path) {
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

// The writable flag is simply passed as false, whatever the real permissions are. With the XDG
// values empty, everything lands under "home", which is not created here.
AppPaths PerUserIn(const TempDir& dir) {
    AppPathsInput in{dir.MakeDir("prog"), false, dir / "home", "", "", ""};
    return DecideAppPaths(in);
}

TEST(AppPaths, PreparingMakesTheFoldersAndLinksTheCompilerFound) {
    TempDir dir;
    const AppPaths p = PerUserIn(dir);
    // The compiler is found whatever the case it is spelt in, and linked under the name the
    // program starts it by.
    dir.Write("prog/pagrin.EXE", "#!/bin/sh\n");
    PrepareAppPaths(p, "Pagrin.exe");
    struct stat st {};
    ASSERT_EQ(stat(p.settingsFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_directory(p.logFolder));
    EXPECT_EQ(LinkOf(p.toolFolder + "Pagrin.exe"), p.programFolder + "pagrin.EXE");
}

TEST(AppPaths, PreparingRenewsAStaleLinkButKeepsTheUsersOwnCompiler) {
    TempDir dir;
    const AppPaths p = PerUserIn(dir);
    dir.Write("prog/Pagrin.exe", "#!/bin/sh\n");
    std::filesystem::create_directories(p.toolFolder);
    const std::string link = p.toolFolder + "Pagrin.exe";
    // The target does not exist, so a check that follows links would see nothing here, yet making
    // a new link under this name would fail until the old one is removed.
    std::filesystem::create_symlink("/old/prefix/Pagrin.exe", link);
    PrepareAppPaths(p, "Pagrin.exe");
    EXPECT_EQ(LinkOf(link), p.programFolder + "Pagrin.exe");

    // The link has to go first, since an ordinary open for writing would follow it to the
    // program's copy. The file written next has the same path as the link had.
    std::filesystem::remove(link);
    dir.Write("home/.local/share/folvane/tool/Pagrin.exe", "mine");
    PrepareAppPaths(p, "Pagrin.exe");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(dir.Read("home/.local/share/folvane/tool/Pagrin.exe"), "mine");
}

TEST(AppPaths, PreparingAWritableProgramFolderMakesNothing) {
    TempDir dir;
    const AppPaths p = DecideAppPaths({dir.MakeDir("prog"), true, dir / "home", "", "", ""});
    dir.Write("prog/Pagrin.exe", "#!/bin/sh\n");
    PrepareAppPaths(p, "Pagrin.exe");
    EXPECT_FALSE(std::filesystem::exists(dir / "home"));
}
} // namespace
