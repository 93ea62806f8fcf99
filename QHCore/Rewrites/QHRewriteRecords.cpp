/*
 * Takes down what a change did to one note's properties and later undoes it key by key. record()
 * keeps the before and after values of the change's keys, and puttingBack() holds the after values
 * against the current ones to pick the keys that go back.
 */
#include "QHRewriteRecords.h"

namespace QHPropertyRewriter {

QMap<QString, QString> puttingBack(const WrittenNote &note, const QMap<QString, QString> &properties)
{
    QMap<QString, QString> result = properties;
    for (const QString &key : note.keys) {
        const auto current = properties.constFind(key);
        const auto written = note.after.constFind(key);
        const bool currentPresent = current != properties.cend();
        const bool writtenPresent = written != note.after.cend();
        // If the change turned "draft" into "done" and the key now holds "final", it is skipped;
        // if it still holds "done", "draft" comes back.
        if (currentPresent != writtenPresent || (currentPresent && *current != *written))
            continue;
        const auto before = note.before.constFind(key);
        // A key missing from before was added by the change, so undoing it means removing it.
        if (before != note.before.cend())
            result.insert(key, *before);
        else
            result.remove(key);
    }
    return result;
}

std::optional<WrittenNote> record(const QStringList &keys, const QMap<QString, QString> &before,
    const QMap<QString, QString> &after, const QUuid &id, const QString &title, const QString &url)
{
    if (before == after)
        return std::nullopt;
    WrittenNote note { id, title, url, keys, {}, {} };
    for (const QString &key : keys) {
        // contains() keeps an absent key apart from one whose value is empty.
        if (before.contains(key))
            note.before.insert(key, before.value(key));
        if (after.contains(key))
            note.after.insert(key, after.value(key));
    }
    return note;
}

} // namespace QHPropertyRewriter
