// The note list's commands: which notes they act on, the context menu of each situation, the
// confirmations and what the rows do afterwards, the read-only collection, and the drag data and
// drop placement of a hand-ordered tag list.

#include "Quillhive/DocList/QHDocListCommands.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHStoreOpener.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListModel.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/DocList/QHDocListTesting.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = QHDocListFilter::Kind;
using Commands = QHDocListCommands;

// Flattens a menu to text so that a whole menu can be compared at once. Separators become "---",
// and below an item with a submenu only the ticked entries follow, so a submenu without ticks adds
// just its own title. Whether items are enabled is not recorded.
QStringList menuLines(const QMenu &menu)
{
    QStringList lines;
    for (QAction *item : menu.actions()) {
        if (item->isSeparator()) {
            lines.append(QStringLiteral("---"));
            continue;
        }
        lines.append(item->text());
        if (item->menu()) {
            for (QAction *role : item->menu()->actions()) {
                if (!role->isSeparator() && role->isChecked())
                    lines.append(QStringLiteral("  on: ") + role->text());
            }
        }
    }
    return lines;
}

// The identifiers are random, so expected results have to be written by position in the list and
// cannot lean on any sort order of the values.
QList<QUuid> ids(int count)
{
    QList<QUuid> list;
    for (int i = 0; i < count; ++i)
        list.append(QUuid::createUuid());
    return list;
}

} // namespace

TEST(DocListCommands, TargetNotesFollowTheClickAndTheSelection)
{
    const QList<QUuid> items = ids(5);
    const struct {
        // Row numbers in any order; -1 as the clicked row means that there was no click. The click
        // decides: inside the selection it stands for the whole selection, outside it for that row
        // alone.
        QList<qsizetype> selected;
        qsizetype clicked;
        QList<QUuid> expected;
    } cases[] = {
        { { 3, 1 }, -1, { items[1], items[3] } }, // keyboard or main menu: the selection in row order
        { { 1, 2, 3 }, 2, { items[1], items[2], items[3] } }, // a clicked row of a multi-selection
        { { 1, 2, 3 }, 4, { items[4] } }, // an unselected clicked row alone
        { { 2 }, 2, { items[2] } }, { {}, 7, {} }, // beyond the rows
        { { 1, 9 }, -1, { items[1] } }, // rows beyond the items are skipped
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.clicked);
        // Row 7 of five items and the selected row 9 must drop out quietly rather than be read
        // past the end of the list.
        EXPECT_EQ(Commands::targetNoteIDs(items, step.selected, step.clicked), step.expected);
    }
}

