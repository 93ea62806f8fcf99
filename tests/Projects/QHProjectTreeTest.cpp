/*
 * Follows project names from reference counts and registry entries to the list a user sees.
 * makeRows joins the sources into rows, filtered picks and orders them by a View, buildTree hangs
 * them under their parents, and countSummary puts the numbers into words. Apart from the first
 * test, rows are made by hand with row(), so each step is tested without the one before it. Trees
 * are compared as text through shape().
 */
#include "QHCore/Projects/QHProjectTree.h"

#include <gtest/gtest.h>

namespace {

using namespace QHProjectTree;

// Without a date, lastUpdated stays an invalid QDateTime, which the sorting test uses as a row
// never updated.
Row row(const char *name, int notes = 0, int tasks = 0, bool archived = false, QDateTime updated = {})
{
    Row made;
    made.name = QString::fromUtf8(name);
    made.counts.notes = notes;
    made.counts.tasks = tasks;
    made.isArchived = archived;
    made.lastUpdated = updated;
    return made;
}

QStringList names(const QList<Row> &rows)
{
    QStringList list;
    for (const Row &r : rows)
        list.append(r.name);
    return list;
}

// The tree as text: each node's name, "*" for a made-up one, its rollups and its children in brackets.
QString shape(const QList<NodePtr> &nodes)
{
    QStringList parts;
    for (const NodePtr &node : nodes) {
        QString text = node->name + (node->isSynthesized ? QStringLiteral("*") : QString());
        // Rollups cover descendants only: a leaf with notes of its own prints no brackets.
        if (node->rollupNotes || node->rollupTasks)
            text += QStringLiteral("(+%1,+%2)").arg(node->rollupNotes).arg(node->rollupTasks);
        if (!node->children.isEmpty())
            text += u'[' + shape(node->children) + u']';
        parts.append(text);
    }
    return parts.join(u' ');
}

// Noon in UTC on a day of March 2024, so dates compare the same in any local time zone.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(12, 0), Qt::UTC);
}

} // namespace

TEST(QHProjectTree, RowsTakeArchiveAndOriginFromTheExactKeyAndDatesByFold)
{
    // Two lookups with different rules: "Work" finds its entry under the exact key and its date
    // under "work", while "home" gets its date but not the archived entry kept under "Home".
    QHProjectMap registry;
    registry.insert(QStringLiteral("Work"),
        { .createdDate = day(1), .isArchived = true, .origin = QHProjectEntry::Origin::manual });
    QHash<QString, QHProjectReferenceCounts> counts { { QStringLiteral("Work"), {} },
        { QStringLiteral("home"), { .notes = 1 } } };
    registry.insert(QStringLiteral("Home"), { .createdDate = day(1), .isArchived = true, .origin = {} });
    const QList<Row> rows
        = makeRows(counts, registry, { { QStringLiteral("home"), day(2) }, { QStringLiteral("work"), day(3) } });
    // The counts come from a hash, whose order is not fixed, so rows are told apart by name.
    for (const Row &r : rows) {
        if (r.name == QStringLiteral("Work")) {
            EXPECT_TRUE(r.isArchived);
            EXPECT_EQ(r.origin, QHProjectEntry::Origin::manual);
            EXPECT_EQ(r.lastUpdated, day(3));
        } else {
            EXPECT_FALSE(r.isArchived) << "a key in another case is not this row's entry";
            EXPECT_EQ(r.lastUpdated, day(2));
        }
    }
}

