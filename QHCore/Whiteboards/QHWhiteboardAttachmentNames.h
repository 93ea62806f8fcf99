#pragma once
// The attachment names each board of a folder shows, read with the board store. Kept apart from
// the reference scan's values so that either side can be read without the other's board type.

#include <QList>
#include <QSet>
#include <QString>

struct QHBoardAttachmentNames {
    QString path;
    QString name;
    // False when the board could not be read now (missing, not downloaded, damaged).
    bool read = false;
    QSet<QString> attachments;
};

// Every board of the folder in the store's order. Blocks on the file system: any thread but the
// main one.
QList<QHBoardAttachmentNames> qhBoardAttachmentNames(const QString &folder);
