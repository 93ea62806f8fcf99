// An open note following its file on a real folder and watcher: outside writes merged with the
// unsaved edits or kept as a conflict, deletion, and moves that never replace a file.

#include "QHDocumentFollowSupport.h"
#include "QHDocumentTestSupport.h"

#include "QHCore/Sync/QHConflictManager.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHPath.h"
#include "tests/Launch/QHAlertRecorder.h"

using namespace QHDocumentTest;

namespace {

// Four short lines, so that a test can change the third, append a fifth, or have both sides change
// the same line, and still spell out the expected merge.
const QString body = QStringLiteral("one\ntwo\nthree\nfour\n");

// An open note on a real folder, watched as in the running program. The document is declared after
// the collection and so is destroyed before the folder it watches disappears.
struct PresentedNote {
    QHTestCollection collection;
    QString path;
    std::unique_ptr<QHDocument> document;
    QUuid id = QUuid::createUuid();
    int saves = 0;

    explicit PresentedNote(const QString &name = QStringLiteral("Note.md"))
    {
        collection.write(name, QHTestCollection::note(id, body));
        path = collection.path(name);
        document = open(path);
        // A minute is longer than any wait in these tests, so an edit stays unsaved until a test
        // saves it, and the count of saves stays predictable.
        document->setAutosaveDelay(60000);
        QObject::connect(document.get(), &QHBaseDocument::documentSaved, [this] { ++saves; });
        document->startPresenting();
        QHDocument::registerVersionStore();
        // Clears the queue before restoring, so that an entry found later belongs to this note.
        QHConflictManager::shared().clearAll();
        // As the document controller does after opening.
        document->restoreHeldConflict();
    }
    ~PresentedNote()
    {
        // The conflict queue and the version locator belong to the whole process. Both are reset
        // so that the next test does not meet this note's conflicts or look for versions in its
        // folder.
        QHConflictManager::shared().clearAll();
        QHFileVersions::setLocator({});
    }
};

} // namespace

// The user changes line three and another program appends a line. The changes do not overlap, so
// the merge must hold both, must not be listed as a conflict, and must be written by a single
// save.
TEST(QHDocumentFollow, AnOutsideAppendAndAnUnsavedEditEndAsBothSavedOnce)
{
    PresentedNote note;
    edit(*note.document, QStringLiteral("one\ntwo\nTHREE\nfour\n"));
    ASSERT_TRUE(runOutside(QStringLiteral("printf 'five\\n' >> \"$1\""), note.path));

    const QString merged = QStringLiteral("one\ntwo\nTHREE\nfour\nfive\n");
    ASSERT_TRUE(QHEventWait::until([&] { return note.document->documentText == merged; }, 10000))
        << note.document->documentText.toStdString();
    EXPECT_TRUE(note.document->isDocumentEdited()) << "the merged text still waits for its save";
    EXPECT_TRUE(QHConflictManager::shared().pending().isEmpty());

    note.document->autosaveNow();
    ASSERT_TRUE(QHEventWait::until([&] { return note.saves == 1 && !note.document->isDocumentEdited(); }, 5000));
    // Only the end is compared, because the file begins with front matter that documentText does
    // not contain.
    EXPECT_TRUE(QString::fromUtf8(QHTest::readFile(note.path)).endsWith(merged));
    // Gives the watcher time to report the document's own write. If it were mistaken for an
    // outside change, a further save or a changed text would show up below.
    QHEventWait::wait(1200);
    EXPECT_EQ(note.saves, 1) << "our own write is not taken for another outside change";
    EXPECT_EQ(note.document->documentText, merged);
}

