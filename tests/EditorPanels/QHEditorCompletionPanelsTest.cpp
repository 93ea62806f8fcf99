// The link helper, the date picker, the command palette and the picture preview over a real
// collection: its files copied into a temporary home, the index built from them as at start, and
// the editor's text view on one of its notes.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorPanels/QHBacklinkHelperWindow.h"
#include "Quillhive/EditorPanels/QHDatePickerWindow.h"
#include "Quillhive/EditorPanels/QHTagHelperWindow.h"
#include "Quillhive/EditorTextView/QHCommandPaletteWindow.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHImagePreview.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"
#include "QHPlatform/QHUndoManager.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The helpers above the tests build two sets of files with known modification times, so that the
// order of every expected list follows from the sorted file names. One lazily built collection is
// shared by the tests that need notes, while each outside folder and each editor lives for one
// test and undoes its registration on leaving. Panels are driven in two ways: through keys typed
// into the text view, with the panel caught as the view asks for it, or directly, with a key event
// handed to the panel and recorders noting what it reports. Listings and queries finish later, so
// the event loop has to run before results are read.
bool press(QHEditorPanel &panel, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    return panel.handleKeyDown(&event);
}

// Every file of the folder gets its own modification time, a minute apart in the order of the
// list (the later, the newer), so that "newest first" has one answer.
void stampInOrder(const QString &folder, const QStringList &relativePaths)
{
    // The date is fixed and in UTC, so the stamps do not depend on the day or time zone of the
    // run. The file at index 3, for example, gets 09:03.
    const QDateTime base(QDate(2026, 11, 10), QTime(9, 0), QTimeZone::utc());
    for (qsizetype i = 0; i < relativePaths.size(); ++i) {
        // The file has to be open for its time to be set. Opening with ReadWrite keeps its
        // content, but it also creates a file that does not exist yet.
        QFile file(QDir(folder).filePath(relativePaths[i]));
        // A failed ASSERT returns from this helper alone: the later files keep their old times and
        // the caller goes on.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << relativePaths[i].toStdString();
        ASSERT_TRUE(file.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
}

// Paths come back relative to the folder, dot files included. The iterator promises no order of
// its own, so the sort is what makes the stamps repeatable. It compares character codes, capitals
// before small letters: "sub/Prototype.md" comes before "sub/deeper/Pro tips.md" and is therefore
// stamped older.
QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

// The fixture collection as the default collection of the temporary home, its index built from
// its files; the notes are stamped in the order of their titles, "Edited" the newest of them and
// the daily and trashed notes newer still.
struct Collection {
    // Declared before the list and set before the constructor body runs, which uses it throughout.
    QString root = QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
    QStringList notesOldestFirst;

    Collection()
    {
        // Starts from an empty folder, so files left there earlier cannot end up in the index.
        QDir(root).removeRecursively();
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("EditorPanels/collection")), root);
        QStringList files;
        // Dot paths and "Edited.md" are held back here and appended below in a chosen order, since
        // their place in the sort would give them the wrong age.
        for (const QString &file : filesBelow(root))
            if (!file.startsWith(u'.') && file != QStringLiteral("Edited.md"))
                files.append(file);
        files.append(QStringLiteral("Edited.md"));
        // As the newest files of all, these would head a newest-first list if the link helper let
        // them in, so a missing filter shows at once.
        files.append({ ".daily/20261201.md", ".daily/20261202.md", ".trash/Program thrown away.md" });
        // The stamps must be in place before the index is built further down, because the expected
        // orders rest on them.
        stampInOrder(root, files);
        // Keeps the bare titles, oldest first, without the daily and trashed notes. "Edited" stays
        // in as the last entry, and a test that wants it gone removes it from a copy.
        for (const QString &file : std::as_const(files))
            if (!file.startsWith(u'.'))
                notesOldestFirst.append(QFileInfo(file).completeBaseName());
        QHCollectionStore &collections = QHCollectionStore::shared();
        collections.ensureDefaultCollection();
        const std::optional<QHCollectionRecord> active = collections.activeCollection();
        EXPECT_TRUE(active);
        // The container is switched to the collection before the rebuild, so that the index is
        // filled for this collection and not for another one.
        QHModelContainer::shared().switchToCollection(active->id);
        AppDelegate delegate;
        QHSyncEngine engine(QDir(root).canonicalPath());
        delegate.rebuildCache(engine);
    }
};

