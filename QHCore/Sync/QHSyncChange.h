#pragma once
// One change of a collection's note files as the sync engine announces it, and the stream that
// carries the engine's changes to their consumer: unbounded, each change taken once.

#include "QHCore/NoteFormat/QHDocumentReference.h"

#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QWaitCondition>

#include <optional>

struct QHSyncChange {
    enum class Kind { added, modified, deleted };
    Kind kind = Kind::added;
    // added and modified: the note as it is now.
    QHDocumentReference reference {};
    // deleted: the file the note had.
    QString url {};

    static QHSyncChange added(const QHDocumentReference &reference) { return { Kind::added, reference, {} }; }
    static QHSyncChange modified(const QHDocumentReference &reference) { return { Kind::modified, reference, {} }; }
    static QHSyncChange deleted(const QString &url) { return { Kind::deleted, {}, url }; }

    QString path() const { return kind == Kind::deleted ? url : reference.fileURL; }

    friend bool operator==(const QHSyncChange &, const QHSyncChange &) = default;
};

class QHSyncChangeStream : public QObject {
    Q_OBJECT

public:
    // Never waits.
    void yield(const QHSyncChange &change);
    // Ends the stream: once the buffered changes are taken, next() gives none.
    void finish();
    bool isFinished() const;

    // The next change, waiting up to the timeout (milliseconds, negative for no limit); none when
    // the stream has ended or the time ran out.
    std::optional<QHSyncChange> next(int timeoutMs = -1);
    std::optional<QHSyncChange> tryNext() { return next(0); }

signals:
    // Changes are waiting; emitted from the engine's thread, so a consumer connects queued.
    void available();
    void finished();

private:
    mutable QMutex m_lock;
    QWaitCondition m_arrived;
    QQueue<QHSyncChange> m_buffer;
    bool m_finished = false;
};
