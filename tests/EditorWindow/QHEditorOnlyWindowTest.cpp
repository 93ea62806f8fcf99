// Stand-alone editor windows offscreen over a real temporary collection: one window per note or
// outside file, the toolbar and the inspector, the remembered size, the window's own history of
// notes, links that make notes, and closing.

#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentWindowOpeners.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorStatusBar.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorWindow/QHEditorOnlyWindowRegistration.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Controller = QHEditorOnlyWindowController;
using Key = Controller::WindowKey;

// Holds the process-wide state these tests depend on: the active collection, the stored window
// size, the alert presenter and the set of open windows. Each test, or each turn of a loop over
// cases, builds its own, so that windows and settings do not carry over.
struct StandAloneWindows {
    StandAloneWindows()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        QHUserDefaults::standard().removeObject(Controller::lastContentSizeKey);
        // Takes the place of a real alert, which would wait for a click: the texts are kept and 0
        // is returned as the answer. The lambda captures this, so the destructor has to replace
        // it.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            informative.append(alert.informativeText);
            return 0;
        });
    }
    ~StandAloneWindows()
    {
        // values() makes a separate list, so a window that drops out of openWindows() while
        // closing does not disturb the loop.
        for (Controller *controller : Controller::openWindows().values())
            controller->mainWindow()->close();
        QHEventWait::until([] { return Controller::openWindows().isEmpty(); }, 2000);
        // Objects released with deleteLater are deleted here, while the collection and the
        // document controller still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QHAlert::setPresenter({});
        // Closing a window stores its size, so the key can only be cleared after the windows are
        // closed.
        QHUserDefaults::standard().removeObject(Controller::lastContentSizeKey);
    }

    // Writes the file and adds its index row under one id. The title doubles as the file name, so
    // it must be usable as one; the trashed flag goes only into the row.
    QUuid addNote(const QString &title, const QString &body = QStringLiteral("text\n"), bool trashed = false)
    {
        const QUuid id = QUuid::createUuid();
        const QString file = title + QStringLiteral(".md");
        collection.write(file, QHTestCollection::note(id, body));
        collection.addRow(id, file, trashed);
        return id;
    }
    // Null when no window is registered under the note's key. The wait for visibility is not
    // checked, so a non-null result alone does not prove that the window is on screen.
    Controller *open(const QUuid &id)
    {
        Controller::open(id, pathOf(id));
        Controller *controller = Controller::windowFor(Key::note(id));
        if (controller)
            QHEventWait::until([&] { return controller->mainWindow()->isVisible(); }, 2000);
        return controller;
    }
    // Asks the index for the path, so it also works for notes the controller made itself. An id
    // without a row, or a row without a file, gives an empty string.
    QString pathOf(const QUuid &id) const
    {
        const auto rows = collection.context()->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        return rows.isEmpty() ? QString() : rows.first()->fileURL().value_or(QString());
    }
    // Requests posted as notifications name no window and are acted on in the active one, so a
    // test activates the window it means before posting.
    static void activate(QWidget &shown)
    {
        shown.activateWindow();
        QApplication::setActiveWindow(&shown);
        QHEventWait::until([&] { return shown.isActiveWindow(); }, 2000);
    }
    // Empty in two cases: no document is shown, or the shown document has no note id.
    static std::optional<QUuid> shownNote(const Controller &controller)
    {
        const QHDocument *document = controller.shownDocument();
        return document ? document->noteID : std::nullopt;
    }
    // Lists the whole stack, including entries ahead of the current one, so a test can see whether
    // the Forward targets were dropped.
    QList<QUuid> history(const Controller &controller) const
    {
        QList<QUuid> ids;
        for (const Controller::NavigationEntry &entry : controller.navigationStack())
            ids.append(entry.target.noteID);
        return ids;
    }
    QList<std::shared_ptr<QHNote>> rowsTitled(const QString &title) const
    {
        return collection.context()->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("title"), title), {}, {} });
    }
    // Reads the folder on disk and not the index, sorted by name, so two results can be compared
    // directly.
    QStringList files() const
    {
        return QDir(collection.folder.path()).entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name);
    }
    static void request(const QString &name, const QVariantMap &info)
    {
        QHNotificationCenter::defaultCenter().post(name, nullptr, info);
    }

    // Declared before the document controller and so destroyed after it: the folder and the index
    // outlast the documents.
    QHTestCollection collection;
    QHDocumentController documents;
    QStringList alerts;
    QStringList informative;
};

} // namespace

