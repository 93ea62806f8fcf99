/*
 * Stacks items at fixed positions and keeps the running height itself. Clearing empties the item
 * list but leaves card views as children, so a rebuild can clear, append the wanted views again
 * and then hide the ones left out.
 */
#include "TaskBoardColumnView.h"

#include "Quillhive/TaskBoard/TaskCardView.h"

#include <QLabel>
#include <QSet>

TaskBoardColumnView::TaskBoardColumnView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(TaskCardView::cardWidth, 0);
}

void TaskBoardColumnView::append(QWidget *item)
{
    if (item->parentWidget() != this)
        item->setParent(this);
    // After a first item 40 high, the next one starts at 46.
    const int top = m_items.isEmpty() ? 0 : m_height + spacing;
    item->move(0, top);
    m_items.append(item);
    m_height = top + item->height();
    setFixedHeight(m_height);
    // Qt hides a widget when it gets a new parent, and clear() may have hidden it too.
    if (item->isHidden())
        item->show();
}

void TaskBoardColumnView::clear(bool hidingCards)
{
    for (QWidget *item : std::as_const(m_items)) {
        if (!qobject_cast<TaskCardView *>(item))
            delete item;
        else if (hidingCards)
            item->hide();
    }
    m_items.clear();
    m_height = 0;
    setFixedHeight(0);
}

void TaskBoardColumnView::remove(QWidget *item)
{
    // The height is left as it was, so an append before the next clear() would still go below the
    // old bottom.
    m_items.removeOne(item);
}

void TaskBoardColumnView::hideCardsLeftOut()
{
    const QSet<QWidget *> items(m_items.cbegin(), m_items.cend());
    for (QObject *child : children()) {
        auto *view = qobject_cast<TaskCardView *>(child);
        if (view && !items.contains(view) && !view->isHidden())
            view->hide();
    }
}

QList<TaskCardView *> TaskBoardColumnView::cardViews() const
{
    QList<TaskCardView *> views;
    for (QWidget *item : m_items) {
        if (auto *view = qobject_cast<TaskCardView *>(item))
            views.append(view);
    }
    return views;
}

QString TaskBoardColumnView::footerText() const
{
    for (QWidget *item : m_items) {
        if (auto *label = qobject_cast<QLabel *>(item))
            return label->text();
    }
    return {};
}
