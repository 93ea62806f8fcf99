// The outline's drops of notes and its context menus.

#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/SidebarOutline/QHSidebarContextMenus.h"
#include "Quillhive/SidebarOutline/QHSidebarTagActions.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

// Gives nothing for a point off the rows or while containerVC is unset, so a caller must test the
// result before reading an item from it.
std::optional<SidebarItem> QHContainerOutlineView::itemAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !containerVC)
        return std::nullopt;
    return containerVC->model()->item(index);
}

void QHContainerOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag from another program has no source here and is never taken.
    if (event->source() && event->mimeData()->hasFormat(QHNoteDragPayload::mimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QHContainerOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    const auto item = itemAt(event->position().toPoint());
    if (QHSidebarTagActions::canDrop(event->mimeData(), event->source() != nullptr, item)) {
        // A source that is told its data was moved may delete its own copy, so the action is set
        // to copy whatever was proposed. accept() keeps the action set here, whereas
        // acceptProposedAction() would replace it.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QHContainerOutlineView::dropEvent(QDropEvent *event)
{
    // The row is looked up again at the point of release; nothing is carried over from the last
    // move event.
    const auto item = itemAt(event->position().toPoint());
    if (QHSidebarTagActions::acceptDrop(event->mimeData(), event->source() != nullptr, item, window())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QHContainerOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    const auto item = itemAt(event->pos());
    if (!item || !containerVC) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    QHSidebarContextMenus::fill(menu, *item, containerVC);
    // fill() adds no entry for kinds without titles, and then no empty menu pops up.
    if (menu.isEmpty())
        return;
    menu.exec(event->globalPos());
}
