/*
 * Checks how a path is traced to the removable flag of its disk. A made-up sysfs tree is keyed by
 * the real device number of a temporary folder, so the positive cases don't depend on the
 * machine's hardware.
 */
#include "QHPlatform/QHVolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A sysfs tree in which the device of `path` is partition 1 of a disk whose flag is `removable`.
void layOutDevice(const QString &root, const QString &path, const char *removable)
{
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The flag is written beside sdz1 and not inside it, so a lookup has to climb from the
    // partition to its disk.
    const QString disk = root + QStringLiteral("/devices/pci0/usb1/block/sdz");
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/sdz1")));
    QFile flag(disk + QStringLiteral("/removable"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.write(removable);
    flag.close();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/dev/block")));
    // Entries are named major:minor, so a folder on device 8:1 gets the link dev/block/8:1.
    const QString node = root + QStringLiteral("/dev/block/%1:%2").arg(major(status.st_dev)).arg(minor(status.st_dev));
    ASSERT_TRUE(QFile::link(disk + QStringLiteral("/sdz1"), node));
}

} // namespace

TEST(VolumeInfo, ReadsTheRemovableFlagOfThePartitionsDisk)
{
    QTemporaryDir folder;
    for (const auto &[flag, expected] : { std::pair { "1\n", true }, std::pair { "0\n", false } }) {
        // A new tree for each flag, since QFile::link does not replace an existing link.
        QTemporaryDir sysfs;
        layOutDevice(sysfs.path(), folder.path(), flag);
        EXPECT_EQ(QHVolumeInfo::isRemovable(folder.path(), sysfs.path()), expected) << flag;
    }
}

TEST(VolumeInfo, UnknownDevicesAndMissingPathsAreNotRemovable)
{
    QTemporaryDir folder;
    QTemporaryDir emptySysfs;
    EXPECT_FALSE(QHVolumeInfo::isRemovable(folder.path(), emptySysfs.path()));
    EXPECT_FALSE(QHVolumeInfo::isRemovable(folder.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(QHVolumeInfo::isRemovable(QStringLiteral("/proc")));
}