// Both sides work at the end of the text, where a line merge easily sees an overlap. No save
// happens between the two outside writes, so the second merge must start from the file as it was
// after the first one.
TEST(QHDocumentFollow, WordsTypedAtTheEndAndLinesAppendedOutsideBothStay)
{
    PresentedNote note;
    edit(*note.document, QStringLiteral("one\ntwo\nthree\nfour mine1\n"));
    ASSERT_TRUE(runOutside(QStringLiteral("printf 'theirs 1\\n' >> \"$1\""), note.path));
    ASSERT_TRUE(QHEventWait::until([&] { return note.document->documentText.contains(u"theirs 1"); }, 10000));
    // Has no newline at the end, so the next outside line meets an unfinished last line of the
    // user's.
    edit(*note.document, note.document->documentText + QStringLiteral("mine2"));
    ASSERT_TRUE(runOutside(QStringLiteral("printf 'theirs 2\\n' >> \"$1\""), note.path));
    // "theirs 2" follows "theirs 1", as in the file, and the user's unfinished "mine2" stays last.
    // Neither is glued to the other.
    const QString merged = QStringLiteral("one\ntwo\nthree\nfour mine1\ntheirs 1\ntheirs 2\nmine2");
    ASSERT_TRUE(QHEventWait::until([&] { return note.document->documentText == merged; }, 10000))
        << note.document->documentText.toStdString();
    EXPECT_FALSE(note.document->holdsConflict());
    note.document->autosaveNow();
    ASSERT_TRUE(QHEventWait::until([&] { return !note.document->isDocumentEdited(); }, 5000));
    EXPECT_TRUE(QString::fromUtf8(QHTest::readFile(note.path)).endsWith(merged));
}

namespace {

// The unresolved versions of a file that hold the user's text, as opposed to the other program's.
// The tests expect one for a held conflict and none once it is resolved.
QList<QHFileVersion> localSides(const QString &path)
{
    QList<QHFileVersion> versions = QHFileVersions::unresolvedConflictVersions(path);
    versions.removeIf([](const QHFileVersion &v) { return !v.isLocalSide; });
    return versions;
}

// A note whose edit of the third line met another program's change of the same line.
struct HeldNote : PresentedNote {
    // Both sides change line three, to THREE in the editor and to 3rd on disk, so no merge is
    // possible. Returns once the document holds the conflict. It uses EXPECT because the fatal
    // assertions of GoogleTest cannot be used in a constructor.
    HeldNote()
    {
        edit(*document, QStringLiteral("one\ntwo\nTHREE\nfour\n"));
        // Read from disk, where the edit has not arrived, so "three\n" is still there to replace
        // and the front matter stays as it was.
        outsideBytes = QHTest::readFile(path);
        outsideBytes.replace("three\n", "3rd\n");
        QHTest::writeFile(path + QStringLiteral(".new"), outsideBytes);
        // A rename swaps the whole file in one step, the way many editors save, so the document
        // cannot read a half-written one.
        EXPECT_TRUE(runOutside(QStringLiteral("mv \"$1.new\" \"$1\""), path));
        EXPECT_TRUE(QHEventWait::until([&] { return document->holdsConflict(); }, 10000));
    }
    // The complete file as the other program left it. Tests compare against it to show that a held
    // conflict never writes over the file.
    QByteArray outsideBytes;
};

} // namespace

