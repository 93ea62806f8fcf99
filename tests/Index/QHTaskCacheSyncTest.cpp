/*
 * Runs the task cache sync against a note saved in a collection of its own and reads the task rows
 * back through a separate context. The body supplies the tasks, the front matter entries supply
 * their ids, and a recorder registered for both process-wide hooks shows which project names and
 * reconcile calls come out. The last two tests need no fixture: one covers the project rules, the
 * other a store that refuses writes.
 */
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/Tasks/QHTaskNotificationReconciler.h"
#include "QHPlatform/QHUserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Stands in for both hooks at once, so a single object sees all that a sync sends out; project
// names add up over several syncs.
struct Recorder : QHTaskNotificationReconciler, QHProjectRegistry {
    int reconciles = 0;
    QSet<QString> projects;
    void reconcile() override { ++reconciles; }
    void ensureExists(const QSet<QString> &names) override { projects += names; }
};

// gtest builds a new fixture for each test, so the random collection id keeps rows of different
// tests apart in the shared container.
struct SyncFixture : ::testing::Test {
    QUuid collection = QUuid::createUuid();
    QUuid noteID = QUuid::createUuid();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void SetUp() override
    {
        auto context = QHModelContainer::shared().newContext(collection);
        auto note = QHNote::create(QStringLiteral("N"));
        note->setId(noteID);
        context->insert(note);
        // The sync is given ids, not this context, so the note has to be saved before the sync can
        // find it.
        context->save();
        QHTaskNotificationReconciler::setRegistered(recorder);
        QHProjectRegistry::setRegistered(recorder);
    }
    // The hooks and the setting outlive the fixture; left in place, they would change the
    // reconcile counts of later tests.
    void TearDown() override
    {
        QHTaskNotificationReconciler::setRegistered(nullptr);
        QHProjectRegistry::setRegistered(nullptr);
        QHUserDefaults::standard().setBool(QHTaskCacheSync::notificationsEnabledKey, false);
    }
    QList<std::shared_ptr<QHTask>> tasks()
    {
        auto context = QHModelContainer::shared().newContext(collection);
        return context->fetch<QHTask>({ {}, { { QStringLiteral("paragraphIndex"), true } }, {} });
    }
    QHTaskCacheSync::Outcome sync(const QString &body, const QList<QHFileFrontMatter::TaskEntry> &entries = {})
    {
        return QHTaskCacheSync::syncTasks(noteID, collection, body, entries, {});
    }
};

} // namespace

TEST_F(SyncFixture, EntriesKeepIdsAndTheFirstEntryOfALineWins)
{
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    // Both entries claim paragraph 0. Line a takes the first id, and the second is dropped rather
    // than handed to line b, which gets an id of its own.
    const QList<QHFileFrontMatter::TaskEntry> entries = { { 0, first, {} }, { 0, second, {} } };
    EXPECT_EQ(sync(QStringLiteral("- [ ] a\n- [ ] b"), entries), QHTaskCacheSync::Outcome::synced(2));
    // Repeating the sync must update the rows in place: tasks() still finds 2, not 4.
    EXPECT_EQ(sync(QStringLiteral("- [ ] a\n- [ ] b"), entries), QHTaskCacheSync::Outcome::synced(2));
    const auto rows = tasks();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->id(), first);
    EXPECT_NE(rows[1]->id(), second);
}

TEST_F(SyncFixture, ClearingNotesAndMissingNotes)
{
    // Puts one row in the cache, so that the next sync has something to clear.
    sync(QStringLiteral("- [ ] a"));
    EXPECT_EQ(sync(QStringLiteral("no tasks")).kind, QHTaskCacheSync::Outcome::Kind::clearedNoTasks);
    EXPECT_TRUE(tasks().isEmpty());
    EXPECT_EQ(QHTaskCacheSync::syncTasks(QUuid::createUuid(), collection, QStringLiteral("- [ ] a"), {}, {}).kind,
        QHTaskCacheSync::Outcome::Kind::noteNotFound);
    EXPECT_EQ(recorder->reconciles, 0);
}

TEST_F(SyncFixture, ProjectsReachTheRegistryAndReconcileFollowsTheSetting)
{
    sync(QStringLiteral("- [ ] a project:Acme"));
    EXPECT_EQ(recorder->projects, QSet<QString> { QStringLiteral("Acme") });
    EXPECT_EQ(recorder->reconciles, 0);
    // The setting is consulted during the sync, so turning it on affects the next call without
    // registering the recorder again.
    QHUserDefaults::standard().setBool(QHTaskCacheSync::notificationsEnabledKey, true);
    sync(QStringLiteral("- [ ] a"));
    EXPECT_EQ(recorder->reconciles, 1);
}

TEST(QHTaskCacheSync, ProjectRules)
{
    using R = QHTaskCacheSync::ResolvedProject;
    EXPECT_EQ(QHTaskCacheSync::resolvedProject(QStringLiteral("Own"), QStringLiteral("Tag")),
        (R { QStringLiteral("Own"), false }));
    // An empty own project counts as none, so the tag's project is used and the flag marks it as
    // inherited.
    EXPECT_EQ(QHTaskCacheSync::resolvedProject(QString(), QStringLiteral("Tag")), (R { QStringLiteral("Tag"), true }));
    EXPECT_EQ(QHTaskCacheSync::resolvedProject(std::nullopt, std::nullopt), (R { std::nullopt, false }));
    // Two different projects are ambiguous, so nothing is inherited. Names that differ just in
    // case are one project; which spelling is kept is left open, hence the lower-case comparison.
    EXPECT_FALSE(QHTaskCacheSync::inheritableProject({ QStringLiteral("projects/A"), QStringLiteral("projects/B") }));
    const auto same
        = QHTaskCacheSync::inheritableProject({ QStringLiteral("projects/Acme"), QStringLiteral("projects/acme") });
    ASSERT_TRUE(same);
    EXPECT_EQ(same->toLower(), QStringLiteral("acme"));
}

TEST(QHTaskCacheSync, FailedSaveIsReported)
{
    // A store that stops accepting writes: its database file is made read-only under it.
    const QUuid collection = QUuid::createUuid();
    const QUuid noteID = QUuid::createUuid();
    auto context = QHModelContainer::shared().newContext(collection);
    auto note = QHNote::create(QStringLiteral("N"));
    note->setId(noteID);
    context->insert(note);
    context->save();
    // query_only applies to this one SQLite connection, so the sync below is handed this very
    // context. It has to come after the note's own save, which is a write too.
    context->query(QStringLiteral("PRAGMA query_only = 1"));
    EXPECT_EQ(QHTaskCacheSync::syncTasks(noteID, QStringLiteral("- [ ] a"), {}, {}, *context).kind,
        QHTaskCacheSync::Outcome::Kind::saveFailed);
}
