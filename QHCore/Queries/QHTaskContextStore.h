#pragma once
// The task contexts in use across the index: how many tasks carry each one, and all of them in
// order, for the pickers that offer known contexts.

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

} // namespace QHTaskContextStore
