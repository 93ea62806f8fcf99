// The Property Manager window offscreen, over the property fixture made the active collection.

#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/PropertyManager/QHPropertyCreatePopover.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyManager/QHPropertyManagerWindowController.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/PropertyStores/QHPropertyFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Manager = QHPropertyManagerViewController;

// Runs the event loop in short turns until the condition holds or the time is up. The condition is
// asked once more at the end, so one that comes true in the last turn still counts.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets the full time pass with events running. It is meant for checks that something does not
// happen, for which waitFor() has no condition to wait on.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each test gets its own window over the fixture's sample notes, whose names and counts (Status in
// 12 notes, for example) the tests rely on.
class PropertyManagerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window reads these settings when it opens, so values left by another test would
        // change its size, pane widths and row order.
        for (const QString &key : { Manager::paneWidthsKey, Manager::sortKey, QHPropertyNotesPane::listHeightKey,
                 QHPropertyManagerWindowController::frameKey })
            QHUserDefaults::standard().removeObject(key);
    }
    void TearDown() override
    {
        // Done here and not left to the destructor, so the window is gone before the fixture that
        // holds its collection.
        if (QHPropertyManagerWindowController *window = QHPropertyManagerWindowController::shared())
            delete window;
    }
    // The shared window, shown, with its first counts in.
    Manager &open()
    {
        QHPropertyManagerWindowController::show();
        Manager &manager = *QHPropertyManagerWindowController::shared()->managerVC();
        EXPECT_TRUE(waitFor([&] { return manager.notesFetched(); }));
        // Gives events that were queued behind the first counts time to run, so that they don't
        // fall into what a test is about to observe.
        wait(50);
        return manager;
    }
    // Gives the row in the present order of the list, or -1. It has to be asked again after a
    // change of the sort order, as the rows move then.
    static int rowOf(Manager &manager, const QString &name)
    {
        for (int row = 0; row < manager.definitions().size(); ++row) {
            if (manager.definitions()[row].name == name)
                return row;
        }
        return -1;
    }
    static void select(Manager &manager, const QString &name)
    {
        manager.tableView()->selectRow(rowOf(manager, name));
    }
    // Reads the texts through the model, from top to bottom, so the result shows both what a cell
    // says and where its row stands.
    static QStringList column(Manager &manager, int column)
    {
        QStringList texts;
        for (int row = 0; row < manager.listModel()->rowCount(); ++row)
            texts.append(manager.listModel()->index(row, column).data().toString());
        return texts;
    }
    // Visible boxes are the ones that matter, since a box that was closed may still be a child of
    // the window. The alerts don't block, so the test goes on and can look for them.
    static QMessageBox *shownAlert(QWidget *window)
    {
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    QHPropertyFixture::ActiveFixture fixture;
};

} // namespace

TEST_F(PropertyManagerWindow, OpensOnceAt1200By720WithThePanesAtTheirFirstWidths)
{
    Manager &manager = open();
    QWidget *window = manager.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Manage Global Properties"));
    EXPECT_EQ(window->size(), QSize(1200, 720));
    EXPECT_EQ(window->minimumSize(), QSize(880, 480));
    EXPECT_EQ(manager.splitView()->handleWidth(), 1);
    // The third pane isn't checked. It gets what is left, here 1200 less two handles of 1 and less
    // 300 and 330, which is 568.
    EXPECT_EQ(manager.splitView()->sizes().mid(0, 2), (QList<int> { 300, 330 }));
    // A second show keeps the one window.
    QHPropertyManagerWindowController::show();
    EXPECT_EQ(QHPropertyManagerWindowController::shared(), window);
    EXPECT_EQ(manager.countLabel()->text(), QStringLiteral("9"));
}

