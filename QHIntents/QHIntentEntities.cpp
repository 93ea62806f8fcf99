/*
 * Turns index records, note rows and task items into plain entity values, then turns those into a
 * title with subtitle for display and a JSON object for output. Data flows one way: a static
 * factory fills the entity, and the display and JSON methods only read it. A note differs in that
 * its body may come from its file rather than its row, and can be read again later by a slower
 * path that waits for a download. The note's summary is derived from its body, so the two must
 * change together.
 */
#include "QHIntentEntities.h"

#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentIndex.h"

#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHCore/Tasks/QHSpokenTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHRegularFile.h"

#include <QJsonArray>
#include <QLocale>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <chrono>

// Counts graphemes, not UTF-16 units, so the cut never splits an emoji or a letter from its
// combining accent. With count 1, an "e", a combining acute and an "x" make three units; the first
// boundary is at 2, so the accented letter is returned whole.
QString qhFirstCharacters(const QString &text, int count)
{
    // A grapheme takes at least one UTF-16 unit, so text with no more than count units cannot
    // exceed the limit and needs no boundary walk.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder ran out of text: it has more units than count but fewer graphemes, so nothing
        // is cut.
        if (next < 0)
            return text;
        end = next;
        ++taken;
    }
    return text.left(end);
}

// Converting to UTC first makes the result end in "Z" whatever zone the date carries; 09:30:15 at
// +02:00 becomes 07:30:15Z. Fractions of a second are dropped by this format.
QString qhIntentDate(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODate);
}

// ---- Collections ----

QHCollectionEntity QHCollectionEntity::fromRecord(const QHCollectionRecord &record)
{
    QHCollectionEntity entity;
    entity.id = record.id;
    entity.name = record.name;
    entity.path = record.path;
    entity.isDefault = record.isDefault;
    entity.isCloudSynced = record.isCloudSynced;
    switch (record.mode) {
    case QHCollectionMode::quillhive:
        entity.mode = QStringLiteral("quillhive");
        break;
    case QHCollectionMode::compatible:
        entity.mode = QStringLiteral("compatible");
        break;
    // A mode without its own case above is reported as read-only, so a newly added mode needs a
    // case here to appear under its own name.
    default:
        entity.mode = QStringLiteral("readOnly");
        break;
    }
    return entity;
}

QHDisplayRepresentation QHCollectionEntity::displayRepresentation() const
{
    return { name, isDefault ? QStringLiteral("Default \u00B7 ") + mode : mode };
}

QJsonObject QHCollectionEntity::toJson() const
{
    return {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), name },
        { QStringLiteral("path"), path },
        { QStringLiteral("isDefault"), isDefault },
        { QStringLiteral("isCloudSynced"), isCloudSynced },
        { QStringLiteral("mode"), mode },
    };
}

// ---- Notes ----

namespace {

// The body of the note file's text, or none when it is not UTF-8.
std::optional<QString> bodyOfFile(const QByteArray &bytes, const QUuid &id)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held for a next call. The conversion runs when the result is assigned to a QString, so
    // the error check has to follow that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return QHFileFrontMatter::readNote(text, id).body;
}

} // namespace

// Trims before cutting, so leading blank lines do not use up the 200 characters. Each newline
// becomes one space, so a blank line between paragraphs leaves two.
QString QHNoteEntity::summaryOf(const QString &body)
{
    QString flat = body;
    flat.replace(u'\n', u' ');
    return qhFirstCharacters(flat.trimmed(), 200);
}

