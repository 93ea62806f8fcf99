// Sync conflict copies beside an open note, the diff viewer's resolution, and the front-matter
// router that sends a change to an open document or to a closed file.

#include "QHDocumentFollowSupport.h"
#include "QHDocumentIndexSupport.h"
#include "QHDocumentTestSupport.h"

#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Sync/QHConflictManager.h"
#include "QHPlatform/QHFileVersions.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHFrontMatterRouter.h"
#include "tests/Launch/QHAlertRecorder.h"

using namespace QHDocumentTest;

namespace {

// Makes the inherited checkForConflicts public, so a test can run the check at a moment it chooses
// instead of waiting for the document to notice a copy.
struct Checked : QHDocument {
    using QHDocument::checkForConflicts;
};

// The last dash-separated part before the extension, ABCDEFG, is the device name that the tests
// expect back in theirDevice and in the alert's text.
const QString copyName = QStringLiteral("Note.sync-conflict-20240501-093000-ABCDEFG.md");

// QHConflictManager is shared by the whole process, so the queue is emptied at both ends of a
// test: leftovers would upset the size checks here or in the next test. Declare it first in a
// test, because locals are destroyed in reverse order and the last clearing then comes after the
// document is gone.
struct Queue {
    Queue() { QHConflictManager::shared().clearAll(); }
    ~Queue() { QHConflictManager::shared().clearAll(); }
    const QList<QHConflictManager::PendingConflict> &pending() const { return QHConflictManager::shared().pending(); }
};

} // namespace

