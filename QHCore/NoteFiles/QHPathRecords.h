#pragma once
// Short-lived records about files, keyed by the file's standardized path ("." and ".." removed,
// links left as they are), with a sweep that runs at most once per interval and a clock that
// tests turn forward. Used on one thread.

#include "QHPlatform/QHPath.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QString>

#include <functional>

template <typename Entry> class QHPathRecords {
public:
    using Clock = std::function<QDateTime()>;

    static QString key(const QString &path) { return QHPath::standardized(QFileInfo(path).absoluteFilePath()); }

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTimeUtc(); }

    // Drops the entries the predicate does not keep, when more than the interval has passed since
    // the last sweep (or none ran yet).
    template <typename Keep> void sweep(const QDateTime &current, qint64 intervalMs, Keep keep)
    {
        if (lastSweep.isValid() && lastSweep.msecsTo(current) <= intervalMs)
            return;
        lastSweep = current;
        entries.removeIf([&](const auto &item) { return !keep(item.value()); });
    }

    void clear()
    {
        entries.clear();
        lastSweep = {};
    }

    QHash<QString, Entry> entries;
    QDateTime lastSweep;
    Clock clock;
};
