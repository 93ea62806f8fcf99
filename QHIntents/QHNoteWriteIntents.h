#pragma once
// The actions that change notes and tasks, or open and read one note: add a task, create a note,
// append to a note or a daily note, complete a task, move a task to another note, read a note's
// text and open a note in the application.

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentResult.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct QHAddTaskIntent {
    QString text;
    std::optional<QHNoteEntity> note;
    std::optional<QDateTime> due;
    std::optional<QHIntents::QHTaskPriority> priority;
    std::optional<QString> project;
    QHIntentResult perform() const;
};

struct QHCreateNoteIntent {
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QHCollectionEntity> collection;
    QHIntentResult perform() const;
};

struct QHAppendToNoteIntent {
    QHNoteEntity note;
    QString content;
    QHIntentResult perform() const;
};

struct QHAppendToDailyNoteIntent {
    std::optional<QDateTime> date;
    QString content;
    std::optional<QHCollectionEntity> collection;
    QHIntentResult perform() const;
};

struct QHCompleteTaskIntent {
    QHTaskEntity task;
    QHIntentResult perform() const;
};

struct QHMoveTaskIntent {
    QHTaskEntity task;
    QHNoteEntity note;
    std::optional<QString> heading;
    QHIntentResult perform() const;
};

struct QHGetNoteIntent {
    QHNoteEntity note;
    // The note's text as its file holds it now.
    QHIntentResult perform() const;
};

struct QHOpenNoteIntent {
    QHNoteEntity note;
    // Hands "quillhive://open?id=…" to the quillhive program beside this one (else on the path),
    // which passes it to the running copy or starts one.
    QHIntentResult perform() const;
    // Starts that quillhive with the arguments, detached and writing nowhere; false when it cannot.
    static bool startQuillhive(const QStringList &arguments);
};
