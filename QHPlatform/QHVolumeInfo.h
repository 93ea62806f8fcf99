#pragma once
// Facts about the volume that holds a path, read from sysfs.

#include <QString>

namespace QHVolumeInfo {

// Whether the block device of the path's file system is marked removable (USB sticks, card
// readers). False when it cannot be told: a virtual file system, a missing path, no sysfs.
// The sysfs root is a parameter so that a test can lay out a device tree of its own.
bool isRemovable(const QString &path, const QString &sysfsRoot = QStringLiteral("/sys"));

} // namespace QHVolumeInfo
