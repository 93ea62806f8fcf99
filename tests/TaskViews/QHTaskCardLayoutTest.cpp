// The geometry of a task card: the text column, the pill rows and the card's height.

#include "Quillhive/TaskViews/QHTaskCardLayout.h"

#include <gtest/gtest.h>

namespace Layout = QHTaskCardLayout;

TEST(QHTaskCardLayout, TheTextColumnKeepsSixtyPixelsAtLeast)
{
    EXPECT_DOUBLE_EQ(Layout::textWidth(400, 0), 306);
    EXPECT_DOUBLE_EQ(Layout::textWidth(400, 32), 274);
    EXPECT_DOUBLE_EQ(Layout::textWidth(100, 0), 60);
}

TEST(QHTaskCardLayout, HeightsOfCards)
{
    struct Case {
        Layout::Content content;
        qreal height;
    };
    const Case cases[] {
        // A bare card with one line of 19 pixels.
        { { 19, false, 0, 0 }, 69 },
        // Two pill rows add 22 + 4 + 22 + 6.
        { { 19, false, 2, 0 }, 69 + 54 },
        { { 19, true, 0, 0 }, 69 + 20 },
        // A comment of 15 pixels and the gap above it.
        { { 19, false, 0, 15 }, 69 + 18 },
        { { 38, true, 1, 15 }, 69 + 19 + 20 + 28 + 18 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Layout::height(c.content), c.height) << c.height;
}

TEST(QHTaskCardLayout, PillsWrapOnlyWhenTheyWouldPassTheEdge)
{
    // Exactly as wide as the room left: the pill stays on its row.
    EXPECT_EQ(Layout::pillLineCount({ 50, 44 }, 100), 1);
    EXPECT_EQ(Layout::pillLineCount({ 50, 45 }, 100), 2);
    EXPECT_EQ(Layout::pillLineCount({}, 100), 0);
    // Wider than the column: narrowed to it, on a row of its own, and the next starts another.
    const QList<QRectF> frames = Layout::pillFrames({ 30, 150, 20 }, 100);
    EXPECT_EQ(frames[1], QRectF(0, 26, 100, 22));
    EXPECT_EQ(frames[2], QRectF(0, 52, 20, 22));
    EXPECT_EQ(Layout::pillLineCount({ 30, 150, 20 }, 100), 3);
}

TEST(QHTaskCardLayout, TheCardLeavesNothingWhenNoWidthIsLeft)
{
    EXPECT_EQ(Layout::cardRect(QRectF(0, 0, 40, 80), 16).width(), 0);
    EXPECT_EQ(Layout::cardRect(QRectF(0, 0, 400, 80), 0), QRectF(16, 4, 368, 72));
    const Layout::Geometry g = Layout::geometry(QRectF(0, 0, 400, 69), 0, { 19, false, 0, 0 }, 19);
    EXPECT_EQ(g.words, QRectF(16 + 48, 14, 306, 19));
    EXPECT_EQ(g.status, QRectF(30, 14 + 9.5 - 13, 26, 26));
    EXPECT_EQ(g.whereIcon.top(), 14 + 19 + 6);
}
