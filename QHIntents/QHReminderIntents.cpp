/*
 * Carries out spoken reminder requests as edits of task lines in note files: creating a reminder,
 * updating one, and creating a list, which is a project. A new reminder is composed into one line,
 * appended to a note and read back from the file before it is answered. An update finds the task's
 * row in the index, makes its refusals, then applies one edit after another to the file and reads
 * the task again for the answer. The index is therefore only a way to the file and is invalidated
 * after updates. The due-date and text helpers at the top serve both paths.
 */
#include "QHReminderIntents.h"

#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHIntentNoteWriter.h"
#include "QHIntents/QHReminderEntities.h"
#include "QHIntents/QHReminderQueries.h"

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskEdits/QHTaskQuickAdd.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/Tasks/QHSpokenTask.h"
#include "QHPlatform/QHUnicode.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

using Target = QHSiriReminderListEntity::Target;

// Three outcomes for the log: true, false, or the caller's word for no value.
const char *flag(const std::optional<bool> &value, const char *none)
{
    return value ? (*value ? "true" : "false") : none;
}

// No list and an id that cannot be read both give none, so callers cannot tell the two apart.
std::optional<Target> targetOf(const std::optional<QString> &list)
{
    return list ? QHSiriReminderListEntity::target(*list) : std::nullopt;
}

QHIntentResult reminderResult(const QHTaskListItem &item, const QHIntentDialog &dialog)
{
    return QHIntentResult::ofEntities(QList<QHSiriReminderEntity> { QHSiriReminderEntity::fromItem(item) }, dialog);
}

QString spokenDue(const QDateTime &due, const QDateTime &now)
{
    return QHSpokenTask::dueDay(due, now, QHCalendar::current(), QLocale());
}

} // namespace

// ---- Due dates ----

std::optional<QHDueComponents> QHDueComponents::parse(const QString &text)
{
    // Date and time are each optional as a whole: "2024-05-03", "T09:30" and "2024-05-03T09:30"
    // all match, while "2024-05" does not. Seconds are accepted but not captured. The pattern also
    // matches an empty string, hence the separate test for it below.
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{4})-(\\d{2})-(\\d{2}))?(?:T(\\d{2}):(\\d{2})(?::\\d{2})?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (text.isEmpty() || !match.hasMatch())
        return std::nullopt;
    QHDueComponents components;
    if (match.hasCaptured(1)) {
        components.year = match.captured(1).toInt();
        components.month = match.captured(2).toInt();
        components.day = match.captured(3).toInt();
        // The pattern checks only the digits, so a day such as 2023-02-30 is caught here.
        if (!QDate(*components.year, *components.month, *components.day).isValid())
            return std::nullopt;
    }
    if (match.hasCaptured(4)) {
        // A time is kept beside the date, but dueDate() below reads only the day.
        components.hour = match.captured(4).toInt();
        components.minute = match.captured(5).toInt();
        if (!QTime(*components.hour, *components.minute).isValid())
            return std::nullopt;
    }
    return components;
}

std::optional<QDateTime> QHSiriReminderFields::dueDate(const QHDueComponents &components, const QHCalendar &calendar)
{
    // A time alone names no day and so gives no due date.
    if (!components.year && !components.month && !components.day)
        return std::nullopt;
    const QDate day(components.year.value_or(1), components.month.value_or(1), components.day.value_or(1));
    if (!day.isValid())
        return std::nullopt;
    // The moment is noon of the day in the given calendar; the hour and minute of the components
    // play no part.
    return calendar.moment(day, QTime(12, 0));
}

QString QHSiriReminderFields::logDay(const QHDueComponents &components)
{
    // For the log only: parts are not padded and a missing one shows as 0, so 3 May 2024 reads
    // 2024-5-3 and a time alone reads 0-0-0.
    return QString::number(components.year.value_or(0)) + u'-' + QString::number(components.month.value_or(0)) + u'-'
        + QString::number(components.day.value_or(0));
}

// ---- Texts ----

QString QHSiriReminderText::taskLine(const QString &title, const QHTaskListItem &task)
{
    // Rebuilds a task's text around a new title. Fields that live in the text as tokens must be
    // written out again, since the result replaces the old text. A task with priority 3 and the
    // contexts shop and home, and nothing else set, given the title "Buy milk" becomes "Buy milk
    // priority:high context:shop,home".
    QString line = title;
    if (task.due)
        line += QStringLiteral(" due:") + QHDateOnly::localString(*task.due);
    switch (task.priority) {
    case 3:
        line += QStringLiteral(" priority:high");
        break;
    case 2:
        line += QStringLiteral(" priority:medium");
        break;
    case 1:
        line += QStringLiteral(" priority:low");
        break;
    default:
        break;
    }
    // An inherited project is left out, because writing it would make it the line's own project.
    if (task.project && !task.project->isEmpty() && !task.projectIsInherited)
        line += u' ' + QHProjectTerms::current().singular + u':' + *task.project;
    if (!task.contexts.isEmpty())
        line += QStringLiteral(" context:") + task.contexts.join(u',');
    // Tokens that keptTaskTokens() finds in the old text go last; without this a new title would
    // drop them.
    for (const QString &token : QHFileFrontMatter::keptTaskTokens(task.text))
        line += u' ' + token;
    return line;
}

