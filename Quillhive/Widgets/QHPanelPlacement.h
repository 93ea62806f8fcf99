#pragma once
// Where the editor's floating helper panels open beside the caret: 4 pixels below the anchor, or 4
// pixels above it when the screen's available area has no room below, held inside that area's
// left, right and bottom edges. One rule for the tag helper, the link helper, the date picker, the
// command palette and the task panes' pickers.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace QHPanelPlacement {

struct Place {
    QPoint origin;
    // The panel opens above the anchor.
    bool above = false;
};

// The anchor in global coordinates. The screen is the one holding the anchor's centre, else the
// primary one; with no screen the wanted place below the anchor stands.
Place place(const QRect &anchor, const QSize &size);

} // namespace QHPanelPlacement
