// The rows of a tab's sections and the folds kept per tab.

#include "QHPlatform/QHUserDefaults.h"
#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "tests/support/QHTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace QHTaskListsTest;
using QHTaskLists::Folds;
using QHTaskLists::Section;
using QHTaskLists::Tab;

namespace {

Section section(const char *id, int depth, int tasks, bool limits = false)
{
    Section made;
    made.id = QString::fromUtf8(id);
    made.title = made.id;
    made.depth = depth;
    made.limitsTasks = limits;
    // Tasks are numbered from 0 in each section, so ids repeat from one section to the next. The
    // texts differ, as in "a 0" and "b 0", and they are what tells rows apart.
    for (int i = 0; i < tasks; ++i)
        made.items.append(task(QStringLiteral("%1 %2").arg(made.id).arg(i), i));
    return made;
}

// Each row written short: "h:<id>:<shown>" (with "+" when folded), "t:<text>", "m:<id>:<hidden>".
QStringList written(const QHTaskLists::Rows &rows)
{
    QStringList lines;
    for (const QHTaskLists::Row &row : rows.rows) {
        // A row is a variant, and std::get_if gives null unless it holds the type asked for, so
        // one branch runs for each row.
        if (const auto *header = std::get_if<QHTaskLists::HeaderRow>(&row))
            lines.append(QStringLiteral("h:%1:%2%3")
                             .arg(header->section.id)
                             .arg(header->shown)
                             .arg(header->folded ? QStringLiteral("+") : QString()));
        else if (const auto *one = std::get_if<QHTaskLists::TaskRow>(&row))
            lines.append(QStringLiteral("t:") + one->task.text);
        else if (const auto *more = std::get_if<QHTaskLists::MoreRow>(&row))
            lines.append(QStringLiteral("m:%1:%2").arg(more->sectionID).arg(more->hidden));
    }
    return lines;
}

const auto noneFolded = [](const Section &) { return false; };

} // namespace

TEST(TaskListsRows, LongSectionsAreCutAtTenUntilExpanded)
{
    // The empty third argument means no find is running, and the fourth is the set of section ids
    // the user has expanded.
    EXPECT_TRUE(QHTaskLists::rows({}, noneFolded, {}, {}).rows.isEmpty());
    const QList<Section> eleven { section("s", 0, 11, true) };
    const QHTaskLists::Rows cut = QHTaskLists::rows(eleven, noneFolded, {}, {});
    // Twelve rows are one header, ten tasks and one row for the rest.
    ASSERT_EQ(cut.rows.size(), 12);
    // The header counts all 11 tasks, the cut one included, while the last row counts just the 1
    // left out.
    EXPECT_EQ(written(cut).first(), QStringLiteral("h:s:11"));
    EXPECT_EQ(written(cut).last(), QStringLiteral("m:s:1"));
    EXPECT_EQ(cut.taskCount, 11);
    // Expanded, the section also has twelve rows, now a header and 11 tasks. The size cannot tell
    // this from the cut list, so the next check looks at the kind of the last row.
    EXPECT_EQ(QHTaskLists::rows(eleven, noneFolded, {}, { QStringLiteral("s") }).rows.size(), 12);
    EXPECT_FALSE(written(QHTaskLists::rows(eleven, noneFolded, {}, { QStringLiteral("s") })).last().startsWith(u'm'));
    // Without limitsTasks the same 11 tasks are shown in full though the section is not expanded.
    EXPECT_EQ(QHTaskLists::rows({ section("s", 0, 11, false) }, noneFolded, {}, {}).rows.size(), 12);
    // Exactly ten tasks fit, so there are 11 rows and no row that reports 0 hidden.
    EXPECT_EQ(QHTaskLists::rows({ section("s", 0, 10, true) }, noneFolded, {}, {}).rows.size(), 11);
}

TEST(TaskListsRows, AFoldedHeaderHidesItsSubSections)
{
    // Depth alone makes the tree: b, c and d follow a and lie deeper, so they belong to it. The
    // next section at depth 1, e, ends its reach.
    const QList<Section> sections { section("a", 1, 1), section("b", 2, 1), section("c", 3, 1), section("d", 2, 1),
        section("e", 1, 1) };
    const QHTaskLists::Rows rows
        = QHTaskLists::rows(sections, [](const Section &s) { return s.id == QLatin1String("a"); }, {}, {});
    // The folded header sums its whole branch, one task each from a, b, c and d, which gives 4.
    // The headers of b, c and d go as well as their tasks.
    EXPECT_EQ(written(rows), QStringList({ "h:a:4+", "h:e:1", "t:e 0" }));
    // Folding does not lower the total: 4 hidden tasks and 1 visible one make 5.
    EXPECT_EQ(rows.taskCount, 5);
}

TEST(TaskListsRows, AFindShowsOnlySectionsWithMatches)
{
    QList<Section> sections { section("parent", 0, 2), section("child", 1, 2), section("other", 0, 1),
        section("empty", 0, 0), section("emptyChild", 1, 0) };
    // One task of the child is the sole match. The parent has none of its own and must stay as the
    // header above it.
    sections[1].items[1].text = QStringLiteral("needle");
    const auto matches = [](const QHTaskListItem &item) { return item.text == QLatin1String("needle"); };
    const QHTaskLists::Rows found = QHTaskLists::rows(sections, noneFolded, matches, {});
    // The parent's 1 is the child's match, counted upwards. The child's other task, both tasks of
    // the parent and the three sections without a match are gone.
    EXPECT_EQ(written(found), QStringList({ "h:parent:1", "h:child:1", "t:needle" }));
    EXPECT_EQ(found.taskCount, 1);
    // Without a find, empty sections keep their headers.
    EXPECT_EQ(written(QHTaskLists::rows(sections, noneFolded, {}, {})).filter(QStringLiteral("h:empty")),
        QStringList({ "h:empty:0", "h:emptyChild:0" }));
}

