#pragma once
// What a collection-wide rewrite of notes reports and records: its progress (the flag that stops
// it is the property changes' Cancellation), and what it changed in one note's properties, from which that change is taken back.

#include "QHCore/Properties/QHPropertyRewriter.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace QHPropertyRewriter {

struct Progress {
    enum class Phase { writingOutlines, writing, waitingForDownloads, puttingBack };
    Phase phase = Phase::writing;
    int done = 0;
    int total = 0;
    int waiting = 0;
    friend bool operator==(const Progress &, const Progress &) = default;
};

using ProgressReporter = std::function<void(const Progress &)>;

// One note's properties under the change's keys, just before and just after the change (absent
// keys left out).
struct WrittenNote {
    QUuid id;
    QString title;
    QString url;
    QStringList keys;
    QMap<QString, QString> before;
    QMap<QString, QString> after;
    friend bool operator==(const WrittenNote &, const WrittenNote &) = default;
};

// The properties with the note's change taken back: a key is restored only while it still holds
// exactly what the change wrote (both absent counts as equal), so a later edit stays.
QMap<QString, QString> puttingBack(const WrittenNote &note, const QMap<QString, QString> &properties);

// The record of a change of one note's properties; none when the change leaves them as they are.
std::optional<WrittenNote> record(const QStringList &keys, const QMap<QString, QString> &before,
    const QMap<QString, QString> &after, const QUuid &id, const QString &title, const QString &url);

} // namespace QHPropertyRewriter