QHNoteEntity QHNoteEntity::fromRow(const QHIntentNoteRow &row)
{
    QHNoteEntity entity;
    entity.id = row.id;
    entity.title = row.title;
    // Set first as the fallback: it stays when there is no path, the file is not here, reading
    // throws or the bytes are not UTF-8.
    entity.body = row.text;
    if (row.filePath && QHFileAvailability::isHere(*row.filePath)) {
        try {
            if (std::optional<QString> body = bodyOfFile(QHRegularFile::readAll(*row.filePath), row.id))
                entity.body = std::move(*body);
        } catch (const std::exception &) {
            // Unreadable now (gone, a pipe, no permission): the row's text serves.
        }
    }
    // Must follow the choice of body above, or the summary could describe the row's text while the
    // body holds the file's.
    entity.summary = summaryOf(entity.body);
    entity.createdDate = row.creationDate;
    entity.modifiedDate = row.modifiedDate;
    entity.wordCount = row.wordCount;
    entity.activeTaskCount = row.activeTaskCount;
    entity.overdueTaskCount = row.overdueTaskCount;
    entity.doneTaskCount = row.doneTaskCount;
    entity.isFavourite = row.isFavourite;
    entity.isDailyNote = row.dailyDate.has_value();
    entity.tagPaths = row.tags;
    // Plain code-unit order, not the locale's: "Alpha" before "alpha" before "beta".
    std::sort(entity.tagPaths.begin(), entity.tagPaths.end(),
        [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return entity;
}

// Looks the path up again by id in the default collection. Every early return leaves the old body
// and summary in place. The call can block while it waits up to three seconds for a download.
void QHNoteEntity::refreshBodyFromDisk()
{
    std::optional<QString> path;
    try {
        const QHCollectionRecord collection = QHIntentCollectionResolver::resolveDefault();
        QHIntentNotes::Query query;
        query.ids = QSet<QUuid> { id };
        const QList<QHIntentNoteRow> rows = QHIntentIndex::context(collection)->notes(query);
        if (rows.isEmpty())
            return;
        path = rows.first().filePath;
    } catch (const QHIntentError &) {
        return;
    }
    if (!path)
        return;
    if (QHFileAvailability::waitForDownload(*path, std::chrono::seconds(3)) != QHFileAvailability::DownloadWait::here)
        return;
    std::optional<QString> body;
    // Exceptions from reading are caught inside the callback, so they do not pass through the
    // coordinator; the body then simply stays unset.
    const std::optional<QHSystemError> failed = QHFileCoordinator::coordinateReading(*path, [&body, this](const QString &file) {
        try {
            body = bodyOfFile(QHRegularFile::readAll(file), id);
        } catch (const std::exception &) {
        }
    });
    // Covers both a failed coordination and a failed read or decoding. Only a missing body is
    // refused; an empty one is a valid result and replaces the old text.
    if (failed || !body)
        return;
    this->body = *body;
    summary = summaryOf(this->body);
}

QHDisplayRepresentation QHNoteEntity::displayRepresentation() const
{
    if (!summary.isEmpty())
        return { title, qhFirstCharacters(summary, 120) };
    // Reached when the body is empty or only whitespace. The formatter is built once, so it keeps
    // the locale in force at the first call.
    static const QHDateFormatter formatter = QHDateFormatter::withStyles(
        QHDateFormatter::Style::medium, QHDateFormatter::Style::none, QLocale().name());
    return { title, QStringLiteral("Modified ") + formatter.format(modifiedDate) };
}

QJsonObject QHNoteEntity::toJson() const
{
    return {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("title"), title },
        { QStringLiteral("summary"), summary },
        { QStringLiteral("body"), body },
        { QStringLiteral("createdDate"), qhIntentDate(createdDate) },
        { QStringLiteral("modifiedDate"), qhIntentDate(modifiedDate) },
        { QStringLiteral("wordCount"), wordCount },
        { QStringLiteral("activeTaskCount"), activeTaskCount },
        { QStringLiteral("overdueTaskCount"), overdueTaskCount },
        { QStringLiteral("doneTaskCount"), doneTaskCount },
        { QStringLiteral("isFavourite"), isFavourite },
        { QStringLiteral("isDailyNote"), isDailyNote },
        { QStringLiteral("tagPaths"), QJsonArray::fromStringList(tagPaths) },
    };
}

// ---- Tasks ----

QHTaskEntity QHTaskEntity::fromItem(const QHTaskListItem &item, bool isOverdue)
{
    // Whether the task is overdue is decided by the caller and only stored here.
    QHTaskEntity entity;
    entity.id = item.id;
    entity.text = item.text;
    entity.status = QHIntents::taskStatus(item.statusRaw);
    entity.dueDate = item.due;
    entity.doneDate = item.done;
    entity.priority = QHIntents::taskPriority(item.priority);
    entity.project = item.project;
    entity.contexts = item.contexts;
    entity.isOverdue = isOverdue;
    // Kept as text in the same form the JSON uses; noteUUID() parses it back.
    entity.noteID = item.noteID.toString(QUuid::WithoutBraces).toUpper();
    return entity;
}

// Text that does not parse yields a null id, so both that and a stored null id come back as none.
std::optional<QUuid> QHTaskEntity::noteUUID() const
{
    const QUuid id = QUuid::fromString(noteID);
    if (id.isNull())
        return std::nullopt;
    return id;
}

QHDisplayRepresentation QHTaskEntity::displayRepresentation() const
{
    static const QHDateFormatter formatter = QHDateFormatter::withStyles(
        QHDateFormatter::Style::medium, QHDateFormatter::Style::none, QLocale().name());
    // The status mark comes first, then priority and due date only when set: an unstarted task
    // with neither shows just "[ ]".
    QStringList parts;
    switch (status) {
    case QHIntents::QHTaskStatus::notStarted:
        parts.append(QStringLiteral("[ ]"));
        break;
    case QHIntents::QHTaskStatus::inProgress:
        parts.append(QStringLiteral("[/]"));
        break;
    case QHIntents::QHTaskStatus::done:
        parts.append(QStringLiteral("[x]"));
        break;
    case QHIntents::QHTaskStatus::cancelled:
        parts.append(QStringLiteral("[-]"));
        break;
    }
    if (priority != QHIntents::QHTaskPriority::none)
        parts.append(u'[' + QHIntents::rawValue(priority) + u']');
    if (dueDate)
        parts.append(QStringLiteral("due ") + formatter.format(*dueDate));
    // The title uses the spoken words of the task, whereas toJson() gives out the stored text
    // unchanged.
    return { QHSpokenTask::words(text), parts.join(QStringLiteral(" \u00B7 ")) };
}

QJsonObject QHTaskEntity::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("text"), text },
        { QStringLiteral("status"), QHIntents::rawValue(status) },
        { QStringLiteral("priority"), QHIntents::rawValue(priority) },
        { QStringLiteral("contexts"), QJsonArray::fromStringList(contexts) },
        { QStringLiteral("isOverdue"), isOverdue },
        { QStringLiteral("noteID"), noteID },
    };
    // These three keys are present even without a value, as JSON null, so a reader can tell an
    // unset field from an unknown one.
    object.insert(QStringLiteral("dueDate"), dueDate ? QJsonValue(qhIntentDate(*dueDate)) : QJsonValue());
    object.insert(QStringLiteral("doneDate"), doneDate ? QJsonValue(qhIntentDate(*doneDate)) : QJsonValue());
    object.insert(QStringLiteral("project"), project ? QJsonValue(*project) : QJsonValue());
    return object;
}