// The note gets two copies one after the other. The first has the same bytes and must vanish
// without a queue entry; the second differs in one property and must stay on disk with one pending
// conflict. Neither may raise an alert.
TEST(QHDocumentConflict, ACopyBesideTheNoteIsResolvedSilentlyOnlyWhenItHoldsTheSame)
{
    Queue queue;
    QHAlertRecorder alerts;
    QHTestCollection collection;
    const QUuid id = QUuid::createUuid();
    // Kept in a variable because the first copy must match the note byte for byte, id and
    // properties included.
    const QByteArray bytes
        = QHTestCollection::note(id, QStringLiteral("body\n"), QStringLiteral("title: Note\nstatus: draft\n"));
    collection.write(QStringLiteral("Note.md"), bytes);
    const auto document = open(collection.path(QStringLiteral("Note.md")));
    // Nothing below asks for a check by hand, so the presenting document has to notice the copies
    // itself; the waits give it up to ten seconds.
    document->startPresenting();

    collection.write(copyName, bytes);
    ASSERT_TRUE(QHEventWait::until([&] { return !QFileInfo::exists(collection.path(copyName)); }, 10000));
    EXPECT_TRUE(queue.pending().isEmpty());

    const QString secondCopy = QStringLiteral("Note.sync-conflict-20240502-093000-ABCDEFG.md");
    // The body is the same and only status goes from draft to done. That is why the text summary
    // must report identical while the property summary must not: a comparison of the body alone
    // would throw this copy away.
    collection.write(secondCopy,
        QHTestCollection::note(id, QStringLiteral("body\n"), QStringLiteral("title: Note\nstatus: done\n")));
    ASSERT_TRUE(QHEventWait::until([&] { return queue.pending().size() == 1; }, 10000));
    const QHConflictManager::PendingConflict conflict = queue.pending().first();
    EXPECT_TRUE(conflict.diffSummary.identical);
    EXPECT_FALSE(conflict.propertySummary.identical);
    EXPECT_EQ(conflict.theirDevice, QStringLiteral("ABCDEFG"));
    EXPECT_EQ(conflict.noteTitle, QStringLiteral("Note"));
    EXPECT_TRUE(QFileInfo::exists(collection.path(secondCopy))) << "the diff viewer resolves it";
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

// A file outside a collection has no pending entry to resolve later, so the check asks at once.
// The first block answers with keeping mine, once with a failing save and once with a working one;
// the second takes the other version.
TEST(QHDocumentConflict, AnOutsideFileAsksAndKeepsTheCopyUntilItsSaveSucceeded)
{
    Queue queue;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Note.md"));
    const QString copy = folder.filePath(copyName);
    QHTest::writeFile(path, "first\n");
    // A static flag, not an argument of open, so it has to be set directly before the document it
    // is meant for is opened.
    QHDocument::openNextAsPlainExternal = true;
    const auto document = open<Checked>(path);
    edit(*document, QStringLiteral("mine\n"));
    QHTest::writeFile(copy, "theirs\n");

    {
        // The recorder answers with the given button index: 0 keeps the user's text, and 1 in the
        // next block takes the other version.
        QHAlertRecorder keep(0);
        // With the note gone from disk, the save that follows the answer fails. The copy is then
        // the only other text on disk and must not be removed.
        QFile::remove(path);
        document->checkForConflicts(path);
        ASSERT_EQ(keep.alerts.size(), 1);
        EXPECT_EQ(keep.alerts[0].messageText, QStringLiteral("“Note” has a sync conflict"));
        EXPECT_EQ(keep.alerts[0].informativeText,
            QStringLiteral("Another version from ABCDEFG was created at about the same time. Keep your version, or "
                           "take the other one (discarding yours)?"));
        // A copy that stays gives no event to wait for. The test lets the save end and then waits
        // another 50 ms, so that a late removal would still be seen.
        QHEventWait::until([&] { return !document->isSavingInProgress(); }, 5000);
        QHEventWait::wait(50);
        EXPECT_TRUE(QFileInfo::exists(copy)) << "the save failed: the other version stays";

        // Puts back the bytes the document was opened with, so that this time the save can
        // succeed. The copy still exists, so the same check finds it again.
        QHTest::writeFile(path, "first\n");
        document->checkForConflicts(path);
        ASSERT_TRUE(QHEventWait::until([&] { return !QFileInfo::exists(copy); }, 5000));
        EXPECT_EQ(QHTest::readFile(path), QByteArray("mine\n"));
    }
    {
        // This copy uses the other naming pattern, with a date in brackets and no device part, and
        // it has to be recognised as well.
        QHAlertRecorder take(1);
        const QString other = folder.filePath(QStringLiteral("Note (conflicted copy 2024-05-02).md"));
        QHTest::writeFile(other, "theirs\n");
        // Leaves an unsaved edit, so that taking the other version visibly discards something.
        edit(*document, QStringLiteral("mine again\n"));
        document->checkForConflicts(path);
        EXPECT_EQ(take.alerts.size(), 1);
        // Checked without a wait: when the call returns, the file, the document text and the
        // edited state must already show the other version, and the copy must be gone.
        EXPECT_EQ(QHTest::readFile(path), QByteArray("theirs\n"));
        EXPECT_FALSE(QFileInfo::exists(other));
        EXPECT_EQ(document->documentText, QStringLiteral("theirs\n"));
        EXPECT_FALSE(document->isDocumentEdited());
    }
    EXPECT_TRUE(queue.pending().isEmpty());
}

// Every document hears the same notice, so each must filter by fileURL. Two notices that must do
// nothing come first, then one that must be taken.
TEST(QHDocumentConflict, TheDiffViewersResolutionReachesOnlyItsOwnDocument)
{
    QHTestCollection collection;
    const QUuid id = QUuid::createUuid();
    collection.write(QStringLiteral("Note.md"), QHTestCollection::note(id, QStringLiteral("body\n")));
    const auto document = open(collection.path(QStringLiteral("Note.md")));
    document->makeWindowControllers();
    QHFileFrontMatter resolved;
    resolved.userProperties = { { QStringLiteral("status"), QStringLiteral("merged") } };

    // Carries a text but names another file. If the path were not compared, "other\n" would end up
    // in this note.
    QHNotificationCenter::defaultCenter().post(QHDocument::conflictResolvedNotification, nullptr,
        { { QStringLiteral("fileURL"), collection.path(QStringLiteral("Other.md")) },
            { QStringLiteral("resolvedText"), QStringLiteral("other\n") } });
    // Names the right file but has no resolvedText. Treating the missing value as a text would
    // empty the note.
    QHNotificationCenter::defaultCenter().post(QHDocument::conflictResolvedNotification, nullptr,
        { { QStringLiteral("fileURL"), collection.path(QStringLiteral("Note.md")) } });
    // The document takes a resolution on a later turn of the event loop, so checking straight
    // after the posts would prove nothing.
    QHEventWait::wait(30);
    EXPECT_EQ(document->documentText, QStringLiteral("body\n"));
    EXPECT_FALSE(document->isDocumentEdited());

    QHNotificationCenter::defaultCenter().post(QHDocument::conflictResolvedNotification, nullptr,
        { { QStringLiteral("fileURL"), collection.path(QStringLiteral("Note.md")) },
            { QStringLiteral("resolvedText"), QStringLiteral("merged\n") },
            { QStringLiteral("resolvedFrontMatter"), QVariant::fromValue(resolved) } });
    // Taking the resolution leaves the document edited, because the merged text and properties
    // still have to be written to the file.
    ASSERT_TRUE(QHEventWait::until([&] { return document->isDocumentEdited(); }, 2000));
    EXPECT_EQ(document->documentText, QStringLiteral("merged\n"));
    EXPECT_EQ(document->userProperties, resolved.userProperties);
}

// ---- The front-matter router ----

TEST(QHFrontMatterRouter, AReadOnlyCollectionRefusesEveryChange)
{
    ActiveCollection collection;
    collection.setMode(QHCollectionMode::readOnly);
    const QUuid id = QUuid::createUuid();
    const QByteArray bytes = QHTestCollection::note(id, QStringLiteral("body\n"));
    collection.write(QStringLiteral("Note.md"), bytes);
    // A try block instead of a throw assertion, because the error's case is examined too. The
    // ADD_FAILURE after the call catches a route that returns normally.
    try {
        QHFrontMatterRouter::route(id, collection.path(QStringLiteral("Note.md")), true,
            [](const QHFileFrontMatter &fm) { return QHFrontMatterRouter::withBookFlag(fm, {}, true); });
        ADD_FAILURE() << "no error";
    } catch (const QHNoteFileError &error) {
        EXPECT_EQ(error.errorCase(), QHNoteFileError::Case::collectionReadOnly);
    }
    EXPECT_EQ(collection.bytes(QStringLiteral("Note.md")), bytes);
}

// The same transform is routed twice. For the open note it must change the document and leave the
// file alone; for the closed one it must rewrite the file. The returned bool tells the two apart:
// true means the file was written.
TEST(QHFrontMatterRouter, AChangeGoesIntoTheOpenDocumentOrTheClosedFile)
{
    ActiveCollection collection;
    QHDocumentController controller;
    Heard changed(QHDocument::propertyChangedInDatabaseViewNotification);
    const QUuid openID = QUuid::createUuid(), closedID = QUuid::createUuid();
    const QByteArray openBytes = QHTestCollection::note(openID, QStringLiteral("open\n"));
    collection.write(QStringLiteral("Open.md"), openBytes);
    collection.write(QStringLiteral("Closed.md"), QHTestCollection::note(closedID, QStringLiteral("closed\n")));
    QHBaseDocument *opened
        = controller.makeDocument(collection.path(QStringLiteral("Open.md")), QHDocumentTypes::markdown);
    // The test owns the document and lists it by hand. At the end it is removed from the
    // controller before the delete, so that the list keeps no dangling pointer.
    controller.addDocument(opened);
    auto *document = qobject_cast<QHDocument *>(opened);
    const auto setStatus = [](const QHFileFrontMatter &fm) {
        return QHFrontMatterRouter::withPropertiesEdited(fm, [](QMap<QString, QString> &properties) {
            properties.insert(QStringLiteral("status"), QStringLiteral("done"));
        });
    };

    // The third argument, true here, keeps the note's date. That is why userPropertyEdits stays 0
    // below although the document counts as edited.
    EXPECT_FALSE(QHFrontMatterRouter::route(openID, collection.path(QStringLiteral("Open.md")), true, setStatus));
    EXPECT_EQ(document->userProperties.value(QStringLiteral("status")), QStringLiteral("done"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->userPropertyEdits, 0) << "a change that keeps the date is no content edit";
    EXPECT_EQ(collection.bytes(QStringLiteral("Open.md")), openBytes);
    ASSERT_EQ(changed.infos.size(), 1);
    EXPECT_EQ(changed.infos[0].value(QStringLiteral("noteID")).value<QUuid>(), openID);

    EXPECT_TRUE(QHFrontMatterRouter::route(closedID, collection.path(QStringLiteral("Closed.md")), false, setStatus));
    EXPECT_TRUE(collection.bytes(QStringLiteral("Closed.md")).contains("status: done"));
    controller.removeDocument(opened);
    delete opened;
}

// The change is asked for while a save is running. It must wait for that save and then be applied
// exactly once.
TEST(QHFrontMatterRouter, AChangeMeetingASaveLandsOnceRightAfterIt)
{
    QHTestCollection collection;
    const QUuid id = QUuid::createUuid();
    collection.write(QStringLiteral("Note.md"), QHTestCollection::note(id, QStringLiteral("body\n")));
    const auto document = open(collection.path(QStringLiteral("Note.md")));
    int applied = 0;
    edit(*document, QStringLiteral("edited\n"));
    document->autosaveNow();
    // Guards the premise: if the save had already ended, the change would be applied at once and
    // the deferral would go untested.
    ASSERT_TRUE(document->isSavingInProgress());
    // With false the change does not keep the date, so it counts as a content edit and
    // userPropertyEdits becomes 1.
    QHFrontMatterRouter::applyToOpenDocument(*document, false, [&](const QHFileFrontMatter &fm) {
        ++applied;
        return QHFrontMatterRouter::withNoteFlags(fm, QStringLiteral("/x/Note.md"), true, std::nullopt);
    });
    EXPECT_EQ(applied, 0);
    ASSERT_TRUE(QHEventWait::until([&] { return applied > 0; }, 5000));
    // Leaves time for a wrong second application, which the wait for applied > 0 alone would miss.
    QHEventWait::wait(50);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(document->isDocumentEdited()) << "the change waits for the next save";
    EXPECT_EQ(document->userPropertyEdits, 1);
}

// The transforms ignore the old title and take the file's base name, so /n/Plan.md gives "Plan". A
// name that is only a UUID says nothing to a reader and gives "Untitled".
TEST(QHFrontMatterRouter, TheCommandTransformsNameTheNoteAfterItsFile)
{
    QHFileFrontMatter fm;
    fm.title = QStringLiteral("old");
    fm.isArchived = true;
    // The path is followed by the favourite flag and the archived flag. std::nullopt means no
    // change, so isArchived stays true.
    const QHFileFrontMatter flagged
        = QHFrontMatterRouter::withNoteFlags(fm, QStringLiteral("/n/Plan.md"), true, std::nullopt);
    EXPECT_EQ(flagged.title, QStringLiteral("Plan"));
    EXPECT_TRUE(flagged.isFavourite);
    EXPECT_TRUE(flagged.isArchived);
    const QHFileFrontMatter book = QHFrontMatterRouter::withBookFlag(
        fm, QStringLiteral("/n/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".md"), true);
    EXPECT_EQ(book.title, QStringLiteral("Untitled"));
    EXPECT_TRUE(book.isBook);
}
