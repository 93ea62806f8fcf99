/*
 * Holds the waiting renames as an ordered list that is read from the settings once, in the
 * constructor, and written back whole after a change. Adding merges into the path's existing entry
 * and clearing drops the entry, both by standardised path. There is no lock, so all calls belong
 * on one thread.
 */
#include "QHBikePendingRenames.h"

#include "QHBikeTaskScanner.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

QHBikePendingRenames &QHBikePendingRenames::shared()
{
    static QHBikePendingRenames queue(QHUserDefaults::standard());
    return queue;
}

QHBikePendingRenames::QHBikePendingRenames(QHUserDefaults &defaults)
    : m_defaults(defaults)
{
    const std::optional<QJsonValue> stored = defaults.object(defaultsKey);
    if (!stored || !stored->isArray())
        return;
    // Filled apart from the member and assigned only at the end, so one bad element leaves the
    // queue empty and not half loaded.
    QList<Entry> entries;
    for (const QJsonValue &value : stored->toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue path = object.value(QStringLiteral("path"));
        const QJsonValue renames = object.value(QStringLiteral("renames"));
        if (!value.isObject() || !path.isString() || !renames.isArray())
            return;
        Entry entry { path.toString(), {} };
        for (const QJsonValue &rename : renames.toArray()) {
            const std::optional<QHBikeAttributeRename::Rename> read = QHBikeAttributeRename::Rename::fromJson(rename);
            if (!read)
                return;
            entry.renames.append(*read);
        }
        entries.append(entry);
    }
    m_entries = entries;
}

QHash<QString, QList<QHBikeAttributeRename::Rename>> QHBikePendingRenames::all() const
{
    QHash<QString, QList<QHBikeAttributeRename::Rename>> map;
    for (const Entry &entry : m_entries) {
        // add() keeps one entry per path, but a stored array may hold two.
        if (!map.contains(entry.path))
            map.insert(entry.path, entry.renames);
    }
    return map;
}

void QHBikePendingRenames::add(const QHBikeAttributeRename::Rename &rename, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    for (const QString &given : paths) {
        const QString path = QHBikeTaskScanner::standardisedPath(given);
        const auto found
            = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.path == path; });
        if (found != m_entries.end())
            found->renames.append(rename);
        else
            m_entries.append({ path, { rename } });
    }
    // One write for the whole list of paths.
    save();
}

void QHBikePendingRenames::clear(const QStringList &paths)
{
    QSet<QString> standardised;
    for (const QString &path : paths)
        standardised.insert(QHBikeTaskScanner::standardisedPath(path));
    // Removes each entry with a matching path, including repeats that came from the settings.
    if (m_entries.removeIf([&](const Entry &entry) { return standardised.contains(entry.path); }) > 0)
        save();
}

void QHBikePendingRenames::save()
{
    // An empty queue is stored as a missing key, which the constructor also reads as empty.
    if (m_entries.isEmpty()) {
        m_defaults.removeObject(defaultsKey);
        return;
    }
    QJsonArray entries;
    for (const Entry &entry : std::as_const(m_entries)) {
        QJsonArray renames;
        for (const QHBikeAttributeRename::Rename &rename : entry.renames)
            renames.append(rename.toJson());
        entries.append(QJsonObject { { QStringLiteral("path"), entry.path }, { QStringLiteral("renames"), renames } });
    }
    m_defaults.setObject(defaultsKey, entries);
}
