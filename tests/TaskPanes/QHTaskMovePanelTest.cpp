// The task move panel offscreen over a real collection's index and files: its rows as the user
// types, the keys of its search field, a heading chosen, the task moved into the note file and
// moved back by the undo registered on the caller's undo manager.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskPanes/QHTaskMovePanel.h"
#include "tests/TaskViews/QHIndexedNote.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString errandsBody = QStringLiteral("- [ ] Buy stamps\n\tat the post office\n- [ ] Water the plants\n");
const QString tripBody = QStringLiteral("# Trip\n\n## Packing\n\n- [ ] Passport\n\n## Bookings\n\nHotel booked.\n");

// Three indexed notes give the panel something to search: Errands holds the task to move, Trip has
// headings to move it under, and Groceries is one more row. The window is declared after the
// notes, so it and any panel still inside it are destroyed before the collection.
class TaskMovePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the indexed tasks of this note, because the move needs a real task item and not
        // only its text.
        errands = indexNote(notes, errandsID, QStringLiteral("Errands"), errandsBody,
            QStringLiteral(
                "qh-tasks: 0:7E000001-0000-4000-8000-000000000001,2:7E000002-0000-4000-8000-000000000002\n"));
        indexNote(notes, tripID, QStringLiteral("Trip"), tripBody);
        indexNote(notes, QUuid::createUuid(), QStringLiteral("Groceries"), QStringLiteral("Milk.\n"));
        window.resize(600, 500);
        window.show();
    }
    // The function that shows the panel is registered for the whole process, so it is cleared
    // after each test.
    void TearDown() override { QHTaskWindows::setShowTaskMovePanel({}); }

    QHTaskMovePanel *shownPanel() const { return window.findChild<QHTaskMovePanel *>(); }
    // Rows arrive later through the event loop. Call this after anything that starts a new load
    // and before reading the rows or pressing a key that acts on them.
    static void settle(QHTaskMovePanel *panel)
    {
        ASSERT_TRUE(QHEventWait::until([&] { return !panel->isLoading(); }, 10000)) << "the rows never came";
    }
    QByteArray bytes(const QString &name) const { return notes.collection.bytes(name + QStringLiteral(".md")); }
    // The note's text after its front matter.
    QString body(const QString &name) const
    {
        const QString text = QString::fromUtf8(bytes(name));
        // The opening fence stands at the very start with no newline before it, so this finds the
        // closing one. The pattern is six characters long, hence the step of 6, and a note without
        // front matter is returned whole.
        const qsizetype end = text.indexOf(QStringLiteral("\n---\n\n"));
        return end < 0 ? text : text.mid(end + 6);
    }

    QHTaskEditsTest::Notes notes;
    QUuid errandsID = QUuid::createUuid();
    QUuid tripID = QUuid::createUuid();
    QList<QHTaskListItem> errands;
    QWidget window;
};

} // namespace

TEST_F(TaskMovePanelTest, TheRowsFollowTheSearchAndTheKeysSkipTheGroupHeadings)
{
    std::optional<QHTaskMovePanel::Choice> chosen;
    auto *panel = new QHTaskMovePanel(
        { QStringLiteral("  Buy stamps "), errandsID, std::nullopt, false },
        [&](const QHTaskMovePanel::Choice &choice) { chosen = choice; }, &window);
    // The panel destroys itself on closing, so this guarded pointer turning null is how the test
    // sees it close.
    QPointer<QHTaskMovePanel> alive(panel);
    panel->begin();
    settle(panel);
    EXPECT_EQ(panel->headline->text(), QStringLiteral("Move \u201CBuy stamps\u201D to\u2026"));
    // The note the task is in is never offered.
    EXPECT_EQ(panel->rowLabels(),
        (QStringList { QStringLiteral("New Note\u2026"), QStringLiteral("[All notes]"), QStringLiteral("Groceries"),
            QStringLiteral("Trip") }));
    EXPECT_EQ(panel->selectedRow(), 0);

    struct Step {
        Qt::Key key;
        int selected;
    };
    // Row 1 is the group heading, so the selection goes from 0 to 2 and then 3, and stays there at
    // the end. On the way up it goes from 2 straight to 0 and stays there too.
    for (const Step step : { Step { Qt::Key_Down, 2 }, Step { Qt::Key_Down, 3 }, Step { Qt::Key_Down, 3 },
             Step { Qt::Key_Up, 2 }, Step { Qt::Key_Up, 0 }, Step { Qt::Key_Up, 0 } }) {
        QTest::keyClick(panel->searchField, step.key);
        EXPECT_EQ(panel->selectedRow(), step.selected)
            << (step.key == Qt::Key_Up ? "up to " : "down to ") << step.selected;
    }

    struct Typed {
        QString text;
        QStringList rows;
        int selected;
    };
    // The typed texts add up, so the second search is "trzz". With a match, the first note is
    // selected below its heading at row 1 and the new note comes last. Without one, the new note
    // is the only row and is selected.
    const Typed typed[] = {
        { QStringLiteral("tr"),
            { QStringLiteral("[Notes]"), QStringLiteral("Trip"), QStringLiteral("New Note \u201Ctr\u201D\u2026") }, 1 },
        { QStringLiteral("zz"), { QStringLiteral("New Note \u201Ctrzz\u201D\u2026") }, 0 },
    };
    for (const Typed &t : typed) {
        QTest::keyClicks(panel->searchField, t.text);
        settle(panel);
        EXPECT_EQ(panel->rowLabels(), t.rows) << t.text.toStdString();
        EXPECT_EQ(panel->selectedRow(), t.selected) << t.text.toStdString();
    }

    // The new note's row leads to its name; Escape there goes back to the same search.
    QTest::keyClick(panel->searchField, Qt::Key_Return);
    EXPECT_EQ(panel->step(), QHTaskMovePanel::Step::naming);
    EXPECT_EQ(panel->nameField->text(), QStringLiteral("trzz"));
    QTest::keyClick(panel->nameField, Qt::Key_Escape);
    EXPECT_EQ(panel->step(), QHTaskMovePanel::Step::notes);
    EXPECT_EQ(panel->searchField->text(), QStringLiteral("trzz"));
    // Going back to the search loads its rows again, so the next key waits for them.
    settle(panel);
    // Escape in the search closes the panel without a choice.
    QTest::keyClick(panel->searchField, Qt::Key_Escape);
    EXPECT_TRUE(QHEventWait::until([&] { return !alive; }, 5000)) << "the panel stayed";
    EXPECT_FALSE(chosen);
}

