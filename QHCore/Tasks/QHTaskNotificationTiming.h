#pragma once
// When a due-task notification fires, and the two settings keys the notification scheduler reads
// on every reconciliation (the settings window writes them through the editor settings).

#include <QString>

#include <array>
#include <optional>

enum class QHTaskNotificationTiming { morningOf = 0, afternoonOf = 1, eveningOf = 2, dayBefore = 3 };

namespace QHTaskNotificationTimings {

inline constexpr std::array<QHTaskNotificationTiming, 4> allCases { QHTaskNotificationTiming::morningOf,
    QHTaskNotificationTiming::afternoonOf, QHTaskNotificationTiming::eveningOf, QHTaskNotificationTiming::dayBefore };

// Exactly 0 to 3; none for any other raw value.
inline std::optional<QHTaskNotificationTiming> fromRawValue(long long rawValue)
{
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<QHTaskNotificationTiming>(rawValue);
}

QString displayName(QHTaskNotificationTiming timing);

} // namespace QHTaskNotificationTimings

namespace QHNotificationSettingsKeys {

// Bool: due-task notifications on or off; absent reads as off.
inline const QString enabled = QStringLiteral("taskNotificationsEnabled");
// Integer raw value of QHTaskNotificationTiming; absent or out of range reads as morningOf.
inline const QString timing = QStringLiteral("taskNotificationTiming");

} // namespace QHNotificationSettingsKeys
