/*
 * Tests how a list of dropped paths is sorted into packages, folders and a count of ignored items.
 * Real files, folders and links are made in a temporary directory first, because the sorting
 * depends on what each path is on disk as well as on its name. The last test covers the message
 * built from the ignored count.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "core/dropped_files.h"

namespace {
using Strings = std::vector<std::string>;

TEST(DroppedFiles, PackagesFoldersAndTheRestAreToldApart) {
    TempDir dir;
    const std::string a = dir.Write("My Books/a b.opf", "x");
    const std::string upper = dir.Write("My Books/LOUD.OPF", "x");
    const std::string dot = dir.Write("My Books/.draft.opf", "x");
    const std::string text = dir.Write("My Books/notes.txt", "x");
    const std::string folder = dir.MakeDir("Bücher");
    const std::string opfFolder = dir.MakeDir("folder.opf");
    dir.Write("target.opf", "x");
    // A link to a package counts as a package and keeps its own path, not that of target.opf.
    const std::string link = dir / "link.opf";
    std::filesystem::create_symlink(dir / "target.opf", link);
    const std::string dangling = dir / "gone.opf";
    std::filesystem::create_symlink(dir / "nothing", dangling);

    const DroppedItems items =
        SortOutDropped({text, a, folder, upper, "relative/x.opf", dot, opfFolder, link, dangling,
                        dir / "no.opf", "Drives/"});
    EXPECT_EQ(items.packages, (Strings{a, upper, dot, link}));
    // A folder named like a package is a folder: its packages are queued, not itself.
    EXPECT_EQ(items.folders, (Strings{folder, opfFolder}));
    EXPECT_EQ(items.firstFolder, dir / "My Books/");
    // The five are notes.txt, the relative path, the dangling link, the absent no.opf and
    // "Drives/".
    EXPECT_EQ(items.ignored, 5);
}

// A folder is returned as dropped, while a package gives its parent with a trailing slash. Ignored
// items are passed over, so a leading readme.txt does not decide the result.
TEST(DroppedFiles, FirstFolderIsWhereTheFirstUsableItemLies) {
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
        EXPECT_EQ(SortOutDropped(c.dropped).firstFolder, c.first);
}

TEST(DroppedFiles, IgnoredTextCountsThem) {
    EXPECT_EQ(IgnoredDropText(0), "");
    EXPECT_EQ(IgnoredDropText(1), "1 dropped item ignored: not a package file or folder.");
    EXPECT_EQ(IgnoredDropText(3), "3 dropped items ignored: not package files or folders.");
}
} // namespace
