#pragma once
// The two privacy switches of search: whether notes reach the desktop's search and assistant, and
// whether writer comments are kept out of text handed to the system. The editor settings write
// them under these keys and announce a change of the first with the notification below; here
// they are only read, afresh on every read, from the settings store in use.

#include <QString>

class QHUserDefaults;

namespace QHSearchPrivacy {

inline const QString showInSpotlightAndSiriKey = QStringLiteral("showInSpotlightAndSiri");
inline const QString keepCommentsPrivateKey = QStringLiteral("keepCommentsPrivate");

// The store the switches are read from: the user's settings until another is set (the intents
// process sets the shared one once, at its start, before anything reads them).
QHUserDefaults &defaults();
// Null puts the user's settings back.
void setDefaults(QHUserDefaults *store);

// A stored Boolean, else on: a missing key or a value of another type reads as on.
bool showInSpotlightAndSiri();
bool keepCommentsPrivate();

// The text as the system may see it: without its writer comments while they are kept private.
QString textForSystem(const QString &text);

} // namespace QHSearchPrivacy

// Posted with no object after the user changes whether notes reach the system's search.
inline const QString qhShowInSpotlightAndSiriChanged = QStringLiteral("QHShowInSpotlightAndSiriChanged");