TEST(QHProjectTree, FilterModesAndTextPickRows)
{
    const QList<Row> rows { row("Work", 1), row("Homework"), row("work/site", 0, 2), row("Old", 1, 0, true),
        row("Else", 3) };
    // Active means referenced and not archived; tasks alone are enough, as "work/site" shows.
    // "Old" has a note but is archived, so it appears only under archived. The text is found
    // anywhere in a name, hence "Homework".
    struct Case {
        FilterMode mode;
        const char *text;
        QStringList shown;
    } const cases[] = {
        { FilterMode::all, "work", { "Homework", "Work", "work/site" } },
        { FilterMode::active, "", { "Else", "Work", "work/site" } },
        { FilterMode::orphaned, "", { "Homework" } },
        { FilterMode::archived, "", { "Old" } },
    };
    for (const Case &c : cases) {
        View view;
        view.mode = c.mode;
        view.text = QString::fromUtf8(c.text);
        view.key = SortKey::notes;
        QStringList shown = names(filtered(rows, view));
        // Sorted again here, so that only the choice of rows is tested and not their order.
        shown.sort(Qt::CaseInsensitive);
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

TEST(QHProjectTree, OrdersByEachKeyInBothDirections)
{
    const QList<Row> rows { row("b", 2, 0, false, day(5)), row("a", 2, 1, false), row("Z", 0, 0, false, day(1)),
        row("c", 1, 3, true, day(5)), row("d", 5, 0, false, day(5)) };
    // By name, "Z" without references stands first and the archived "c" last in both directions;
    // only the rows between them turn round. The other keys have no such groups, and ties go by
    // name in the chosen direction: "b" and "a" both have 2 notes, so descending puts "b" first. A
    // missing date counts as the oldest.
    struct Case {
        SortKey key;
        bool ascending;
        QStringList order;
    } const cases[] = {
        { SortKey::name, true, { "Z", "a", "b", "d", "c" } },
        { SortKey::name, false, { "Z", "d", "b", "a", "c" } },
        { SortKey::notes, false, { "d", "b", "a", "c", "Z" } },
        { SortKey::tasks, true, { "b", "d", "Z", "a", "c" } },
        { SortKey::updated, true, { "a", "Z", "b", "c", "d" } },
        { SortKey::updated, false, { "d", "c", "b", "Z", "a" } },
    };
    for (const Case &c : cases) {
        View view;
        view.key = c.key;
        view.ascending = c.ascending;
        EXPECT_EQ(names(filtered(rows, view)), c.order) << int(c.key) << c.ascending;
    }
}

TEST(QHProjectTree, MadeUpParentsStandWhereTheirFirstDescendantStood)
{
    // In the first tree "a" has no row, so it is made up where "a/b" stood and sums its children:
    // 2 + 3 notes and 1 task. In the second, the later row "A" fills the made-up "a", which keeps
    // its place and spelling. A leading slash makes no parent, so "/x" stays whole.
    struct Case {
        QList<Row> rows;
        const char *tree;
    } const cases[] = {
        { { row("x"), row("a/b", 2, 1), row("a/c", 3) }, "x a*(+5,+1)[a/b a/c]" },
        { { row("a/b", 1), row("z"), row("A") }, "a(+1,+0)[a/b] z" },
        { { row("a/b/c", 0, 4) }, "a*(+0,+4)[a/b*(+0,+4)[a/b/c]]" },
        { { row("/x"), row("Work"), row("work/notes", 2) }, "/x Work(+2,+0)[work/notes]" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(buildTree(c.rows)), QString::fromUtf8(c.tree));
    const QList<NodePtr> tree = buildTree({ row("a/b"), row("a") });
    EXPECT_FALSE(tree.first()->isSynthesized) << "a parent that gets its own row is no longer made up";
    EXPECT_EQ(find(tree, QStringLiteral("A/B"))->name, QStringLiteral("a/b"));
}

TEST(QHProjectTree, SubProjectsAndSummaries)
{
    const QList<Row> rows { row("work/a"), row("Work/B/c", 1), row("Workshop", 1), row("Work", 1) };
    // The prefix has to end at a slash, so "Workshop" is not included, nor is "Work" itself; case
    // does not matter, and names keep their spelling and row order.
    EXPECT_EQ(subProjectNames(rows, QStringLiteral("Work")), (QStringList { "work/a", "Work/B/c" }));

    View all;
    EXPECT_EQ(countSummary({ row("a", 1) }, 1, all), QStringLiteral("1 project"));
    EXPECT_EQ(countSummary({ row("a", 1), row("b", 1) }, 2, all), QStringLiteral("2 projects"));
    // Only "work/a" has neither notes nor tasks, so it is the one orphan of four.
    EXPECT_EQ(countSummary(rows, 4, all), QStringLiteral("4 projects \u2014 1 orphan"));
    EXPECT_EQ(countSummary({ row("a"), row("b"), row("c", 1, 0, true) }, 3, all),
        QStringLiteral("3 projects \u2014 2 orphans \u2014 1 archived"));
    View active;
    // With a filter on, the summary sets the shown rows against the total and leaves out orphans
    // and archived ones.
    active.mode = FilterMode::active;
    EXPECT_EQ(countSummary({ row("a", 1), row("b") }, 1, active), QStringLiteral("1 of 2 shown"));
}
