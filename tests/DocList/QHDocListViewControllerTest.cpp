// The note list pane against a real index: selection kept by id across reloads, deferred and
// automatic selection, trashing with the selection moving on, the list keys, the search field and
// a collection switch.

#include "Quillhive/DocList/QHDocListViewController.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "QHCore/Index/QHTag.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHFilterBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include "tests/DocList/QHDocListTesting.h"

#include <gtest/gtest.h>

namespace {

// Drives the pane through its public calls and synthetic key events, then checks its rows, its
// selection and what it told a fake delegate. Store keeps notes in a temporary index, and Pane
// wires the controller to that index, to the delegate and to a trasher that really marks notes as
// trashed there. Loads finish through the event loop, so a test has to wait for one before it
// reads the new rows. The delegate's lists and counters add up during a test, so later
// expectations include earlier steps unless a list is cleared.
struct Store {
    QTemporaryDir folder;
    // The folder is declared before the store because members are built in order and destroyed in
    // reverse: the index path needs an existing folder, and this reference to the store is dropped
    // before the folder is deleted.
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    int added = 0;

    // Newer notes list first: each added note is a minute older than the one before.
    QUuid add(const QString &title, const QString &tag = {})
    {
        QHModelContext context(store);
        auto note = QHNote::create(title, QStringLiteral("some text"));
        // The counter is raised before it is used, so the first note is dated 60 seconds back, the
        // second 120 and the third 180. Notes added as A, B, C are therefore listed as A, B, C.
        note->setModifiedDate(QDateTime::currentDateTime().addSecs(-60 * ++added));
        if (!tag.isEmpty()) {
            auto row = QHTag::create(tag);
            context.insert(row);
            note->addTag(row);
        }
        context.insert(note);
        context.save();
        return note->id();
    }

    // Writes to the index without telling the pane, so a test can make a note leave the list from
    // outside. Pane's trasher uses it too. An id that matches no note changes nothing.
    void trash(const QUuid &id)
    {
        QHModelContext context(store);
        for (const auto &note : context.fetch(QHFetchDescriptor<QHNote> {
                 QHPredicate::equal(QStringLiteral("id"), QVariant::fromValue(id)), {}, {} }))
            note->setIsTrashed(true);
        context.save();
    }
};

// Records the controller's requests in lists and counters instead of acting on them;
// closeEditorWindows is accepted and dropped. editorNote and sidebarCollapsed work the other way
// round: a test sets them and the controller reads them as the state of the editor and the
// sidebar.
struct FakeDelegate : QHDocListSelectionDelegate {
    QList<QUuid> opened;
    int focusedEditor = 0;
    int focusedSidebar = 0;
    bool sidebarCollapsed = false;
    int allNotesSelected = 0;
    QStringList emptyEditorMessages;
    int emptyPrompts = 0;
    QList<QUuid> forgotten;
    std::optional<QUuid> editorNote;
    int skippedAutosaves = 0;

    void openSelectedNote(const std::shared_ptr<QHNote> &note) override { opened.append(note->id()); }
    void focusEditor() override { ++focusedEditor; }
    bool isSidebarCollapsed() const override { return sidebarCollapsed; }
    void focusSidebar() override { ++focusedSidebar; }
    void selectAllNotes() override { ++allNotesSelected; }
    void showEmptyEditor(const QString &message) override { emptyEditorMessages.append(message); }
    void showEmptyStatePrompt() override { ++emptyPrompts; }
    void forgetNavigation(const QUuid &id) override { forgotten.append(id); }
    void closeEditorWindows(const QList<QUuid> &) override { }
    std::optional<QUuid> editorNoteID() const override { return editorNote; }
    std::optional<QString> editorFileURL() const override { return std::nullopt; }
    void skipAutosaveOnNextDetach() override { ++skippedAutosaves; }
    std::optional<QUuid> trashedNotePageNoteID() const override { return std::nullopt; }
};

// Holds the store by reference, so the Store must outlive the Pane. The delegate is declared
// before the list, so it is still there while the controller that was given its address is
// destroyed.
struct Pane {
    Store &store;
    FakeDelegate delegate;
    QHDocListViewController list;
    QList<QList<QUuid>> trashed;
    // Makes the trasher return a report without a success and leave the index alone; the ids are
    // recorded in trashed all the same.
    bool trashFails = false;
    bool writable = true;

