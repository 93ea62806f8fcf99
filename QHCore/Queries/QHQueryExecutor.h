#pragma once
// Decides which index notes a saved query selects: the test of one rule against a note or a task,
// the task group that one task must pass as a whole, and a whole query over a list of notes. It
// keeps no state and excludes no note by itself: which notes to hand in (trashed or not, archived
// or not) is the caller's choice. Calls run on the thread that owns the notes' index context.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Queries/QHSavedQuery.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QHModelContext;
class QHNote;
class QHTask;

class QHQueryExecutor {
public:
    // The moment and calendar that date rules are measured from.
    struct Moment {
        QDateTime now;
        QHCalendar calendar;

        // Now, in the user's calendar at the time of the call.
        static Moment current();
    };

    // The text is the prefix (ignoring case) or lies below it in the "/" hierarchy; the prefix is
    // trimmed of tabs and spaces, the text is not. A missing or empty text, or an empty prefix,
    // is under nothing.
    static bool projectIsUnder(const std::optional<QString> &text, const QString &prefix);
    // A size text ("2k", "1.5 MB", "3 m", "10") in bytes; a text that is no size is 0 bytes.
    static qint64 parseSizeBytes(const QString &text);
    // The start of the local day a "yyyy-MM-dd" value names, and of the day after; none for a
    // value that names no day.
    static std::optional<QDateTime> ruleDayStart(const QString &value);
    static std::optional<QDateTime> ruleDayEnd(const QString &value);

    // Every field and operator pair that has no meaning for a note never holds.
    static bool matchesNoteRule(const QHQueryRule &rule, const QHNote &note);
    static bool matchesNoteRule(const QHQueryRule &rule, const QHNote &note, const Moment &moment);
    // A rule on the scheduled date of one task.
    static bool matchesScheduledRule(
        const QHQueryRule &rule, const QHTask &task, const QDateTime &now, const QHCalendar &calendar);
    // A rule on a field that is not a task field never holds.
    static bool matchesTaskRule(const QHQueryRule &rule, const QHTask &task);
    static bool matchesTaskRule(const QHQueryRule &rule, const QHTask &task, const Moment &moment);
    // Some task of the note meets every rule of the group; no group, or an empty one, passes.
    static bool matchesTaskGroup(const std::optional<QHTaskRuleGroup> &group, const QHNote &note);

    static bool matches(const QHNote &note, const QHSavedQuery &query);
    static bool matches(const QHNote &note, const QHSavedQuery &query, const Moment &moment);
    // The selected notes, in the order given.
    static QList<std::shared_ptr<QHNote>> execute(
        const QHSavedQuery &query, const QList<std::shared_ptr<QHNote>> &notes);
    static QList<std::shared_ptr<QHNote>> execute(
        const QHSavedQuery &query, const QList<std::shared_ptr<QHNote>> &notes, const Moment &moment);

    // How many notes of the index the query selects: the trashed notes when it targets them, the
    // others otherwise. A fetch that fails counts no notes. Runs on the context's thread.
    static qint64 countMatchingNotes(const QHSavedQuery &query, QHModelContext &context);
};
