/*
 * Names, creates and rewrites the note of a calendar day. A live date is reduced to its day in a
 * calendar, a stored one in UTC, and the day is then written as eight digits for file names and
 * comparisons. createIfNeeded makes a missing file without replacing one; updateBody reads,
 * transforms and saves inside one coordinated write and afterwards updates the task rows in the
 * index; appendText runs the first and then the second. Creation times and task stamps come from
 * one process-wide clock, which is kept behind a lock and can be replaced.
 */
#include "QHDailyNoteService.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Diff/QHKeptLines.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHLineEnds.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHTaskCreatedDates.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHFileCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <array>
#include <utility>

namespace {

// Guards g_clock, which setClock may replace while another thread reads the time. An empty g_clock
// stands for the system clock.
QMutex g_clockLock;
QHDailyNoteService::Clock g_clock;

// Fixed width and plain digits whatever the user's language, so keys can be compared as text: 6
// January 2025 gives "20250106".
QString keyOf(QDate day)
{
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
}

// Names come out in the user's language at the moment of the call; the day is picked by the
// caller's calendar, so the formatter only ever sees a wall-clock reading in UTC.
QString formatWallClock(const QString &pattern, const QDateTime &instant, const QHCalendar &calendar)
{
    static QMutex lock;
    static QHash<QString, std::shared_ptr<QHDateFormatter>> formatters;
    // The language is part of the key, so after a change of language the names do not come from a
    // formatter made for the old one.
    const QString key = QHDateTemplate::currentLocaleName() + u'\n' + pattern;
    std::shared_ptr<QHDateFormatter> formatter;
    {
        QMutexLocker locker(&lock);
        // A new key gets an empty entry, which is filled before the lock is released, so two
        // threads do not build the same formatter.
        auto &entry = formatters[key];
        if (!entry) {
            entry = std::make_shared<QHDateFormatter>(
                QHDateFormatter::withPattern(pattern, QHDateTemplate::currentLocaleName(), QTimeZone::utc()));
        }
        // The copied pointer lets the formatting happen outside the lock.
        formatter = entry;
    }
    return formatter->format(calendar.wallClock(instant));
}

QByteArray encodedUtf8(const QString &text)
{
    // A lone surrogate has no UTF-8 form; writing a replacement would change the note silently.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is stepped over as a whole; otherwise its low half would be taken for a
        // lone surrogate on the next turn.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            throw QHDailyNoteError(QHDailyNoteError::Case::encodingFailed);
    }
    return text.toUtf8();
}

// The coordinator hands its error back as a value; this turns it into an exception, the way the
// other failures here are reported.
void throwIfFailed(const std::optional<QHSystemError> &coordinatorError)
{
    if (coordinatorError)
        throw *coordinatorError;
}

// Stands in for the hidden-folder reconciler: every folder of a Linux collection is local.
void ensureDirectoryExists(const QString &folder)
{
    QDir().mkpath(folder);
}

} // namespace

QString QHDailyNoteError::errorDescription() const
{
    switch (m_case) {
    case Case::collectionReadOnly:
        return QStringLiteral("This collection is read-only. Daily notes cannot be created or modified.");
    case Case::encodingFailed:
        return QStringLiteral("Could not encode daily note as UTF-8.");
    }
    return {};
}

const QList<QHDailyNoteService::DailySeed> &QHDailyNoteService::allSeeds()
{
    static const QList<DailySeed> seeds { DailySeed::blank, DailySeed::overdueTasks,
        DailySeed::overdueTasksAndActivity };
    return seeds;
}

std::optional<QHDailyNoteService::DailySeed> QHDailyNoteService::dailySeed(long long rawValue)
{
    // Checked before the cast, so a stored 3 or -1 gives none instead of a seed that the switch in
    // startingBody has no case for.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<DailySeed>(rawValue);
}

void QHDailyNoteService::setClock(Clock clock)
{
    QMutexLocker locker(&g_clockLock);
    g_clock = std::move(clock);
}

// The clock is called with the lock held, so it must not call now or setClock itself: the mutex is
// not recursive and the thread would wait for itself.
QDateTime QHDailyNoteService::now()
{
    QMutexLocker locker(&g_clockLock);
    return g_clock ? g_clock() : QDateTime::currentDateTimeUtc();
}

QString QHDailyNoteService::dailyNoteURL(const QDateTime &date, const QString &collectionRoot)
{
    return QDir(collectionRoot).filePath(QStringLiteral(".daily/") + filename(date));
}

QString QHDailyNoteService::filename(const QDateTime &date)
{
    return compactTitle(date) + QStringLiteral(".md");
}

