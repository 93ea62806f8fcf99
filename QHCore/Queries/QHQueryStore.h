#pragma once
// The saved queries of the active collection, one JSON file per query in its ".queries" folder,
// named by the query's id, and the three built-in queries that every collection gets once. The
// folder is found anew on every call, so the store follows collection switches. Each call does
// its file work on the caller's thread.

#include "QHCore/Queries/QHSavedQuery.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Posted on the default center, without an object, by whoever changes the saved queries.
inline const QString qhQueriesChanged = QStringLiteral("com.quillhive.queriesChanged");

class QHQueryStore {
public:
    static QHQueryStore &shared();

    static const QUuid &overdueQueryID();
    static const QUuid &dueTodayQueryID();
    static const QUuid &thisWeekQueryID();
    static const QSet<QUuid> &builtInQueryIDs();
    // "Overdue", "Due Today" and "Due This Week" as they are meant to work, whatever their files say.
    static const QList<QHSavedQuery> &builtInDefinitions();
    static bool isBuiltIn(const QUuid &id);
    // The settings key that lists the collection folders the built-in queries were installed in.
    static inline const QString defaultQueriesFoldersKey = QStringLiteral("qhDefaultQueriesFolders");

    // ".queries" in the active collection's folder.
    QString directory() const;
    // "<UPPER-CASE UUID>.json" in the directory.
    QString fileURL(const QUuid &id) const;

    // None when the file is missing, not yet downloaded (its download is asked for), unreadable or
    // undecodable (reported on standard output). A built-in query keeps its stored name, date and
    // icon, but its rules are always those of its definition.
    std::optional<QHSavedQuery> load(const QUuid &id) const;
    // Every query of the folder that decodes, one per id, oldest first; files of the older ".views"
    // folder move in first. Never fails.
    QList<QHSavedQuery> loadAll() const;
    // Writes the query's file atomically, making the folder when missing; throws QHSystemError when
    // it cannot be written. Posts nothing.
    void save(const QHSavedQuery &query) const;
    // Removes the query's file; throws QHSystemError (ENOENT when there is none).
    void remove(const QUuid &id) const;

    // Writes the built-in queries that are missing, once per collection folder, the first time it
    // is opened (every time with force), and posts qhQueriesChanged when it wrote any. A collection
    // whose folder may still be arriving from the cloud waits until it is synced. Never fails.
    void installDefaultQueries(bool force, bool collectionFullySynced) const;

    // Pretty-printed JSON with sorted keys.
    static QByteArray encode(const QHSavedQuery &query);

private:
    QHQueryStore() = default;
    std::optional<QHSavedQuery> read(const QString &path, bool reportUndecodable) const;
    void moveLegacyFolder() const;
};
