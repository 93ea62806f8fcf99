#include "QHNoteFileService.h"

#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFileInfo>

QString QHNoteFileService::removingUnsafeFilenameCharacters(const QString &text)
{
    static const QString unsafe = QStringLiteral(":/\\?*\"<>|#");
    QString out = text;
    out.removeIf([](QChar c) { return unsafe.contains(c); });
    return out;
}

QString QHNoteFileService::sanitiseFilename(const QString &name)
{
    return QHUnicode::trimmedWhitespace(removingUnsafeFilenameCharacters(name));
}

QString QHNoteFileService::uniqueFilename(const QString &base, const QString &folder)
{
    const QDir dir(folder);
    QString candidate = base + QStringLiteral(".md");
    for (int n = 2; QFileInfo::exists(dir.filePath(candidate)); ++n)
        candidate = base + u' ' + QString::number(n) + QStringLiteral(".md");
    return candidate;
}
