// The task edits of a board's task-list rows, written into real note files of an indexed
// collection by the task file editor, with the status hold on a clock of the test's own.

#include "QHCore/Whiteboards/QHWhiteboardTaskActions.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"
#include "tests/support/QHFakeTaskClock.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QUuid plansNote = QUuid::fromString(QStringLiteral("6F1C2A40-1111-4111-8111-111111111111"));
const QUuid callAnn = QUuid::fromString(QStringLiteral("1A000001-0000-4000-8000-000000000001"));

// Returns the first line that contains the words, or a null string, on which the startsWith checks
// fail.
QString lineOf(const QString &path, const QString &words)
{
    for (const QString &line : QString::fromUtf8(QHTest::readFile(path)).split(u'\n'))
        if (line.contains(words))
            return line;
    return {};
}

class QHWhiteboardTaskActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Friday at noon. The expected dates count from here: one day on is 2024-05-04, three
        // days on is Monday 2024-05-06.
        clock.now = QDateTime(QDate(2024, 5, 3), QTime(12, 0));
        path = notes.place(QStringLiteral("tracked.md"));
        // The hold takes both its time and its timers from the fake clock, so its deadline passes
        // only when a test advances that clock.
        actions = std::make_unique<QHWhiteboardTaskActions>(
            QHTaskStatusHold::Services { [this] { return clock.now; }, [this] { return clock.make(); } });
        actions->onFailure = [this](const QHNoteWriteReport &report) { failures.append(report); };
        actions->onHoldChanged = [this] { ++holdChanges; };
        // The item is built by hand rather than read from the index. The tests pass this same copy
        // to every edit, even after the line in the file has changed.
        ann.id = callAnn;
        ann.noteID = plansNote;
        ann.noteTitle = QStringLiteral("Plans");
        ann.text = QStringLiteral("Call Ann");
        ann.paragraphIndex = 1;
    }
    void TearDown() override
    {
        // Has to go here and not with the other members: its callbacks write to failures and
        // holdChanges, which are declared after it and would be destroyed before it.
        actions.reset();
        // Lets writes still under way finish before the notes they belong to are destroyed.
        QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    }
    // Advancing the fake clock only starts a write; the write itself finishes in real time, so
    // tests wait here before they read the file.
    bool settles()
    {
        return QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 10000);
    }

    QHTest::FakeTaskClock clock;
    QHTaskEditsTest::Notes notes;
    QString path;
    std::unique_ptr<QHWhiteboardTaskActions> actions;
    QList<QHNoteWriteReport> failures;
    int holdChanges = 0;
    QHTaskListItem ann;
};

} // namespace

TEST_F(QHWhiteboardTaskActionsTest, TwoClicksWithinTheHoldWriteDoneOnce)
{
    const QHTest::PostedNames posted;
    // Each tap moves the status one step on from the held one: 0 is "[ ]", 1 is "[/]" and 2 is
    // "[x]".
    EXPECT_EQ(actions->hold().tap(ann), 1);
    clock.advance(1500);
    EXPECT_EQ(actions->hold().tap(ann), 2);
    // The second click starts the three seconds anew: nothing is written before they pass.
    clock.advance(2900);
    // By now 4400 ms have passed since the first click but only 2900 since the second. A deadline
    // left at the first click would have fired, and this real pause gives such a write time to
    // reach the file.
    QHEventWait::wait(50);
    EXPECT_EQ(lineOf(path, QStringLiteral("Call Ann")).left(6), QStringLiteral("- [ ] "));
    EXPECT_EQ(posted.count(qhTaskLiveChanged), 0);
    // Brings the time since the second click to 3100 ms, past the deadline.
    clock.advance(200);
    ASSERT_TRUE(settles());
    EXPECT_TRUE(lineOf(path, QStringLiteral("Call Ann")).startsWith(QStringLiteral("- [x] Call Ann")));
    // One announcement for two clicks: the status in between never reached the file.
    EXPECT_EQ(posted.count(qhTaskLiveChanged), 1);
    EXPECT_TRUE(failures.isEmpty());
    // Held without a deadline until the model shows the new status.
    EXPECT_TRUE(actions->hold().isLeaving(callAnn));
    // An item that carries the written status ends the hold, and settle returns the ids it has let
    // go.
    EXPECT_EQ(actions->hold().settle({ ann.withStatus(2) }), QList<QUuid> { callAnn });
    EXPECT_GE(holdChanges, 3);
}

