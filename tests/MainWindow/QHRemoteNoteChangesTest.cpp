// The main window following notes trashed, archived, deleted or restored elsewhere, with unsaved
// edits kept: in the trashed file, or in the version store when the file is gone.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHNavigationHistory.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Notices are matched by name, so these strings must equal the ones the window listens for. With a
// wrong one, nothing would react and the cases that expect no change would still pass.
const QString trashed = QStringLiteral("com.quillhive.noteRemotelyTrashed");
const QString archived = QStringLiteral("com.quillhive.noteRemotelyArchived");
const QString deleted = QStringLiteral("com.quillhive.noteRemotelyDeleted");

// A history that records only which notes it was told to forget, in order and with repeats.
// Everything else does nothing, so opening notes leaves no trace in it.
class ForgettingHistory : public QHNavigationHistory {
public:
    void recordNavigation(const QUuid &, const QString &, bool, bool) override { }
    void captureOutgoingPosition() override { }
    void removeNavigationEntries(const QUuid &noteID) override { forgotten.append(noteID); }
    bool isNavigating() const override { return false; }
    void setNavigating(bool) override { }
    QList<QUuid> forgotten;
};

// A main window showing one note of a real collection, with a second note in the list.
struct ShownNote {
    ShownNote()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        // Unsaved text of a deleted note can only be kept as a version once the store is
        // registered.
        QHDocument::registerVersionStore();
        window = std::make_unique<QHDocumentWindowController>(
            nullptr, nullptr, [] { return std::shared_ptr<QHModelStore>(); });
        window->show();
        // Set before the note is opened, so the recording history is in place for everything that
        // follows.
        root().setNavigationHistory(history);
        collection.write(QStringLiteral("Other.md"), QHTestCollection::note(other, QStringLiteral("other\n")));
        collection.addRow(other, QStringLiteral("Other.md"));
        collection.write(QStringLiteral("Note.md"), QHTestCollection::note(id, QStringLiteral("kept\n")));
        collection.addRow(id, QStringLiteral("Note.md"));
        path = collection.path(QStringLiteral("Note.md"));
        root().openNote(path, true);
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(QHEventWait::until([&] { return root().editorNoteID() == id; }, 5000));
    }
    ~ShownNote()
    {
        // The window is destroyed while the version locator is still set; only then is the locator
        // cleared for the tests that follow.
        window.reset();
        QHFileVersions::setLocator({});
    }

    QHRootSplitViewController &root() const { return *window->rootSplitView(); }
    QHEditorViewController &editor() const
    {
        // The cast result is not checked: the root view's editor pane has to be a
        // QHEditorControllerPane here.
        return *qobject_cast<QHEditorControllerPane *>(root().editorVC())->editorVC();
    }
    // Goes through the text view as typing does, so the document has an unsaved edit until a save
    // runs.
    void type(const QString &text) const { root().editorVC()->textView()->insertText(text); }
    // The id is a QVariant so that a test can also send a string or a number. It is inserted last
    // and replaces a "noteID" in the extra values.
    static void post(const QString &name, const QVariant &noteID, const QVariantMap &extra = {})
    {
        QVariantMap info = extra;
        info.insert(QStringLiteral("noteID"), noteID);
        QHNotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // What the index says after another program moved the file.
    void indexFileAt(const QString &where) const
    {
        // Changes the row through a context of its own and saves it. The row of id must exist,
        // since the first result is used unchecked.
        auto context = QHModelContainer::shared().newContext();
        const auto rows = context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        rows.first()->setFileURL(where);
        rows.first()->setIsTrashed(true);
        context->save();
    }

    QHTestCollection collection;
    QHDocumentController controller;
    std::unique_ptr<QHDocumentWindowController> window;
    // These initialisers run before the constructor's body, which already uses the history and
    // both ids.
    std::shared_ptr<ForgettingHistory> history = std::make_shared<ForgettingHistory>();
    QUuid id = QUuid::createUuid();
    QUuid other = QUuid::createUuid();
    QString path;
};

} // namespace

TEST(QHRemoteNoteChanges, ATrashedNoteTakesItsUnsavedTextIntoItsTrashedFileAndLeaves)
{
    ShownNote shown;
    shown.type(QStringLiteral("typed "));
    const QString inTrash = shown.collection.path(QStringLiteral(".trash/Note.md"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(inTrash).absolutePath()));
    // The order matters: the file is moved and the index changed before the notice is posted, so
    // the window finds the new place when it reacts. No events are processed in between, so the
    // notice comes before any word from a file watcher.
    ASSERT_TRUE(QFile::rename(shown.path, inTrash));
    shown.indexFileAt(inTrash);
    ShownNote::post(trashed, QVariant::fromValue(shown.id));

    // Checked without waiting: the window leaves the note while the notice is handled. The save
    // into the trashed file may come later and is waited for.
    EXPECT_NE(shown.root().editorNoteID(), shown.id);
    EXPECT_EQ(shown.history->forgotten, QList<QUuid> { shown.id });
    ASSERT_TRUE(QHEventWait::until([&] { return QHTest::readFile(inTrash).contains("typed "); }, 5000))
        << QHTest::readFile(inTrash).toStdString();
    EXPECT_FALSE(QFileInfo::exists(shown.path)) << "the save lands in the trash, not at the old place";
    EXPECT_EQ(shown.root().editorVC()->emptyStateMessage(), QStringLiteral("Start typing to create a note"));

    // A second notice for the same note finds it no longer shown and changes only the history.
    ShownNote::post(trashed, QVariant::fromValue(shown.id));
    // Each notice removes the note from the history again, even when the window no longer shows
    // it.
    EXPECT_EQ(shown.history->forgotten.size(), 2);
    // Time for a late save to replace the trashed file with text that lacks the edit.
    QHEventWait::wait(200);
    EXPECT_TRUE(QHTest::readFile(inTrash).contains("typed "));
}

