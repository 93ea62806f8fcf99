/*
 * Keeps a folder as bytes and finds it again: create() stores the canonical path, and resolve()
 * works the path out afresh and compares the two, so a difference marks the bookmark as stale.
 */
#include "QHFolderBookmark.h"

#include <QDir>
#include <QFileInfo>

std::optional<QByteArray> QHFolderBookmark::create(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return std::nullopt;
    return info.canonicalFilePath().toUtf8();
}

std::optional<QHFolderBookmark::Resolved> QHFolderBookmark::resolve(const QByteArray &bookmark)
{
    const QString stored = QString::fromUtf8(bookmark);
    // A relative path would resolve against the process's working directory.
    if (stored.isEmpty() || !QDir::isAbsolutePath(stored) || stored.contains(QChar(0)))
        return std::nullopt;
    const QFileInfo info(stored);
    if (!info.isDir())
        return std::nullopt;
    const QString canonical = info.canonicalFilePath();
    return Resolved { canonical, canonical != stored };
}

bool QHFolderBookmark::startAccessing(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}
