// When a document counts as edited and when it saves itself: its change count following the undo
// manager, autosaving two seconds after the last change and at once when its window loses the
// focus, closing, the quit (also when the process is told to stop) and another program's request.

#include "QHDocumentTestSupport.h"

#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHLocalChannel.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHWindowController.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "tests/Launch/QHAlertRecorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <csignal>
#include <thread>

using namespace QHDocumentTest;
using Change = QHBaseDocument::ChangeType;

namespace {

// Delivers the events already queued and returns, without waiting for new ones. A test can thus
// end a turn at a chosen point without running an event loop.
void endTurn()
{
    QCoreApplication::sendPostedEvents();
}

// A change made through the undo manager, as the editor makes them: each step registers its
// reverse, so undoing it registers the redo.
void setText(QHDocument &document, const QString &text)
{
    // Read before the assignment, because the reverse step needs the text being replaced. It is
    // captured by value, since the step runs long after this call has returned.
    const QString old = document.documentText;
    document.documentText = text;
    document.undoManager()->registerUndo(&document, [&document, old] { setText(document, old); });
}

// Ends the turn after the edit, so that a following undo() or edit comes in a later turn than this
// one.
void undoableEdit(QHDocument &document, const QString &text)
{
    setText(document, text);
    endTurn();
}

// A note opened through the controller, autosaving only when the test says.
QHDocument *openThrough(QHDocumentController &controller, const QString &path)
{
    // Stays null if nothing was opened, and the cast below gives null for a document of another
    // type, so callers check the result before using it. The callback has to run before
    // openDocument returns: it writes to this local, which is read straight afterwards.
    QHBaseDocument *opened = nullptr;
    controller.openDocument(path, false, [&](QHBaseDocument *document, bool, const auto &) { opened = document; });
    auto *document = qobject_cast<QHDocument *>(opened);
    if (document)
        document->setAutosaveDelay(60000);
    return document;
}

// A save in place then fails and is shown (a file changed on disk is taken in silently instead).
void deleteOutside(const QString &path)
{
    // In a helper a failed ASSERT leaves just the helper. The test is marked as failed but carries
    // on with the file still there.
    ASSERT_TRUE(QFile::remove(path));
}

} // namespace

// The edited state is a distance from the saved state, not a mark set by the last action. Undo and
// redo can move away from that state or back to it, and a save moves it to wherever the document
// is now.
TEST(QHDocumentLifecycle, TheChangeCountFollowsTheUndoManagerAndTheSaves)
{
    QHTestCollection collection;
    const auto document = open(place(collection.folder.path(), QStringLiteral("note.md")));
    QList<bool> editedSignals;
    QObject::connect(
        document.get(), &QHBaseDocument::documentEditedChanged, [&](bool edited) { editedSignals.append(edited); });

    undoableEdit(*document, QStringLiteral("one\n"));
    EXPECT_TRUE(document->isDocumentEdited());
    document->undoManager()->undo();
    EXPECT_FALSE(document->isDocumentEdited()) << "undone back to what was read";
    document->undoManager()->redo();
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_EQ(save(*document), nullptr);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->hasUnautosavedChanges());

    // The save made "one" the clean state, so the same undo that cleaned the document earlier now
    // makes it edited.
    document->undoManager()->undo();
    EXPECT_TRUE(document->isDocumentEdited()) << "the file holds the state before the undo";
    document->undoManager()->redo();
    EXPECT_FALSE(document->isDocumentEdited()) << "redone to what the file holds";

    // Undoing past the saved state and changing something else leaves that state out of reach.
    document->undoManager()->undo();
    // The new edit discards the redo that led back to the saved text. A plain counter would be
    // fooled here: one down for the undo and one up for the edit gives zero, which would read as
    // unedited.
    undoableEdit(*document, QStringLiteral("two\n"));
    EXPECT_TRUE(document->isDocumentEdited());
    document->updateChangeCount(Change::cleared);
    EXPECT_FALSE(document->isDocumentEdited());
    // One signal for each flip, not for each change. The edit to "two" adds none, as the document
    // was already edited after the undo; the last false comes from clearing the count by hand.
    EXPECT_EQ(editedSignals, (QList<bool> { true, false, true, false, true, false, true, false }));
}

