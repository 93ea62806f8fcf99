#pragma once
// The badge switches of outline rows: the settings key of the set of hidden switches, its
// default, and the notification that tells badge views to redraw after the set is saved.

#include <QSet>
#include <QString>

namespace QHBikeSettings {

// An array of switch identifiers; an absent key means defaultHidden().
inline const QString hiddenBadgesKey = QStringLiteral("bikeHiddenBadges");
// Every badge is visible until the user hides one.
inline QSet<QString> defaultHidden()
{
    return {};
}

} // namespace QHBikeSettings

// Posted with no object each time the hidden set is saved.
inline const QString qhBikeBadgeVisibilityChanged = QStringLiteral("com.quillhive.bikeBadgeVisibilityChanged");
