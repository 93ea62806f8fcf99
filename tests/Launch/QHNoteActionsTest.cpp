/*
 * Exercises moving notes to and from the trash, deleting them for good, changing their flags,
 * copying their links and reporting failures. The fixture's add() writes a note file and saves a
 * row under the same id. A test then passes ids to QHNoteActions and reads the outcome from the
 * returned report, from the row looked up again by id, and from the disk. A recording search
 * service is installed for the life of each fixture test and shows which notes entered or left the
 * index. The tests of fetch chunks, links and alerts need no collection and run without the
 * fixture.
 */
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHNoteActions.h"
#include "Quillhive/Launch/QHOwnFileMoves.h"
#include "tests/Documents/QHDocumentIndexSupport.h"
#include "tests/Launch/QHAlertRecorder.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using QHDocumentTest::ActiveCollection;

// Installs itself as the search service on construction and keeps the ids it is given in call
// order. Only indexNote() and deindexNotes() record; the other overrides do nothing.
class RemovingSearch final : public QHSearchServices {
public:
    RemovingSearch() { install(this); }
    // Uninstalled before the object goes, so that no later action calls a destroyed service.
    ~RemovingSearch() override { install(nullptr); }
    void indexNote(const NoteIndexData &note) override { indexed.append(note.id); }
    // The ids of every call are joined into one list, so tests compare which notes were removed
    // and in what order, not how many calls it took.
    void deindexNotes(const QUuid &, const QList<QUuid> &ids) override { removed.append(ids); }
    void deindexCollection(const QUuid &) override { }
    void setPrivacyDefaults(QHUserDefaults *) override { }
    QList<QUuid> indexed;
    QList<QUuid> removed;
};

// Members are destroyed in reverse order, so the search service is uninstalled while the
// collection still exists.
struct Actions : ::testing::Test {
    // A note file of the collection with its row; trashed rows point into ".trash".
    QUuid add(const QString &relative, bool trashed = false, std::optional<QDateTime> daily = std::nullopt)
    {
        // The same id goes into the file's text and into the row, which ties the two together.
        const QUuid id = QUuid::createUuid();
        collection.write(relative, QHTestCollection::note(id, QStringLiteral("Body #kept\n")));
        auto context = collection.context();
        // The title is the file name without folder or last extension: "Projects/Plan.md" gives
        // "Plan".
        auto note = QHNote::create(QFileInfo(relative).completeBaseName());
        note->setId(id);
        note->setFileURL(collection.path(relative));
        note->setIsTrashed(trashed);
        note->setDailyDate(daily);
        context->insert(note);
        // The context is local to this call, so the row must be saved here for a later lookup by
        // id to find it.
        context->save();
        return id;
    }
    // Follows links, so a link to a missing file counts as absent; the test with a dangling link
    // asks isSymLink() instead.
    bool exists(const QString &relative) const { return QFileInfo::exists(collection.path(relative)); }

    ActiveCollection collection;
    RemovingSearch search;
};

} // namespace

TEST(QHNoteActionsFetch, TwelveHundredIdsAreFetchedInChunksOfFiveHundred)
{
    QList<QUuid> ids;
    for (int i = 0; i < 1200; ++i)
        ids.append(QUuid::createUuid());
    QList<qsizetype> sizes;
    for (const auto &chunk : QHNoteActions::fetchChunks(ids))
        sizes.append(chunk.size());
    // The last chunk holds what remains: 1200 - 2 × 500 = 200.
    EXPECT_EQ(sizes, (QList<qsizetype> { 500, 500, 200 }));
}