// A save covers the text as it was when the save began. If finishing it simply marked the document
// clean, the second edit would look saved while the file still holds the first.
TEST(QHDocumentLifecycle, AnEditMadeWhileTheSaveWritesKeepsTheDocumentEdited)
{
    QHTestCollection collection;
    const auto document = open(place(collection.folder.path(), QStringLiteral("note.md")));
    edit(*document, QStringLiteral("first\n"));
    bool done = false;
    document->saveDocument([&](const std::shared_ptr<const QHError> &error) {
        EXPECT_EQ(error, nullptr);
        done = true;
    });
    // Made before the event loop runs again, so the completion callback has not been waited for
    // yet and the edit falls between the start and the end of the save.
    edit(*document, QStringLiteral("second\n"));
    ASSERT_TRUE(QHEventWait::until([&] { return done; }, 5000));
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).endsWith("first\n"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges());
}

// The second edit must restart the delay. With two seconds, a delay counted from the first edit
// would save at about 2000 ms, just 1000 ms after the last change, and miss the lower bound below.
TEST(QHDocumentLifecycle, AnEditIsAutosavedTwoSecondsAfterTheLastChange)
{
    QHTestCollection collection;
    const auto document = open(place(collection.folder.path(), QStringLiteral("note.md")));
    QList<qint64> saves;
    QElapsedTimer clock;
    QObject::connect(document.get(), &QHBaseDocument::documentSaved, [&] { saves.append(clock.elapsed()); });

    clock.start();
    edit(*document, QStringLiteral("one\n"));
    QHEventWait::wait(1000);
    // Taken just before the edit, so the measured span can come out slightly longer than the real
    // delay but not shorter.
    const qint64 lastChange = clock.elapsed();
    edit(*document, QStringLiteral("two\n"));
    ASSERT_TRUE(QHEventWait::until([&] { return !saves.isEmpty(); }, 10000));
    // Goes on listening after the first save, so that a second one left over from the first edit
    // would be counted.
    QHEventWait::wait(500);
    ASSERT_EQ(saves.size(), 1);
    // The 100 ms allow for a timer that fires a little early.
    EXPECT_GE(saves.first() - lastChange, QHBaseDocument::autosaveDelayMilliseconds - 100);
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).endsWith("two\n"));
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST(QHDocumentLifecycle, TheWindowLosingTheFocusSavesAtOnceAndClosingTheLastWindowSavesAndCloses)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    QHDocumentController controller;
    QHDocument *document = openThrough(controller, path);
    ASSERT_TRUE(document);
    auto *first = new QHWindowController(new QWidget);
    // Qt shows its modified mark where the title holds "[*]"; the placeholder belongs in the title
    // of a window whose modified state is set.
    first->window()->setWindowTitle(QStringLiteral("note[*]"));
    auto *second = new QHWindowController(new QWidget);
    document->addWindowController(first);
    document->addWindowController(second);
    document->showWindows();

    edit(*document, QStringLiteral("typed\n"));
    EXPECT_TRUE(first->window()->isWindowModified());
    // Sent by hand, so the test does not depend on the desktop really moving the focus. The
    // autosave delay was set to a minute on opening, so a save within 1.5 seconds can only come
    // from this event.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(first->window(), &deactivate);
    ASSERT_TRUE(QHEventWait::until([&] { return !document->isDocumentEdited(); }, 1500)) << "saved at once";
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).endsWith("typed\n"));

    // One window of two closes alone; the last one saves the document and closes it.
    first->window()->close();
    EXPECT_EQ(document->windowControllers(), QList<QHWindowController *> { second });
    EXPECT_FALSE(document->isClosed());
    edit(*document, QStringLiteral("last words\n"));
    // Turns null when the widget is deleted, which makes it possible to ask about the window after
    // the close. From here on the checks go through the controller, the file and this pointer, and
    // the document itself is not touched again.
    const QPointer<QWidget> window = second->window();
    window->close();
    ASSERT_TRUE(QHEventWait::until([&] { return controller.documents().isEmpty(); }, 5000));
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).endsWith("last words\n"));
    EXPECT_TRUE(QHEventWait::until([&] { return !window; }, 2000)) << "the window went with its document";
}

// Closing asks for a save first, and the deleted file makes that save fail. Window, document and
// text must then all stay, or the unsaved words would be lost.
TEST(QHDocumentLifecycle, AWindowStaysOpenWhileItsDocumentCannotBeSaved)
{
    QHAlertRecorder alerts;
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    document->setAutosaveDelay(60000);
    auto *controller = new QHWindowController(new QWidget);
    document->addWindowController(controller);
    document->showWindows();
    edit(*document, QStringLiteral("unsaved\n"));
    deleteOutside(path);

    controller->window()->close();
    // The alert tells that the save was tried and failed. Checked any earlier, the window might be
    // visible merely because the close had not got that far.
    ASSERT_TRUE(QHEventWait::until([&] { return alerts.alerts.size() == 1; }, 5000));
    EXPECT_FALSE(document->isClosed());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->documentText, QStringLiteral("unsaved\n"));
}