TEST(DocListCommands, ContextMenusOfEachSituation)
{
    using State = Commands::MenuState;
    // The menu is built from this state alone, without a list, so the target count and the clicked
    // row are set independently. The six rows matter only where a case depends on the list being
    // empty.
    const auto state = [](Kind filter, qsizetype clicked, qsizetype targets, bool manualTag = false) {
        State s;
        s.filter = filter;
        s.rowCount = 6;
        s.clickedRow = clicked;
        s.targetCount = targets;
        s.manualTagList = manualTag;
        return s;
    };
    // Differs from the first case only in having no rows, which is what takes "Empty Trash" away.
    State emptyTrash = state(Kind::trash, -1, 0);
    emptyTrash.rowCount = 0;
    // The list's filter, not the note's flag, decides on "Unarchive". An archived note among all
    // notes gets neither "Archive" nor "Unarchive", while the archived list offers "Unarchive"
    // without this flag being set.
    State favouriteArchived = state(Kind::allNotes, 2, 1);
    favouriteArchived.clickedIsFavourite = true;
    favouriteArchived.clickedIsArchived = true;
    State book = state(Kind::tag, 2, 1, true);
    // Setting this to false is what brings "Mark as Book" into the expected menu.
    book.clickedBook = false;
    book.roles = { QStringLiteral("chapter") };
    State mixedRoles = state(Kind::tag, 2, 3, true);
    // Two different roles among the targets leave the submenu without a tick, so the expected text
    // has no "on:" line.
    mixedRoles.roles = { QStringLiteral("chapter"), QStringLiteral("scene") };

    const QStringList single { "Open in New Window", "Show Version History", "Copy Link", "---", "Add to Favourites",
        "Archive", "---", "Move to Trash" };
    // With more than one target the labels carry the count, as in "Restore (3 notes)", though the
    // role submenu shows only "(3)". The order changes too: "Move to Trash" is last for a single
    // note but first for several.
    const struct {
        const char *name;
        State state;
        QStringList expected;
    } cases[] = {
        { "trash, empty area", state(Kind::trash, -1, 0), { "Empty Trash" } },
        { "empty trash, empty area", emptyTrash, {} },
        { "other list, empty area", state(Kind::allNotes, -1, 0), {} },
        { "beyond the rows", state(Kind::allNotes, 9, 0), {} },
        { "trash, one note", state(Kind::trash, 1, 1),
            { "Restore", "Delete Permanently", "---", "Select All", "---", "Empty Trash" } },
        { "trash, three notes", state(Kind::trash, 1, 3),
            { "Restore (3 notes)", "Delete Permanently (3 notes)", "---", "Select All", "---", "Empty Trash" } },
        { "three notes of a manual tag list", mixedRoles,
            { "Move to Trash (3 notes)", "---", "Add to Favourites (3 notes)", "Remove from Favourites (3 notes)",
                "---", "Archive (3 notes)", "---", "Manuscript Role (3)", "---", "Select All" } },
        { "two archived notes", state(Kind::archived, 1, 2),
            { "Move to Trash (2 notes)", "---", "Add to Favourites (2 notes)", "Remove from Favourites (2 notes)",
                "---", "Unarchive (2 notes)", "---", "Select All" } },
        { "one note", state(Kind::allNotes, 2, 1), single },
        { "a favourite archived note", favouriteArchived,
            { "Open in New Window", "Show Version History", "Copy Link", "---", "Remove from Favourites", "---",
                "Move to Trash" } },
        { "an archived list", state(Kind::archived, 0, 1),
            { "Open in New Window", "Show Version History", "Copy Link", "---", "Add to Favourites", "Unarchive", "---",
                "Move to Trash" } },
        { "a chapter with a top heading in a manual tag list", book,
            { "Open in New Window", "Show Version History", "Copy Link", "---", "Add to Favourites", "Archive", "---",
                "Manuscript Role", "  on: Chapter", "---", "Mark as Book", "---", "Move to Trash" } },
    };
    // A plain object is enough as the target, because the items are only read here and never
    // triggered.
    QObject target;
    for (const auto &step : cases) {
        SCOPED_TRACE(step.name);
        QMenu menu;
        Commands::fillContextMenu(&menu, step.state, &target);
        EXPECT_EQ(menuLines(menu), step.expected);
    }

    // No role ticks "None (Remove Role)" only.
    QMenu menu;
    Commands::fillContextMenu(&menu, state(Kind::tag, 2, 1, true), &target);
    // Position 7 follows from the single-note menu: three items, a separator, the favourites and
    // archive items, another separator, then the role submenu. Adding an item above it shifts this
    // index.
    const QAction *roles = menu.actions().at(7);
    // Stops the test before the submenu is dereferenced, in case another item has moved into this
    // place.
    ASSERT_TRUE(roles->menu());
    EXPECT_TRUE(roles->menu()->actions().last()->isChecked());
    EXPECT_FALSE(roles->menu()->actions().first()->isChecked());
}

