/*
 * Places a popover next to an anchor rectangle and closes it on a press outside. The placement
 * test compares global rectangles for three preferred edges. The closing test sends presses to the
 * content, to an alert opened from the content and to an unrelated window, and counts the closed
 * signal. Only the press on the unrelated window may close it.
 */
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Sends the press synchronously through the application, so its effect can be checked on the next
// line. Both positions describe the same point, (2, 2) inside the widget.
void press(QWidget *widget)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct Window {
    QWidget window;
    QLabel *anchor = new QLabel("anchor", &window);

    Window()
    {
        // Centred and 40 below the top of the usable screen. The anchor sits 20 further down,
        // which leaves 60 above it: too little for a popover 102 high, so the top edge has to
        // flip.
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().center().x() - 200,
            QGuiApplication::primaryScreen()->availableGeometry().top() + 40, 400, 300);
        anchor->setGeometry(150, 20, 100, 20);
        window.show();
    }
};

} // namespace

TEST(QHPopover, SitsBesideTheRectangleAndFlipsWhenTheScreenHasNoRoom)
{
    Window w;
    QHPopover popover(&w.window);
    auto *content = new QLabel("content");
    popover.setContentWidget(content);
    popover.setContentSize(QSize(200, 100));
    // The popover takes the anchor in the widget's own coordinates, while the checks need the same
    // rectangle on the screen.
    const QRect anchor(QPoint(0, 0), w.anchor->size());
    const QRect global(w.anchor->mapToGlobal(QPoint(0, 0)), w.anchor->size());

    popover.showRelativeTo(anchor, w.anchor, Qt::BottomEdge);
    EXPECT_TRUE(popover.isVisible());
    // The content of 200 × 100 gains one pixel on each side.
    EXPECT_EQ(popover.size(), QSize(202, 102));
    EXPECT_GT(popover.geometry().top(), global.bottom());
    EXPECT_LE(popover.geometry().top(), global.bottom() + 8);
    // One pixel of tolerance covers the rounding of integer centres.
    EXPECT_LE(std::abs(popover.geometry().center().x() - global.center().x()), 1);
    popover.close();

    // Above the anchor there is no room near the top of the screen: it goes below instead.
    popover.showRelativeTo(anchor, w.anchor, Qt::TopEdge);
    EXPECT_GT(popover.geometry().top(), global.bottom());
    popover.close();

    popover.showRelativeTo(anchor, w.anchor, Qt::RightEdge);
    EXPECT_GT(popover.geometry().left(), global.right());
    popover.close();
}

TEST(QHPopover, AClickElsewhereClosesItButItsOwnAlertDoesNot)
{
    Window w;
    QWidget other;
    other.resize(100, 100);
    other.show();
    QHPopover popover(&w.window);
    auto *content = new QLabel("content");
    popover.setContentWidget(content);
    int closed = 0;
    QObject::connect(&popover, &QHPopover::closed, [&] { ++closed; });

    popover.showRelativeTo(QRect(0, 0, 10, 10), w.anchor, Qt::BottomEdge);
    press(content);
    EXPECT_TRUE(popover.isVisible());

    // An alert asked from inside the popover belongs to it.
    auto *box = new QMessageBox(QMessageBox::Warning, "", "Alert", QMessageBox::Ok, content);
    bool answered = false;
    QHAlert::present(box, content, [&](QAbstractButton *) { answered = true; });
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    press(box);
    EXPECT_TRUE(popover.isVisible());
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(closed, 0);

    press(&other);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed, 1);
    // The popover is already closed, so another press outside must not emit closed again.
    press(&other);
    EXPECT_EQ(closed, 1);
}
