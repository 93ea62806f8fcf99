#pragma once
// What the application shows at launch, read from its stored raw value or, for settings written
// before the choice existed, from the older "reopen the last edited note" switch.

#include <QList>
#include <QString>

#include <optional>

enum class QHLaunchDestination { lastNote, notesList, newNote };

namespace QHLaunchDestinations {
const QList<QHLaunchDestination> &allCases();
QString rawValue(QHLaunchDestination destination);
// Exactly one of the three raw values (case-sensitive); none otherwise.
std::optional<QHLaunchDestination> fromRawValue(const QString &rawValue);
QHLaunchDestination resolve(const std::optional<QString> &storedRaw, std::optional<bool> legacyGotoLastEdited);
} // namespace QHLaunchDestinations
