#pragma once
// Tasks seen as reminders: a task line is a reminder, and the lists reminders belong to are the
// projects, single notes (for their tasks without a project) and the daily notes. Plain values,
// built on demand from the index's task rows.

#include "QHIntents/QHIntentEntities.h"

#include "QHCore/Days/QHCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct QHTaskListItem;

// The one kind of list: every list made here is "standard".
namespace QHSiriReminderListType {
inline const QString standard = QStringLiteral("standard");
QStringList rawValues();
// The case's display, "Standard"; none for another raw value.
std::optional<QString> title(const QString &rawValue);
} // namespace QHSiriReminderListType

// Where a location trigger fires: "arrive" (Arriving), then "depart" (Leaving).
namespace QHSiriReminderLocationTriggerEvent {
QStringList rawValues();
std::optional<QString> title(const QString &rawValue);
} // namespace QHSiriReminderLocationTriggerEvent

struct QHSiriReminderListEntity {
    // "project:" and the project's name, "note:" and the note's id (upper case), or "daily".
    QString id;
    QString name;
    QString type = QHSiriReminderListType::standard;

    // What an id designates.
    struct Target {
        enum class Kind { project, note, daily };
        Kind kind = Kind::daily;
        QString project;
        QUuid note;
    };
    // Read case-sensitively and untrimmed: "daily", "project:" and any rest (empty too), or
    // "note:" and a UUID; none for anything else.
    static std::optional<Target> target(const QString &id);

    static QHSiriReminderListEntity project(const QString &name);
    static QHSiriReminderListEntity daily();
    static QHSiriReminderListEntity noteList(const QUuid &noteID, const QString &title);
    // The list of a task: its project's when it names one, else the daily list for a daily
    // note, else its note's own list.
    static QHSiriReminderListEntity list(const QHTaskListItem &item);
    // Adds the lists under their ids; the first list of an id stays.
    static void mergeByID(const QList<QHSiriReminderListEntity> &lists, QHash<QString, QHSiriReminderListEntity> &into);

    QHDisplayRepresentation displayRepresentation() const { return { name, {} }; }
    QJsonObject toJson() const;
    static QString typeName() { return QStringLiteral("List"); }
};

struct QHSiriReminderEntity {
    QUuid id;
    // The task's words as they are spoken.
    QString title;
    // The task's comment; none when it has none or it is empty.
    std::optional<QString> note;
    // The local day the task is due (a time of day is dropped).
    std::optional<QDate> dueDate;
    // Done or cancelled.
    bool isCompleted = false;
    // True for a high priority, else no value at all.
    std::optional<bool> isFlagged;
    std::optional<QDateTime> completionDate;
    QHSiriReminderListEntity list;

    static QHSiriReminderEntity fromItem(const QHTaskListItem &item, const QHCalendar &calendar = QHCalendar::current());
    // The title; the list's name.
    QHDisplayRepresentation displayRepresentation() const { return { title, list.name }; }
    QJsonObject toJson() const;
    static QString typeName() { return QStringLiteral("Reminder"); }
};
