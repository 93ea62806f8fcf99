#pragma once
// One task of the index flattened with the facts of its note that the task lists need: a plain
// value that holds nothing of the index, so it can be kept, compared and passed between threads.

#include "QHCore/Tasks/QHTaskRepeat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QHTask;

struct QHTaskListItem {
    QUuid id;
    QUuid noteID;
    QString noteTitle;
    // For a daily note, the local start of its day.
    std::optional<QDateTime> dailyDay;
    QStringList noteTags;
    // Words and metadata tokens, without the checkbox marker.
    QString text;
    // 0 open, 1 in progress, 2 done, 3 cancelled.
    qint64 statusRaw = 0;
    // 0 none, 1 low, 2 medium, 3 high.
    qint64 priority = 0;
    std::optional<QDateTime> due;
    std::optional<QDateTime> scheduled;
    std::optional<QDateTime> done;
    std::optional<QString> project;
    bool projectIsInherited = false;
    QStringList contexts;
    std::optional<QString> comment;
    // The headings above the task, outermost first.
    QStringList headingPath;
    qint64 paragraphIndex = 0;
    bool noteIsFavourite = false;
    std::optional<QDateTime> noteModified;

    // The item of an index task; none when the task has no note or its note is trashed or
    // archived. Reads the task's note, so it runs where the index may be read.
    static std::optional<QHTaskListItem> fromTask(const QHTask &task, const QStringList &noteTags);

    bool isOpen() const { return quint64(statusRaw) <= 1; }
    bool isInProgress() const { return statusRaw == 1; }
    // The heading path less a first heading that only repeats the note's title or, in a daily
    // note, the day's own heading.
    QStringList placeHeadings() const;
    // The text without its metadata tokens; the whole text when it holds nothing else.
    QString words() const;
    std::optional<QHTaskRepeat> repeatRule() const;
    // The same task with another status.
    QHTaskListItem withStatus(qint64 status) const
    {
        QHTaskListItem copy = *this;
        copy.statusRaw = status;
        return copy;
    }

    friend bool operator==(const QHTaskListItem &, const QHTaskListItem &) = default;
};

size_t qHash(const QHTaskListItem &item, size_t seed = 0);
