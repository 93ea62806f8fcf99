/*
 * Carries out the four assistant commands over notes and shapes their answers. Creating and
 * appending go through QHIntentNoteWriter, and the index row it returns becomes the entity and the
 * sentence said. Opening is handed whole to QHOpenNoteIntent. Searching goes over the local
 * channel, whose socket has to be served before the request can be answered. No state is kept
 * between calls.
 */
#include "QHSiriNoteIntents.h"

#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHIntentNoteWriter.h"
#include "QHIntents/QHNoteWriteIntents.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHPlatform/QHLocalChannel.h"
#include "QHPlatform/QHRandomUuid.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Limits only the wait for the socket; the request then has its own limit, so a search that starts
// the application can wait about 40 seconds in all.
constexpr int kApplicationStartMs = 20000;
// A starting application answers once its index is read.
constexpr int kSearchAnswerMs = 20000;

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The same sentence fills both parts of the dialog.
QHIntentResult entityResult(const QHSiriNoteEntity &entity, const QString &said)
{
    return QHIntentResult::ofEntities(QList<QHSiriNoteEntity> { entity }, QHIntentDialog { said, said });
}

} // namespace

QHIntentResult QHSiriCreateNoteIntent::perform() const
{
    // A name of nothing but spaces is empty from here on and counts as untitled.
    const QString trimmed = qhPlainString(name).trimmed();
    const QString text = content ? qhPlainString(*content) : QString();
    qCInfo(qhSiriLog()).noquote() << QStringLiteral("CreateNote: name=%1 contentChars=%2 pinned=%3")
                                         .arg(trimmed)
                                         .arg(text.size())
                                         .arg(isPinned ? 1 : 0);
    const QHCollectionRecord record = QHIntentCollectionResolver::resolveDefault();
    const bool untitled = trimmed.isEmpty();
    const QString title = untitled ? QStringLiteral("Untitled") : trimmed;
    // The id is ours from the start: the answer names the note written, whatever reads back.
    const QUuid id = QHRandomUuid::make();
    // The writer is told outright whether a name was given, as the title alone cannot show it: a
    // note the user names "Untitled" arrives with untitled false.
    QHIntentNoteRow row = QHIntentNoteWriter::createNote(record, title, text, id, untitled, !untitled, isPinned,
        QStringLiteral("The collection is read-only \u2014 notes cannot be created from quillhive-intents."),
        QStringLiteral("Could not create the note: "));
    // The entity takes its pin from the row's favourite mark, so the answer shows the pin that was
    // asked for.
    row.isFavourite = isPinned;
    return entityResult(QHSiriNoteEntity::fromRow(row),
        untitled ? QStringLiteral("Created a new note.") : QStringLiteral("Created the note \"") + trimmed + QStringLiteral("\"."));
}

QHIntentResult QHSiriAppendToNoteIntent::perform() const
{
    qCInfo(qhSiriLog()).noquote()
        << QStringLiteral("AppendToNote: target=%1 contentChars=%2").arg(uuidText(target.id)).arg(content.size());
    const QHIntentNoteRow row = QHIntentNoteWriter::append(qhPlainString(content), target.id, true);
    // A daily note is spoken of by its day, worked out against the current time; another note by
    // its quoted title, as in: Added to "Shopping".
    const QString spoken = row.dailyDate
        ? QHDailyNoteService::spokenName(*row.dailyDate, QDateTime::currentDateTime(), QHCalendar::current())
        : u'"' + row.title + u'"';
    return entityResult(QHSiriNoteEntity::fromRow(row), QStringLiteral("Added to ") + spoken + u'.');
}

QHIntentResult QHSiriOpenNoteIntent::perform() const
{
    qCInfo(qhSiriLog()).noquote() << QStringLiteral("OpenNote: target=%1").arg(uuidText(target.id));
    // Only the id is carried over; the other fields keep their defaults.
    QHNoteEntity note;
    note.id = target.id;
    return QHOpenNoteIntent { note }.perform();
}

QHIntentResult QHSiriSearchInAppIntent::perform() const
{
    const QString socket = QHLocalChannel::socketPath(QHIntentIndex::channelName());
    if (!QHLocalChannel::isServed(socket)) {
        if (!QHOpenNoteIntent::startQuillhive({}))
            throw QHIntentError::invariantViolation(QStringLiteral("Quillhive could not be started to search."));
        QElapsedTimer clock;
        clock.start();
        // Looks about every 100 ms, some 200 times at most. Running out of time does not throw
        // here: the request is still made, and a missing reply raises the error below.
        while (!QHLocalChannel::isServed(socket) && clock.elapsed() < kApplicationStartMs)
            QThread::msleep(100);
    }
    const std::optional<QJsonObject> reply = QHLocalChannel::request(socket,
        { { QStringLiteral("action"), QStringLiteral("searchInApp") }, { QStringLiteral("query"), criteria } },
        kSearchAnswerMs);
    // A reply without "searched", or with anything but true in it, counts as a failure just as no
    // reply does.
    if (!reply || !reply->value(QStringLiteral("searched")).toBool())
        throw QHIntentError::invariantViolation(QStringLiteral("Quillhive did not open its search."));
    return {};
}
