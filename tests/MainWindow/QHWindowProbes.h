#pragma once
// What a main window shows, read the way a user sees it: the titles the note list lists and the
// note the editor holds.

#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QStringList>

inline QStringList listedTitles(const QHDocListViewController &list)
{
    QStringList titles;
    const QAbstractItemModel *model = list.tableView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, 0).data(Qt::DisplayRole).toString());
    return titles;
}

// The name of the file the editor shows, without its extension; empty when it shows none.
inline QString shownFile(const QHRootSplitViewController &root)
{
    const QHDocument *document = root.attachedDocument();
    return document && document->fileURL() ? QFileInfo(*document->fileURL()).completeBaseName() : QString();
}