// Each round makes a new change, so there is something to save each time, and each save fails for
// the same reason. Three failures must give one alert, while the document stays edited.
TEST(QHDocumentLifecycle, AFailedAutosaveIsShownOnceAndKeepsTheDocumentEdited)
{
    QHAlertRecorder alerts;
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    const auto document = open(path);
    deleteOutside(path);
    for (int i = 0; i < 3; ++i) {
        edit(*document, QStringLiteral("attempt %1\n").arg(i));
        document->autosaveNow();
        QHEventWait::until([&] { return !document->isSavingInProgress(); }, 5000);
        // Leaves time for an alert that is shown after the save has ended.
        QHEventWait::wait(50);
    }
    EXPECT_EQ(alerts.alerts.size(), 1);
    // value(0) gives an empty record if there is no alert, so the check fails instead of reading
    // past the end of the list.
    EXPECT_TRUE(alerts.alerts.value(0).messageText.contains(QStringLiteral("was deleted")));
    EXPECT_TRUE(document->isDocumentEdited());
}

// The other process of the test below; does nothing when run directly. It holds an edited note
// until it is told to stop.
TEST(QHDocumentLifecycleChild, HoldAnEditedNoteUntilStopped)
{
    const QString path = qEnvironmentVariable("QH_CHILD_NOTE");
    if (path.isEmpty())
        GTEST_SKIP();
    QHDocumentController controller;
    QHDocument *document = openThrough(controller, path);
    ASSERT_TRUE(document);
    edit(*document, document->documentText + QStringLiteral("typed before the end\n"));
    // Must come before "ready" is printed. The parent sends the signal on seeing that word, and
    // without the handlers SIGTERM would end the process at once with the edit unsaved.
    QHQuitSignals::install();
    printf("ready\n");
    // The output goes to a pipe, where it is buffered; unflushed, the word would stay in the
    // buffer while the event loop runs and the parent would wait in vain.
    fflush(stdout);
    QCoreApplication::exec();
}

TEST(QHDocumentLifecycle, AProcessToldToStopLeavesItsEditsOnDisk)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QH_CHILD_NOTE"), path);
    child.setProcessEnvironment(environment);
    // Starts this same test program again, limited to the one test that holds the note. The
    // variable set above is what keeps that test from skipping itself.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=QHDocumentLifecycleChild.HoldAnEditedNoteUntilStopped") });
    // Also ends when the child exits early, so a failed start shows at once rather than after 20
    // seconds. The next check tells the two outcomes apart.
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            child.waitForReadyRead(10);
            return child.readAllStandardOutput().contains("ready") || child.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_EQ(child.state(), QProcess::Running);
    // The child's autosave is a minute away, so the edit is not on disk yet. Finding it there at
    // the end shows that the stop wrote it.
    EXPECT_FALSE(collection.bytes(QStringLiteral("note.md")).contains("typed before the end"));
    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).endsWith("typed before the end\n"));
}

TEST(QHDocumentLifecycle, AnotherProgramsRequestSavesTheOpenNoteFirst)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    QHDocumentController controller;
    const QString socket = QHLocalChannel::socketPath(QStringLiteral("documents-test"));
    ASSERT_TRUE(controller.serveSaveRequests(socket));
    QHDocument *document = openThrough(controller, path);
    ASSERT_TRUE(document);
    edit(*document, QStringLiteral("saved on request\n"));

    // -1 stands for no answer yet, 0 for a refusal and 1 for a save. Atomic, because the asking
    // thread writes it while this one polls it.
    std::atomic<int> answer = -1;
    // The question blocks its caller for up to 5 seconds, so it is asked from a second thread
    // while this one keeps its event loop running to serve the request and save the note.
    std::thread asker([&] { answer = QHDocumentPresenter::askToSaveFirst(socket, path, 5000) ? 1 : 0; });
    const bool answered = QHEventWait::until([&] { return answer != -1; }, 10000);
    // Joined before the ASSERT, as a failed ASSERT returns from the test and destroying a thread
    // that is still joinable ends the whole program. The wait above outlasts the asker's own 5
    // seconds.
    asker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(collection.bytes(QStringLiteral("note.md")).endsWith("saved on request\n"));
    EXPECT_FALSE(document->isDocumentEdited());
}
