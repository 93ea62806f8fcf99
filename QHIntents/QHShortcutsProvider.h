#pragma once
// The ready-made shortcuts: each names an action, the phrases that run it, a short title and a
// symbol. `quillhive-intents shortcut "…"` runs the one whose phrase the text is.

#include <QString>
#include <QStringList>

#include <optional>

struct QHAppShortcut {
    // The action's command ("todays-tasks").
    QString command;
    // With "${applicationName}" and, for Tasks Due, "${window}" standing for their values.
    QStringList phrases;
    QString shortTitle;
    QString systemImageName;
};

namespace QHShortcutsProvider {
// The seven shortcuts, made anew on every call.
QList<QHAppShortcut> appShortcuts();
// A phrase with the application's name put in.
QString spoken(const QString &phrase);
// The command line a spoken text runs: the shortcut's command and, for a phrase naming the
// window, "--window" and its raw value; none when no phrase reads so (case and spacing aside).
std::optional<QStringList> commandFor(const QString &text);
} // namespace QHShortcutsProvider