TEST_F(TaskMovePanelTest, AHeadingChosenMovesTheTaskThereAndUndoMovesItBack)
{
    QHUndoManager undo;
    QHTaskMovePanel::registerShower();
    ASSERT_TRUE(QHTaskWindows::canShowTaskMovePanel());
    // The panel is reached here through the registered function, as a caller elsewhere would, and
    // the undo manager passed in has to live until the move has finished.
    QHTaskWindows::showTaskMovePanel(errands.first(), &window, &undo);
    QHTaskMovePanel *panel = shownPanel();
    ASSERT_TRUE(panel);
    QPointer<QHTaskMovePanel> alive(panel);
    settle(panel);
    QTest::keyClicks(panel->searchField, QStringLiteral("Trip"));
    settle(panel);
    // Return takes the selected note and leads to a second list, that note's places, which loads
    // separately.
    QTest::keyClick(panel->searchField, Qt::Key_Return);
    settle(panel);
    EXPECT_EQ(panel->headline->text(), QStringLiteral("Where in \u201CTrip\u201D?"));
    EXPECT_EQ(panel->rowLabels(),
        (QStringList { QStringLiteral("At the end of the note"), QStringLiteral("Trip"), QStringLiteral("Packing"),
            QStringLiteral("Bookings") }));
    // The keys go to the list itself in this step. Two steps down from row 0 reach "Packing".
    QTest::keyClick(panel->tableView, Qt::Key_Down);
    QTest::keyClick(panel->tableView, Qt::Key_Down);
    QTest::keyClick(panel->tableView, Qt::Key_Return);
    ASSERT_TRUE(QHEventWait::until([&] { return !alive; }, 5000)) << "the panel stayed";

    // The panel closes before the move is done. The undo being registered is the sign that the
    // notes can be read.
    ASSERT_TRUE(QHEventWait::until([&] { return undo.canUndo(); }, 20000)) << "the move registered no undo";
    // The task goes in after the section's last task and takes its comment line along, and the
    // blank line before the next heading stays.
    EXPECT_EQ(body(QStringLiteral("Trip")),
        QStringLiteral("# Trip\n\n## Packing\n\n- [ ] Passport\n- [ ] Buy stamps\n\tat the post office\n\n"
                       "## Bookings\n\nHotel booked.\n"));
    EXPECT_EQ(body(QStringLiteral("Errands")), QStringLiteral("- [ ] Water the plants\n"));
    // The task keeps its id in its new note.
    EXPECT_TRUE(bytes(QStringLiteral("Trip")).contains("5:7E000001-0000-4000-8000-000000000001"))
        << bytes(QStringLiteral("Trip")).toStdString();
    EXPECT_EQ(QHTaskMove::recentDestinations(notes.collection.record.id).value(0), tripID);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move to Note"));

    undo.undo();
    // Undoing also runs through the event loop and touches two files, so the wait ends only when
    // both bodies are back to what they were.
    EXPECT_TRUE(QHEventWait::until(
        [&] { return body(QStringLiteral("Errands")) == errandsBody && body(QStringLiteral("Trip")) == tripBody; },
        20000))
        << bytes(QStringLiteral("Errands")).toStdString() << "\n"
        << bytes(QStringLiteral("Trip")).toStdString();
    EXPECT_TRUE(bytes(QStringLiteral("Errands")).contains("0:7E000001-0000-4000-8000-000000000001"))
        << bytes(QStringLiteral("Errands")).toStdString();
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Move to Note"));
}