TEST(DocListCommands, DragDataCarriesTheRowsAndTheirTag)
{
    const QList<QUuid> items = ids(4);
    // Missing data becomes an empty object, so the checks below fail on their values instead of
    // crashing.
    const auto decoded = [](const std::optional<QByteArray> &data) {
        return QJsonDocument::fromJson(data.value_or(QByteArray())).object();
    };
    // The third of three selected rows carries all three, in row order.
    const QJsonObject all
        = decoded(Commands::dragData(items, { 2, 0, 1 }, 2, QHDocListFilter::tag(QStringLiteral("work"))));
    // Feeds the drag data back into the drop. Only row 3 is left over as not dragged, which proves
    // that rows 0, 1 and 2 were carried.
    ASSERT_EQ(Commands::dropPlacement(QJsonDocument(all).toJson(), items, 4,
                  QHDocListFilter::tag(QStringLiteral("work")), QHDocSortOrder::manual)
                  ->others,
        QList<QUuid> { items[3] });
    EXPECT_EQ(all.value(QStringLiteral("sourceTagPath")).toString(), QStringLiteral("work"));
    // Both kinds of list store their path under the same key, so this flag is what tells a tag
    // from a tag prefix.
    EXPECT_FALSE(all.value(QStringLiteral("isTagPrefix")).toBool());
    // An unselected row alone; a prefix list and the favourites.
    const QJsonObject one
        = decoded(Commands::dragData(items, { 0, 1 }, 3, QHDocListFilter::tagPrefix(QStringLiteral("a/b"))));
    // Row 3 lies outside the selection of rows 0 and 1, so the selection is ignored and one note
    // is carried.
    EXPECT_EQ(one.value(QStringLiteral("noteIDs")).toArray().size(), 1);
    // Parsed back to a QUuid so that the textual form, such as braces or letter case, does not
    // matter.
    EXPECT_EQ(QUuid::fromString(one.value(QStringLiteral("noteIDs")).toArray().first().toString()), items[3]);
    EXPECT_TRUE(one.value(QStringLiteral("isTagPrefix")).toBool());
    EXPECT_EQ(one.value(QStringLiteral("sourceTagPath")).toString(), QStringLiteral("a/b"));
    const QJsonObject favourite = decoded(Commands::dragData(items, {}, 0, QHDocListFilter::favourites()));
    // Favourites belong to no tag; a missing key and an empty string both read as empty here.
    EXPECT_EQ(favourite.value(QStringLiteral("sourceTagPath")).toString(), QString());
    // Row 4 is past the last of the four items, so there is no data at all rather than data with
    // an empty list.
    EXPECT_FALSE(Commands::dragData(items, {}, 4, QHDocListFilter::favourites()));
}

TEST(DocListCommands, DropsReorderOnlyAHandOrderedTagListFromItself)
{
    const QHDocListFilter tag = QHDocListFilter::tag(QStringLiteral("work"));
    const QList<QUuid> items = ids(7);
    // The drag data that the cases below reuse: one note, the tag it was dragged from, and no
    // prefix list.
    const QByteArray row1 = QHNoteDrag::encode({ { items[1] }, QStringLiteral("work"), false });

    // Row 1 dropped above row 5: rows 0, 2, 3 and 4 stay above it.
    const auto placement = Commands::dropPlacement(row1, items, 5, tag, QHDocSortOrder::manual);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->primaryID, items[1]);
    // The index counts among the notes that stay, not among the rows on screen: the drop is before
    // row 5, and one dragged row lay above it, so 5 - 1 = 4.
    EXPECT_EQ(placement->insertIndex, 4);
    EXPECT_EQ(placement->others, (QList<QUuid> { items[0], items[2], items[3], items[4], items[5], items[6] }));
    EXPECT_EQ(placement->contextKey, QStringLiteral("work"));
    // Dropping below the last row gives 7 - 1 = 6, which is the number of remaining notes and so
    // means appending.
    EXPECT_EQ(Commands::dropPlacement(row1, items, 7, tag, QHDocSortOrder::manual)->insertIndex, 6);

    // The first two cases keep the good drag data and change only the sort order or the list; the
    // other three keep the list and spoil the data. The drop row stays 5, which was accepted
    // above.
    const struct {
        const char *name;
        QByteArray data;
        QHDocListFilter filter;
        QHDocSortOrder sort;
    } refused[] = {
        { "sorted by title", row1, tag, QHDocSortOrder::titleAZ },
        { "all notes", row1, QHDocListFilter::allNotes(), QHDocSortOrder::manual },
        { "not an object", "[1,2]", tag, QHDocSortOrder::manual },
        { "no noteIDs", R"({"sourceTagPath":"work"})", tag, QHDocSortOrder::manual },
        { "only invalid ids", R"({"noteIDs":["nope","1234"]})", tag, QHDocSortOrder::manual },
    };
    for (const auto &step : refused) {
        SCOPED_TRACE(step.name);
        EXPECT_FALSE(Commands::dropPlacement(step.data, items, 5, step.filter, step.sort));
    }

    // The drop indicator: between rows of the list's own drag in a hand-ordered tag list only.
    EXPECT_TRUE(Commands::acceptsDrop(true, true, true, tag, QHDocSortOrder::manual));
    // The accepted call above has three true flags. Each of these three calls turns one of them
    // off, and that alone must refuse the drop.
    EXPECT_FALSE(Commands::acceptsDrop(false, true, true, tag, QHDocSortOrder::manual)); // another view
    EXPECT_FALSE(Commands::acceptsDrop(true, true, false, tag, QHDocSortOrder::manual)); // onto a row
    EXPECT_FALSE(Commands::acceptsDrop(true, false, true, tag, QHDocSortOrder::manual));
    // A prefix list refuses the drop even in manual order with the flags all true.
    EXPECT_FALSE(Commands::acceptsDrop(
        true, true, true, QHDocListFilter::tagPrefix(QStringLiteral("w")), QHDocSortOrder::manual));
}

