// The fields a view over items offers its editors, and the names of the outlines among the items.

#include "QHCore/DatabaseViews/QHItemField.h"

#include "QHCore/Bike/QHBikeAttributeName.h"
#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHPlatform/QHNameOrder.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace {

using B = QHItemField::BuiltIn;

QList<QHItemField> builtIns(std::initializer_list<B> fields)
{
    QList<QHItemField> list;
    for (B field : fields)
        list.append(QHItemField(QHItemField::Case { field }));
    return list;
}

// The sort is stable, so names the collator ranks as equal keep the order in which they came.
void sortNames(QStringList &names)
{
    const QCollator collator = QHNameOrder::localizedStandard();
    std::stable_sort(
        names.begin(), names.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

} // namespace

// Builds the groups in the order they are shown. The names already offered are gathered on the
// way, so that the attributes found on the items don't repeat them, and the computed presets come
// last because they need the date fields of every group before them.
QList<QHItemFieldGroup> QHItemField::availableGroups(
    const QList<QHItem> &items, const QList<QHPropertyDefinition> &properties)
{
    QList<QHItemFieldGroup> groups {
        { QStringLiteral("The row"), builtIns({ B::text, B::isTask, B::isLogEntry, B::source, B::context }) },
        { QStringLiteral("Bike"), builtIns({ B::status, B::due, B::priority, B::estimate, B::flagged }) },
    };
    QHItemFieldGroup ours { QStringLiteral("Quillhive"), builtIns({ B::doneDate }) };
    QStringList columnable;
    // Two definitions that share a name give one column.
    for (const QHPropertyDefinition &definition : properties) {
        if (QHBikePropertyBridge::isColumnable(definition) && !columnable.contains(definition.name))
            columnable.append(definition.name);
    }
    sortNames(columnable);
    // Attribute names in this set stay out of the found group. It grows by the attribute each
    // listed property maps to, so one value isn't offered both as a property and as an attribute.
    QSet<QString> excluded = QHBikeAttributeName::bikeOwned();
    excluded.insert(QHBikeAttributeName::quillHiveDone);
    for (const QString &name : std::as_const(columnable)) {
        ours.fields.append(property(name));
        if (const auto attribute = QHBikePropertyBridge::attributeName(name))
            excluded.insert(*attribute);
    }
    // Has to follow all the insertions: a name in the automatic metadata is offered when found,
    // even if it was put in the set above.
    excluded.subtract(QHBikeAttributeName::automaticMetadata());
    groups.append(ours);

    QSet<QString> seen;
    QStringList found;
    for (const QHItem &item : items) {
        for (auto it = item.attributes.cbegin(); it != item.attributes.cend(); ++it) {
            if (!excluded.contains(it.key()) && !seen.contains(it.key())) {
                seen.insert(it.key());
                found.append(it.key());
            }
        }
    }
    // This group is left out when nothing was found, while the computed group is always appended.
    if (!found.isEmpty()) {
        sortNames(found);
        QHItemFieldGroup attributes { QStringLiteral("Found in your outlines"), {} };
        for (const QString &name : std::as_const(found))
            attributes.fields.append(attribute(name));
        groups.append(attributes);
    }

    QList<QHItemField> dateFields;
    // Runs before the computed group is appended, so presets build on row, outline and property
    // dates and not on one another. The shape decides what is a date, so a property counts by its
    // definition.
    for (const QHItemFieldGroup &group : std::as_const(groups)) {
        for (const QHItemField &field : group.fields) {
            if (field.shape(properties).kind == QHItemFieldShape::Kind::date)
                dateFields.append(field);
        }
    }
    QHItemFieldGroup computed { QStringLiteral("Computed"), {} };
    for (const QHItemComputed &preset : QHItemComputed::presets(dateFields))
        computed.fields.append(QHItemField(Case { preset }));
    groups.append(computed);
    return groups;
}

QStringList QHItemField::outlineNames(const QList<QHItem> &items)
{
    QSet<QString> seen;
    QStringList names;
    for (const QHItem &item : items) {
        // Items that aren't outline rows, such as note tasks, give no name.
        if (!item.source.asBikeRow())
            continue;
        // A label wins whenever it is set, even an empty one; the file name stands in only when
        // there is none. Outlines that share a label become one entry.
        const QString name = item.outlineLabel ? *item.outlineLabel : item.source.outlineFileName();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    sortNames(names);
    return names;
}