// Follows one conflict through three stages: it is held, the user types on, and the other program
// writes again. All of it must stay a single entry with the same id, with only its two texts
// moving on.
TEST(QHDocumentFollow, AnOutsideRewriteOfTheEditedLineIsHeldAsAConflictThatLaterTypingUpdates)
{
    HeldNote note;
    // The editor keeps the user's text, the file the other program's; the conflict is listed at once.
    EXPECT_EQ(note.document->documentText, QStringLiteral("one\ntwo\nTHREE\nfour\n"));
    EXPECT_TRUE(note.document->isDocumentEdited());
    ASSERT_EQ(QHConflictManager::shared().pending().size(), 1);
    // A copy, not a reference, because the id is compared after the queue has been updated.
    const QHConflictManager::PendingConflict first = QHConflictManager::shared().pending().first();
    EXPECT_EQ(first.myText, QStringLiteral("one\ntwo\nTHREE\nfour\n"));
    EXPECT_EQ(first.theirText, QStringLiteral("one\ntwo\n3rd\nfour\n"));
    ASSERT_EQ(localSides(note.path).size(), 1);
    EXPECT_TRUE(QHTest::readFile(localSides(note.path)[0].path).endsWith("THREE\nfour\n"));

    // More typing and its autosave: the file is left alone, the same conflict takes the new text.
    edit(*note.document, QStringLiteral("one\ntwo\nTHREE\nfour\nfive\n"));
    bool finished = false;
    std::shared_ptr<const QHError> error;
    // The autosave must report success although the file is not written: the text goes into the
    // stored local side. Hence the two states below differ: nothing is left to autosave, yet the
    // document still counts as edited because the file lacks the text.
    note.document->autosave([&](const std::shared_ptr<const QHError> &e) {
        finished = true;
        error = e;
    });
    ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 5000));
    EXPECT_FALSE(error);
    EXPECT_EQ(QHTest::readFile(note.path), note.outsideBytes);
    EXPECT_FALSE(note.document->hasUnautosavedChanges());
    EXPECT_TRUE(note.document->isDocumentEdited());
    ASSERT_EQ(QHConflictManager::shared().pending().size(), 1);
    EXPECT_EQ(QHConflictManager::shared().pending().first().id, first.id);
    EXPECT_EQ(QHConflictManager::shared().pending().first().myText, QStringLiteral("one\ntwo\nTHREE\nfour\nfive\n"));
    ASSERT_EQ(localSides(note.path).size(), 1);
    EXPECT_TRUE(QHTest::readFile(localSides(note.path)[0].path).endsWith("THREE\nfour\nfive\n"));

    // Another outside write that still does not merge updates the other side of the same conflict.
    ASSERT_TRUE(runOutside(QStringLiteral("sed -i 's/^3rd$/third/' \"$1\""), note.path));
    // Only the other side may change here. The id and the user's text are checked afterwards to
    // show that no new conflict replaced the old one.
    ASSERT_TRUE(QHEventWait::until(
        [&] { return QHConflictManager::shared().pending().first().theirText.contains(u"third"); }, 10000));
    EXPECT_EQ(QHConflictManager::shared().pending().first().id, first.id);
    EXPECT_EQ(note.document->documentText, QStringLiteral("one\ntwo\nTHREE\nfour\nfive\n"));
}

// The stored side can disappear while its conflict is still held. The next save must then create a
// new one instead of failing on the lost one.
TEST(QHDocumentFollow, AHeldSideRemovedFromTheVersionStoreIsMadeAgainByTheNextSave)
{
    HeldNote note;
    ASSERT_EQ(localSides(note.path).size(), 1);
    ASSERT_TRUE(QHFileVersions::remove(localSides(note.path)[0]));
    ASSERT_TRUE(localSides(note.path).isEmpty());

    // Starts an autosave, waits for its completion handler and returns the error it was given,
    // null on success.
    const auto autosave = [&] {
        bool finished = false;
        std::shared_ptr<const QHError> error;
        note.document->autosave([&](const std::shared_ptr<const QHError> &e) {
            finished = true;
            error = e;
        });
        EXPECT_TRUE(QHEventWait::until([&] { return finished; }, 5000));
        return error;
    };
    // Typing goes on; its save keeps the typing in a new side instead of failing.
    for (const QString &text : { QStringLiteral("one\ntwo\nTHREE\nfour\nfive\n"), QStringLiteral("one\ntwo\nTHREE\nfour\nsix\n") }) {
        // Two rounds are needed: the first save makes the missing side again, and the second must
        // update that side, not add another.
        edit(*note.document, text);
        const std::shared_ptr<const QHError> error = autosave();
        EXPECT_FALSE(error) << (error ? error->what() : "");
        EXPECT_EQ(QHTest::readFile(note.path), note.outsideBytes);
        QHEventWait::wait(50);
        // One side, never a second one, holding the latest typing.
        ASSERT_EQ(localSides(note.path).size(), 1);
        // Compares the last three newline-separated pieces. For a text ending in "four\nfive\n"
        // these are "four", "five" and the empty piece after the last newline, which avoids the
        // front matter in the stored file.
        EXPECT_EQ(QString::fromUtf8(QHTest::readFile(localSides(note.path)[0].path)).section(u'\n', -3), text.section(u'\n', -3));
    }
}