TEST(EditorOnlyWindow, OneWindowPerNoteAndPerOutsideFileWhateverItsSpelling)
{
    StandAloneWindows w;
    const QUuid note = w.addNote(QStringLiteral("Alpha"));
    Controller *first = w.open(note);
    ASSERT_TRUE(first);
    EXPECT_EQ(w.open(note), first);
    EXPECT_EQ(Controller::openWindows().size(), 1);
    EXPECT_EQ(first->mainWindow()->windowTitle(), QStringLiteral("Alpha"));

    QTemporaryDir outside;
    QDir(outside.path()).mkdir(QStringLiteral("dir"));
    const QString plain = outside.path() + QStringLiteral("/dir/outside.md");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Outside\n");
    file.close();
    // The detour through ".." leads to the same file as plain, so the window has to be found under
    // plain's key.
    Controller::openExternal(outside.path() + QStringLiteral("/dir/../dir/outside.md"));
    ASSERT_TRUE(QHEventWait::until([&] { return Controller::windowFor(Key::external(plain)); }, 5000));
    Controller::openExternal(plain);
    // An outside file opens with a delay, so a wrong second window would not show up at once; the
    // pause gives it time to appear before the count.
    QHEventWait::wait(100);
    EXPECT_EQ(Controller::openWindows().size(), 2);
    const QHDocument *external = Controller::windowFor(Key::external(plain))->shownDocument();
    ASSERT_TRUE(external);
    EXPECT_TRUE(external->isExternalPlain);
    // This flag is static and would affect the next document opened, so it must be down again once
    // the outside file is open.
    EXPECT_FALSE(QHDocument::openNextAsPlainExternal);

    // Deep links find the windows through the documents' opener.
    QHEditorOnlyWindowRegistration::registerOpener();
    const std::shared_ptr<QHEditorOnlyWindowOpener> opener = QHEditorOnlyWindowOpener::registered();
    EXPECT_EQ(opener->windowForNote(note), first->mainWindow());
    EXPECT_EQ(opener->windowForExternalFile(plain), Controller::windowFor(Key::external(plain))->mainWindow());
    EXPECT_FALSE(opener->windowForNote(QUuid::createUuid()));
    // The registered opener is shared by the whole process, so it is taken out again before other
    // tests run.
    QHEditorOnlyWindowOpener::setRegistered(nullptr);

    // A file of a collection is refused, and nothing opens.
    Controller::openExternal(w.pathOf(note));
    QHEventWait::wait(100);
    EXPECT_EQ(w.alerts, QStringList { QStringLiteral("That file is inside a Quillhive collection") });
    EXPECT_TRUE(
        w.informative.value(0).startsWith(QStringLiteral("\u201CAlpha.md\u201D lives in one of your collections")));
    EXPECT_EQ(Controller::openWindows().size(), 2);
}

