// Tidy up in the real manager window offscreen, over notes on disk with their index rows: the
// row's count, the cards and their buttons, the kept set, the dots of the list, and what the
// card texts say for each kind of finding.

#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"
#include "Quillhive/PropertyManager/QHPropertyManagerWindowController.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"
#include "Quillhive/PropertyManager/QHPropertyTidyUpView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/PropertyStores/QHPropertyFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using Manager = QHPropertyManagerViewController;
using Finding = QHPropertyTidyUp::Finding;

// Runs the real window over a collection on disk that holds just the notes a test adds. Alerts are
// collected in a list instead of being shown, so a test can't get stuck waiting for an answer.
class PropertyManagerTidyUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // User defaults outlive a test. A sort order, pane width or kept finding left by an
        // earlier one would change the rows and cards that this one expects.
        for (const QString &key : { Manager::paneWidthsKey, Manager::sortKey, QHPropertyNotesPane::listHeightKey,
                 QHPropertyManagerWindowController::frameKey, Manager::keptFindingsKey })
            QHUserDefaults::standard().removeObject(key);
        // The presenter holds a pointer to this test object, so TearDown has to take it away
        // again. It answers with -1, which is no button's index.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert);
            return -1;
        });
    }
    void TearDown() override
    {
        QHAlert::setPresenter({});
        // The window is shared, so deleting it makes the next test open a new one with its own
        // fetch. It may be null, as in the test that builds a view controller without a window.
        if (QHPropertyManagerWindowController *window = QHPropertyManagerWindowController::shared())
            delete window;
        QHUserDefaults::standard().removeObject(Manager::keptFindingsKey);
    }

    // Writes each note twice, as a Markdown file with front matter and as an index row, with the
    // same id and the same properties. Both sides must agree, as the manager counts notes and the
    // stores write files.
    void addNotes(const QList<std::pair<QString, QMap<QString, QString>>> &notes)
    {
        auto context = files.context();
        for (const auto &[title, properties] : notes) {
            const QString path = files.path(title + ".md");
            QString lines;
            // A QMap goes through its keys in sorted order, so the front matter lines are sorted
            // by name and not in the order in which the test lists them.
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                lines += it.key() + ": " + it.value() + '\n';
            const QUuid id = QUuid::createUuid();
            // The two texts go into one arg() call and are replaced together, so a percent sign
            // with a digit in a property's value isn't taken for a placeholder.
            QHTest::writeFile(path,
                QStringLiteral("---\nid: %1\n%2---\n\nBody.\n").arg(id.toString(QUuid::WithoutBraces), lines).toUtf8());
            auto note = QHNote::create(title);
            note->setId(id);
            note->setFileURL(path);
            note->setUserProperties(properties);
            context->insert(note);
        }
        context->save();
    }
    // The schema with only the given custom properties (the fixture's others removed).
    static void keepOnly(const QStringList &names)
    {
        // Built-in properties are recognized by their id and stay. The others must go, since a
        // definition that no note uses is a finding of its own and would change the number of
        // cards.
        for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll())
            if (!names.contains(definition.name) && !QHBuiltInProperties::isBuiltIn(definition.id))
                QHPropertySchemaStore::shared().remove(definition.id);
    }
    // A name that isn't stored gives a default definition, so the check in the test fails on its
    // fields instead of crashing.
    static QHPropertyDefinition stored(const QString &name)
    {
        for (const QHPropertyDefinition &definition : QHPropertySchemaStore::shared().loadAll())
            if (definition.name == name)
                return definition;
        return {};
    }
    Manager &open()
    {
        QHPropertyManagerWindowController::show();
        Manager &manager = *QHPropertyManagerWindowController::shared()->managerVC();
        // The findings are worked out from the fetched notes, so a test that looked earlier would
        // see an empty list. On a timeout the failure is noted and the test goes on.
        EXPECT_TRUE(QHEventWait::until([&] { return manager.notesFetched(); }, 10000));
        return manager;
    }
    // Looks for the button by its text within one card, as several cards have a "Keep". The result
    // is null if either the card or the button is missing, so it also serves to check that a
    // button exists.
    static QPushButton *button(Manager &manager, const QString &findingID, const QString &title)
    {
        QHTidyUpCardView *card = manager.tidyUpView()->cards().value(findingID);
        if (!card)
            return nullptr;
        for (QPushButton *push : card->findChildren<QPushButton *>())
            if (push->text() == title)
                return push;
        return nullptr;
    }
    // The same form as the ids of the findings: kind and name with the control character 0x1F
    // between them, which keeps the two apart even if the name has spaces or punctuation.
    static QString idOf(const QString &kind, const QString &name) { return kind + QChar(0x1F) + name; }

    QHPropertyFixture::ActiveFixture files { false };
    QList<QHAlert> alerts;
};

} // namespace

