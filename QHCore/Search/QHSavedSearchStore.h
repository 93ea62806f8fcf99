#pragma once
// The saved searches of the active collection, one file per search in its ".searches" folder:
// "<UPPER-CASE UUID>.qhsearch" for a plain search, "<UPPER-CASE UUID>.json" for a pattern. The
// folder is worked out anew on every call, so a collection switch takes effect at once. Every
// call does its file work on the caller's thread.

#include "QHCore/Search/QHSavedSearch.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QHSavedSearchStore {
public:
    static QHSavedSearchStore &shared();
    // A store of a folder of its own (tests); the shared store has none.
    explicit QHSavedSearchStore(std::optional<QString> directoryOverride = std::nullopt);

    QString directory() const;
    QString fileURL(const QUuid &id, QHSavedSearch::Kind kind) const;

    // Every readable search, one per id (the store fork healer moves the losing copies to the
    // trash), sorted by name without regard to case. A ".qhsearch" file lists as a plain search
    // whatever it says. Files not yet downloaded are asked for and left out. Never fails.
    QList<QHSavedSearch> loadAll() const;
    // The search of the id's ".json" file, else of its ".qhsearch" file, as decoded; none when
    // neither gives one. Never fails.
    std::optional<QHSavedSearch> load(const QUuid &id) const;
    // Writes the file of the search's id and kind atomically, making the folder when missing; a
    // file of the id under the other extension stays. Throws QHSystemError.
    void save(const QHSavedSearch &search) const;
    // Removes the id's ".json" and ".qhsearch" files; when it has neither, the file in the folder
    // whose content holds the id (one named otherwise). Nothing to remove is no error; a removal
    // that fails throws QHSystemError.
    void remove(const QUuid &id) const;

private:
    std::optional<QString> m_directoryOverride;
};
