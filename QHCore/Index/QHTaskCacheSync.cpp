/*
 * Rebuilds a note's task rows from its body. syncTasks extracts the tasks, fetches the note,
 * removes its old rows, inserts new ones and saves once; only after a successful save does it
 * announce the change, reconcile notifications and register projects. The order matters, as those
 * steps would otherwise act on rows that were never stored. insertRows and makeRows build rows
 * from an extraction the caller already has and leave saving to the caller. Both ways share
 * populate, which fills a row from the extracted line, the inherited project and the created days.
 */
#include "QHTaskCacheSync.h"

#include "QHCore/Collections/QHProcess.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Tasks/QHTaskNotificationReconciler.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(qhTaskCacheLog, "com.quillhive.TaskCache", QtInfoMsg)

namespace {

// Observers always hear it on the main thread, after the save that caused it.
void postTasksChanged()
{
    // Without an application object there is no event loop to queue on, so the post happens at
    // once on the calling thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        QHNotificationCenter::defaultCenter().post(qhTasksChanged);
        return;
    }
    // Queued even when the caller is on the main thread, so observers run from the event loop and
    // not inside the sync.
    QMetaObject::invokeMethod(
        app, [] { QHNotificationCenter::defaultCenter().post(qhTasksChanged); }, Qt::QueuedConnection);
}

} // namespace

QHTaskCacheSync::Outcome QHTaskCacheSync::syncTasks(const QUuid &noteID, const QUuid &collectionID, const QString &body,
    const QList<QHFileFrontMatter::TaskEntry> &taskEntries, const QHTaskCreatedDates &taskDates)
{
    // quillhive-intents never writes the application's stores: the application takes the
    // written note in itself, and otherwise at its next start.
    if (QHProcess::isAppExtension())
        return {};
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext(collectionID);
    return syncTasks(noteID, body, taskEntries, taskDates, *context);
}

QHTaskCacheSync::Outcome QHTaskCacheSync::syncTasks(const QUuid &noteID, const QString &body,
    const QList<QHFileFrontMatter::TaskEntry> &taskEntries, const QHTaskCreatedDates &taskDates,
    QHModelContext &context)
{
    const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(body, std::nullopt);

    QList<std::shared_ptr<QHNote>> notes;
    try {
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        notes = context.fetch(descriptor);
    } catch (const QHModelError &) {
        return { Outcome::Kind::noteNotFound, 0 };
    }
    if (notes.isEmpty())
        return { Outcome::Kind::noteNotFound, 0 };
    const std::shared_ptr<QHNote> note = notes.first();
    // Not saved yet: removals and insertions go out in one save, so the note is not stored without
    // tasks in between.
    for (const auto &task : note->tasks())
        context.remove(task);

    const auto save = [&]() {
        // Turns a store error into a logged false, so both callers below return saveFailed before
        // anything is posted.
        try {
            context.save();
            return true;
        } catch (const QHModelError &error) {
            qCWarning(qhTaskCacheLog) << "task rows of" << noteID << "not saved:" << error.errorDescription();
            return false;
        }
    };

    // A body that lost its last task still needs the save, or the removed rows would stay in the
    // store.
    if (extracted.tasks.isEmpty()) {
        if (!save())
            return { Outcome::Kind::saveFailed, 0 };
        postTasksChanged();
        return { Outcome::Kind::clearedNoTasks, 0 };
    }

    QHash<qint64, QUuid> ids;
    for (const auto &entry : taskEntries) {
        // The first entry for a paragraph wins: with entries (3, A) and (3, B), the task in
        // paragraph 3 gets A.
        if (!ids.contains(entry.paragraphIndex))
            ids.insert(entry.paragraphIndex, entry.id);
    }
    const std::optional<QString> inherited = inheritableProject(extracted.tags);
    const QHTaskCreatedDates::CacheDays created = createdDays(taskDates, taskEntries, *note);

    // Collects inherited projects as well as those written on a line.
    QSet<QString> projects;
    for (const auto &info : extracted.tasks) {
        // A line without an entry still gets a row here, under a new random id; makeRows skips
        // such a line.
        const QUuid id = ids.value(info.paragraphIndex, QUuid::createUuid());
        // The id has to be set before populate, which looks up the created day by it; the empty
        // text and index 0 are overwritten there.
        const auto task = QHTask::create(id, QString(), 0);
        if (const auto project = populate(*task, info, inherited, created); project && !project->isEmpty())
            projects.insert(*project);
        task->setNote(note);
        context.insert(task);
    }
    if (!save())
        return { Outcome::Kind::saveFailed, 0 };

    postTasksChanged();
    if (QHUserDefaults::standard().boolForKey(notificationsEnabledKey))
        QHTaskNotificationReconciler::registered()->reconcile();
    if (!projects.isEmpty())
        QHProjectRegistry::registered()->ensureExists(projects);
    return Outcome::synced(extracted.tasks.size());
}