TEST_F(Actions, TrashingTwoPlansGivesFreeNamesAndRestoringBesideANameTakesTheNext)
{
    // Two folders hold the same file name, so both notes want ".trash/Plan.md".
    const QUuid top = add(QStringLiteral("Plan.md"));
    const QUuid sub = add(QStringLiteral("Projects/Plan.md"));
    // A trashed "Idea" with a live "Idea.md" beside it makes the restore below collide.
    const QUuid idea = add(QStringLiteral(".trash/Idea.md"), true);
    add(QStringLiteral("Idea.md"));
    int posts = 0;
    // Delivery on the posting thread lets the count be read straight after trash() returns,
    // without running the event loop.
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(qhTagsChanged, nullptr,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &) { ++posts; });

    // The id in the middle belongs to no row. It is left out of succeeded(), causes no failure and
    // does not stop the note after it.
    const QHNoteWriteReport trashed = QHNoteActions::trash({ top, QUuid::createUuid(), sub });
    EXPECT_TRUE(trashed.isClean());
    EXPECT_EQ(trashed.succeeded(), (QList<QUuid> { top, sub }));
    EXPECT_EQ(collection.row(top)->fileURL(), collection.path(QStringLiteral(".trash/Plan.md")));
    // The first note in the list took "Plan.md", so the second gets the next free number.
    EXPECT_EQ(collection.row(sub)->fileURL(), collection.path(QStringLiteral(".trash/Plan 2.md")));
    EXPECT_TRUE(collection.row(sub)->isTrashed());
    EXPECT_FALSE(exists(QStringLiteral("Plan.md")));
    EXPECT_EQ(search.removed, (QList<QUuid> { top, sub }));
    // One post covers the whole call, though two notes moved.
    EXPECT_EQ(posts, 1);
    // The move's echo is known once.
    const QString moved = collection.path(QStringLiteral(".trash/Plan 2.md"));
    EXPECT_TRUE(QHOwnFileMoves::isOwnMove(moved, sub, QFileInfo(moved).lastModified().toUTC()));
    // The arguments are the same as in the line above, so the first answer uses the record up. A
    // later change at that path is then no longer taken for the app's own move.
    EXPECT_FALSE(QHOwnFileMoves::isOwnMove(moved, sub, QFileInfo(moved).lastModified().toUTC()));

    const QHNoteWriteReport restored = QHNoteActions::restore({ idea });
    EXPECT_TRUE(restored.isClean());
    // The title follows the new file name, so row and file still agree after the rename.
    EXPECT_EQ(collection.row(idea)->title(), QStringLiteral("Idea 2"));
    EXPECT_EQ(collection.row(idea)->fileURL(), collection.path(QStringLiteral("Idea 2.md")));
    EXPECT_FALSE(collection.row(idea)->isTrashed());
    // Trashing took it out of the search index; restoring puts it back.
    EXPECT_EQ(search.indexed, QList<QUuid> { idea });
    // The callback refers to the local counter, so it must be removed before the test returns.
    QHNotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(Actions, TrashedNamesStayFreeAcrossFetchChunksAndAroundADanglingLink)
{
    // A name the trash holds through a link to nothing is still taken.
    ASSERT_TRUE(QDir().mkpath(collection.path(QStringLiteral(".trash"))));
    // The first argument is the target, the second the link itself. A plain existence check
    // follows the link and finds nothing, so it would wrongly offer "Plan.md" as free.
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere.md"), collection.path(QStringLiteral(".trash/Plan.md"))));
    QList<QUuid> ids { add(QStringLiteral("Plan.md")) };
    {
        // Rows filling the first chunk of the fetch, whose files are missing.
        auto context = collection.context();
        // Counting starts at 1 because ids already holds "Plan.md": one note plus 499 rows fill a
        // chunk of 500, at indexes 0 to 499.
        for (int i = 1; i < QHNoteActions::fetchChunk; ++i) {
            auto note = QHNote::create(QStringLiteral("N%1").arg(i));
            note->setFileURL(collection.path(QStringLiteral("N%1.md").arg(i)));
            context->insert(note);
            ids.append(note->id());
        }
        context->save();
    }
    // In the second chunk.
    ids.append(add(QStringLiteral("Projects/Plan.md")));

    const QHNoteWriteReport report = QHNoteActions::trash(ids);
    EXPECT_TRUE(report.isClean());
    // The rows whose files are missing count as successes too.
    EXPECT_EQ(report.succeeded().size(), ids.size());
    EXPECT_EQ(collection.row(ids.first())->fileURL(), collection.path(QStringLiteral(".trash/Plan 2.md")));
    // The number carries over between chunks: the link holds "Plan.md", the first chunk took "Plan
    // 2.md", so the second chunk gets "Plan 3.md".
    EXPECT_EQ(collection.row(ids.last())->fileURL(), collection.path(QStringLiteral(".trash/Plan 3.md")));
    EXPECT_TRUE(QFileInfo(collection.path(QStringLiteral(".trash/Plan.md"))).isSymLink());
    // Index 499 is the last row of the first chunk.
    EXPECT_TRUE(collection.row(ids[499])->isTrashed());
}

