/*
 * Rewrites and compares path strings. Standardizing expands the tilde before cleaning, and link
 * resolution starts from that standardized form before it asks the file system. Comparison and the
 * package test look at text alone, so callers bring both paths into the same form first.
 */
#include "QHPath.h"

#include "QHXdgFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString QHPath::expandingTilde(const QString &path)
{
    if (path == u"~")
        return QHXdgFolders::homeDirectory();
    if (path.startsWith(u"~/"))
        return QHXdgFolders::homeDirectory() + path.mid(1);
    return path;
}

QString QHPath::standardized(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(expandingTilde(path));
}

QString QHPath::resolvingSymlinks(const QString &path)
{
    const QString clean = standardized(path);
    if (clean.isEmpty())
        return clean;
    // Moves trailing components from existing to rest until what remains exists. With /a/link
    // pointing to /data and no new.txt there, /a/link/new.txt splits into /a/link and /new.txt,
    // giving /data/new.txt.
    QString existing = clean;
    QString rest;
    while (true) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return clean;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
}

bool QHPath::isSameOrInside(const QString &path, const QString &root)
{
    if (path == root)
        return true;
    if (root.isEmpty())
        return false;
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

bool QHPath::isPackageName(const QString &name)
{
    static const QStringList suffixes { QStringLiteral(".textbundle"), QStringLiteral(".textpack"),
        QStringLiteral(".biked"), QStringLiteral(".htmld"), QStringLiteral(".app") };
    for (const QString &suffix : suffixes) {
        // The name must be longer than the suffix, so a folder called just ".app" is no package.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
