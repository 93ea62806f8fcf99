/*
 * Remembers the day each task of a note was created and stores those days as one front matter
 * value of KEY:day pairs joined by commas. Learning fills two sets of keys, those with a day and
 * those known to have none; stamping then gives today to tasks in neither. Learning therefore has
 * to come before stamping, or old tasks without a day would be dated today. Writing and caching go
 * through the current task entries, so remembered days of absent tasks stay in memory only.
 */
#include "QHTaskCreatedDates.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHPlatform/QHUnicode.h"

namespace {

QStringView trimmedSpaces(QStringView text)
{
    const auto isSpace = [](QChar c) { return QHUnicode::isWhitespace(c.unicode()); };
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

// Splits at the first colon only, so "1a2b3c4d: day:more" gives the key "1A2B3C4D" and the day
// "day:more", and the extra part survives being written back. Pieces without a colon, key or day
// are skipped.
QList<std::pair<QString, QString>> parsePairs(const std::optional<QString> &value)
{
    QList<std::pair<QString, QString>> pairs;
    if (!value || value->isEmpty())
        return pairs;
    for (QStringView rawPiece : QStringView(*value).split(u',', Qt::SkipEmptyParts)) {
        const QStringView piece = trimmedSpaces(rawPiece);
        const qsizetype colon = piece.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = trimmedSpaces(piece.first(colon)).toString().toUpper();
        const QStringView day = trimmedSpaces(piece.sliced(colon + 1));
        if (!key.isEmpty() && !day.isEmpty())
            pairs.append({ key, day.toString() });
    }
    return pairs;
}

// Keys that two entries with different task ids share: neither of their days can be told apart.
QSet<QString> collidingKeys(const QList<QHTaskCreatedDates::TaskEntry> &entries)
{
    QHash<QString, QUuid> owner;
    QSet<QString> colliding;
    for (const auto &entry : entries) {
        const QString key = QHTaskCreatedDates::key(entry.id);
        const auto found = owner.constFind(key);
        // The same id appearing twice is not a collision; only a different id with the same eight
        // digits is.
        if (found == owner.cend())
            owner.insert(key, entry.id);
        else if (*found != entry.id)
            colliding.insert(key);
    }
    return colliding;
}

QList<QUuid> idsOf(const QList<QHTaskCreatedDates::TaskEntry> &entries)
{
    QList<QUuid> ids;
    ids.reserve(entries.size());
    for (const auto &entry : entries)
        ids.append(entry.id);
    return ids;
}

std::optional<QString> storedValue(const QMap<QString, QHTaskCreatedDates::PreservedProperty> &kept)
{
    const auto found = kept.constFind(QHTaskCreatedDates::frontMatterKey());
    if (found == kept.cend())
        return std::nullopt;
    return found->value;
}

} // namespace

QString QHTaskCreatedDates::frontMatterKey()
{
    return QStringLiteral("qh-task-dates");
}

QString QHTaskCreatedDates::key(const QUuid &taskId)
{
    // The first group of the canonical text: the first four bytes in upper-case hexadecimal.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString key(8, Qt::Uninitialized);
    // Takes four bits at a time from the top: for data1 0x1A2B3C4D the shift of 28 gives "1" and
    // the last shift, 0, gives "D".
    for (int i = 0; i < 8; ++i)
        key[i] = QChar(digits[(taskId.data1 >> (28 - 4 * i)) & 0xF]);
    return key;
}

QHTaskCreatedDates::QHTaskCreatedDates(const std::optional<QString> &value, const QList<TaskEntry> &entries)
{
    learn(value, entries);
}

void QHTaskCreatedDates::learn(const std::optional<QString> &value, const QList<TaskEntry> &entries)
{
    // Stored days replace remembered ones, and of two pairs with the same key the later wins. This
    // runs before the loop below so that only tasks still lacking a day are marked undated.
    for (const auto &[key, day] : parsePairs(value))
        values.insert(key, day);
    for (const auto &entry : entries) {
        const QString entryKey = key(entry.id);
        if (!values.contains(entryKey))
            undated.insert(entryKey);
    }
}

bool QHTaskCreatedDates::stampNew(const QList<TaskEntry> &entries, const QDateTime &today)
{
    std::optional<QString> day;
    bool stamped = false;
    for (const auto &entry : entries) {
        const QString entryKey = key(entry.id);
        // An undated task was there before without a day, so it must not pass for new. A task that
        // was removed and comes back still has its remembered day.
        if (values.contains(entryKey) || undated.contains(entryKey))
            continue;
        // Formatted once, at the first new task, so all tasks stamped in this call share one day.
        if (!day)
            day = QHDateOnly::localString(today);
        values.insert(entryKey, *day);
        stamped = true;
    }
    return stamped;
}

// Pairs follow the order of the entries, one for each key. Colliding keys are left out, as one
// pair could not say which task it dates; without any pair the result is none, not an empty text.
std::optional<QString> QHTaskCreatedDates::value(const QList<TaskEntry> &entries) const
{
    const QSet<QString> colliding = collidingKeys(entries);
    QSet<QString> written;
    QStringList pairs;
    for (const auto &entry : entries) {
        const QString entryKey = key(entry.id);
        if (colliding.contains(entryKey) || written.contains(entryKey))
            continue;
        const auto day = values.constFind(entryKey);
        if (day == values.cend())
            continue;
        pairs.append(entryKey + u':' + *day);
        written.insert(entryKey);
    }
    if (pairs.isEmpty())
        return std::nullopt;
    return pairs.join(u',');
}

// Takes over the other object's knowledge of this task, including the lack of a day: marking it
// undated keeps stampNew from giving it today.
void QHTaskCreatedDates::carry(const QUuid &taskId, const QHTaskCreatedDates &other)
{
    const QString taskKey = key(taskId);
    const auto day = other.values.constFind(taskKey);
    if (day != other.values.cend()) {
        values.insert(taskKey, *day);
        undated.remove(taskKey);
    } else {
        values.remove(taskKey);
        undated.insert(taskKey);
    }
}

// The stored value belongs to the document's tasks, so those are learned with it. The current
// tasks are then learned without a value, which marks the ones still lacking a day as undated
// instead of new.
void QHTaskCreatedDates::learnLoaded(
    const QList<TaskEntry> &current, const QList<TaskEntry> &document, const QMap<QString, PreservedProperty> &kept)
{
    learn(storedValue(kept), document);
    learn(std::nullopt, current);
}

void QHTaskCreatedDates::adopt(const QList<TaskEntry> &entries, QList<TaskEntry> &replacing,
    QMap<QString, PreservedProperty> &kept, bool loaded, const QDateTime &today)
{
    if (loaded)
        learnLoaded(entries, replacing, kept);
    const std::optional<QString> stored = storedValue(kept);
    const QList<QUuid> documentIDs = idsOf(replacing);
    bool learned = false;
    // A difference from what was last handed over means the value or the tasks were changed
    // elsewhere, so they are learned before anything is stamped.
    if (stored != lastHandedValue || documentIDs != lastHandedIDs) {
        learn(stored, replacing);
        learned = true;
    }
    const QList<QUuid> newIDs = idsOf(entries);
    // With the same tasks in the same order and nothing learned, the kept properties are left
    // untouched.
    if (newIDs != documentIDs || learned) {
        stampNew(entries, today);
        kept = QHFileFrontMatter::keeping(value(entries), kept);
    }
    replacing = entries;
    // Read back from the kept properties rather than from value, so the next call compares with
    // what they really hold.
    lastHandedValue = storedValue(kept);
    lastHandedIDs = newIDs;
}

QMap<QString, QHTaskCreatedDates::PreservedProperty> QHTaskCreatedDates::keptForNewNote(
    const QList<TaskEntry> &entries, const QDateTime &today)
{
    // Nothing has been learned by this fresh object, so every task of the new note gets today.
    QHTaskCreatedDates dates;
    dates.stampNew(entries, today);
    return QHFileFrontMatter::keeping(dates.value(entries), {});
}

std::optional<QDateTime> QHTaskCreatedDates::noteDay(
    const QDateTime &created, const std::optional<QDateTime> &dailyDate)
{
    if (dailyDate) {
        // A daily note stores its day as midnight UTC; the day it stands for begins at local midnight.
        const QDateTime local = QHCalendar::current().startOfDay(QHCalendar::utc().day(*dailyDate));
        return local.isValid() ? local : *dailyDate;
    }
    // Going through the day's text drops the time of day, leaving the local calendar day.
    return QHDateOnly::localDate(QHDateOnly::localString(created));
}

QHTaskCreatedDates::CacheDays QHTaskCreatedDates::cacheDays(
    const QList<TaskEntry> &entries, const std::optional<QDateTime> &noteDay) const
{
    const QSet<QString> colliding = collidingKeys(entries);
    CacheDays cache;
    cache.noteDay = noteDay;
    for (const auto &entry : entries) {
        const QString entryKey = key(entry.id);
        if (colliding.contains(entryKey) || cache.days.contains(entryKey))
            continue;
        const auto text = values.constFind(entryKey);
        if (text == values.cend())
            continue;
        // A day written by a later version may carry more after a colon; the date comes first.
        const QStringList runs = text->split(u':', Qt::SkipEmptyParts);
        if (runs.isEmpty())
            continue;
        // A day that does not parse is left out, so the task falls back to the note's day like an
        // undated one.
        if (const auto day = QHDateOnly::localDate(runs.first()))
            cache.days.insert(entryKey, *day);
    }
    return cache;
}

// The flag is true when the day is borrowed from the note rather than recorded for the task. Tasks
// with colliding keys end up there too, as cacheDays leaves them out.
QHTaskCreatedDates::CacheDays::Created QHTaskCreatedDates::CacheDays::created(const QUuid &taskId) const
{
    const auto day = days.constFind(QHTaskCreatedDates::key(taskId));
    if (day != days.cend())
        return { *day, false };
    if (noteDay)
        return { noteDay, true };
    return { std::nullopt, false };
}
