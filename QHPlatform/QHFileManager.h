#pragma once
// Shows files in the desktop's file manager with them selected (the freedesktop FileManager1
// service on the session bus), or, where no file manager offers that, opens their folder.

#include <QStringList>

namespace QHFileManager {

// False when neither worked.
bool showItems(const QStringList &paths);

} // namespace QHFileManager