    // The controller gets a callback that returns the store, not the store itself. The collection
    // switch test builds on this to put another store in its place.
    explicit Pane(Store &s)
        : store(s)
        , list(nullptr, [this] { return store.store; })
    {
        list.setDelegate(&delegate);
        // Records the ids of the call before anything else, so trashed shows one entry per call,
        // with several ids when several rows were selected. Then it trashes note by note and
        // enters each id as a success in the report, which is how the controller learns what was
        // trashed.
        list.setTrasher([this](const QList<QUuid> &ids, QWidget *) {
            trashed.append(ids);
            QHNoteWriteReport report(QStringLiteral("trash"));
            if (trashFails)
                return report;
            for (const QUuid &id : ids) {
                store.trash(id);
                report.succeed(id);
            }
            return report;
        });
        list.setWritableCheck([this] { return writable; });
        list.resize(320, 600);
        list.show();
    }

    // Starts a reload and runs the event loop until the completion callback has come. False means
    // that it did not come within waitFor's five seconds. The number of rows is ignored, so a load
    // that finds no notes counts as finished too.
    bool load()
    {
        bool done = false;
        list.reload(false, [&](qsizetype) { done = true; });
        return waitFor([&] { return done; });
    }

    QList<QUuid> selected() const { return list.targetNoteIDs(); }

    // Sends the press straight to the table, whichever widget has the focus. sendEvent returns
    // after the event was handled, so direct effects can be checked on the next line without
    // waiting.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(list.tableView(), &press);
    }
};

// B and C stand on rows 1 and 2. Kept by row number, the selection would point at C and at a row
// that no longer exists once B is gone; kept by id, it is C alone, now on row 1.
TEST(DocListViewController, SelectionSurvivesAReloadByNoteID)
{
    Store store;
    const QUuid a = store.add("A");
    const QUuid b = store.add("B");
    const QUuid c = store.add("C");
    Pane pane(store);
    ASSERT_TRUE(pane.load());
    ASSERT_EQ(pane.list.displayedNoteIDs(), QList<QUuid>({ a, b, c }));
    pane.list.selectNote(b);
    // Extend the selection to C without reporting anything.
    QItemSelectionModel *selection = pane.list.tableView()->selectionModel();
    selection->select(pane.list.model()->index(2), QItemSelectionModel::Select);
    // Forgets what selecting b may have recorded, so the check at the end speaks about the reload
    // alone.
    pane.delegate.opened.clear();
    ASSERT_EQ(pane.selected(), QList<QUuid>({ b, c }));

    // B leaves the list: C stays selected at its new row, and nothing opens.
    store.trash(b);
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(pane.list.displayedNoteIDs(), QList<QUuid>({ a, c }));
    EXPECT_EQ(pane.selected(), QList<QUuid>({ c }));
    EXPECT_TRUE(pane.delegate.opened.isEmpty());
}

