#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Collections/QHSearchServices.h"
#include "QHCore/Collections/QHSharedContainer.h"

#include "tests/support/QHCollectionTestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QHCollectionTest;

namespace {

class RecordingSearch final : public QHSearchServices {
public:
    void deindexCollection(const QUuid &id) override { deindexed.append(id); }
    void setPrivacyDefaults(QHUserDefaults *) override { }
    QList<QUuid> deindexed;
};

class CollectionStore : public EmptyRegistry {
protected:
    QHCollectionRecord add(QHCollectionStore &store, const QString &path,
        QHCollectionMode mode = QHCollectionMode::quillhive, const std::optional<QByteArray> &bookmark = std::nullopt)
    {
        return store.registerCollection(
            QFileInfo(path).fileName(), std::nullopt, path, false, mode, bookmark, false, false);
    }

    QString folder(const QString &relative)
    {
        const QString path = QDir(m_dir.path()).canonicalPath() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }

    QStringList keptCopies() const
    {
        return QDir(QHXdgFolders::applicationDataDirectory())
            .entryList({ QStringLiteral("collections.damaged-*.json") });
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CollectionStore, FirstStartCreatesTheDefaultCollectionAndASecondChangesNothing)
{
    QByteArray afterFirst;
    {
        QHCollectionStore store;
        store.ensureDefaultCollection();
        ASSERT_EQ(store.collections().size(), 1);
        const QHCollectionRecord record = store.collections().first();
        EXPECT_EQ(record.name, QStringLiteral("Quillhive"));
        EXPECT_EQ(record.path, defaultCollectionFolder());
        EXPECT_FALSE(record.isCloudSynced);
        EXPECT_TRUE(record.isDefault);
        EXPECT_EQ(record.mode, QHCollectionMode::quillhive);
        EXPECT_FALSE(record.bookmarkData.has_value());
        EXPECT_EQ(store.activeCollectionID(), record.id);
        EXPECT_TRUE(QFileInfo(defaultCollectionFolder()).isDir());
        afterFirst = readBytes(registryPath());
    }
    const RegistryWrapper::Decoded onDisk = RegistryWrapper::decode(afterFirst);
    ASSERT_TRUE(onDisk.isComplete());
    ASSERT_EQ(onDisk.registry.collections.size(), 1);
    EXPECT_EQ(onDisk.registry.activeCollectionID, onDisk.registry.collections.first().id);

    QHCollectionStore second;
    second.ensureDefaultCollection();
    if (const std::optional<QHCollectionRecord> active = second.activeCollection())
        second.startAccessingCollection(*active);
    EXPECT_EQ(second.collections().size(), 1);
    EXPECT_EQ(readBytes(registryPath()), afterFirst);
}

TEST_F(CollectionStore, DefaultCollectionIsNotAddedBesideAnyOtherCollection)
{
    QHCollectionStore store;
    add(store, folder(QStringLiteral("Mine")));
    store.ensureDefaultCollection();
    EXPECT_EQ(store.collections().size(), 1);
    EXPECT_FALSE(store.collections().first().isDefault);
    EXPECT_FALSE(QFileInfo::exists(defaultCollectionFolder()));
}

TEST_F(CollectionStore, OneFolderIsOneCollectionHoweverItIsWritten)
{
    const QString notes = folder(QStringLiteral("Notes"));
    ASSERT_TRUE(QFile::link(notes, m_dir.path() + QStringLiteral("/Alias")));
    QHCollectionStore store;
    const QHCollectionRecord first = add(store, notes);
    for (const QString &same :
        { notes, notes + u'/', m_dir.path() + QStringLiteral("/Alias"), notes + QStringLiteral("/../Notes") }) {
        const QHCollectionRecord again = add(store, same);
        EXPECT_EQ(again, first) << same.toStdString();
    }
    EXPECT_EQ(store.collections().size(), 1);
    EXPECT_EQ(store.collections().first().path, notes) << "the path is kept as first given";
    add(store, folder(QStringLiteral("Notes2")));
    EXPECT_EQ(store.collections().size(), 2);
    EXPECT_FALSE(store.activeCollectionID().has_value()) << "registering does not activate";
}

TEST_F(CollectionStore, ActivationAndWritability)
{
    QHCollectionStore store;
    const QHCollectionRecord readOnly = add(store, folder(QStringLiteral("Archive")), QHCollectionMode::readOnly);
    const QHCollectionRecord open = add(store, folder(QStringLiteral("Open")), QHCollectionMode::compatible);
    EXPECT_TRUE(store.isActiveCollectionWritable()) << "nothing active";

    store.setActive(readOnly.id);
    EXPECT_FALSE(store.isActiveCollectionWritable());
    EXPECT_GE(store.activeCollection()->lastOpenedDate, readOnly.lastOpenedDate);
    store.setActive(open.id);
    EXPECT_TRUE(store.isActiveCollectionWritable());

    const QUuid stranger = QUuid::createUuid();
    store.setActive(stranger);
    EXPECT_EQ(store.activeCollectionID(), stranger);
    EXPECT_FALSE(store.activeCollection().has_value());
    EXPECT_TRUE(store.isActiveCollectionWritable());
    EXPECT_EQ(QHCollectionStore().activeCollectionID(), stranger) << "the active id is saved, known or not";
}

TEST_F(CollectionStore, RemovingMovesTheActiveMarkAndClearsTheIndexStore)
{
    RecordingSearch search;
    QHSearchServices::install(&search);
    QHCollectionStore store;
    const QHCollectionRecord a = add(store, folder(QStringLiteral("A")));
    const QHCollectionRecord b = add(store, folder(QStringLiteral("B")));
    const QHCollectionRecord c = add(store, folder(QStringLiteral("C")));
    store.setActive(b.id);
    const QString storeFile = QHCollectionStore::cacheStoreURL(b.id);
    for (const QString &suffix : { QString(), QStringLiteral("-shm"), QStringLiteral("-wal") })
        writeBytes(storeFile + suffix, "db");

    store.remove(b.id);
    EXPECT_EQ(store.activeCollectionID(), a.id);
    EXPECT_EQ(store.activeCollection()->lastOpenedDate, a.lastOpenedDate) << "the new active one is not stamped";
    for (const QString &suffix : { QString(), QStringLiteral("-shm"), QStringLiteral("-wal") })
        EXPECT_FALSE(QFile::exists(storeFile + suffix)) << suffix.toStdString();
    EXPECT_EQ(QHCollectionStore::cacheStoreURL(b.id),
        QHXdgFolders::applicationDataDirectory() + QStringLiteral("/caches/")
            + b.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".store"));

