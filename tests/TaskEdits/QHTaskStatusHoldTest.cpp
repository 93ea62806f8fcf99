// Clicks on a task's status circle held for three seconds before one write, on a fake clock.

#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskStatusHold.h"

#include "tests/support/QHFakeTaskClock.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The fake clock with the services the hold asks for.
struct FakeTime : QHTest::FakeTaskClock {
    FakeTime() { now = QDateTime(QDate(2025, 3, 15), QTime(10, 0), QTimeZone::utc()); }
    QHTaskStatusHold::Services services()
    {
        // Both callbacks capture this, so the clock must outlive the hold and must not be copied
        // or moved once the hold has them.
        return { [this] { return now; }, [this] { return make(); } };
    }
};

QHTaskListItem taskWith(int n, qint64 status)
{
    QHTaskListItem item;
    // The number is padded with zeros to the twelve digits of the last group, so the same n gives
    // the same task id again. The note id is random on each call.
    item.id = QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
    item.noteID = QUuid::createUuid();
    item.statusRaw = status;
    return item;
}

// Keeps the completion of a write instead of calling it, so that each test decides when the write
// ends and whether it succeeded.
struct Commit {
    QHTaskListItem task;
    int status;
    std::function<void(bool)> done;
};

class StatusHold : public ::testing::Test {
protected:
    StatusHold()
    {
        hold.commit = [this](const QHTaskListItem &task, int status, std::function<void(bool)> done) {
            commits.push_back({ task, status, std::move(done) });
        };
        hold.changed = [this](const QUuid &id, bool held) { changes.push_back({ id, held }); };
    }
    ~StatusHold() override
    {
        // Completes what a test left running so that the pending count of the process is even.
        for (Commit &commit : commits) {
            // Taking the function out leaves an empty one behind, so no completion runs twice. The
            // tests do the same, and the check skips those already used.
            if (commit.done)
                std::exchange(commit.done, {})(true);
        }
    }

    // Declared before the hold, so it is built first and destroyed last, as the hold's callbacks
    // need.
    FakeTime time;
    QHTaskStatusHold hold { time.services() };
    std::vector<Commit> commits;
    std::vector<std::pair<QUuid, bool>> changes;
};

} // namespace

TEST_F(StatusHold, OneTapWritesTheNextStatusOnceAfterThreeSeconds)
{
    const QHTaskListItem open = taskWith(1, 0);
    EXPECT_EQ(hold.tap(open), 1);
    EXPECT_EQ(hold.status(open.id), 1);
    EXPECT_TRUE(QHPendingNoteChanges::isBusy());
    time.advanceSeconds(2.9);
    EXPECT_TRUE(commits.empty());
    time.advanceSeconds(0.1);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].status, 1);
    // The commit gets the task as it was before the tap; the new status travels beside it.
    EXPECT_EQ(commits[0].task.statusRaw, 0);
    EXPECT_TRUE(hold.isLeaving(open.id));
    EXPECT_EQ(hold.remaining(open.id, time.now), std::nullopt);
    // The write is still out: quitting waits for it.
    EXPECT_TRUE(QHPendingNoteChanges::isBusy());
    std::exchange(commits[0].done, {})(true);
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
    time.advanceSeconds(10);
    EXPECT_EQ(commits.size(), 1u);
}

TEST_F(StatusHold, FourTapsComeBackToTheStartAndWriteNothing)
{
    // Each tap passes the same task with status 0, so the steps 1, 2, 3, 0 come from the held
    // status, not from the task.
    const QHTaskListItem open = taskWith(1, 0);
    EXPECT_EQ(hold.tap(open), 1);
    time.advanceSeconds(1);
    EXPECT_EQ(hold.tap(open), 2);
    EXPECT_EQ(hold.tap(open), 3);
    EXPECT_EQ(hold.tap(open), 0);
    time.advanceSeconds(3);
    EXPECT_TRUE(commits.empty());
    EXPECT_TRUE(hold.isEmpty());
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
    // Each tap reports the task as held, even the one back to 0. The single false comes when the
    // time runs out and the hold is dropped without a commit.
    const std::vector<std::pair<QUuid, bool>> expected { { open.id, true }, { open.id, true }, { open.id, true },
        { open.id, true }, { open.id, false } };
    EXPECT_EQ(changes, expected);
}

