#pragma once
// What the run's tests share: the collection made active without properties, a property
// definition made for a test, a run interrupted and recovered, and a wait that keeps the main thread's events flowing while the
// write queue works.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Properties/QHPropertyDefinition.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Rewrites/QHRewriteRecovery.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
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

// The journal of a run that goes on to change files in the process, as if it were later killed:
// `change` writes into it, then the journal is left behind, "writing", and the next start's
// recovery must put back `expected` files and remove the run.
inline void interruptAndRecover(QHRewriteTestCollection &collection, const std::function<void(QHRewriteJournal &)> &change, int expected)
{
    std::unique_ptr<QHRewriteJournal> journal
        = QHRewriteJournal::open(collection.folder.path(), QStringLiteral("interrupted"), collection.rewriteCollection().schemaPath());
    journal->schemaChanged();
    change(*journal);
    journal.reset();
    const auto recovered = QHRewriteRecovery::recover(collection.rewriteCollection());
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered.first().putBack, expected);
    EXPECT_EQ(recovered.first().failed, 0);
    EXPECT_TRUE(QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
}

template <typename Done> void waitUntil(Done done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the request to its end and the write queue to idle; whether the run was cancelled.
inline bool runToTheEnd(QHPropertyRewriteRun::Request request)
{
    auto finished = std::make_shared<std::optional<bool>>();
    request.finished = [finished](bool cancelled) { *finished = cancelled; };
    QHPropertyRewriteRun::run(std::move(request));
    waitUntil([&] { return finished->has_value() && !QHPropertyWriteQueue::shared().isBusy(); });
    EXPECT_TRUE(finished->has_value());
    return finished->value_or(false);
}

} // namespace QHRewriteRunTest