TEST(TaskListsFolds, FoldsOpensAndTheFindsOwnFolds)
{
    Section startsFolded = section("month", 0, 0);
    startsFolded.startsFolded = true;
    const Section day = section("day", 1, 1);
    // The list order matters, since day at depth 1 sits below month at depth 0.
    const QList<Section> sections { startsFolded, day };
    Folds folds;

    EXPECT_TRUE(folds.isFolded(startsFolded, Tab::done, false));
    folds.toggle(startsFolded, Tab::done, false, sections);
    EXPECT_FALSE(folds.isFolded(startsFolded, Tab::done, false));
    // Just departures from a section's starting state are stored. Month starts folded, so opening
    // it adds its id to opened and leaves folded empty.
    EXPECT_EQ(folds.opened.value(QStringLiteral("done")), QSet<QString>({ "month" }));
    EXPECT_TRUE(folds.folded.value(QStringLiteral("done")).isEmpty());
    // Other tabs keep their own state.
    EXPECT_TRUE(folds.isFolded(startsFolded, Tab::today, false));

    // A find starts with everything open and folds on its own; ending it brings the rest back.
    EXPECT_FALSE(folds.isFolded(startsFolded, Tab::today, true));
    EXPECT_FALSE(folds.allFolded(sections, Tab::done, true));
    // The third argument says whether a find is running and picks the set that changes. Day is
    // folded for the find and stays open outside it.
    folds.toggle(day, Tab::done, true, sections);
    EXPECT_TRUE(folds.isFolded(day, Tab::done, true));
    EXPECT_FALSE(folds.isFolded(day, Tab::done, false));
    folds.endFind();
    // Asking again as if a find were running shows that its folds were dropped, not merely passed
    // over.
    EXPECT_FALSE(folds.isFolded(day, Tab::done, true));

    // Folding everything takes month out of opened, which returns it to its folded start, and puts
    // day into folded. Opening everything does the reverse, so opened then holds month.
    folds.setAll(true, Tab::done, false, sections);
    EXPECT_TRUE(folds.allFolded(sections, Tab::done, false));
    EXPECT_EQ(folds.folded.value(QStringLiteral("done")), QSet<QString>({ "day" }));
    folds.setAll(false, Tab::done, false, sections);
    EXPECT_FALSE(folds.allFolded(sections, Tab::done, false));
    EXPECT_EQ(folds.opened.value(QStringLiteral("done")), QSet<QString>({ "month" }));
    // With no sections at all the answer is true, as nothing is left open.
    EXPECT_TRUE(folds.allFolded({}, Tab::done, false));

    // A toggle forgets the ids of sections the tab no longer has.
    folds.folded[QStringLiteral("done")] = { QStringLiteral("gone") };
    // Day was open, since the set held just the stale id. The toggle folds day, and the section
    // list passed along shows that "gone" no longer exists.
    folds.toggle(day, Tab::done, false, sections);
    EXPECT_EQ(folds.folded.value(QStringLiteral("done")), QSet<QString>({ "day" }));
}

TEST(TaskListsFolds, SavedFoldsLoadBackAndAWrongShapeLoadsEmpty)
{
    QHUserDefaults defaults(QHTest::homeDir() + QStringLiteral("/folds.json"));
    // The tab "all" has an empty set on purpose: it must be saved as an empty array, so that the
    // loaded map equals this one, key included.
    Folds folds({ { QStringLiteral("today"), { QStringLiteral("today-due") } }, { QStringLiteral("all"), {} } },
        { { QStringLiteral("done"), { QStringLiteral("done-month-2025-02"), QStringLiteral("done-year-2024") } } });
    // Folds made during a find are not saved, so the loaded copy must have none.
    folds.whileFinding[QStringLiteral("today")] = { QStringLiteral("x") };
    folds.save(defaults);
    EXPECT_EQ(defaults.object(Folds::foldedKey)->toObject().value(QStringLiteral("all")), QJsonArray());

    // A second object on the same path does the loading, so the comparison does not lean on the
    // first one's state.
    const Folds loaded = Folds::load(QHUserDefaults(defaults.filePath()));
    EXPECT_EQ(loaded.folded, folds.folded);
    EXPECT_EQ(loaded.opened, folds.opened);
    EXPECT_TRUE(loaded.whileFinding.isEmpty());

    // One number among the ids of "all" voids the whole folded map, the sound entry for "today"
    // included. The opened map has its own key and survives.
    defaults.setObject(Folds::foldedKey,
        QJsonObject { { QStringLiteral("today"), QJsonArray { QStringLiteral("a") } },
            { QStringLiteral("all"), QJsonArray { 3 } } });
    const Folds damaged = Folds::load(defaults);
    EXPECT_TRUE(damaged.folded.isEmpty());
    EXPECT_EQ(damaged.opened, folds.opened);
}
