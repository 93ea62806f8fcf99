/*
 * Holds a fixed table of spoken phrases and finds the command line that a text stands for.
 * commandFor walks the table in order, puts the application's name into each phrase, folds phrase
 * and text to the same case and spacing, and takes the first fit. A phrase without the window
 * placeholder must equal the whole text. One with it is compared by the parts around the
 * placeholder, and the words between them are looked up among the names of the due windows.
 */
#include "QHShortcutsProvider.h"

#include "QHIntents/QHTaskValues.h"

namespace {

// Replaced before the phrase is folded and with case counting, so the table must spell it exactly
// like this.
const QString kApplication = QStringLiteral("${applicationName}");
const QString kWindow = QStringLiteral("${window}");

// Lower case, runs of white space as one space, trimmed.
QString folded(const QString &text)
{
    return text.simplified().toLower();
}

} // namespace

// The order of entries matters. "Quillhive tasks due today" equals a phrase of the first entry and
// also fits around the placeholder in "tasks due ${window}" further down; the first fit wins, so
// it runs todays-tasks.
QList<QHAppShortcut> QHShortcutsProvider::appShortcuts()
{
    return {
        { QStringLiteral("todays-tasks"),
            { "${applicationName} today's tasks", "${applicationName} tasks due today", "${applicationName} what's due today",
                "Open ${applicationName} today's tasks", "Show ${applicationName} tasks for today" },
            QStringLiteral("Today's Tasks"), QStringLiteral("checklist") },
        { QStringLiteral("overdue-tasks"),
            { "${applicationName} overdue", "${applicationName} overdue tasks", "${applicationName} what's overdue",
                "Open ${applicationName} overdue tasks", "Show ${applicationName} overdue tasks" },
            QStringLiteral("Overdue Tasks"), QStringLiteral("exclamationmark.circle") },
        { QStringLiteral("get-tasks-due"),
            { "${applicationName} tasks due ${window}", "What's due ${window} in ${applicationName}",
                "Show ${applicationName} tasks due ${window}", "${applicationName} what's due ${window}" },
            QStringLiteral("Tasks Due"), QStringLiteral("calendar") },
        { QStringLiteral("add-task"),
            { "${applicationName} add a task", "Add a task in ${applicationName}", "Add a ${applicationName} task",
                "New ${applicationName} task" },
            QStringLiteral("Add Task"), QStringLiteral("plus.circle") },
        { QStringLiteral("complete-task"),
            { "${applicationName} complete a task", "Complete a task in ${applicationName}",
                "Mark a ${applicationName} task done", "${applicationName} mark a task done" },
            QStringLiteral("Complete Task"), QStringLiteral("checkmark.circle") },
        { QStringLiteral("create-note"),
            { "${applicationName} new note", "${applicationName} create note", "New ${applicationName} note",
                "Create a ${applicationName} note", "Start a ${applicationName} note" },
            QStringLiteral("Create Note"), QStringLiteral("square.and.pencil") },
        { QStringLiteral("search-notes"),
            { "${applicationName} search", "${applicationName} find notes", "Search ${applicationName}",
                "Search ${applicationName} notes", "Find a note in ${applicationName}" },
            QStringLiteral("Search Notes"), QStringLiteral("magnifyingglass") },
    };
}

QString QHShortcutsProvider::spoken(const QString &phrase)
{
    return QString(phrase).replace(kApplication, QStringLiteral("Quillhive"));
}

std::optional<QStringList> QHShortcutsProvider::commandFor(const QString &text)
{
    const QString said = folded(text);
    for (const QHAppShortcut &shortcut : appShortcuts()) {
        for (const QString &phrase : shortcut.phrases) {
            const QString form = folded(spoken(phrase));
            // The phrase is already in lower case here, so the placeholder is lowered too before
            // it is looked for.
            const qsizetype at = form.indexOf(kWindow.toLower());
            if (at < 0) {
                if (form == said)
                    return QStringList { shortcut.command };
                continue;
            }
            // "What's due ${window} in ${applicationName}" splits into "what's due " (11
            // characters) and " in quillhive" (13). The text "what's due tomorrow in quillhive"
            // has 32, which leaves the 8 of "tomorrow" as the window's name.
            const QString before = form.left(at);
            const QString after = form.mid(at + kWindow.size());
            // The length test keeps the two parts from sharing characters. "what's due in
            // quillhive" starts and ends rightly but has 23 characters where 24 are needed,
            // because one space serves both parts. Without the test, mid would get a length of -1
            // and return the whole rest of the text.
            if (!said.startsWith(before) || !said.endsWith(after) || said.size() < before.size() + after.size())
                continue;
            const QString named = said.mid(before.size(), said.size() - before.size() - after.size()).trimmed();
            for (const QHDueWindowOption::Case window : QHDueWindowOption::allCases()) {
                QStringList names = QHDueWindowOption::synonyms(window);
                // Title and raw value count as names beside the synonyms. Whichever one was said,
                // the command line gets the raw value. A name that no window has does not end the
                // search; the next phrase is tried.
                names << QHDueWindowOption::title(window) << QHDueWindowOption::rawValue(window);
                for (const QString &name : names) {
                    if (folded(name) == named)
                        return QStringList { shortcut.command, QStringLiteral("--window"), QHDueWindowOption::rawValue(window) };
                }
            }
        }
    }
    return std::nullopt;
}
