// The project detail pane offscreen over a real index: the header, the chips of direct
// sub-projects, the rows by kind and their heights, and the strip button.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneRows.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneViewController.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QCheckBox>
#include <QListView>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using namespace QHProjectReferences;

// Runs this thread's event loop in slices of up to 10 ms until the condition holds or the time is
// up. The pane fills itself while events are being processed, so a plain sleep would leave it
// empty. The condition is called many times and must not change anything.
template <typename Done> bool waitUntil(Done done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition that came true in the last slice still
    // counts, even when the time ran out with it.
    return done();
}

// The project store and the model container are shared by the whole process, so the fixture moves
// the documents directory to a folder of its own and clears out notes and tags before a test
// begins.
class ProjectDetailPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        // Dropped after the directory has moved, so that the next read can't answer from projects
        // cached for an earlier folder.
        QHProjectStore::shared().invalidateCache();
        auto context = QHModelContainer::shared().newContext();
        // Notes and tags left by an earlier test would otherwise turn up in the counts and rows
        // checked below.
        for (const auto &note : context->fetch<QHNote>())
            context->remove(note);
        for (const auto &tag : context->fetch<QHTag>())
            context->remove(tag);
        context->save();
    }
    void TearDown() override
    {
        QHProjectStore::shared().invalidateCache();
        // The override goes while the temporary folder still exists: root is a member, deleted
        // only after TearDown, so the shared path is not left pointing at a removed folder.
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    // Shows a project by a hand-made row and waits for its rows to arrive. The project need not be
    // in the store. The helper returns void because ASSERT_TRUE demands it, and a failed wait
    // leaves this helper but not the calling test.
    void shown(QHProjectDetailPaneViewController &pane, const QString &name, bool archived = false)
    {
        QHProjectTree::Row row;
        row.name = name;
        row.isArchived = archived;
        // Read before showProject, so the wait can tell the new population from the last one.
        // Asking isPopulating alone could pass on the state from before the call.
        const int before = pane.populationGeneration();
        pane.showProject(row);
        ASSERT_TRUE(waitUntil([&] { return pane.populationGeneration() > before && !pane.isPopulating(); }));
    }
    QTemporaryDir root;
};