// Gives a project only when the note's tags agree on one, ignoring case. Tags naming Work and work
// give whichever is met first, as a set has no fixed order; Work and Home give none.
std::optional<QString> QHTaskCacheSync::inheritableProject(const QSet<QString> &noteTags)
{
    const QHProjectTermsSnapshot snapshot = QHProjectTerms::shared().snapshot();
    std::optional<QString> found;
    for (const QString &tag : noteTags) {
        const std::optional<QString> name = snapshot.projectName(tag);
        if (!name)
            continue;
        if (!found)
            found = name;
        else if (found->toLower() != name->toLower())
            return std::nullopt;
    }
    return found;
}

QHTaskCreatedDates::CacheDays QHTaskCacheSync::createdDays(
    const QHTaskCreatedDates &dates, const QList<QHFileFrontMatter::TaskEntry> &entries, const QHNote &note)
{
    return dates.cacheDays(entries, QHTaskCreatedDates::noteDay(note.creationDate(), note.dailyDate()));
}

// Only adds: old rows of the note are not removed here, and nothing is saved.
void QHTaskCacheSync::insertRows(QHModelContext &context, const std::shared_ptr<QHNote> &note,
    const QHTagExtractor::ExtractionResult &extracted, const QList<QHFileFrontMatter::TaskEntry> &entries,
    const QHFileFrontMatter *frontMatter)
{
    for (const auto &task : makeRows(*note, extracted, entries, frontMatter)) {
        task->setNote(note);
        context.insert(task);
    }
}

QList<std::shared_ptr<QHTask>> QHTaskCacheSync::makeRows(const QHNote &note,
    const QHTagExtractor::ExtractionResult &extracted, const QList<QHFileFrontMatter::TaskEntry> &entries,
    const QHFileFrontMatter *frontMatter)
{
    QList<std::shared_ptr<QHTask>> rows;
    // No task line: nothing to make, and no creation day to work out.
    if (extracted.tasks.isEmpty())
        return rows;
    QHash<qint64, QUuid> ids;
    for (const auto &entry : entries) {
        if (!ids.contains(entry.paragraphIndex))
            ids.insert(entry.paragraphIndex, entry.id);
    }
    const std::optional<QString> inherited = inheritableProject(extracted.tags);
    QHTaskCreatedDates dates;
    if (frontMatter) {
        const auto kept = frontMatter->preservedProperties.constFind(QHTaskCreatedDates::frontMatterKey());
        // A missing property is passed as nullopt together with the entries; without front matter
        // learn is not called at all.
        dates.learn(kept == frontMatter->preservedProperties.cend() ? std::nullopt : std::optional(kept->value),
            frontMatter->taskEntries);
    }
    const auto days = createdDays(dates, entries, note);
    rows.reserve(extracted.tasks.size());
    for (const auto &info : extracted.tasks) {
        const auto found = ids.constFind(info.paragraphIndex);
        // The result can therefore be shorter than the extracted list.
        if (found == ids.cend())
            continue;
        const auto task = QHTask::create(*found, QString(), 0);
        populate(*task, info, inherited, days);
        rows.append(task);
    }
    return rows;
}

std::optional<QString> QHTaskCacheSync::populate(QHTask &task, const QHTagExtractor::TaskInfo &info,
    const std::optional<QString> &inheritedProject, const QHTaskCreatedDates::CacheDays &created)
{
    task.setText(info.text);
    task.setParagraphIndex(info.paragraphIndex);
    task.setIsComplete(info.isComplete);
    task.setStatusRaw(info.statusRaw);
    task.setDateDue(info.dueDate);
    task.setDateCompleted(info.doneDate);
    task.setPriority(info.priority);
    task.setContexts(info.contexts);
    task.setDetail(info.detail);
    task.setDateScheduled(info.scheduledDate);
    task.setHeadingPath(info.headingPath);
    const auto day = created.created(task.id());
    task.setDateCreated(day.day);
    task.setDateCreatedIsFromNote(day.isFromNote);
    const ResolvedProject resolved = resolvedProject(info.project, inheritedProject);
    task.setProject(resolved.project);
    task.setProjectIsInherited(resolved.isInherited);
    return resolved.project;
}

QHTaskCacheSync::ResolvedProject QHTaskCacheSync::resolvedProject(
    const std::optional<QString> &explicitProject, const std::optional<QString> &inherited)
{
    // An empty name counts as none: an explicit empty one with Work inherited gives Work, flagged
    // inherited, while an explicit Home gives Home, not flagged.
    if (explicitProject && !explicitProject->isEmpty())
        return { explicitProject, false };
    if (inherited && !inherited->isEmpty())
        return { inherited, true };
    return { std::nullopt, false };
}
