#pragma once
// What refers to one project, for the project manager's detail pane: the notes that carry its tag
// and the tasks that name it, grouped by note (newest first, ties by title, then note id), the
// flat rows of notes, tasks, comments and the empty message, and the summary line. The gathering
// reads the index: call it off the main thread, on a context of its own.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Properties/QHProjectTerms.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

class QHModelContext;

namespace QHProjectReferences {

inline constexpr qsizetype shownTextLimit = 200;
extern const QString noReferencesMessage;

struct NoteRef {
    QUuid id;
    // "Untitled" when the index has none.
    QString title;
    QDateTime modified;
    std::optional<QString> fileURL;
    bool hasBodyTag = false;
    int taskCount = 0;
};

struct TaskRef {
    QUuid id;
    QUuid noteID;
    // As indexed, possibly empty.
    QString noteTitle;
    std::optional<QString> noteURL;
    // The whole text: an edit starts from it and writes it.
    QString text;
    int statusRaw = 0;
    int priority = 0;
    std::optional<QDateTime> due;
    qint64 paragraphIndex = 0;
    QStringList comments;
    bool projectIsInherited = false;
    QString project;

    bool isOpen() const { return statusRaw == 0 || statusRaw == 1; }
    bool isOverdue(const QDateTime &now, const QHCalendar &calendar) const;
    // The first 200 characters (grapheme clusters) the row shows.
    QString shownText() const;
};

struct CommentRef {
    QUuid taskID;
    std::optional<QString> noteURL;
    qint64 fallbackParagraphIndex = 0;
    int offset = 0;
    QString text;
    bool isDraft = false;
};

struct NoteGroup {
    NoteRef note;
    QList<TaskRef> tasks;
};

struct Message {
    QString text;
};
using Item = std::variant<NoteRef, TaskRef, CommentRef, Message>;

// Whether the name counts for the project: the same lower-cased, or below it with sub-projects.
bool matches(const std::optional<QString> &name, const QString &project, bool includeSubtree);

// The notes and tasks that refer to the project; a failed read gives fewer (or none).
QList<NoteGroup> collectGroups(
    QHModelContext &context, const QString &project, bool includeSubtree, const QHProjectTermsSnapshot &terms);

// The rows: none without a project, the message when nothing refers to it, else each note, its
// tasks, their comments and the open draft comment row.
QList<Item> items(bool projectShown, const QList<NoteGroup> &groups, const std::optional<QUuid> &draftCommentTaskID);

// "3 notes · 12 tasks · 5 open · 1 overdue", then "archived" for an archived project.
QString subtitle(const QList<NoteGroup> &groups, bool isArchived, const QDateTime &now, const QHCalendar &calendar);

// What a task row says of its due date, and in which tone: none without a date.
struct DueWords {
    enum class Tone { overdue, today, tomorrow, later };
    QString text;
    Tone tone = Tone::later;
};
std::optional<DueWords> dueWords(
    const TaskRef &task, const QDateTime &now, const QHCalendar &calendar, const QString &locale);
// A note header's date: "d MMM" within the current year, else "d MMM yyyy".
QString noteDate(const QDateTime &modified, const QDateTime &now, const QHCalendar &calendar, const QString &locale);
// "Low", "Med" or "High" for priorities 1 to 3, else nothing.
QString priorityWord(int priority);

} // namespace QHProjectReferences