// Builds the collection on the first call and returns the same one afterwards. Tests call it even
// when they ignore the result, so that each can also run alone. The object is deliberately left
// undeleted and lasts until the process ends, so a change one test makes to it is seen by the
// next.
Collection &collection()
{
    static Collection *shared = new Collection;
    return *shared;
}

// The outside folder copied into a temporary folder and registered, its files stamped in their
// sorted order.
struct Outside {
    QTemporaryDir folder;
    std::optional<QHExternalFolder> registered;
    QStringList filesOldestFirst;

    // With an empty list the whole fixture is kept. Otherwise the files not named are deleted from
    // the temporary copy, leaving the fixture itself untouched. Names are paths relative to the
    // folder, such as "sub/Prototype.md".
    explicit Outside(const QStringList &only = {})
    {
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("EditorPanels/outside")), folder.path());
        for (const QString &file : filesBelow(folder.path())) {
            if (!only.isEmpty() && !only.contains(file))
                QFile::remove(QDir(folder.path()).filePath(file));
            else
                filesOldestFirst.append(file);
        }
        stampInOrder(folder.path(), filesOldestFirst);
        registered = QHExternalFoldersStore::shared().addFolder(folder.path());
        EXPECT_TRUE(registered);
    }
    // The folder is unregistered before the member destructors run, so the store does not keep an
    // entry for a directory that QTemporaryDir has already deleted.
    ~Outside()
    {
        if (registered)
            QHExternalFoldersStore::shared().removeFolder(registered->id);
    }
};

// Writes each callback as one line with its kind in front, so a test can check both what was
// reported and in which order.
struct LinkRecorder : QHBacklinkHelperDelegate {
    QStringList events;
    void backlinkHelperDidChooseNote(const QString &title, const QUuid &) override { events.append("note " + title); }
    void backlinkHelperDidChooseExternalFile(const QHExternalFileEntry &entry) override
    {
        events.append("file " + entry.relativePath);
    }
    void backlinkHelperDidCommitText(const QString &text) override { events.append("text " + text); }
    void backlinkHelperDidDismiss() override { events.append("dismiss"); }
};

// Files carry the prefix "file " and notes their bare title, so one list shows the order of both
// kinds and a file cannot pass for a note.
QStringList titles(const QHBacklinkHelperWindow &panel)
{
    QStringList listed;
    for (const QHBacklinkHelperWindow::Row &row : panel.results())
        listed.append(
            row.kind == QHBacklinkHelperWindow::Row::Kind::file ? "file " + row.file.relativePath : row.title);
    return listed;
}

// Runs the event loop until the panel's query has ended. The result is false when that takes
// longer than the default timeout of five seconds, so callers assert on it before reading the
// results.
bool answered(const QHBacklinkHelperWindow &panel)
{
    return QTest::qWaitFor([&] { return !panel.isQuerying(); });
}

// The text view on the collection's note "Edited", with the caret at its end and the real panels.
struct Editor {
    // The makers are installed before any key is typed, because the view asks them for a panel
    // when it needs one. The collection is built here too if no test has done so yet.
    Editor()
    {
        QHEditorPanelMakers &makers = QHEditorPanelMakers::installed();
        // The view gets ownership of the panel, and the test keeps a plain pointer to look at it.
        // That pointer stays null until a panel is made, which is why the tests assert on it
        // first.
        makers.backlinkHelper = [this] {
            auto panel = std::make_unique<QHBacklinkHelperWindow>();
            link = panel.get();
            return panel;
        };
        makers.datePicker = [this] {
            auto panel = std::make_unique<QHDatePickerWindow>();
            date = panel.get();
            return panel;
        };
        document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(collection().root + QStringLiteral("/Edited.md"), QHDocumentTypes::markdown);
        document->undoManager()->setGroupsByEvent(false);
        model->attachToDocument(document.get());
        view.setDocumentModel(model);
        view.resize(640, 480);
        view.show();
        view.activateWindow();
        view.setFocus();
        // Showing, activating and focusing take effect through events, so a few rounds are run
        // before the caret is placed and keys are sent.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        view.setSelectedRange({ view.string().size(), 0 });
    }
    // The view lets go of the model, and the model of the document, while all three still exist.
    // The makers are cleared because their lambdas hold this object's address and would otherwise
    // outlive it.
    ~Editor()
    {
        view.setDocumentModel(nullptr);
        model->detachFromDocument();
        QHEditorPanelMakers::installed() = {};
    }
    // Sends real key events to the view, so its handling of "[[" and "@" runs as it does for a
    // user.
    void type(const QString &text) { QTest::keyClicks(&view, text); }

