#pragma once
// What a task-list card shows: its title and count, the sections of the Tasks view's tab that
// have rows on the card, the rows with their words, pills and places, how many tasks the row
// limit left out, the sentence of an empty list, and whether the task lists are still loading.
// Values only, made on the main thread from the Tasks view's sections and laid out anywhere.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/TaskLists/QHTaskLists.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One task on a card.
struct QHWhiteboardTaskRow {
    // The task as the Tasks view holds it.
    QHTaskListItem item;
    // The task's text without its metadata words.
    QString words;
    // The status shown: the task's own, or the one a pending click holds for it.
    qint64 statusRaw = 0;
    QList<QHTaskCardText::Pill> pills;
    // Where the task lives, as the Tasks view words it for this row.
    QString place;
    // The row belongs to a dimmed section (finished tasks, such as "Done Today").
    bool isDimmed = false;
    // The share of a pending hold still to run, from about 1 down to 0; none without a hold
    // that is still timed.
    std::optional<double> holdProgress;

    friend bool operator==(const QHWhiteboardTaskRow &, const QHWhiteboardTaskRow &) = default;
};

struct QHWhiteboardTaskListContent {
    struct Section {
        QString title;
        int depth = 0;
        QList<QHWhiteboardTaskRow> rows;
        friend bool operator==(const Section &, const Section &) = default;
    };

    QString title;
    // Tasks of the sections that are not dimmed, shown or not.
    int count = 0;
    // The sections with at least one row on the card, in the Tasks view's order.
    QList<Section> sections;
    // Tasks of every section, dimmed ones included, that the row limit left out.
    int hidden = 0;
    QString emptyText;
    // The task lists have not produced their first snapshot yet.
    bool isLoading = false;

    // The rows of all sections, section after section.
    QList<QHWhiteboardTaskRow> rows() const;

    // A card's content while the task lists have no snapshot.
    static QHWhiteboardTaskListContent loading(const QHCanvasTaskList &list);
    // A card's content from its tab's sections. Rows are made only up to the card's row limit;
    // the tasks beyond it are counted. A task with no entry in marks gets the marks of now.
    static QHWhiteboardTaskListContent make(const QHCanvasTaskList &list, const QList<QHTaskLists::Section> &sections,
        const QHash<QUuid, QHTaskLists::Marks> &marks, const QDateTime &now,
        const QHCalendar &calendar = QHCalendar::current());

    friend bool operator==(const QHWhiteboardTaskListContent &, const QHWhiteboardTaskListContent &) = default;
};