TEST_F(QHWhiteboardTaskActionsTest, ADateChosenDuringAHoldWritesTheHeldStatusAndTheDate)
{
    actions->hold().tap(ann);
    const QDateTime monday = QHWhiteboardTaskActions::day(3, clock.now);
    actions->schedule(ann, monday);
    // The hold ended at once, its status on its way before the date.
    EXPECT_EQ(actions->hold().remaining(callAnn, clock.now), std::nullopt);
    // The clock was never advanced, so the status can only have been written because schedule
    // ended the hold.
    ASSERT_TRUE(settles());
    const QString line = lineOf(path, QStringLiteral("Call Ann"));
    EXPECT_TRUE(line.startsWith(QStringLiteral("- [/] Call Ann"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("scheduled:2024-05-06"))) << line.toStdString();
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(QHWhiteboardTaskActionsTest, ARefusedWriteReportsAndDropsTheHold)
{
    const QByteArray before = QHTest::readFile(path);
    // The tap below is still accepted in this mode; the refusal comes when the hold runs out and
    // the write is tried.
    notes.collection.setMode(QHCollectionMode::readOnly);
    actions->hold().tap(ann);
    // Exactly the length of the hold, which is enough for the deadline to count as reached.
    clock.advance(3000);
    ASSERT_TRUE(settles());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().action(), QStringLiteral("change"));
    ASSERT_EQ(failures.first().failures().size(), 1);
    EXPECT_EQ(failures.first().failures().first().title, QStringLiteral("Plans"));
    EXPECT_EQ(failures.first().failures().first().reason, QHTaskFileSurgeon::readOnlyReason);
    // The row shows its stored status again.
    EXPECT_EQ(actions->hold().status(callAnn), std::nullopt);
    EXPECT_EQ(QHTest::readFile(path), before);

    // A direct edit is refused the same way, worded for what it did.
    actions->deleteTask(ann);
    ASSERT_TRUE(settles());
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures.last().action(), QStringLiteral("delete a task in"));
    EXPECT_EQ(QHTest::readFile(path), before);
}

TEST_F(QHWhiteboardTaskActionsTest, DirectEditsReachTheFile)
{
    actions->setPriority(ann, 3);
    // Each edit is left to finish before the next, so the edits don't overlap on the same line.
    ASSERT_TRUE(settles());
    actions->setDue(ann, QHWhiteboardTaskActions::day(1, clock.now));
    ASSERT_TRUE(settles());
    QString line = lineOf(path, QStringLiteral("Call Ann"));
    EXPECT_TRUE(line.contains(QStringLiteral("priority:high"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("due:2024-05-04"))) << line.toStdString();
    // No date removes the whole "due:" entry instead of leaving it empty.
    actions->setDue(ann, std::nullopt);
    ASSERT_TRUE(settles());
    line = lineOf(path, QStringLiteral("Call Ann"));
    EXPECT_FALSE(line.contains(QStringLiteral("due:"))) << line.toStdString();
    // Set directly, a status skips the hold: it is written without the clock moving.
    actions->setStatus(ann, 3);
    ASSERT_TRUE(settles());
    EXPECT_TRUE(lineOf(path, QStringLiteral("Call Ann")).startsWith(QStringLiteral("- [-] Call Ann")));
    EXPECT_TRUE(failures.isEmpty());
}

TEST(QHWhiteboardTaskActionsDays, DaysStartAtMidnightAcrossAClockChange)
{
    // Europe/Berlin moves its clocks on 31 March 2024; a week from the 28th is still midnight.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime thursday(QDate(2024, 3, 28), QTime(15, 30), berlin);
    const QHCalendar calendar(berlin);
    EXPECT_EQ(QHWhiteboardTaskActions::day(0, thursday, calendar), QDateTime(QDate(2024, 3, 28), QTime(0, 0), berlin));
    // Adding 7 times 24 hours to the first midnight would land at 01:00 on 4 April, so the days
    // have to be counted in the calendar. The true distance is 167 hours.
    EXPECT_EQ(QHWhiteboardTaskActions::day(7, thursday, calendar), QDateTime(QDate(2024, 4, 4), QTime(0, 0), berlin));
    // The week that holds the change is an hour short.
    EXPECT_EQ(
        QHWhiteboardTaskActions::day(0, thursday, calendar).secsTo(QHWhiteboardTaskActions::day(7, thursday, calendar)),
        (7 * 24 - 1) * 3600);
}