    const QUuid stranger = QUuid::createUuid();
    store.remove(stranger);
    EXPECT_EQ(search.deindexed, QList<QUuid>({ b.id, stranger }));

    store.remove(a.id);
    store.remove(c.id);
    EXPECT_FALSE(store.activeCollectionID().has_value());
    EXPECT_TRUE(QHCollectionStore().collections().isEmpty());
    QHSearchServices::install(nullptr);
}

TEST_F(CollectionStore, UpdateReplacesAKnownRecordOnly)
{
    QHCollectionStore store;
    QHCollectionRecord record = add(store, folder(QStringLiteral("A")));
    const QByteArray before = readBytes(registryPath());

    QHCollectionRecord stranger = record;
    stranger.id = QUuid::createUuid();
    store.update(stranger);
    EXPECT_EQ(readBytes(registryPath()), before);

    record.name = QStringLiteral("Renamed");
    record.noteCount = 7;
    store.update(record);
    EXPECT_EQ(QHCollectionStore().collections().first().name, QStringLiteral("Renamed"));
}

TEST_F(CollectionStore, ARegistryWithOneBadRecordKeepsTheGoodOnesAndIsKeptAside)
{
    const QString a = folder(QStringLiteral("A"));
    const QString b = folder(QStringLiteral("B"));
    QByteArray original;
    {
        QHCollectionStore store;
        add(store, a);
        add(store, b);
        QJsonObject document = QJsonDocument::fromJson(readBytes(registryPath())).object();
        QJsonArray records = document.value(QStringLiteral("collections")).toArray();
        QJsonObject broken = records[0].toObject();
        broken.remove(QStringLiteral("isDefault"));
        records.insert(1, broken);
        document.insert(QStringLiteral("collections"), records);
        original = QJsonDocument(document).toJson();
        writeBytes(registryPath(), original);
    }
    QHCollectionStore store;
    ASSERT_EQ(store.collections().size(), 2);
    EXPECT_EQ(store.collections()[0].path, a);
    EXPECT_EQ(store.collections()[1].path, b);
    store.ensureDefaultCollection();
    EXPECT_EQ(readBytes(registryPath()), original) << "loading alone leaves the file as it is";
    EXPECT_TRUE(keptCopies().isEmpty());

    add(store, folder(QStringLiteral("C")));
    const QStringList copies = keptCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(QHXdgFolders::applicationDataDirectory() + u'/' + copies.first()), original);
    EXPECT_EQ(QHCollectionStore().collections().size(), 3);
}

