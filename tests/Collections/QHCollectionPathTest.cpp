#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"

#include "tests/support/QHCollectionTestFiles.h"

#include <gtest/gtest.h>

using namespace QHCollectionTest;

TEST(CollectionPath, FoldersFollowTheOverrideTheActiveCollectionAndTheDefault)
{
    QHProcess::setRole(QHProcess::Role::application);
    QHCollectionStore &store = QHCollectionStore::shared();
    for (const QHCollectionRecord &record : store.collections())
        store.remove(record.id);
    EXPECT_EQ(QHCollectionPath::activeDocumentsDirectory(), QHXdgFolders::documentsDirectory());

    store.ensureDefaultCollection();
    EXPECT_EQ(QHCollectionPath::activeDocumentsDirectory(), defaultCollectionFolder());

    const QString other = QHXdgFolders::documentsDirectory() + QStringLiteral("/Work");
    QDir().mkpath(other);
    const QHCollectionRecord work = store.registerCollection(
        QStringLiteral("Work"), std::nullopt, other, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    store.setActive(work.id);
    EXPECT_EQ(QHCollectionPath::activeDocumentsDirectory(), other);
    EXPECT_EQ(QHCollectionPath::activeAttachmentsDirectory(), other + QStringLiteral("/.attachments"));
    EXPECT_EQ(QHCollectionPath::defaultCollectionDocumentsDirectory(), defaultCollectionFolder());

    QHCollectionPath::setOverrideDocumentsDirectory(QStringLiteral("/elsewhere"));
    EXPECT_EQ(QHCollectionPath::activeAttachmentsDirectory(), QStringLiteral("/elsewhere/.attachments"));
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);

    for (const QHCollectionRecord &record : store.collections())
        store.remove(record.id);
    EXPECT_EQ(QHCollectionPath::defaultCollectionDocumentsDirectory(), QHXdgFolders::documentsDirectory());
    QDir(QHXdgFolders::applicationDataDirectory()).removeRecursively();
    QDir(defaultCollectionFolder()).removeRecursively();
    QDir(other).removeRecursively();
}