// When b is selected there is no row for it yet, so the controller has to keep the id until the
// first rows arrive. Applying it then must not open the note through the delegate.
TEST(DocListViewController, SelectionsBeforeTheFirstLoadAreResolvedByIt)
{
    Store store;
    const QUuid a = store.add("A");
    const QUuid b = store.add("B");
    Pane pane(store);
    EXPECT_EQ(pane.list.emptyLabel()->text(), QString::fromUtf8("Loading…"));
    pane.list.selectNote(b);
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(pane.selected(), QList<QUuid>({ b }));
    EXPECT_TRUE(pane.delegate.opened.isEmpty());
    EXPECT_TRUE(pane.list.emptyLabel()->isHidden());

    // After the first load an unlisted note is not remembered and the selection stays.
    pane.list.selectNote(QUuid::createUuid());
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(pane.selected(), QList<QUuid>({ b }));
    // Selecting or clearing reports nothing.
    pane.list.selectNoteOrDeselect(QUuid::createUuid(), true);
    // An id that is not listed empties the selection here, whereas selectNote above left b
    // selected for the same kind of id.
    EXPECT_TRUE(pane.selected().isEmpty());
    pane.list.selectNoteOrDeselect(a, true);
    EXPECT_EQ(pane.selected(), QList<QUuid>({ a }));
    EXPECT_TRUE(pane.delegate.opened.isEmpty());
}

TEST(DocListViewController, TheOpenNotesRowIsSelectedWhenItComesIntoTheList)
{
    Store store;
    Pane pane(store);
    ASSERT_TRUE(pane.load());
    // The note is open before the index lists it (a first start): nothing to select yet.
    const QUuid open = QUuid::createUuid();
    // This id belongs to no note in the index, so the call that follows finds no row for it and
    // the selection stays empty.
    pane.list.setActiveNoteID(open);
    pane.list.selectNoteOrDeselect(open, true);
    EXPECT_TRUE(pane.selected().isEmpty());

    store.add("Older");
    // Added second and therefore dated a minute earlier, so it stands on row 1, below the note
    // titled Older.
    const QUuid listed = store.add("Open");
    // add gives the note an id of its own, so the active id has to be set again. The next load
    // finds that id among its rows while nothing is selected, and selects it.
    pane.list.setActiveNoteID(listed);
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(pane.selected(), QList<QUuid>({ listed }));
    EXPECT_TRUE(pane.delegate.opened.isEmpty());

    // A selection the user made stays.
    const QUuid older = pane.list.displayedNoteIDs().first() == listed ? pane.list.displayedNoteIDs().last()
                                                                        : pane.list.displayedNoteIDs().first();
    // The active id is still that of the other note, so this shows that a reload does not pull an
    // existing selection back to the open note.
    pane.list.selectNoteOrDeselect(older, true);
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(pane.selected(), QList<QUuid>({ older }));
}