TEST_F(CollectionStore, AnUnreadableRegistryIsNeverOverwrittenSilently)
{
    const QByteArray garbage("{\"collections\": [ {\"id\": ");
    writeBytes(registryPath(), garbage);
    QHCollectionStore store;
    EXPECT_TRUE(store.collections().isEmpty());
    store.ensureDefaultCollection();
    EXPECT_EQ(store.collections().size(), 1);
    const QStringList copies = keptCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(QHXdgFolders::applicationDataDirectory() + u'/' + copies.first()), garbage);
    EXPECT_TRUE(RegistryWrapper::decode(readBytes(registryPath())).isComplete());
}

TEST_F(CollectionStore, SavesReachTheGroupFolderOnceItIsKnown)
{
    QHCollectionStore store;
    add(store, folder(QStringLiteral("A")));
    EXPECT_FALSE(QFile::exists(mirrorPath()));

    ASSERT_TRUE(QHSharedContainer::containerURLResolvingNow().has_value());
    QDir().mkpath(QHXdgFolders::groupDirectory());
    store.writeGroupMirror();
    EXPECT_EQ(readBytes(mirrorPath()), readBytes(registryPath()));

    add(store, folder(QStringLiteral("B")));
    EXPECT_EQ(readBytes(mirrorPath()), readBytes(registryPath()));
    EXPECT_EQ(RegistryWrapper::decode(readBytes(mirrorPath())).registry.collections.size(), 2);
}

TEST_F(CollectionStore, TheIntentsHelperReadsTheGroupCopyAndNeverWrites)
{
    const QString a = folder(QStringLiteral("A"));
    {
        QHCollectionStore application;
        add(application, a);
        ASSERT_TRUE(QHSharedContainer::containerURLResolvingNow().has_value());
        QDir().mkpath(QHXdgFolders::groupDirectory());
        application.writeGroupMirror();
        // The application's own file moves on; the helper must still see the group copy.
        add(application, folder(QStringLiteral("B")));
        writeBytes(registryPath(), RegistryWrapper {}.encoded());
    }
    const QByteArray registryBefore = readBytes(registryPath());
    const QByteArray mirrorBefore = readBytes(mirrorPath());

    RecordingSearch search;
    QHSearchServices::install(&search);
    QHProcess::setRole(QHProcess::Role::intentsExtension);
    QHCollectionStore helper;
    ASSERT_EQ(helper.collections().size(), 2);
    const QUuid first = helper.collections().first().id;
    writeBytes(QHCollectionStore::cacheStoreURL(first), "db");
    helper.setActive(first);
    add(helper, folder(QStringLiteral("C")));
    helper.remove(first);
    EXPECT_EQ(helper.collections().size(), 2);
    EXPECT_TRUE(QFile::exists(QHCollectionStore::cacheStoreURL(first))) << "the application's index stays";
    EXPECT_TRUE(search.deindexed.isEmpty());
    QHSearchServices::install(nullptr);
    helper.ensureDefaultCollection();
    helper.writeGroupMirror();
    EXPECT_EQ(readBytes(registryPath()), registryBefore);
    EXPECT_EQ(readBytes(mirrorPath()), mirrorBefore);
}

