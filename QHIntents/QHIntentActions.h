#pragma once
// The actions that quillhive-intents runs, by name, and the usage text that lists them.

#include <QString>
#include <QStringList>

namespace QHIntentActions {

// Names of the actions this build offers, in the order the usage lists them.
QStringList names();
QString usage();

} // namespace QHIntentActions
