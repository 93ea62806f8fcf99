/*
 * Turns the fields of a request into a write on the note files and answers with an entity, a
 * dialog or both. Additions go through QHIntentNoteWriter, which gives back the row of the note it
 * wrote; completing or moving a task goes through QHTaskFileSurgeon, working on the file's path
 * and the task's id. Checks on the request itself come before the write, and refusals are thrown
 * as QHIntentError. Reading a note takes its text from disk, and opening one only starts another
 * program with a link.
 */
#include "QHNoteWriteIntents.h"

#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHIntentNoteWriter.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskEdits/QHTaskMove.h"
#include "QHCore/TaskEdits/QHTaskQuickAdd.h"
#include "QHCore/Queries/QHNoteFilters.h"
#include "QHCore/Tasks/QHSpokenTask.h"
#include "QHPlatform/QHRandomUuid.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using QHIntentNoteWriter::SaveAnswer;

namespace {

QString quoted(const QString &title)
{
    return u'"' + title + u'"';
}

QHIntentResult noteResult(const QHIntentNoteRow &row, std::optional<QHIntentDialog> dialog = std::nullopt)
{
    return QHIntentResult::ofEntities(QList<QHNoteEntity> { QHNoteEntity::fromRow(row) }, std::move(dialog));
}

// An answer in words alone, with no entity. Both forms of the dialog get the same sentence, unlike
// Add Task, which gives a full form and a shorter one.
QHIntentResult dialogResult(const QString &full)
{
    QHIntentResult result;
    result.dialog = QHIntentDialog { full, full };
    return result;
}

// The task the composed line became, read back from the written note.
std::optional<QHTaskEntity> addedTask(const QHIntentNoteRow &row, const QString &line, const QDateTime &now)
{
    // Each step that finds nothing returns none instead of throwing: the line has already been
    // written by now, so the caller can still report success without an entity.
    if (!row.filePath)
        return std::nullopt;
    const std::optional<QUuid> found = QHIntentNoteWriter::writtenTaskID(*row.filePath, line);
    if (!found)
        return std::nullopt;
    const std::optional<QHTaskListItem> item = QHIntentNoteWriter::taskFromFile(
        QHIntentCollectionResolver::resolveDefault().path, *row.filePath, *found);
    if (!item)
        return std::nullopt;
    // Overdue is judged against the caller's now, the same instant that was used for the write,
    // not against a second reading of the clock.
    return QHTaskEntity::fromItem(*item,
        QHNoteFilters::passes(QHNoteFilters::TaskPredicate::overdue, item->statusRaw, item->due, now, QHCalendar::current()));
}

// A task can only be edited through the note that holds it, so a task whose note id cannot be read
// is reported as not found before any file is looked up.
QUuid sourceNoteOf(const QHTaskEntity &task)
{
    const std::optional<QUuid> noteID = task.noteUUID();
    if (!noteID)
        throw QHIntentError::taskNotFound(task.id);
    return *noteID;
}

// The row must have a file path, since it is dereferenced here unchecked. Only the answer notSaved
// refuses; any other answer lets the caller go on to the file.
void refuseWhileSaving(const QHIntentNoteRow &row)
{
    if (QHIntentNoteWriter::askToSave(*row.filePath) == SaveAnswer::notSaved)
        throw QHIntentError::invariantViolation(quoted(row.title) + QStringLiteral(" is still saving \u2014 try again in a moment."));
}

} // namespace

