#include "QHFolderListing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

std::optional<QList<QHFolderListing::Entry>> QHFolderListing::entries(const QString &folder, const Filter &keep)
{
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
            isDirectory = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(status.st_mode);
        }
        if (keep && !keep(name, isDirectory))
            continue;
        listed.append({ QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))), isDirectory });
    }
    return listed;
}
