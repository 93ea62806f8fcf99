/*
 * Checks how the tasks widget divides a snapshot's tasks into Overdue and Upcoming, shares a
 * limited number of rows between them, and draws and links the result. viewOf() builds a view with
 * a fixed clock; the tests then read layout() for the chosen rows and counts, the recorded texts
 * for captions and colours, and the hit targets and clicks for links. A task's section follows
 * from its due day and the clock, while the snapshot's overdue mark shows in caption and colour
 * but does not move it. Tasks without a date or due after the seventh day are in neither section.
 */
#include "QHWidgetTestViews.h"

#include "WidgetExtension/QHSectionHeader.h"
#include "WidgetExtension/QHWidgetStyle.h"
#include "WidgetExtension/TasksEntryView.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QDate kToday(2026, 3, 4);

// Days are counted from kToday, so at(-1, 8) is 3 March 2026 at 08:00 local time.
QDateTime at(int dayOffset, int hour, int minute = 0, int second = 0)
{
    return QDateTime(kToday.addDays(dayOffset), QTime(hour, minute, second), Qt::LocalTime);
}

std::unique_ptr<TasksEntryView> viewOf(
    QHWidgetFamily family, const QList<WidgetTask> &tasks, const QDateTime &now, const QHWidgetData &base = {})
{
    QHWidgetData data = base;
    data.dueSoonTasks = tasks;
    auto view = std::make_unique<TasksEntryView>(family);
    // The clock keeps its own copy of the moment, since the view calls it after this function has
    // returned.
    view->setClock([now] { return now; });
    view->setEntry({ now, data });
    return view;
}

QStringList texts(const QList<WidgetTask> &tasks)
{
    QStringList all;
    for (const WidgetTask &task : tasks)
        all.append(task.text);
    return all;
}

int newNoteLinks(TasksEntryView &view)
{
    int count = 0;
    for (const QHWidgetHit &hit : view.hitTargets())
        count += hit.link == QHSectionHeader::newNoteLink();
    return count;
}

} // namespace

TEST(TasksWidget, SharesTheRowsBetweenOverdueAndUpcoming)
{
    // Both sections get half the budget, Overdue the odd row, and rows one section cannot fill go
    // to the other. With 5 rows, 5 overdue and 5 upcoming tasks give 3 and 2; with 1 upcoming task
    // the spare row moves over and gives 4 and 1. A section never gets more rows than it has
    // tasks, so 3 overdue tasks alone leave one of 4 rows unused.
    const struct {
        int budget;
        int overdue;
        int upcoming;
        TasksWidgetView::RowSplit split;
    } cases[] = {
        { 4, 5, 5, { 2, 2 } },
        { 4, 1, 10, { 1, 3 } },
        { 4, 10, 1, { 3, 1 } },
        { 4, 3, 0, { 3, 0 } },
        { 4, 0, 3, { 0, 3 } },
        { 4, 0, 0, { 0, 0 } },
        { 5, 5, 5, { 3, 2 } },
        { 5, 5, 1, { 4, 1 } },
        { 10, 20, 20, { 5, 5 } },
        { 12, 20, 20, { 6, 6 } },
        { 18, 20, 20, { 9, 9 } },
        { 1, 5, 5, { 1, 0 } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TasksWidgetView::rowSplit(c.budget, c.overdue, c.upcoming), c.split)
            << c.budget << " " << c.overdue << "/" << c.upcoming;
    }
    EXPECT_EQ(TasksEntryView::rowBudget(QHWidgetFamily::medium), 4);
    EXPECT_EQ(TasksEntryView::rowBudget(QHWidgetFamily::large), 10);
    EXPECT_EQ(TasksEntryView::rowBudget(QHWidgetFamily::extraLarge), 12);
    EXPECT_EQ(TasksEntryView::rowBudget(QHWidgetFamily::extraLargePortrait), 18);
}