namespace {

// A list of three notes over a real index, with note services that record their calls.
struct ListWithServices {
    // Has to come before the store: members are initialised in order, so the folder must exist
    // when the index is opened in it, and it is deleted only after the store and the list are
    // gone.
    QTemporaryDir folder;
    std::shared_ptr<QHModelStore> store = QHStoreOpener::open(QDir(folder.path()).filePath("index.store")).store;
    // Identifiers in creation order, which is also the row order, so notes[1] is the note in row
    // 1.
    QList<QUuid> notes;
    std::unique_ptr<QHDocListViewController> list;
    // One entry for each service call, made of a name and the number of notes, such as "delete 2".
    QStringList calls;
    QList<QHAlert> alerts;
    // The index of the button that the presenter presses. The default of 1 is "Cancel" in the
    // alerts tested here, so a test has to set 0 before anything is confirmed.
    int answer = 1;
    // Read through a callback whenever the list asks, so a test may change it after the list has
    // been built.
    bool writable = true;

    ListWithServices()
    {
        QHModelContext context(store);
        for (int i = 0; i < 3; ++i) {
            auto note = QHNote::create(QStringLiteral("Note %1").arg(i), QStringLiteral("text"));
            // Makes each note a minute older than the one before, so the rows, newest first,
            // follow the order of creation.
            note->setModifiedDate(QDateTime::currentDateTime().addSecs(-60 * i));
            context.insert(note);
            notes.append(note->id());
        }
        // The notes have to be saved before the list is created and loaded below, as it reads them
        // from the store and not from this context.
        context.save();
        Commands::NoteServices services;
        // Builds a service that changes nothing, logs its call and reports success for each note.
        // The list acts on that report, so rows can disappear in these tests although the index is
        // untouched.
        const auto succeeding = [this](const QString &name) {
            return [this, name](const QList<QUuid> &ids) {
                calls.append(name + QStringLiteral(" %1").arg(ids.size()));
                QHNoteWriteReport report(name);
                for (const QUuid &id : ids)
                    report.succeed(id);
                return report;
            };
        };
        services.permanentlyDelete = succeeding(QStringLiteral("delete"));
        services.restore = succeeding(QStringLiteral("restore"));
        // The flag is dropped, so archiving and unarchiving would leave the same entry in the log.
        services.setArchived
            = [succeeding](bool, const QList<QUuid> &ids) { return succeeding(QStringLiteral("archive"))(ids); };
        services.copyLinks
            = [this](const QList<QUuid> &ids) { calls.append(QStringLiteral("links %1").arg(ids.size())); };
        // Does nothing, so that a report never opens a window during a test.
        services.showReport = [](const QHNoteWriteReport &, QWidget *) {};
        // The services and the alert presenter are shared by the whole program rather than owned
        // by this list, which is why the destructor has to reset them.
        Commands::setNoteServices(services);
        // Answers at once instead of showing a dialog, which would wait for a user and block the
        // test.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert);
            return answer;
        });
        list = std::make_unique<QHDocListViewController>(nullptr, [this] { return store; });
        list->setWritableCheck([this] { return writable; });
        list->resize(320, 600);
        list->show();
        // The reload reports its end through the callback, so the constructor waits for it;
        // otherwise a test could select rows that are not there yet. The flag is a local, which is
        // fine only because the wait happens before it goes out of scope.
        bool done = false;
        list->reload(false, [&done](qsizetype) { done = true; });
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a timeout is recorded as
        // a failure and the test still goes on.
        EXPECT_TRUE(waitFor([&done] { return done; }));
    }
    // Both callbacks hold a pointer to this object and would dangle in the next test if they
    // stayed installed.
    ~ListWithServices()
    {
        QHAlert::setPresenter({});
        Commands::setNoteServices({});
    }
    // Replaces the selection: the Select flag only adds rows, so without clearing first, the rows
    // of an earlier call would stay selected.
    void select(const QList<int> &rows)
    {
        list->tableView()->clearSelection();
        for (const int row : rows)
            list->tableView()->selectionModel()->select(list->model()->index(row), QItemSelectionModel::Select);
    }
    // Sends a command the way a menu item would, with the list as its explicit target. The result
    // tells whether the command was handled: a disabled one gives false, but one cancelled in its
    // alert still gives true.
    bool send(const QString &action)
    {
        QAction item;
        QHCommandRouter::setAction(&item, action);
        QHCommandRouter::setTarget(&item, list.get());
        return QHCommandRouter::sendAction(&item, list.get());
    }
};

} // namespace