TEST_F(PropertyManagerWindow, StoredPaneWidthsAreLoweredToFitANarrowWindow)
{
    QHUserDefaults::standard().setObject(Manager::paneWidthsKey, QJsonArray { 600 });
    QHUserDefaults::standard().setData(QHPropertyManagerWindowController::frameKey, {});
    Manager &manager = open();
    manager.window()->resize(880, 720);
    // The stored 600 doesn't fit. Of the 880, two handles take 2, the last pane keeps 100 and the
    // middle one 250, so 528 remain for the first.
    EXPECT_TRUE(waitFor([&] { return manager.splitView()->sizes().value(0) == 880 - 2 - 100 - 250; }))
        << manager.splitView()->sizes().value(0);
    EXPECT_EQ(manager.splitView()->sizes().value(1), 250);
    // An array with anything but numbers counts as nothing stored.
    QHUserDefaults::standard().setObject(Manager::paneWidthsKey, QJsonArray { 400, QStringLiteral("wide") });
    manager.window()->resize(1200, 720);
    // The 400 is a usable number, yet it is dropped together with the text after it, so the pane
    // is back at its first width and not at 400.
    EXPECT_TRUE(waitFor([&] { return manager.splitView()->sizes().value(0) == 300; }));
}

TEST_F(PropertyManagerWindow, TheSortOrderIsRestoredOnlyFromAKeyAndABoolean)
{
    // A sort of nullopt means that the stored value is ignored and the list keeps its own order.
    struct Case {
        QJsonValue stored;
        std::optional<Manager::Sort> sort;
    };
    // Just the exact form passes, a text followed by a boolean. A third element, a text in place
    // of the boolean or a text without an array counts as nothing stored, so a half-understood
    // setting isn't applied.
    const QList<Case> cases {
        { QJsonArray { QStringLiteral("type"), true }, Manager::Sort { QStringLiteral("type"), true } },
        { QJsonArray { QStringLiteral("type"), true, 1 }, std::nullopt },
        { QJsonArray { QStringLiteral("type"), QStringLiteral("yes") }, std::nullopt },
        { QStringLiteral("type"), std::nullopt },
    };
    for (const Case &c : cases) {
        QHUserDefaults::standard().setObject(Manager::sortKey, c.stored);
        EXPECT_EQ(Manager::storedSort(), c.sort);
    }
    // Has to be stored before the window opens, since that is when the order is read.
    QHUserDefaults::standard().setObject(Manager::sortKey, QJsonArray { QStringLiteral("type"), true });
    Manager &manager = open();
    EXPECT_EQ(column(manager, QHPropertyListModel::typeColumn).first(), QStringLiteral("Checkbox"));
    // Notes go down first, and the order is stored.
    manager.clickColumn(QHPropertyListModel::notesColumn);
    // The boolean says whether the order goes up, so false puts the largest count first: Status
    // with its 12 notes.
    EXPECT_EQ(QHUserDefaults::standard().object(Manager::sortKey), QJsonValue(QJsonArray { QStringLiteral("notes"), false }));
    EXPECT_EQ(column(manager, QHPropertyListModel::nameColumn).first(), QStringLiteral("Status"));
    // Equal counts in name order, upward.
    EXPECT_EQ(column(manager, QHPropertyListModel::nameColumn).mid(4, 3), (QStringList { "Due Date", "Score", "Summary" }));
}

TEST_F(PropertyManagerWindow, OnlyTheNewestOfTwoQuickFetchesIsApplied)
{
    Manager &manager = open();
    QList<int> applied;
    // Connected after open(), so the window's first fetch isn't among the recorded ones.
    QObject::connect(&manager, &Manager::usageApplied, &manager, [&](int generation) { applied.append(generation); });
    manager.reload();
    manager.reload();
    // Read after both calls, so it is the number of the second fetch. The first one has a lower
    // number, by which its late result can be told apart.
    const int newest = manager.usageGeneration();
    ASSERT_TRUE(waitFor([&] { return !applied.isEmpty(); }));
    // The older result might arrive after the newer one. The extra time gives it the chance to, so
    // a single entry means that it was dropped and not merely slow.
    wait(200);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first(), newest);
}

