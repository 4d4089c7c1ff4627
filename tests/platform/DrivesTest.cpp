/*
 * Checks the drive list parsed from the kernel's mount table, the lookup of the drive that holds a
 * folder, and the FAT formatter, both on an image file and in refusing to format a disk that is
 * not removable.
 */
#include "platform/Drives.h"
#include "platform/DiskFormatter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvo;

TEST(DrivesTest, TheMountTableGivesDrivesWithoutPseudoFileSystems) {
    // The input follows the mountinfo layout: mount id, parent id, device number, root, mount
    // point, options, a variable number of optional fields, a dash, then the file system type, the
    // source and the super options.
    const std::vector<DriveInfo> drives = ParseMountInfo(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 28 8:17 / /media/ann/My\\040Stick rw,nosuid shared:30 master:2 - vfat /dev/sdb1 rw\n"
        "41 28 0:45 / /srv/share rw - cifs //server/share rw\n"
        "bad line\n"
        "42 28 0:30 / /run rw - tmpfs tmpfs rw\n");
    // Of the six lines, the proc entry is dropped as a pseudo file system and the bad line is
    // skipped, while tmpfs and the network share stay.
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].MountPoint, "/");
    EXPECT_EQ(drives[0].Device, "/dev/vda");
    // The octal escape \040 in the mount point is turned back into a space.
    EXPECT_EQ(drives[1].MountPoint, "/media/ann/My Stick");
    EXPECT_EQ(drives[1].FileSystem, "vfat");
    // The device number is the major:minor field.
    EXPECT_EQ(drives[1].DeviceNumber, "8:17");
    EXPECT_EQ(drives[2].Device, "//server/share");
    EXPECT_EQ(drives[3].FileSystem, "tmpfs");
}

TEST(DrivesTest, AFolderLivesOnTheDriveWithTheLongestMountPoint) {
    const std::optional<DriveInfo> root = DriveOf("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->MountPoint, "/");
    // A fresh temp folder must map to some mounted drive, and that drive must not be a network
    // share.
    const std::optional<DriveInfo> here = DriveOf(test::MakeTempFolder("drive"));
    ASSERT_TRUE(here);
    EXPECT_NE(here->Kind, DriveKind::Network);
    for (const DriveInfo& drive : MountedDrives())
        if (drive.MountPoint == "/proc")
            ADD_FAILURE() << "a pseudo file system is listed";
}

TEST(DiskFormatterTest, AnImageFileGetsAFatFileSystemWithTheLabel) {
    const std::string image = test::MakeTempFolder("disk") + "/disk.img";
    test::WriteFile(image, "");
    // Makes a 4 MiB file for the formatter to work on.
    ASSERT_EQ(::truncate(image.c_str(), 4 << 20), 0);
    MakeFatFileSystem(image, "BackupDisk");
    const test::ProcessResult label =
        test::RunProcess({"/usr/bin/mlabel", "-s", "-i", image, "::"});
    // mlabel -s prints the label with exactly this spacing and trailing newline.
    EXPECT_EQ(label.out, " Volume label is BackupDisk \n") << label.err;
    EXPECT_THROW(MakeFatFileSystem(test::MakeTempFolder("disk") + "/missing.img", "X"),
                 std::runtime_error);
}

TEST(DiskFormatterTest, AFolderThatIsNotOnARemovableDiskIsNeverFormatted) {
    const std::string folder = test::MakeTempFolder("fixed");
    const std::optional<DriveInfo> drive = DriveOf(folder);
    // Never run where the test folder itself is on a removable disk.
    ASSERT_TRUE(drive && drive->Kind != DriveKind::Removable);
    try {
        TheDiskFormatter().FormatDriveOf(folder, "BackupDisk");
        ADD_FAILURE() << "formatted";
    } catch (const std::runtime_error& error) {
        // The formatter refuses with this message and does not touch the disk.
        EXPECT_EQ(std::string(error.what()), folder + " is not on a removable disk");
    }
}
