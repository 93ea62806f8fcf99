#pragma once
// The dates of a file's content that the note routines read and put back, so that a rewrite that
// changes nothing the user wrote can keep a note's place in lists sorted by modification.

#include <QDateTime>
#include <QString>

#include <optional>

// When the file's content last changed (UTC); none when the file does not exist.
std::optional<QDateTime> qhContentModificationDate(const QString &path);
// Sets when the file's content last changed; a failure is not reported.
void qhSetContentModificationDate(const QString &path, const QDateTime &date);
// The date without its fraction of a second, toward the earlier second (before 1970 too).
QDateTime qhTruncatedToWholeSecond(const QDateTime &date);
