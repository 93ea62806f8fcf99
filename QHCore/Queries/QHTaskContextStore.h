#pragma once
// The task contexts in use across the index: how many tasks carry each one, all of them in order,
// the form a typed context is kept in, and the known ones written almost like a new one, for the
// pickers that offer known contexts and ask before a near variant splits a list in two.

#include <QMap>
#include <QString>
#include <QStringList>

class QHModelContext;

namespace QHTaskContextStore {

// Context to the number of tasks that list it; a context listed twice on one task counts twice,
// an empty entry not at all. A failed fetch gives an empty map.
QMap<QString, qint64> counts(QHModelContext &context);
// Through a fresh context on the active collection's index.
QMap<QString, qint64> counts();
// The contexts of counts(), in ascending order of their character codes.
QStringList allKnownContexts(QHModelContext &context);
QStringList allKnownContexts();

// Trimmed of white space and line breaks, spaces and tabs turned into "_", lower-cased: "Home
// Office" is kept as "home_office".
QString normalised(const QString &typed);
// The known contexts, in their order, within maxDistance edits (one Unicode scalar inserted,
// deleted or replaced) of the lower-cased context, leaving out one exactly equal to it; none for
// a context of fewer than 3 characters. The known ones are compared as they are.
QStringList nearMatches(const QString &context, const QStringList &known, int maxDistance);

} // namespace QHTaskContextStore