// The three ways out of a held conflict, each from a fresh one. Each must end the conflict; only
// keeping theirs leaves the file as it is.
TEST(QHDocumentFollow, KeepMineWritesTheTypedTextAndKeepTheirsTakesTheFile)
{
    {
        HeldNote note;
        // Keeping mine needs a save, so the file and the removal of the stored side are waited
        // for.
        note.document->keepMine();
        ASSERT_TRUE(QHEventWait::until([&] { return !note.document->isDocumentEdited(); }, 5000));
        EXPECT_TRUE(QString::fromUtf8(QHTest::readFile(note.path)).endsWith(u"one\ntwo\nTHREE\nfour\n"));
        EXPECT_FALSE(note.document->holdsConflict());
        EXPECT_TRUE(QHConflictManager::shared().pending().isEmpty());
        ASSERT_TRUE(QHEventWait::until([&] { return localSides(note.path).isEmpty(); }, 5000));
    }
    {
        HeldNote note;
        // Keeping theirs needs no write, so everything is checked directly after the call.
        note.document->keepTheirs();
        EXPECT_EQ(note.document->documentText, QStringLiteral("one\ntwo\n3rd\nfour\n"));
        EXPECT_FALSE(note.document->isDocumentEdited());
        EXPECT_EQ(QHTest::readFile(note.path), note.outsideBytes);
        EXPECT_TRUE(QHConflictManager::shared().pending().isEmpty());
        EXPECT_TRUE(localSides(note.path).isEmpty());
    }
    {
        // The diff viewer's merge, told by its notice, is saved over the file.
        HeldNote note;
        QHNotificationCenter::defaultCenter().post(QHDocument::conflictResolvedNotification, nullptr,
            { { QStringLiteral("fileURL"), note.path }, { QStringLiteral("resolvedText"), QStringLiteral("merged\n") } });
        // The conflict is released as soon as the notice is posted, although the text arrives
        // later. Saving before the wait below would write the old text.
        EXPECT_FALSE(note.document->holdsConflict());
        // The document takes the text on its next turn.
        QHEventWait::wait(100);
        note.document->autosaveNow();
        ASSERT_TRUE(QHEventWait::until([&] { return !note.document->isDocumentEdited(); }, 5000));
        EXPECT_TRUE(QString::fromUtf8(QHTest::readFile(note.path)).endsWith(u"\nmerged\n"));
    }
}

// Ends the document and empties the queue to imitate a new run of the program. Only the side in
// the version store is left to bring the conflict back.
TEST(QHDocumentFollow, AHeldConflictOutlivesTheDocumentAndIsHeldAgainWhenTheNoteOpens)
{
    HeldNote note;
    // Stops following before the document is destroyed, so that the note is let go with its
    // conflict still unresolved.
    note.document->stopPresenting();
    note.document.reset();
    QHConflictManager::shared().clearAll();

    // The next run opens the note: the file's text is read, then the user's side comes back.
    const std::unique_ptr<QHDocument> reopened = open(note.path);
    // Opening alone shows the file's text. The user's side returns only with restoreHeldConflict,
    // which therefore has to follow every open.
    EXPECT_EQ(reopened->documentText, QStringLiteral("one\ntwo\n3rd\nfour\n"));
    reopened->restoreHeldConflict();
    ASSERT_TRUE(QHEventWait::until([&] { return reopened->holdsConflict(); }, 5000));
    EXPECT_EQ(reopened->documentText, QStringLiteral("one\ntwo\nTHREE\nfour\n"));
    ASSERT_EQ(QHConflictManager::shared().pending().size(), 1);
    EXPECT_EQ(QHConflictManager::shared().pending().first().theirText, QStringLiteral("one\ntwo\n3rd\nfour\n"));
    EXPECT_EQ(QHTest::readFile(note.path), note.outsideBytes);
}

