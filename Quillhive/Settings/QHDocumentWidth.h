#pragma once
// The width of the editor's text column, stored by the settings as its integer raw value, and the
// inset on each side of the text that a width gives in a view of some width.

#include <QFont>

#include <array>
#include <optional>

enum class QHDocumentWidth { full = 0, wide = 1, medium = 2, narrow = 3 };

namespace QHDocumentWidths {

inline constexpr std::array<QHDocumentWidth, 4> allCases { QHDocumentWidth::full, QHDocumentWidth::wide,
    QHDocumentWidth::medium, QHDocumentWidth::narrow };

// Exactly 0 to 3; none for any other raw value.
inline std::optional<QHDocumentWidth> fromRawValue(long long rawValue)
{
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<QHDocumentWidth>(rawValue);
}

// 120, 95 or 75; none for the full width, which keeps a fixed inset.
std::optional<int> charactersPerLine(QHDocumentWidth width);

// The smallest inset, and the whole inset of the full width.
inline constexpr double minimumInset = 8;

// The inset for each side: half of what the view has beyond a line of the width's characters in
// the font (measured on a sample line), never below the minimum.
double horizontalInset(QHDocumentWidth width, const QFont &font, double availableWidth);

} // namespace QHDocumentWidths
