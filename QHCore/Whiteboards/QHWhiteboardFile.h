#pragma once
// One board file of a collection: where it is and the name it is shown by.

#include <QFileInfo>
#include <QString>

struct QHWhiteboardFile {
    QString path;
    // The file name without its extension: Project Plan for Project Plan.canvas.
    QString name;

    static QHWhiteboardFile at(const QString &path) { return { path, QFileInfo(path).completeBaseName() }; }
    // The file name with its extension: what identifies the board in its folder.
    QString id() const { return QFileInfo(path).fileName(); }

    bool operator==(const QHWhiteboardFile &) const = default;
};