QString QHSiriReminderText::updateAnswer(const QHTaskListItem &task, std::optional<bool> isCompleted,
    std::optional<bool> isFlagged, bool dueChanged, const QDateTime &now)
{
    const QString words = QHSpokenTask::words(task.text);
    // One sentence is chosen even when several things changed: completion comes first, then the
    // due day, then the flag. A reminder that is completed and given a new day in one request is
    // answered with "Marked … done."
    if (isCompleted)
        return *isCompleted ? QStringLiteral("Marked ") + words + QStringLiteral(" done.") : QStringLiteral("Reopened ") + words + u'.';
    if (dueChanged) {
        // The day is taken from the task passed in, so a request that removed the due date gets
        // its own sentence.
        if (!task.due)
            return words + QStringLiteral(" has no due date now.");
        return words + QStringLiteral(" is now due ") + spokenDue(*task.due, now) + u'.';
    }
    if (!isFlagged)
        return QStringLiteral("Updated ") + words + u'.';
    return (*isFlagged ? QStringLiteral("Flagged ") : QStringLiteral("Unflagged ")) + words + u'.';
}

// ---- Create Reminder ----

QHIntentResult QHSiriCreateReminderIntent::perform() const
{
    const QString text = QHUnicode::trimmedWhitespaceAndNewlines(title);
    qCInfo(qhSiriLog(), "CreateReminder: title=%s list=%s due=%s flagged=%s note=%s", qUtf8Printable(text),
        qUtf8Printable(list.value_or(QStringLiteral("none"))),
        qUtf8Printable(dueDate ? QHSiriReminderFields::logDay(*dueDate) : QStringLiteral("none")), flag(isFlagged, "nil"),
        note ? "yes" : "none");
    // Checked on the trimmed title, before anything is written.
    if (text.isEmpty())
        throw QHIntentError::invalidParameter(QStringLiteral("the task has no text"));

    const std::optional<Target> target = targetOf(list);
    QHTaskQuickAdd::Fields fields;
    fields.words = text;
    fields.due = dueDate ? QHSiriReminderFields::dueDate(*dueDate) : std::nullopt;
    // A flag is stored as high priority, 3. Comparing the optional with true makes both false and
    // no value give 0.
    fields.priority = isFlagged == true ? 3 : 0;
    if (target && target->kind == Target::Kind::project)
        fields.project = target->project;
    const std::optional<QString> line = QHTaskQuickAdd::text(fields, QHProjectTerms::current().singular);
    if (!line)
        throw QHIntentError::invalidParameter(QStringLiteral("the task has no text"));

    const QDateTime now = QDateTime::currentDateTime();
    // Only a note list chooses the note. For a project, the daily list, no list or an unreadable
    // id the line goes to today's daily note, and a project travels inside the line itself.
    const QHIntentNoteRow row = target && target->kind == Target::Kind::note
        ? QHIntentNoteWriter::append(*line, target->note, false)
        : QHIntentNoteWriter::appendToDailyNote(*line, now, std::nullopt, false);
    const QString root = QHIntentCollectionResolver::resolveDefault().path;
    const QString path = row.filePath.value_or(QString());

    // The task is read back from the written file itself, so a request is never answered with
    // an error for a line that stands in the note.
    const std::optional<QUuid> taskID = QHIntentNoteWriter::writtenTaskID(path, *line);
    // Checked before the comment is added, as that edit needs the id of a task that is really in
    // the file.
    if (!taskID || !QHIntentNoteWriter::taskFromFile(root, path, *taskID))
        throw QHIntentError::invariantViolation(QStringLiteral("The task was written but could not be read back."));

    const QString comment = QHUnicode::trimmedWhitespaceAndNewlines(note.value_or(QString()));
    if (!comment.isEmpty()) {
        // The comment is a second edit, made after the task line is already in the note. Its
        // outcome decides only whether a reload is asked for; the request goes on to answer either
        // way.
        const bool written = QHIntentNoteWriter::awaitTaskEdit(
            [&](std::function<void(bool)> done) { QHTaskFileSurgeon::addComment(path, *taskID, -1, comment, std::move(done)); });
        if (written)
            QHIntentNoteWriter::askToReload(path);
        QHIntentIndex::invalidate();
    }

    // Read a second time so that the entity carries the comment just added.
    const std::optional<QHTaskListItem> task = QHIntentNoteWriter::taskFromFile(root, path, *taskID);
    if (!task) {
        qCWarning(qhSiriLog(), "CreateReminder: written but not found in the cache, task %s",
            qUtf8Printable(taskID->toString(QUuid::WithoutBraces).toUpper()));
        throw QHIntentError::taskNotFound(*taskID);
    }
    qCInfo(qhSiriLog(), "CreateReminder: done, task %s in %s",
        qUtf8Printable(task->id.toString(QUuid::WithoutBraces).toUpper()), qUtf8Printable(task->noteTitle));

    QString words = QHSpokenTask::words(task->text);
    if (task->due)
        words += QStringLiteral(", due ") + spokenDue(*task->due, now);
    const QString place = QHIntentNoteWriter::spokenName(row, now);
    // The full form repeats the task as the file holds it, while the short form names only the
    // place.
    return reminderResult(*task,
        { QStringLiteral("Added ") + words + QStringLiteral(", to ") + place + u'.', QStringLiteral("Added to ") + place + u'.' });
}

