/*
 * Tests the choice of drives from mount table text and the listing of subfolders on disk. The
 * mount table tests pass the table and the folder check as arguments, so they do not depend on the
 * machine's mounts. The remaining tests ask the real system, and so assert just what holds on any
 * host or what they created themselves.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/folder_reader.h"
#include "core/mount_table.h"
#include "tests/support/TempDir.h"

namespace {
using Strings = std::vector<std::string>;

// Stands in for the disk check: /etc/hosts is a file used as a mount point, so it must not be
// listed although its ext4 type would pass.
bool AllFoldersButEtcHosts(const std::string& path) {
    return path != "/etc/hosts";
}

// The type alone does not decide. The overlay at / is kept but the one under /var/lib/docker is
// not, and tmpfs is kept at /tmp but not at /run. The table writes a space as \040, which must be
// decoded, and /mnt/archive/ loses its final slash.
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
    // A null check is allowed and rejects no mount point.
    EXPECT_EQ(DrivesFromMountTable("", nullptr), Strings{"/"});
    EXPECT_EQ(DrivesFromMountTable("/dev/sdb1 /data ext4 rw 0 0\n", nullptr),
              (Strings{"/", "/data"}));
}

TEST(SystemDrives, StartWithRoot) {
    const Strings drives = SystemDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
}

TEST(FolderReader, ListSubfoldersShowsVisibleRealFoldersInCaseBlindOrder) {
    TempDir dir;
    // Drops the trailing slash so that "/no such" can be appended below.
    const std::string root = dir.Path().substr(0, dir.Path().size() - 1);
    // The last name is Latin-1 bytes, not valid UTF-8; it must come back byte for byte, after the
    // ASCII names.
    for (const char* name : {"beta", "Alpha", "gamma", ".hidden", "\xE9t\xE9"})
        dir.MakeDir(name);
    dir.Write("file.txt", "x");
    dir.Write("Alpha/inner/x.opf", "x");
    std::filesystem::create_directory_symlink(dir / "beta", dir / "link to beta");
    std::filesystem::create_symlink(dir / "file.txt", dir / "link to file");
    EXPECT_EQ(ListSubfolders(FolderPath(root)), (Strings{"Alpha", "beta", "gamma", "\xE9t\xE9"}));
    // A folder that cannot be found gives an empty list, not an exception.
    EXPECT_EQ(ListSubfolders(FolderPath(root + "/no such")), Strings{});
}

TEST(FolderReader, TheSystemReaderAnswersFromTheDisk) {
    TempDir dir;
    dir.MakeDir("Only");
    const SystemFolderReader reader;
    EXPECT_EQ(reader.Subfolders(dir.Path()), Strings{"Only"});
    EXPECT_TRUE(reader.IsFolder(dir / "Only"));
    EXPECT_FALSE(reader.IsFolder(dir / "none"));
}
} // namespace
