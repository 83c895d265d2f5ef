/*
 * Checks the folder tree: how node paths are formed, when folders are read, how OpenAt finds a
 * path, and what clicks and keys choose. The first test feeds the tree from a made-up reader that
 * logs each folder read, and the others use a temporary folder on disk. Two states are compared
 * throughout: the highlighted node, read with currentItem and PathOf, and the chosen path, read
 * with SelectedPath. They can differ, and several tests depend on that.
 */
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "controls/DirTree.h"
#include "core/folder_reader.h"
#include "tests/support/TempDir.h"

namespace {
using Strings = std::vector<std::string>;

// Drives and folders made up by the test; every question is recorded.
class MadeUpFolders : public FolderReader {
public:
    std::vector<std::string> drives;
    std::map<std::string, std::vector<std::string>> folders; // path -> subfolder names
    // Mutable because Subfolders is const but still has to log each call.
    mutable std::vector<std::string> read;

    std::vector<std::string> Drives() const override { return drives; }
    std::vector<std::string> Subfolders(const std::string& folder) const override {
        read.push_back(folder);
        const auto it = folders.find(folder);
        return it == folders.end() ? std::vector<std::string>{} : it->second;
    }
    // Drives are keyed with a slash at the end and folders without one, so one final slash is
    // dropped and both spellings are tried. "/nowhere on disk" is found as "/nowhere on disk/",
    // and "/nowhere on disk/Books/" as "/nowhere on disk/Books". A lone "/" is kept as it is.
    bool IsFolder(const std::string& path) const override {
        std::string p = path;
        if (p.size() > 1 && p.back() == '/')
            p.pop_back();
        return folders.count(p) > 0 || folders.count(p + "/") > 0;
    }
};

TEST(DirTreeReader, DrivesAndFoldersComeFromTheReaderItIsGiven) {
    MadeUpFolders reader;
    reader.drives = {"/", "/nowhere on disk"};
    reader.folders = {{"/nowhere on disk/", {"Books", "zeta"}},
                      {"/nowhere on disk/Books", {"Spring"}},
                      {"/nowhere on disk/Books/Spring", {}}};
    TDirTree tree(nullptr, &reader);
    QTreeWidgetItem* top = tree.TopNode();
    ASSERT_EQ(top->childCount(), 2);
    // The drive was given without a slash at the end, yet its node path has one.
    EXPECT_EQ(TDirTree::PathOf(top->child(1)), "/nowhere on disk/");
    EXPECT_TRUE(reader.read.empty()) << "nothing read before a node opens";

    top->child(1)->setExpanded(true);
    ASSERT_EQ(top->child(1)->childCount(), 2);
    EXPECT_EQ(top->child(1)->child(0)->text(0), "Books");
    // Only the opened drive was read. Its subfolder Books is listed but not looked into until it
    // is opened itself.
    EXPECT_EQ(reader.read, Strings{"/nowhere on disk/"});

    tree.OpenAt("/nowhere on disk/Books/Spring");
    EXPECT_EQ(TDirTree::PathOf(tree.currentItem()), "/nowhere on disk/Books/Spring");
    // OpenAt stores the chosen path with a slash at the end, while the path of the same node has
    // none.
    EXPECT_EQ(tree.SelectedPath(), "/nowhere on disk/Books/Spring/");
    tree.OpenAt("/not made up");
    EXPECT_EQ(tree.SelectedPath(), "/nowhere on disk/Books/Spring/") << "no folder: unchanged";
}

class DirTreeOnDisk : public ::testing::Test {
protected:
    TempDir dir;
    // Takes off the slash that ends the temporary folder's path. It is built from dir, so dir has
    // to be declared first.
    std::string root = dir.Path().substr(0, dir.Path().size() - 1);
};

TEST_F(DirTreeOnDisk, NodePathsByLevel) {
    dir.MakeDir("Sub");
    TDirTree tree;
    tree.SetDrives({"/", root});
    QTreeWidgetItem* top = tree.TopNode();
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(TDirTree::PathOf(top), "Drives");
    EXPECT_EQ(TDirTree::PathOf(top->child(0)), "/");
    EXPECT_EQ(TDirTree::PathOf(top->child(1)), root + "/");
    QTreeWidgetItem* sub = tree.ChildNamed(top->child(1), "Sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(TDirTree::PathOf(sub), root + "/Sub");
    // This relies on the machine having a /tmp folder that the tree shows.
    QTreeWidgetItem* tmpUnderRoot = tree.ChildNamed(top->child(0), "tmp");
    ASSERT_NE(tmpUnderRoot, nullptr);
    EXPECT_EQ(TDirTree::PathOf(tmpUnderRoot), "/tmp");
}

TEST_F(DirTreeOnDisk, FoldersAreReadWhenExpandedAndAgainAfterCollapsing) {
    dir.MakeDir("First");
    TDirTree tree;
    tree.SetDrives({root});
    QTreeWidgetItem* drive = tree.TopNode()->child(0);
    EXPECT_EQ(drive->childCount(), 0);
    // The drive offers an expander before anything is read, since otherwise the user could not
    // open it.
    EXPECT_EQ(drive->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    drive->setExpanded(true);
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->text(0), "First");

    dir.MakeDir("Second");
    // Collapsing and opening again is what brings in the folder made meanwhile; an open node is
    // not expected to notice it by itself.
    drive->setExpanded(false);
    drive->setExpanded(true);
    EXPECT_EQ(drive->childCount(), 2);

    QTreeWidgetItem* first = drive->child(0);
    first->setExpanded(true);
    EXPECT_EQ(first->childCount(), 0);
    // Once the folder has been read and found empty, the expander must no longer be forced.
    EXPECT_NE(first->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(DirTreeOnDisk, OpenAtExpandsFromTheDeepestDriveAndSelects) {
    dir.MakeDir("Books/Spring");
    TDirTree tree;
    // Both drives are prefixes of the path opened below, so the test shows that the longer one
    // wins over "/".
    tree.SetDrives({"/", root});
    tree.OpenAt(root + "/Books/Spring");

    QTreeWidgetItem* node = tree.currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(TDirTree::PathOf(node), root + "/Books/Spring");
    EXPECT_EQ(TDirTree::PathOf(node->parent()->parent()), root + "/"); // the drive, not "/"
    EXPECT_TRUE(node->parent()->isExpanded());
    EXPECT_EQ(tree.SelectedPath(), root + "/Books/Spring/");
}

TEST_F(DirTreeOnDisk, OpenAtMatchesNamesWithoutRegardToCasePreferringTheExactOne) {
    dir.MakeDir("Alpha/Beta");
    dir.MakeDir("Data");
    dir.MakeDir("data");
    // A link spelled in capitals makes the path exist on this case-sensitive disk, while the
    // tree (which shows no links) only has "Alpha" to offer.
    std::filesystem::create_directory_symlink(dir / "Alpha", dir / "ALPHA");
    // The first row highlights Alpha but keeps the caller's spelling ALPHA in the chosen path. The
    // other two have an exact match beside one that differs in case, and must land on the exact
    // one.
    const struct {
        std::string path, node, selected;
    } cases[] = {
        {root + "/ALPHA/Beta", root + "/Alpha/Beta", root + "/ALPHA/Beta/"},
        {root + "/data", root + "/data", root + "/data/"},
        {root + "/Data/", root + "/Data", root + "/Data/"},
    };
    for (const auto& c : cases) {
        TDirTree tree;
        tree.SetDrives({root});
        tree.OpenAt(c.path);
        EXPECT_EQ(TDirTree::PathOf(tree.currentItem()), c.node) << c.path;
        EXPECT_EQ(tree.SelectedPath(), c.selected) << c.path;
    }
}

TEST_F(DirTreeOnDisk, OpenAtHiddenFolderShowsTheDeepestVisibleOneButTakesThePath) {
    dir.MakeDir("Shown/.hidden");
    TDirTree tree;
    tree.SetDrives({root});
    tree.OpenAt(root + "/Shown/.hidden");
    EXPECT_EQ(TDirTree::PathOf(tree.currentItem()), root + "/Shown");
    EXPECT_EQ(tree.SelectedPath(), root + "/Shown/.hidden/");
}

TEST_F(DirTreeOnDisk, OpenAtLeavesTheTreeAloneForUnusablePaths) {
    dir.MakeDir("Kept/Open");
    dir.Write("file.txt", "x");
    // An empty path, the bare root, a relative name, a missing folder and a plain file: each must
    // leave the highlight, the open branches and the chosen path as they were.
    for (const std::string& path : {std::string(), std::string("/"), std::string("x"),
                                    root + "/missing", root + "/file.txt"}) {
        TDirTree tree;
        tree.SetDrives({"/", root});
        tree.OpenAt(root + "/Kept/Open");
        // OpenAt has just set a chosen path, so a marker value replaces it; any later write by the
        // second OpenAt would then show.
        tree.SetSelectedPath("before");
        tree.OpenAt(path);
        EXPECT_EQ(TDirTree::PathOf(tree.currentItem()), root + "/Kept/Open") << path;
        EXPECT_TRUE(tree.currentItem()->parent()->isExpanded()) << path;
        EXPECT_EQ(tree.SelectedPath(), "before") << path;
    }
}

TEST_F(DirTreeOnDisk, OpenAtCollapsesWhatWasOpenBefore) {
    dir.MakeDir("One/Deep");
    dir.MakeDir("Two");
    TDirTree tree;
    tree.SetDrives({root});
    tree.OpenAt(root + "/One/Deep");
    tree.OpenAt(root + "/Two");
    QTreeWidgetItem* one = tree.ChildNamed(tree.TopNode()->child(0), "One");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->isExpanded());
}

TEST_F(DirTreeOnDisk, RawNameBytesReachTheChosenPath) {
    // The byte E9 alone is not valid UTF-8, so the name survives only if its raw bytes are carried
    // through the tree's text and back.
    const std::string latin1 = "caf\xE9";
    dir.MakeDir(latin1);
    TDirTree tree;
    tree.SetDrives({root});
    tree.OpenAt(root + "/" + latin1);
    EXPECT_EQ(TDirTree::PathOf(tree.currentItem()), root + "/" + latin1);
}

// The chosen path follows clicks and Enter; arrows move only the highlight.
class DirTreeInput : public DirTreeOnDisk {
protected:
    // Clicks need real positions on screen, so the tree gets a fixed size, is shown, and has its
    // drive opened before a test asks for item rectangles.
    void SetUp() override {
        dir.MakeDir("A/inner");
        dir.MakeDir("B");
        tree.SetDrives({root});
        tree.resize(253, 209);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        drive = tree.TopNode()->child(0);
        drive->setExpanded(true);
    }
    // The item rectangle is in viewport coordinates, so the click goes to the viewport, 8 pixels
    // in from the left edge of the item and halfway down.
    void ClickOn(QTreeWidgetItem* node) {
        const QRect r = tree.visualItemRect(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + 8, r.center().y()));
    }
    TDirTree tree;
    QTreeWidgetItem* drive = nullptr;
};

TEST_F(DirTreeInput, ClickChoosesTheNode) {
    ClickOn(drive->child(1));
    // A clicked folder is chosen without a slash at the end, unlike one reached by OpenAt; a drive
    // keeps its slash.
    EXPECT_EQ(tree.SelectedPath(), root + "/B");
    ClickOn(drive);
    EXPECT_EQ(tree.SelectedPath(), root + "/");
}

TEST_F(DirTreeInput, RightClickDoesNotChoose) {
    tree.SetSelectedPath("before");
    const QRect r = tree.visualItemRect(drive->child(0));
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, QPoint(r.left() + 8, r.center().y()));
    EXPECT_EQ(tree.SelectedPath(), "before");
}

TEST_F(DirTreeInput, ArrowsMoveTheHighlightOnlyAndEnterChooses) {
    ClickOn(drive->child(0));
    ASSERT_EQ(tree.SelectedPath(), root + "/A");
    // Down moves the highlight from A to B, and the chosen path stays at A until Return takes over
    // the highlighted node.
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(TDirTree::PathOf(tree.currentItem()), root + "/B");
    EXPECT_EQ(tree.SelectedPath(), root + "/A");
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(tree.SelectedPath(), root + "/B");
}

TEST_F(DirTreeInput, ClickOnTheExpanderOpensWithoutChoosing) {
    tree.SetSelectedPath("before");
    QTreeWidgetItem* a = drive->child(0);
    const QRect r = tree.visualItemRect(a);
    // The item rectangle begins after the indentation, so 10 pixels to its left is the expander
    // and not the name.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(r.left() - 10, r.center().y()));
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(tree.SelectedPath(), "before");
}
} // namespace