TEST(TasksWidget, ATaskDueThisMorningLeadsUpcomingUntilFiveAndIsOverdueFromThen)
{
    const QList<WidgetTask> tasks = { dueTask(QStringLiteral("Tomorrow early"), at(1, 8)),
        dueTask(QStringLiteral("This morning"), at(0, 9)), dueTask(QStringLiteral("This evening"), at(0, 18)) };

    // One second before five. Both of today's tasks are still upcoming, though 09:00 is long past;
    // the list comes in as tomorrow, morning, evening and must go out by due time.
    const std::unique_ptr<TasksEntryView> before = viewOf(QHWidgetFamily::large, tasks, at(0, 16, 59, 59));
    TasksEntryView::Layout layout = before->layout();
    EXPECT_EQ(texts(layout.overdueRows), QStringList {});
    EXPECT_EQ(texts(layout.upcomingRows),
        (QStringList {
            QStringLiteral("This morning"), QStringLiteral("This evening"), QStringLiteral("Tomorrow early") }));
    const QHDrawnTexts drawn = drawnBy(*before);
    const std::optional<QHDrawnText> today = drawn.find(QStringLiteral("Today"));
    ASSERT_TRUE(today) << drawn.strings().join(u'|').toStdString();
    EXPECT_EQ(today->colour, widgetAccent());
    EXPECT_TRUE(drawn.find(QStringLiteral("Tomorrow")));

    // At five both of today's tasks move to Overdue, even the one due at 18:00: the day decides,
    // not the hour it is due.
    const std::unique_ptr<TasksEntryView> after = viewOf(QHWidgetFamily::large, tasks, at(0, 17));
    layout = after->layout();
    EXPECT_EQ(
        texts(layout.overdueRows), (QStringList { QStringLiteral("This morning"), QStringLiteral("This evening") }));
    EXPECT_EQ(texts(layout.upcomingRows), QStringList { QStringLiteral("Tomorrow early") });
    // In Overdue a task the snapshot did not mark overdue has a ring and no caption.
    EXPECT_FALSE(drawnBy(*after).find(QStringLiteral("Today")));
}

TEST(TasksWidget, UpcomingEndsAfterTheSeventhDay)
{
    // The window is counted in whole days: seven days after 4 March is 11 March, which counts to
    // its end, although 23:59 is more than 168 hours after the clock's 10:00. 12 March at 00:00 is
    // out.
    const QList<WidgetTask> tasks = { dueTask(QStringLiteral("Eighth day"), at(8, 0)),
        dueTask(QStringLiteral("Seventh day late"), at(7, 23, 59)) };
    const std::unique_ptr<TasksEntryView> view = viewOf(QHWidgetFamily::large, tasks, at(0, 10));
    EXPECT_EQ(texts(view->layout().upcomingRows), QStringList { QStringLiteral("Seventh day late") });
    const QStringList drawn = drawnBy(*view).strings();
    EXPECT_TRUE(drawn.contains(QLocale().toString(kToday.addDays(7), QStringLiteral("ddd"))))
        << drawn.join(u'|').toStdString();
    EXPECT_FALSE(drawn.contains(QStringLiteral("Eighth day")));
}

