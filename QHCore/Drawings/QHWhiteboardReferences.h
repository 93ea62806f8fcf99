#pragma once
// What a scan of a collection's boards finds: the boards that show each attachment, how often
// each file is referenced, and how many boards could not be read yet. Values; any thread.

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

struct QHWhiteboardFile {
    // The ".canvas" file.
    QUrl url;
    // The board's name as shown.
    QString name;
    bool operator==(const QHWhiteboardFile &) const = default;
};

namespace QHWhiteboardReferences {

struct Scan {
    QMap<QString, int> counts;
    // The boards that show each attachment, by its file name.
    QMap<QString, QList<QHWhiteboardFile>> boards;
    int unreadBoards = 0;
    bool operator==(const Scan &) const = default;
};

} // namespace QHWhiteboardReferences