TEST(EditorOnlyWindow, ToolbarItemsInOrderAndTheInspectorKeepsItsWidth)
{
    StandAloneWindows w;
    Controller *controller = w.open(w.addNote(QStringLiteral("Alpha")));
    ASSERT_TRUE(controller);
    QStringList labels;
    for (QAction *item : controller->toolbar()->actions()) {
        // Actions without text are skipped, so only the named items are compared, in toolbar
        // order.
        if (!item->text().isEmpty())
            labels.append(item->text());
    }
    EXPECT_EQ(labels, (QStringList { "Document Title", "Back", "Forward", "Preview", "Search", "Inspector" }));
    // grab() renders the window into a pixmap, so the painting code runs as well.
    EXPECT_FALSE(controller->mainWindow()->grab().isNull());
    EXPECT_EQ(controller->titleButton()->text(), QStringLiteral("Alpha"));
    // One entry: neither Back nor Forward.
    EXPECT_FALSE(controller->toolbarItem(QStringLiteral("qhEOBack"))->isEnabled());
    EXPECT_FALSE(controller->toolbarItem(QStringLiteral("qhEOForward"))->isEnabled());

    // The search button opens the search popover and a second click closes it.
    controller->showNoteSearch();
    // The popover's content comes from the maker. None is set yet, so asking for the search opens
    // nothing.
    EXPECT_FALSE(controller->searchPopover());
    QHMainToolbar::setSearchPopoverMaker([](const QString &) { return new QLabel(QStringLiteral("search")); });
    controller->searchToolbarButton()->click();
    ASSERT_TRUE(controller->searchPopover());
    EXPECT_TRUE(QHEventWait::until([&] { return controller->searchPopover()->isVisible(); }, 2000));
    controller->searchToolbarButton()->click();
    EXPECT_FALSE(controller->searchPopover());
    // The maker is static; cleared so that later tests again start without one.
    QHMainToolbar::setSearchPopoverMaker({});

    QSplitter *split = controller->splitView();
    EXPECT_FALSE(controller->inspectorVisible());
    EXPECT_EQ(controller->inspectorToggleButton()->text(), QStringLiteral("Inspector"));
    controller->toggleInspector();
    EXPECT_TRUE(controller->inspectorVisible());
    // 260 is the width of an inspector that has not been resized yet.
    EXPECT_EQ(split->sizes().value(1), 260);
    EXPECT_TRUE(controller->inspectorToggleButton()->text().isEmpty());
    EXPECT_EQ(controller->inspectorToggleButton()->toolTip(), QStringLiteral("Inspector"));
    // QSplitter rescales sizes that do not add up to the space it has. Giving 320 to the inspector
    // and the rest of the total to the editor keeps the 320 exact.
    const int total = split->sizes().value(0) + split->sizes().value(1);
    split->setSizes({ total - 320, 320 });
    controller->toggleInspector();
    EXPECT_EQ(split->sizes().value(1), 0);
    // Hiding sets the pane to 0, so the width has to be remembered before that. The next toggle
    // then brings back 320 and not the initial 260.
    EXPECT_EQ(controller->lastInspectorWidth(), 320);
    controller->toggleInspector();
    EXPECT_EQ(split->sizes().value(1), 320);
    // The editor never gets narrower than 300.
    split->setSizes({ 10, total - 10 });
    EXPECT_GE(split->sizes().value(0), Controller::minimumEditorWidth);
}

TEST(EditorOnlyWindow, OpensAtTheStoredSizeOnlyWhenItIsUsable)
{
    // The first two pairs have a side that is too small and the third text is no pair at all, so
    // all three fall back to 1000 by 700. Only {820, 610} is taken as stored.
    const struct {
        QString stored;
        QSize expected;
    } cases[] = {
        { QStringLiteral("{900, 150}"), QSize(1000, 700) },
        { QStringLiteral("{200, 500}"), QSize(1000, 700) },
        { QStringLiteral("nonsense"), QSize(1000, 700) },
        { QStringLiteral("{820, 610}"), QSize(820, 610) },
    };
    for (const auto &c : cases) {
        StandAloneWindows w;
        // Stored after the fixture is built, because its constructor clears this key.
        QHUserDefaults::standard().setString(Controller::lastContentSizeKey, c.stored);
        const QUuid note = w.addNote(QStringLiteral("Sized"));
        // Opened directly and not through w.open(), whose wait may run the event loop; the size
        // checked below is the one the window got on opening, before any later fitting.
        Controller::open(note, w.pathOf(note));
        Controller *controller = Controller::windowFor(Key::note(note));
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->mainWindow()->size(), c.expected) << c.stored.toStdString();
        EXPECT_EQ(controller->openedAtDefaultSize(), c.expected == QSize(1000, 700)) << c.stored.toStdString();
        controller->mainWindow()->close();
        // The window closed last sets the next one's size.
        EXPECT_EQ(QHUserDefaults::standard().stringForKey(Controller::lastContentSizeKey),
            Controller::sizeText(controller->mainWindow()->size()));
    }
}

