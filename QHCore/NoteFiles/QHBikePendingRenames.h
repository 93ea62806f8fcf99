#pragma once
// The attribute renames still to be made in outlines that were not downloaded when their rename
// ran, per outline file, oldest first, kept in the settings so that they survive a restart.
// Main thread only.

#include "QHBikeAttributeRename.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QHUserDefaults;

class QHBikePendingRenames {
public:
    // A JSON array of {"path", "renames"}; removed when nothing waits.
    static inline const QString defaultsKey = QStringLiteral("QHBikePendingPropertyRenames");

    // Made on first use over the user's settings.
    static QHBikePendingRenames &shared();
    // Loads the queue; a stored value that does not read whole gives an empty queue and stays
    // stored until the next change.
    explicit QHBikePendingRenames(QHUserDefaults &defaults);

    bool isEmpty() const { return m_entries.isEmpty(); }
    // By standardised path; of two entries for one path the first wins.
    QHash<QString, QList<QHBikeAttributeRename::Rename>> all() const;
    // Queues the rename for each file, after whatever waits there already, and saves.
    void add(const QHBikeAttributeRename::Rename &rename, const QStringList &paths);
    // Forgets the files' entries; saves only when one was there.
    void clear(const QStringList &paths);

private:
    struct Entry {
        QString path;
        QList<QHBikeAttributeRename::Rename> renames;
    };
    void save();

    QHUserDefaults &m_defaults;
    QList<Entry> m_entries;
};
