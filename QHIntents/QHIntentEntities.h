#pragma once
// The values through which the actions show collections and notes: snapshots of a registry record
// or an index row, with the title and subtitle a list shows and their JSON form.

#include "QHIntents/QHTaskValues.h"

#include "QHCore/Collections/QHCollectionRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct QHIntentNoteRow;
struct QHTaskListItem;

// How an entity reads in a list: a title and a subtitle.
struct QHDisplayRepresentation {
    QString title;
    QString subtitle;
};

struct QHCollectionEntity {
    QUuid id;
    QString name;
    QString path;
    bool isDefault = false;
    bool isCloudSynced = false;
    // "quillhive", "compatible" or "readOnly".
    QString mode;

    static QHCollectionEntity fromRecord(const QHCollectionRecord &record);
    // The name; the mode, after "Default · " for the default collection.
    QHDisplayRepresentation displayRepresentation() const;
    QJsonObject toJson() const;
    static QString typeName() { return QStringLiteral("Collection"); }
};

struct QHNoteEntity {
    QUuid id;
    QString title;
    QString summary;
    QString body;
    QDateTime createdDate;
    QDateTime modifiedDate;
    qint64 wordCount = 0;
    qint64 activeTaskCount = 0;
    qint64 overdueTaskCount = 0;
    qint64 doneTaskCount = 0;
    bool isFavourite = false;
    bool isDailyNote = false;
    QStringList tagPaths;

    // From the index row, the body read from the note file when it can be read at once (a plain
    // file, here, valid UTF-8), else the row's text. Never waits and never fails.
    static QHNoteEntity fromRow(const QHIntentNoteRow &row);
    // Reads the body again from the note file of the default collection's row, waiting up to 3
    // seconds for it to be here; any failure leaves the entity as it was.
    void refreshBodyFromDisk();
    // Line feeds as spaces, trimmed, the first 200 user-perceived characters.
    static QString summaryOf(const QString &body);
    // The title; the summary's first 120 characters, else "Modified " and the date.
    QHDisplayRepresentation displayRepresentation() const;
    QJsonObject toJson() const;
    static QString typeName() { return QStringLiteral("Note"); }
};

struct QHTaskEntity {
    QUuid id;
    QString text;
    QHIntents::QHTaskStatus status = QHIntents::QHTaskStatus::notStarted;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> doneDate;
    QHIntents::QHTaskPriority priority = QHIntents::QHTaskPriority::none;
    std::optional<QString> project;
    QStringList contexts;
    bool isOverdue = false;
    // The note's id in upper-case 8-4-4-4-12 form.
    QString noteID;

    // From the task's row, with the caller's overdue verdict.
    static QHTaskEntity fromItem(const QHTaskListItem &item, bool isOverdue);
    // The note's id read back; none when noteID is not one.
    std::optional<QUuid> noteUUID() const;
    // The task's words; its status mark, "[high]" and "due " and the date, joined by " · ".
    QHDisplayRepresentation displayRepresentation() const;
    QJsonObject toJson() const;
    static QString typeName() { return QStringLiteral("Task"); }
};

// The first `count` user-perceived characters of the text.
QString qhFirstCharacters(const QString &text, int count);
// A date for JSON: ISO 8601 in UTC, to the second.
QString qhIntentDate(const QDateTime &date);