// The user's time zone decides: 23:30 UTC on 5 January 2025 gives "20250106" in Berlin, where it
// is already past midnight.
QString QHDailyNoteService::compactTitle(const QDateTime &date)
{
    return keyOf(QHCalendar::current().day(date));
}

QString QHDailyNoteService::headingText(const QDateTime &date)
{
    return QStringLiteral("# ") + formatWallClock(QStringLiteral("EEEE d MMMM yyyy"), date, QHCalendar::current());
}

// Only right for a body that begins with this very heading and a line feed. "# Monday 6 January
// 2025" has 23 units, so the caret goes to 24.
qsizetype QHDailyNoteService::cursorAfterHeading(const QDateTime &date)
{
    return headingText(date).size() + 1;
}

// Keeps the local day and drops the time: 00:30 on 6 January in Berlin becomes 00:00 UTC on 6
// January, although that instant is still 5 January in UTC. A date without a valid day comes back
// unchanged.
QDateTime QHDailyNoteService::normalisedDailyDate(const QDateTime &date, const QHCalendar &calendar)
{
    const QDate day = calendar.day(date);
    if (!day.isValid())
        return date;
    return QDateTime(day, QTime(0, 0), QTimeZone::utc());
}

// UTC is needed here to undo normalisedDailyDate; a zone west of it would read midnight UTC as the
// day before.
QString QHDailyNoteService::dayKeyForStored(const QDateTime &stored)
{
    return keyOf(QHCalendar::utc().day(stored));
}

QString QHDailyNoteService::dayKeyForLocalDay(const QDateTime &date, const QHCalendar &calendar)
{
    return keyOf(calendar.day(date));
}

// Compares day keys and not instants, as midnight UTC and a moment of the local day are rarely the
// same instant.
bool QHDailyNoteService::storedDate(
    const QDateTime &stored, const QDateTime &matchesLocalDay, const QHCalendar &calendar)
{
    return dayKeyForStored(stored) == dayKeyForLocalDay(matchesLocalDay, calendar);
}

QDateTime QHDailyNoteService::localDay(const QDateTime &stored, const QHCalendar &calendar)
{
    const QDate day = QHCalendar::utc().day(stored);
    const QDateTime start = day.isValid() ? calendar.startOfDay(day) : QDateTime();
    // When the stored value has no valid day, or that day no valid start in the calendar, the
    // stored value is returned as it is.
    return start.isValid() ? start : stored;
}

QString QHDailyNoteService::spokenName(const QDateTime &stored, const QDateTime &now, const QHCalendar &calendar)
{
    static const std::array<std::pair<int, const char *>, 3> names { {
        { 0, "today's" },
        { -1, "yesterday's" },
        { 1, "tomorrow's" },
    } };
    const QString storedKey = dayKeyForStored(stored);
    const QDate today = calendar.day(now);
    for (const auto &[offset, word] : names) {
        // With today at 6 January 2025, a stored 5 January matches the offset -1 and gives
        // "yesterday's daily note".
        if (today.isValid() && keyOf(today.addDays(offset)) == storedKey)
            return QString::fromUtf8(word) + QStringLiteral(" daily note");
    }
    // headingText reads its date in the user's calendar, so the stored midnight UTC is first moved
    // to the local start of that day. The cut of two units drops the "# ".
    return QStringLiteral("the daily note for ") + headingText(localDay(stored, calendar)).mid(2);
}

void QHDailyNoteService::ensureCollectionWritable()
{
    if (!QHCollectionStore::shared().isActiveCollectionWritable())
        throw QHDailyNoteError(QHDailyNoteError::Case::collectionReadOnly);
}

void QHDailyNoteService::ensureCollectionWritable(const QString &path)
{
    // The note's own collection decides, as for every note file: writing into a read-only
    // collection is refused even while another collection is active, and a writable one is not
    // held back by a read-only active one.
    try {
        QHNoteFileService::ensureCollectionWritable(path);
    } catch (const QHNoteFileError &) {
        throw QHDailyNoteError(QHDailyNoteError::Case::collectionReadOnly);
    }
}