// A touch changes the file's date but no byte and must have no effect. A real change to a note
// without edits is taken in whole, text and properties together, and leaves the document unedited.
TEST(QHDocumentFollow, AnOutsideChangeWithoutEditsReloadsAndTouchesWithTheSameBytesAreIgnored)
{
    PresentedNote note;
    Heard properties(QHDocument::propertyChangedInDatabaseViewNotification);
    ASSERT_TRUE(runOutside(QStringLiteral("touch \"$1\""), note.path));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives the
    // watcher time to report the touch.
    QHEventWait::wait(1200);
    EXPECT_EQ(note.document->documentText, body);

    // One write changes line two of the body and puts a status line before the id, so text and
    // properties have to arrive from the same reload.
    ASSERT_TRUE(runOutside(QStringLiteral("sed -i 's/^two$/2nd/; s/^id:/status: draft\\nid:/' \"$1\""), note.path));
    ASSERT_TRUE(QHEventWait::until([&] { return note.document->documentText.contains(u"2nd"); }, 10000));
    EXPECT_FALSE(note.document->isDocumentEdited());
    EXPECT_EQ(note.document->userProperties.value(QStringLiteral("status")), QStringLiteral("draft"));
    // Exactly one notice: the touch sent none, and the real change sent one for the whole update.
    ASSERT_EQ(properties.infos.size(), 1);
    EXPECT_EQ(properties.infos[0].value(QStringLiteral("noteID")).value<QUuid>(), note.id);
}

// The note has unsaved edits when its file is deleted. The document must close without writing the
// file again, yet the edits must not be lost.
TEST(QHDocumentFollow, ADeletedFileClosesItsDocumentAndTellsItsID)
{
    PresentedNote note;
    Heard deleted(QHDocument::noteRemotelyDeletedNotification);
    edit(*note.document, QStringLiteral("unsaved\n"));
    ASSERT_TRUE(runOutside(QStringLiteral("rm \"$1\""), note.path));
    ASSERT_TRUE(QHEventWait::until([&] { return note.document->isClosed(); }, 10000));
    ASSERT_EQ(deleted.infos.size(), 1);
    EXPECT_EQ(deleted.infos[0].value(QStringLiteral("noteID")).value<QUuid>(), note.id);
    EXPECT_FALSE(QFileInfo::exists(note.path)) << "the closing save does not bring the file back";
    // The edits no save wrote are kept as a version of the gone file.
    const QList<QHFileVersion> versions = QHFileVersions::otherVersions(note.path);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_TRUE(QHTest::readFile(versions[0].path).contains("unsaved\n"));
}