// ---- Update Reminder ----

QHIntentResult QHSiriUpdateReminderIntent::perform() const
{
    const QString targetText = target.toString(QUuid::WithoutBraces).toUpper();
    qCInfo(qhSiriLog(), "UpdateReminder: target=%s title=%s list=%s due=%s completed=%s flagged=%s note=%s",
        qUtf8Printable(targetText), qUtf8Printable(title.value_or(QStringLiteral("nil"))),
        qUtf8Printable(list.value_or(QStringLiteral("nil"))),
        qUtf8Printable(dueDate ? QHSiriReminderFields::logDay(*dueDate) : QStringLiteral("nil")), flag(isCompleted, "nil"),
        flag(isFlagged, "nil"), note ? "yes" : "nil");

    const QHCollectionRecord record = QHIntentCollectionResolver::resolveDefault();
    const std::shared_ptr<QHIntentNotes> index = QHIntentIndex::context(record);
    const std::optional<QHTaskListItem> row = QHSiriReminderRows::row(target, *index);
    QHIntentNotes::Query noteQuery;
    // Trashed notes are included so that a task in one is refused below with advice to restore the
    // note, instead of being reported as not found.
    noteQuery.includeTrashed = true;
    if (row)
        noteQuery.ids = QSet<QUuid> { row->noteID };
    const QList<QHIntentNoteRow> notes = row ? index->notes(noteQuery) : QList<QHIntentNoteRow> {};
    // A row whose note is missing from the index is treated like a missing task, because without
    // the note there is no path to edit.
    if (!row || notes.isEmpty()) {
        qCWarning(qhSiriLog(), "UpdateReminder: task %s not in the cache", qUtf8Printable(targetText));
        throw QHIntentError::taskNotFound(target);
    }
    const QHIntentNoteRow &owner = notes.first();
    if (owner.isTrashed)
        throw QHIntentError::invariantViolation(u'"' + owner.title + QStringLiteral("\" is in the Trash \u2014 restore it first."));
    if (!owner.filePath)
        throw QHIntentError::invariantViolation(QStringLiteral("The task's note has no file."));
    const QString path = *owner.filePath;
    // The edits below need the file's contents on this machine, so this waits for a download up to
    // the limit and refuses if the file is still not here.
    const QHFileAvailability::DownloadWait wait
        = QHFileAvailability::waitForDownload(path, QHFileAvailability::changeWaitLimit);
    if (wait != QHFileAvailability::DownloadWait::here)
        throw QHIntentError::invariantViolation(QHNoteWriteReport::sentence(wait));

    const std::optional<Target> listTarget = targetOf(list);
    // Refused before the first edit, so a request that also sets a due day or a flag is not left
    // half done.
    if (listTarget && listTarget->kind != Target::Kind::project) {
        throw QHIntentError::invariantViolation(
            QStringLiteral("Quillhive can't move a task to another note by voice yet \u2014 its list can be a project."));
    }

    // Both come from the row as it was before the edits and go to each of them: the id, and the
    // paragraph's index as a fallback for finding the line.
    const QUuid id = row->id;
    const qint64 fallback = row->paragraphIndex;
    bool anyWritten = false;
    // Runs one edit to its end and remembers whether at least one has written. The edits share a
    // file, so each has to finish before the next starts. A failed edit does not stop those after
    // it.
    const auto edit = [&](const std::function<void(QHTaskFileSurgeon::Completion)> &call) {
        const bool written = QHIntentNoteWriter::awaitTaskEdit(call);
        anyWritten = anyWritten || written;
        return written;
    };
    if (listTarget) {
        const bool done = edit([&](auto finished) { QHTaskFileSurgeon::setProject(path, id, fallback, listTarget->project, finished); });
        qCInfo(qhSiriLog(), "UpdateReminder: setProject %s \u2192 %d", qUtf8Printable(listTarget->project), int(done));
    }
    // When the components name no day, due is empty, and that empty value is what setDueDate()
    // receives.
    if (dueDate) {
        const std::optional<QDateTime> due = QHSiriReminderFields::dueDate(*dueDate);
        const bool done = edit([&](auto finished) { QHTaskFileSurgeon::setDueDate(path, id, fallback, due, finished); });
        qCInfo(qhSiriLog(), "UpdateReminder: setDueDate \u2192 %d", int(done));
    }
    // Taking the flag off acts only on priority 3. A task of priority 2 or 1 counts as not flagged
    // already, and isFlagged false must not erase its priority.
    if (isFlagged == true || (isFlagged == false && row->priority == 3)) {
        const int priority = *isFlagged ? 3 : 0;
        edit([&](auto finished) { QHTaskFileSurgeon::setPriority(path, id, fallback, priority, finished); });
    }
    if (isCompleted) {
        // Status 2 is done and 0 is open. The edit is skipped when the row already has the wanted
        // status; a cancelled task has another status than 0, so it is reopened by false.
        const int wanted = *isCompleted ? 2 : 0;
        if (wanted != row->statusRaw) {
            const bool done = edit([&](auto finished) { QHTaskFileSurgeon::setStatus(path, id, fallback, wanted, finished); });
            qCInfo(qhSiriLog(), "UpdateReminder: setStatus %d \u2192 %d", wanted, int(done));
        }
    }
    const QString comment = QHUnicode::trimmedWhitespaceAndNewlines(note.value_or(QString()));
    if (!comment.isEmpty())
        edit([&](auto finished) { QHTaskFileSurgeon::addComment(path, id, fallback, comment, finished); });
    const QString words = QHUnicode::trimmedWhitespaceAndNewlines(title.value_or(QString()));
    // The title is compared with the spoken words, the form in which fromItem() hands it out, so a
    // caller that sends the same title back causes no edit.
    if (!words.isEmpty() && words != QHSpokenTask::words(row->text)) {
        // The line is rebuilt from the task as the edits above left it in the file, so that a
        // new due day, flag or project is not written back over.
        const QHTaskListItem now = QHIntentNoteWriter::taskFromFile(record.path, path, id, fallback).value_or(*row);
        const QString remainder = QHSiriReminderText::taskLine(words, now);
        edit([&](auto finished) { QHTaskFileSurgeon::setTaskText(path, id, fallback, remainder, finished); });
    }
    // One reload covers all the edits, and none is asked for when nothing was written.
    if (anyWritten)
        QHIntentNoteWriter::askToReload(path);

    QHIntentIndex::invalidate();
    // Read from the file, not from the index, so the answer shows what the edits really left
    // there.
    const std::optional<QHTaskListItem> updated = QHIntentNoteWriter::taskFromFile(record.path, path, id, fallback);
    if (!updated)
        throw QHIntentError::taskNotFound(id);
    qCInfo(qhSiriLog(), "UpdateReminder: done, status=%lld due=%s priority=%lld project=%s", qlonglong(updated->statusRaw),
        qUtf8Printable(updated->due ? QHDateOnly::localString(*updated->due) : QStringLiteral("none")),
        qlonglong(updated->priority), qUtf8Printable(updated->project.value_or(QStringLiteral("none"))));
    // The request picks the kind of sentence, while the words and the due day in it come from the
    // task as read back.
    const QString answer = QHSiriReminderText::updateAnswer(*updated, isCompleted, isFlagged, dueDate.has_value());
    return reminderResult(*updated, { answer, answer });
}

// ---- Create List ----

QHIntentResult QHSiriCreateListIntent::perform() const
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(name);
    qCInfo(qhSiriLog(), "CreateList: %s", qUtf8Printable(trimmed));
    if (trimmed.isEmpty())
        throw QHIntentError::invalidParameter(QStringLiteral("the list has no name"));
    // Each space becomes a hyphen, so "Home Repairs" is stored and returned as "Home-Repairs", and
    // two spaces in a row become two hyphens. Other white space inside the name is left as it is.
    const QString project = QString(trimmed).replace(u' ', u'-');
    try {
        QHProjectStore::shared().add(project, QHProjectEntry::Origin::manual);
    } catch (const QHError &error) {
        // The store's own description becomes the text of the refusal, and the lists are then not
        // refreshed.
        throw QHIntentError::invariantViolation(error.errorDescription());
    }
    // Comes after the add, so that the refresh can take in the new project.
    QHSiriReminderLists::refresh(false);
    return QHIntentResult::ofEntities(QList<QHSiriReminderListEntity> { QHSiriReminderListEntity::project(project) });
}
