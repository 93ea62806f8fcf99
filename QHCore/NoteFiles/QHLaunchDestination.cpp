/*
 * Maps the launch choice to its stored text and back through one table, and resolves stored
 * settings into a choice. A stored value the table knows wins; an unknown one counts as absent, so
 * the older switch decides next.
 */
#include "QHLaunchDestination.h"

namespace {
struct Entry {
    QHLaunchDestination value;
    const char *raw;
};
constexpr Entry kTable[] = {
    { QHLaunchDestination::lastNote, "lastNote" },
    { QHLaunchDestination::notesList, "notesList" },
    { QHLaunchDestination::newNote, "newNote" },
};
} // namespace

const QList<QHLaunchDestination> &QHLaunchDestinations::allCases()
{
    static const QList<QHLaunchDestination> all { QHLaunchDestination::lastNote, QHLaunchDestination::notesList,
        QHLaunchDestination::newNote };
    return all;
}

QString QHLaunchDestinations::rawValue(QHLaunchDestination destination)
{
    for (const Entry &entry : kTable)
        if (entry.value == destination)
            return QString::fromLatin1(entry.raw);
    return {};
}

std::optional<QHLaunchDestination> QHLaunchDestinations::fromRawValue(const QString &rawValue)
{
    for (const Entry &entry : kTable)
        if (rawValue == QLatin1String(entry.raw))
            return entry.value;
    return std::nullopt;
}

QHLaunchDestination QHLaunchDestinations::resolve(
    const std::optional<QString> &storedRaw, std::optional<bool> legacyGotoLastEdited)
{
    if (storedRaw)
        if (const auto stored = fromRawValue(*storedRaw))
            return *stored;
    // An optional without a value does not equal false, so an unset switch and one set to true
    // both fall through to the last note.
    if (legacyGotoLastEdited == false)
        return QHLaunchDestination::notesList;
    return QHLaunchDestination::lastNote;
}