TEST_F(StatusHold, ATapRestartsTheHoldAndACancelledTaskOpens)
{
    const QHTaskListItem cancelled = taskWith(1, 3);
    EXPECT_EQ(hold.tap(cancelled), 0);
    time.advanceSeconds(2.9);
    EXPECT_EQ(hold.tap(cancelled), 1);
    // The second tap sets the full three seconds again, so the commit comes 5.9 seconds after the
    // first tap, and the status 0 in between is never written.
    EXPECT_DOUBLE_EQ(*hold.remaining(cancelled.id, time.now), 3.0);
    time.advanceSeconds(2.9);
    EXPECT_TRUE(commits.empty());
    EXPECT_NEAR(*hold.remaining(cancelled.id, time.now), 0.1, 1e-9);
    // Asked for a moment after the end, the remaining time stops at zero instead of going
    // negative.
    EXPECT_DOUBLE_EQ(*hold.remaining(cancelled.id, time.now.addSecs(5)), 0.0);
    time.advanceSeconds(0.1);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].status, 1);
}

TEST_F(StatusHold, FinishAllCommitsRunningHoldsAndLeavesLeavingOnes)
{
    const QHTaskListItem a = taskWith(1, 0);
    const QHTaskListItem b = taskWith(2, 1);
    hold.tap(a);
    time.advanceSeconds(3);
    ASSERT_EQ(commits.size(), 1u);
    hold.tap(b);
    // b is committed without the clock moving. a is already out with its write, so it must not be
    // committed a second time.
    hold.finishAll();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1].task.id, b.id);
    EXPECT_EQ(commits[1].status, 2);
    EXPECT_TRUE(hold.isLeaving(a.id));
    EXPECT_TRUE(hold.isLeaving(b.id));
}

TEST_F(StatusHold, AFailedWriteDropsTheHoldUnlessTheUserTappedAgain)
{
    const QHTaskListItem a = taskWith(1, 0);
    const QHTaskListItem b = taskWith(2, 0);
    hold.tap(a);
    hold.tap(b);
    time.advanceSeconds(3);
    ASSERT_EQ(commits.size(), 2u);
    // Clears the reports of the taps and the commits, so that only the one from the failed write
    // is compared.
    changes.clear();
    std::exchange(commits[0].done, {})(false);
    EXPECT_EQ(hold.status(a.id), std::nullopt);
    EXPECT_EQ(changes, (std::vector<std::pair<QUuid, bool>> { { a.id, false } }));

    // A tap while b is being written goes on from the status being written, not the stale one.
    EXPECT_EQ(hold.tap(b), 2);
    std::exchange(commits[1].done, {})(false);
    // The failure belongs to the earlier write of status 1, so the newer hold with status 2
    // survives it.
    EXPECT_EQ(hold.status(b.id), 2);
    time.advanceSeconds(3);
    ASSERT_EQ(commits.size(), 3u);
    // The task now carries 1, the status that was being written when the tap came, although the
    // caller still passed 0.
    EXPECT_EQ(commits[2].task.statusRaw, 1);
    EXPECT_EQ(commits[2].status, 2);
}

TEST_F(StatusHold, SettleDropsLeavingHoldsThatFreshTasksConfirmOrLack)
{
    const QHTaskListItem shown = taskWith(1, 0);
    const QHTaskListItem stale = taskWith(2, 0);
    const QHTaskListItem gone = taskWith(3, 0);
    const QHTaskListItem running = taskWith(4, 0);
    hold.tap(shown);
    hold.tap(stale);
    hold.tap(gone);
    time.advanceSeconds(3);
    hold.tap(running);
    // Three holds are leaving with status 1. gone is missing from the list and is dropped, stale
    // still shows 0 and stays, and running is not leaving, so its old status does not matter.
    const QList<QUuid> settled = hold.settle({ shown.withStatus(1), stale, running, shown });
    // The later task with the same id wins: it still shows 0.
    EXPECT_EQ(QSet<QUuid>(settled.begin(), settled.end()), (QSet<QUuid> { gone.id }));
    // A set hides repeats, so comparing the sizes shows that no id is returned twice.
    EXPECT_EQ(QSet<QUuid>(settled.begin(), settled.end()).size(), settled.size());
    const QList<QUuid> later = hold.settle({ shown.withStatus(1), stale, running });
    EXPECT_EQ(later, QList<QUuid> { shown.id });
    EXPECT_TRUE(hold.isLeaving(stale.id));
    EXPECT_EQ(hold.status(running.id), 1);
}

TEST_F(StatusHold, ACommitFinishingAfterTheHoldIsGoneStillEndsItsPendingChange)
{
    // Lives outside the block so that it can be called after the hold and its clock are destroyed.
    std::function<void(bool)> done;
    {
        FakeTime own;
        QHTaskStatusHold shortLived(own.services());
        shortLived.commit = [&](const QHTaskListItem &, int, std::function<void(bool)> completion) {
            done = std::move(completion);
        };
        shortLived.tap(taskWith(1, 0));
        shortLived.finishAll();
    }
    EXPECT_TRUE(QHPendingNoteChanges::isBusy());
    // The completion must end the pending change without touching the hold; otherwise the process
    // would stay busy and quitting would go on waiting.
    done(false);
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
}