// An outside file is not merged: the user picks one text as a whole. Both answers run on the same
// document, the second round starting from the file the first one left.
TEST(QHDocumentFollow, AnOutsideFileWithUnsavedEditsAsksAndKeepsTheChosenText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plain.md"));
    QHTest::writeFile(path, "first\n");
    QHDocument::openNextAsPlainExternal = true;
    const auto document = open(path);
    document->setAutosaveDelay(60000);
    document->startPresenting();
    for (const int answer : { 0, 1 }) {
        // A new recorder for each round, so the count of one alert applies to that round alone.
        QHAlertRecorder alerts(answer);
        edit(*document, QStringLiteral("mine\n"));
        ASSERT_TRUE(runOutside(QStringLiteral("printf 'theirs\\n' > \"$1\""), path));
        ASSERT_TRUE(QHEventWait::until([&] { return alerts.alerts.size() == 1; }, 10000));
        EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("“plain” changed in another app"));
        EXPECT_EQ(alerts.alerts[0].buttons,
            (QStringList { QStringLiteral("Keep My Changes"), QStringLiteral("Take the Other Version") }));
        const QByteArray kept = answer == 0 ? "mine\n" : "theirs\n";
        // Waits for the file and the edited state together. With answer 0 the file first holds
        // "theirs\n" and must be overwritten, so the bytes change only when that save has landed.
        ASSERT_TRUE(
            QHEventWait::until([&] { return QHTest::readFile(path) == kept && !document->isDocumentEdited(); }, 5000))
            << "answer " << answer;
        EXPECT_EQ(document->documentText.toUtf8(), kept);
    }
}

