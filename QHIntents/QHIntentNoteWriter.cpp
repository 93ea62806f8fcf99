/*
 * Creates notes, appends to notes and daily notes, and reads back what was written. An append goes
 * through fixed steps: check the input, ask a running application to save the note, wait until the
 * file is here, change it, then let afterWrite() have the application reload it or update the
 * search index directly, and drop the cached indexes. The answer is then read from the file
 * itself, since the index may lag behind it. Failures of the file services reach the caller as a
 * QHIntentError with a readable sentence.
 */
#include "QHIntentNoteWriter.h"

#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentError.h"

#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFiles/QHNoteRowFill.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHPlatform/QHLocalChannel.h"
#include "QHPlatform/QHRandomUuid.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

constexpr int kChannelWaitMs = 5000;

QString channelSocket()
{
    return QHLocalChannel::socketPath(QHIntentIndex::channelName());
}

QString quotedTitle(const QString &title)
{
    return u'"' + title + u'"';
}

// The text the user gave, trimmed; refused when nothing is left.
QString contentToAppend(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw QHIntentError::invariantViolation(QStringLiteral("Content was empty \u2014 nothing to append."));
    return trimmed;
}

QString describe(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const QHError *>(&error))
        return ours->errorDescription();
    return QString::fromUtf8(error.what());
}

// Two services report a read-only collection with error types of their own; callers test for it
// here to give that case its own sentence.
bool isReadOnly(const std::exception &error)
{
    if (const auto *file = dynamic_cast<const QHNoteFileError *>(&error))
        return file->errorCase() == QHNoteFileError::Case::collectionReadOnly;
    if (const auto *daily = dynamic_cast<const QHDailyNoteError *>(&error))
        return daily->errorCase() == QHDailyNoteError::Case::collectionReadOnly;
    return false;
}

// The open tasks and live notes a new daily note's starting sections are made of.
QList<std::shared_ptr<QHTask>> activeTasks(const QHIntentNotes &notes)
{
    QHTaskRowReader::Query query;
    query.statuses = QList<qint64> { 0, 1 };
    QHash<QUuid, std::shared_ptr<QHNote>> owners;
    QList<std::shared_ptr<QHTask>> tasks;
    for (const QHTaskListItem &item : notes.tasks(query)) {
        // A reference into the hash, so the note made below is stored for the next task with the
        // same noteID: three tasks of one note share one QHNote. It is not used after the next
        // lookup, which may move it.
        std::shared_ptr<QHNote> &owner = owners[item.noteID];
        if (!owner) {
            owner = QHNote::create(item.noteTitle, {}, false, item.dailyDay);
            owner->setId(item.noteID);
        }
        const std::shared_ptr<QHTask> task = QHTask::create(item.id, item.text, 0);
        task->setStatusRaw(item.statusRaw);
        task->setDateDue(item.due);
        task->setPriority(item.priority);
        task->setProject(item.project);
        task->setNote(owner);
        tasks.append(task);
    }
    return tasks;
}

QList<std::shared_ptr<QHNote>> liveNotes(const QHIntentNotes &notes)
{
    QList<std::shared_ptr<QHNote>> rows;
    for (const QHIntentNoteRow &row : notes.notes({})) {
        const std::shared_ptr<QHNote> note = QHNote::create(row.title, {}, row.isFavourite, row.dailyDate);
        note->setId(row.id);
        note->setCreationDate(row.creationDate);
        note->setModifiedDate(row.modifiedDate);
        rows.append(note);
    }
    return rows;
}

