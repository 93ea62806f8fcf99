/*
 * Remembers where a note's file was put and with what modification date, so that one later change
 * report for that path can be matched to it. Both record overloads end in one shared table keyed
 * by path, and isOwnMove looks up, checks and takes out the entry. Expiry is measured on the
 * table's clock, which setClock replaces.
 */
#include "Quillhive/Launch/QHOwnFileMoves.h"

#include "QHCore/NoteFiles/QHPathRecords.h"
#include "QHCore/NoteFormat/QHFileDates.h"

namespace {

struct Entry {
    QUuid noteID;
    std::optional<QDateTime> modified;
    QDateTime expires;
};

constexpr qint64 lifetimeSeconds = 600;
constexpr qint64 sweepIntervalMs = 30 * 1000;
constexpr qint64 dateToleranceMs = 1000;

QHPathRecords<Entry> &records()
{
    static QHPathRecords<Entry> instance;
    return instance;
}

} // namespace

void QHOwnFileMoves::record(const QString &destination, const QUuid &noteID)
{
    record(destination, noteID, qhContentModificationDate(destination));
}

void QHOwnFileMoves::record(const QString &destination, const QUuid &noteID, const std::optional<QDateTime> &modified)
{
    QHPathRecords<Entry> &r = records();
    r.entries.insert(r.key(destination), Entry { noteID, modified, r.now().addSecs(lifetimeSeconds) });
}

bool QHOwnFileMoves::isOwnMove(const QString &fileURL, const QUuid &noteID, const std::optional<QDateTime> &modified)
{
    QHPathRecords<Entry> &r = records();
    const QDateTime current = r.now();
    r.sweep(current, sweepIntervalMs, [&](const Entry &entry) { return entry.expires > current; });
    const auto it = r.entries.find(r.key(fileURL));
    // Expiry is checked here again, so an entry still in the table after the sweep does not count
    // once expired.
    if (it == r.entries.end() || it->noteID != noteID || !(it->expires > current))
        return false;
    // Copied first, because erasing invalidates the iterator.
    const Entry entry = *it;
    r.entries.erase(it);
    if (!entry.modified)
        return true;
    if (!modified || !modified->isValid())
        return false;
    // A gap of 1000 ms either way still matches, 1001 ms does not.
    return qAbs(entry.modified->msecsTo(*modified)) <= dateToleranceMs;
}

void QHOwnFileMoves::setClock(Clock clock)
{
    records().clock = std::move(clock);
}

void QHOwnFileMoves::reset()
{
    records().clear();
}