TEST_F(PropertyManagerWindow, CountsArrivingUnsortedReloadOnlyTheNotesColumn)
{
    Manager &manager = open();
    // No order is stored, so the rows don't depend on the counts and can stay where they are.
    // Sorted by notes, new counts could move rows.
    EXPECT_EQ(column(manager, QHPropertyListModel::nameColumn).first(), QStringLiteral("manuscript-role"));
    EXPECT_EQ(manager.listModel()->index(rowOf(manager, "Status"), QHPropertyListModel::notesColumn).data().toString(),
        QStringLiteral("12"));
    QList<std::pair<int, int>> changed;
    int reset = 0;
    const QMetaObject::Connection c1 = QObject::connect(manager.listModel(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &to) { changed.append({ from.column(), to.column() }); });
    // A reset would make the table drop its selection and its scroll position, which new counts
    // alone don't justify.
    const QMetaObject::Connection c2
        = QObject::connect(manager.listModel(), &QAbstractItemModel::modelReset, [&] { ++reset; });
    manager.refreshUsageCounts();
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(reset, 0);
    for (const auto &[from, to] : changed) {
        EXPECT_EQ(from, QHPropertyListModel::notesColumn);
        // Both ends of the changed range have to be in the notes column. A wider range would draw
        // cells again whose content is the same.
        EXPECT_EQ(to, QHPropertyListModel::notesColumn);
    }
    // The functions refer to variables of this test, but the model lives until TearDown, so they
    // must be disconnected before the variables go.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
}

TEST_F(PropertyManagerWindow, ABuiltInPropertyReadsBuiltInAndItsMenuSaysSo)
{
    Manager &manager = open();
    const int builtIn = rowOf(manager, QStringLiteral("manuscript-role"));
    EXPECT_EQ(manager.listModel()->index(builtIn, QHPropertyListModel::createdColumn).data().toString(),
        QStringLiteral("Built in"));
    QMenu menu;
    manager.fillContextMenu(&menu, builtIn);
    // A disabled line says why nothing is on offer, where an empty menu would just not appear.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Built-in property"));
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    select(manager, QStringLiteral("manuscript-role"));
    EXPECT_EQ(manager.createdLabel()->text(), QStringLiteral("Built into Quillhive"));
    EXPECT_TRUE(manager.builtInBadge()->isVisibleTo(manager.window()));
    // The checkbox is disabled but the name field merely read-only, so its text can still be
    // selected and copied.
    EXPECT_FALSE(manager.requiredCheckbox()->isEnabled());
    // The built-in name cannot be changed.
    EXPECT_TRUE(manager.nameField()->isReadOnly());
    // A property of the user's: the changes it can have, each working.
    manager.fillContextMenu(&menu, rowOf(manager, QStringLiteral("Status")));
    QStringList titles;
    for (QAction *action : menu.actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->isEnabled() || action->isSeparator()) << action->text().toStdString();
    }
    // The same menu object was filled twice, and the line for the built-in property is gone, so
    // filling replaces the old entries. The note count is in the delete entry, to warn before the
    // click.
    EXPECT_EQ(titles, (QStringList { "Rename…", "Merge into…", "-", "Delete \"Status\" (12 notes)…" }));
    select(manager, QStringLiteral("Status"));
    EXPECT_FALSE(manager.nameField()->isReadOnly());
}

TEST_F(PropertyManagerWindow, TheCreatePopoverWarnsOfNamesThatExistOrLookAlike)
{
    Manager &manager = open();
    // The view is made without its popover, from the manager's definitions and the keys that notes
    // use without one. The function supplies the text in brackets about an existing property.
    QHPropertyCreateVC create(manager.definitions(), manager.leftoverNameCounts(), std::nullopt,
        [&](const QHPropertyDefinition &d) { return manager.definitionSummary(d); }, {}, {});
    // Differs from "Due Date" in case alone. That counts as the same name, so creating is blocked
    // and the button offers to show the existing one.
    create.nameField()->setText(QStringLiteral("due date"));
    EXPECT_EQ(create.matchRows(),
        (QList<std::pair<QString, QString>> { { "“Due Date” already exists (Date, in 3 notes · When it is due).", "Show" } }));
    EXPECT_FALSE(create.createButton()->isEnabled());
    EXPECT_EQ(create.createButton()->text(), QStringLiteral("Create"));
    // One letter too many is a likely slip but may be meant, so it gives a warning and can still
    // be created, with a button that says so.
    create.nameField()->setText(QStringLiteral("Statuss"));
    EXPECT_EQ(create.matchRows().value(0).first, QStringLiteral("Looks like “Status” (Single Select, in 12 notes)."));
    EXPECT_TRUE(create.createButton()->isEnabled());
    EXPECT_EQ(create.createButton()->text(), QStringLiteral("Create Anyway"));
    // Two matches at once: the property Status, and the key "status" that two notes use without a
    // definition. Each gets its own row.
    create.nameField()->setText(QStringLiteral("STATUS"));
    ASSERT_EQ(create.matchRows().size(), 2);
    EXPECT_EQ(create.matchRows()[1],
        (std::pair<QString, QString> { "“status” is in 2 notes, not in the list.", "Use This Name" }));
    // Row 1 is the leftover key. Its button takes over the spelling of the notes, because a
    // definition named otherwise would not show their values.
    create.pressMatchButton(1);
    EXPECT_EQ(create.nameField()->text(), QStringLiteral("status"));
    // The name is now the one in the notes, so the button has nothing left to do and its title is
    // empty.
    EXPECT_EQ(create.matchRows()[1],
        (std::pair<QString, QString> { "“status” is in 2 notes already, not in the list: they will show it.", "" }));
    create.nameField()->setText(QStringLiteral("   "));
    // Blanks alone make no name. There is no match to report here, so the disabled button is the
    // one sign of it.
    EXPECT_FALSE(create.createButton()->isEnabled());
}

