#pragma once
// What the run's tests share: the collection made active without properties, a property
// definition made for a test, and a wait that keeps the main thread's events flowing while the
// write queue works.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Properties/QHPropertyDefinition.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "tests/Rewrites/QHRewriteTestCollection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace QHRewriteRunTest {

inline QHPropertyDefinition definition(const QString &name, QHPropertyType type)
{
    QHPropertyDefinition made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.type = type;
    made.createdDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    return made;
}

// Makes the collection the active one with no property yet; its schema store.
inline QHPropertySchemaStore &activateWithoutProperties(QHRewriteTestCollection &collection)
{
    QHCollectionStore::shared().setActive(collection.record.id);
    QFile::remove(collection.path(".properties/schema.json"));
    auto &store = QHPropertySchemaStore::shared();
    store.invalidateCache();
    return store;
}

template <typename Done> void waitUntil(Done done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace QHRewriteRunTest
