#include <filesystem>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "controls/DirTree.h"
#include "tests/support/TempDir.h"

namespace {
using Strings = std::vector<std::string>;

bool AllFoldersButEtcHosts(const std::string& path) {
    return path != "/etc/hosts";
}

TEST(DrivesFromMountTable, ListsRealFileSystemsRootFirstEachOnce) {
    const std::string table = "proc /proc proc rw 0 0\n"
                              "sysfs /sys sysfs rw 0 0\n"
                              "devtmpfs /dev devtmpfs rw 0 0\n"
                              "tmpfs /dev/shm tmpfs rw 0 0\n"
                              "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                              "/dev/sda2 /home ext4 rw 0 0\n"
                              "overlay / overlay rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                              "/dev/sdb1 /run/media/ann/STICK vfat rw 0 0\n"
                              "tmpfs /tmp tmpfs rw 0 0\n"
                              "/dev/sdc1 /media/ann/My\\040Disk ext4 rw 0 0\n"
                              "/dev/sda2 /home ext4 rw 0 0\n"
                              "/dev/vda /etc/hosts ext4 rw 0 0\n"
                              "portal /home/ann/.cache/doc fuse.portal rw 0 0\n"
                              "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                              "overlay /var/lib/docker/overlay2/abc/merged overlay rw 0 0\n"
                              "/dev/loop3 /snap/core/123 squashfs ro 0 0\n"
                              "/dev/sdd1 /mnt/archive/ xfs rw 0 0\n"
                              "garbage\n";
    EXPECT_EQ(DrivesFromMountTable(table, AllFoldersButEtcHosts),
              (Strings{"/", "/home", "/media/ann/My Disk", "/mnt/archive", "/run/media/ann/STICK",
                       "/tmp"}));
}

TEST(DrivesFromMountTable, RootIsListedEvenWhenTheTableLacksIt) {
    EXPECT_EQ(DrivesFromMountTable("", nullptr), Strings{"/"});
    EXPECT_EQ(DrivesFromMountTable("/dev/sdb1 /data ext4 rw 0 0\n", nullptr),
              (Strings{"/", "/data"}));
}

TEST(SystemDrives, StartWithRoot) {
    const Strings drives = SystemDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
}

class DirTreeOnDisk : public ::testing::Test {
protected:
    TempDir dir;
    std::string root = dir.Path().substr(0, dir.Path().size() - 1);
};

TEST_F(DirTreeOnDisk, ListSubfoldersShowsVisibleRealFoldersInCaseBlindOrder) {
    for (const char* name : {"beta", "Alpha", "gamma", ".hidden", "\xE9t\xE9"})
        dir.MakeDir(name);
    dir.Write("file.txt", "x");
    dir.Write("Alpha/inner/x.opf", "x");
    std::filesystem::create_directory_symlink(dir / "beta", dir / "link to beta");
    std::filesystem::create_symlink(dir / "file.txt", dir / "link to file");
    EXPECT_EQ(ListSubfolders(root), (Strings{"Alpha", "beta", "gamma", "\xE9t\xE9"}));
    EXPECT_EQ(ListSubfolders(root + "/no such"), Strings{});
}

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
    EXPECT_EQ(drive->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    drive->setExpanded(true);
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->text(0), "First");

    dir.MakeDir("Second");
    drive->setExpanded(false);
    drive->setExpanded(true);
    EXPECT_EQ(drive->childCount(), 2);

    QTreeWidgetItem* first = drive->child(0);
    first->setExpanded(true);
    EXPECT_EQ(first->childCount(), 0);
    EXPECT_NE(first->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(DirTreeOnDisk, OpenAtExpandsFromTheDeepestDriveAndSelects) {
    dir.MakeDir("Books/Spring");
    TDirTree tree;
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
    for (const std::string& path : {std::string(), std::string("/"), std::string("x"),
                                    root + "/missing", root + "/file.txt"}) {
        TDirTree tree;
        tree.SetDrives({"/", root});
        tree.OpenAt(root + "/Kept/Open");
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
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(r.left() - 10, r.center().y()));
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(tree.SelectedPath(), "before");
}
} // namespace
