/*
 * Exercises the shared view store on real files: saving, listing, removing, cloud placeholders,
 * and a process killed in the middle of a save. Each test points the documents directory at its
 * own temporary folder, which the store then uses. The change notice is counted throughout, since
 * it may be posted only after the file operation has succeeded.
 */
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHJsonText.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class ViewStore : public ::testing::Test {
protected:
    QTemporaryDir root;
    // The store is one object shared by all tests, so only the directory override keeps their
    // files apart.
    QHDatabaseViewStore &store = QHDatabaseViewStore::shared();
    void SetUp() override { QHCollectionPath::setOverrideDocumentsDirectory(root.path()); }
    void TearDown() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        // Clears the fake cloud that some tests install, so the next test starts without one.
        QHUbiquity::setShared(nullptr);
    }
    static QHDatabaseView view(const QString &name, const QDateTime &created)
    {
        QHDatabaseView view;
        view.id = QUuid::createUuid();
        view.name = name;
        view.createdDate = created;
        view.columns = QHDatabaseView::defaultColumns();
        return view;
    }
};

QDateTime at(int hour)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, 0), Qt::UTC);
}

} // namespace

TEST_F(ViewStore, SavesListsAndRemovesWithTheNoticeAfterTheWrite)
{
    EXPECT_TRUE(store.loadAll().isEmpty());
    EXPECT_FALSE(store.seedWriteMayRaceSync());
    QHUbiquity::setShared(std::make_shared<FakeUbiquity>(root.path()));
    // With a cloud present and no view saved yet, a first write could collide with views still on
    // their way. Once a view has been saved the answer turns false again.
    EXPECT_TRUE(store.seedWriteMayRaceSync());

    // The counter is created before the first save so that it sees every notice of this test.
    QHTest::PostedNames posted;
    const QHDatabaseView ten = view("ten", at(10));
    const QHDatabaseView nine = view("nine", at(9));
    const QHDatabaseView eleven = view("eleven", at(11));
    // The second argument decides whether a save posts the notice. Removing takes no such argument
    // and posts on its own.
    store.save(ten, false);
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 0);
    EXPECT_FALSE(store.seedWriteMayRaceSync());
    store.save(nine, true);
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 1);
    store.save(eleven, false);
    QStringList names;
    for (const QHDatabaseView &v : store.loadAll())
        names.append(v.name);
    // The views were saved as ten, nine, eleven, so this order can only come from the creation
    // dates.
    EXPECT_EQ(names, (QStringList { "nine", "ten", "eleven" }));
    EXPECT_EQ(store.load(ten.id)->name, "ten");
    EXPECT_EQ(QDir(store.directory()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file is left";

    store.remove(ten.id);
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 2);
    EXPECT_FALSE(store.load(ten.id));
    // Removing a view that is already gone throws, and the count stays at 2 because a failed
    // removal posts nothing.
    EXPECT_THROW(store.remove(ten.id), QHSystemError);
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 2);
}

TEST_F(ViewStore, AViewThatCannotBeEncodedWritesNothingAndPostsNothing)
{
    QHDatabaseView kept = view("kept", at(9));
    store.save(kept, false);
    const QByteArray before = QHTest::readFile(store.fileURL(kept.id));
    QHTest::PostedNames posted;
    // NaN cannot be encoded. The save must fail before it touches the file, so the earlier bytes
    // stay and no notice goes out, although one was asked for.
    kept.columns.first().width = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store.save(kept, true), QHJsonCodingError);
    EXPECT_EQ(QHTest::readFile(store.fileURL(kept.id)), before);
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 0);
}

TEST_F(ViewStore, AViewStillInTheCloudExistsButDoesNotLoad)
{
    const auto cloud = std::make_shared<FakeUbiquity>(root.path());
    QHUbiquity::setShared(cloud);
    const QUuid id = QUuid::createUuid();
    QDir().mkpath(store.directory());
    const QString placeholder = QHFileAvailability::placeholderPath(store.fileURL(id));
    // Only the placeholder is written, with no file at the view's real path, which is how a view
    // not yet downloaded looks.
    QHTest::writeFile(placeholder, "bplist");
    EXPECT_TRUE(store.fileOrPlaceholderExists(id));
    EXPECT_FALSE(store.fileOrPlaceholderExists(QUuid::createUuid()));
    EXPECT_FALSE(store.load(id));
    // Removing needs the real file. It throws and leaves the placeholder where it is, so the view
    // in the cloud is not lost by this call.
    EXPECT_THROW(store.remove(id), QHSystemError);
    EXPECT_TRUE(QFileInfo::exists(placeholder));
    EXPECT_TRUE(store.loadAll().isEmpty());
}

TEST_F(ViewStore, AKillDuringTheSaveOfAMegabyteViewLeavesTheOldFileWhole)
{
    const QUuid id = QUuid::createUuid();
    QHDatabaseView first = view("first", at(9));
    first.id = id;
    store.save(first, false);
    // The moment of a kill is random, between 20 and 150 ms after the start, so twelve rounds give
    // several chances to hit different stages of a save.
    for (int kill = 0; kill < 12; ++kill) {
        QProcess saver;
        saver.start(QStringLiteral(QH_VIEW_SAVER_EXE), { root.path(), id.toString(QUuid::WithoutBraces) });
        ASSERT_TRUE(saver.waitForStarted());
        QThread::usleep(QRandomGenerator::global()->bounded(20000, 150000));
        // If the saver had already ended, the kill would interrupt nothing and the round would
        // prove nothing.
        ASSERT_EQ(saver.state(), QProcess::Running) << saver.readAllStandardError().toStdString();
        ::kill(pid_t(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished(10000));
        // SIGKILL gives the saver no chance to tidy up, so whatever is on disk now must decode as
        // it stands.
        const std::optional<QHDatabaseView> left = QHDatabaseView::decoded(QHTest::readFile(store.fileURL(id)));
        ASSERT_TRUE(left) << "kill " << kill << " left a view that does not read";
        // Either the old view or a complete new one is accepted. The new one has a name of 1 << 20
        // = 1048576 characters, so a cut-off write could not pass for it.
        EXPECT_TRUE(left->name == "first" || left->name.size() == 1 << 20);
    }
}
