/*
 * Paints the widgets for real and checks the windows that QuillhiveWidgetBundle builds: their
 * size, names, order and refusals. makeWindow() returns a window and its views; an entry is put
 * into a view by setEntry(), or arrives from a provider once follow() has joined the two. The
 * tests then look at the grabbed picture, the geometry or the rows of the layout. Time is supplied
 * by the test where it matters, so no result depends on the hour of the run.
 */
#include "QHWidgetTestViews.h"

#include "WidgetExtension/QHSectionHeader.h"
#include "WidgetExtension/QuillhiveWidgetBundle.h"
#include "WidgetExtension/TasksEntryView.h"
#include "tests/support/QHTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using QuillhiveWidgetBundle::Widget;

// True as soon as one pixel is within 15 steps of the accent in red, green and blue each. With an
// accent red of 200, 185 to 215 would pass. The margin allows for blended edges; alpha is not
// compared.
bool showsAccent(const QImage &picture)
{
    const QColor accent = widgetAccent();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor seen = picture.pixelColor(x, y);
            if (qAbs(seen.red() - accent.red()) < 16 && qAbs(seen.green() - accent.green()) < 16
                && qAbs(seen.blue() - accent.blue()) < 16)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(WidgetBundle, EachWidgetPaintsEveryFamilyItOffersAtItsSize)
{
    // With the variable set, the pictures are also saved as PNG files to look at. They are not
    // compared with anything, and a failure to save does not fail the test.
    const QString artifacts = qEnvironmentVariable("QH_ARTIFACTS_DIR");
    if (!artifacts.isEmpty())
        QDir().mkpath(artifacts + QStringLiteral("/WidgetExtension"));
    const QuillhiveEntry sample = QuillhiveTimelineProvider::placeholder();
    EXPECT_EQ(QuillhiveWidgetBundle::widgets(), (QList<Widget> { Widget::tasks, Widget::notes }));
    for (const Widget widget : QuillhiveWidgetBundle::widgets()) {
        for (const QHWidgetFamily family : QuillhiveWidgetBundle::supportedFamilies(widget)) {
            const QString name = QuillhiveWidgetBundle::kind(widget) + u'-' + QHWidgetFamilies::name(family);
            QuillhiveWidgetBundle::Window made = QuillhiveWidgetBundle::makeWindow({ widget }, family);
            ASSERT_EQ(made.views.size(), 1);
            // The entry is set directly, so no provider or snapshot file takes part in this test.
            made.views.first()->setEntry(sample);
            EXPECT_EQ(made.window->objectName(), QuillhiveWidgetBundle::kind(widget));
            EXPECT_EQ(made.window->windowRole(), QuillhiveWidgetBundle::kind(widget));
            const QImage picture = made.window->grab().toImage();
            // A grabbed picture is measured in device pixels. At a ratio of 2 it has twice the
            // width and height of the widget, so it is divided back before it is compared with the
            // family's size.
            EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QHWidgetFamilies::size(family))
                << name.toStdString();
            EXPECT_TRUE(showsAccent(picture)) << name.toStdString();
            if (!artifacts.isEmpty())
                picture.save(artifacts + QStringLiteral("/WidgetExtension/") + name + QStringLiteral(".png"));
        }
    }
    // The two refusals come from opposite ends of the range: tasks lacks the small size, notes the
    // extra large one. Large is offered by both, so asking for both widgets at once gives no
    // refusal.
    EXPECT_EQ(QuillhiveWidgetBundle::refusal({ Widget::tasks }, QHWidgetFamily::small),
        QStringLiteral("The Tasks widget has no small size."));
    EXPECT_EQ(QuillhiveWidgetBundle::refusal({ Widget::notes }, QHWidgetFamily::extraLarge),
        QStringLiteral("The Recent Notes widget has no extra large size."));
    EXPECT_EQ(QuillhiveWidgetBundle::refusal(QuillhiveWidgetBundle::widgets(), QHWidgetFamily::large), std::nullopt);
}

TEST(WidgetBundle, OneWindowShowsTasksAboveRecentNotes)
{
    QuillhiveWidgetBundle::Window made
        = QuillhiveWidgetBundle::makeWindow(QuillhiveWidgetBundle::widgets(), QHWidgetFamily::medium);
    ASSERT_EQ(made.views.size(), 2);
    // With both widgets the window takes the common name and each view keeps its own kind. A
    // window with one widget is named after that kind, as the test above checks.
    EXPECT_EQ(made.window->objectName(), QStringLiteral("com.quillhive.widget"));
    EXPECT_EQ(made.views[0]->objectName(), QStringLiteral("com.quillhive.widget.tasks"));
    EXPECT_EQ(made.views[1]->objectName(), QStringLiteral("com.quillhive.widget.notes"));
    // The layout places the views when the window is shown; before that their geometry says
    // nothing about the order.
    made.window->show();
    EXPECT_LT(made.views[0]->geometry().bottom(), made.views[1]->geometry().top());
    EXPECT_EQ(made.views[1]->size(), QHWidgetFamilies::size(QHWidgetFamily::medium));
}

// Between two snapshots the view follows the clock: at the minute's tick a task due this morning
// moves from Upcoming to Overdue.
TEST(WidgetBundle, TheMinuteTickRepaintsForTheNewTime)
{
    // One minute before 17:00, the hour at which the tasks of the day turn overdue.
    QDateTime now(QDate(2026, 3, 4), QTime(16, 59), Qt::LocalTime);
    // A preview provider, so a snapshot file left by another test cannot reach the view.
    QuillhiveTimelineProvider provider(true);
    // The provider's first read comes back before the test's own entry is set.
    bool read = false;
    QObject::connect(&provider, &QuillhiveTimelineProvider::entryChanged, [&read] { read = true; });
    for (QDeadlineTimer deadline(10000); !read && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(read);
    QuillhiveWidgetBundle::Window made = QuillhiveWidgetBundle::makeWindow({ Widget::tasks }, QHWidgetFamily::medium);
    // The cast holds because Widget::tasks is the one widget asked for above.
    auto *view = static_cast<TasksEntryView *>(made.views.first());
    // The clock reads the variable by reference, so moving it below moves the view's time. The
    // variable is declared before the window and so outlives the view that calls it.
    view->setClock([&now] { return now; });
    QuillhiveWidgetBundle::follow(provider, made.views);
    QHWidgetData data;
    data.dueSoonTasks = { dueTask(QStringLiteral("Morning"), QDateTime(now.date(), QTime(9, 0), Qt::LocalTime)) };
    view->setEntry({ now, data });
    made.window->show();
    int frames = 0;
    QObject::connect(view, &QHWidgetView::framePainted, [&frames] { ++frames; });
    QCoreApplication::processEvents();
    EXPECT_EQ(view->layout().upcomingRows.size(), 1);
    // Counted after the first events have been handled, so a higher number later means a frame
    // painted since then and not the first showing.
    const int before = frames;

    // 16:59 becomes 17:00. The tick is emitted by hand instead of waiting for a real minute, and
    // the entry stays the same: the new time alone has to move the 09:00 task.
    now = now.addSecs(60);
    emit provider.minutePassed();
    for (QDeadlineTimer deadline(10000); frames == before && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GT(frames, before);
    EXPECT_EQ(view->layout().overdueRows.size(), 1);
    EXPECT_TRUE(drawnBy(*view).strings().contains(QStringLiteral("Overdue")));
}