TEST(EditorOnlyWindow, HistoryGoesBackAndForwardAndDropsTheEntriesAheadOnANewLink)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"), QStringLiteral("first line of a\nsecond line of a\n"));
    const QUuid b = w.addNote(QStringLiteral("B"));
    const QUuid c = w.addNote(QStringLiteral("C"));
    const QUuid d = w.addNote(QStringLiteral("D"));
    Controller *controller = w.open(a);
    ASSERT_TRUE(controller);
    QHEditorTextView *view = controller->editorVC()->textView();
    // The text has to be loaded first, since an empty view could not hold the selection made next.
    QHEventWait::until([&] { return view->selectedRange().location >= 0 && !view->string().isEmpty(); }, 2000);
    // Selects "line" in "first line of a": it starts at offset 6 and is 4 long.
    view->setSelectedRange({ 6, 4 });
    controller->showNote(b, w.pathOf(b), NotePresentation::top(), true);
    controller->showNote(c, w.pathOf(c), NotePresentation::top(), true);
    EXPECT_EQ(w.history(*controller), (QList<QUuid> { a, b, c }));
    // The window is registered under the note it shows now. Moving from a to c changes its key, so
    // a is no longer found although it is still in the history.
    EXPECT_EQ(Controller::windowFor(Key::note(c)), controller);
    EXPECT_FALSE(Controller::windowFor(Key::note(a)));

    // Two steps take the index from 2 (c) over 1 (b) to 0 (a), where nothing is left to go back
    // to.
    controller->navigateBack();
    controller->navigateBack();
    EXPECT_EQ(StandAloneWindows::shownNote(*controller), a);
    EXPECT_EQ(controller->navigationIndex(), 0);
    EXPECT_FALSE(controller->validate(QStringLiteral("navigateBack:")));
    EXPECT_TRUE(controller->validate(QStringLiteral("navigateForward:")));
    // The entry kept the caret it was left at, and Back hands it back.
    const std::optional<QHEditorPosition> kept = controller->navigationStack().at(0).position;
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cursorLocation, 6);
    EXPECT_EQ(kept->cursorLength, 4);
    // Waited for because the view may get its text and selection back later than the entry, which
    // can be read at once.
    EXPECT_TRUE(QHEventWait::until([&] { return view->selectedRange() == QHRange { 6, 4 }; }, 2000));

    controller->showNote(d, w.pathOf(d), NotePresentation::top(), true);
    // The window stood at index 0 of a, b, c. The new entry goes in at index 1 and b and c fall
    // away, which leaves a, d and nothing to go forward to.
    EXPECT_EQ(w.history(*controller), (QList<QUuid> { a, d }));
    EXPECT_FALSE(controller->validate(QStringLiteral("navigateForward:")));
    EXPECT_TRUE(controller->validate(QStringLiteral("navigateBack:")));

    // The same note again adds nothing.
    controller->showNote(d, w.pathOf(d), NotePresentation::top(), true);
    EXPECT_EQ(controller->navigationStack().size(), 2);
}

TEST(EditorOnlyWindow, BackWhileHoistedLeavesTheHoistAndKeepsThePlace)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    const QUuid b = w.addNote(QStringLiteral("B"), QStringLiteral("intro\n# Heading\nunder it\n# Other\nmore\n"));
    Controller *controller = w.open(a);
    ASSERT_TRUE(controller);
    controller->showNote(b, w.pathOf(b), NotePresentation::top(), true);
    QHDocumentCore *core = controller->editorVC()->documentModel()->core();
    ASSERT_TRUE(core);
    // The paragraphs come with the loaded text, and hoisting needs the one at index 1.
    ASSERT_TRUE(QHEventWait::until([&] { return !core->paragraphs().isEmpty(); }, 2000));
    // Paragraph 0 is "intro", so index 1 is "# Heading".
    ASSERT_TRUE(core->hoist(1));
    EXPECT_TRUE(
        QHEventWait::until([&] { return controller->toolbarItem(QStringLiteral("qhEOBack"))->isEnabled(); }, 1000));
    EXPECT_FALSE(controller->toolbarItem(QStringLiteral("qhEOForward"))->isEnabled());
    EXPECT_TRUE(controller->validate(QStringLiteral("navigateBack:")));
    EXPECT_FALSE(controller->validate(QStringLiteral("navigateForward:")));
    // Back from the menu reaches the window's own history.
    EXPECT_TRUE(QHCommandRouter::sendAction(QStringLiteral("navigateBack:"), controller->mainWindow()));
    EXPECT_FALSE(core->isHoisted());
    // The history is a, b with the index at 1. This Back was spent on leaving the hoist, so the
    // index stays at 1 and does not drop to 0, where a is.
    EXPECT_EQ(controller->navigationIndex(), 1);
    EXPECT_EQ(StandAloneWindows::shownNote(*controller), b);
}

