#pragma once
// One note file read whole into a record and written back from one, under file coordination,
// keeping the stored identity, creation date and every entry the record does not carry.

#include "QHCore/NoteFormat/QHCollectionMode.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

struct QHDocumentFile {
    QUuid id {};
    // From the file name on read ("Untitled" for a UUID name); written as the front matter's title.
    QString title {};
    // The body: everything after the front-matter block.
    QString text {};
    QString fileURL {};
    QDateTime modifiedDate {};
    qint64 fileSize = 0;
    QList<qint64> foldedIndices {};
    qint64 cursorIndex = 0;
    std::optional<QDateTime> dailyDate {};
    std::optional<QDateTime> createdDate {};
    QList<QHFileFrontMatter::TaskEntry> taskEntries {};
    QMap<QString, QString> userProperties {};
    bool nameLocked = false;
    bool isFavourite = false;
    bool isArchived = false;
    bool isBook = false;
    QMap<QString, QString> tagRanks {};

    friend bool operator==(const QHDocumentFile &, const QHDocumentFile &) = default;

    // Reads the note file at the path; a block another application wrote, or one that never
    // closes, reads as the note's front matter or body (QHFileFrontMatter::readNote), under
    // `pathID` (the id of the note's place, or the id the index knows for it; without it the id
    // of the absolute path). Throws QHSyncError::readFailed, for text that is not UTF-8 and text
    // without any block too. Blocks while another process or thread writes the file: call it off
    // the main thread.
    static QHDocumentFile parse(const QString &path, const std::optional<QUuid> &pathID = std::nullopt);

    // Writes the record into the note file at the path, creating its folder. A file already there
    // keeps its id, creation date and preserved entries, salvaged from a damaged block when its
    // block no longer parses; a block another application wrote keeps its lines
    // (QHFileFrontMatter::serializeOver). With preserveMtime the file's modification date is put back
    // afterwards. Throws QHSyncError::writeFailed, or unwrapped the folder's creation error
    // (QHSystemError) or the writer's refusal (QHFrontMatterError).
    void write(const QString &path, QHCollectionMode mode, bool preserveMtime) const;
    void write(const QString &path) const { write(path, QHCollectionMode::quillhive, false); }
};
