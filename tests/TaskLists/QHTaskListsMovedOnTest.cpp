// Finished repeating tasks joined to their next instances.

#include "tests/TaskLists/QHTaskListsTestItems.h"

#include <gtest/gtest.h>

using namespace QHTaskListsTest;
using QHTaskLists::MovedOn;

namespace {

// The item comes in by value, so the caller's copy keeps its own status while id, note and text
// stay the same.
QHTaskListItem withStatus(QHTaskListItem item, qint64 status)
{
    item.statusRaw = status;
    return item;
}

} // namespace

TEST(TaskListsMovedOn, AFinishedRepeatingTaskMeetsItsNextInstance)
{
    const QHTaskListItem water = task(QStringLiteral("Water plants repeat:weekly scheduled:2025-03-04"), 1);
    QHTaskListItem next = task(QStringLiteral("Water plants repeat:weekly scheduled:2025-03-11"), 2);
    // The text alone does not fill this field, because task() stores the words unparsed. The date
    // set here is the one the expected move carries.
    next.scheduled = local(2025, 3, 11);

    for (qint64 status : { 2, 3 }) {
        // The lists are the items before, the items now and those still waiting from an earlier
        // call. Water is open in the first and closed in the second, and that change is what makes
        // it a finished task.
        const QHTaskLists::MovedOnResult result = QHTaskLists::movedOn({ water }, { withStatus(water, status), next }, {});
        EXPECT_EQ(result.moves, (QList<MovedOn> { { idOf(1), idOf(2), int(status), local(2025, 3, 11) } }));
        EXPECT_TRUE(result.waiting.isEmpty());
    }

    // Not repeating, or a rule that does not parse: no record and no wait.
    for (const char *text : { "Water plants", "Water plants repeat:sometimes" }) {
        const QHTaskListItem plain = task(QString::fromUtf8(text), 1);
        const QHTaskLists::MovedOnResult none = QHTaskLists::movedOn({ plain }, { withStatus(plain, 2) }, {});
        EXPECT_TRUE(none.moves.isEmpty()) << text;
        EXPECT_TRUE(none.waiting.isEmpty()) << text;
    }
    EXPECT_TRUE(QHTaskLists::movedOn({}, { next }, {}).moves.isEmpty());
}

TEST(TaskListsMovedOn, AFinishedTaskWaitsUntilItsNextInstanceComes)
{
    const QHTaskListItem water = task(QStringLiteral("Water repeat:daily"), 1);
    const QHTaskListItem done = withStatus(water, 2);
    const QHTaskLists::MovedOnResult first = QHTaskLists::movedOn({ water }, { done }, {});
    EXPECT_TRUE(first.moves.isEmpty());
    // The waiting entry equals the item as it was while open, status included, and not the
    // finished copy.
    EXPECT_EQ(first.waiting, QList<QHTaskListItem>({ water }));

    // Another note or other words never pair; the next instance without a date pairs with none.
    QHTaskListItem elsewhere = task(QStringLiteral("Water repeat:daily"), 2, 200);
    QHTaskListItem otherWords = task(QStringLiteral("Water the garden repeat:daily"), 3);
    // The due date stands in the words but not in the due field, so the move below has
    // std::nullopt. The pair still forms although the two texts differ by that date.
    const QHTaskListItem next = task(QStringLiteral("Water repeat:daily due:2025-03-05"), 4);
    EXPECT_TRUE(QHTaskLists::movedOn({ done }, { done, elsewhere, otherWords }, first.waiting).moves.isEmpty());
    // Both lists already show the task as done, so no change of status is seen here. The link to
    // the new instance rests on the waiting list handed over from the first call.
    const QHTaskLists::MovedOnResult second = QHTaskLists::movedOn({ done }, { done, next }, first.waiting);
    EXPECT_EQ(second.moves, (QList<MovedOn> { { idOf(1), idOf(4), 2, std::nullopt } }));
    EXPECT_TRUE(second.waiting.isEmpty());

    // Open again, or gone: it stops waiting.
    EXPECT_TRUE(QHTaskLists::movedOn({ done }, { water }, first.waiting).waiting.isEmpty());
    EXPECT_TRUE(QHTaskLists::movedOn({ done }, {}, first.waiting).waiting.isEmpty());
}

TEST(TaskListsMovedOn, TwoFinishedTwinsTakeTheNewInstancesInOrder)
{
    const QHTaskListItem a = task(QStringLiteral("Stretch repeat:daily"), 1);
    const QHTaskListItem b = task(QStringLiteral("Stretch repeat:daily"), 2);
    const QHTaskListItem nextA = task(QStringLiteral("Stretch repeat:daily"), 3);
    const QHTaskListItem nextB = task(QStringLiteral("Stretch repeat:daily"), 4);
    const QHTaskLists::MovedOnResult result
        = QHTaskLists::movedOn({ a, b }, { withStatus(a, 2), withStatus(b, 2), nextA, nextB }, {});
    // All four texts are equal, so order alone decides: 1 goes to 3 and 2 to 4, and no new
    // instance is taken twice.
    EXPECT_EQ(result.moves,
        (QList<MovedOn> { { idOf(1), idOf(3), 2, std::nullopt }, { idOf(2), idOf(4), 2, std::nullopt } }));
}