TEST(EditorOnlyWindow, LinksActInTheKeyWindowAndANoteInAnotherWindowComesToTheFront)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    const QUuid b = w.addNote(QStringLiteral("B"));
    const QUuid trashed = w.addNote(QStringLiteral("Gone"), QStringLiteral("x\n"), true);
    Controller *first = w.open(a);
    Controller *second = w.open(b);
    ASSERT_TRUE(first && second);
    // Both windows are open when the request is posted, so the test settles which one is active
    // first.
    StandAloneWindows::activate(*first->mainWindow());

    // A link to the note the other window shows brings that one forward; this one keeps its note.
    StandAloneWindows::request(qhOpenNoteRequested, { { QStringLiteral("noteID"), QVariant::fromValue(b) } });
    EXPECT_EQ(StandAloneWindows::shownNote(*first), a);
    EXPECT_EQ(first->navigationStack().size(), 1);
    EXPECT_TRUE(QHEventWait::until([&] { return second->mainWindow()->isActiveWindow(); }, 2000));

    // Only the key window follows; a trashed note changes nothing.
    StandAloneWindows::request(qhOpenNoteRequested, { { QStringLiteral("noteID"), QVariant::fromValue(trashed) } });
    // The second window is the active one by now, so the request falls to it, and it has to keep
    // b.
    EXPECT_EQ(StandAloneWindows::shownNote(*second), b);
    EXPECT_EQ(StandAloneWindows::shownNote(*first), a);
}

TEST(EditorOnlyWindow, ALinkToAMissingTitleMakesOneNoteInsideTheCollection)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    w.addNote(QStringLiteral("IDEAS"));
    w.addNote(QStringLiteral("Report.2024"));
    // Written to the folder without an index row, for the case of a taken file name further down.
    w.collection.write(QStringLiteral("Unindexed.md"), "keep me\n");
    Controller *controller = w.open(a);
    ASSERT_TRUE(controller);
    StandAloneWindows::activate(*controller->mainWindow());
    const auto ask = [](const QString &title) {
        StandAloneWindows::request(qhCreateAndOpenNoteRequested, { { QStringLiteral("title"), title } });
    };

    ask(QStringLiteral("Missing"));
    // Asked before waiting for the first request, and differing only in case. It must count as the
    // same title, or a second row or a "Missing 2.md" would turn up below.
    ask(QStringLiteral("MISSING"));
    // A title stays in titlesBeingCreated() while its note is being made, so an empty set means
    // both requests are settled.
    ASSERT_TRUE(QHEventWait::until([&] { return controller->titlesBeingCreated().isEmpty(); }, 2000));
    EXPECT_EQ(w.rowsTitled(QStringLiteral("Missing")).size(), 1);
    EXPECT_TRUE(w.files().contains(QStringLiteral("Missing.md")));
    EXPECT_FALSE(w.files().contains(QStringLiteral("Missing 2.md")));
    EXPECT_EQ(StandAloneWindows::shownNote(*controller), w.rowsTitled(QStringLiteral("Missing")).value(0)->id());

    // Existing notes are found by title in any case, or followed by a dot.
    const QStringList before = w.files();
    // "ideas" matches IDEAS in another case, "report" matches Report.2024 up to the dot, and the
    // blank title asks for nothing.
    for (const QString &title : { QStringLiteral("ideas"), QStringLiteral("report"), QStringLiteral("  \n") }) {
        ask(title);
        QHEventWait::until([&] { return controller->titlesBeingCreated().isEmpty(); }, 2000);
        // A short extra pause, so that a file created late would still show up in the comparison.
        QHEventWait::wait(20);
    }
    EXPECT_EQ(w.files(), before);
    // Report.2024 was opened by the second title and is still shown, so the blank title did not
    // change the note.
    EXPECT_EQ(w.shownNote(*controller), w.rowsTitled(QStringLiteral("Report.2024")).value(0)->id());

    // A file the index does not know is kept; the note takes the next free name.
    ask(QStringLiteral("Unindexed"));
    QHEventWait::until([&] { return w.rowsTitled(QStringLiteral("Unindexed")).size() == 1; }, 2000);
    // The bytes are compared, not just the name, so overwriting the file would be noticed.
    EXPECT_EQ(w.collection.bytes(QStringLiteral("Unindexed.md")), QByteArray("keep me\n"));
    EXPECT_EQ(QFileInfo(*w.rowsTitled(QStringLiteral("Unindexed")).value(0)->fileURL()).fileName(),
        QStringLiteral("Unindexed 2.md"));

    // A title that climbs out of the folder stays in it.
    ask(QStringLiteral("../x"));
    QHEventWait::until([&] { return w.rowsTitled(QStringLiteral("../x")).size() == 1; }, 2000);
    // The index keeps the title as it was typed, "../x"; only the file name has to differ, so the
    // row is looked up by the raw title.
    const auto climbed = w.rowsTitled(QStringLiteral("../x"));
    ASSERT_EQ(climbed.size(), 1);
    // The file's parent must be the collection folder itself, neither a folder above it nor one
    // below.
    EXPECT_EQ(QFileInfo(*climbed.first()->fileURL()).absolutePath(),
        QFileInfo(w.collection.folder.path()).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(w.collection.folder.path() + QStringLiteral("/../x.md")));
}

