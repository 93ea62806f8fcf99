/*
 * Lists one folder through readdir() and splits what the filter keeps by a round trip of each
 * name: names that survive conversion to QString go to the result, the others to notText. A caller
 * can pass the paths of the others to reportNotText(), which logs each and posts one notification
 * for them all.
 */
#include "QHFolderListing.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

std::optional<QList<QHFolderListing::Entry>> QHFolderListing::entries(
    const QString &folder, const Filter &keep, QList<Entry> *notText)
{
    // closedir runs on every way out; unique_ptr skips it when opendir gave null.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        return std::nullopt;
    QList<Entry> listed;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // Some file systems leave the type to a look at the entry itself.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status { };
            // Looked up relative to the open folder, without following links; a failed look counts
            // as not a folder.
            isDirectory = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(status.st_mode);
        }
        // What the filter drops goes nowhere, not even to notText.
        if (keep && !keep(name, isDirectory))
            continue;
        Entry listedEntry { QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))), isDirectory };
        if (!isTextName(name)) {
            if (notText)
                notText->append(std::move(listedEntry));
            continue;
        }
        listed.append(std::move(listedEntry));
    }
    return listed;
}

bool QHFolderListing::isTextName(std::string_view name)
{
    // Plain ASCII, most names, always comes back as it was.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    const QByteArray bytes(name.data(), qsizetype(name.size()));
    // A lone byte FF decodes to U+FFFD, which encodes as EF BF BD, so the comparison fails.
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

void QHFolderListing::reportNotText(LogCategory log, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList folders;
    for (const QString &path : paths) {
        qCInfo(log, "Left out %s: its name is not valid UTF-8", qUtf8Printable(path));
        // "/notes/x" gives "/notes"; for "/x" the slash is at 0, and the minimum of 1 keeps "/".
        const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 1));
        if (!folders.contains(folder))
            folders.append(folder);
    }
    QHNotificationCenter::defaultCenter().post(
        qhNamesNotTextLeftOut, nullptr, { { QStringLiteral("folders"), folders } });
}