QHIntentResult QHAddTaskIntent::perform() const
{
    QHTaskQuickAdd::Fields fields;
    fields.words = text;
    fields.due = due;
    // The enum's number is passed on as it stands, and 0 stands for no priority.
    fields.priority = priority ? int(*priority) : 0;
    fields.project = project;
    const QString keyword = QHProjectTerms::current().singular;
    // Composes the single task line from the fields. The same string is later used to find the
    // written task again, so it must not be altered between the write and addedTask().
    const std::optional<QString> line = QHTaskQuickAdd::text(fields, keyword);
    if (!line)
        throw QHIntentError::invalidParameter(QStringLiteral("the task has no text"));

    // One instant serves the choice of the daily note, the overdue test and the spoken due day, so
    // a request that runs across midnight does not mix two days.
    const QDateTime now = QDateTime::currentDateTime();
    const QHIntentNoteRow row = note ? QHIntentNoteWriter::append(*line, note->id, false)
                                     : QHIntentNoteWriter::appendToDailyNote(*line, now, std::nullopt, false);
    const std::optional<QHTaskEntity> task = addedTask(row, *line, now);

    const QString name = QHIntentNoteWriter::spokenName(row, now);
    // The spoken sentence is built from the request and not from the task read back, so it is
    // complete even when the read-back finds nothing.
    QString words = QHSpokenTask::words(text);
    if (due)
        words += QStringLiteral(", due ") + QHSpokenTask::dueDay(*due, now, QHCalendar::current(), QLocale());
    if (priority == QHIntents::QHTaskPriority::high)
        words += QStringLiteral(", high priority");
    // A project made only of spaces and tabs is left out of the sentence: for "  " both characters
    // are removed, spaced ends empty and nothing is added. The isEmpty() test must come first in
    // each loop, as front() and back() need a character.
    if (project) {
        QString spaced = *project;
        while (!spaced.isEmpty() && (spaced.front() == u' ' || spaced.front() == u'\t'))
            spaced.remove(0, 1);
        while (!spaced.isEmpty() && (spaced.back() == u' ' || spaced.back() == u'\t'))
            spaced.chop(1);
        if (!spaced.isEmpty())
            words += QStringLiteral(", ") + keyword + u' ' + *project;
    }
    const QHIntentDialog dialog { QStringLiteral("Added ") + words + QStringLiteral(", to ") + name + u'.',
        QStringLiteral("Added to ") + name + u'.' };
    // The read-back decides only whether the result carries the task; the dialog is the same
    // either way.
    if (task)
        return QHIntentResult::ofEntities(QList<QHTaskEntity> { *task }, dialog);
    QHIntentResult result;
    result.dialog = dialog;
    return result;
}

QHIntentResult QHCreateNoteIntent::perform() const
{
    // A missing title and one of white space alone both count as untitled. The flag is kept beside
    // the name because afterwards "Untitled" could also be a title that was really asked for.
    QString name = title.value_or(QString()).trimmed();
    const bool untitled = name.isEmpty();
    if (untitled)
        name = QStringLiteral("Untitled");
    const QString text = body.value_or(QString());
    const QHCollectionRecord record = QHIntentCollectionResolver::resolve(collection);
    // The id is ours from the start, so the answer names the note written whatever is read back.
    const QUuid id = QHRandomUuid::make();
    const QHIntentNoteRow row = QHIntentNoteWriter::createNote(record, name, text, id, untitled, false, false,
        QStringLiteral("The destination collection is read-only \u2014 notes cannot be created from quillhive-intents."),
        QStringLiteral("Could not write note: "));
    // Speaks the trimmed name that was asked for, not the title in the returned row.
    const QString said = untitled ? QStringLiteral("Created an untitled note.")
                                  : QStringLiteral("Created note ") + quoted(name) + u'.';
    return noteResult(row, QHIntentDialog { said, said });
}

// Answers with the note's row and no dialog.
QHIntentResult QHAppendToNoteIntent::perform() const
{
    return noteResult(QHIntentNoteWriter::append(content, note.id, true));
}

QHIntentResult QHAppendToDailyNoteIntent::perform() const
{
    // Without a date the current moment picks the daily note.
    return noteResult(QHIntentNoteWriter::appendToDailyNote(
        content, date.value_or(QDateTime::currentDateTime()), collection, true));
}