TEST_F(PropertyManagerWindow, CreatingSelectsTheNewPropertyAndARefusalIsShownInAnAlert)
{
    Manager &manager = open();
    manager.createProperty(QStringLiteral("Mood"), QHPropertyType::singleSelect, QStringLiteral("How it felt"));
    ASSERT_TRUE(manager.selectedDefinition());
    EXPECT_EQ(manager.selectedDefinition()->name, QStringLiteral("Mood"));
    EXPECT_EQ(manager.descriptionField()->toPlainText(), QStringLiteral("How it felt"));
    // In the notes a property is a line such as "Status: Doing", so a colon in the name would make
    // it unclear where the name ends.
    manager.createProperty(QStringLiteral("a:b"), QHPropertyType::text, std::nullopt);
    QMessageBox *alert = shownAlert(manager.window());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(),
        QStringLiteral("A property's name can't have a colon or a line break in it, or start with \"-\"."));
    // Modal for its window and shown without blocking, which is why the calls after
    // createProperty() run while it is still open.
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    alert->close();
    // The refusal has to come before the list is touched, so no row with the bad name may be left.
    EXPECT_EQ(rowOf(manager, QStringLiteral("a:b")), -1);
}

TEST_F(PropertyManagerWindow, TheDescriptionHoldsAtMost100CharactersAndIsSavedAtTheEndOfEditing)
{
    Manager &manager = open();
    select(manager, QStringLiteral("Link"));
    // Text that is too long is cut and not refused: of the 150 characters the first 100 stay.
    manager.descriptionField()->insertPlainText(QString(150, u'x'));
    EXPECT_EQ(manager.descriptionField()->toPlainText(), QString(100, u'x'));
    manager.descriptionField()->setPlainText(QStringLiteral("  Where it lives\n"));
    // Setting the text doesn't save it. The saving belongs to the end of editing, which the test
    // calls itself, and it trims the blanks and the line break around the text.
    manager.commitDescription();
    EXPECT_EQ(QHPropertySchemaStore::shared().definition(QStringLiteral("Link"))->description,
        QStringLiteral("Where it lives"));
}

TEST_F(PropertyManagerWindow, MaxLengthKeepsItsLimitForATextThatIsNoWholeNumber)
{
    Manager &manager = open();
    select(manager, QStringLiteral("Summary"));
    EXPECT_EQ(manager.maxLengthField()->text(), QStringLiteral("20"));
    // Reads the store anew on each call, so the loop compares what was saved and not what the
    // field shows.
    const auto stored = [] { return QHPropertySchemaStore::shared().definition(QStringLiteral("Summary"))->maxLength; };
    struct Case {
        QString typed;
        std::optional<qint64> limit;
    };
    // The cases build on each other: "4.5" is no whole number, so the -3 of the case before stays,
    // and an empty text removes the limit. Changing the order changes what is expected.
    for (const Case &c : QList<Case> { { "abc", 20 }, { " 5", 5 }, { "+7", 7 }, { "-3", -3 }, { "4.5", -3 }, { "", std::nullopt } }) {
        manager.maxLengthField()->setText(c.typed);
        // The number names the field that changed, 3 for the maximum length here and 1 for the
        // minimum value below.
        manager.validationFieldChanged(3);
        EXPECT_EQ(stored(), c.limit) << c.typed.toStdString();
    }
    select(manager, QStringLiteral("Priority"));
    manager.minValueField()->setText(QStringLiteral("abc"));
    manager.validationFieldChanged(1);
    // The refused text doesn't stay in the field: it goes back to the stored limit, so the pane
    // doesn't show a limit that isn't in force.
    EXPECT_EQ(manager.minValueField()->text(), QStringLiteral("1"));
}

