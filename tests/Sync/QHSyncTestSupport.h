#pragma once
// Shared helpers of the sync engine tests: note files on a real folder and the changes a stream
// delivers within a time.

#include "QHPlatform/QHUuidText.h"
#include "QHCore/Sync/QHSyncChange.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QUuid>

namespace QHSyncTest {

// Short waits, so that a test of a watched folder sees its batches and held deletions soon.
inline QHSyncTimings quick()
{
    QHSyncTimings timings;
    timings.deletionHold = 400;
    timings.eventBatch = 100;
    return timings;
}

inline QString noteText(const QUuid &id, const QString &body)
{
    return QStringLiteral("---\nid: %1\ncreated: 2024-03-01T09:00:00Z\n---\n%2\n").arg(QHUuidText::canonical(id), body);
}

inline void writeNote(const QString &path, const QUuid &id, const QString &body)
{
    QHTest::writeFile(path, noteText(id, body).toUtf8());
}

// Every change that arrives until the stream has been quiet for `quietMs`, or `limitMs` passed.
inline QList<QHSyncChange> collect(QHSyncChangeStream &stream, int quietMs, int limitMs = 30000)
{
    QList<QHSyncChange> changes;
    const QDeadlineTimer limit(limitMs);
    while (!limit.hasExpired()) {
        QCoreApplication::processEvents();
        const auto change = stream.next(quietMs);
        if (!change)
            break;
        changes.append(*change);
    }
    return changes;
}

// Copies a fixture folder into a fresh folder under the test's home, same file system as its Trash.
QString copyFixtureFolder(const QString &fixture, const QString &name);

} // namespace QHSyncTest
