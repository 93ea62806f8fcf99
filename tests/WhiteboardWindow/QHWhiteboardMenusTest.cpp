// The board view's own menus offscreen: the frames pull-down of the zoom bar, rebuilt at each
// opening in reading order; a task-list card's menu with its ticks and one step per choice; a
// task row's menu; and the task editor beside a row, kept open through a double click on it.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "Quillhive/TaskPanes/QHTaskMovePanel.h"
#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardNotesPane.h"
#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/WhiteboardWindow/QHWhiteboardWindowTesting.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <QtTest/qtestmouse.h>

#include <gtest/gtest.h>

namespace {

// A board of the fixture collection in a shown window, the active documents folder while it lives.
struct Board {
    QTemporaryDir dir;
    QHWhiteboardWindowController *window = nullptr;

    explicit Board(const QString &name = QStringLiteral("Ideas.canvas"))
    {
        QFile::copy(QHTest::fixturePath(QStringLiteral("Whiteboards/collection/") + name), dir.filePath(name));
        QHCollectionPath::setOverrideDocumentsDirectory(dir.path());
        QHAlert::setPresenter([](const QHAlert &) { return 0; });
        window = QHWhiteboardWindowController::open(QHWhiteboardFile::at(dir.filePath(name)));
        window->resize(1200, 800);
        window->QWidget::show();
        settle();
    }
    ~Board()
    {
        for (QHWhiteboardWindowController *open : QHWhiteboardWindowController::openWindows())
            open->close();
        settle();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHAlert::setPresenter({});
    }
    QHWhiteboardViewController *view() const { return window->boardView(); }
    QHWhiteboardController &controller() const { return window->session().controller(); }
    void add(const QList<QHCanvasNode> &nodes)
    {
        QHCanvasDocument document = controller().document();
        document.nodes += nodes;
        controller().replaceDocument(document, true);
        settle(2);
    }
};

QHCanvasNode frame(const QString &id, const QString &name, double x, double y)
{
    QHCanvasNode node;
    node.id = id;
    node.type = QStringLiteral("group");
    node.label = name;
    node.x = x;
    node.y = y;
    node.width = 400;
    node.height = 300;
    return node;
}

// A menu as read: items by title, disabled ones marked, ticked ones in brackets, separators "-".
QStringList itemsOf(const QMenu &menu)
{
    QStringList items;
    for (QAction *item : menu.actions()) {
        if (item->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        QString text = item->isChecked() ? "[" + item->text() + "]" : item->text();
        if (!item->isEnabled())
            text += QStringLiteral(" (disabled)");
        items << text;
    }
    return items;
}

// The item at the path of titles through submenus.
QAction *itemAt(const QMenu &menu, const QStringList &path)
{
    for (QAction *item : menu.actions()) {
        if (item->text() != path.first())
            continue;
        if (path.size() == 1)
            return item;
        return item->menu() ? itemAt(*item->menu(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

QHCanvasTaskList taskList(const QString &tab, std::optional<QString> project, std::optional<qint64> limit)
{
    QHCanvasTaskList list;
    list.tab = tab;
    list.project = std::move(project);
    list.limit = limit;
    return list;
}

QHTaskListItem task()
{
    QHTaskListItem item;
    item.id = QUuid::createUuid();
    item.noteID = QUuid::createUuid();
    item.noteTitle = QStringLiteral("Garden");
    item.text = QStringLiteral("Water the roses");
    item.paragraphIndex = 2;
    return item;
}

// What the next menu at a point of the canvas showed, the choice at the path made in it.
struct CanvasMenus {
    QStringList top;
    QMap<QString, QStringList> submenus;
    QPoint at;
    int shown = 0;
    QStringList choose;
    explicit CanvasMenus(QHWhiteboardViewController &view)
    {
        view.canvasMenuPresenter = [this](QMenu &menu, const QPoint &point) {
            ++shown;
            at = point;
            top = itemsOf(menu);
            submenus.clear();
            for (QAction *item : menu.actions())
                if (item->menu())
                    submenus[item->text()] = itemsOf(*item->menu());
            if (choose.isEmpty())
                return;
            QAction *chosen = itemAt(menu, choose);
            EXPECT_TRUE(chosen) << choose.join(" > ").toStdString();
            if (chosen)
                chosen->trigger();
        };
    }
};

} // namespace

TEST(WhiteboardMenus, TheFramesPullDownListsFramesInReadingOrderAndGoesToOne)
{
    Board b;
    auto *button = b.view()->findChild<QPushButton *>(QStringLiteral("framesButton"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    QStringList shown;
    QString choose;
    b.view()->menuPresenter = [&](QMenu &menu, QWidget *at) {
        EXPECT_EQ(at, button);
        shown = itemsOf(menu);
        for (QAction *item : menu.actions())
            if (item->text() == choose)
                item->trigger();
    };
    button->click();
    EXPECT_EQ(shown, QStringList({ "No frames on this board (disabled)" }));

    // Put in out of reading order: a lower row first, then a row whose second frame comes first.
    b.add({ frame("low", "Later", 0, 900), frame("right", "Second", 700, 20), frame("left", "First", 0, 0) });
    button->click();
    EXPECT_EQ(shown, QStringList({ "First", "Second", "Later" }));

    // A frame renamed and one added show at the next opening; choosing one brings it into view.
    ASSERT_TRUE(b.controller().renameFrame(QStringLiteral("right"), QStringLiteral("Middle")));
    b.add({ frame("far", "Last", 0, 2000) });
    choose = QStringLiteral("Last");
    button->click();
    EXPECT_EQ(shown, QStringList({ "First", "Middle", "Later", "Last" }));
    settle(2);
    const QRectF last = b.controller().toView(QRectF(0, 2000, 400, 300));
    EXPECT_TRUE(QRectF(b.view()->canvas()->rect()).contains(last)) << "the chosen frame is in view";
    EXPECT_NEAR(last.center().x(), b.view()->canvas()->rect().center().x(), 2);
}

TEST(WhiteboardMenus, ATaskListCardsMenuTicksItsSettingsAndChangesOneAtATime)
{
    Board b;
    // A project of the store whose name differs from the card's only in letter case.
    QHProjectStore::shared().add(QStringLiteral("Garden"), QHProjectEntry::Origin::manual);
    QHCanvasDocument document = b.controller().document();
    const QString id = document.addTaskList(taskList("today", QStringLiteral("GARDEN"), 25), QPointF(300, 300));
    b.controller().replaceDocument(document, true);
    settle(2);
    CanvasMenus menus(*b.view());
    // A click on the card's control button selects the card and shows its menu under the button.
    b.controller().clearSelection();
    std::optional<QRectF> control;
    for (int round = 0; round < 100 && !control; ++round) {
        settle(1);
        control = b.controller().cardControlRect(id);
    }
    ASSERT_TRUE(control);
    QTest::mouseClick(b.view()->canvas(), Qt::LeftButton, {}, control->center().toPoint());
    ASSERT_EQ(menus.shown, 1);
    EXPECT_EQ(menus.at, QPointF(control->left(), control->bottom() + 4).toPoint()) << "4 points under the button";
    EXPECT_EQ(b.controller().selectedNodes(), QSet<QString> { id });
    const QRectF anchor(500, 90, 20, 20);
    const QString term = QHProjectDisplay::termTitle();
    EXPECT_EQ(menus.top,
        QStringList({ "Inbox", "[Today]", "Upcoming", "Projects", "All", "Done", "-", term, "Show Up To", "-",
            "Remove from Board" }));
    EXPECT_EQ(menus.submenus[term], QStringList({ "All Tasks", "-", "[Garden]" }));
    EXPECT_EQ(menus.submenus["Show Up To"], QStringList({ "10 tasks", "[25 tasks]", "50 tasks", "All tasks" }))
        << "a stored 25 is the default";

    const auto current = [&] { return *b.controller().document().node(id)->taskList(); };
    const struct {
        QStringList choice;
        QHCanvasTaskList after;
    } steps[] = {
        // Choosing 25 stores no limit at all.
        { { "Show Up To", "25 tasks" }, taskList("today", QStringLiteral("GARDEN"), std::nullopt) },
        { { "Upcoming" }, taskList("upcoming", QStringLiteral("GARDEN"), std::nullopt) },
        { { "Show Up To", "All tasks" }, taskList("upcoming", QStringLiteral("GARDEN"), 0) },
        { { term, "All Tasks" }, taskList("upcoming", std::nullopt, 0) },
        { { term, "Garden" }, taskList("upcoming", QStringLiteral("Garden"), 0) },
    };
    QHUndoManager *undo = b.window->undoManager();
    for (const auto &step : steps) {
        menus.choose = step.choice;
        b.view()->showTaskListMenu(id, anchor);
        settle(1);
        EXPECT_EQ(current(), step.after) << step.choice.join(" > ").toStdString();
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Task List"));
    }
    // A choice of what is set already is no step: one undo goes back to the fourth setting.
    menus.choose = { term, "Garden" };
    b.view()->showTaskListMenu(id, anchor);
    settle(1);
    undo->undo();
    settle(1);
    EXPECT_EQ(current(), steps[3].after);
    for (int step = 0; step < 4; ++step) {
        undo->undo();
        settle(1);
    }
    EXPECT_EQ(current(), taskList("today", QStringLiteral("GARDEN"), 25)) << "each choice was a step of its own";
    // Without a limit the 25-task item is ticked; without a project "All Tasks" is.
    b.controller().changeTaskList(id, [](QHCanvasTaskList &list) {
        list.limit.reset();
        list.project.reset();
    });
    menus.choose.clear();
    b.view()->showTaskListMenu(id, anchor);
    EXPECT_EQ(menus.submenus["Show Up To"], QStringList({ "10 tasks", "[25 tasks]", "50 tasks", "All tasks" }));
    EXPECT_EQ(menus.submenus[term].value(0), QStringLiteral("[All Tasks]"));

    // A read-only board shows no menu; other cards none either.
    b.controller().isReadOnly = true;
    b.view()->whiteboardShowOutline(b.controller(), id, anchor);
    b.controller().isReadOnly = false;
    b.view()->whiteboardShowOutline(b.controller(), b.controller().document().nodes.first().id, anchor);
    EXPECT_EQ(menus.shown, 8);

    menus.choose = { "Remove from Board" };
    b.view()->showTaskListMenu(id, anchor);
    EXPECT_FALSE(b.controller().document().node(id)) << "the selected card is removed";
}

TEST(WhiteboardMenus, ARowsMenuOffersTheTaskCommandsAndEditsBelowTheRow)
{
    Board b;
    QHTaskMovePanel::registerShower();
    CanvasMenus menus(*b.view());
    const QHTaskListItem item = task();
    const QRectF anchor(200, 150, 180, 22);
    menus.choose = { QStringLiteral("Edit Task\u2026") };
    b.view()->showTaskMenu(item, anchor);
    EXPECT_EQ(menus.at, QPoint(200, 174)) << "2 points under the anchor";
    for (const char *title : { "Open in Note", "Edit Task\u2026", "Move to Note\u2026", "Schedule", "Due Date",
             "Priority", "Status", "Delete Task\u2026" })
        EXPECT_TRUE(menus.top.contains(QString::fromUtf8(title)))
            << title << " in " << menus.top.join(", ").toStdString();
    settle(2);
    QHPopover *popover = b.view()->taskEditPopover();
    ASSERT_TRUE(popover && popover->isVisible()) << "the editor opens once the menu has closed";
    const QRect row(b.view()->canvas()->mapToGlobal(anchor.topLeft().toPoint()), anchor.size().toSize());
    EXPECT_GT(popover->geometry().top(), row.bottom()) << "below the anchor";
    popover->close();
}

TEST(WhiteboardMenus, TheTaskEditorStaysThroughADoubleClickOnItsRowAndClosesOnAnyOtherClick)
{
    Board b;
    QHWhiteboardViewController *view = b.view();
    // The notes pane closed, so the editor has room on the row's right on the small offscreen screen.
    if (view->notesPane() && view->notesPane()->isVisible())
        view->toggleNotes();
    QHWhiteboardCanvasView *canvas = view->canvas();
    QWindow *window = canvas->window()->windowHandle();
    ASSERT_TRUE(window);
    const QRectF row(20, 120, 100, 24);
    const QHTaskListItem item = task();

    // The row's click opens the editor on the first press, as the board does.
    struct Opener : QObject {
        std::function<void()> open;
        bool eventFilter(QObject *, QEvent *event) override
        {

            if (event->type() == QEvent::MouseButtonPress && open)
                std::exchange(open, {})();
            return false;
        }
    } opener;
    canvas->installEventFilter(&opener);
    const auto inWindow = [&](QPointF canvasPoint) { return canvas->mapTo(canvas->window(), canvasPoint.toPoint()); };
    const auto opened = [&] { opener.open = [&] { view->editTask(item, Qt::RightEdge, row); }; };

    // A double click on the row: the second click keeps the editor, which points to the right.
    opened();
    QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow(row.center()));
    settle(2);
    QPointer<QHPopover> popover = view->taskEditPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible()) << "the second click of a double click on the row keeps it";
    EXPECT_GT(popover->geometry().left(), canvas->mapToGlobal(row.topRight().toPoint()).x());
    // A single click elsewhere closes it.
    QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(QPointF(600, 500)));
    settle(2);
    EXPECT_TRUE(!popover || !popover->isVisible());

    // A double click away from the row closes it too.
    opened();
    QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(row.center()));
    settle(2);
    popover = view->taskEditPopover();
    ASSERT_TRUE(popover && popover->isVisible());
    QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow(QPointF(700, 132)));
    settle(2);
    EXPECT_TRUE(!popover || !popover->isVisible()) << "a double click beside the row closes it";

    // A double click whose second click lands just below the row closes it: pressed twice at once
    // 4 pixels apart, within the desktop's double-click distance.
    opened();
    // Well after QTest's last click, and QTest's next one well after these.
    const int at = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
    QTest::lastMouseTimestamp = at + 2 * QTest::mouseDoubleClickInterval;
    const auto press = [&](QPointF canvasPoint, QEvent::Type type, Qt::MouseButtons held) {
        const QPointF local = inWindow(canvasPoint);
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, Qt::LeftButton, type, {}, at);
    };
    press(QPointF(60, 142), QEvent::MouseButtonPress, Qt::LeftButton);
    press(QPointF(60, 142), QEvent::MouseButtonRelease, Qt::NoButton);
    popover = view->taskEditPopover();
    ASSERT_TRUE(popover && popover->isVisible());
    press(QPointF(60, 146), QEvent::MouseButtonPress, Qt::LeftButton);
    press(QPointF(60, 146), QEvent::MouseButtonRelease, Qt::NoButton);
    settle(2);
    EXPECT_TRUE(!popover || !popover->isVisible()) << "the second click left the row";
}

TEST(WhiteboardMenus, OpeningTheEditorWritesTheTasksHeldStatusFirst)
{
    Board b;
    const QHTaskListItem item = task();
    QHTaskStatusHold &hold = b.controller().taskActions().hold();
    hold.tap(item);
    ASSERT_TRUE(hold.remaining(item.id, hold.now()).has_value());
    b.view()->editTask(item, Qt::RightEdge, QRectF(100, 100, 200, 24));
    EXPECT_FALSE(hold.remaining(item.id, hold.now()).has_value()) << "the held change is being written";
    b.view()->taskEditPopover()->close();
    settle();
}
