/*
 * Finds the device number of a path's file system, resolves it to a device folder in sysfs and
 * reads the "removable" flag there or one folder up.
 */
#include "QHVolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

bool QHVolumeInfo::isRemovable(const QString &path, const QString &sysfsRoot)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // The root is resolved too, because the loop compares it as a prefix with the resolved device
    // path; a root reached through a link would not match.
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QString device
        = root + QStringLiteral("/dev/block/%1:%2").arg(major(status.st_dev)).arg(minor(status.st_dev));
    QString node = QFileInfo(device).canonicalFilePath();
    if (node.isEmpty())
        return false;
    // A partition has no flag of its own; the disk that holds it is the folder above.
    for (int level = 0; level < 2 && node.startsWith(root + u'/'); ++level) {
        QFile flag(node + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        node = QFileInfo(node).path();
    }
    return false;
}
