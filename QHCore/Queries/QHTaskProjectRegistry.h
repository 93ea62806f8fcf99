#pragma once
// The project list the application registers until a store of projects keeps them: the distinct
// projects that the index's tasks name, and the names added in this run, which are kept in memory.

#include "QHCore/Properties/QHProjectRegistry.h"

#include <mutex>

class QHTaskProjectRegistry final : public QHProjectRegistry {
public:
    // The index's tasks already name them.
    void ensureExists(const QSet<QString> &) override { }
    // The projects of the active collection's indexed tasks in character-code order, then the
    // names added since, each name once by its lower-cased form.
    QStringList allKnownNames() override;
    void add(const QString &name, QHProjectEntry::Origin origin) override;

private:
    std::mutex m_lock;
    QStringList m_added;
};
