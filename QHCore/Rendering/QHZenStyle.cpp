/*
 * Reads the zen intensity from the user defaults and uses it as the index into small alpha tables,
 * where a higher intensity means a fainter mark. Every getter reads the setting anew, so a change
 * shows at the next call.
 */
#include "QHZenStyle.h"

#include "QHPlatform/QHUserDefaults.h"

#include <algorithm>
#include <array>

namespace {

const QString kIntensityKey = QStringLiteral("zenIntensity");

// Indexed by intensity.
constexpr std::array<qreal, 3> kDelimiterAlpha { 0.45, 0.3, 0.18 };
constexpr std::array<qreal, 3> kURLAlpha { 0.6, 0.5, 0.4 };
constexpr std::array<qreal, 3> kAffordanceAlpha { 0.7, 0.6, 0.5 };

} // namespace

int QHZenStyle::intensity()
{
    const QHUserDefaults &defaults = QHUserDefaults::standard();
    if (!defaults.object(kIntensityKey))
        return 1;
    // The clamp keeps the value a valid index for the three-entry tables.
    return static_cast<int>(std::clamp<qint64>(defaults.integerForKey(kIntensityKey), 0, 2));
}

qreal QHZenStyle::delimiterAlpha()
{
    return kDelimiterAlpha[size_t(intensity())];
}

qreal QHZenStyle::urlAlpha()
{
    return kURLAlpha[size_t(intensity())];
}

qreal QHZenStyle::affordanceAlpha()
{
    return kAffordanceAlpha[size_t(intensity())];
}

qreal QHZenStyle::linkAlpha()
{
    return affordanceAlpha();
}

QString QHZenStyle::tagFillCSS()
{
    // Gives "rgba(142, 142, 147, 0.2)" with the present alpha.
    return QStringLiteral("rgba(142, 142, 147, ") + QString::number(tagFillAlpha) + u')';
}