// The request is made before the load that fulfils it. With rows the first one is opened through
// the delegate; without rows the delegate is asked for the empty editor with a message instead.
TEST(DocListViewController, AutoSelectFirstOpensRowZeroOrTheEmptyEditor)
{
    Store store;
    const QUuid a = store.add("A");
    Pane pane(store);
    pane.list.requestAutoSelectFirst();
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(pane.delegate.opened, QList<QUuid>({ a }));

    bool done = false;
    pane.list.requestAutoSelectFirst();
    // No note was trashed, so this filter yields no rows. The completion still has to run, or the
    // wait below would time out.
    pane.list.setFilter(QHDocListFilter::trash(), [&](qsizetype) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(pane.delegate.emptyEditorMessages, QStringList({ "Start typing to create a note" }));
}

TEST(DocListViewController, TrashingMovesTheSelectionToANeighbour)
{
    Store store;
    const QUuid a = store.add("A", "work");
    const QUuid b = store.add("B", "home");
    const QUuid c = store.add("C", "home");
    Pane pane(store);
    ASSERT_TRUE(pane.load());

    // The open note is the last row: the new last row opens.
    pane.delegate.editorNote = c;
    pane.list.setActiveNoteID(c);
    // c is on row 2 of rows 0 to 2. Once it is gone the last row is 1, so b is selected and
    // opened. The row is gone when the call returns, which is why no wait follows.
    pane.list.trashNotes(c);
    EXPECT_EQ(pane.list.displayedNoteIDs(), QList<QUuid>({ a, b }));
    EXPECT_EQ(pane.selected(), QList<QUuid>({ b }));
    EXPECT_EQ(pane.delegate.opened, QList<QUuid>({ b }));
    // The trashed note is the one in the editor, so the editor is told once to skip its autosave
    // when it lets go of the note.
    EXPECT_EQ(pane.delegate.skippedAutosaves, 1);
    EXPECT_EQ(pane.delegate.forgotten, QList<QUuid>({ c }));

    // Another note than the open one: the open note's row stays selected.
    pane.delegate.editorNote = b;
    pane.list.setActiveNoteID(b);
    pane.list.trashNotes(a);
    EXPECT_EQ(pane.list.displayedNoteIDs(), QList<QUuid>({ b }));
    EXPECT_EQ(pane.selected(), QList<QUuid>({ b }));
    // Still the one entry from the step before: b was open already, so its row is selected without
    // opening it again.
    EXPECT_EQ(pane.delegate.opened.size(), 1);

    // A failed trash leaves the row.
    pane.trashFails = true;
    pane.list.trashNotes(b);
    EXPECT_EQ(pane.list.displayedNoteIDs(), QList<QUuid>({ b }));
    pane.trashFails = false;

    // The only note of a tag: the editor's start prompt.
    bool done = false;
    // b and c both carry this tag, but c was trashed in the index above, so the tag now lists b
    // alone.
    pane.list.setFilter(QHDocListFilter::tag("home"), [&](qsizetype) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // Under a tag filter an emptied list leads to the start prompt; the next test shows that
    // favourites lead to all notes instead.
    pane.list.trashNotes(b);
    EXPECT_TRUE(pane.list.displayedNoteIDs().isEmpty());
    EXPECT_EQ(pane.delegate.emptyPrompts, 1);
    EXPECT_EQ(pane.delegate.allNotesSelected, 0);
}

TEST(DocListViewController, TrashingTheLastFavouriteShowsAllNotes)
{
    Store store;
    const QUuid a = store.add("A");
    {
        QHModelContext context(store.store);
        // A descriptor without a predicate fetches every note in the index, which here is just A.
        for (const auto &note : context.fetch(QHFetchDescriptor<QHNote> {}))
            note->setIsFavourite(true);
        context.save();
    }
    Pane pane(store);
    bool done = false;
    pane.list.setFilter(QHDocListFilter::favourites(), [&](qsizetype) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    pane.delegate.editorNote = a;
    pane.list.trashNotes(a);
    EXPECT_EQ(pane.delegate.allNotesSelected, 1);
    EXPECT_EQ(pane.delegate.emptyPrompts, 0);
}

// The blocks build on each other: selection, counters and recorded calls run on from one to the
// next, so moving a block changes what the later ones expect.
TEST(DocListViewController, ListKeys)
{
    Store store;
    const QUuid a = store.add("A");
    const QUuid b = store.add("B");
    Pane pane(store);
    ASSERT_TRUE(pane.load());

    // Nothing selected: the trash keys trash nothing.
    pane.key(Qt::Key_Delete);
    pane.key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(pane.trashed.isEmpty());

    pane.list.selectNote(a);
    pane.key(Qt::Key_Return);
    EXPECT_EQ(pane.delegate.focusedEditor, 1);
    pane.key(Qt::Key_Left);
    EXPECT_EQ(pane.delegate.focusedSidebar, 1);
    pane.delegate.sidebarCollapsed = true;
    // With the sidebar collapsed there is nothing to move to, so the counter keeps its value from
    // the first press.
    pane.key(Qt::Key_Left);
    EXPECT_EQ(pane.delegate.focusedSidebar, 1);

    // Two rows: Return does not move into the editor.
    pane.list.tableView()->selectionModel()->select(pane.list.model()->index(1), QItemSelectionModel::Select);
    pane.key(Qt::Key_Return);
    EXPECT_EQ(pane.delegate.focusedEditor, 1);

    // While a note loads every key is ignored.
    pane.list.setNoteIsLoading(true);
    pane.key(Qt::Key_Delete);
    EXPECT_TRUE(pane.trashed.isEmpty());
    pane.list.setNoteIsLoading(false);

    // A read-only collection beeps.
    pane.writable = false;
    pane.key(Qt::Key_Backspace, Qt::ControlModifier);
    // Both rows are selected here, so it is the writable check that keeps the trasher from being
    // called.
    EXPECT_TRUE(pane.trashed.isEmpty());
    pane.writable = true;

    // a and b have both been selected since the Return check, so one call carries both ids and the
    // list ends up empty.
    pane.key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(pane.trashed, QList<QList<QUuid>>({ { a, b } }));
    EXPECT_TRUE(pane.list.displayedNoteIDs().isEmpty());

    // In the trash view nothing is trashed again.
    bool done = false;
    pane.list.setFilter(QHDocListFilter::trash(), [&](qsizetype) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The trasher really marked a as trashed, so it is listed under this filter and can be
    // selected. With nothing selected, the key press below would prove nothing.
    pane.list.selectNote(a);
    pane.key(Qt::Key_Delete);
    EXPECT_EQ(pane.trashed.size(), 1);
}

TEST(DocListViewController, SearchWaitsForThreeCharacters)
{
    Store store;
    store.add("Groceries");
    store.add("Milk run");
    Pane pane(store);
    ASSERT_TRUE(pane.load());
    QHAutoSelectTextField *field = pane.list.filterBar()->textField();
    field->setFocus();
    // Sends one press per character, with the letter as the event's text, so the field passes
    // through every intermediate content as it does when a user types.
    const auto type = [&](const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    };
    type("mi");
    EXPECT_FALSE(pane.list.isSearchPending());
    EXPECT_TRUE(pane.list.searchQuery().isEmpty());
    type("l");
    // The third letter makes the search pending but leaves the query empty. It is applied once the
    // event loop has run for a while, and then "mil" matches Milk run alone.
    EXPECT_TRUE(pane.list.isSearchPending());
    EXPECT_TRUE(pane.list.searchQuery().isEmpty());
    ASSERT_TRUE(waitFor([&] { return pane.list.displayedNoteIDs().size() == 1; }));
    EXPECT_EQ(pane.list.searchQuery(), "mil");

    // Two letters between blanks do not search: the list shows every note at once.
    field->setText(QString());
    type(" mi ");
    // " mi " has four characters, yet blanks at the ends do not count towards the three that start
    // a search.
    EXPECT_FALSE(pane.list.isSearchPending());
    ASSERT_TRUE(waitFor([&] { return pane.list.displayedNoteIDs().size() == 2; }));

    // Return applies at once.
    field->setText(QStringLiteral("groc"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    // No event loop runs between the key press and this check, so Return must set the query itself
    // instead of leaving it pending.
    EXPECT_EQ(pane.list.searchQuery(), "groc");
    ASSERT_TRUE(waitFor([&] { return pane.list.displayedNoteIDs().size() == 1; }));

    // Another filter empties the field and the search.
    pane.list.setFilter(QHDocListFilter::allNotes());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(pane.list.searchQuery().isEmpty());
}

TEST(DocListViewController, ACollectionSwitchShowsLoadingUntilTheNewStoresRows)
{
    Store left;
    Store next;
    left.add("Old");
    const QUuid fresh = next.add("New");
    std::shared_ptr<QHModelStore> active = left.store;
    FakeDelegate delegate;
    // Reads the variable by reference at each call, so assigning to active is all it takes to hand
    // the controller another store.
    QHDocListViewController list(nullptr, [&] { return active; });
    list.setDelegate(&delegate);
    list.resize(320, 400);
    // No reload was asked for: the controller's own first load brings the old row, even though the
    // widget is never shown.
    ASSERT_TRUE(waitFor([&] { return list.displayedNoteIDs().size() == 1; }));

    list.prepareForCollectionSwitch();
    EXPECT_TRUE(list.displayedNoteIDs().isEmpty());
    EXPECT_EQ(list.emptyLabel()->text(), QString::fromUtf8("Loading notes…"));
    EXPECT_FALSE(list.emptyLabel()->isHidden());
    EXPECT_TRUE(list.isSpinnerRunning());
    // This reload falls between the two halves of the switch, while the callback still returns the
    // old store. The rows at the end must be those of the new store all the same.
    list.reload();
    // The store is exchanged before the switch is finished, so that the callback returns the new
    // one to whatever loads from then on.
    active = next.store;
    list.finishCollectionSwitch();
    ASSERT_TRUE(waitFor([&] { return !list.isSpinnerRunning(); }));
    EXPECT_EQ(list.displayedNoteIDs(), QList<QUuid>({ fresh }));
    EXPECT_TRUE(list.emptyLabel()->isHidden());
}

TEST(DocListViewController, ScrollingLoadsDetailsAroundTheVisibleRowsOnly)
{
    Store store;
    {
        QHModelContext context(store.store);
        QHModelContext::BulkWrites bulk(context);
        // Note i is dated i + 1 minutes back, so its row number equals i. Row 200 therefore has to
        // show "preview 200", which the subtitle check uses.
        for (int i = 0; i < 400; ++i) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(i), QStringLiteral("preview %1").arg(i));
            note->setModifiedDate(QDateTime::currentDateTime().addSecs(-60 * (i + 1)));
            context.insert(note);
        }
        context.save();
    }
    Pane pane(store);
    ASSERT_TRUE(pane.load());
    const auto detailed
        = [&](int row) { return pane.list.model()->cell(pane.list.displayedNoteIDs().at(row))->hasDetails; };
    // Also waits until no details load is running; otherwise row 200 could lack its details merely
    // because they were still on their way.
    ASSERT_TRUE(waitFor([&] { return detailed(0) && !pane.list.loader()->isDetailsLoadRunning(); }));
    // Row 39 would be in view only if rows were 15 pixels high (600 / 40), so details are loaded
    // some way beyond the visible rows.
    EXPECT_TRUE(detailed(39));
    EXPECT_FALSE(detailed(200));

    pane.list.tableView()->scrollTo(pane.list.model()->index(200), QAbstractItemView::PositionAtTop);
    // Asks the table which row is really at the top, since the scroll need not end exactly at 200.
    // A point without a row gives -1, which the check below catches as well.
    const int first = pane.list.tableView()->indexAt(QPoint(1, 1)).row();
    ASSERT_GE(first, 150);
    ASSERT_TRUE(waitFor([&] { return detailed(first) && detailed(first + 5); }));
    EXPECT_EQ(pane.list.model()->cell(pane.list.displayedNoteIDs().at(first))->subtitle,
        QStringLiteral("preview %1").arg(first));
    QCoreApplication::processEvents();
    EXPECT_FALSE(detailed(399));
    // Row 100 was jumped over by the scroll, so passing a row is not enough to load its details.
    EXPECT_FALSE(detailed(100));
}

TEST(DocListViewController, ARenamedNoteShowsItsNewTitle)
{
    Store store;
    const QUuid a = store.add("A");
    Pane pane(store);
    ASSERT_TRUE(pane.load());
    // A trailing ".md" is cut in upper or lower case, so "Notes.MD" shows as "Notes". If nothing
    // is left, as with ".md", the title is "Untitled"; a name without the ending stays as it is.
    const struct {
        const char *newTitle;
        const char *shown;
    } cases[] = { { "Plan.md", "Plan" }, { ".md", "Untitled" }, { "Notes.MD", "Notes" }, { "Draft", "Draft" } };
    for (const auto &c : cases) {
        // The index still holds the title "A" and no load is waited for, so the title checked
        // below can come only from the notification.
        QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.noteRenamed"), nullptr,
            { { QStringLiteral("noteID"), QVariant::fromValue(a) },
                { QStringLiteral("newTitle"), QString(c.newTitle) } });
        EXPECT_EQ(pane.list.model()->cell(a)->displayTitle, c.shown) << c.newTitle;
    }
}

} // namespace
