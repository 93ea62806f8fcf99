/*
 * Answers questions about widget families from one table, looked up by family through rowOf or by
 * command-line name in fromName. A new family needs a row here besides its enumerator, or it
 * passes for medium.
 */
#include "QHWidgetFamily.h"

#include <array>

namespace {

struct FamilyRow {
    QHWidgetFamily family;
    const char *name;
    const char *words;
    QSize size;
};

const std::array<FamilyRow, 5> kFamilies { {
    { QHWidgetFamily::small, "small", "small", { 170, 170 } },
    { QHWidgetFamily::medium, "medium", "medium", { 364, 170 } },
    { QHWidgetFamily::large, "large", "large", { 364, 382 } },
    { QHWidgetFamily::extraLarge, "extra-large", "extra large", { 764, 382 } },
    { QHWidgetFamily::extraLargePortrait, "extra-large-portrait", "extra large portrait", { 382, 764 } },
} };

const FamilyRow &rowOf(QHWidgetFamily family)
{
    for (const FamilyRow &row : kFamilies) {
        if (row.family == family)
            return row;
    }
    // Index 1 is the medium row, so moving rows changes this fallback.
    return kFamilies[1];
}

} // namespace

QString QHWidgetFamilies::name(QHWidgetFamily family)
{
    return QString::fromLatin1(rowOf(family).name);
}

std::optional<QHWidgetFamily> QHWidgetFamilies::fromName(const QString &name)
{
    // The comparison is exact and case-sensitive: "Large" or "extra large" finds nothing,
    // "extra-large" does.
    for (const FamilyRow &row : kFamilies) {
        if (name == QLatin1String(row.name))
            return row.family;
    }
    return std::nullopt;
}

QString QHWidgetFamilies::words(QHWidgetFamily family)
{
    return QString::fromLatin1(rowOf(family).words);
}

QSize QHWidgetFamilies::size(QHWidgetFamily family)
{
    return rowOf(family).size;
}