QHIntentResult QHCompleteTaskIntent::perform() const
{
    const QUuid noteID = sourceNoteOf(task);
    // Goes by the status the entity arrived with; the file is not opened for this answer.
    if (task.status == QHIntents::QHTaskStatus::done)
        return dialogResult(QStringLiteral("That task is already done."));
    // A task of a note in the trash is still done.
    const QHCollectionRecord collection = QHIntentCollectionResolver::resolveDefault();
    const QHIntentNoteRow row = QHIntentNoteWriter::noteRow(collection, noteID, true);
    const QString path = *row.filePath;

    // The task editor's one edit path, asking the application to save the note first; this
    // process keeps no index of its own to update.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The calendar and the time are copied into the closure below, so the change does not depend
    // on when the surgeon runs it.
    const QHCalendar calendar = QHCalendar::current();
    QHTaskFileSurgeon::Edit edit;
    edit.taskID = task.id;
    // Minus one is no paragraph's index, so the task's id is the only thing offered to find the
    // line by.
    edit.fallbackParagraphIndex = -1;
    // Status 2 is done. When setStatus() returns false the edit is reported as unchanged, so the
    // surgeon can tell it from a real change.
    edit.change = [now, calendar](QHTaskFileMap &map, qsizetype line) {
        return map.setStatus(line, 2, now, calendar) ? QHTaskFileSurgeon::Change::changed()
                                                     : QHTaskFileSurgeon::Change::unchanged();
    };
    // The surgeon reports through a callback; awaitTaskEdit() turns that into a plain bool, so the
    // code below knows the outcome before it answers.
    const bool written = QHIntentNoteWriter::awaitTaskEdit(
        [&](std::function<void(bool)> done) { QHTaskFileSurgeon::edit(path, edit, std::move(done)); });
    if (written)
        QHIntentNoteWriter::afterWrite(path, collection);
    // Dropped after a failed edit too, since a failure may mean that the file no longer matches
    // what the index holds.
    QHIntentIndex::invalidate();
    if (written)
        return dialogResult(QStringLiteral("Done: ") + QHSpokenTask::words(task.text));
    // The call takes no path, so it has to follow the edit it explains directly. A pending
    // download gets its own sentence; other failures get the general one below.
    if (const auto wait = QHTaskFileSurgeon::lastNotDownloaded())
        throw QHIntentError::invariantViolation(QHNoteWriteReport::sentence(*wait));
    throw QHIntentError::invariantViolation(
        QStringLiteral("The task could not be marked done \u2014 open the note; it may have changed."));
}