TEST(EditorOnlyWindow, AFailedWriteLeavesNoIndexRow)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    Controller *controller = w.open(a);
    ASSERT_TRUE(controller);
    StandAloneWindows::activate(*controller->mainWindow());
    // The collection's folder is a plain file now: no note can be written into it.
    QTemporaryDir elsewhere;
    const QString blocked = elsewhere.path() + QStringLiteral("/blocked");
    QFile block(blocked);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // A changed copy goes to the store, while the fixture's own record keeps the real path for
    // restoring it at the end.
    QHCollectionRecord record = w.collection.record;
    record.path = blocked;
    QHCollectionStore::shared().update(record);
    // Counted before the request, so an equal count afterwards shows that the failed write left no
    // row behind.
    const qsizetype rows = w.collection.context()->fetchCount<QHNote>(QHPredicate());
    StandAloneWindows::request(
        qhCreateAndOpenNoteRequested, { { QStringLiteral("title"), QStringLiteral("Nowhere") } });
    QHEventWait::until([&] { return controller->titlesBeingCreated().isEmpty(); }, 2000);
    QHEventWait::wait(20);
    EXPECT_EQ(w.collection.context()->fetchCount<QHNote>(QHPredicate()), rows);
    EXPECT_TRUE(w.alerts.contains(QStringLiteral("The note couldn't be created")));
    EXPECT_EQ(StandAloneWindows::shownNote(*controller), a);
    // Puts the real folder back before the fixture's teardown closes the window, which still shows
    // a note of this collection.
    QHCollectionStore::shared().update(w.collection.record);
}

