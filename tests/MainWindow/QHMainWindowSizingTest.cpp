// The main window kept workable on its screen: a divider drag that would squeeze the editor grows
// the window, a window sticking out of its screen's free area is pulled back and narrowed after a
// programmatic resize, the content follows the screen's width, and the gallery's widest width.

#include "Quillhive/MainWindow/QHMainWindowSizing.h"
#include "tests/MainWindow/QHMainWindowFixture.h"

#include <QApplication>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Root = QHRootSplitViewController;
using Sizing = QHMainWindowSizing;

// The window on a screen whose free area the test chooses.
struct SizedWindow : QHMainWindowFixture {
    explicit SizedWindow(QRect area, QRect frame) : area(area)
    {
        root().sizing()->setScreenArea([this] { return std::optional(this->area); });
        setFrame(frame);
    }
    // The window's frame, its decoration included.
    void setFrame(const QRect &frame)
    {
        window->move(frame.topLeft());
        const QSize decoration = window->frameGeometry().size() - window->size();
        window->resize(frame.size() - decoration);
        QHEventWait::wait(Sizing::clampDelayMilliseconds + 100);
    }
    QRect frame() const { return window->frameGeometry(); }
    QRect area;
};

} // namespace

TEST(QHMainWindowSizing, DraggingADividerIntoTheEditorGrowsTheWindow)
{
    SizedWindow window({ 0, 0, 3000, 1200 }, { 100, 50, 1500, 800 });
    Root &root = window.root();
    ASSERT_FALSE(root.isRestoringLayout());
    const QRect before = window.frame();
    // Drag the divider between the note list and the editor to leave the editor 380 px.
    QSplitterHandle *divider = root.handle(Root::editorPane);
    const QPoint grab = divider->rect().center();
    QTest::mousePress(divider, Qt::LeftButton, {}, grab);
    const int target = root.width() - root.handleWidth() - 380;
    const QPoint to = divider->mapFromGlobal(root.mapToGlobal(QPoint(target, 0))) + QPoint(grab.x(), grab.y());
    QMouseEvent move(QEvent::MouseMove, QPointF(to), divider->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(divider, &move);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, to);
    EXPECT_EQ(window.frame().width(), before.width() + 20);
    EXPECT_EQ(window.frame().x(), before.x());

    // The inspector's divider grows nothing.
    const int width = window.frame().width();
    root.sizing()->constrainSplitPosition(root.width() - 100, 2);
    EXPECT_EQ(window.frame().width(), width);
}

TEST(QHMainWindowSizing, GrowingStaysOnTheScreensFreeArea)
{
    struct Case {
        const char *name;
        QRect frame;
        int extra;
        QRect expected;
    };
    const QList<Case> cases {
        { "room on the right", { 100, 50, 1500, 700 }, 30, { 100, 50, 1530, 700 } },
        { "touching the right edge: moves left", { 1500, 50, 1500, 700 }, 30, { 1470, 50, 1530, 700 } },
        { "no room on either side: the free width", { 10, 50, 2990, 700 }, 50, { 0, 50, 3000, 700 } },
        { "nothing to grow", { 100, 50, 1500, 700 }, 0, { 100, 50, 1500, 700 } },
    };
    SizedWindow window({ 0, 0, 3000, 1200 }, { 100, 50, 1500, 700 });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.setFrame(c.frame);
        ASSERT_EQ(window.frame(), c.frame);
        window.root().sizing()->growWindow(c.extra);
        EXPECT_EQ(window.frame(), c.expected);
    }
}

TEST(QHMainWindowSizing, AResizeWiderThanTheScreenNarrowsTheListThenTheSidebar)
{
    SizedWindow window({ 0, 0, 1500, 1000 }, { 20, 50, 1440, 800 });
    ASSERT_EQ(window.frame().width(), 1440);
    Root &root = window.root();
    root.setSizes({ 240, 290, 900, 0 });
    QHEventWait::wait(20);
    window.window->resize(window.window->width() + 140, window.window->height());
    EXPECT_TRUE(root.sizing()->isClampPending());
    ASSERT_TRUE(QHEventWait::until([&] { return !root.sizing()->isClampPending(); }, 2000));
    QHEventWait::wait(50);
    // 80 px too wide: the list gives its 10 px above its minimum, the sidebar its 30.
    EXPECT_EQ(root.widget(Root::middlePane)->width(), Root::paneWidths(Root::middlePane).minimum);
    EXPECT_EQ(root.widget(Root::sidebarPane)->width(), Root::paneWidths(Root::sidebarPane).minimum);
    EXPECT_EQ(window.frame().x(), 0);
    EXPECT_EQ(window.frame().width(), 1500);
}

TEST(QHMainWindowSizing, TheContentFollowsTheScreensWidth)
{
    SizedWindow window({ 0, 0, 1600, 1000 }, { 0, 0, 1280, 800 });
    window.area = { 0, 0, 1500, 1000 };
    window.root().sizing()->windowDidChangeScreen();
    EXPECT_EQ(window.root().sizing()->windowWidthCap(), 1500);
    EXPECT_EQ(window.window->centralWidget()->maximumWidth(), 1500);
    EXPECT_EQ(window.window->maximumWidth(), 1500);
}

TEST(QHMainWindowSizing, TheGalleryTakesWhatTheOtherPanesLeave)
{
    EXPECT_EQ(Sizing::galleryMaxWidth(1200, 250, 0), 442);
    EXPECT_EQ(Sizing::galleryMaxWidth(1000, 300, 300), 300);
}