    // Members are destroyed in reverse order, so the view goes first and the document last.
    std::unique_ptr<QHDocument> document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    QHEditorTextView view;
    QHBacklinkHelperWindow *link = nullptr;
    QHDatePickerWindow *date = nullptr;
};

} // namespace

TEST(EditorPanels, LinkHelperListsTheNewestNotesAndWritesTheChosenLinkIntoTheText)
{
    // Works on a copy, since the collection is shared. "Edited" is removed because a note is not
    // offered as a link to itself; the rest is turned newest first and cut to the 20 rows the
    // helper shows.
    const QStringList newest = [] {
        QStringList notes = collection().notesOldestFirst;
        notes.removeAll(QStringLiteral("Edited"));
        std::reverse(notes.begin(), notes.end());
        return notes.mid(0, 20);
    }();
    Editor editor;
    const QString before = editor.view.string();
    editor.type(QStringLiteral(" [["));
    ASSERT_TRUE(editor.link);
    // This reference is used through all three rounds below, so the test relies on the view
    // keeping its first panel and showing it again.
    QHBacklinkHelperWindow &panel = *editor.link;
    ASSERT_TRUE(panel.isVisible());
    ASSERT_TRUE(answered(panel));
    // The 20 newest notes, without the edited note, the daily notes and the trashed one.
    EXPECT_EQ(titles(panel), newest);
    EXPECT_EQ(panel.selectedRow(), 0);
    EXPECT_EQ(panel.width(), QHBacklinkHelperWindow::notesOnlyWidth);
    EXPECT_FALSE(panel.hasExternalContext());

    // The keys go to the text view, yet the search field must follow them. The trashed "Program
    // thrown away" would match "progr" as well, so a single result also proves that the trash is
    // left out.
    editor.type(QStringLiteral("progr"));
    EXPECT_EQ(panel.searchField()->text(), QStringLiteral("progr"));
    ASSERT_TRUE(answered(panel));
    EXPECT_EQ(titles(panel), QStringList({ "Progress" }));
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_FALSE(panel.isVisible());
    // The chosen title replaces the typed "progr", and the brackets are closed with a space after
    // them. That space is why the next rounds type "[[" without one in front.
    EXPECT_EQ(editor.view.string(), before + QStringLiteral(" [[Progress]] "));

    // Nothing listed: the typed text becomes the link.
    editor.type(QStringLiteral("[[Idea"));
    ASSERT_TRUE(answered(panel));
    EXPECT_TRUE(panel.results().isEmpty());
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_EQ(editor.view.string(), before + QStringLiteral(" [[Progress]] [[Idea]] "));

    // Escape only closes.
    editor.type(QStringLiteral("[[No"));
    ASSERT_TRUE(answered(panel));
    QTest::keyClick(&editor.view, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(editor.view.string(), before + QStringLiteral(" [[Progress]] [[Idea]] [[No"));
}

TEST(EditorPanels, LinkHelperOffersAnOutsideFoldersFilesFirstButNeverTheDocumentItself)
{
    collection();
    Outside outside;
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QHBacklinkHelperWindow panel;
    LinkRecorder recorder;
    panel.helperDelegate = &recorder;
    // The second value is the path, within the folder, of the document being edited; it is the
    // file that must not be offered.
    const QHBacklinkHelperPanel::ExternalContext context { *outside.registered, QStringLiteral("Proposal.md") };
    panel.show(std::nullopt, context, QRect(parent.mapToGlobal(QPoint(20, 20)), QSize(1, 16)), &parent);
    EXPECT_EQ(panel.width(), QHBacklinkHelperWindow::withFilesWidth);
    // The folder is listed in the background after the panel is shown, so the search has to wait
    // until the files have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.externalFiles().size() == 24; }));
    panel.setSearchText(QStringLiteral("pro"));
    panel.updateResults(QStringLiteral("pro"));
    ASSERT_TRUE(answered(panel));
    // The matching files newest first (the fixture's sorted order stamps them), then the notes.
    EXPECT_EQ(titles(panel),
        QStringList({ "file sub/deeper/Pro tips.md", "file sub/Prototype.md", "file Process notes.md", "Progress",
            "Product plan", "Approach" }));

    // Twenty matching files leave no room for notes.
    panel.updateResults(QStringLiteral("md"));
    ASSERT_TRUE(answered(panel));
    EXPECT_EQ(panel.results().size(), 20);
    EXPECT_TRUE(std::all_of(panel.results().cbegin(), panel.results().cend(),
        [](const QHBacklinkHelperWindow::Row &row) { return row.kind == QHBacklinkHelperWindow::Row::Kind::file; }));
    EXPECT_FALSE(titles(panel).contains(QStringLiteral("file Proposal.md")));
    press(panel, Qt::Key_Down);
    press(panel, Qt::Key_Down);
    press(panel, Qt::Key_Return);
    // Exactly two events: neither the searches nor the arrow keys report anything, and the choice
    // is reported before the dismissal.
    ASSERT_EQ(recorder.events.size(), 2);
    EXPECT_TRUE(recorder.events[0].startsWith(QStringLiteral("file ")));
    EXPECT_EQ(recorder.events[1], QStringLiteral("dismiss"));

    // Two showings in a row: only the second one's listing is kept.
    Outside second({ QStringLiteral("Entry 02.md") });
    const QHBacklinkHelperPanel::ExternalContext other { *second.registered, QString() };
    panel.show(std::nullopt, context, QRect(0, 0, 1, 16), &parent);
    panel.show(std::nullopt, other, QRect(0, 0, 1, 16), &parent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.externalFiles().isEmpty(); }));
    // The first listing may still be under way when the second arrives. The pause gives it time to
    // turn up, which would change the count checked next.
    QTest::qWait(200);
    ASSERT_EQ(panel.externalFiles().size(), 1);
    EXPECT_EQ(panel.externalFiles().first().relativePath, QStringLiteral("Entry 02.md"));
    // A showing without an outside folder right after one with it lists no file.
    panel.show(std::nullopt, context, QRect(0, 0, 1, 16), &parent);
    panel.show(std::nullopt, std::nullopt, QRect(0, 0, 1, 16), &parent);
    // The expected outcome is an empty list, which offers no condition to wait for. A fixed pause
    // is used so that a late listing would be noticed.
    QTest::qWait(500);
    ASSERT_TRUE(answered(panel));
    EXPECT_TRUE(panel.externalFiles().isEmpty());
    EXPECT_FALSE(titles(panel).join(u' ').contains(QStringLiteral("file ")));
}

