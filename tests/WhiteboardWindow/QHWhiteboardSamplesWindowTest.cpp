// Sample boards in their windows offscreen: the sample note window (one per note, raised when
// asked again, read-only but selectable, rendered again on a theme change) and a sample board
// whose cards and links open sample notes, which says what it is and never writes its file.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSamples.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Whiteboards/QHWhiteboardSampleNoteWindowController.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Sample notes and sample boards are opened here in real windows, then checked for their text,
// titles, places and the bytes of their files. Notes are looked up by title; an unknown title
// fails the test and yields an empty note, so the caller carries on without a crash. The list of
// open note windows is shared by the whole process, so tests that open some close them before
// ending, or later title lists would include them. Boards load and closed windows go away through
// the event loop, which is why the tests wait or settle before reading the result.
QHWhiteboardSamples::Note sampleNote(const QString &title)
{
    const std::optional<QHWhiteboardSamples::Note> note
        = QHWhiteboardSamples::note(QHWhiteboardSamples::notes(), title);
    EXPECT_TRUE(note.has_value()) << title.toStdString();
    return note.value_or(QHWhiteboardSamples::Note {});
}

// Closing alone isn't enough: the event loop has to run for a moment before the closed windows are
// deleted and leave the open list.
void closeSampleNoteWindows()
{
    for (QHWhiteboardSampleNoteWindowController *window : QHWhiteboardSampleNoteWindowController::openWindows())
        window->close();
    settleFor(20);
}

QStringList sampleNoteTitles()
{
    QStringList titles;
    for (QHWhiteboardSampleNoteWindowController *window : QHWhiteboardSampleNoteWindowController::openWindows())
        titles.append(window->note().title);
    // Sorting keeps the comparisons independent of the order in which the windows were opened.
    titles.sort();
    return titles;
}

} // namespace

TEST(SampleNoteWindow, OneWindowPerNoteRaisedWhenAskedAgainAndFreshOnceClosed)
{
    const QHWhiteboardSamples::Note welcome = sampleNote("Welcome");
    // A QPointer turns null when its window is deleted, which the check after close() relies on; a
    // plain pointer would be left dangling.
    QPointer<QHWhiteboardSampleNoteWindowController> first = QHWhiteboardSampleNoteWindowController::show(welcome);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Welcome");
    EXPECT_EQ(first->bannerLabel()->text(), QHWhiteboardSampleNoteWindowController::bannerText);
    EXPECT_EQ(first->size(), QSize(560, 620));
    // Asking again must return the very same window, and the count below confirms that no second
    // one was made beside it.
    EXPECT_EQ(QHWhiteboardSampleNoteWindowController::show(welcome), first.data());
    EXPECT_EQ(QHWhiteboardSampleNoteWindowController::openWindows().size(), 1);

    // Another note opened from the first window sits 40 points in from its corner.
    QApplication::setActiveWindow(first);
    QHWhiteboardSampleNoteWindowController *second = QHWhiteboardSampleNoteWindowController::show(sampleNote("Frames"));
    EXPECT_NE(second, first.data());
    EXPECT_EQ(sampleNoteTitles(), QStringList({ "Frames", "Welcome" }));
    const QRect available = first->screen()->availableGeometry();
    const QPoint expected = first->frameGeometry().topLeft() + QPoint(40, 40);
    // The offset is checked only where the shifted window fits the screen's free area, since on a
    // small screen it may have to be placed elsewhere.
    if (available.contains(QRect(expected, second->size()))) {
        EXPECT_EQ(second->pos(), expected);
    }

    first->close();
    settleFor(20);
    EXPECT_FALSE(first) << "a closed window goes";
    EXPECT_EQ(sampleNoteTitles(), QStringList({ "Frames" }));
    QHWhiteboardSampleNoteWindowController *again = QHWhiteboardSampleNoteWindowController::show(welcome);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(sampleNoteTitles(), QStringList({ "Frames", "Welcome" }));
    closeSampleNoteWindows();
    EXPECT_TRUE(QHWhiteboardSampleNoteWindowController::openWindows().isEmpty());
}