QString startingBody(const QDateTime &date, const QHIntentNotes &notes)
{
    const qint64 raw = QHSharedDefaults::dailyNoteSeedRawValue();
    // A value other than 1 or 2 gives a blank start, 7 as well as 0. The index is read just as far
    // as the setting needs: nothing for blank, tasks for 1, tasks and notes for 2.
    const auto seed = raw == 2 ? QHDailyNoteService::DailySeed::overdueTasksAndActivity
        : raw == 1             ? QHDailyNoteService::DailySeed::overdueTasks
                               : QHDailyNoteService::DailySeed::blank;
    const QList<std::shared_ptr<QHTask>> tasks = raw == 1 || raw == 2 ? activeTasks(notes) : QList<std::shared_ptr<QHTask>> {};
    const QList<std::shared_ptr<QHNote>> rows = raw == 2 ? liveNotes(notes) : QList<std::shared_ptr<QHNote>> {};
    return QHDailyNoteService::startingBody(date, seed, tasks, rows, QStringLiteral("\n"));
}

// The wait for a file of a cloud collection; a file that is here passes at once.
void waitForFile(const QString &path, const QString &failurePrefix)
{
    // Any outcome but `here` ends the action before the file is changed, with the reason put after
    // the caller's prefix.
    const QHFileAvailability::DownloadWait wait
        = QHFileAvailability::waitForDownload(path, QHFileAvailability::changeWaitLimit);
    if (wait != QHFileAvailability::DownloadWait::here)
        throw QHIntentError::invariantViolation(failurePrefix + QHNoteWriteReport::reason(wait));
}

} // namespace

