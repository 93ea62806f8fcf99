#include "QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString kApplicationFolder = QStringLiteral("Quillhive");

QString location(QStandardPaths::StandardLocation kind)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(kind));
}

// A folder that only this user can enter or change: a real folder (not a link), theirs, 0700.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat status { };
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()
        && (status.st_mode & 0777) == 0700;
}

// Made when missing; one that someone else made, or that is a link, is not used.
bool ensurePrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status { };
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    if ((status.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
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

QString QHXdgFolders::runtimeDirectory()
{
    const QString fromSession = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!fromSession.isEmpty())
        return QDir::cleanPath(fromSession);
    const uid_t user = ::getuid();
    const QByteArray session = "/run/user/" + QByteArray::number(user);
    if (isPrivateFolder(session))
        return QFile::decodeName(session);
    const QByteArray fixed = "/tmp/quillhive-" + QByteArray::number(user);
    if (ensurePrivateFolder(fixed))
        return QFile::decodeName(fixed);
    // Someone else holds that name: a folder in the account's home, which no one else can take.
    passwd entry {};
    passwd *account = nullptr;
    char buffer[4096];
    const QByteArray home
        = ::getpwuid_r(user, &entry, buffer, sizeof buffer, &account) == 0 && account && account->pw_dir
        ? QByteArray(account->pw_dir)
        : QFile::encodeName(homeDirectory());
    QDir().mkpath(QFile::decodeName(home + "/.cache"));
    const QByteArray own = home + "/.cache/quillhive-runtime";
    ensurePrivateFolder(own);
    return QFile::decodeName(own);
}
