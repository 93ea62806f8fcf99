// The Tasks tab's groupings and header over hand-made tasks, on a fixed day.

#include "Quillhive/Inspector/QHTaskGroups.h"

#include <gtest/gtest.h>

namespace {

// The due-date expectations are all counted from this day, which is passed in as an argument, so
// they hold whatever the real date is.
const QDate today(2026, 3, 10);

// The defaults describe an unstarted task with no due date and no priority, so a call names only
// what its case is about. There is no parameter for the scheduled date; a test that needs one sets
// it on the result.
TaskDisplayInfo task(const QString &text, TaskStatus status = TaskStatus::notStarted,
    std::optional<QString> due = std::nullopt, std::optional<QString> priority = std::nullopt)
{
    TaskDisplayInfo info;
    info.text = text;
    info.status = status;
    info.dueDate = std::move(due);
    info.priority = std::move(priority);
    return info;
}

QStringList titles(const QList<QHTaskGroup> &groups)
{
    QStringList out;
    for (const QHTaskGroup &group : groups)
        out.append(group.title);
    return out;
}

QStringList texts(const QHTaskGroup &group)
{
    QStringList out;
    for (const TaskDisplayInfo &info : group.tasks)
        out.append(info.text);
    return out;
}

} // namespace

TEST(Inspector, TaskHeaderCountsDoneAndCancelledAsFinished)
{
    // An empty list drops the counter entirely instead of reading "0/0 done".
    EXPECT_EQ(QHTaskGroups::header({}), QStringLiteral("Tasks"));
    const QList<TaskDisplayInfo> five = { task("a"), task("b", TaskStatus::done), task("c", TaskStatus::cancelled),
        task("d", TaskStatus::inProgress), task("e", TaskStatus::done) };
    // The tasks b and e are done and c is cancelled, which makes 3. The task in progress counts
    // only towards the total of 5.
    EXPECT_EQ(QHTaskGroups::header(five), QStringLiteral("Tasks  3/5 done"));
}

TEST(Inspector, ByStatusListsPresentStatusesInOrderDatedFirstThenByTextIgnoringCase)
{
    const QList<TaskDisplayInfo> tasks = { task("zeta", TaskStatus::done), task("beta"), task("Alpha"),
        task("dated late", TaskStatus::notStarted, "2026-05-01"),
        task("dated early", TaskStatus::notStarted, "2026-04-01"), task("gone", TaskStatus::cancelled) };
    const QList<QHTaskGroup> groups = QHTaskGroups::byStatus(tasks);
    // No task is in progress, so that status gets no group at all. The number in each title is the
    // size of the group.
    EXPECT_EQ(titles(groups), QStringList({ "Not Started (4)", "Done (1)", "Cancelled (1)" }));
    // The two dated tasks come first by date, April before May, although they were given the other
    // way round. The undated ones follow by text.
    EXPECT_EQ(texts(groups[0]), QStringList({ "dated early", "dated late", "Alpha", "beta" }));
}

TEST(Inspector, ByPriorityFoldsCaseLeavesUnknownWordsOutAndSortsTheRestByText)
{
    // The word "urgent" matches no group, and its task does not fall back to No Priority either:
    // the groups below hold 2 + 1 + 2 tasks out of 6.
    const QList<TaskDisplayInfo> tasks = { task("one", TaskStatus::notStarted, std::nullopt, "High"),
        task("two", TaskStatus::notStarted, "2026-01-01", "HIGH"),
        task("urgent one", TaskStatus::notStarted, std::nullopt, "urgent"),
        task("plain b", TaskStatus::notStarted, "2026-01-01"), task("Plain a"),
        task("low", TaskStatus::done, std::nullopt, "low") };
    const QList<QHTaskGroup> groups = QHTaskGroups::byPriority(tasks);
    EXPECT_EQ(titles(groups), QStringList({ "High (2)", "Low (1)", "No Priority (2)" }));
    // Within a real priority a due date wins: "two" is dated and "one" is not. By text alone the
    // order would be reversed.
    EXPECT_EQ(texts(groups[0]), QStringList({ "two", "one" }));
    // The undated-first rule does not apply here: text alone.
    EXPECT_EQ(texts(groups[2]), QStringList({ "Plain a", "plain b" }));
    // The header counts the list and not the groups, so the task with the unknown priority is
    // still one of the 6.
    EXPECT_EQ(QHTaskGroups::header(tasks), QStringLiteral("Tasks  1/6 done"));
}

TEST(Inspector, ByDueDateBucketsAroundAFixedDay)
{
    // One task, the title of the single group it must land in, and its detail line.
    struct Case {
        TaskDisplayInfo task;
        QString bucket;
        QString detail;
    };
    // The dates sit on the edges of the buckets. Seven days ahead (the 17th) is still This Week
    // and eight (the 18th) is Later. A past date is overdue only while the task is open; the
    // finished one goes to This Week and loses the "(overdue)" mark.
    const QList<Case> cases = {
        { task("due today", TaskStatus::notStarted, "2026-03-10"), "Today (1)", "due:2026-03-10" },
        { task("open yesterday", TaskStatus::notStarted, "2026-03-09"), "Overdue (1)", "due:2026-03-09 (overdue)" },
        { task("done yesterday", TaskStatus::done, "2026-03-09"), "This Week (1)", "due:2026-03-09" },
        { task("in seven days", TaskStatus::notStarted, "2026-03-17"), "This Week (1)", "due:2026-03-17" },
        { task("in eight days", TaskStatus::notStarted, "2026-03-18"), "Later (1)", "due:2026-03-18" },
        { task("undated", TaskStatus::notStarted, std::nullopt, "low"), "No Date (1)", "priority:low" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.task.text.toStdString());
        EXPECT_EQ(titles(QHTaskGroups::byDueDate({ c.task }, today)), QStringList({ c.bucket }));
        EXPECT_EQ(QHTaskGroups::detailLine(c.task, today), c.detail);
    }
    QList<TaskDisplayInfo> all;
    for (const Case &c : cases)
        all.append(c.task);
    // Together, "done yesterday" and "in seven days" share This Week, so six tasks make five
    // groups.
    EXPECT_EQ(titles(QHTaskGroups::byDueDate(all, today)),
        QStringList({ "Overdue (1)", "Today (1)", "This Week (2)", "Later (1)", "No Date (1)" }));
}

TEST(Inspector, TaskCellShowsFirstLineAndJoinedDetails)
{
    TaskDisplayInfo info = task("first line\nsecond line", TaskStatus::notStarted, "2026-03-11", "high");
    info.scheduledDate = QStringLiteral("2026-03-01");
    EXPECT_EQ(QHTaskGroups::firstLine(info), QStringLiteral("first line"));
    // The parts keep a fixed order with two spaces between them. The scheduled date is already
    // past on the fixed day, yet only a due date can earn the overdue mark.
    EXPECT_EQ(
        QHTaskGroups::detailLine(info, today), QStringLiteral("scheduled:2026-03-01  due:2026-03-11  priority:high"));
    EXPECT_EQ(QHTaskGroups::detailLine(task("bare"), today), QString());
}
