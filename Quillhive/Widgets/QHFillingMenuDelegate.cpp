/*
 * Runs the stored closure each time an attached menu is about to show, then narrows the shortcut
 * context of the actions it finds there.
 */
#include "QHFillingMenuDelegate.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

QHFillingMenuDelegate::QHFillingMenuDelegate(Fill fill, QObject *parent)
    : QObject(parent)
    , fill(std::move(fill))
{
}

void QHFillingMenuDelegate::attach(QMenu *menu)
{
    // With the delegate as context, destroying it ends the connection.
    connect(menu, &QMenu::aboutToShow, this, [this, menu = QPointer<QMenu>(menu)] {
        if (menu)
            menuNeedsUpdate(menu);
    });
}

void QHFillingMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    if (fill)
        fill(menu);
    // Shown beside the items, but taken only by the open menu itself.
    for (QAction *action : menu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);
}
