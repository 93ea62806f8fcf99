// The sidebar's Tasks row over the live task lists of a real collection: the count of what
// belongs on Today, drawn red while a task is late, and gone once the task is done.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The sidebar asks the task lists, as the application's sources do.
class TaskListsSources : public QHSidebarSources {
public:
    bool sampleWhiteboardsShown() override { return false; }
    std::optional<QHSidebarTodayTasks> todayTasks() override
    {
        const QHTaskListsModel &model = QHTaskListsModel::shared();
        if (!model.hasLoaded())
            return std::nullopt;
        return QHSidebarTodayTasks { model.todayCount().count, model.todayCount().overdue };
    }
};

// Pixels of the row close to the red that late counts are drawn in.
int redPixels(QHContainerOutlineViewController &sidebar, const QModelIndex &row)
{
    QWidget *viewport = sidebar.outlineView()->viewport();
    const QImage image = viewport->grab(sidebar.outlineView()->visualRect(row)).toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                ++red;
        }
    }
    return red;
}

} // namespace

TEST(SidebarTasksCount, AnOverdueTaskShowsARedOneUntilItIsDone)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
    QHTest::writeFile(root + QStringLiteral("/Bills.md"), "# Bills\n\n- [ ] Pay rent due:2020-01-06\n");
    QHSidebarSources::setRegistered(std::make_shared<TaskListsSources>());
    QHTagIconSource::setRegistered(QHTagIconStore::sharedPointer());
    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    ASSERT_TRUE(active);
    QHModelContainer::shared().switchToCollection(active->id);
    AppDelegate delegate;
    QHSyncEngine engine(QDir(root).canonicalPath());
    delegate.rebuildCache(engine);

    QHDocumentWindowController window;
    window.show();
    QHContainerOutlineViewController &sidebar = *window.rootSplitView()->containerVC();
    const SidebarItem tasksItem = SidebarItem::simple(SidebarItem::Kind::tasks);
    EXPECT_TRUE(sidebar.cellContent(tasksItem).countText.isEmpty());

    QHTaskListsModel::shared().start(true);
    ASSERT_TRUE(QHEventWait::until([&] { return sidebar.cellContent(tasksItem).countText == QLatin1String("1"); }, 10000));
    EXPECT_EQ(sidebar.cellContent(tasksItem).countColor, QColor(255, 59, 48));
    QHEventWait::wait(50);
    EXPECT_GT(redPixels(sidebar, sidebar.indexOf(tasksItem)), 4);

    // Done in the index, as the sync leaves it, then told as every task edit tells it.
    {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        for (const auto &task : context->fetch<QHTask>()) {
            task->setStatusRaw(2);
            task->setIsComplete(true);
        }
        context->save();
    }
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tasksChanged"));
    ASSERT_TRUE(QHEventWait::until([&] { return sidebar.cellContent(tasksItem).countText.isEmpty(); }, 10000));
    QHEventWait::wait(50);
    EXPECT_EQ(redPixels(sidebar, sidebar.indexOf(tasksItem)), 0);
    QHSidebarSources::setRegistered(nullptr);
}
