/*
 * Checks the link between a floating panel and the window it belongs to. Attaching the tracker to
 * a widget watches that widget's window and makes it the panel's transient parent. When the window
 * closes, is minimised or loses activation while the panel is shown, the tracker runs a callback,
 * in which the panel detaches and hides. Detaching or attaching elsewhere ends the watch on the
 * earlier window.
 */
#include "Quillhive/Widgets/QHPanelParentTracker.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A floating panel that closes on its parent's events, as the helper panels do.
struct Panel {
    QWidget widget { nullptr, Qt::Tool | Qt::FramelessWindowHint };
    int closings = 0;
    // Declared after widget and closings, which it uses, so it is built after them and destroyed
    // before them.
    QHPanelParentTracker tracker { &widget, [this] {
                                      ++closings;
                                      // Detaching before hiding ends the watch first, so further
                                      // events of the same parent cannot count a second closing.
                                      tracker.detach();
                                      widget.hide();
                                  } };

    void show(QWidget *parent)
    {
        tracker.attach(parent);
        widget.show();
    }
    // A widget has no window handle until its native window exists, and that counts as having no
    // transient parent.
    QWindow *transientParent() { return widget.windowHandle() ? widget.windowHandle()->transientParent() : nullptr; }
};

struct Parent {
    QWidget window;
    QWidget *child = new QWidget(&window);
    Parent()
    {
        window.resize(200, 100);
        window.show();
    }
};

} // namespace

TEST(QHPanelParentTracker, ThePanelClosesOnceWhenItsParentClosesOrIsMinimised)
{
    const std::function<void(QWidget &)> events[] = {
        [](QWidget &window) { window.close(); },
        [](QWidget &window) { window.showMinimized(); },
    };
    for (const auto &event : events) {
        Parent parent;
        Panel panel;
        panel.show(parent.child);
        EXPECT_EQ(panel.tracker.parent(), &parent.window) << "tied to the child's window";
        EXPECT_EQ(panel.transientParent(), parent.window.windowHandle());
        event(parent.window);
        // Delivers state changes that are still queued; they must not raise the count above one.
        QApplication::processEvents();
        EXPECT_EQ(panel.closings, 1);
        EXPECT_FALSE(panel.widget.isVisible());
        EXPECT_FALSE(panel.tracker.parent());
        EXPECT_FALSE(panel.transientParent());
    }
}

TEST(QHPanelParentTracker, ThePanelClosesWhenItsParentLosesActivation)
{
    Parent parent;
    Parent other;
    parent.window.activateWindow();
    // Activation arrives asynchronously. The parent has to be active before the panel is attached,
    // or there would be no activation to lose.
    ASSERT_TRUE(QTest::qWaitFor([&] { return parent.window.isActiveWindow(); }));
    Panel panel;
    panel.show(&parent.window);
    other.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.window.isActiveWindow(); }));
    EXPECT_EQ(panel.closings, 1);
}

TEST(QHPanelParentTracker, OnlyTheCurrentParentOfAShownPanelIsHeard)
{
    Parent first;
    Parent second;
    Panel panel;
    panel.show(&first.window);
    // Attached again without a detach in between: the second parent must replace the first.
    panel.show(&second.window);
    EXPECT_EQ(panel.transientParent(), second.window.windowHandle());
    first.window.close();
    EXPECT_EQ(panel.closings, 0) << "the first parent is no longer watched";

    // A panel ordered out without detaching ignores its parent's events.
    panel.widget.hide();
    second.window.close();
    EXPECT_EQ(panel.closings, 0);
}

TEST(QHPanelParentTracker, NoWindowOrThePanelItselfLeavesItDetached)
{
    Parent parent;
    Panel panel;
    panel.show(&parent.window);
    panel.tracker.attach(nullptr);
    EXPECT_FALSE(panel.tracker.parent());
    EXPECT_FALSE(panel.transientParent());
    // A window cannot be its own transient parent, so attaching the panel to itself counts as
    // attaching to nothing.
    panel.tracker.attach(&panel.widget);
    EXPECT_FALSE(panel.tracker.parent());
    // Detaching twice, with nothing attached, has to be harmless.
    panel.tracker.detach();
    panel.tracker.detach();
    parent.window.close();
    EXPECT_EQ(panel.closings, 0);

    // A parent that is gone is only forgotten.
    auto gone = std::make_unique<Parent>();
    panel.show(&gone->window);
    gone.reset();
    EXPECT_FALSE(panel.tracker.parent());
    // Must also work after the parent has been destroyed, when there is no window left to let go
    // of.
    panel.tracker.detach();
}