TEST(DocListCommands, PermanentDeletionAsksFirstAndRemovesTheRows)
{
    ListWithServices fixture;
    fixture.select({ 1 });
    // Cancel deletes nothing.
    EXPECT_TRUE(fixture.send(QStringLiteral("permanentlyDelete:")));
    // Guards the indexing below and shows that the question was asked exactly once.
    ASSERT_EQ(fixture.alerts.size(), 1);
    EXPECT_EQ(fixture.alerts[0].messageText, QStringLiteral("Permanently delete 1 note?"));
    EXPECT_EQ(fixture.alerts[0].informativeText,
        QStringLiteral("This action cannot be undone. The note and backing file will be removed from disk."));
    EXPECT_EQ(fixture.alerts[0].buttons, (QStringList { QStringLiteral("Delete"), QStringLiteral("Cancel") }));
    EXPECT_TRUE(fixture.calls.isEmpty());

    // From here on the first button is pressed, which confirms both this deletion and the emptying
    // further down.
    fixture.answer = 0;
    fixture.select({ 0, 2 });
    EXPECT_TRUE(fixture.send(QStringLiteral("permanentlyDelete:")));
    EXPECT_EQ(fixture.alerts.last().messageText, QStringLiteral("Permanently delete 2 notes?"));
    EXPECT_TRUE(fixture.alerts.last().informativeText.contains(QStringLiteral("The notes and backing files")));
    // The log holds a single entry, so the cancelled attempt never reached the service.
    EXPECT_EQ(fixture.calls, QStringList { QStringLiteral("delete 2") });
    // Rows 0 and 2 are gone because the service reported them as deleted; the note in between
    // stays.
    EXPECT_EQ(fixture.list->displayedNoteIDs(), QList<QUuid> { fixture.notes[1] });

    // Emptying the trash names every listed note, in the singular for one.
    EXPECT_TRUE(fixture.send(QStringLiteral("emptyTrash:")));
    EXPECT_EQ(fixture.alerts.last().messageText, QStringLiteral("Empty Trash?"));
    EXPECT_EQ(fixture.alerts.last().informativeText,
        QStringLiteral("All 1 trashed note will be permanently deleted. This cannot be undone."));
    EXPECT_EQ(fixture.alerts.last().buttons, (QStringList { QStringLiteral("Empty Trash"), QStringLiteral("Cancel") }));
    // No row was selected for this command: it works on whatever the list shows, here the one note
    // left.
    EXPECT_TRUE(fixture.list->displayedNoteIDs().isEmpty());
}