TEST(EditorOnlyWindow, ClosingSavesTheEditsAndNoticesActOnlyForTheShownNote)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    const QUuid other = w.addNote(QStringLiteral("Other"));
    Controller *controller = w.open(a);
    ASSERT_TRUE(controller);
    QHEditorViewController *editor = controller->editorVC();

    // All three notices name a note that this window does not show, so neither its state nor its
    // registration may change.
    for (const QString &name :
        { QStringLiteral("com.quillhive.noteRemotelyTrashed"), QStringLiteral("com.quillhive.noteRemotelyArchived"),
            QStringLiteral("com.quillhive.noteRemotelyDeleted") })
        StandAloneWindows::request(name, { { QStringLiteral("noteID"), QVariant::fromValue(other) } });
    EXPECT_FALSE(editor->isShowingTrashedNote());
    EXPECT_FALSE(editor->isShowingArchivedNote());
    EXPECT_EQ(Controller::windowFor(Key::note(a)), controller);
    StandAloneWindows::request(
        QStringLiteral("com.quillhive.noteRemotelyTrashed"), { { QStringLiteral("noteID"), QVariant::fromValue(a) } });
    EXPECT_TRUE(editor->isShowingTrashedNote());
    // Takes the trashed state off again before the part that edits the note.
    editor->setShowingTrashed(false, a);

    QHEditorTextView *view = editor->textView();
    ASSERT_TRUE(QHEventWait::until([&] { return !view->string().isEmpty(); }, 2000));
    view->setSelectedRange({ 0, 0 });
    // The body is "text\n", so inserting at offset 0 gives "edited text\n", the words looked for
    // in the file below.
    view->insertText(QStringLiteral("edited "));
    QHDocument *document = controller->shownDocument();
    ASSERT_TRUE(document);
    // The edit marks the document changed on the next turn, well before its autosave delay ends.
    ASSERT_TRUE(QHEventWait::until([&] { return document->hasUnautosavedChanges(); }, 1000));
    // Closed while the edit is still unsaved. The window leaves the registry at once, but the
    // write may take longer, so the file is polled for up to 5 seconds.
    controller->mainWindow()->close();
    EXPECT_FALSE(Controller::windowFor(Key::note(a)));
    EXPECT_TRUE(
        QHEventWait::until([&] { return w.collection.bytes(QStringLiteral("A.md")).contains("edited text"); }, 5000));

    // The note's file vanishing closes its window.
    Controller *again = w.open(other);
    ASSERT_TRUE(again);
    StandAloneWindows::request(QStringLiteral("com.quillhive.noteRemotelyDeleted"),
        { { QStringLiteral("noteID"), QVariant::fromValue(other) } });
    EXPECT_FALSE(Controller::windowFor(Key::note(other)));
}

TEST(EditorOnlyWindow, BackToAnOutsideFileReopensItWithoutANewEntry)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    QTemporaryDir outside;
    const QString path = QFileInfo(outside.path() + QStringLiteral("/outline.md")).absoluteFilePath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("outside\n");
    file.close();
    Controller::openExternal(path);
    ASSERT_TRUE(QHEventWait::until([&] { return Controller::windowFor(Key::external(path)); }, 5000));
    Controller *controller = Controller::windowFor(Key::external(path));
    // Outside files keep their names here.
    EXPECT_FALSE(controller->validate(QStringLiteral("renameNote:")));
    // The same window moves from the file to the note, so its key changes and renaming becomes
    // available.
    controller->showNote(a, w.pathOf(a), NotePresentation::top(), true);
    EXPECT_TRUE(controller->validate(QStringLiteral("renameNote:")));
    EXPECT_EQ(controller->key(), Key::note(a));
    EXPECT_FALSE(Controller::windowFor(Key::external(path)));

    controller->navigateBack();
    // The outside file is opened again with a delay, so the key is waited for, and the short pause
    // after it lets a wrongly added entry show up.
    ASSERT_TRUE(QHEventWait::until([&] { return controller->key() == Key::external(path); }, 5000));
    QHEventWait::wait(50);
    // The history is still the file and a; only the index went from 1 to 0, which leaves a as the
    // Forward target.
    EXPECT_EQ(controller->navigationStack().size(), 2);
    EXPECT_EQ(controller->navigationIndex(), 0);
    EXPECT_TRUE(controller->validate(QStringLiteral("navigateForward:")));

    // Outside files switched off: a link to one does nothing.
    StandAloneWindows::activate(*controller->mainWindow());
    QHUserDefaults::standard().setBool(QHExternalFoldersStore::featureEnabledKey(), false);
    // The path belongs to a note of the collection, which openExternal() answers with an alert.
    // The empty alert list below therefore shows that the request stopped before that point.
    StandAloneWindows::request(
        QStringLiteral("qhOpenExternalFileRequested"), { { QStringLiteral("url"), w.pathOf(a) } });
    QHEventWait::wait(50);
    // The setting belongs to the whole process, so it is removed before the checks and later tests
    // see the default again.
    QHUserDefaults::standard().removeObject(QHExternalFoldersStore::featureEnabledKey());
    EXPECT_EQ(controller->key(), Key::external(path));
    EXPECT_TRUE(w.alerts.isEmpty());
}