TEST_F(ProjectDetailPane, ShowsTheProjectsNotesTasksAndSubProjects)
{
    QHProjectStore &store = QHProjectStore::shared();
    // A/B and A/X are direct children of A and become chips; A/B/C lies one level deeper and must
    // not get a chip of its own.
    for (const char *name : { "A", "A/B", "A/B/C", "A/X" })
        store.add(QString::fromLatin1(name), QHProjectEntry::Origin::manual);
    auto context = QHModelContainer::shared().newContext();
    auto note = QHNote::create(QStringLiteral("Plan"));
    note->setId(QUuid::createUuid());
    note->setModifiedDate(QDateTime::currentDateTimeUtc());
    context->insert(note);
    // The note belongs to A through this tag, while the task below belongs to a sub-project
    // through its own project field. The subtree toggle later tells the two apart.
    auto tag = QHTag::create(QStringLiteral("projects/A"));
    context->insert(tag);
    note->addTag(tag);
    auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Call"), 2);
    // Written in lower case on purpose of the check: the store holds "A/B", and the chip count of
    // 1 below shows that the two are matched without regard to case.
    task->setProject(QStringLiteral("a/b"));
    task->setPriority(3);
    task->setNote(note);
    context->insert(task);
    context->save();

    QHProjectDetailPaneViewController pane;
    pane.resize(640, 700);
    pane.show();
    EXPECT_FALSE(pane.titleLabel()->isVisible()) << "the empty state first";
    shown(pane, QStringLiteral("A"));
    EXPECT_EQ(pane.titleLabel()->text(), QStringLiteral("A"));
    // With the subtree included, the task of A/B counts for A: one tagged note, one task, and that
    // task is open.
    EXPECT_EQ(pane.subtitleLabel()->text(), QStringLiteral("1 note · 1 task · 1 open"));
    EXPECT_TRUE(pane.subtreeToggle()->isVisible());
    QStringList chips;
    // The texts are compared as a list, so the order of the chips is checked too. A chip shows the
    // last part of the name, two spaces and the task count: A/B holds one task, A/X none.
    for (QToolButton *chip : pane.chipsStrip()->findChildren<QToolButton *>())
        chips.append(chip->text());
    EXPECT_EQ(chips, QStringList({ "B  1", "X  0" }));
    // One note with one task gives two items, the note's header at 40 and the task under it at 30.
    // The size is asserted because the next lines index into the list.
    ASSERT_EQ(pane.items().size(), 2);
    EXPECT_EQ(QHProjectDetailPaneViewController::rowHeight(pane.items()[0]), 40);
    EXPECT_EQ(QHProjectDetailPaneViewController::rowHeight(pane.items()[1]), 30);
    EXPECT_FALSE(pane.archivedBanner()->isVisible());

    // The calendar over the rows' place, and off again for a project without tasks.
    EXPECT_TRUE(pane.calendarToggle()->isVisible());
    pane.calendarToggle()->click();
    // Asserted, not expected, because the following lines dereference the view.
    ASSERT_TRUE(pane.calendarView());
    EXPECT_TRUE(pane.calendarView()->isVisible());
    EXPECT_FALSE(pane.rows()->isVisible());
    EXPECT_EQ(pane.calendarView()->tasks().size(), 1);
    EXPECT_EQ(pane.calendarToggle()->toolTip(), QStringLiteral("Show task list"));

    pane.subtreeToggle()->setChecked(false);
    // Waits on isPopulating alone, which works as long as the toggle starts the population before
    // setChecked returns.
    ASSERT_TRUE(waitUntil([&] { return !pane.isPopulating(); }));
    // A's own note stays, since its tag names A itself. Without tasks the subtitle also drops its
    // "open" part.
    EXPECT_EQ(pane.subtitleLabel()->text(), QStringLiteral("1 note · 0 tasks")) << "the sub-project's task leaves";
    // With no tasks left the pane must leave calendar mode by itself: the toggle is hidden, so the
    // user would have no button to get back to the rows.
    EXPECT_FALSE(pane.calendarToggle()->isVisible());
    EXPECT_FALSE(pane.isCalendarMode());
    EXPECT_TRUE(pane.rows()->isVisible());
    EXPECT_FALSE(pane.calendarView()->isVisible());

    QString stripped;
    pane.onStripEverywhere = [&](const QString &name) { stripped = name; };
    pane.stripButton()->click();
    EXPECT_EQ(stripped, QStringLiteral("A"));
    // Brings the sub-projects back before the chips are looked up again.
    pane.subtreeToggle()->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return !pane.isPopulating(); }));

    // A chip tells the manager, then shows the sub-project.
    QString drilled;
    // The callback runs inside the click and looks at the pane from there, so it fails if the pane
    // changes its project before telling its owner.
    pane.onDrillToProject = [&](const QString &name) {
        drilled = name;
        EXPECT_EQ(pane.shownProject()->name, QStringLiteral("A")) << "told before the rows change";
    };
    QToolButton *x = nullptr;
    for (QToolButton *chip : pane.chipsStrip()->findChildren<QToolButton *>())
        if (chip->text() == QStringLiteral("X  0"))
            x = chip;
    ASSERT_TRUE(x);
    x->click();
    // Checked straight after the click, without waiting. The callback gets the full path "A/X",
    // although the chip itself reads only "X".
    EXPECT_EQ(drilled, QStringLiteral("A/X"));
    ASSERT_TRUE(waitUntil([&] { return !pane.isPopulating(); }));
    EXPECT_EQ(pane.titleLabel()->text(), QStringLiteral("A/X"));
}

TEST_F(ProjectDetailPane, AnArchivedProjectNothingNamesSaysSo)
{
    QHProjectDetailPaneViewController pane;
    pane.resize(640, 700);
    pane.show();
    // "Old" is not in the store and no note or task names it, so the name and the archived flag
    // come from the row alone.
    shown(pane, QStringLiteral("Old"), true);
    EXPECT_EQ(pane.subtitleLabel()->text(), QStringLiteral("0 notes · 0 tasks · archived"));
    EXPECT_TRUE(pane.archivedBanner()->isVisible());
    // A project without references gets a single message row instead of an empty list, with a
    // height of its own, 34. Reading it with std::get throws if the item is of another kind.
    ASSERT_EQ(pane.items().size(), 1);
    EXPECT_EQ(std::get<Message>(pane.items()[0]).text, QStringLiteral("No references — safe to delete."));
    EXPECT_EQ(QHProjectDetailPaneViewController::rowHeight(pane.items()[0]), 34);
    // With no references there is nothing to strip, so the button is hidden.
    EXPECT_FALSE(pane.stripButton()->isVisible());
}

namespace Rows = QHProjectDetailPaneRows;

