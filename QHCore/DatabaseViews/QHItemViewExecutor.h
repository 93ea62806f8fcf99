#pragma once
// Runs an item view over items: keeps those its rules let through, sorts them by its sort field
// (items without a value last, either way; ties keep their order) and, when it groups, divides
// them into groups ordered by the field's offered values and then by the value order. Dates
// compare as days, priorities as integers, number properties and computed fields as numbers, the
// rest by the localized standard order. A pure function of its arguments and the moment.

#include "QHCore/DatabaseViews/QHItemView.h"

#include <QList>
#include <QString>

#include <optional>

struct QHItemGroup {
    // None for the items without a value.
    std::optional<QString> value;
    QList<QHItem> items;

    // The value, or "Unset".
    QString label() const { return value.value_or(QStringLiteral("Unset")); }

    friend bool operator==(const QHItemGroup &, const QHItemGroup &) = default;
};

struct QHItemViewResult {
    // Every item the rules let through, in sorted order.
    QList<QHItem> items;
    // None when the view does not group; else in display order, possibly empty.
    std::optional<QList<QHItemGroup>> groups;
};

namespace QHItemViewExecutor {

QHItemViewResult execute(const QHItemView &view, const QList<QHItem> &items,
    const QList<QHPropertyDefinition> &properties, const QHItemMoment &moment = QHItemMoment::current());

// Whether a is before b in the value order of the field (both present, texts).
bool valueLess(const QHItemField &field, const QString &a, const QString &b,
    const QList<QHPropertyDefinition> &properties);

} // namespace QHItemViewExecutor
