/*
 * Stores the row as a screen rectangle, fixed when setAnchor() runs, and tests later presses
 * against it in global coordinates. Once the view is null or destroyed, popoverShouldClose()
 * answers true for any click.
 */
#include "Quillhive/Whiteboards/QHTaskEditDoubleClick.h"

#include <QMouseEvent>

void QHTaskEditDoubleClick::setAnchor(QWidget *view, const QRect &rect)
{
    m_view = view;
    m_screenRect = view ? QRect(view->mapToGlobal(rect.topLeft()), rect.size()) : QRect();
}

bool QHTaskEditDoubleClick::popoverShouldClose(const QMouseEvent &event, const QWidget *receiver) const
{
    // The desktop's own double-click rule decides: the second press comes as a double-click event.
    if (event.type() != QEvent::MouseButtonDblClick || event.button() != Qt::LeftButton || !m_view)
        return true;
    const QWidget *eventWindow = receiver ? receiver->window() : nullptr;
    if (eventWindow != m_view->window())
        return true;
    return !m_screenRect.contains(event.globalPosition().toPoint());
}
