#pragma once
// What the preview of a row of a database table shows: a note of the index, or a row of an
// outline file at its line.

#include <QString>
#include <QUuid>

#include <optional>

struct QHDatabaseRowPreviewSource {
    enum class Kind { note, bikeRow };
    Kind kind = Kind::note;
    // A note row: the note of the index.
    QUuid noteID;
    // An outline row: the outline file or package, and the row's line counted from 0.
    QString fileURL;
    std::optional<qint64> anchorLine;

    static QHDatabaseRowPreviewSource note(const QUuid &id) { return { Kind::note, id, {}, {} }; }
    static QHDatabaseRowPreviewSource bikeRow(const QString &fileURL, std::optional<qint64> line)
    {
        return { Kind::bikeRow, {}, fileURL, line };
    }
};