TEST_F(Actions, TwoDailyNotesOfOneDayRestoredTogetherLeaveTheSecondOrdinary)
{
    const QDateTime day(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    const QUuid first = add(QStringLiteral(".trash/2024-05-01.md"), true, day);
    const QUuid second = add(QStringLiteral(".trash/2024-05-01 2.md"), true, day);
    EXPECT_TRUE(QHNoteActions::restore({ first, second }).isClean());
    // A daily note goes back to ".daily", not to the top folder.
    EXPECT_EQ(collection.row(first)->fileURL(), collection.path(QStringLiteral(".daily/2024-05-01.md")));
    EXPECT_EQ(collection.row(first)->dailyDate(), day);
    // The day is taken by the first note, so the second loses its date and is restored to the top
    // folder under its own name.
    EXPECT_EQ(collection.row(second)->fileURL(), collection.path(QStringLiteral("2024-05-01 2.md")));
    EXPECT_FALSE(collection.row(second)->dailyDate().has_value());
}

TEST_F(Actions, FailedMovesAreReportedAndLeaveTheNoteAsItWas)
{
    // The trash file of a note is gone: the restore fails and the note stays trashed.
    const QUuid gone = add(QStringLiteral(".trash/Gone.md"), true);
    // Removed behind the row's back, so that the row points to a file that is not there.
    QFile::remove(collection.path(QStringLiteral(".trash/Gone.md")));
    const QHNoteWriteReport report = QHNoteActions::restore({ gone });
    ASSERT_EQ(report.failures().size(), 1);
    EXPECT_EQ(report.failures().first().noteID, gone);
    EXPECT_TRUE(collection.row(gone)->isTrashed());

    // Trashing a note whose file is missing marks it trashed without a move.
    const QUuid missing = add(QStringLiteral("Missing.md"));
    QFile::remove(collection.path(QStringLiteral("Missing.md")));
    EXPECT_TRUE(QHNoteActions::trash({ missing }).isClean());
    EXPECT_TRUE(collection.row(missing)->isTrashed());
    // Nothing was moved, so the row still holds the old address. Restoring needs the file,
    // trashing does not.
    EXPECT_EQ(collection.row(missing)->fileURL(), collection.path(QStringLiteral("Missing.md")));
}

TEST_F(Actions, AReadOnlyCollectionFailsEveryNoteAndChangesNothing)
{
    const QUuid id = add(QStringLiteral("Kept.md"));
    const QUuid trashedID = add(QStringLiteral(".trash/Old.md"), true);
    collection.setMode(QHCollectionMode::readOnly);
    // Built from the error itself, so the test does not depend on its wording.
    const QString reason = QHNoteWriteReport::reason(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly));
    // All four actions run while the list is built, before the first check. Emptying the trash
    // reports one failure because just one of the two notes is trashed.
    for (const QHNoteWriteReport &report : { QHNoteActions::trash({ id }), QHNoteActions::restore({ trashedID }),
             QHNoteActions::permanentlyDelete({ id }), QHNoteActions::emptyTrash() }) {
        ASSERT_EQ(report.failures().size(), 1) << report.action().toStdString();
        EXPECT_EQ(report.failures().first().reason, reason);
        EXPECT_TRUE(report.succeeded().isEmpty());
    }
    EXPECT_TRUE(exists(QStringLiteral("Kept.md")));
    EXPECT_TRUE(exists(QStringLiteral(".trash/Old.md")));
    EXPECT_FALSE(collection.row(id)->isTrashed());
}

TEST_F(Actions, PermanentDeleteRemovesFilesRowsAndTheLastNotesTag)
{
    const QUuid id = add(QStringLiteral(".trash/Doomed.md"), true);
    // A row whose file is already gone must still be deleted, and counts as a success.
    const QUuid missing = add(QStringLiteral(".trash/Already.md"), true);
    QFile::remove(collection.path(QStringLiteral(".trash/Already.md")));
    {
        auto context = collection.context();
        // The note is looked up in this context so that it and the new tag are linked and saved
        // together.
        auto note = QHDocumentTest::ActiveCollection::row(id, *context);
        auto tag = QHTag::create(QStringLiteral("lonely"));
        context->insert(tag);
        note->addTag(tag);
        context->save();
    }
    const QHNoteWriteReport report = QHNoteActions::emptyTrash();
    EXPECT_TRUE(report.isClean());
    EXPECT_EQ(report.succeeded().size(), 2);
    EXPECT_FALSE(exists(QStringLiteral(".trash/Doomed.md")));
    EXPECT_EQ(collection.row(id), nullptr);
    EXPECT_EQ(collection.row(missing), nullptr);
    // The deleted note was the only one with this tag, so the tag's row goes with it.
    EXPECT_TRUE(collection.tagRows(QStringLiteral("lonely")).isEmpty());
    EXPECT_EQ(search.removed.size(), 2);
    // An empty trash is a clean report that posts nothing.
    EXPECT_TRUE(QHNoteActions::emptyTrash().succeeded().isEmpty());
}

