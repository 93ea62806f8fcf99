#pragma once
// The sidebar's shown rows as text, for tests that compare the outline with what a user sees.

#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <QStringList>

// From the top: titles indented two spaces per level, then the count when one shows.
inline QStringList sidebarRows(QHContainerOutlineViewController &sidebar)
{
    QStringList lines;
    for (const QModelIndex &index : sidebar.outlineView()->visibleRows()) {
        int depth = 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++depth;
        const QHSidebarCellContent content = sidebar.cellContent(*sidebar.model()->item(index));
        lines.append(QString(depth * 2, u' ') + content.title
            + (content.countText.isEmpty() ? QString() : u' ' + content.countText));
    }
    return lines;
}