QHIntentResult QHMoveTaskIntent::perform() const
{
    const QUuid sourceID = sourceNoteOf(task);
    const QString words = QHSpokenTask::words(task.text);
    // Compares notes only. A heading given together with the task's own note does not move the
    // task within that note.
    if (note.id == sourceID)
        return dialogResult(words + QStringLiteral(" is already in ") + note.title + u'.');
    const QHCollectionRecord record = QHIntentCollectionResolver::resolveDefault();
    const QHIntentNoteRow source = QHIntentNoteWriter::noteRow(record, sourceID);
    const QHIntentNoteRow destination = QHIntentNoteWriter::noteRow(record, note.id);

    // A missing or blank heading leaves these defaults: the end of the note, spoken by its title
    // alone.
    QString destinationName = destination.title;
    QHTaskMovePlace place = QHTaskMovePlace::end();
    const QString wanted = heading.value_or(QString()).trimmed();
    if (!wanted.isEmpty()) {
        // The headings as the file holds them now, which the move itself checks again.
        const QString body = QHIntentNoteWriter::rowFromFile(*destination.filePath).value_or(destination).text;
        std::optional<QHTaskMove::Heading> match;
        // Letter case is ignored and the first match wins: with two headings "Tasks", asking for
        // "tasks" takes the upper one.
        for (const QHTaskMove::Heading &candidate : QHTaskMove::headingsInBody(body)) {
            if (candidate.title.compare(wanted, Qt::CaseInsensitive) == 0) {
                match = candidate;
                break;
            }
        }
        if (!match) {
            throw QHIntentError::invariantViolation(
                u'\u201C' + destination.title + QStringLiteral("\u201D has no heading \u201C") + wanted + QStringLiteral("\u201D."));
        }
        // Uses the heading as the file spells it, with level and occurrence to tell apart headings
        // of the same title. Asking for "tasks" is thus answered with "under Tasks".
        place = QHTaskMovePlace::section(match->level, match->title, match->occurrence);
        destinationName += QStringLiteral(", under ") + match->title;
    }

    // Both notes are asked about before the move starts, because it works on the two files and a
    // refusal for the second must not come after the first has changed.
    refuseWhileSaving(source);
    refuseWhileSaving(destination);
    // The general handler has to stay last, or it would take any of the specific errors that
    // derive from std::exception and their reasons would be lost. Each handler drops the index
    // before it throws, so the next request reads afresh.
    try {
        QHTaskFileSurgeon::moveTaskInFiles(*source.filePath, task.id, -1, *destination.filePath, place);
    } catch (const QHTaskFileSurgeon::MoveRefusal &refusal) {
        QHIntentIndex::invalidate();
        throw QHIntentError::invariantViolation(QStringLiteral("Couldn\u2019t move it: ") + refusal.reason);
    } catch (const QHNoteFileError &) {
        QHIntentIndex::invalidate();
        throw QHIntentError::invariantViolation(QStringLiteral("Couldn\u2019t move it: ") + QHTaskFileSurgeon::readOnlyReason);
    } catch (const std::exception &) {
        QHIntentIndex::invalidate();
        throw QHIntentError::invariantViolation(QStringLiteral("Couldn\u2019t move it: ") + QHNoteWriteReport::notWrittenReason);
    }
    // The move touches two files, so each needs its own afterWrite().
    QHIntentNoteWriter::afterWrite(*destination.filePath, record);
    QHIntentNoteWriter::afterWrite(*source.filePath, record);
    return dialogResult(QStringLiteral("Moved ") + words + QStringLiteral(" to ") + destinationName + u'.');
}

QHIntentResult QHGetNoteIntent::perform() const
{
    // perform() is const, so the text is refreshed in a copy and the intent's own note stays as it
    // was passed in.
    QHNoteEntity fresh = note;
    fresh.refreshBodyFromDisk();
    QHIntentResult result;
    result.value = fresh.body;
    result.text = fresh.body;
    return result;
}

bool QHOpenNoteIntent::startQuillhive(const QStringList &arguments)
{
    // The program beside this one comes before one on the search path, so an installation opens
    // its own copy. findExecutable() returns an empty string when there is none.
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/quillhive");
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable(QStringLiteral("quillhive"));
    if (program.isEmpty())
        return false;
    // The copy outlives this program, so it must not write into this program's output, which
    // may be a pipe that closes when this program ends.
    QProcess quillhive;
    quillhive.setProgram(program);
    quillhive.setArguments(arguments);
    quillhive.setStandardInputFile(QProcess::nullDevice());
    quillhive.setStandardOutputFile(QProcess::nullDevice());
    quillhive.setStandardErrorFile(QProcess::nullDevice());
    // The member function is needed here, as it uses the redirections set above; the static
    // overload takes only a program and arguments. True means that the process started, not that
    // the note has opened.
    return quillhive.startDetached();
}

QHIntentResult QHOpenNoteIntent::perform() const
{
    // Only the id is put in upper case, written without braces; the scheme and the query name stay
    // in lower case.
    const QString link = QStringLiteral("quillhive://open?id=") + note.id.toString(QUuid::WithoutBraces).toUpper();
    if (!startQuillhive({ link }))
        throw QHIntentError::invariantViolation(QStringLiteral("Quillhive could not be started to open the note."));
    return {};
}
