#pragma once
// The calendar day on which each task of a note first appeared, kept in the note's "qh-task-dates"
// front-matter entry and keyed by the first eight characters of each task's id.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class QHTaskCreatedDates {
public:
    using TaskEntry = QHFileFrontMatter::TaskEntry;
    using PreservedProperty = QHFileFrontMatter::PreservedProperty;

    // What the index takes from the dates when it builds its task rows.
    struct CacheDays {
        struct Created {
            std::optional<QDateTime> day;
            bool isFromNote = false;
            friend bool operator==(const Created &, const Created &) = default;
        };

        // The start of the local day, by task key.
        QHash<QString, QDateTime> days;
        std::optional<QDateTime> noteDay;

        // The task's own day, else the note's day.
        Created created(const QUuid &taskId) const;
    };

    static QString frontMatterKey();
    static QString key(const QUuid &taskId);

    QHTaskCreatedDates() = default;
    QHTaskCreatedDates(const std::optional<QString> &value, const QList<TaskEntry> &entries);

    // Adds the pairs of a stored value (a later pair wins) and marks entries left without a day
    // as undated, so that they are never stamped with a later day.
    void learn(const std::optional<QString> &value, const QList<TaskEntry> &entries);
    // Gives today's local day to every entry that has neither a day nor an undated mark.
    bool stampNew(const QList<TaskEntry> &entries, const QDateTime &today);
    // The stored value for these entries; none when no pair is left to write.
    std::optional<QString> value(const QList<TaskEntry> &entries) const;
    // Takes over the day (or the lack of one) of a task that moves in from another note.
    void carry(const QUuid &taskId, const QHTaskCreatedDates &other);
    void learnLoaded(const QList<TaskEntry> &current, const QList<TaskEntry> &document,
        const QMap<QString, PreservedProperty> &kept);
    // Called whenever a note's document writes its text back.
    void adopt(const QList<TaskEntry> &entries, QList<TaskEntry> &replacing, QMap<QString, PreservedProperty> &kept,
        bool loaded, const QDateTime &today);

    static QMap<QString, PreservedProperty> keptForNewNote(const QList<TaskEntry> &entries, const QDateTime &today);
    static std::optional<QDateTime> noteDay(const QDateTime &created, const std::optional<QDateTime> &dailyDate);
    CacheDays cacheDays(const QList<TaskEntry> &entries, const std::optional<QDateTime> &noteDay) const;

    friend bool operator==(const QHTaskCreatedDates &, const QHTaskCreatedDates &) = default;

    QHash<QString, QString> values;
    QSet<QString> undated;
    std::optional<QString> lastHandedValue;
    QList<QUuid> lastHandedIDs;
};
