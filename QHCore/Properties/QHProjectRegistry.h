#pragma once
// What the rest of the core asks of the collection's project list: add the projects its tasks
// name, register one the user makes, and list every project known. The project store registers
// itself; until it does, the names are dropped and no project is known.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Posted without an object when the project list may have changed.
inline const QString qhProjectsChanged = QStringLiteral("com.quillhive.projectsChanged");

// A registered project's record: when it was made, whether it is archived, how it came about
// (none when the list does not say).
struct QHProjectEntry {
    enum class Origin { manual, auto_ };
    QDateTime createdDate;
    bool isArchived = false;
    std::optional<Origin> origin;
    friend bool operator==(const QHProjectEntry &, const QHProjectEntry &) = default;
};

class QHProjectRegistry {
public:
    virtual ~QHProjectRegistry() = default;
    // Adds each name the list lacks; never fails towards the caller.
    virtual void ensureExists(const QSet<QString> &names) = 0;
    // Every project name of the collection, archived ones included, as "/"-separated paths in the
    // store's order: the registered names together with those the index's tasks name.
    virtual QStringList allKnownNamesIncludingArchived() { return {}; }
    // Every project name of the collection but the archived ones. Reads the index: call it off
    // the main thread.
    virtual QStringList allKnownNames() { return {}; }
    // Registers a new project; nothing happens for a name already registered in any letter case.
    // Announces qhProjectsChanged when it registered one.
    virtual void add(const QString &, QHProjectEntry::Origin) { }
    // Forgets the loaded project list, so that the next read takes up the file again.
    virtual void invalidateCache() { }

    // The registered registry; one that keeps nothing when none is registered.
    static std::shared_ptr<QHProjectRegistry> registered();
    static void setRegistered(std::shared_ptr<QHProjectRegistry> registry);
};