TEST_F(Actions, FlagsChangeTheRowAndTheFrontMatterTogether)
{
    const QUuid archived = add(QStringLiteral("Archived.md"));
    {
        auto context = collection.context();
        // Set on the row only; the file is not written here.
        QHDocumentTest::ActiveCollection::row(archived, *context)->setStatus(QStringLiteral("archived"));
        context->save();
    }
    // A note without a file changes its row only; a note whose file cannot be written keeps its row.
    const QUuid fileless = QUuid::createUuid();
    const QUuid unwritable = add(QStringLiteral("Vanished.md"));
    {
        auto context = collection.context();
        auto note = QHNote::create(QStringLiteral("Loose"));
        // Replaces the generated id with one the test can look up later.
        note->setId(fileless);
        context->insert(note);
        context->save();
    }
    QFile::remove(collection.path(QStringLiteral("Vanished.md")));

    const QHNoteWriteReport report = QHNoteActions::setFavourite(true, { archived, fileless, unwritable });
    // The failure of the last note does not undo or hide the two before it.
    EXPECT_EQ(report.succeeded(), (QList<QUuid> { archived, fileless }));
    ASSERT_EQ(report.failures().size(), 1);
    // One failure gives "the note"; several give "some notes", as the refused change further down
    // shows.
    EXPECT_EQ(QHNoteActions::reportMessageText(report), QStringLiteral("Quillhive couldn't favourite the note"));
    EXPECT_TRUE(collection.row(archived)->isFavourite());
    EXPECT_TRUE(collection.row(fileless)->isFavourite());
    EXPECT_FALSE(collection.row(unwritable)->isFavourite());
    const QByteArray written = collection.bytes(QStringLiteral("Archived.md"));
    EXPECT_TRUE(written.contains("qh-favourite: true")) << written.data();
    // Only the favourite was asked for, yet the archived status set on the row reaches the file
    // too.
    EXPECT_TRUE(written.contains("qh-archived: true")) << written.data();
    EXPECT_TRUE(written.contains("title: Archived")) << written.data();

    // Un-archiving keeps the favourite in the file.
    EXPECT_TRUE(QHNoteActions::toggleArchived(archived).isClean());
    // Un-archiving clears the status and puts no other value in its place.
    EXPECT_FALSE(collection.row(archived)->status().has_value());
    const QByteArray unarchived = collection.bytes(QStringLiteral("Archived.md"));
    EXPECT_FALSE(unarchived.contains("qh-archived: true")) << unarchived.data();
    EXPECT_TRUE(unarchived.contains("qh-favourite: true")) << unarchived.data();

    const QHNoteWriteReport book = QHNoteActions::toggleBook(archived);
    EXPECT_EQ(book.action(), QStringLiteral("mark as book"));
    EXPECT_TRUE(collection.row(archived)->isBook());
    // The action's name follows the state before the toggle: the first call marked the book, so
    // this one unmarks it. An unknown id counts as not yet marked.
    EXPECT_EQ(QHNoteActions::toggleBook(archived).action(), QStringLiteral("unmark as book"));
    EXPECT_EQ(QHNoteActions::toggleBook(QUuid::createUuid()).action(), QStringLiteral("mark as book"));

    collection.setMode(QHCollectionMode::readOnly);
    const QHNoteWriteReport refused = QHNoteActions::setFavourite(false, { archived, fileless });
    // The note without a file is refused as well, since a read-only collection guards rows and not
    // just files.
    EXPECT_EQ(refused.failures().size(), 2);
    EXPECT_EQ(QHNoteActions::reportMessageText(refused), QStringLiteral("Quillhive couldn't unfavourite some notes"));
    EXPECT_TRUE(collection.row(archived)->isFavourite());
}

TEST(QHNoteActionsLinks, TwoIdsGiveTwoLinesAndNoneLeavesTheClipboard)
{
    // A known text shows that an empty list leaves the clipboard alone and does not clear it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QHNoteActions::copyLinks({});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    QHNoteActions::copyLinks({ a, b });
    // The newline stands between the links only; none follows the last.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QHDeepLinkBuilder::note(a) + QStringLiteral("\n") + QHDeepLinkBuilder::note(b));
}

TEST(QHNoteActionsReport, OneAlertForAllFailuresAndNoneWhenClean)
{
    QHAlertRecorder recorder;
    QHNoteWriteReport report(QStringLiteral("trash"));
    report.succeed(QUuid::createUuid());
    QHNoteActions::showReport(report, nullptr);
    EXPECT_TRUE(recorder.alerts.isEmpty());
    // The same report goes on being filled, so it now holds one success and two failures.
    report.fail(QUuid::createUuid(), QStringLiteral("One"), QStringLiteral("it is locked."));
    report.fail(QUuid::createUuid(), QStringLiteral("Two"), QStringLiteral("it is locked."));
    QHNoteActions::showReport(report, nullptr);
    // Two failures share one alert, and the earlier call for the report without failures added
    // none.
    ASSERT_EQ(recorder.alerts.size(), 1);
    EXPECT_EQ(recorder.alerts.first().messageText, QStringLiteral("Quillhive couldn't trash some notes"));
    EXPECT_EQ(recorder.alerts.first().informativeText, report.message().value());
    EXPECT_EQ(recorder.alerts.first().style, QHAlert::Style::warning);
}
