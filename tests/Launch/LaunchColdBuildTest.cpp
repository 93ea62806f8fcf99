// The cold build's second phase on a real folder and store: shared ids repaired as the engine's
// scan repairs them, links made before their target was read following it to its own id, and the
// note list told of progress at most twice a second; and the first note chosen at launch.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHLogRecorder.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

// Runs the application's launch code on temporary folders with real note files and real index
// rows. The cold build is driven in its two steps, rows from file names first and then the reading
// of each file; the other tests cover the note reopened at launch and the choice between a warm
// and a cold start. Index, settings and notification center are process-wide, so each test
// switches to a collection of its own and sets the settings it depends on. Results are read from
// files, rows, posted notifications and log lines.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Writes a note with a fixed header and then sets its modification time in whole seconds. The time
// has to come last, since writing the file would reset it. A failed assertion here leaves only
// this function; the calling test goes on.
void writeNote(const QString &path, const QUuid &id, const QString &body, qint64 modified)
{
    QHTest::writeFile(
        path, QStringLiteral("---\nid: %1\ncreated: 2024-01-01T00:00:00Z\n---\n%2").arg(uuidText(id), body).toUtf8());
    const struct utimbuf times {
        modified, modified
    };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// Searches all rows through a new context on each call and compares paths as exact text. Returns
// null when no row has the path, and the callers below use the result without checking.
std::shared_ptr<QHNote> rowAt(const QString &path)
{
    const auto context = QHModelContainer::shared().newContext();
    for (const auto &note : context->fetch<QHNote>())
        if (note->fileURL() == path)
            return note;
    return nullptr;
}

} // namespace

TEST(LaunchColdBuild, SharedIdsAreRepairedLinksFollowTheirTargetAndTheListIsToldSparingly)
{
    QHModelContainer::shared().switchToCollection(QUuid::createUuid());
    QTemporaryDir folder;
    // Paths are compared as text later, so links in the temporary folder's path are resolved
    // first.
    const QString root = QDir(folder.path()).canonicalPath();
    const qint64 base = 1'700'000'000;
    // These notes take the times base to base + 299, which leaves room on both sides for the
    // special ones.
    for (int i = 0; i < 300; ++i)
        writeNote(root + QStringLiteral("/Note %1.md").arg(i), QUuid::createUuid(), QStringLiteral("Body %1\n").arg(i),
            base + i);
    const QUuid shared = QUuid::createUuid();
    // One second decides which twin keeps the id: A at base + 1000 is newer than B at base + 999.
    writeNote(root + QStringLiteral("/Twin A.md"), shared, QStringLiteral("first twin\n"), base + 1000);
    writeNote(root + QStringLiteral("/Twin B.md"), shared, QStringLiteral("second twin\n"), base + 999);
    const QUuid targetID = QUuid::createUuid();
    // Target is the oldest file and Linker the newest. Read from newest to oldest, the link is met
    // while its target is still known by file name alone.
    writeNote(root + QStringLiteral("/Target.md"), targetID, QStringLiteral("the target\n"), base - 10);
    writeNote(
        root + QStringLiteral("/Linker.md"), QUuid::createUuid(), QStringLiteral("see [[Target]]\n"), base + 2000);

    const auto engine = std::make_shared<QHSyncEngine>(root);
    AppDelegate delegate;
    int posts = 0;
    QObject context;
    QHNotificationCenter::defaultCenter().addObserver(
        qhCacheRebuilt, &context, QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &) { ++posts; });
    // The bare rows have to exist before the second phase, which fills them in from the files.
    delegate.insertSkeletonRows(AppDelegate::scanMarkdownFiles(root));
    bool finished = false;
    QElapsedTimer elapsed;
    elapsed.start();
    delegate.enrichColdIndex(engine, false, [&] { finished = true; });
    ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 60000));
    // Gives posts still on their way a moment to arrive, so that the count below includes them.
    QHEventWait::wait(50);
    EXPECT_GE(posts, 1);
    // The limit grows with the time taken: a build of 1200 ms may post at most 1200 / 500 + 2 = 4
    // times.
    EXPECT_LE(posts, elapsed.elapsed() / 500 + 2) << "progress is posted at most twice a second and at the end";
    EXPECT_FALSE(delegate.indexBuildInProgress);
    EXPECT_EQ(QHUserDefaults::standard().object(QStringLiteral("qhColdBuildComplete")), QJsonValue(true));

    // The newer twin keeps the id; the other gets one of its own, in its file and in its row.
    const QUuid secondID = QHDocumentFile::parse(root + QStringLiteral("/Twin B.md")).id;
    EXPECT_NE(secondID, shared);
    EXPECT_EQ(QHDocumentFile::parse(root + QStringLiteral("/Twin A.md")).id, shared);
    EXPECT_EQ(rowAt(root + QStringLiteral("/Twin A.md"))->id(), shared);
    EXPECT_EQ(rowAt(root + QStringLiteral("/Twin B.md"))->id(), secondID);
    // 300 numbered notes, two twins, Target and Linker.
    EXPECT_EQ(engine->cachedReferences().size(), 304);

    // A link made while its target was a bare row points at the target's own id in the end.
    const auto store = QHModelContainer::shared().newContext();
    const auto links = store->fetch<QHBackLink>();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first()->note()->fileURL(), root + QStringLiteral("/Linker.md"));
    // The id from Target's header is expected, not one its row had before the file was read.
    EXPECT_EQ(links.first()->targetNoteID(), targetID);
}