TEST(EditorPanels, DatePickerStopsAtTheLatestDayAndPicksOnAClickOrReturn)
{
    struct Recorder : QHDatePickerDelegate {
        QList<QDate> picked;
        int dismissed = 0;
        void datePickerDidPick(const QDate &date) override { picked.append(date); }
        void datePickerDidDismiss() override { ++dismissed; }
    } recorder;
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QHDatePickerWindow panel;
    panel.pickerDelegate = &recorder;
    const QDate today(2027, 1, 2);
    // Replaces the clock, so the expected dates hold on whatever day the test runs. The second of
    // January is chosen to make short moves cross a month and a year.
    panel.setToday([today] { return today; });
    const QRect anchor(parent.mapToGlobal(QPoint(20, 20)), QSize(1, 16));

    panel.show(today.addDays(2), QString(), anchor, &parent);
    EXPECT_GE(panel.width(), QHDatePickerWindow::minimumWidth);
    EXPECT_GE(panel.height(), QHDatePickerWindow::minimumHeight);
    EXPECT_FALSE(panel.captionLabel()->isVisible());
    EXPECT_EQ(panel.value(), today);
    EXPECT_TRUE(panel.todayButton()->isEnabled());
    // The latest day is 4 January, so the five presses give 3, 4, 4, 4, 4. The key counts as
    // handled even when the value can no longer move.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(press(panel, Qt::Key_Right));
    EXPECT_EQ(panel.value(), today.addDays(2));
    // Up from 2 January goes back a week into December.
    panel.show(std::nullopt, QString(), anchor, &parent);
    press(panel, Qt::Key_Up);
    EXPECT_EQ(panel.value(), QDate(2026, 12, 26));
    // Down returns from 26 December to 2 January, and Left then goes to the first.
    press(panel, Qt::Key_Down);
    press(panel, Qt::Key_Left);
    EXPECT_EQ(panel.value(), QDate(2027, 1, 1));
    // A key the picker has no use for is reported as not handled, and it neither picks nor closes.
    EXPECT_FALSE(press(panel, Qt::Key_A));
    EXPECT_TRUE(recorder.picked.isEmpty());
    press(panel, Qt::Key_Return);
    EXPECT_EQ(recorder.picked, QList<QDate>({ QDate(2027, 1, 1) }));
    EXPECT_FALSE(panel.isVisible());

    // A latest day in the past opens on it, with "Today" off; a caption shows as plain text.
    panel.show(QDate(2026, 12, 20), QStringLiteral("<b>Due</b>"), anchor, &parent);
    EXPECT_EQ(panel.value(), QDate(2026, 12, 20));
    EXPECT_FALSE(panel.todayButton()->isEnabled());
    EXPECT_TRUE(panel.captionLabel()->isVisible());
    EXPECT_EQ(panel.captionLabel()->textFormat(), Qt::PlainText);

    // A click on a day picks it and closes.
    emit panel.calendar()->clicked(QDate(2026, 12, 18));
    EXPECT_EQ(recorder.picked.last(), QDate(2026, 12, 18));
    EXPECT_FALSE(panel.isVisible());

    // Escape only closes.
    panel.show(std::nullopt, QString(), anchor, &parent);
    press(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    // Only the Escape has been counted: the two picks closed the panel without a dismissal, unlike
    // the link helper, which reports one after a choice.
    EXPECT_EQ(recorder.dismissed, 1);
    EXPECT_EQ(recorder.picked.size(), 2);
}

TEST(EditorPanels, AtInTheTextViewOpensTheCalendarAndEscapeWritesNothing)
{
    collection();
    Editor editor;
    const QString before = editor.view.string();
    editor.type(QStringLiteral(" @"));
    ASSERT_TRUE(editor.date);
    EXPECT_TRUE(editor.date->isVisible());
    QTest::keyClick(&editor.view, Qt::Key_Escape);
    EXPECT_FALSE(editor.date->isVisible());
    // The typed "@" stays in the text, since closing the calendar removes nothing.
    EXPECT_EQ(editor.view.string(), before + QStringLiteral(" @"));
}

TEST(EditorPanels, PaletteShowsEightRowsWithSymbolsAndClosesOnceWithItsWindow)
{
    struct Recorder : QHCommandPaletteDelegate {
        int dismissed = 0;
        void commandPaletteDidSelect(const QHCommandItem &) override { }
        void commandPaletteDidDismiss() override { ++dismissed; }
    } recorder;
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QHCommandPaletteWindow palette;
    palette.paletteDelegate = &recorder;
    QHEditorCapabilities every = QHEditorCapabilities::all();
    // Switched on in addition to the full set, so that the task commands depending on it are
    // listed too.
    every.nativeTaskAttributes = true;
    palette.show(QHCommandContext::task, every, QRect(parent.mapToGlobal(QPoint(20, 20)), QSize(1, 16)), &parent);
    // Thirteen commands are more than the eight visible rows, so the height below is that of a
    // full palette whose list has to scroll.
    ASSERT_EQ(palette.listedLabels().size(), 13);
    EXPECT_EQ(palette.height(), 236);
    const QStringList symbols = palette.listedSymbols();
    for (const QString &symbol : symbols)
        EXPECT_TRUE(QHSymbolImage::exists(symbol)) << symbol.toStdString();
    palette.updateFilter(QStringLiteral("<b>zz"));
    EXPECT_EQ(palette.filterLabel()->textFormat(), Qt::PlainText);
    // The typed tags must appear letter for letter; as rich text the label would swallow them and
    // show bold text instead.
    EXPECT_EQ(palette.filterLabel()->text(), QStringLiteral("<b>zz  ·  No matching commands"));

    parent.showMinimized();
    // The change of window state reaches the palette as an event, so it closes while events are
    // processed, not inside showMinimized.
    QApplication::processEvents();
    EXPECT_FALSE(palette.isVisible());
    EXPECT_EQ(recorder.dismissed, 1);
    parent.showMinimized();
    QApplication::processEvents();
    // The palette is already closed, so minimizing again must not report a second dismissal.
    EXPECT_EQ(recorder.dismissed, 1);
}

TEST(EditorPanels, EveryPanelOpensAboveAnAnchorNearTheBottomAndInsideTheRightEdge)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // Ten pixels from the right edge and, with its height of 16, about five from the bottom: a
    // panel fits neither to the right nor below, so both corrections are needed.
    const QRect nearBottomRight(area.right() - 10, area.bottom() - 20, 1, 16);
    QWidget parent;
    parent.show();

    QHTagHelperWindow tags;
    tags.show(nearBottomRight, &parent);
    QHBacklinkHelperWindow link;
    // This test does not set up the collection, so the helper is given no source of notes; only
    // its position matters here.
    link.setNoteSource(nullptr);
    link.show(std::nullopt, std::nullopt, nearBottomRight, &parent);
    QHDatePickerWindow date;
    date.show(std::nullopt, QString(), nearBottomRight, &parent);
    QHCommandPaletteWindow palette;
    palette.show(QHCommandContext::general, QHEditorCapabilities::all(), nearBottomRight, &parent);
    for (const QWidget *panel : std::initializer_list<const QWidget *> { &tags, &link, &date, &palette }) {
        const QRect frame = panel->geometry();
        EXPECT_EQ(frame.right(), area.right()) << panel->metaObject()->className();
        // QRect counts its bottom row as part of the rectangle, so a distance of 5 leaves 4 free
        // pixels. With the anchor's top at 100 the panel ends at 95, and rows 96 to 99 stay free.
        EXPECT_EQ(frame.bottom(), nearBottomRight.top() - 5) << panel->metaObject()->className();
    }
    // Where there is room, below the anchor, 4 pixels away.
    const QRect roomy(area.left() + 10, area.top() + 10, 1, 16);
    date.show(std::nullopt, QString(), roomy, &parent);
    // The same counting applies downwards: an anchor from 100 to 115 puts the panel's top at 120,
    // with its left edge on the anchor's.
    EXPECT_EQ(date.geometry().topLeft(), QPoint(roomy.left(), roomy.bottom() + 5));
}