// Builds a task with the fields these cases vary and a fresh identity. Leaving out the last
// argument gives a task without a due date.
TaskRef taskWith(int status, int priority, std::optional<QDateTime> due = std::nullopt)
{
    TaskRef task;
    task.id = QUuid::createUuid();
    task.text = QStringLiteral("Call");
    task.statusRaw = status;
    task.priority = priority;
    task.due = due;
    return task;
}

// The current time, the calendar and the light or dark choice are all passed in, so the results
// depend neither on the clock nor on the time zone of the machine.
TEST(ProjectPaneRows, ATaskShowsItsStatusPriorityAndDueDayInTheirColours)
{
    const QHTheme &theme = QHTheme::shared();
    const QTimeZone zone("Europe/Berlin");
    const QHCalendar berlin(zone);
    const QDateTime due(QDate(2025, 6, 2), QTime(0, 0), zone);
    // The two times lie one minute apart around 17:00, the hour from which a task due that day
    // counts as overdue.
    const QDateTime beforeFive(QDate(2025, 6, 2), QTime(16, 59), zone);
    const QDateTime five(QDate(2025, 6, 2), QTime(17, 0), zone);
    // The last argument picks dark colours; false asks for the light ones, the same choice handed
    // to taskLook below.
    const QColor red = QHTaskCardStyle::toneTextColor(QHTaskCardStyle::Tone::red, false);
    const QColor yellow = QHTaskCardStyle::toneTextColor(QHTaskCardStyle::Tone::yellow, false);
    const QColor blue = QHTaskCardStyle::toneTextColor(QHTaskCardStyle::Tone::blue, false);
    struct Case {
        const char *name;
        TaskRef task;
        QDateTime now;
        QString due;
        QColor dueColour;
        QFont::Weight weight;
    };
    // Due on 2 June: at 16:59 that day it reads "Today", at 17:00 already "Overdue 1d". A task due
    // on 1 June reads "Overdue 1d" at 16:59 too, and one due on 23 May "Overdue 10d". Without a
    // date the text is empty and the colour invalid.
    const Case cases[] = {
        { "today before five", taskWith(0, 0, due), beforeFive, "Today", yellow, QFont::Medium },
        { "today from five", taskWith(0, 0, due), five, "Overdue 1d", red, QFont::DemiBold },
        { "yesterday", taskWith(1, 0, due.addDays(-1)), beforeFive, "Overdue 1d", red, QFont::DemiBold },
        { "ten days ago", taskWith(0, 0, due.addDays(-10)), beforeFive, "Overdue 10d", red, QFont::DemiBold },
        { "tomorrow", taskWith(0, 0, due.addDays(1)), beforeFive, "Tomorrow", yellow, QFont::Normal },
        { "no date", taskWith(0, 0), beforeFive, "", QColor(), QFont::Normal },
    };
    for (const Case &c : cases) {
        const Rows::TaskLook look = Rows::taskLook(c.task, c.now, berlin, false);
        EXPECT_EQ(look.due, c.due) << c.name;
        EXPECT_EQ(look.dueColour, c.dueColour) << c.name;
        EXPECT_EQ(look.dueWeight, c.weight) << c.name;
    }
    // A finished task with a past date shows the date in blue, never as overdue.
    const Rows::TaskLook done = Rows::taskLook(taskWith(2, 0, due.addDays(-3)), five, berlin, false);
    EXPECT_FALSE(done.due.startsWith(QStringLiteral("Overdue"))) << done.due.toStdString();
    EXPECT_EQ(done.dueColour, blue);

    struct Status {
        int status;
        const char *symbol;
        QColor circle;
        QColor text;
    };
    // Open and half-done tasks share their colours and differ in the symbol. Statuses 2 and 3 both
    // fade the text, but 3 fades its circle as well.
    const Status statuses[] = {
        { 0, "circle", theme.taskCircleActive(), theme.bodyText() },
        { 1, "circle.lefthalf.filled", theme.taskCircleActive(), theme.bodyText() },
        { 2, "checkmark.circle.fill", theme.taskCircleDone(), theme.lightText() },
        { 3, "xmark.circle", theme.lightText(), theme.lightText() },
    };
    for (const Status &s : statuses) {
        const Rows::TaskLook look = Rows::taskLook(taskWith(s.status, 0), five, berlin, false);
        EXPECT_EQ(look.symbol, QString::fromLatin1(s.symbol)) << s.status;
        EXPECT_EQ(look.circle, s.circle) << s.status;
        EXPECT_EQ(look.text, s.text) << s.status;
    }
    EXPECT_EQ(Rows::taskLook(taskWith(0, 3), five, berlin, false).priority, QStringLiteral("High"));
    EXPECT_EQ(Rows::taskLook(taskWith(0, 3), five, berlin, false).priorityColour,
        *QHTaskCardStyle::priorityColor(3, false));
    EXPECT_EQ(Rows::taskLook(taskWith(0, 1), five, berlin, false).priority, QStringLiteral("Low"));
    EXPECT_TRUE(Rows::taskLook(taskWith(0, 0), five, berlin, false).priority.isEmpty());
    // A priority outside the known range gives no words, just like 0.
    EXPECT_TRUE(Rows::taskLook(taskWith(0, 5), five, berlin, false).priority.isEmpty());
    EXPECT_EQ(Rows::taskCountWords(0), QString());
    EXPECT_EQ(Rows::taskCountWords(1), QStringLiteral("1 task"));
    EXPECT_EQ(Rows::taskCountWords(3), QStringLiteral("3 tasks"));
}

