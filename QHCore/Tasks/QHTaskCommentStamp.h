#pragma once
// A dated stamp written into a task's comments: the present moment with its time, or a chosen day,
// put where the user is typing (after the line's indentation) or at the end of the comments.
// Positions count UTF-16 units, as QString does.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace QHTaskCommentStamp {

struct Insertion {
    qsizetype location = 0;
    QString text;
    // Where the caret stands in the new comment text.
    qsizetype cursor = 0;
    friend bool operator==(const Insertion &, const Insertion &) = default;
};

// The date as the locale writes "EEE d MMM yyyy", with its hours and minutes after it when wanted.
QString text(const QDateTime &date, bool withTime, const QString &localeName, const QTimeZone &zone);
// The stamp and a space at the start of the caret line's text while editing, else on a line of its
// own at the end.
Insertion insertion(const QString &stamp, const QString &comment, qsizetype cursor, bool editing);
QString applying(const Insertion &insertion, const QString &comment);

} // namespace QHTaskCommentStamp
