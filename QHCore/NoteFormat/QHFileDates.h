#pragma once
// The dates of a file's content that the note routines read and put back, so that a rewrite that
// changes nothing the user wrote can keep a note's place in lists sorted by modification.

#include <QDateTime>
#include <QString>

#include <optional>

// When a file's content last changed, to the nanosecond where the file system keeps it: read and
// put back whole, so a rewrite that keeps the date leaves it exactly as it was.
struct QHFileTime {
    qint64 seconds = 0;
    qint32 nanoseconds = 0;

    // To the millisecond, toward the earlier one.
    QDateTime toDateTime() const;
    // Nanoseconds since 1970, as the index keeps it.
    qint64 sinceEpoch() const { return seconds * 1000000000 + nanoseconds; }
    friend bool operator==(const QHFileTime &, const QHFileTime &) = default;
};

std::optional<QHFileTime> qhContentModificationTime(const QString &path);
// Sets when the file's content last changed; a failure is not reported.
void qhSetContentModificationTime(const QString &path, const QHFileTime &time);

// When the file's content last changed (UTC); none when the file does not exist.
std::optional<QDateTime> qhContentModificationDate(const QString &path);
// Sets when the file's content last changed; a failure is not reported.
void qhSetContentModificationDate(const QString &path, const QDateTime &date);
// The date without its fraction of a second, toward the earlier second (before 1970 too).
QDateTime qhTruncatedToWholeSecond(const QDateTime &date);
