#pragma once
// Get Tasks: a collection's tasks by a status or due filter, a project and a context, earliest due
// first, up to a limit; and the gathering that Overdue Tasks and Today's Tasks share.

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentResult.h"
#include "QHIntents/QHTaskValues.h"

#include <QDateTime>

#include <optional>

struct QHGetTasksIntent {
    QHTaskFilter::Case filter = QHTaskFilter::Case::open;
    int limit = 100;
    std::optional<QHCollectionEntity> collection;
    std::optional<QString> project;
    std::optional<QString> context;

    // Throws QHIntentError when the collection cannot be resolved.
    QHIntentResult perform(const QDateTime &now = QDateTime::currentDateTime()) const;
    static QList<QHTaskEntity> fetchTaskEntities(QHTaskFilter::Case filter, int limit,
        const std::optional<QHCollectionEntity> &collection, const std::optional<QString> &project,
        const std::optional<QString> &context, const QDateTime &now = QDateTime::currentDateTime());
};

// Overdue Tasks: the open tasks past their 17:00 cutoff, with the sentence that reads them.
struct QHGetOverdueTasksIntent {
    int limit = 100;
    std::optional<QHCollectionEntity> collection;
    QHIntentResult perform(const QDateTime &now = QDateTime::currentDateTime()) const;
};

// Today's Tasks: the tasks due today, of any status, with the sentence that counts them.
struct QHGetTodaysTasksIntent {
    int limit = 100;
    std::optional<QHCollectionEntity> collection;
    QHIntentResult perform(const QDateTime &now = QDateTime::currentDateTime()) const;
};

// Get Tasks Due: the default collection's open tasks in a due window, with the sentence.
struct QHGetTasksDueIntent {
    QHDueWindowOption::Case window = QHDueWindowOption::Case::today;
    int days = 3;
    QHIntentResult perform(const QDateTime &now = QDateTime::currentDateTime()) const;
};