TEST(QHRemoteNoteChanges, ADeletedNoteIsNotRecreatedAndItsUnsavedTextGoesToTheVersionStore)
{
    ShownNote shown;
    shown.type(QStringLiteral("typed "));
    // The file is gone before the notice arrives, so the typed text has no file left to go to.
    ASSERT_TRUE(QFile::remove(shown.path));
    ShownNote::post(deleted, QVariant::fromValue(shown.id));

    EXPECT_NE(shown.root().editorNoteID(), shown.id);
    // Waits 800 ms beyond the autosave delay, so that an autosave still pending from the typing
    // would have run and recreated the file.
    QHEventWait::wait(QHBaseDocument::autosaveDelayMilliseconds + 800);
    EXPECT_FALSE(QFileInfo::exists(shown.path));
    EXPECT_TRUE(shown.history->forgotten.isEmpty()) << "deleted notes stay in the history";
    // Versions are looked up by the note's old path, though no file exists there any more.
    const QList<QHFileVersion> versions = QHFileVersions::otherVersions(shown.path);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_TRUE(QHTest::readFile(versions[0].path).contains("typed "));
}

TEST(QHRemoteNoteChanges, AnArchivedNoteStaysOpenReadOnlyAndLeavesTheHistory)
{
    ShownNote shown;
    ShownNote::post(archived, QVariant::fromValue(shown.id));
    // Unlike a trashed or deleted note, an archived one is not left: the editor keeps it but no
    // longer accepts typing.
    EXPECT_EQ(shown.root().editorNoteID(), shown.id);
    EXPECT_TRUE(shown.editor().isShowingArchivedNote());
    EXPECT_FALSE(shown.root().editorVC()->isEditable());
    EXPECT_EQ(shown.history->forgotten, QList<QUuid> { shown.id });
}

TEST(QHRemoteNoteChanges, NoticesForOtherNotesOrWithoutAnIdChangeAtMostTheHistory)
{
    ShownNote shown;
    // The last column is the number of removals expected. Trashing or archiving removes the other
    // note from the history, deleting does not. A number, or a string that is no id, is ignored
    // altogether.
    const struct {
        QString name;
        QVariant noteID;
        qsizetype forgotten;
    } cases[] = {
        { trashed, QVariant::fromValue(shown.other), 1 },
        { archived, QVariant::fromValue(shown.other), 1 },
        { deleted, QVariant::fromValue(shown.other), 0 },
        { trashed, 42, 0 },
        { deleted, QStringLiteral("not an id"), 0 },
    };
    for (const auto &test : cases) {
        // Cleared in each round, so the count belongs to one notice alone.
        shown.history->forgotten.clear();
        ShownNote::post(test.name, test.noteID);
        EXPECT_EQ(shown.root().editorNoteID(), shown.id) << test.name.toStdString();
        EXPECT_FALSE(shown.editor().isShowingArchivedNote());
        EXPECT_EQ(shown.history->forgotten.size(), test.forgotten) << test.name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(shown.path));
}

TEST(QHRemoteNoteChanges, ARestoreFromAnOpenNotesBannerShowsAllNotesAndMarksTheNote)
{
    ShownNote shown;
    // Takes the mark away first, so that the one found at the end can only have been set after the
    // notice.
    shown.root().docListVC()->setActiveNoteID(std::nullopt);
    // Here the id travels as a string, where the other notices carry a QUuid.
    ShownNote::post(QStringLiteral("qhNoteRestoredFromBanner"), shown.id.toString());
    EXPECT_EQ(shown.root().docListVC()->currentFilter().kind(), QHDocListFilter::Kind::allNotes);
    // Still marked once the list of all notes has loaded and made its own choice.
    QHEventWait::wait(500);
    EXPECT_EQ(shown.root().docListVC()->activeNoteID(), shown.id);
}

TEST(QHRemoteNoteChanges, ANoteAnotherProgramMovesIntoTheTrashIsFollowedThereBeforeTheNotice)
{
    ShownNote shown;
    shown.type(QStringLiteral("typed "));
    const QString inTrash = shown.collection.path(QStringLiteral(".trash/Note.md"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(inTrash).absolutePath()));
    // A separate process moves the file, so the application learns of it only from the file
    // system. In contrast to the first trash test, events run before the notice is posted.
    QProcess mover;
    mover.start(QStringLiteral("mv"), { shown.path, inTrash });
    ASSERT_TRUE(mover.waitForFinished(10000));
    // The document learns of the move from its watcher and is not taken for deleted.
    const QPointer<QHDocument> document = shown.root().attachedDocument();
    // The QPointer becomes null if the document is destroyed meanwhile; the condition then stays
    // false instead of reading a dead object.
    ASSERT_TRUE(QHEventWait::until([&] { return document && document->fileURL() == inTrash; }, 5000));
    // The move alone does not make the window leave the note; that is left to the notice.
    EXPECT_EQ(shown.root().editorNoteID(), shown.id);

    // The index row was not changed here, so it is the path the document has followed that takes
    // the unsaved text into the trash.
    ShownNote::post(trashed, QVariant::fromValue(shown.id));
    ASSERT_TRUE(QHEventWait::until([&] { return QHTest::readFile(inTrash).contains("typed "); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(shown.path));
}
