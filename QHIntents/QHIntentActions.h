#pragma once
// The command line of quillhive-intents: the actions by name, their options read by their
// declarations, the entity queries (find, suggest, resolve), and the answer printed as text or JSON.

#include <QString>
#include <QStringList>

class QTextStream;

namespace QHIntentActions {

// Names of the commands this build offers, in the order the usage lists them.
QStringList names();
QString usage();
// Runs one command line (the arguments after the program's name), printing its answer; returns
// the exit status: 0 done, 1 the action failed (its sentence on standard error), 2 a usage error.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
// `shortcuts` (the ready-made phrases of the actions offered here) and `shortcut PHRASE` (runs the
// action the phrase names, with its declared defaults).
int runShortcuts(const QStringList &arguments, QTextStream &out, QTextStream &err);
// Text for a terminal: every C0 and C1 control character but the tab written as \uXXXX, so that
// nothing a note holds can drive the terminal.
QString escapedForTerminal(const QString &text);

} // namespace QHIntentActions