TEST(TasksWidget, CaptionsSayTheDayInTheirSectionsColour)
{
    const QDateTime now = at(0, 10);
    // A task marked overdue gets a caption even where showsDay is false; an unmarked one, such as
    // "d", then gets none. Today, yesterday and tomorrow are named; five days back gives day and
    // month, 27 Feb in English, and three days ahead the short weekday, Sat.
    const struct {
        WidgetTask task;
        bool showsDay;
        std::optional<QString> caption;
    } cases[] = {
        { dueTask(QStringLiteral("a"), at(0, 8), true), false, QStringLiteral("Today") },
        { dueTask(QStringLiteral("b"), at(-1, 8), true), false, QStringLiteral("Yesterday") },
        { dueTask(QStringLiteral("c"), at(-5, 8), true), true,
            QLocale().toString(kToday.addDays(-5), QStringLiteral("d MMM")) },
        { dueTask(QStringLiteral("d"), at(0, 12)), false, std::nullopt },
        { dueTask(QStringLiteral("e"), at(0, 12)), true, QStringLiteral("Today") },
        { dueTask(QStringLiteral("f"), at(1, 12)), true, QStringLiteral("Tomorrow") },
        { dueTask(QStringLiteral("g"), at(3, 12)), true, QLocale().toString(kToday.addDays(3), QStringLiteral("ddd")) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TaskRowView::dueCaption(c.task, c.showsDay, now), c.caption) << c.task.text.toStdString();
    WidgetTask undated = dueTask(QStringLiteral("h"), now, true);
    undated.dateDue.reset();
    EXPECT_EQ(TaskRowView::dueCaption(undated, true, now), std::nullopt);

    // Marked overdue by the snapshot but not yet past five: red in Upcoming.
    const std::unique_ptr<TasksEntryView> view
        = viewOf(QHWidgetFamily::medium, { dueTask(QStringLiteral("Marked"), at(0, 9), true) }, at(0, 10));
    // Due today at 09:00 and seen at 10:00: the mark alone does not put the task in Overdue.
    EXPECT_EQ(view->layout().upcomingRows.size(), 1);
    EXPECT_EQ(drawnBy(*view).find(QStringLiteral("Today"))->colour, QHWidgetStyle::overdueRed());
}

TEST(TasksWidget, HeadersCountTheWholeListsOrTheSnapshotsLargerTotals)
{
    const QDateTime now = at(0, 10);
    QList<WidgetTask> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.append(dueTask(QStringLiteral("Late %1").arg(i), at(-1 - i, 9), true));
    for (int i = 0; i < 5; ++i)
        tasks.append(dueTask(QStringLiteral("Soon %1").arg(i), at(1 + i, 9)));

    const std::unique_ptr<TasksEntryView> medium = viewOf(QHWidgetFamily::medium, tasks, now);
    TasksEntryView::Layout layout = medium->layout();
    // Four rows are split two and two, and each section starts with its earliest task. Late 2 is
    // three days old and Late 0 only one, so Late 0 is cut. The counts below still cover all 3 and
    // 5.
    EXPECT_EQ(texts(layout.overdueRows), (QStringList { QStringLiteral("Late 2"), QStringLiteral("Late 1") }));
    EXPECT_EQ(texts(layout.upcomingRows), (QStringList { QStringLiteral("Soon 0"), QStringLiteral("Soon 1") }));
    EXPECT_EQ(layout.overdueCount, 3);
    EXPECT_EQ(layout.upcomingCount, 5);
    QStringList drawn = drawnBy(*medium).strings();
    EXPECT_EQ(drawn.mid(0, 2), (QStringList { QStringLiteral("Overdue"), QStringLiteral("3") }));
    EXPECT_TRUE(drawn.contains(QStringLiteral("5")));
    EXPECT_EQ(newNoteLinks(*medium), 1);

    // The header shows the larger of the list's length and the snapshot's total. Upcoming adds
    // today and the days after: 2 + 6 = 8 beats the 5 listed, and 7 beats 3.
    QHWidgetData totals;
    totals.overdueCount = 7;
    totals.todayCount = 2;
    totals.upcomingCount = 6;
    layout = viewOf(QHWidgetFamily::medium, tasks, now, totals)->layout();
    EXPECT_EQ(layout.overdueCount, 7);
    EXPECT_EQ(layout.upcomingCount, 8);
    // Now the lists win: 1 is below 3, and with no today count the upcoming total is 3, below 5.
    totals.overdueCount = 1;
    totals.todayCount = std::nullopt;
    totals.upcomingCount = 3;
    layout = viewOf(QHWidgetFamily::medium, tasks, now, totals)->layout();
    EXPECT_EQ(layout.overdueCount, 3);
    EXPECT_EQ(layout.upcomingCount, 5);

    // Equal due dates keep the snapshot's order.
    const QList<WidgetTask> ties = { dueTask(QStringLiteral("First"), at(2, 9)),
        dueTask(QStringLiteral("Second"), at(2, 9)), dueTask(QStringLiteral("Earlier"), at(1, 9)) };
    // Sorting has to be stable: Earlier moves to the front, and First stays before Second.
    EXPECT_EQ(texts(viewOf(QHWidgetFamily::large, ties, now)->layout().upcomingRows),
        (QStringList { QStringLiteral("Earlier"), QStringLiteral("First"), QStringLiteral("Second") }));
}

TEST(TasksWidget, OnlyOneSectionTakesEveryRowAndItsHeaderThePencil)
{
    const QDateTime now = at(0, 10);
    QList<WidgetTask> late;
    QList<WidgetTask> soon;
    for (int i = 0; i < 6; ++i) {
        late.append(dueTask(QStringLiteral("Late %1").arg(i), at(-1, 9 + i), true));
        soon.append(dueTask(QStringLiteral("Soon %1").arg(i), at(1, 9 + i)));
    }
    const std::unique_ptr<TasksEntryView> overdue = viewOf(QHWidgetFamily::medium, late, now);
    EXPECT_EQ(overdue->layout().overdueRows.size(), 4);
    EXPECT_FALSE(drawnBy(*overdue).strings().contains(QStringLiteral("Upcoming")));

    const std::unique_ptr<TasksEntryView> upcoming = viewOf(QHWidgetFamily::medium, soon, now);
    EXPECT_EQ(upcoming->layout().upcomingRows.size(), 4);
    // The pencil belongs to whichever header comes first, so here it is the hit at the top of
    // Upcoming.
    const QList<QHWidgetHit> hits = upcoming->hitTargets();
    ASSERT_EQ(hits.first().link, QHSectionHeader::newNoteLink());
    // No margin above a first header.
    EXPECT_EQ(hits.first().rect.top(), overdue->hitTargets().first().rect.top());
    EXPECT_EQ(newNoteLinks(*upcoming), 1);
}

TEST(TasksWidget, EmptyStatesSayWhetherThereAreNoTasksOrNothingIsDue)
{
    const QDateTime now = at(0, 10);
    // The total of 4 must not matter: an empty list means no tasks, and no count is drawn beside
    // the heading.
    QHWidgetData counted;
    counted.overdueCount = 4;
    const std::unique_ptr<TasksEntryView> none = viewOf(QHWidgetFamily::medium, {}, now, counted);
    EXPECT_EQ(none->layout().state, TasksEntryView::Layout::State::noTasks);
    QStringList drawn = drawnBy(*none).strings();
    EXPECT_EQ(drawn,
        (QStringList {
            QStringLiteral("Tasks"), QStringLiteral("No tasks yet"), QStringLiteral("Open Quillhive to refresh") }));
    EXPECT_EQ(newNoteLinks(*none), 1);

    // The list is not empty here, but one task has no date and the other is nine days ahead, so
    // neither section has a row.
    WidgetTask undated = dueTask(QStringLiteral("Someday"), now);
    undated.dateDue.reset();
    const std::unique_ptr<TasksEntryView> nothing
        = viewOf(QHWidgetFamily::medium, { undated, dueTask(QStringLiteral("Far"), at(9, 9)) }, now);
    EXPECT_EQ(nothing->layout().state, TasksEntryView::Layout::State::nothingDue);
    drawn = drawnBy(*nothing).strings();
    EXPECT_EQ(drawn, (QStringList { QStringLiteral("Tasks"), QStringLiteral("Nothing due in the next week") }));
    EXPECT_EQ(newNoteLinks(*nothing), 1);
}

TEST(TasksWidget, AClickOnARowOpensItsTaskOrItsNoteByTitle)
{
    const QDateTime now = at(0, 10);
    WidgetTask tied = dueTask(QStringLiteral("Tied"), at(1, 9));
    WidgetTask loose = dueTask(QStringLiteral("Loose"), at(2, 9));
    loose.noteID.reset();
    loose.noteTitle = QStringLiteral("Café plans & more");
    const std::unique_ptr<TasksEntryView> view = viewOf(QHWidgetFamily::medium, { tied, loose }, now);
    view->show();
    QList<QHWidgetHit> rows = view->hitTargets();
    // The pencil is the first hit; without it the row at index i belongs to task i.
    rows.removeFirst();
    ASSERT_EQ(rows.size(), 2);
    QHOpenedLinks opened;
    clickAt(*view, rows[0].rect.center());
    clickAt(*view, { rows[1].rect.right() - 2, rows[1].rect.top() + 2 });
    // The bottom right corner lies outside both rows, so the click opens the app without naming a
    // task or note.
    clickAt(*view, { view->width() - 4, view->height() - 4 });
    ASSERT_EQ(opened.links.size(), 3);
    EXPECT_EQ(opened.links[0].toString(QUrl::FullyEncoded),
        QStringLiteral("quillhive://task?id=%1&note=%2")
            .arg(tied.id.toString(QUuid::WithoutBraces).toUpper(),
                tied.noteID->toString(QUuid::WithoutBraces).toUpper()));
    // Without a note id the title goes into the link as escaped UTF-8: é is %C3%A9, a space %20
    // and & %26.
    EXPECT_EQ(opened.links[1].toString(QUrl::FullyEncoded),
        QStringLiteral("quillhive://open?title=Caf%C3%A9%20plans%20%26%20more"));
    EXPECT_EQ(opened.links[2], QUrl(QStringLiteral("quillhive://open")));
}
