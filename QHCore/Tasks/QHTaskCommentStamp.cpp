/*
 * Formats a stamp, works out where it goes and splices it in, as three separate steps: text()
 * gives the stamp, insertion() the place and the new caret, applying() the new comment. The
 * comment passed to applying() must be the one insertion() measured, or the positions no longer
 * fit.
 */
#include "QHTaskCommentStamp.h"

#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"

#include <algorithm>

QString QHTaskCommentStamp::text(const QDateTime &date, bool withTime, const QString &localeName, const QTimeZone &zone)
{
    // "j" asks for the locale's own hour style; it has meaning only in a template, so the fallback
    // pattern spells out HH:mm.
    const QString dateTemplate = withTime ? QStringLiteral("EEEdMMMyyyyjmm") : QStringLiteral("EEEdMMMyyyy");
    QString pattern = QHDateTemplate::pattern(dateTemplate, localeName);
    if (pattern.isEmpty())
        pattern = withTime ? QStringLiteral("EEE d MMM yyyy HH:mm") : QStringLiteral("EEE d MMM yyyy");
    return QHDateFormatter::withPattern(pattern, localeName, zone).format(date);
}

QHTaskCommentStamp::Insertion QHTaskCommentStamp::insertion(
    const QString &stamp, const QString &comment, qsizetype cursor, bool editing)
{
    const QString inserted = stamp + u' ';
    if (!editing) {
        // An empty comment, or one already ending in a line break, needs no further break.
        const bool newLine = !comment.isEmpty() && !comment.endsWith(u'\n');
        const QString text = newLine ? u'\n' + inserted : inserted;
        return { comment.size(), text, comment.size() + text.size() };
    }
    const qsizetype caret = std::clamp<qsizetype>(cursor, 0, comment.size());
    // Caret 0 is handled apart because lastIndexOf() takes -1 as the last character. Without an
    // earlier break it returns -1, and adding 1 gives the start of the text.
    const qsizetype lineStart = caret == 0 ? 0 : comment.lastIndexOf(u'\n', caret - 1) + 1;
    qsizetype location = lineStart;
    while (location < comment.size() && (comment[location] == u' ' || comment[location] == u'\t'))
        ++location;
    // A caret inside the indentation stays where it is.
    const qsizetype after = caret < location ? caret : caret + inserted.size();
    // For "  buy" with the caret at 4 and the stamp "S", location is 2 and the caret moves to 6.
    return { location, inserted, after };
}

QString QHTaskCommentStamp::applying(const Insertion &insertion, const QString &comment)
{
    QString result = comment;
    result.insert(std::clamp<qsizetype>(insertion.location, 0, comment.size()), insertion.text);
    return result;
}
