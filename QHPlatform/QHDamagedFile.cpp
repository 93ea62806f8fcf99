/*
 * Copies a file to an unused time-stamped name beside it, trying up to 99 names.
 */
#include "QHDamagedFile.h"

#include <QFile>
#include <QFileInfo>

std::optional<QString> QHDamagedFile::keepCopy(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // The dated part goes before the last suffix: "settings.json" becomes
    // "settings.damaged-<stamp>.json", and on a clash "settings.damaged-<stamp>-2.json".
    const QString stem = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".damaged-") + stamp;
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString candidate = stem + (attempt == 1 ? QString() : u'-' + QString::number(attempt)) + suffix;
        if (QFileInfo::exists(candidate))
            continue;
        // QFile::copy refuses to replace an existing file, so a copy made meanwhile is kept too.
        if (QFile::copy(path, candidate))
            return candidate;
        // If the name is still free, the copy failed for another reason than a clash, and a
        // further name would not help.
        if (!QFileInfo::exists(candidate))
            return std::nullopt;
    }
    return std::nullopt;
}