TEST(EditorOnlyWindow, TheFirstActivationFitsTheWindowToItsStatusBar)
{
    // {900, 150} is not usable, so that window opens at the default size and is then fitted to the
    // whole bar. {1400, 600} is a usable stored size, and fitting must leave its width alone.
    const struct {
        QString stored;
        bool fitsTheWholeBar;
    } cases[] = {
        { QStringLiteral("{900, 150}"), true },
        { QStringLiteral("{1400, 600}"), false },
    };
    QHEditorSettings::shared().setStatusBarVisible(true);
    for (const auto &c : cases) {
        StandAloneWindows w;
        QHUserDefaults::standard().setString(Controller::lastContentSizeKey, c.stored);
        Controller *controller = w.open(w.addNote(QStringLiteral("Sized")));
        ASSERT_TRUE(controller);
        QMainWindow *window = controller->mainWindow();
        const QHEditorStatusBar *bar = controller->editorVC()->statusBar();
        StandAloneWindows::activate(*window);
        // 560 is the minimum width before the fitting, so a different value is the sign that the
        // first activation has done its work.
        ASSERT_TRUE(QHEventWait::until([&] { return window->minimumWidth() != 560; }, 2000)) << c.stored.toStdString();
        // The part of the window's width that the bar does not get. For example, a window of 1000
        // with a bar of 980 gives 20; full content of 1100 then asks for 20 + 1100 + 4 = 1124.
        const int chrome = window->width() - bar->width();
        if (c.fitsTheWholeBar)
            EXPECT_EQ(window->width(), chrome + bar->fullContentWidth() + 4);
        else
            EXPECT_EQ(window->width(), 1400);
        // The minimum follows the compact content but never drops below 575. With 20 around the
        // bar, compact content of 400 gives 424 and so 575, while 600 gives 624.
        EXPECT_EQ(window->minimumWidth(), std::max(575, chrome + bar->compactContentWidth() + 4));
        EXPECT_FALSE(controller->inspectorVisible());
    }
}

TEST(EditorOnlyWindow, TheMainWindowMovingOnLeavesTheStandAloneWindowItsNote)
{
    StandAloneWindows w;
    const QUuid a = w.addNote(QStringLiteral("A"));
    const QUuid b = w.addNote(QStringLiteral("B"));
    // Declared after the fixture and so destroyed before it, while the collection and the document
    // controller still exist.
    QHDocumentWindowController main;
    main.show();
    QHRootSplitViewController &root = *main.rootSplitView();
    const auto mainShows = [&](const QUuid &id) {
        return QHEventWait::until(
            [&] { return root.attachedDocument() && root.attachedDocument()->noteID == id; }, 5000);
    };
    root.openNoteWithID(a);
    ASSERT_TRUE(mainShows(a));
    Controller *controller = w.open(a);
    ASSERT_TRUE(controller);
    QHDocument *shared = controller->shownDocument();
    // Both windows show the same document object and not two copies of the note, so either one
    // closing it would affect the other.
    EXPECT_EQ(shared, root.attachedDocument());

    root.openNoteWithID(b);
    ASSERT_TRUE(mainShows(b));
    // Gives a late close of the old document time to happen, so that the checks below would catch
    // it.
    QHEventWait::wait(50);
    EXPECT_EQ(Controller::windowFor(Key::note(a)), controller);
    EXPECT_TRUE(controller->mainWindow()->isVisible());
    EXPECT_EQ(controller->shownDocument(), shared);
    // The main window has moved on to b, but the stand-alone window still shows this document, so
    // it must stay open.
    EXPECT_FALSE(shared->isClosed());

    // A collection switch closes the stand-alone windows.
    QHCollectionWindows::closeAll(QHCollectionWindows::Kind::editorOnly);
    // Checked without a wait: the windows have to be out of the registry by the time closeAll()
    // returns.
    EXPECT_TRUE(Controller::openWindows().isEmpty());
}