TEST(DocListCommands, AReadOnlyCollectionDisablesTheChangingCommandsOnly)
{
    ListWithServices fixture;
    // Set after the list was built and loaded, so the commands have to ask again instead of
    // keeping an earlier answer.
    fixture.writable = false;
    fixture.select({ 0 });
    QMenu menu;
    // Built as if row 0 had been clicked, which is also the selected row.
    fixture.list->commands()->buildContextMenu(&menu, 0);
    QStringList enabled;
    QStringList disabled;
    for (QAction *item : menu.actions()) {
        // Sorts the labels by state so that the enabled ones can be compared as a complete list;
        // an extra enabled command would fail the test.
        if (!item->isSeparator())
            (item->isEnabled() ? enabled : disabled).append(item->text());
    }
    // Nothing opens notes in windows and no version history is registered here.
    EXPECT_EQ(enabled, QStringList { QStringLiteral("Copy Link") });
    EXPECT_TRUE(disabled.contains(QStringLiteral("Move to Trash")));
    EXPECT_TRUE(disabled.contains(QStringLiteral("Archive")));
    EXPECT_TRUE(disabled.contains(QStringLiteral("Add to Favourites")));
    // Greying out the menu item is not enough: the command is refused as well when sent directly,
    // and no service is called.
    EXPECT_FALSE(fixture.send(QStringLiteral("archiveSelectedNotes:")));
    EXPECT_TRUE(fixture.calls.isEmpty());

    // Copy Link wants a note: without a click or a selection it is disabled.
    fixture.list->commands()->contextMenuClosed();
    // With the menu closed, the click on row 0 no longer counts, so clearing the selection leaves
    // no note to act on.
    fixture.list->tableView()->clearSelection();
    EXPECT_FALSE(fixture.send(QStringLiteral("copyNoteLink:")));
    fixture.select({ 0, 1 });
    // The collection is still read-only here, but copying links changes nothing in it and goes
    // through for both notes.
    EXPECT_TRUE(fixture.send(QStringLiteral("copyNoteLink:")));
    EXPECT_EQ(fixture.calls, QStringList { QStringLiteral("links 2") });
}

TEST(DocListCommands, ArchivingTakesTheRowsOutAndSelectAllSelectsEveryRow)
{
    ListWithServices fixture;
    EXPECT_TRUE(fixture.send(QStringLiteral("selectAllNotes:")));
    // With no clicked row the targets are the selection in row order, so equality with the notes
    // shows that the whole list was selected.
    EXPECT_EQ(fixture.list->targetNoteIDs(), fixture.notes);
    fixture.select({ 0, 1 });
    EXPECT_TRUE(fixture.send(QStringLiteral("archiveSelectedNotes:")));
    EXPECT_EQ(fixture.calls, QStringList { QStringLiteral("archive 2") });
    // Archived notes leave this list as soon as the service reports success, without another
    // reload from the test.
    EXPECT_EQ(fixture.list->displayedNoteIDs(), QList<QUuid> { fixture.notes[2] });
}

TEST(DocListCommands, TrashingSeveralNotesKeepsTheOpenNotesRowSelected)
{
    ListWithServices fixture;
    QList<QUuid> trashed;
    // Trashing goes through a function set on the list itself and not through the note services,
    // so the test supplies its own. It keeps the identifiers, because here it matters which notes
    // were passed and not only how many.
    fixture.list->setTrasher([&trashed](const QList<QUuid> &ids, QWidget *) {
        trashed += ids;
        QHNoteWriteReport report(QStringLiteral("trash"));
        for (const QUuid &id : ids)
            report.succeed(id);
        return report;
    });
    // The open note is in row 1, between the two rows that are trashed, and is deliberately left
    // out of the selection.
    fixture.list->setActiveNoteID(fixture.notes[1]);
    fixture.select({ 0, 2 });
    EXPECT_TRUE(fixture.send(QStringLiteral("moveToTrash:")));
    EXPECT_EQ(trashed, (QList<QUuid> { fixture.notes[0], fixture.notes[2] }));
    EXPECT_EQ(fixture.list->displayedNoteIDs(), QList<QUuid> { fixture.notes[1] });
    // The selected rows are gone, so the selection has moved to the open note. Without that, the
    // next command would have no target although a note is still open.
    EXPECT_EQ(fixture.list->targetNoteIDs(), QList<QUuid> { fixture.notes[1] });
}
