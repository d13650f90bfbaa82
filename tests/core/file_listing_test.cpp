// The mount table as the drive list and the directory tree read it.
#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/file_listing.h"
#include "core/file_names.h"

namespace {

TEST(MountTable, EscapedNamesComeBackByteForByte) {
    // A blank, a backslash and a byte that is not UTF-8 in mount points, as the kernel
    // writes them; lines too short to be mounts are passed over.
    const QByteArray table = "/dev/sdb1 /media/u/My\\040Disk\\377 ext4 rw 0 0\n"
                             "\n"
                             "broken line\n"
                             "/dev/sdc1 /mnt/a\\134b\\011c vfat rw 0 0\n"
                             "/dev/sdd1 /mnt/\\x41\\3 xfs rw 0 0\n";
    const QList<MountEntry> mounts = ParseMountTable(table);
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(EncodeFileName(mounts[0].mountPoint), QByteArray("/media/u/My Disk\xFF"));
    EXPECT_EQ(mounts[0].device, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(mounts[0].type, QByteArray("ext4"));
    EXPECT_EQ(EncodeFileName(mounts[1].mountPoint), QByteArray("/mnt/a\\b\tc"));
    // An escape cut short stays as written.
    EXPECT_EQ(mounts[2].mountPoint, QStringLiteral("/mnt/A\\3"));
    // The desktop's label links write a blank as a hex escape.
    EXPECT_EQ(DecodeEscapedName("My\\x20Label\\xff"), QStringLiteral("My Label") + QChar(0xDCFF));
}

TEST(MountTable, OnlyLocalRealFileSystemsServeAsDrives) {
    struct Case {
        const char* device;
        const char* type;
        bool local;
    } cases[] = {
        {"/dev/sda1", "ext4", true},
        {"/dev/sdb1", "fuseblk", true},
        {"/dev/vda", "xfs", true},
        {"server:/export", "nfs4", false},
        {"//srv/share", "cifs", false},
        {"u@host:", "fuse.sshfs", false},
        {"/dev/fuse", "fuse.portal", false},
        {"/dev/loop0", "squashfs", false},
        {"tmpfs", "tmpfs", false},
        {"overlay", "overlay", false},
        {"proc", "proc", false},
        {"none", "ext4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLocalRealFileSystem(
                      MountEntry{QString::fromUtf8(c.device), QStringLiteral("/mnt/x"), c.type}),
                  c.local)
            << c.device << " " << c.type;
}

TEST(MountTable, DriveMountsStartAtRootAndAreFolders) {
    const QList<MountEntry> mounts = ListDriveMounts();
    ASSERT_FALSE(mounts.isEmpty());
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/"));
    QStringList seen;
    for (qsizetype i = 1; i < mounts.size(); ++i) {
        EXPECT_TRUE(IsLocalRealFileSystem(mounts[i])) << mounts[i].mountPoint.toStdString();
        EXPECT_NE(mounts[i].mountPoint, QStringLiteral("/"));
        EXPECT_FALSE(seen.contains(mounts[i].mountPoint)) << mounts[i].mountPoint.toStdString();
        seen << mounts[i].mountPoint;
    }
}

} // namespace
