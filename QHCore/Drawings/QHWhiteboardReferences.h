#pragma once
// What a scan of a collection's boards finds: the boards that show each attachment, how often
// each file is referenced, and how many boards could not be read yet. Values; any thread.

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

// One board file of a collection: where it is and the name it is shown by.
struct QHWhiteboardFile {
    // The ".canvas" file (or where it would be, for a board that is only a placeholder).
    QUrl url;
    // The file name without its extension: Project Plan for Project Plan.canvas.
    QString name;

    static QHWhiteboardFile at(const QString &path) { return { QUrl::fromLocalFile(path), QFileInfo(path).completeBaseName() }; }
    QString path() const { return url.toLocalFile(); }
    // The file name with its extension: what identifies the board in its folder.
    QString id() const { return url.fileName(); }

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
