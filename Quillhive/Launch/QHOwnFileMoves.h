#pragma once
// The note files the application moved itself (trash and restore), kept for ten minutes so that
// the change handling knows the watcher's report of the file at its new place as our own echo.
// Main thread only.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHOwnFileMoves {
public:
    // One successful move of the note's file to the destination, with the destination's content
    // modification date read now. A record already held for that path is replaced.
    static void record(const QString &destination, const QUuid &noteID);
    // The same with the destination's date read by the caller just after the move (a batch of
    // moves reads them on the threads that moved the files).
    static void record(const QString &destination, const QUuid &noteID, const std::optional<QDateTime> &modified);
    // Whether a change of the file is the echo of a recorded move of that note: same place, same
    // note, not expired, and a modification date at most one second from the recorded one (any
    // date when none was recorded). A matching place and note consumes the record, whatever the
    // answer.
    static bool isOwnMove(const QString &fileURL, const QUuid &noteID, const std::optional<QDateTime> &modified);

    // The clock the records read; tests turn it forward. None puts back the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    // Forgets every record (tests).
    static void reset();
};