TEST_F(PropertyManagerWindow, AFailedSaveOfRequiredIsShownThenThePaneShowsWhatIsStored)
{
    Manager &manager = open();
    select(manager, QStringLiteral("Score"));
    QHTest::writeFile(QHPropertySchemaStore::fileURL(), "not a schema");
    // Without this the store could go on with the list it has in memory, and the broken file would
    // not be noticed.
    QHPropertySchemaStore::shared().invalidateCache();
    manager.requiredCheckbox()->click();
    QMessageBox *alert = shownAlert(manager.window());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Quillhive can't read this collection's property list")));
    alert->close();
    // The unreadable file adds nothing to the list. One definition is left, as many as with the
    // empty schema in the test below.
    EXPECT_EQ(QHPropertySchemaStore::shared().loadAll().size(), 1);
}

TEST_F(PropertyManagerWindow, ACollectionSwitchReloadsTheList)
{
    Manager &manager = open();
    // Stands in for the other collection: its schema has no properties of the user's, and just the
    // one built-in definition remains in the list.
    QHTest::writeFile(QHPropertySchemaStore::fileURL(), "[]");
    QHPropertySchemaStore::shared().invalidateCache();
    // The manager learns of the switch from this notification. The changed file and the emptied
    // cache alone would leave the old rows on the screen.
    QHNotificationCenter::defaultCenter().post(qhCollectionDidSwitch);
    EXPECT_TRUE(waitFor([&] { return manager.definitions().size() == 1; }));
}

TEST_F(PropertyManagerWindow, TheNotesPaneGroupsTheNotesByValue)
{
    Manager &manager = open();
    QHPropertyNotesPane *pane = manager.notesPane();
    select(manager, QStringLiteral("Status"));
    QStandardItemModel *model = pane->model();
    QStringList groups;
    for (int row = 0; row < model->rowCount(); ++row)
        groups.append(model->item(row, 0)->text() + u'|' + model->item(row, 1)->text());
    // The options come in the order of the definition, then the stray values, then the notes
    // without one. The first four groups make 5 + 4 + 2 + 1 = 12, the count in the header, so
    // notes without a value aren't part of it.
    EXPECT_EQ(groups, (QStringList { "Todo|5 notes", "Doing|4 notes", "Done|2 notes", "Not in the list|1 note",
                          "No value|2 notes" }));
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("12"));
    EXPECT_EQ(model->item(3, 0)->foreground().color(), QHEditorColors::systemPurple());
    EXPECT_EQ(model->item(4, 0)->foreground().color(), QHEditorColors::secondaryLabel());
    // The single-select value is the group's title; the trashed note says so.
    const QStandardItem *todo = model->item(0, 0);
    EXPECT_EQ(todo->child(0, 1)->text(), QString());
    EXPECT_EQ(todo->child(4, 0)->text(), QStringLiteral("Trashed todo (Trash)"));
    EXPECT_EQ(todo->child(4, 0)->toolTip(), QStringLiteral("In the Trash: restore it to open it"));

    select(manager, QStringLiteral("Priority"));
    // Notes that break a rule come first, before those listed by value, so they can't be
    // overlooked.
    EXPECT_EQ(model->item(0, 0)->text(), QStringLiteral("Breaks the rules"));
    EXPECT_EQ(model->item(0, 0)->foreground().color(), QHTheme::shared().color(QHColorRole::admonitionWarning));
    QStringList broken;
    for (int row = 0; row < model->item(0, 0)->rowCount(); ++row)
        broken.append(model->item(0, 0)->child(row, 0)->text());
    EXPECT_EQ(broken, (QStringList { "Priority 10 words", "Too urgent" }));
    EXPECT_EQ(model->item(0, 0)->child(1, 0)->toolTip(), QStringLiteral("Priority: At most 5"));
    QStringList values;
    for (int row = 0; row < model->item(1, 0)->rowCount(); ++row)
        values.append(model->item(1, 0)->child(row, 1)->text());
    // Sorted as numbers: 9 comes before 10 and 12, which as texts would stand before 2. Equal
    // values stay as separate rows, one for each note.
    EXPECT_EQ(values, (QStringList { "2", "2", "3", "3", "4", "9", "10", "12" }));

    select(manager, QStringLiteral("Score"));
    select(manager, QStringLiteral("Due Date"));
    // The model pointer is still the same after four changes of property, so the pane refills its
    // one model and doesn't replace it.
    EXPECT_EQ(model->item(0, 0)->text(), QStringLiteral("With a value"));
}

