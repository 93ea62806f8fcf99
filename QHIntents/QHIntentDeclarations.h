#pragma once
// The declared parameters of the actions: their titles, descriptions, defaults, ranges, choices and
// questions. One table per action drives both the reading of its command line and its help.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct QHIntentParameter {
    enum class Kind { boolean, text, integer, choice, collection, note, task, date, dateTime };
    // As the action names it ("favouritesOnly"); the option is its words in lower case joined by
    // "-" ("--favourites-only").
    QString name;
    Kind kind = Kind::text;
    QString title;
    QString description;
    // The default in its command-line form; none: the parameter starts empty.
    std::optional<QString> defaultValue;
    std::optional<int> minimum;
    std::optional<int> maximum;
    // For a choice: the raw values, in declared order, and their titles.
    QStringList choices;
    QStringList choiceTitles;
    bool required = false;
    // Asked when a required value is missing; empty when the declaration asks nothing.
    QString question;

    QString option() const;
};

struct QHIntentDeclaration {
    QString title;
    QString description;
    QString category;
    QList<QHIntentParameter> parameters;
    // For a command named by an assistant schema: that identifier, which is its command
    // ("notes.createNote", "reminders.createReminder").
    QString schema;

    // The command: the schema, else the title's words in lower case joined by "-" ("list-notes").
    QString command() const;
    const QHIntentParameter *parameter(const QString &name) const;
};

namespace QHIntentDeclarations {
QHIntentDeclaration listNotes();
QHIntentDeclaration searchNotes();
QHIntentDeclaration getTasks();
QHIntentDeclaration overdueTasks();
QHIntentDeclaration getTasksDue();
QHIntentDeclaration todaysTasks();
QHIntentDeclaration addTask();
QHIntentDeclaration createNote();
QHIntentDeclaration appendToNote();
QHIntentDeclaration appendToDailyNote();
QHIntentDeclaration completeTask();
QHIntentDeclaration moveTask();
QHIntentDeclaration getNote();
QHIntentDeclaration openNote();
// The reminder actions: tasks as reminders, projects as lists.
QHIntentDeclaration createReminder();
QHIntentDeclaration updateReminder();
QHIntentDeclaration createList();
QList<QHIntentDeclaration> reminders();
// The assistant commands over notes, named by their schema identifiers.
QHIntentDeclaration siriCreateNote();
QHIntentDeclaration siriAppendToNote();
QHIntentDeclaration siriOpen();
QHIntentDeclaration siriSearchInApp();
// Every action this build offers, in the order the usage lists them.
QList<QHIntentDeclaration> all();
// "favouritesOnly" → "favourites-only", "List Notes" → "list-notes".
QString dashed(const QString &words);
} // namespace QHIntentDeclarations