// Here the save itself has to discover that the file changed. It must merge the appended line
// without asking and without writing over it.
TEST(QHDocumentFollow, ASaveMeetingAnOutsideChangeShowsNoAlertAndTakesTheChangeIn)
{
    QHAlertRecorder alerts;
    PresentedNote note;
    // Without this the watcher could report the change first, and the save would no longer meet
    // it.
    note.document->stopPresenting();
    edit(*note.document, QStringLiteral("one\ntwo\nTHREE\nfour\n"));
    QFile file(note.path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("five\n");
    // Closing flushes the buffered line to disk; until then the save could find the file
    // unchanged.
    file.close();
    note.document->autosaveNow();
    ASSERT_TRUE(QHEventWait::until(
        [&] { return note.document->documentText == QStringLiteral("one\ntwo\nTHREE\nfour\nfive\n"); }, 5000));
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

// ---- Moves ----

TEST(QHDocumentFollow, AMoveAddsTheExtensionAndNeverReplacesAFile)
{
    QHTestCollection collection;
    for (const char *name : { "Plan.md", "Plan 2.md" })
        collection.write(QString::fromUtf8(name), "taken\n");
    const QUuid id = QUuid::createUuid();
    collection.write(QStringLiteral("Start.md"), QHTestCollection::note(id, QStringLiteral("text\n")));
    const auto document = open(collection.path(QStringLiteral("Start.md")));
    Heard renamed(QHDocument::noteRenamedNotification);

    // The moves run in order on one document, each starting where the last one landed. "Ideas.MD"
    // already has the extension, whatever its case. Asking for it twice gives no "Ideas 2", since
    // a note's own file does not block it. "Ideas.txt" gets .md added. "Plan.md" and "Plan 2.md"
    // are taken, so the note lands on "Plan 3.md".
    const struct {
        QString asked;
        QString landed;
    } cases[] = {
        { QStringLiteral("Ideas"), QStringLiteral("Ideas.md") },
        { QStringLiteral("Ideas.MD"), QStringLiteral("Ideas.MD") },
        { QStringLiteral("Ideas.MD"), QStringLiteral("Ideas.MD") },
        { QStringLiteral("Ideas.txt"), QStringLiteral("Ideas.txt.md") },
        { QStringLiteral("Plan.md"), QStringLiteral("Plan 3.md") },
    };
    for (const auto &c : cases) {
        bool done = false;
        document->moveToURL(collection.path(c.asked), [&](const std::shared_ptr<const QHError> &error) {
            EXPECT_FALSE(error) << error->errorDescription().toStdString();
            done = true;
        });
        // No save is running, so the move completes before moveToURL returns and no wait is
        // needed.
        ASSERT_TRUE(done);
        EXPECT_EQ(document->fileURL(), collection.path(c.landed)) << c.asked.toStdString();
        EXPECT_EQ(document->noteTitle, QFileInfo(c.landed).completeBaseName());
    }
    EXPECT_EQ(collection.bytes(QStringLiteral("Plan.md")), "taken\n");
    EXPECT_EQ(collection.bytes(QStringLiteral("Plan 2.md")), "taken\n");
    EXPECT_TRUE(document->nameLocked) << "a move the user made ties the name";
    EXPECT_TRUE(document->isDocumentEdited());

    // The rename notices are delivered on a later turn of the event loop.
    QHEventWait::wait(30);
    // One notice for each case, including the move to the name the note already had.
    ASSERT_EQ(renamed.infos.size(), 5);
    EXPECT_EQ(renamed.infos[0].value(QStringLiteral("oldTitle")).toString(), QStringLiteral("Start"));
    EXPECT_EQ(renamed.infos[0].value(QStringLiteral("newTitle")).toString(), QStringLiteral("Ideas"));
    EXPECT_EQ(renamed.infos[0].value(QStringLiteral("noteID")).value<QUuid>(), id);
}

// The destination becomes occupied in a way that a check beforehand does not see. The rename
// itself has to refuse to replace it, and the move then tries the next number.
TEST(QHDocumentFollow, AFileMadeAtTheDestinationBeforeTheRenameSurvives)
{
    QHTestCollection collection;
    collection.write(QStringLiteral("Start.md"), QHTestCollection::note(QUuid::createUuid(), QStringLiteral("text\n")));
    const auto document = open(collection.path(QStringLiteral("Start.md")));
    // A link to nowhere looks free to every test of existence but the rename itself.
    ASSERT_TRUE(QFile::link(collection.path(QStringLiteral("nowhere")), collection.path(QStringLiteral("Ideas.md"))));
    // Marks the coming move as the editor's own, in contrast to the user's moves in the previous
    // test, which lock the name and leave the document edited.
    document->nextMoveIsAutomatic = true;
    document->moveToURL(collection.path(QStringLiteral("Ideas.md")));
    EXPECT_EQ(document->fileURL(), collection.path(QStringLiteral("Ideas 2.md")));
    EXPECT_TRUE(QFileInfo(collection.path(QStringLiteral("Ideas.md"))).isSymLink());
    EXPECT_FALSE(document->nameLocked) << "the editor's own rename leaves the name free";
    EXPECT_FALSE(document->isDocumentEdited());
}

// For these two kinds of note a move is quietly skipped: the handler reports no error, but neither
// the file nor the name lock changes.
TEST(QHDocumentFollow, DailyNotesAndOutsideFilesStayWhereTheyAre)
{
    QHTestCollection collection;
    collection.write(QStringLiteral("Day.md"),
        QHTestCollection::note(
            QUuid::createUuid(), QStringLiteral("text\n"), QStringLiteral("qh-daily: 2024-05-01\n")));
    QTemporaryDir outside;
    QHTest::writeFile(outside.filePath(QStringLiteral("plain.md")), "plain\n");
    QHDocument::openNextAsPlainExternal = true;
    // Opened before the daily note, so that the flag set above falls on this document.
    const auto plain = open(outside.filePath(QStringLiteral("plain.md")));
    auto day = open(collection.path(QStringLiteral("Day.md")));
    // Set directly, so the result does not depend on how the qh-daily line was read.
    day->dailyDate = QDateTime::currentDateTimeUtc();
    for (QHDocument *document : { plain.get(), day.get() }) {
        const std::optional<QString> before = document->fileURL();
        // Starts as false, so a handler that is never called fails the test just as an error
        // would.
        bool succeeded = false;
        document->moveToURL(collection.path(QStringLiteral("Elsewhere")),
            [&](const std::shared_ptr<const QHError> &error) { succeeded = !error; });
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(document->fileURL(), before);
        EXPECT_FALSE(document->nameLocked);
    }
    // The move would have added the extension, so Elsewhere.md is the name to look for.
    EXPECT_FALSE(QFileInfo::exists(collection.path(QStringLiteral("Elsewhere.md"))));
}

// If the rename overtook the running write, the write could create Start.md again and leave the
// note in two places.
TEST(QHDocumentFollow, AMoveAskedForDuringASaveWaitsForTheWriteToLand)
{
    QHTestCollection collection;
    collection.write(QStringLiteral("Start.md"), QHTestCollection::note(QUuid::createUuid(), QStringLiteral("text\n")));
    const auto document = open(collection.path(QStringLiteral("Start.md")));
    edit(*document, QStringLiteral("saved before the move\n"));
    document->autosaveNow();
    // The move is only deferred while a save is running, so the test stops here if that is not the
    // case.
    ASSERT_TRUE(document->isSavingInProgress());
    bool moved = false;
    document->moveToURL(collection.path(QStringLiteral("Ideas")), [&](const auto &error) { moved = !error; });
    ASSERT_TRUE(QHEventWait::until([&] { return moved; }, 5000));
    // The old name must be gone and the new file must hold the edit, which shows that the write
    // landed first and the rename came after it.
    EXPECT_FALSE(QFileInfo::exists(collection.path(QStringLiteral("Start.md"))));
    EXPECT_TRUE(collection.bytes(QStringLiteral("Ideas.md")).endsWith("saved before the move\n"));
}

// Reverting to the same text must not disturb the editor. A text that did change must reload the
// model once and tell the hoisted editor once.
TEST(QHDocumentFollow, ARevertThatChangesTheTextTellsAHoistedEditor)
{
    QHTestCollection collection;
    collection.write(QStringLiteral("Note.md"), QHTestCollection::note(QUuid::createUuid(), QStringLiteral("old\n")));
    const QString path = collection.path(QStringLiteral("Note.md"));
    const auto document = open(path);
    auto model = std::make_shared<FakeEditorModel>(*document);
    model->hoisted = true;
    document->editorModel = model;
    Heard hoist(QHDocument::hoistDisruptedByMergeNotification);

    document->revertToContentsOfURL(path, QHDocumentTypes::markdown);
    EXPECT_TRUE(hoist.infos.isEmpty()) << "the same text changes nothing";
    EXPECT_EQ(model->reloads, 0);

    // Keeps the note's own id, so the file differs from the open document only in its text.
    collection.write(QStringLiteral("Note.md"), QHTestCollection::note(*document->noteID, QStringLiteral("new\n")));
    document->revertToContentsOfURL(path, QHDocumentTypes::markdown);
    EXPECT_EQ(model->reloads, 1);
    EXPECT_TRUE(model->storage.string().contains(u"new"));
    ASSERT_EQ(hoist.infos.size(), 1);
    EXPECT_TRUE(hoist.infos[0].value(QStringLiteral("hoistRestored")).toBool());
    EXPECT_EQ(hoist.infos[0].value(QStringLiteral("deviceName")).toString(), QString());
}

// The outside change touches the text alone, and the file has no status line. Taking over the
// file's front matter as it stands would drop the user's unsaved property.
TEST(QHDocumentFollow, UnsavedPropertyEditsOutliveAnOutsideChangeOfTheText)
{
    PresentedNote note;
    // A property edit made by hand takes three steps: the value, the edit counter and the change
    // count, which marks the document as edited.
    note.document->userProperties.insert(QStringLiteral("status"), QStringLiteral("mine"));
    ++note.document->userPropertyEdits;
    note.document->updateChangeCount(QHBaseDocument::ChangeType::done);
    ASSERT_TRUE(runOutside(QStringLiteral("printf 'five\\n' >> \"$1\""), note.path));
    ASSERT_TRUE(QHEventWait::until([&] { return note.document->documentText.endsWith(u"five\n"); }, 10000));
    EXPECT_EQ(note.document->userProperties.value(QStringLiteral("status")), QStringLiteral("mine"));
    // The status is still only in memory, so the document has to stay edited after the text was
    // taken in.
    EXPECT_TRUE(note.document->isDocumentEdited());
}
