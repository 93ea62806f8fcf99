#pragma once
// How often the scheduled export of collections runs, stored by the settings as its raw value.

#include <array>
#include <optional>

enum class QHExportFrequency { daily = 0, weekly = 1, onQuit = 2 };

namespace QHExportFrequencies {

inline constexpr std::array<QHExportFrequency, 3> allCases { QHExportFrequency::daily, QHExportFrequency::weekly,
    QHExportFrequency::onQuit };

// Exactly 0 to 2; none for any other raw value.
inline std::optional<QHExportFrequency> fromRawValue(long long rawValue)
{
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<QHExportFrequency>(rawValue);
}

} // namespace QHExportFrequencies