TEST_F(PropertyManagerWindow, ACollapsedGroupStaysCollapsedAcrossARefetch)
{
    Manager &manager = open();
    QHPropertyNotesPane *pane = manager.notesPane();
    select(manager, QStringLiteral("Status"));
    const QModelIndex noValue = pane->model()->index(4, 0);
    // Groups start out expanded, so the collapse below is a real change and not the state it had
    // anyway.
    ASSERT_TRUE(pane->outline()->isExpanded(noValue));
    pane->outline()->collapse(noValue);
    QList<int> applied;
    QObject::connect(&manager, &Manager::usageApplied, &manager, [&](int generation) { applied.append(generation); });
    manager.refreshUsageCounts();
    ASSERT_TRUE(waitFor([&] { return !applied.isEmpty(); }));
    // The index is asked for again, since the refetch may have rebuilt the rows and the old one
    // may no longer be valid.
    EXPECT_FALSE(pane->outline()->isExpanded(pane->model()->index(4, 0)));
    EXPECT_TRUE(pane->outline()->isExpanded(pane->model()->index(0, 0)));
    select(manager, QStringLiteral("Tags"));
    select(manager, QStringLiteral("Status"));
    // The collapse is remembered while the property stays selected. Choosing Tags and coming back
    // starts afresh with all groups open.
    EXPECT_TRUE(pane->outline()->isExpanded(pane->model()->index(4, 0)));
}

