#pragma once
// What the task index asks of the collection's project list: add the projects its tasks name.
// The project store registers itself; until it does, the names are dropped.

#include <QSet>
#include <QString>

#include <memory>

// Posted without an object when the project list may have changed.
inline const QString qhProjectsChanged = QStringLiteral("com.quillhive.projectsChanged");

class QHProjectRegistry {
public:
    virtual ~QHProjectRegistry() = default;
    // Adds each name the list lacks; never fails towards the caller.
    virtual void ensureExists(const QSet<QString> &names) = 0;
    // Forgets the loaded project list, so that the next read takes up the file again.
    virtual void invalidateCache() { }

    // The registered registry; one that keeps nothing when none is registered.
    static std::shared_ptr<QHProjectRegistry> registered();
    static void setRegistered(std::shared_ptr<QHProjectRegistry> registry);
};
