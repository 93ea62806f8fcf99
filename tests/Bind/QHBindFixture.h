#pragma once
// The novel of tests/fixtures/Bind copied into the default collection of the test's home and
// indexed as the application indexes it at its start.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QTimeZone>
#include <QDateTime>
#include <QDir>

namespace QHBindTest {

inline QString collectionRoot()
{
    return QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
}

// Copies the fixture folder (or another) into the collection and builds its index.
inline void indexCollection(const QString &fixture = QStringLiteral("Bind/novel"))
{
    QHCollectionTest::copyTree(QHTest::fixturePath(fixture), collectionRoot());
    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    ASSERT_TRUE(active);
    QHModelContainer::shared().switchToCollection(active->id);
    AppDelegate delegate;
    QHSyncEngine engine(QDir(collectionRoot()).canonicalPath());
    delegate.rebuildCache(engine);
}

// The day every golden file is bound on.
inline QDateTime bindDate()
{
    return QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
}

} // namespace QHBindTest
