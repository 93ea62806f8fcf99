#pragma once
// A new task as the user wrote it (its words, a comment, days, priority, project and repeat) made
// into the text of a task line and its comment lines, and added to the end of a day's daily note.

#include "QHCore/Tasks/QHTaskRepeat.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace QHTaskQuickAdd {

struct Fields {
    QString words;
    // Possibly of several lines, each nested by its leading tabs (or four spaces a level).
    std::optional<QString> comment;
    std::optional<QDateTime> planned;
    std::optional<QDateTime> due;
    // 1 low, 2 medium, 3 high; any other value is no priority.
    int priority = 0;
    std::optional<QString> project;
    // Written only with a planned day.
    std::optional<QHTaskRepeat> repeatRule;

    friend bool operator==(const Fields &, const Fields &) = default;
};

struct Outcome {
    enum class Kind { added, stopped, nothingToAdd };
    Kind kind = Kind::nothingToAdd;
    // For added: the note file's path; for stopped: the sentence to show.
    QString value;

    static Outcome added(const QString &path) { return { Kind::added, path }; }
    static Outcome stopped(const QString &sentence) { return { Kind::stopped, sentence }; }
    static Outcome nothingToAdd() { return {}; }
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// The task line, then "\n" and its comment lines when it has any; none when the words are blank.
// The planned day is brought back to the due day when it lies after it.
std::optional<QString> text(const Fields &fields, const QString &projectKeyword);

inline const QString stillSavingSentence = QStringLiteral("Today's daily note is still saving. Try again in a moment.");
inline const QString readOnlySentence = QStringLiteral("This collection is read-only, so the task can't be added.");

// Adds the text at the very end of the day's daily note in the collection's folder, after a line
// break when the note does not end with one, and ends it with one. A missing daily note is made
// first, seeded as the user chose (its generated sections read from the index of the collection
// that holds the folder). The edit holds the daily note's turn and counts as a pending note change
// like every task edit. Main thread; done runs there, in a later turn.
void addToDailyNote(const Fields &fields, const QDateTime &day, const QString &collectionRoot,
    const QString &projectKeyword, const QString &blankSuffix, std::function<void(const Outcome &)> done);

} // namespace QHTaskQuickAdd
