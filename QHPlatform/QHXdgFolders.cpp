#include "QHXdgFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const QString kApplicationFolder = QStringLiteral("Quillhive");

QString location(QStandardPaths::StandardLocation kind)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(kind));
}

} // namespace

QString QHXdgFolders::homeDirectory()
{
    return QDir::cleanPath(QDir::homePath());
}

QString QHXdgFolders::applicationDataDirectory()
{
    // The generic location, not the per-application one, so that the folder's name is ours and
    // does not follow whatever name a process gave its QCoreApplication.
    return location(QStandardPaths::GenericDataLocation) + u'/' + kApplicationFolder;
}

QString QHXdgFolders::groupDirectory()
{
    return applicationDataDirectory() + QStringLiteral("/group");
}

QString QHXdgFolders::configDirectory()
{
    return location(QStandardPaths::GenericConfigLocation) + u'/' + kApplicationFolder;
}

QString QHXdgFolders::cacheDirectory()
{
    return location(QStandardPaths::GenericCacheLocation) + u'/' + kApplicationFolder;
}

QString QHXdgFolders::documentsDirectory()
{
    return location(QStandardPaths::DocumentsLocation);
}

QString QHXdgFolders::desktopDirectory()
{
    return location(QStandardPaths::DesktopLocation);
}

QString QHXdgFolders::downloadsDirectory()
{
    return location(QStandardPaths::DownloadLocation);
}