TEST_F(CollectionStore, TheMostSpecificCollectionHoldsAPath)
{
    const QString outer = folder(QStringLiteral("A"));
    const QString inner = folder(QStringLiteral("A/B"));
    QHCollectionStore store;
    EXPECT_FALSE(store.collectionContaining(outer + QStringLiteral("/note.md")).has_value()) << "empty registry";
    const QHCollectionRecord a = add(store, outer);
    const QHCollectionRecord b = store.registerCollection(QStringLiteral("B"), std::nullopt, inner + u'/', false,
        QHCollectionMode::quillhive, std::nullopt, false, false);
    struct Case {
        QString path;
        std::optional<QUuid> expected;
    };
    const Case cases[] = {
        { inner + QStringLiteral("/note.md"), b.id },
        { inner, b.id },
        { outer + QStringLiteral("/Bee/note.md"), a.id },
        { outer + QStringLiteral("/B/../note.md"), a.id },
        { outer, a.id },
        { outer + QStringLiteral("B/note.md"), std::nullopt },
        { m_dir.path() + QStringLiteral("/note.md"), std::nullopt },
    };
    for (const Case &c : cases) {
        const std::optional<QHCollectionRecord> found = store.collectionContaining(c.path);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.path.toStdString();
        EXPECT_EQ(store.isURLInsideAnyCollection(c.path), c.expected.has_value()) << c.path.toStdString();
    }
}

TEST_F(CollectionStore, OnlyTheInsideTestFollowsLinksIntoACollection)
{
    const QString notes = folder(QStringLiteral("Notes"));
    writeBytes(notes + QStringLiteral("/note.md"), "# Hi\n");
    const QString outside = folder(QStringLiteral("Outside"));
    ASSERT_TRUE(QFile::link(notes + QStringLiteral("/note.md"), outside + QStringLiteral("/link.md")));
    QHCollectionStore store;
    add(store, notes);
    EXPECT_TRUE(store.isURLInsideAnyCollection(outside + QStringLiteral("/link.md")));
    EXPECT_FALSE(store.collectionContaining(outside + QStringLiteral("/link.md")).has_value());
}

TEST_F(CollectionStore, AccessIsHeldOnlyForFoldersWithABookmark)
{
    const QString plain = folder(QStringLiteral("Plain"));
    const QString marked = folder(QStringLiteral("Marked"));
    QHCollectionStore store;
    const QHCollectionRecord withBookmark = add(store, marked, QHCollectionMode::quillhive, marked.toUtf8());
    const QHCollectionRecord without = add(store, plain);

    store.startAccessingCollection(withBookmark);
    EXPECT_EQ(store.activeSecurityScopedURL(), marked);
    store.startAccessingCollection(without);
    EXPECT_EQ(store.activeSecurityScopedURL(), marked) << "a record without a bookmark leaves the access alone";
    EXPECT_EQ(store.resolveBookmark(without), plain);

    store.stopAccessingCurrentCollection();
    EXPECT_FALSE(store.activeSecurityScopedURL().has_value());
    store.stopAccessingCurrentCollection();
    EXPECT_FALSE(store.activeSecurityScopedURL().has_value());

    const QHCollectionRecord gone = add(store, folder(QStringLiteral("Gone")), QHCollectionMode::quillhive,
        QByteArray(m_dir.path().toUtf8() + "/missing"));
    EXPECT_FALSE(store.resolveBookmark(gone).has_value());
    store.startAccessingCollection(gone);
    EXPECT_FALSE(store.activeSecurityScopedURL().has_value());
}

TEST_F(CollectionStore, AStaleBookmarkIsReplacedInTheRegistryWhenFirstResolved)
{
    const QString real = folder(QStringLiteral("Real"));
    ASSERT_TRUE(QFile::link(real, m_dir.path() + QStringLiteral("/Link")));
    const QByteArray stale = (m_dir.path() + QStringLiteral("/Link")).toUtf8();
    QHCollectionStore store;
    const QHCollectionRecord record = add(store, folder(QStringLiteral("Other")), QHCollectionMode::quillhive, stale);

    EXPECT_EQ(store.resolveBookmark(record), real);
    EXPECT_EQ(store.collections().first().bookmarkData, real.toUtf8());
    EXPECT_EQ(QHCollectionStore().collections().first().bookmarkData, real.toUtf8());
}