TEST(SampleNoteWindow, TheNoteIsRenderedToReadAndCopyButNotToChange)
{
    const QHWhiteboardSamples::Note note = sampleNote("Frames");
    QHWhiteboardSampleNoteWindowController *window = QHWhiteboardSampleNoteWindowController::show(note);
    QTextEdit *text = window->textView();
    const QString shown = text->toPlainText();
    EXPECT_TRUE(shown.contains("A frame is a named area")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Moving a frame moves everything inside it."));
    EXPECT_TRUE(text->isReadOnly());

    // The click puts the caret in the text, so that typing or Backspace would show up in the
    // comparison if the view accepted edits.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QTest::keyClicks(text->viewport(), "typed");
    QTest::keyClick(text->viewport(), Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), shown);
    // Select All and Copy go through the keyboard, which shows that being read-only doesn't stop
    // the note from being selected and copied.
    QTest::keyClick(text->viewport(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text->viewport(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), shown);

    // A theme change renders the note again, in the theme's colours.
    text->document()->clear();
    QHTheme::shared().setTheme(QHMacThemeName::dracula);
    settleFor(20);
    EXPECT_EQ(text->toPlainText(), shown);
    EXPECT_EQ(window->bannerLabel()->palette().color(QPalette::WindowText), QHTheme::shared().bodyText());
    // The theme is shared by the whole process, so it is set to light again to keep dracula out of
    // later tests.
    QHTheme::shared().setTheme(QHMacThemeName::light);
    closeSampleNoteWindows();
}

// A sample board takes edits, opens its note cards and links to notes in sample note windows, its
// links to boards in the same window, and leaves its file as it came.
TEST(SampleBoards, ASampleBoardOpensSampleNotesAndNeverWritesItsFile)
{
    // The collection is an empty temporary folder, so whatever a sample writes into it by mistake
    // shows up in the listing at the end.
    QTemporaryDir collection;
    QHCollectionPath::setOverrideDocumentsDirectory(collection.path());
    const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file("Welcome to Whiteboards");
    ASSERT_TRUE(file.has_value());
    const QByteArray before = QHTest::readFile(file->path());

    // Handed over by path, a sample opens; a board outside the collection does not.
    QTemporaryDir elsewhere;
    // This file has the name of a sample board but lies in another folder, so a matching name
    // alone must not be enough to open it.
    QHTest::writeFile(elsewhere.filePath("Try a Whiteboard.canvas"), "{}");
    EXPECT_FALSE(QHWhiteboardWindowController::openFile(elsewhere.filePath("Try a Whiteboard.canvas")));
    ASSERT_TRUE(QHWhiteboardWindowController::openFile(file->path()));
    QPointer<QHWhiteboardWindowController> window = QHWhiteboardWindowController::windowFor(file->url);
    ASSERT_TRUE(window);
    QHWhiteboardController &controller = window->session().controller();
    // The note info arrives some time after the window opens, and the card and link checks below
    // depend on it.
    ASSERT_TRUE(waitFor([&] { return controller.noteInfo().contains("welcome-note"); }));
    EXPECT_TRUE(window->session().isSample());
    EXPECT_FALSE(controller.isReadOnly);
    EXPECT_EQ(window->boardView()->findChild<QLabel *>("sampleLabel")->text(),
        "A sample whiteboard. Try anything: your changes aren't kept.");
    EXPECT_EQ(controller.noteInfo().value("welcome-cards").fileName, "Cards and Connectors.md");

    // Moving the window makes it save its frame. The key has a prefix of its own for samples, so a
    // collection board of the same name keeps its separate place.
    window->move(window->pos() + QPoint(10, 10));
    EXPECT_TRUE(QHUserDefaults::standard().dataForKey("QHWhiteboardSample-Welcome to Whiteboards").has_value());
    EXPECT_FALSE(QHUserDefaults::standard().dataForKey("QHWhiteboard-Welcome to Whiteboards").has_value());

    controller.openCard("welcome-note");
    ASSERT_TRUE(waitFor([] { return sampleNoteTitles() == QStringList({ "Welcome" }); }));
    window->boardView()->whiteboardOpenLink(controller, "frames");
    ASSERT_TRUE(waitFor([] { return sampleNoteTitles() == QStringList({ "Frames", "Welcome" }); }));
    closeSampleNoteWindows();

    // The text is changed in place and then committed, which makes it an ordinary edit of the
    // board.
    controller.document().nodes.first().text = QStringLiteral("Played with");
    controller.commit(QStringLiteral("Edit Text"));
    // A save may come with a delay, so comparing the bytes straight after the commit would prove
    // little.
    settleFor(1200);
    EXPECT_EQ(QHTest::readFile(file->path()), before);

    // A link to another sample board shows it in this window, carrying what samples share.
    window->boardView()->whiteboardOpenLink(controller, "Try a Whiteboard.canvas");
    // The window is tested first because the pointer turns null if the window goes away during the
    // wait. The session is asked for again each time instead of being kept across the change of
    // board.
    ASSERT_TRUE(waitFor([&] { return window && window->session().file().name == "Try a Whiteboard"; }));
    EXPECT_TRUE(window->session().isSample());
    EXPECT_TRUE(window->history().back().has_value());

    window->close();
    settleFor(100);
    // The file is compared once more after closing, to catch a write made only when the window
    // goes.
    EXPECT_EQ(QHTest::readFile(file->path()), before);
    // Hidden entries are listed too, so a hidden file or folder left in the collection would also
    // fail the test.
    EXPECT_TRUE(QDir(collection.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // The override is global and is lifted last, after the window has closed, so that nothing done
    // on closing could reach the real documents folder.
    QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
}

// A sample whose file is not there says so in words of its own, not as a board of the collection.
TEST(SampleBoards, ASampleThatCannotBeOpenedSaysSo)
{
    const std::optional<QHWhiteboardFile> file = QHWhiteboardSamples::file("No Such Sample");
    // Looking up an unknown name still gives a file value, so the lookup doesn't tell whether the
    // sample exists; that only comes out when the board is opened.
    ASSERT_TRUE(file.has_value());
    QPointer<QHWhiteboardWindowController> window = QHWhiteboardWindowController::open(*file);
    ASSERT_TRUE(waitFor([&] { return window->session().state() == QHWhiteboardSession::State::missing; }));
    EXPECT_EQ(window->boardView()->stateMessage(), "This sample whiteboard couldn't be opened.");
    window->close();
    settleFor(50);
    // Neither opening nor closing the window may create the absent file.
    EXPECT_FALSE(QFileInfo::exists(file->path()));
}
