/*
 * Builds the list of badge switches and decides, for an attribute on a row, which switch governs
 * it. badgeControls() joins a fixed list, the properties that have an attribute name and one
 * catch-all, and grouped() splits the result for display. On the reading side isVisible() asks
 * controlID() for the governing identifier and looks it up in the caller's hidden set. The two
 * sides meet only through these identifiers, so an id given to a switch must equal what
 * controlID() returns for its attribute.
 */
#include "QHBikeSettings.h"

#include "QHBikeAttributeName.h"
#include "QHBikePropertyBridge.h"

#include <algorithm>

namespace QHBikeSettings {

QString rawValue(Group group)
{
    switch (group) {
    case Group::bike:
        return QStringLiteral("bike");
    case Group::quillHive:
        return QStringLiteral("quillHive");
    case Group::other:
        return QStringLiteral("other");
    }
    return {};
}

std::optional<Group> group(const QString &rawValue)
{
    for (const Group g : allGroups()) {
        // The parameter hides the function of the same name, hence the qualified call. The match
        // is exact: "bike" is found, the title "Bike" is not.
        if (QHBikeSettings::rawValue(g) == rawValue)
            return g;
    }
    return std::nullopt;
}

const QList<Group> &allGroups()
{
    // group() and grouped() both walk this list, so a group left out of it could be neither read
    // back nor shown.
    static const QList<Group> groups { Group::bike, Group::quillHive, Group::other };
    return groups;
}

QString title(Group group)
{
    switch (group) {
    case Group::bike:
        return QStringLiteral("Bike");
    case Group::quillHive:
        return QStringLiteral("Quillhive");
    case Group::other:
        return QStringLiteral("Other");
    }
    return {};
}

QString footer(Group group)
{
    switch (group) {
    case Group::bike:
        return QStringLiteral("Bike's own attributes. Bike has its own badge settings too \u2014 Quillhive cannot "
                              "read them, so a badge hidden here may still show in Bike.");
    case Group::quillHive:
        return QStringLiteral("Attributes Quillhive puts on a row. Bike DISCOVERS these in an open document and "
                              "lists them in its own Attributes panel as \"In open document\", with its badge "
                              "switched ON \u2014 so hiding one here hides it in Quillhive only, and Bike may still "
                              "show it.");
    case Group::other:
        return QStringLiteral("Anything written by another tool, or by a newer Bike than this build knows. All or "
                              "nothing: these are declared nowhere, so they cannot be listed individually.");
    }
    return {};
}

QList<BadgeControl> badgeControls(const QList<QHPropertyDefinition> &properties)
{
    QList<BadgeControl> controls {
        { QHBikeAttributeName::due, QStringLiteral("Due"), Group::bike, std::nullopt },
        { QHBikeAttributeName::estimate, QStringLiteral("Estimate"), Group::bike, std::nullopt },
        { QHBikeAttributeName::flagged, QStringLiteral("Flagged"), Group::bike, std::nullopt },
        { QHBikeAttributeName::priority, QStringLiteral("Priority"), Group::bike, std::nullopt },
        { QHBikeAttributeName::status, QStringLiteral("Status"), Group::bike, std::nullopt },
        { QHBikeAttributeName::quillHiveDone, QStringLiteral("Completion date"), Group::quillHive,
            QStringLiteral("Written by Quillhive when you complete a task \u2014 Bike 297 and later record no date of "
                           "their own. Also shows a date from Bike 2.96 and earlier.") },
    };
    QList<QHPropertyDefinition> sorted = properties;
    // Plain string order, which is case-sensitive: "Zeta" comes before "alpha". The sort works on
    // a copy because the caller's list is const.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QHPropertyDefinition &a, const QHPropertyDefinition &b) { return a.name < b.name; });
    for (const QHPropertyDefinition &definition : sorted) {
        // A property whose name gives no attribute gets no switch. As quillHiveDone is reserved,
        // no property can produce a second switch with the id of "Completion date".
        if (const std::optional<QString> name = QHBikePropertyBridge::attributeName(definition.name))
            controls.append({ *name, definition.name, Group::quillHive, std::nullopt });
    }
    controls.append({ otherAttributesToken, QStringLiteral("Show other attributes"), Group::other, std::nullopt });
    return controls;
}

QList<std::pair<Group, QList<BadgeControl>>> grouped(const QList<QHPropertyDefinition> &properties)
{
    const QList<BadgeControl> controls = badgeControls(properties);
    QList<std::pair<Group, QList<BadgeControl>>> groups;
    for (const Group g : allGroups()) {
        QList<BadgeControl> members;
        std::copy_if(controls.cbegin(), controls.cend(), std::back_inserter(members),
            [g](const BadgeControl &control) { return control.group == g; });
        // The fixed switches and the catch-all already give each group a member, so this test
        // matters only if that list changes.
        if (!members.isEmpty())
            groups.append({ g, members });
    }
    return groups;
}

bool isLogAttribute(const QString &attribute)
{
    return attribute.startsWith(QHBikeAttributeName::logPrefix);
}

std::optional<QString> controlID(const QString &forAttribute)
{
    // Must come before the owned names, because bikeOwned() includes logDate and would otherwise
    // hand a log attribute an identifier that can be hidden.
    if (isLogAttribute(forAttribute))
        return std::nullopt;
    // A data-qh- name counts as owned even when no current property maps to it, so hiding
    // "group.other" leaves it visible. The name is returned as written, and the hidden set must
    // hold the same spelling.
    if (QHBikePropertyBridge::isQuillhiveOwned(forAttribute) || QHBikeAttributeName::bikeOwned().contains(forAttribute))
        return forAttribute;
    return otherAttributesToken;
}

bool isVisible(const QString &attribute, const QSet<QString> &hidden)
{
    const std::optional<QString> id = controlID(attribute);
    // No identifier means visible, whatever the set holds. With only "group.other" hidden,
    // data-foo disappears while data-qh-sprint stays.
    return !id || !hidden.contains(*id);
}

bool isAvailable(bool hasBikeFolder, bool activeCollectionIsDefault)
{
    return hasBikeFolder && activeCollectionIsDefault;
}

} // namespace QHBikeSettings