// The pixel of the area nearest to the colour, as a distance (0 for the colour itself).
int nearest(const QImage &image, const QRect &area, const QColor &colour)
{
    // Larger than the greatest possible distance, 3 × 255 = 765. If the area misses the image the
    // loops don't run and this value comes back, so a less-than check fails instead of passing
    // unseen.
    int best = 1 << 30;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            best = std::min(best,
                std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue()));
        }
    return best;
}

TEST_F(ProjectDetailPane, RowsArePaintedInTheirColours)
{
    auto context = QHModelContainer::shared().newContext();
    auto note = QHNote::create(QStringLiteral("Plan"));
    note->setId(QUuid::createUuid());
    note->setModifiedDate(QDateTime::currentDateTimeUtc());
    context->insert(note);
    auto task = QHTask::create(QUuid::createUuid(), QStringLiteral("Call"), 2);
    task->setProject(QStringLiteral("Paint"));
    task->setPriority(3);
    // Measured from the real clock because the pane is given no time of its own. Three days back
    // is overdue at whatever hour the test runs.
    task->setDateDue(QDateTime::currentDateTimeUtc().addDays(-3));
    task->setNote(note);
    context->insert(task);
    context->save();

    QHProjectDetailPaneViewController pane;
    pane.resize(640, 700);
    pane.show();
    shown(pane, QStringLiteral("Paint"));
    ASSERT_EQ(pane.items().size(), 2);
    QListView *rows = pane.rows();
    // Lays the rows out now; a list view may put this off, and the rectangles read below would
    // then not match what is painted.
    rows->doItemsLayout();
    QCoreApplication::processEvents();
    const QImage image = rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    // Row rectangles are in logical units, the image in device pixels. At a ratio of 2, a row at y
    // 40 with height 30 covers y 80 with height 60 in the image.
    const auto scaled = [&](const QRect &rect) {
        return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toRect();
    };
    const QRect header = rows->visualRect(rows->model()->index(0, 0));
    const QRect taskRow = rows->visualRect(rows->model()->index(1, 0));
    EXPECT_EQ(header.height(), 40);
    EXPECT_EQ(taskRow.height(), 30);
    const QHTheme &theme = QHTheme::shared();
    // Cuts 30 off the left and 200 off the right, so that a match must come from the title's part
    // of the header.
    EXPECT_LT(nearest(image, scaled(header.adjusted(30, 0, -200, 0)), theme.accentText()), 60) << "the title";

    // Look and layout are worked out again with the row helpers, from the pane's own item, which
    // tells the test where each part should be and in what colour.
    const Rows::TaskLook look = Rows::taskLook(std::get<TaskRef>(pane.items()[1]), QDateTime::currentDateTimeUtc(),
        QHCalendar::current(), QHTaskCardStyle::isDark());
    const Rows::TaskLayout layout = Rows::taskLayout(taskRow, look, pane.font());
    const QColor red = *QHTaskCardStyle::priorityColor(3, QHTaskCardStyle::isDark());
    // Smoothed letter edges blend with the background, so a distance below 60 of 765 counts as a
    // match. The thin ring of the circle blends more and gets 120.
    EXPECT_LT(nearest(image, scaled(layout.priority), red), 60) << "High in red";
    // The counter-check: if red were found in the task's words too, the match above would say
    // nothing about the priority.
    EXPECT_GT(nearest(image, scaled(layout.text), red), 60) << "the words are not red";
    EXPECT_LT(nearest(image, scaled(layout.due), look.dueColour), 60) << "the overdue words";
    EXPECT_LT(nearest(image, scaled(layout.circle), theme.taskCircleActive()), 120) << "the open circle, a thin ring";
}

} // namespace
