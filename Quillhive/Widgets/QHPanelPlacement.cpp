/*
 * Works out the place from the anchor and the panel's size alone: it starts below the anchor,
 * finds the screen, then corrects x and y in turn.
 */
#include "QHPanelPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QHPanelPlacement::Place QHPanelPlacement::place(const QRect &anchor, const QSize &size)
{
    Place result { QPoint(anchor.left(), anchor.bottom() + 1 + 4), false };
    QScreen *screen = nullptr;
    for (QScreen *candidate : QGuiApplication::screens()) {
        if (candidate->geometry().contains(anchor.center())) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return result;
    const QRect visible = screen->availableGeometry();
    int x = result.origin.x();
    if (anchor.left() + size.width() > visible.right() + 1)
        x = visible.right() + 1 - size.width();
    // Applied last, so a panel wider than the area keeps its left edge visible.
    x = std::max(x, visible.left());
    int y = result.origin.y();
    // With an area ending at 1000, an anchor from 970 to 989 and height 100, 994 + 100 is too low,
    // so y becomes 866.
    if (y + size.height() > visible.bottom() + 1) {
        y = anchor.top() - 4 - size.height();
        result.above = true;
    }
    // Qt's y grows downwards: the bottom edge of the area is the one a panel must not pass.
    y = std::min(y, visible.bottom() + 1 - size.height());
    result.origin = QPoint(x, y);
    return result;
}