TEST_F(PropertyManagerTidyUp, UntilTheNotesArriveTheRowHasNoCountAndThePaneIsLooking)
{
    // Never shown, so no fetch runs.
    Manager manager;
    manager.reload();
    manager.tidyUpClicked();
    EXPECT_FALSE(manager.tidyUpRow()->count);
    // "Tidy up" without an addition means not known yet. After a fetch without findings it reads
    // "Tidy up, nothing to tidy", so the two states can be told apart.
    EXPECT_EQ(manager.tidyUpRow()->accessibleName(), QStringLiteral("Tidy up"));
    EXPECT_TRUE(manager.tidyUpRow()->countLabel()->text().isEmpty());
    EXPECT_TRUE(manager.findingMarks().isEmpty());
    // Saying "Nothing to tidy" here would be a claim about notes that have not been looked at.
    EXPECT_EQ(manager.tidyUpView()->emptyLabel()->text(), QStringLiteral("Looking at your notes…"));
    EXPECT_EQ(manager.middleHeaderLabel()->text(), QStringLiteral("TIDY UP"));
}

TEST_F(PropertyManagerTidyUp, SatusInThreeNotesBesideATextStatusGivesOneCardThatMergesIntoStatus)
{
    keepOnly({ QStringLiteral("Status") });
    QHPropertyDefinition status = stored(QStringLiteral("Status"));
    // As a single select, Status would report "a" and "b" as values outside its options, and there
    // would be a second finding beside the one for Satus.
    status.type = QHPropertyType::text;
    status.options.clear();
    QHPropertySchemaStore::shared().update(status);
    // Status is in two notes on purpose: in a single note it would give a finding of its own for a
    // property that just one note uses.
    addNotes({ { "One", { { "Satus", "open" }, { "Status", "a" } } }, { "Two", { { "Satus", "done" }, { "Status", "b" } } },
        { "Three", { { "Satus", "open" } } } });
    Manager &manager = open();
    ASSERT_EQ(manager.findings().size(), 1);
    const auto *found = std::get_if<Finding::NotInList>(&manager.findings().first().kind);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Satus"));
    EXPECT_EQ(found->notes, 3);
    EXPECT_EQ(found->lookAlike, QStringLiteral("Status"));
    // Satus differs by a missing letter, so it merely looks like Status. The flag is for names
    // that are equal but for their case, such as "status" and "Status".
    EXPECT_FALSE(found->isSameName);
    EXPECT_EQ(manager.tidyUpRow()->countLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(manager.tidyUpRow()->accessibleName(), QStringLiteral("Tidy up, 1 to tidy"));

    manager.tidyUpClicked();
    EXPECT_TRUE(manager.isTidyingUp());
    EXPECT_TRUE(manager.tidyUpRow()->isSelected);
    // The tidy up row and the rows of the table exclude each other, so entering the mode clears
    // the table's selection.
    EXPECT_TRUE(manager.tableView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(manager.tidyUpView()->cards().size(), 1);
    EXPECT_TRUE(button(manager, idOf("notInList", "Satus"), QStringLiteral("Merge into “Status”")));
    // The first card is selected without a click, so the notes pane has something to list from the
    // start.
    EXPECT_EQ(manager.selectedFindingID(), idOf("notInList", "Satus"));
    // The notes pane lists the key's notes as if it were a text property.
    EXPECT_EQ(manager.notesPane()->groups().size(), 1);
    // Two of the three notes have Status as well, but the pane goes by the key Satus and lists
    // them all.
    EXPECT_EQ(manager.notesPane()->groups().first().notes.size(), 3);
    // A reload keeps the mode and selects no row.
    manager.reload();
    EXPECT_TRUE(manager.isTidyingUp());
    EXPECT_TRUE(manager.tableView()->selectionModel()->selectedRows().isEmpty());
    // Selecting a property leaves it.
    manager.tableView()->selectRow(0);
    EXPECT_FALSE(manager.isTidyingUp());
    // isVisibleTo() asks whether the view would show if the manager did, so the answer doesn't
    // depend on the window itself.
    EXPECT_FALSE(manager.tidyUpView()->isVisibleTo(&manager));
    EXPECT_EQ(manager.middleHeaderLabel()->text(), QStringLiteral("DEFINITION"));
}

TEST_F(PropertyManagerTidyUp, KeepWorksWhileTheQueueIsBusyAndEveryOtherButtonWaits)
{
    keepOnly({ QStringLiteral("Status") });
    addNotes({ { "A", { { "Status", "Closed" } } }, { "B", { { "Status", "closed" } } }, { "C", { { "Status", "Todo" } } } });
    Manager &manager = open();
    manager.tidyUpClicked();
    const QString strays = idOf("strayValues", "Status");
    ASSERT_TRUE(manager.tidyUpView()->cards().contains(strays));
    EXPECT_EQ(manager.findingMarks().value("Status").tidy, QStringList { "Values that aren't options: Closed, closed" });

    QSemaphore release;
    // The job waits on the semaphore in the worker, so the queue stays busy for as long as the
    // test needs. It has to be released before waitForWorker() below, or that call would not
    // return.
    QHPropertyWriteQueue::shared().enqueue([&release] { release.acquire(); }, [] {});
    ASSERT_TRUE(QHEventWait::until([&] { return !button(manager, strays, "Add as Options")->isEnabled(); }, 10000));
    EXPECT_TRUE(button(manager, strays, "Keep")->isEnabled());
    // The bytes of the schema file show that the click on the disabled button wrote nothing at
    // all, not even the same content again.
    const QByteArray schemaBefore = QHTest::readFile(QHPropertySchemaStore::fileURL());
    button(manager, strays, "Add as Options")->click();
    EXPECT_EQ(QHTest::readFile(QHPropertySchemaStore::fileURL()), schemaBefore);

    const qsizetype before = manager.findings().size();
    // Keeping a finding writes to the user defaults and neither to notes nor to the schema, so it
    // need not wait for the queue.
    button(manager, strays, "Keep")->click();
    EXPECT_EQ(manager.findings().size(), before - 1);
    EXPECT_FALSE(manager.tidyUpView()->cards().contains(strays));
    const QStringList kept = QHUserDefaults::standard().stringListForKey(Manager::keptFindingsKey).value_or(QStringList());
    // The entry holds the kind, the name and each stray value with its count, so it stands for
    // this exact state of the notes and not for the property in general.
    EXPECT_EQ(kept, (QStringList { QStringList { "strayValues", "Status", "Closed=1", "closed=1" }.join(QChar(0x1F)) }));
    EXPECT_TRUE(manager.findingMarks().isEmpty());
    release.release();
    QHPropertyWriteQueue::shared().waitForWorker();
    // The job's end is also handled in the event loop, so the loop has to run until the queue no
    // longer says it is busy.
    QHEventWait::until([] { return !QHPropertyWriteQueue::shared().isBusy(); }, 10000);

    // Another note with a stray brings the kept finding back.
    addNotes({ { "D", { { "Status", "Closed" } } } });
    // With note D the finding has "Closed" twice, which no longer matches the kept entry with
    // Closed=1, so the card is shown again.
    manager.refreshUsageCounts();
    const int generation = manager.usageGeneration();
    ASSERT_TRUE(QHEventWait::until([&] { return manager.tidyUpView()->cards().contains(strays); }, 10000));
    // An unchanged number means that the card came with the fetch asked for above and that no
    // further one was started.
    EXPECT_EQ(manager.usageGeneration(), generation);
}

TEST_F(PropertyManagerTidyUp, AddAsOptionsAppendsTheStraysOnceAndWritesNothingWhenAllAreOptions)
{
    keepOnly({ QStringLiteral("Status") });
    addNotes({ { "A", { { "Status", "Closed" } } }, { "B", { { "Status", "Later" } } }, { "C", { { "Status", "Todo" } } } });
    Manager &manager = open();
    // Taken as a copy, because adding the options changes the schema and with it the manager's own
    // findings. The second call below needs the finding as it was.
    const Finding finding = manager.findings().first();
    ASSERT_TRUE(std::holds_alternative<Finding::StrayValues>(finding.kind));
    const QByteArray note = QHTest::readFile(files.path("A.md"));

    manager.addStrayValuesAsOptions(finding);
    // The strays go behind the existing options, so the order the user gave those is kept.
    EXPECT_EQ(stored("Status").options, (QStringList { "Todo", "Doing", "Done", "Closed", "Later" }));
    // The notes already hold the values that have become options, so just the schema needs to
    // change.
    EXPECT_EQ(QHTest::readFile(files.path("A.md")), note);
    int saves = 0;
    QObject observer;
    QHNotificationCenter::defaultCenter().addObserver(
        qhPropertySchemaChanged, &observer, QHNotificationCenter::Delivery::postingThread, [&](const auto &) { ++saves; });
    // The finding of before, its values options meanwhile.
    manager.addStrayValuesAsOptions(finding);
    // No notification means that the schema wasn't saved again, which is more than finding the
    // same options in it.
    EXPECT_EQ(saves, 0);
}

TEST_F(PropertyManagerTidyUp, KeepingTheLastFindingLeavesNothingToTidy)
{
    keepOnly({ QStringLiteral("Summary") });
    addNotes({ { "A", { { "Summary", "Short" } } } });
    Manager &manager = open();
    manager.tidyUpClicked();
    ASSERT_EQ(manager.findings().size(), 1);
    const QString id = idOf("inOneNote", "Summary");
    // The name and the detail text are joined for screen readers. With a single note the text
    // gives its title, as a count of one would say less.
    EXPECT_EQ(manager.tidyUpView()->cards().value(id)->label()->accessibleName(),
        QStringLiteral("Summary   Only one note uses it: A"));
    button(manager, id, "Keep")->click();
    EXPECT_TRUE(manager.findings().isEmpty());
    // The kept finding was the selected one. Its id must not stay behind, as there is no card left
    // for it.
    EXPECT_FALSE(manager.selectedFindingID());
    EXPECT_EQ(manager.tidyUpView()->emptyLabel()->text(), QStringLiteral("Nothing to tidy"));
    EXPECT_TRUE(manager.tidyUpView()->emptyLabel()->isVisibleTo(manager.tidyUpView()));
    EXPECT_EQ(manager.tidyUpRow()->accessibleName(), QStringLiteral("Tidy up, nothing to tidy"));
    EXPECT_TRUE(manager.tidyUpRow()->countLabel()->text().isEmpty());
}

TEST_F(PropertyManagerTidyUp, BothKindsOfMarkGiveBothDotsAndShowNotesSelectsTheProperty)
{
    keepOnly({ QStringLiteral("Status") });
    QHPropertyDefinition status = stored(QStringLiteral("Status"));
    status.isRequired = true;
    QHPropertySchemaStore::shared().update(status);
    addNotes({ { "A", { { "Status", "Closed" } } }, { "B", { { "Status", " " } } }, { "C", { { "Status", "Todo" } } } });
    Manager &manager = open();
    const QHPropertyListModel::Marks marks = manager.findingMarks().value("Status");
    EXPECT_EQ(marks.tidy.size(), 1);
    EXPECT_EQ(marks.rules, QStringList { "Values that break the rules: 1 note" });
    // If Status were missing, -1 would make the index below invalid and its data empty, so the
    // checks on the dots would fail.
    int row = -1;
    for (int r = 0; r < manager.definitions().size(); ++r)
        if (manager.definitions()[r].name == u"Status")
            row = r;
    const QModelIndex name = manager.listModel()->index(row, QHPropertyListModel::nameColumn);
    EXPECT_TRUE(name.data(QHPropertyListModel::ruleDotRole).toBool());
    EXPECT_TRUE(name.data(QHPropertyListModel::tidyDotRole).toBool());
    // One line for each mark, as a row with both dots has to explain both.
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString().split(u'\n').size(), 2);

    manager.tidyUpClicked();
    // Showing the notes means going to the property itself, so the button leaves the tidy up mode
    // and selects the row, as a click in the table would.
    button(manager, idOf("strayValues", "Status"), "Show Notes")->click();
    EXPECT_FALSE(manager.isTidyingUp());
    ASSERT_TRUE(manager.selectedDefinition());
    EXPECT_EQ(manager.selectedDefinition()->name, QStringLiteral("Status"));
}

TEST(PropertyTidyUpCards, DetailTextsAndButtonsFollowTheKindOfFinding)
{
    using View = QHPropertyTidyUpView;
    // Six values are more than a card has room for: the first four are named with their counts,
    // and an ellipsis stands for the other two.
    QList<QHPropertyTidyUp::StrayValue> six;
    for (const char *value : { "a", "b", "c", "d", "e", "f" })
        six.append({ value, 1 });
    QList<QHPropertyTidyUp::RuleBreak> five;
    // Five notes, of which three are named and two counted. The first has a blank as its value,
    // which the text must call "empty", because the blank itself could not be seen.
    for (int i = 0; i < 5; ++i)
        five.append({ QUuid::createUuid(), QStringLiteral("N%1").arg(i), i == 0 ? QStringLiteral(" ") : QStringLiteral("x"),
            QStringLiteral("Required") });
    // One row for each kind of finding, and two for a key that isn't in the list, with and without
    // a property to merge into. The order of the buttons is checked too.
    const struct {
        Finding finding;
        QString detail;
        QStringList buttons;
    } cases[] = {
        { { Finding::NotInList { "Satus", 1, std::nullopt, false } }, "1 note", { "Merge into…", "Add to List", "Keep" } },
        { { Finding::NotInList { "status", 4, QStringLiteral("Status"), true } }, "4 notes · same as “Status”",
            { "Merge into “Status”", "Add to List", "Keep" } },
        { { Finding::StrayValues { "Stage", six } }, "a (1), b (1), c (1), d (1), …",
            { "Add as Options", "Show Notes", "Keep" } },
        { { Finding::BrokenRules { "Due", five } },
            "N0 (empty: Required), N1 (x: Required), N2 (x: Required), and 2 more", { "Edit Rules", "Keep" } },
        { { Finding::InNoNotes { "Old" } }, "No note uses it", { "Delete…", "Keep" } },
        { { Finding::InOneNote { "Rare", "Plan" } }, "Only one note uses it: Plan", { "Merge into…", "Keep" } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(View::detailText(c.finding), c.detail);
        QStringList titles;
        for (const View::Button &button : View::buttons(c.finding))
            titles.append(button.title);
        EXPECT_EQ(titles, c.buttons);
    }
    const QList<View::Button> lookAlike = View::buttons(cases[1].finding);
    // The action carries the target's name, so the merge can start with Status. Without a
    // look-alike the button is "Merge into…" and the target is still to be chosen.
    EXPECT_EQ(lookAlike.first().action, (View::Action { View::Action::Case::merge, QStringLiteral("Status") }));
}

TEST(PropertyTidyUpCards, EqualArgumentsOnlyMoveTheHighlightAndAStaleTagDoesNothing)
{
    QHPropertyTidyUpView view;
    const QList<Finding> findings { { Finding::InNoNotes { "Old" } }, { Finding::InNoNotes { "Older" } } };
    QList<QString> selected;
    int actions = 0;
    view.onSelect = [&](const Finding &finding) { selected.append(finding.name()); };
    view.onAction = [&](const Finding &, const QHPropertyTidyUpView::Action &, QWidget *) { ++actions; };
    view.show(findings, findings[0].id(), true, true);
    // The number is taken after the first show(), which had to build the cards, so that the checks
    // below count just what comes later.
    const int rebuilds = view.rebuilds();
    QHTidyUpCardView *first = view.cards().value(findings[0].id());
    view.show(findings, findings[1].id(), true, true);
    EXPECT_EQ(view.rebuilds(), rebuilds);
    // The same widget and not an equal one: when just the selection moves, the cards must stay.
    EXPECT_EQ(view.cards().value(findings[0].id()), first);
    EXPECT_FALSE(first->isSelected);
    EXPECT_TRUE(view.cards().value(findings[1].id())->isSelected);
    // A different last argument is more than a moved highlight, so the cards are built again,
    // once.
    view.show(findings, findings[1].id(), true, false);
    EXPECT_EQ(view.rebuilds(), rebuilds + 1);
    // There is no button with this tag. A click may arrive for cards that have been replaced
    // since, and it must neither select a finding nor act on one.
    view.buttonClicked(99, nullptr);
    EXPECT_EQ(actions, 0);
    view.buttonClicked(0, nullptr);
    // The first button belongs to "Old", while "Older" is highlighted. The click reports its own
    // card's finding, and the earlier calls of show() reported nothing.
    EXPECT_EQ(selected, QList<QString> { "Old" });
    EXPECT_EQ(actions, 1);
}