QString QHDailyNoteService::createIfNeeded(
    const QDateTime &date, const QString &collectionRoot, const std::optional<QString> &initialBody)
{
    const QString url = dailyNoteURL(date, collectionRoot);
    // exists() follows links and is false for one whose target is missing, so links are asked
    // about separately. A path already taken is returned without any write, even in a read-only
    // collection.
    if (QFileInfo::exists(url) || QFileInfo(url).isSymLink())
        return url;
    ensureCollectionWritable(url);
    // A ".daily" that is a link to a folder elsewhere is not written into.
    QHFileWrite::ensureLandsInside(url, collectionRoot);
    // Comes after both checks, so a refused call leaves no new folder behind.
    ensureDirectoryExists(QFileInfo(url).path());

    const QString body = initialBody && !initialBody->isEmpty() ? *initialBody : headingText(date) + u'\n';
    QHFileFrontMatter frontMatter;
    frontMatter.id = QUuid::createUuid();
    frontMatter.created = now();
    frontMatter.title = compactTitle(date);
    frontMatter.dailyDate = normalisedDailyDate(date, QHCalendar::current());
    // The line feed is part of the test because the caret goes behind it: for a body of the
    // heading alone it would lie one past the end.
    if (body.startsWith(headingText(date) + u'\n'))
        frontMatter.cursorIndex = cursorAfterHeading(date);
    // Encoded ahead of the coordinated write, so text that has no UTF-8 form throws before a file
    // is made.
    const QByteArray bytes = encodedUtf8(frontMatter.serialize(body, QHCollectionMode::quillhive));

    // Created under the writer's hold and without replacing: a note another writer made in the
    // meantime (this process or another of ours) is kept, and with it any text appended to it.
    throwIfFailed(QHFileCoordinator::coordinateWriting(url, [&](const QString &path) {
        if (!QFileInfo::exists(path))
            QHFileCreate::exclusively(bytes, path);
    }));
    return url;
}

// The seed matters only when the day has no note yet. The text is added to the body as updateBody
// reads it, so it also follows what another writer added after the note was made.
QString QHDailyNoteService::appendText(const QString &text, const QDateTime &date, const QString &collectionRoot,
    const std::optional<QString> &seedBody, bool separatedByBlankLine)
{
    ensureCollectionWritable(dailyNoteURL(date, collectionRoot));
    const QString url = createIfNeeded(date, collectionRoot, seedBody);
    updateBody(url, [&](const QString &body) -> std::optional<QString> {
        QString result = body;
        // "a" with the text "b" becomes "a\nb\n", or "a\n\nb\n" when a blank line is asked for; a
        // body that already ends in a line feed does not get another here.
        if (!result.endsWith(u'\n'))
            result += u'\n';
        if (separatedByBlankLine)
            result += u'\n';
        return result + text + u'\n';
    });
    return url;
}

bool QHDailyNoteService::updateBody(const QString &url, const BodyTransform &transform)
{
    ensureCollectionWritable(url);
    if (const auto collection = QHCollectionStore::shared().collectionContaining(url))
        QHFileWrite::ensureLandsInside(url, collection->path);

    // Filled inside the coordinated write and used after it, so the index is updated once the file
    // is no longer held.
    bool written = false;
    QHFileFrontMatter stamped;
    QString newBody;
    QList<QHFileFrontMatter::TaskEntry> entries;
    QHTaskCreatedDates dates;
    throwIfFailed(QHFileCoordinator::coordinateWriting(url, [&](const QString &path) {
        // Taken from the file as read and handed to the save below, which compares it to notice a
        // change made in between.
        QString digest;
        const QString text = QHNoteFileService::readNoteText(path, &digest);
        const QHFileFrontMatter::Document document = QHFileFrontMatter::parseDocument(text);
        const std::optional<QString> transformed = transform(document.body);
        if (!transformed)
            return;
        newBody = *transformed;
        entries = QHFileFrontMatter::deriveTaskEntries(newBody, document.frontMatter.taskEntries);
        stamped = document.frontMatter.stampingNewTasks(entries, now());
        // The line ends are worked out from the old file text, the content hash from the new body,
        // which is also the one the index receives.
        const QString fileText = stamped.serialize(QHKeptLines::noteBody(text, document.body, newBody),
            QHCollectionMode::quillhive, QHLineEnds::mostCommon(text), QHFileFrontMatter::computeContentHash(newBody));
        QHFileWrite::atomicallyIfUnchanged(encodedUtf8(fileText), path, digest);
        written = true;
        // Looked up in the front matter just written, not in the one that was read; a missing
        // property is passed on as none.
        const auto kept = stamped.preservedProperties.constFind(QHTaskCreatedDates::frontMatterKey());
        dates.learn(kept == stamped.preservedProperties.cend() ? std::nullopt : std::optional(kept->value),
            stamped.taskEntries);
    }));
    if (!written)
        return false;

    // A file outside every registered collection is written all the same; it has no index.
    if (const auto collection = QHCollectionStore::shared().collectionContaining(url)) {
        try {
            QHTaskCacheSync::syncTasks(stamped.id, collection->id, newBody, entries, dates);
        } catch (const QHError &error) {
            // The note is written; the collection's sync brings its task rows in step later.
            qCWarning(qhCollectionsLog) << "task rows of the daily note not updated:" << error.errorDescription();
        }
    }
    // True says that the file was written, even when the update of the task rows failed with a
    // warning.
    return true;
}
