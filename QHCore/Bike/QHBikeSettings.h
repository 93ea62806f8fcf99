#pragma once
// The badge switches of outline rows: one per attribute the program knows, one per bridged
// property and one for all others, in their groups; the switch that governs an attribute and
// whether its badge shows under a set of hidden switches; the settings key of that set, its
// default, and the notification that tells badge views to redraw after the set is saved.

#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace QHBikeSettings {

// An array of switch identifiers; an absent key means defaultHidden().
inline const QString hiddenBadgesKey = QStringLiteral("bikeHiddenBadges");
// Every badge is visible until the user hides one.
inline QSet<QString> defaultHidden()
{
    return {};
}
// The one switch of every attribute no switch of its own governs.
inline const QString otherAttributesToken = QStringLiteral("group.other");

enum class Group { bike, quillHive, other };
QString rawValue(Group group);
std::optional<Group> group(const QString &rawValue);
const QList<Group> &allGroups();
QString title(Group group);
QString footer(Group group);

struct BadgeControl {
    QString id;
    QString label;
    Group group = Group::bike;
    std::optional<QString> detail;
    friend bool operator==(const BadgeControl &, const BadgeControl &) = default;
};

// The fixed switches, one per bridged property in name order, then the one for all others.
QList<BadgeControl> badgeControls(const QList<QHPropertyDefinition> &properties);
// The same split by group, groups in order, an empty group left out.
QList<std::pair<Group, QList<BadgeControl>>> grouped(const QList<QHPropertyDefinition> &properties);
// None for a log attribute, which always shows; the name itself for the outliner's names and
// ours; "group.other" for the rest.
std::optional<QString> controlID(const QString &forAttribute);
bool isVisible(const QString &attribute, const QSet<QString> &hidden);
bool isLogAttribute(const QString &attribute);
// Offered only beside an outline folder, in the registry's default collection (the caller looks
// up the active collection; no active collection is not the default one).
bool isAvailable(bool hasBikeFolder, bool activeCollectionIsDefault);

} // namespace QHBikeSettings

// Posted with no object each time the hidden set is saved.
inline const QString qhBikeBadgeVisibilityChanged = QStringLiteral("com.quillhive.bikeBadgeVisibilityChanged");