TEST_F(PropertyManagerWindow, TenChangeNotificationsWithinAMomentGiveOneRefetch)
{
    Manager &manager = open();
    QList<int> applied;
    QObject::connect(&manager, &Manager::usageApplied, &manager, [&](int generation) { applied.append(generation); });
    const int before = manager.usageGeneration();
    // The posts follow each other without the event loop running in between, as when one edit
    // changes many notes.
    for (int i = 0; i < 10; ++i)
        QHNotificationCenter::defaultCenter().post(QHDocument::propertyChangedInDatabaseViewNotification);
    // Long enough for the delay that gathers the notifications and for the fetch after it. A
    // second fetch would show up within this time too.
    wait(700);
    // The number counts fetches that were started, and the list below those that were applied.
    // Both are needed, as a fetch that was started and dropped would not be in the list.
    EXPECT_EQ(manager.usageGeneration(), before + 1);
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(PropertyManagerWindow, ReturnOpensThePreviewedNoteAndATrashedOneOnlyBeeps)
{
    QList<QUuid> opened;
    // Replaces the opening of notes for the whole program and refers to a variable of this test,
    // so it has to be taken back at the end.
    QHPropertyNotesPane::setNoteOpening([&](const QHPropertyRewriter::NoteUse &use, const NotePresentation &) {
        opened.append(use.id);
        return std::optional<QString>();
    });
    Manager &manager = open();
    QHPropertyNotesPane *pane = manager.notesPane();
    select(manager, QStringLiteral("Status"));
    EXPECT_TRUE(pane->previewEmptyLabel()->isVisibleTo(pane));
    EXPECT_EQ(pane->previewEmptyLabel()->text(), QStringLiteral("Select a note to preview it"));
    const QModelIndex task = pane->model()->index(1, 0, pane->model()->index(0, 0));
    pane->outline()->selectionModel()->select(task, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(pane->previewTitle()->text(), QStringLiteral("Task 2"));
    EXPECT_TRUE(pane->openButton()->isEnabled());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the list, so the test needs neither the focus nor an active window, and the
    // key has been handled when the call returns.
    QApplication::sendEvent(pane->outline(), &enter);
    EXPECT_EQ(opened, (QList<QUuid> { QHPropertyFixture::noteID("Task 2") }));
    const QModelIndex trashed = pane->model()->index(4, 0, pane->model()->index(0, 0));
    pane->outline()->selectionModel()->select(trashed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(pane->previewTitle()->text(), QStringLiteral("Trashed todo (Trash)"));
    EXPECT_FALSE(pane->openButton()->isEnabled());
    // Called directly, since the button is disabled and a click would not get this far. The
    // refusal must also hold for the other ways in, such as the Return key.
    pane->openPreviewed(NotePresentation::top());
    EXPECT_EQ(opened.size(), 1);
    QHPropertyNotesPane::setNoteOpening({});
}

TEST_F(PropertyManagerWindow, StatusRenamedToStageFromTheNameFieldChangesEveryNoteThatHoldsIt)
{
    // Three notes on disk with their rows: two hold Status, one does not.
    QHPropertyFixture::ActiveFixture files(false);
    auto context = files.context();
    QList<QString> paths;
    for (int n = 0; n < 3; ++n) {
        const QUuid id = QUuid::createUuid();
        const QString path = files.path(QStringLiteral("Note %1.md").arg(n));
        // The last note goes without the property, to show that the rename leaves alone what it
        // has no reason to write.
        const QString status = n < 2 ? QStringLiteral("Status: Doing\n") : QString();
        // The id and the status are filled in together and the number after them, so the front
        // matter has the same form in all three files but for the status line.
        QHTest::writeFile(path, QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30:00Z\n%2---\n\nBody %3.\n")
                                    .arg(id.toString(QUuid::WithoutBraces), status)
                                    .arg(n)
                                    .toUtf8());
        auto note = QHNote::create(QStringLiteral("Note %1").arg(n));
        note->setId(id);
        note->setFileURL(path);
        // The index row must agree with the file, as the manager finds the notes to change by
        // their properties.
        if (n < 2)
            note->setUserProperties({ { QStringLiteral("Status"), QStringLiteral("Doing") } });
        context->insert(note);
        paths.append(path);
    }
    context->save();
    // Read before the rename, so that the last note can be compared byte for byte afterwards.
    const QByteArray untouched = QHTest::readFile(paths[2]);

    Manager &manager = open();
    select(manager, QStringLiteral("Status"));
    ASSERT_FALSE(manager.nameField()->isReadOnly());
    manager.nameField()->setFocus();
    manager.nameField()->setText(QStringLiteral("Stage"));
    // QLineEdit sends this signal when Return is pressed or the focus leaves, and not for
    // setText(), so the test sends it to start the rename.
    emit manager.nameField()->editingFinished();
    // The notes are rewritten in the write queue, so the files may still hold the old name until
    // it is idle.
    ASSERT_TRUE(waitFor([] { return !QHPropertyWriteQueue::shared().isBusy(); }, 30000));

    QStringList names;
    for (const auto &definition : QHPropertySchemaStore::shared().loadAll())
        names.append(definition.name);
    EXPECT_TRUE(names.contains(QStringLiteral("Stage")));
    EXPECT_FALSE(names.contains(QStringLiteral("Status")));
    for (int n = 0; n < 2; ++n) {
        const QByteArray text = QHTest::readFile(paths[n]);
        // The line breaks on both sides make sure that it is a whole line of the front matter with
        // its value unchanged.
        EXPECT_TRUE(text.contains("\nStage: Doing\n")) << text.toStdString();
        // The old key must be gone as well. A rename that added the new line and left the old one
        // would pass the check above.
        EXPECT_FALSE(text.contains("Status")) << text.toStdString();
    }
    EXPECT_EQ(QHTest::readFile(paths[2]), untouched);
    EXPECT_EQ(manager.nameField()->text(), QStringLiteral("Stage"));
}
