// A store built in a file of its own and put in the live store's place: readers of the old file
// keep it, new contexts read the new one, the live store's log never reaches the new file, and
// builds that never ended leave nothing that a later opening keeps.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreBuild.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>
#include <utime.h>

namespace {

QStringList titles(QHModelContext &context)
{
    QStringList list;
    for (const QStringList &row : context.query(QStringLiteral("SELECT title FROM notes ORDER BY title")))
        list.append(row.value(0));
    return list;
}

void addNotes(QHModelContext &context, const QStringList &names)
{
    for (const QString &name : names)
        context.insert(QHNote::create(name));
    context.save();
}

QStringList buildFiles(const QString &storePath)
{
    return QFileInfo(storePath).absoluteDir().entryList(
        { QFileInfo(storePath).fileName() + QStringLiteral(".build-*") }, QDir::Files | QDir::Hidden);
}

void age(const QString &path, int seconds)
{
    const time_t then = time(nullptr) - seconds;
    const utimbuf times { then, then };
    utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

// The old file's readers keep their rows; contexts made after the install read the built rows;
// a write to the new store survives the old connections closing and a fresh opening.
TEST(StoreBuild, TheBuiltStoreTakesThePlaceOfTheLiveOneWhileOldReadersKeepTheirs)
{
    const QUuid collection = QUuid::createUuid();
    QHModelContainer container(collection);
    const QString path = QHModelContainer::storePath(collection);
    {
        auto live = container.newContext();
        addNotes(*live, { QStringLiteral("Old one"), QStringLiteral("Old two") });
    }
    // A reader of the old file, in a transaction, and one between transactions.
    auto oldReader = container.newContext();
    ASSERT_EQ(titles(*oldReader), QStringList({ QStringLiteral("Old one"), QStringLiteral("Old two") }));
    // Pages the live store's log holds that its file does not: renamed beside the built file, they
    // would be read as its pages.
    {
        auto live = container.newContext();
        addNotes(*live, { QStringLiteral("Old three") });
    }
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);

    {
        QHStoreBuild build(path);
        {
            QHModelContext filling(build.store());
            addNotes(filling, { QStringLiteral("New A"), QStringLiteral("New B"), QStringLiteral("New C"),
                                  QStringLiteral("New D") });
        }
        container.install(build);
        EXPECT_TRUE(buildFiles(path).isEmpty());
    }

    auto fresh = container.newContext();
    EXPECT_EQ(titles(*fresh), QStringList({ QStringLiteral("New A"), QStringLiteral("New B"), QStringLiteral("New C"),
                                  QStringLiteral("New D") }));
    EXPECT_EQ(titles(*oldReader).size(), 3);
    // Written to the new store's log and not folded in yet; the old file's connections then close:
    // they must not take the new store's log with them.
    addNotes(*fresh, { QStringLiteral("New E") });
    oldReader.reset();
    {
        auto again = container.newContext();
        EXPECT_EQ(titles(*again).size(), 5);
    }
    fresh.reset();
    EXPECT_EQ(QHTest::databaseIntegrity(path), QStringLiteral("ok"));
    const QHStoreOpener::Result reopened = QHStoreOpener::open(path);
    ASSERT_TRUE(reopened.store);
    EXPECT_FALSE(reopened.needsRebuild);
    QHModelContext last(reopened.store);
    EXPECT_EQ(titles(last).size(), 5);
}

// A build that ends without its install leaves the live store as it was and removes its file.
TEST(StoreBuild, AnAbandonedBuildLeavesTheLiveStoreAndNoFile)
{
    const QUuid collection = QUuid::createUuid();
    QHModelContainer container(collection);
    const QString path = QHModelContainer::storePath(collection);
    addNotes(*container.newContext(), { QStringLiteral("Kept") });
    {
        QHStoreBuild build(path);
        QHModelContext filling(build.store());
        addNotes(filling, { QStringLiteral("Never shown") });
        EXPECT_EQ(buildFiles(path).size(), 1);
    }
    EXPECT_TRUE(buildFiles(path).isEmpty());
    EXPECT_EQ(titles(*container.newContext()), QStringList { QStringLiteral("Kept") });
}

// A build file carries no mark of a complete store until its install: opened in its place by
// mistake, it would be rebuilt, never taken for an index.
TEST(StoreBuild, AnUnfinishedBuildFileIsNotAStore)
{
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("index.store"));
    QHStoreBuild build(path);
    {
        QHModelContext filling(build.store());
        addNotes(filling, { QStringLiteral("Half") });
    }
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("copy.store"));
    ASSERT_TRUE(QFile::copy(build.path(), copy));
    EXPECT_TRUE(QHStoreOpener::open(copy).needsRebuild);
}

// Files of builds killed before their install are removed by the next opening of the store once
// they have not changed for a while; a young one may be a build under way and stays, and so do
// other stores' files.
TEST(StoreBuild, AnOpeningRemovesOnlyOldStrayBuildFiles)
{
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("index.store"));
    const QString old = path + QStringLiteral(".build-0123456789ab");
    const QString oldCompanion = old + QStringLiteral("-journal");
    const QString young = path + QStringLiteral(".build-ba9876543210");
    const QString other = QDir(folder.path()).filePath(QStringLiteral("other.store.build-0123456789ab"));
    for (const QString &file : { old, oldCompanion, young, other })
        QHTest::writeFile(file, "half a store");
    for (const QString &file : { old, oldCompanion, other })
        age(file, 3600);

    ASSERT_TRUE(QHStoreOpener::open(path).store);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(oldCompanion));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(other));
}