TEST(EditorPanels, PicturePreviewsFitA360SquareAndNeverShrinkBelow80By60)
{
    // The 1000 by 500 picture is scaled by 0.36 to 360 by 180. At the same scale 100 by 1000 gives
    // 36 by 360, and the width is then raised to 80, so the frame no longer has the picture's
    // proportions. A height of 333 gives 119.88, which is cut to 119, not rounded. A picture with
    // an empty side has no popover size at all.
    const struct {
        QSizeF picture;
        std::optional<QSize> popover;
    } cases[] = {
        { { 1000, 500 }, QSize(360, 180) },
        { { 100, 1000 }, QSize(80, 360) },
        { { 40, 30 }, QSize(80, 60) },
        { { 1000, 333 }, QSize(360, 119) },
        { { 360, 360 }, QSize(360, 360) },
        { { 0, 20 }, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHImagePreview::popoverSize(c.picture), c.popover) << c.picture.width() << "x" << c.picture.height();

    // A small picture is scaled up to fill its frame.
    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(Qt::red);
    // No parent is given, so the test owns the popover and deletes it at the end.
    QHPopover *popover = QHImagePreview::makePopover(small, small.size(), nullptr);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->behavior(), QHPopover::Behavior::semitransient);
    EXPECT_EQ(popover->contentSize(), QSize(80, 60));
    const QImage shown = popover->contentWidget()->grab().toImage();
    // Looks just inside the bottom right corner, which a picture left at 40 by 30 would not reach
    // in the 80 by 60 frame. The position comes from the grabbed image's own size, because on a
    // high-density screen that image has more pixels than the widget.
    EXPECT_EQ(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(Qt::red));
    delete popover;
}
