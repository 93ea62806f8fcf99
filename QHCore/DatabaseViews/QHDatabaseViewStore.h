#pragma once
// The saved database views of the active collection, one JSON file per view in its hidden
// ".dbviews" folder, named by the view's id. The folder is found anew on every call, so the store
// follows collection switches; nothing is cached. Calls do their file work on the caller's thread.

#include "QHCore/DatabaseViews/QHDatabaseView.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Posted on the default center, without an object, after a save that asks for it and a removal.
inline const QString qhDatabaseViewsChanged = QStringLiteral("com.quillhive.databaseViewsChanged");

class QHDatabaseViewStore {
public:
    static QHDatabaseViewStore &shared();

    QString directory() const;
    // "<UPPER-CASE UUID>.json" in the directory.
    QString fileURL(const QUuid &id) const;

    // Every view of the folder that reads, one per id (a duplicate's file goes to the desktop's
    // trash), oldest first. Files not yet downloaded are asked for and left out. Never fails.
    QList<QHDatabaseView> loadAll() const;
    // None when the file is missing, not yet downloaded (its download is asked for) or no view.
    std::optional<QHDatabaseView> load(const QUuid &id) const;
    // Replaces the view's file atomically (a synced temporary file renamed over it), making the
    // folder when missing, then posts qhDatabaseViewsChanged when asked to. Throws
    // QHJsonCodingError when the view cannot be encoded (nothing is written) and QHSystemError when
    // the file cannot be written (it keeps its old bytes).
    void save(const QHDatabaseView &view, bool notify) const;
    // Removes the view's own file (not a placeholder or a fork) and posts qhDatabaseViewsChanged;
    // throws QHSystemError (ENOENT when there is none) and posts nothing.
    void remove(const QUuid &id) const;
    // The view's file or the placeholder of a file not yet downloaded is there.
    bool fileOrPlaceholderExists(const QUuid &id) const;
    // The folder is missing while the collection is in the cloud: it may still be on its way, and
    // a view written now could race it.
    bool seedWriteMayRaceSync() const;

private:
    QHDatabaseViewStore() = default;
};