namespace QHIntentNoteWriter {

// Tells an absent application from one that did not save. With nobody listening there are no
// unsaved edits in the application to lose, so callers go ahead; notSaved has to stop the write,
// which would otherwise compete with edits still in memory.
SaveAnswer askToSave(const QString &path)
{
    const QString socket = channelSocket();
    if (!QHLocalChannel::isServed(socket))
        return SaveAnswer::nobodyListens;
    return QHDocumentPresenter::askToSaveFirst(socket, path, kChannelWaitMs) ? SaveAnswer::saved : SaveAnswer::notSaved;
}

void askToReload(const QString &path)
{
    const QString socket = channelSocket();
    if (!QHLocalChannel::isServed(socket))
        return;
    const auto reply = QHLocalChannel::request(socket,
        { { QStringLiteral("action"), QStringLiteral("reload") }, { QStringLiteral("path"), QDir::cleanPath(path) } },
        kChannelWaitMs);
    // The file is already written by now, so a missing answer is logged and not treated as a
    // failure.
    if (!reply)
        qCInfo(qhIntentsLog()).noquote() << QStringLiteral("intents.write \u2014 no answer to reload of") << path;
}

void installWriteHook()
{
    // The answer is yes when the application saved and when none is running; notSaved alone gives
    // false.
    QHTaskFileSurgeon::setPrepareForWrite([](const QString &path, const QHTaskFileSurgeon::Answer &answer) {
        answer(askToSave(path) != SaveAnswer::notSaved);
    });
}

// Has to follow each write to a note file. A running application is told to reload; otherwise this
// process updates the search index itself. The built indexes are dropped either way, or a request
// within the next 20 seconds could show the old text.
void afterWrite(const QString &path, const QHCollectionRecord &collection)
{
    if (QHLocalChannel::isServed(channelSocket()))
        askToReload(path);
    else
        indexNote(path, collection);
    QHIntentIndex::invalidate();
}

void indexNote(const QString &path, const QHCollectionRecord &collection)
{
    if (QHNoteRowFill::isTrashedPath(path))
        return;
    const QHNoteFileParse parsed = QHNoteRowFill::parse(path, QHFileFrontMatter::pathID(collection.path, path),
        QDir(collection.path).filePath(QStringLiteral(".attachments")));
    if (!parsed.read)
        return;
    // The row as the application's index would make it from the file.
    const std::shared_ptr<QHNote> note = QHNote::create(QFileInfo(path).completeBaseName(), QString(), false, std::nullopt);
    note->setId(parsed.note.frontMatter.id);
    note->setFileURL(path);
    note->setModifiedDate(parsed.read->time.toDateTime());
    QHNoteRowFill::applyFields(*note, parsed, {});
    QHSpotlightIndexer &indexer = QHSpotlightIndexer::shared();
    indexer.indexNote(QHSpotlightIndexer::noteIndexData(*note, note->text(), collection, parsed.extracted.tags));
    indexer.waitForWrites();
    qCDebug(qhIntentsLog()).noquote() << QStringLiteral("intents.write \u2014 search index took") << path;
}

// Guards against an index row whose path now holds another note. A different id in the front
// matter or an unreadable file gives false; a file without front matter fields or without an id
// gives true.
bool fileHoldsNote(const QString &path, const QUuid &noteID)
{
    try {
        QString digest;
        const std::optional<QHFileFrontMatter::Salvage> salvage
            = QHFileFrontMatter::extractSalvageableFields(QHNoteFileService::readNoteText(path, &digest));
        // A file that states no id of ours is known by its place, which is the row's.
        return !salvage || !salvage->fields.id || *salvage->fields.id == noteID;
    } catch (const std::exception &) {
        return false;
    }
}

// Fills in what the file itself tells; pk, the task and word counts, status and tags stay at their
// defaults, so a caller that needs those has to ask the index. An unreadable file gives none.
std::optional<QHIntentNoteRow> rowFromFile(const QString &path)
{
    try {
        QString digest;
        const QHFileFrontMatter::Document document
            = QHFileFrontMatter::parseDocument(QHNoteFileService::readNoteText(path, &digest));
        const QFileInfo info(path);
        QHIntentNoteRow row;
        row.id = document.frontMatter.id;
        row.title = document.frontMatter.title.value_or(info.completeBaseName());
        row.text = document.body;
        row.creationDate = document.frontMatter.created;
        row.modifiedDate = info.lastModified().toUTC();
        row.sortModifiedDate = row.modifiedDate;
        row.isFavourite = document.frontMatter.isFavourite;
        row.dailyDate = document.frontMatter.dailyDate;
        row.filePath = path;
        return row;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QHIntentNoteRow noteRow(const QHCollectionRecord &collection, const QUuid &noteID, bool includeTrashed)
{
    QHIntentNotes::Query query;
    query.ids = QSet<QUuid> { noteID };
    query.includeTrashed = includeTrashed;
    const QList<QHIntentNoteRow> rows = QHIntentIndex::context(collection)->notes(query);
    // An unknown id, a row without a path and a file that holds another note all end as
    // noteNotFound. The row returned therefore has a filePath, which append() uses unchecked.
    if (rows.isEmpty() || !rows.first().filePath || !fileHoldsNote(*rows.first().filePath, noteID))
        throw QHIntentError::noteNotFound(noteID);
    return rows.first();
}

QHIntentNoteRow noteRow(const QUuid &noteID, bool includeTrashed)
{
    return noteRow(QHIntentCollectionResolver::resolveDefault(), noteID, includeTrashed);
}

QString spokenName(const QHIntentNoteRow &row, const QDateTime &now)
{
    if (row.dailyDate)
        return QHDailyNoteService::spokenName(*row.dailyDate, now, QHCalendar::current());
    return quotedTitle(row.title);
}

// Finds the id the front matter records for a line, by the hash of its text. Equal lines share a
// hash, so the one furthest down wins: with matches at paragraphs 4 and 9 the entry at 9 is taken.
// `lowest` thus holds the largest index seen, and starts at -1 so that paragraph 0 counts.
std::optional<QUuid> writtenTaskID(const QString &path, const QString &line)
{
    std::optional<QUuid> found;
    try {
        QString digest;
        const QHFileFrontMatter::Document document
            = QHFileFrontMatter::parseDocument(QHNoteFileService::readNoteText(path, &digest));
        const QString hash = QHFileFrontMatter::taskHash(line);
        qint64 lowest = -1;
        for (const QHFileFrontMatter::TaskEntry &entry : document.frontMatter.taskEntries) {
            if (entry.hash && QHFileFrontMatter::taskHashesMatch(*entry.hash, hash) && entry.paragraphIndex > lowest) {
                lowest = entry.paragraphIndex;
                found = entry.id;
            }
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return found;
}

std::optional<QHTaskListItem> taskFromFile(
    const QString &collectionRoot, const QString &path, const QUuid &taskID, qint64 fallbackParagraphIndex)
{
    // An index of this one file, built on the spot, shows the task as the file has it now,
    // whatever the stored index says.
    const std::shared_ptr<QHModelStore> store = QHFileIndex::build(collectionRoot, { path });
    if (!store)
        return std::nullopt;
    QHTaskRowReader::Query query;
    query.ids = QSet<QUuid> { taskID };
    try {
        const std::unique_ptr<SQLite::Database> db = store->connect();
        QList<QHTaskListItem> items = QHTaskRowReader::read(*db, query);
        // Tried when the id is not found and the caller knows the paragraph; a negative index
        // turns this off. The paragraph's own id finds the task, and the result then carries the
        // id asked for, since the temporary one means nothing outside this store.
        if (items.isEmpty() && fallbackParagraphIndex >= 0) {
            // The store holds this one note, whose task rows got ids of their own.
            SQLite::Statement line(*db, "SELECT \"id\" FROM tasks WHERE \"paragraphIndex\" = ?1 LIMIT 1");
            line.bind(1, static_cast<int64_t>(fallbackParagraphIndex));
            if (line.executeStep()) {
                query.ids = QSet<QUuid> { QUuid::fromString(QString::fromUtf8(line.getColumn(0).getText())) };
                items = QHTaskRowReader::read(*db, query);
                for (QHTaskListItem &item : items)
                    item.id = taskID;
            }
        }
        if (items.isEmpty())
            return std::nullopt;
        return items.first();
    } catch (const std::exception &error) {
        qCWarning(qhIntentsLog()) << "intents.write — task not read back from" << path << error.what();
        return std::nullopt;
    }
}

// Turns a callback into a plain result by running an event loop until `done` is called. `done`
// must come while the loop runs, because a quit() before exec() has no effect, and not after this
// returns, because it writes to local variables.
bool awaitTaskEdit(const std::function<void(std::function<void(bool)> done)> &edit)
{
    installWriteHook();
    QEventLoop loop;
    bool written = false;
    edit([&](bool done) {
        written = done;
        loop.quit();
    });
    loop.exec();
    return written;
}

QHIntentNoteRow createNote(const QHCollectionRecord &collection, const QString &title, const QString &body,
    const QUuid &id, bool untitled, bool nameLocked, bool isFavourite, const QString &readOnlySentence,
    const QString &failurePrefix)
{
    QString path;
    try {
        path = QHNoteFileService::createNote(
            title, body, collection.path, std::nullopt, {}, untitled, id, nameLocked, isFavourite);
    } catch (const std::exception &error) {
        if (isReadOnly(error))
            throw QHIntentError::invariantViolation(readOnlySentence);
        throw QHIntentError::invariantViolation(failurePrefix + describe(error));
    }
    afterWrite(path, collection);
    QHIntentNoteRow row = rowFromFile(path).value_or(QHIntentNoteRow {});
    // Covers both a file that cannot be read back, whose empty row has a null id, and one that
    // holds another id: the row is then made from what was asked for.
    if (row.id != id) {
        row.id = id;
        row.title = title;
        row.text = body;
        row.creationDate = QDateTime::currentDateTimeUtc();
        row.modifiedDate = row.creationDate;
        row.isFavourite = isFavourite;
        row.filePath = path;
    }
    return row;
}

// The result ends in a line feed in each case. "A" and "B" give "A\nB\n", or "A\n\nB\n" with a
// blank line; an empty body gives "B\n" with no blank line before it.
QString appendedBody(const QString &body, const QString &text, bool separatedByBlankLine)
{
    if (body.isEmpty())
        return text + u'\n';
    QString out = body;
    if (!out.endsWith(u'\n'))
        out += u'\n';
    if (separatedByBlankLine)
        out += u'\n';
    return out + text + u'\n';
}

QHIntentNoteRow append(const QString &text, const QUuid &noteID, bool separatedByBlankLine)
{
    const QString trimmed = contentToAppend(text);
    const QHCollectionRecord collection = QHIntentCollectionResolver::resolveDefault();
    const QHIntentNoteRow row = noteRow(collection, noteID);
    const QString path = *row.filePath;
    // Asked before the file is read, so edits held by the application are in the file the new text
    // is added to.
    if (askToSave(path) == SaveAnswer::notSaved)
        throw QHIntentError::invariantViolation(quotedTitle(row.title) + QStringLiteral(" is still saving \u2014 try again in a moment."));
    waitForFile(path, quotedTitle(row.title) + QStringLiteral(": "));
    try {
        // The new body is computed from the one updateNote() passes in, not from row.text, which
        // may be older than the file.
        QHNoteFileService::updateNote(
            path, [&](const QString &body) { return appendedBody(body, trimmed, separatedByBlankLine); }, {}, std::nullopt,
            std::nullopt);
    } catch (const std::exception &error) {
        if (isReadOnly(error)) {
            throw QHIntentError::invariantViolation(
                QStringLiteral("The note's collection is read-only \u2014 content cannot be appended from quillhive-intents."));
        }
        throw QHIntentError::invariantViolation(QStringLiteral("Could not append to note: ") + describe(error));
    }
    afterWrite(path, collection);
    // Falls back to the row from before the append when the file cannot be read. The id is set
    // again so that the answer names the note the caller asked for, also when the file states no
    // id.
    QHIntentNoteRow written = rowFromFile(path).value_or(row);
    written.id = row.id;
    return written;
}

QHIntentNoteRow appendToDailyNote(const QString &text, const QDateTime &date,
    const std::optional<QHCollectionEntity> &collection, bool separatedByBlankLine)
{
    const QString trimmed = contentToAppend(text);
    const QHCalendar calendar = QHCalendar::current();
    // Compares calendar years alone: seen from 2026, any day of 2036 is 10 years off and passes,
    // while 1 January 2037 is 11 and is refused.
    const int years = std::abs(date.toLocalTime().date().year() - QDate::currentDate().year());
    if (years > 10) {
        throw QHIntentError::invariantViolation(QStringLiteral("Daily note date ")
            + date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
            + QStringLiteral(" is more than 10 years from today \u2014 refusing to create."));
    }
    const QHCollectionRecord record = QHIntentCollectionResolver::resolve(collection);
    const QString root = record.path;
    // Made on each call, since this method does not check whether the day already has a note.
    const QString seedBody = startingBody(date, *QHIntentIndex::context(record));
    const QString path = root + QStringLiteral("/.daily/") + QHDailyNoteService::filename(date);
    if (askToSave(path) == SaveAnswer::notSaved)
        throw QHIntentError::invariantViolation(QStringLiteral("The daily note is still saving \u2014 try again in a moment."));
    waitForFile(path, QStringLiteral("Today's daily note: "));
    QString written;
    try {
        written = QHDailyNoteService::appendText(trimmed, date, root, seedBody, separatedByBlankLine);
    } catch (const std::exception &error) {
        if (isReadOnly(error)) {
            throw QHIntentError::invariantViolation(QStringLiteral(
                "The destination collection is read-only \u2014 daily notes cannot be modified from quillhive-intents."));
        }
        throw QHIntentError::invariantViolation(QStringLiteral("Could not append to daily note: ") + describe(error));
    }
    afterWrite(written, record);
    if (std::optional<QHIntentNoteRow> row = rowFromFile(written))
        return *row;
    // The text has been written even though the file could not be read back, so the action still
    // answers, with a row made from the date and a fresh random id.
    QHIntentNoteRow row;
    row.id = QHRandomUuid::make();
    row.title = QHDailyNoteService::compactTitle(date);
    row.dailyDate = QHDailyNoteService::normalisedDailyDate(date, calendar);
    row.creationDate = QDateTime::currentDateTimeUtc();
    row.modifiedDate = row.creationDate;
    row.filePath = written;
    return row;
}

} // namespace QHIntentNoteWriter
