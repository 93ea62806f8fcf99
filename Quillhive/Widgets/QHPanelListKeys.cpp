#include "QHPanelListKeys.h"

#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

int QHPanelListKeys::selectedRow(const QListWidget &list)
{
    const QList<QListWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

QHPanelListKeys::Action QHPanelListKeys::handle(const QKeyEvent &event, QListWidget &list)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Action::commit;
    case Qt::Key_Escape:
        return Action::dismiss;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (list.count() == 0)
            return Action::moved;
        const int row = event.key() == Qt::Key_Down ? std::min(selectedRow(list) + 1, list.count() - 1)
                                                    : std::max(selectedRow(list) - 1, 0);
        list.setCurrentRow(row);
        list.scrollToItem(list.item(row));
        return Action::moved;
    }
    default:
        return Action::notUsed;
    }
}
