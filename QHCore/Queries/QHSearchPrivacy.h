#pragma once
// The two privacy switches of search: whether notes reach the desktop's search and assistant, and
// whether writer comments are kept out of text handed to the system. The editor settings write
// them under these keys and announce a change of the first with the notification below.

#include <QString>

namespace QHSearchPrivacy {

inline const QString showInSpotlightAndSiriKey = QStringLiteral("showInSpotlightAndSiri");
inline const QString keepCommentsPrivateKey = QStringLiteral("keepCommentsPrivate");

} // namespace QHSearchPrivacy

// Posted with no object after the user changes whether notes reach the system's search.
inline const QString qhShowInSpotlightAndSiriChanged = QStringLiteral("QHShowInSpotlightAndSiriChanged");
