/*
 * Turns a file's size and modification date into a short text that can be compared later, and
 * reads a list id out of outline data. Comparing means computing the text afresh and testing for
 * equality, so the exact way a number is written is part of the stored format.
 */
#include "QHExternalFile.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHRegex.h"

#include <QDateTime>
#include <QFileInfo>

#include <charconv>

std::optional<QString> QHExternalPositionDigest::digest(const QString &path)
{
    const QString measured = QHBikeContainers::textPath(path).value_or(path);
    const QFileInfo info(measured);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    double seconds = 0.0;
    if (const auto modified = qhContentModificationDate(measured)) {
        static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        seconds = double(reference.msecsTo(*modified)) / 1000.0;
    }
    char buffer[64];
    // Writes the shortest digits that read back to the same double, whatever the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Whole seconds come out without a point: 12 bytes modified on 2001-01-02 00:00 UTC give
    // "12-86400.0".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return QString::number(info.size()) + u'-' + text;
}

bool QHExternalPositionDigest::stillMatches(const std::optional<QString> &digest, const QString &path)
{
    if (!digest)
        return false;
    // A file that has since gone yields no digest and so never matches.
    const auto now = QHExternalPositionDigest::digest(path);
    return now && *now == *digest;
}

std::optional<QString> QHExternalPositionDigest::bikeRootID(const QByteArray &data)
{
    // One expression per call: a compiled ICU expression must not be matched from two threads.
    const QHRegex pattern(QStringLiteral("<ul\\s+id=\"([^\"]+)\""));
    const QString head = QString::fromUtf8(data.left(16384));
    const auto match = pattern.firstMatch(head);
    if (!match)
        return std::nullopt;
    return match->captured(head, 1);
}
