/*
 * Translates a key press into an action on a list and reports whether it was used, so the owner
 * knows which keys to handle itself.
 */
#include "QHPanelListKeys.h"

#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

int QHPanelListKeys::selectedRow(const QListWidget &list)
{
    const QList<QListWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

bool QHPanelListKeys::handle(const QKeyEvent &event, QListWidget &list, const std::function<void()> &commit,
    const std::function<void()> &dismiss)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commit();
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (list.count() == 0)
            return true;
        // With nothing selected the row counts as -1, so Down and Up both land on row 0. In a list
        // of three, Down on row 2 gives min(3, 2) and stays.
        const int row = event.key() == Qt::Key_Down ? std::min(selectedRow(list) + 1, list.count() - 1)
                                                    : std::max(selectedRow(list) - 1, 0);
        list.setCurrentRow(row);
        list.scrollToItem(list.item(row));
        return true;
    }
    default:
        return false;
    }
}
