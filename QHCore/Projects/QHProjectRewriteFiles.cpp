/*
 * Lists the Markdown files of a collection folder by walking it depth first, in name order within
 * each folder. noteURLs checks and resolves the root, then walk calls itself for each subfolder it
 * may enter and appends to one shared list. The paths returned keep the form in which the folder
 * was given, while the resolved root serves only to judge where links lead.
 */
#include "QHProjectRewriteFiles.h"

#include "QHPlatform/QHPath.h"

#include <QDir>
#include <QFileInfo>

namespace QHProjectRewriteFiles {

namespace {

// atTop is true only for the call on the root, so a ".daily" folder deeper down, or inside
// ".daily" itself, is skipped like other hidden ones.
void walk(const QString &folder, const QString &canonicalRoot, bool atTop, QStringList &found)
{
    // Hidden entries have to be asked for, or ".daily" would never be seen.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Links are handled before the other tests because isFile() and isDir() answer for the
        // target, and a linked folder would otherwise be entered and could lead the walk in a
        // circle.
        if (entry.isSymLink()) {
            // A linked file counts while it leads to a file inside the collection; a linked folder
            // is never entered.
            if (name.startsWith(u'.') || entry.suffix().toLower() != u"md")
                continue;
            // For a link that leads nowhere the canonical path is empty and exists() is false.
            // What is listed is the path of the link, not that of its target.
            const QFileInfo target(entry.canonicalFilePath());
            if (target.exists() && target.isFile() && QHPath::isSameOrInside(target.filePath(), canonicalRoot))
                found.append(entry.filePath());
            continue;
        }
        if (name.startsWith(u'.')) {
            if (atTop && entry.isDir() && includedHiddenFolders().contains(name))
                walk(entry.filePath(), canonicalRoot, false, found);
            continue;
        }
        if (entry.isFile() && entry.suffix().toLower() == u"md")
            found.append(entry.filePath());
        else if (entry.isDir() && !QHPath::isPackageName(name))
            walk(entry.filePath(), canonicalRoot, false, found);
    }
}

} // namespace

const QSet<QString> &includedHiddenFolders()
{
    static const QSet<QString> names { QStringLiteral(".daily") };
    return names;
}

QStringList noteURLs(const QString &folder)
{
    QStringList found;
    const QFileInfo root(folder);
    if (!root.isDir())
        return found;
    // Resolved, because the targets of links are compared in their resolved form; a root reached
    // through a link would otherwise seem to contain none of them.
    const QString canonicalRoot = root.canonicalFilePath();
    walk(QDir::cleanPath(root.absoluteFilePath()), canonicalRoot, true, found);
    return found;
}

} // namespace QHProjectRewriteFiles
