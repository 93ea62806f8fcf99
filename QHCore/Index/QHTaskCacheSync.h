#pragma once
// Keeps the task rows of one note in step with its body: every sync replaces them as a whole,
// and the front matter's task entries carry each task's id across syncs. Also the helpers that
// fill a task row, for the code that builds task rows itself.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QHModelContext;
class QHNote;
class QHTask;

// Posted on the main thread after the task rows of a note changed.
inline const QString qhTasksChanged = QStringLiteral("com.quillhive.tasksChanged");

class QHTaskCacheSync {
public:
    struct Outcome {
        // saveFailed: the rows could not be stored; the index still holds the old ones.
        enum class Kind { synced, noteNotFound, clearedNoTasks, saveFailed };
        Kind kind = Kind::noteNotFound;
        // For synced: the tasks found in the body.
        qint64 count = 0;

        static Outcome synced(qint64 count) { return { Kind::synced, count }; }
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    struct ResolvedProject {
        std::optional<QString> project;
        bool isInherited = false;
        friend bool operator==(const ResolvedProject &, const ResolvedProject &) = default;
    };

    // In the collection's store; in quillhive-intents nothing is written (noteNotFound).
    static Outcome syncTasks(const QUuid &noteID, const QUuid &collectionID, const QString &body,
        const QList<QHFileFrontMatter::TaskEntry> &taskEntries, const QHTaskCreatedDates &taskDates);
    static Outcome syncTasks(const QUuid &noteID, const QString &body,
        const QList<QHFileFrontMatter::TaskEntry> &taskEntries, const QHTaskCreatedDates &taskDates,
        QHModelContext &context);

    static std::optional<QString> inheritableProject(const QSet<QString> &noteTags);
    static QHTaskCreatedDates::CacheDays createdDays(
        const QHTaskCreatedDates &dates, const QList<QHFileFrontMatter::TaskEntry> &entries, const QHNote &note);
    // Returns the project the row received.
    static std::optional<QString> populate(QHTask &task, const QHTagExtractor::TaskInfo &info,
        const std::optional<QString> &inheritedProject, const QHTaskCreatedDates::CacheDays &created);
    // Inserts a fresh task row for each extracted task whose line has an identity among the
    // entries, with created days from the front matter (when there is one) and the project the
    // note's tags name; a task whose line has no identity yet gets no row.
    static void insertRows(QHModelContext &context, const std::shared_ptr<QHNote> &note,
        const QHTagExtractor::ExtractionResult &extracted, const QList<QHFileFrontMatter::TaskEntry> &entries,
        const QHFileFrontMatter *frontMatter);
    // The same rows, made without a context and not yet given their note: any thread may make
    // them, the note's creation and daily dates being set already.
    static QList<std::shared_ptr<QHTask>> makeRows(const QHNote &note,
        const QHTagExtractor::ExtractionResult &extracted, const QList<QHFileFrontMatter::TaskEntry> &entries,
        const QHFileFrontMatter *frontMatter);
    static ResolvedProject resolvedProject(
        const std::optional<QString> &explicitProject, const std::optional<QString> &inherited);

    // The settings key that turns due-task notifications on.
    static inline const QString notificationsEnabledKey = QStringLiteral("taskNotificationsEnabled");
};