// Starts from a case that does reopen the note, then changes one condition at a time and expects
// no target for each.
TEST(LaunchRestore, TheLastNoteOpensDirectlyUnlessItIsArchivedTrashedOrNotWanted)
{
    QHModelContainer::shared().switchToCollection(QUuid::createUuid());
    QTemporaryDir folder;
    const QString root = QDir(folder.path()).canonicalPath();
    const QString path = root + QStringLiteral("/Last.md");
    const QUuid id = QUuid::createUuid();
    writeNote(path, id, QStringLiteral("last\n"), 1'700'000'000);
    {
        // The row is put in directly, so no scan is needed for the note to be found by its id.
        const auto context = QHModelContainer::shared().newContext();
        const auto note = QHNote::create(QStringLiteral("Last"), QString(), false, std::nullopt);
        note->setId(id);
        note->setFileURL(path);
        context->insert(note);
        context->save();
    }
    QHEditorSettings::setLastOpenedNoteID(id);
    QHDocumentController controller;
    AppDelegate delegate;
    {
        // The recorder is alive only around the restore, so the single matching line belongs to
        // this call.
        QHLogRecorder log({ QStringLiteral("com.quillhive.launch") });
        delegate.restoreFirstNote();
        EXPECT_TRUE(controller.documentForURL(path));
        EXPECT_TRUE(
            log.messages().filter(QStringLiteral("restore branch = DIRECT-OPEN (downloaded) — Last.md")).size() == 1)
            << log.messages().join(u'\n').toStdString();
    }
    // Stops here when there is no target, because the next line looks inside it.
    ASSERT_TRUE(delegate.lastNoteLaunchTarget());
    EXPECT_TRUE(delegate.lastNoteLaunchTarget()->isDownloaded);

    QHUserDefaults::standard().setBool(QStringLiteral("reopenLastDocument"), false);
    EXPECT_FALSE(delegate.lastNoteLaunchTarget()) << "reopening switched off";
    // Each condition is set back before the next is tried; otherwise the earlier one could be the
    // reason for the empty result.
    QHUserDefaults::standard().setBool(QStringLiteral("reopenLastDocument"), true);
    delegate.launchedViaDeepLink = true;
    EXPECT_FALSE(delegate.lastNoteLaunchTarget()) << "a link launch shows its own note";
    delegate.launchedViaDeepLink = false;
    {
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &note : context->fetch<QHNote>())
            note->setStatus(QStringLiteral("archived"));
        context->save();
    }
    EXPECT_FALSE(delegate.lastNoteLaunchTarget()) << "archived";
    {
        const auto context = QHModelContainer::shared().newContext();
        for (const auto &note : context->fetch<QHNote>()) {
            // Clearing the status leaves the .trash path as the only reason to refuse. Only the
            // row is changed; the file stays where it is.
            note->setStatus(std::nullopt);
            note->setFileURL(root + QStringLiteral("/.trash/Last.md"));
        }
        context->save();
    }
    EXPECT_FALSE(delegate.lastNoteLaunchTarget()) << "in the trash";
}

// Starts the whole launch pipeline four times over one folder and tells from the log which way it
// went.
TEST(LaunchDecision, OnlyATrueStoredAsABooleanWithRowsStartsWarm)
{
    QTemporaryDir folder;
    const QString root = QDir(folder.path()).canonicalPath();
    writeNote(root + QStringLiteral("/One.md"), QUuid::createUuid(), QStringLiteral("one\n"), 1'700'000'000);
    QHCollectionStore &collections = QHCollectionStore::shared();
    const QHCollectionRecord record = collections.registerCollection(
        QStringLiteral("Folder"), std::nullopt, root, false, QHCollectionMode::quillhive, std::nullopt, false, false);
    collections.setActive(record.id);
    // All four starts share this collection's rows; they are what makes the warm start in the
    // second step possible.
    QHModelContainer::shared().switchToCollection(record.id);

    struct Case {
        QJsonValue stored;
        bool warm;
    };
    // The first start builds the rows; a text "true" is no Boolean.
    for (const Case &step : { Case { QJsonValue(), false }, Case { QJsonValue(true), true },
             Case { QJsonValue(QStringLiteral("true")), false }, Case { QJsonValue(false), false } }) {
        // Set anew for each step, because a completed cold build stores true itself and would make
        // the next start warm.
        QHUserDefaults::standard().setObject(QStringLiteral("qhColdBuildComplete"), step.stored);
        QHLogRecorder log({ QStringLiteral("com.quillhive.launch") });
        AppDelegate delegate;
        delegate.startLaunchPipeline();
        // Both conditions are needed: the sync may have finished while the startup task is still
        // held.
        ASSERT_TRUE(QHEventWait::until([&] { return delegate.launchSyncHasFinished && !delegate.startupTask; }, 20000));
        const QString lines = log.messages().join(u'\n');
        EXPECT_EQ(lines.contains(QStringLiteral("warm: ROW seed end — 1 refs seeded")), step.warm)
            << lines.toStdString();
        // Exactly one of the two lines is expected per start, so a start that did both or neither
        // fails.
        EXPECT_EQ(lines.contains(QStringLiteral("Phase 1: built 1 skeleton rows from filenames")), !step.warm)
            << lines.toStdString();
        EXPECT_EQ(delegate.syncEngine->containerRootURL(), root);
        // The index build can outlast the launch sync. Waiting for it keeps it from running on
        // into the next step, where the stored value is replaced and a new delegate starts.
        QHEventWait::until([&] { return !delegate.indexBuildInProgress; }, 20000);
    }
}
