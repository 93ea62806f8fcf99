/*
 * Reads and writes the user's names for saved versions as one settings object, looked up by a key
 * of file path and whole seconds. Lookups and changes read the stored object afresh through
 * storedNames and keep no copy between calls. setName reads the object, changes one entry and
 * writes the whole back.
 */
#include "QHSnapshotNames.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QJsonObject>

namespace {

// The stored names; an empty object when there are none or any value is not a text.
QJsonObject storedNames(const QHUserDefaults &defaults)
{
    const std::optional<QJsonValue> value = defaults.object(QHSnapshotNames::defaultsKey);
    if (!value || !value->isObject())
        return {};
    const QJsonObject names = value->toObject();
    // One value that is not a text makes the whole object count as empty, not just that entry.
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (!it->isString())
            return {};
    }
    return names;
}

} // namespace

QHSnapshotNames &QHSnapshotNames::shared()
{
    static QHSnapshotNames store(QHUserDefaults::standard());
    return store;
}

QHSnapshotNames::QHSnapshotNames(QHUserDefaults &defaults)
    : m_defaults(defaults)
{
}

QString QHSnapshotNames::key(const QString &fileURL, const QDateTime &modified)
{
    // Division truncates toward zero, as the key wants for dates before 1970.
    const qint64 seconds = modified.toMSecsSinceEpoch() / 1000;
    // 1700000000999 ms gives 1700000000, and -1500 ms gives -1, not -2.
    return fileURL + QStringLiteral("::") + QString::number(seconds);
}

std::optional<QString> QHSnapshotNames::name(const QString &fileURL, const QDateTime &modified) const
{
    const QJsonObject names = storedNames(m_defaults);
    const auto found = names.constFind(key(fileURL, modified));
    if (found == names.constEnd())
        return std::nullopt;
    return found->toString();
}

QMap<qint64, QString> QHSnapshotNames::names(const QString &fileURL) const
{
    QMap<qint64, QString> found;
    const QJsonObject stored = storedNames(m_defaults);
    const QString prefix = fileURL + QStringLiteral("::");
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        bool isNumber = false;
        // The rest must be a number as a whole. For file "a", the key "a::b::5" of a file "a::b"
        // passes the prefix test but leaves "b::5" and is skipped.
        const qint64 seconds = it.key().mid(prefix.size()).toLongLong(&isNumber);
        if (isNumber && !it->toString().isEmpty())
            found.insert(seconds, it->toString());
    }
    return found;
}

void QHSnapshotNames::setName(const std::optional<QString> &name, const QString &fileURL, const QDateTime &modified)
{
    QJsonObject names = storedNames(m_defaults);
    const QString entry = key(fileURL, modified);
    if (name && !name->isEmpty())
        names.insert(entry, *name);
    else
        names.remove(entry);
    m_defaults.setObject(defaultsKey, names);
}
