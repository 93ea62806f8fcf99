/*
 * Gathers from the index what mentions one project and turns it into rows and short texts for
 * display. collectGroups makes two passes, over the tags and over the tasks, and both feed one
 * record per note, so a note found either way becomes a single group. items flattens those groups
 * into rows and subtitle counts them, neither reading the index again. The texts about dates take
 * the moment and the calendar as arguments, so "overdue", "today" and "this year" are judged in
 * that calendar's days.
 */
#include "QHProjectReferences.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHUnicode.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace QHProjectReferences {

const QString noReferencesMessage = QStringLiteral("No references — safe to delete.");

namespace {

// The note's values as they were when it was first met, so that the groups can be built after both
// passes without going back to the model objects.
struct NoteRecord {
    QString title;
    QDateTime modified;
    std::optional<QString> fileURL;
};

// Adds a plain "s" unless the count is exactly 1: "0 notes", "1 note", "2 notes". The noun must be
// one whose plural is formed that way.
QString counted(int count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// A task that is done or otherwise closed is never overdue, however old its date, and neither is
// one without a date.
bool TaskRef::isOverdue(const QDateTime &now, const QHCalendar &calendar) const
{
    return isOpen() && due && QHTaskDue::isOverdue(*due, now, calendar);
}

QString TaskRef::shownText() const
{
    return QHUnicode::leftGraphemes(text, shownTextLimit);
}

// A missing or empty name matches nothing. The slash is part of the prefix test, so that with
// sub-projects "Work" matches "work/Client" but not "Workshop".
bool matches(const std::optional<QString> &name, const QString &project, bool includeSubtree)
{
    if (!name || name->isEmpty())
        return false;
    const QString fold = name->toLower();
    const QString projectFold = project.toLower();
    return fold == projectFold || (includeSubtree && fold.startsWith(projectFold + u'/'));
}

// Works in three steps: notes by tag, tasks by project name, then one group per recorded note. A
// tagged note without matching tasks still gets a group, and so does a note that only has matching
// tasks; hasBodyTag tells the two apart.
QList<NoteGroup> collectGroups(
    QHModelContext &context, const QString &project, bool includeSubtree, const QHProjectTermsSnapshot &terms)
{
    QSet<QUuid> tagged;
    QHash<QUuid, NoteRecord> records;
    QList<QUuid> order;
    // Both passes call this. The first call for a note fixes its values and its place in the
    // order, and later ones change nothing, so a note with two matching tags and five tasks is
    // listed once.
    const auto record = [&](const QHNote &note) {
        if (records.contains(note.id()))
            return;
        records.insert(note.id(), { note.title(), note.modifiedDate(), note.fileURL() });
        order.append(note.id());
    };
    try {
        for (const auto &tag : context.fetch<QHTag>()) {
            if (!matches(terms.projectName(tag->text()), project, includeSubtree))
                continue;
            // Only trashed notes are left out here, while the task pass also leaves out archived
            // ones. An archived note that carries the tag is therefore listed, but without its
            // tasks.
            for (const auto &note : tag->notes()) {
                if (!note || note->isTrashed())
                    continue;
                tagged.insert(note->id());
                record(*note);
            }
        }
    } catch (const std::exception &) {
        // The tasks below still count.
    }
    QHash<QUuid, QList<TaskRef>> tasks;
    try {
        // Only the tasks of the names that match: the distinct names first, then their rows and
        // their notes in one go each.
        QVariantList names;
        // The match ignores case and can include sub-projects, so it is made here on the distinct
        // names, and the stored spellings that pass are then used for the exact lookup of the
        // rows.
        for (const QStringList &row : context.query(QStringLiteral(
                 "SELECT DISTINCT \"project\" FROM tasks WHERE \"project\" IS NOT NULL AND \"project\" <> ''"))) {
            if (matches(row.value(0), project, includeSubtree))
                names.append(row.value(0));
        }
        // Keeps the list of values in one query bounded. With 1200 names the loop asks for 500,
        // 500 and 200, as mid() returns a shorter list at the end; with no names it does not run.
        constexpr qsizetype chunk = 500;
        for (qsizetype from = 0; from < names.size(); from += chunk) {
            QHFetchDescriptor<QHTask> descriptor;
            descriptor.predicate = QHPredicate::in(QStringLiteral("project"), names.mid(from, chunk));
            const QList<std::shared_ptr<QHTask>> rows = context.fetch(descriptor);
            // Loads the notes of the whole batch together, so that task->note() in the loop below
            // does not have to fetch them one at a time.
            context.prefetch(rows, QStringLiteral("note"));
            for (const auto &task : rows) {
                if (!matches(task->project(), project, includeSubtree))
                    continue;
                const auto note = task->note();
                if (!note || note->isTrashedOrArchived())
                    continue;
                record(*note);
                TaskRef ref;
                ref.id = task->id();
                ref.noteID = note->id();
                ref.noteTitle = note->title();
                ref.noteURL = note->fileURL();
                ref.text = task->text();
                ref.statusRaw = int(task->statusRaw());
                ref.priority = int(task->priority());
                ref.due = task->dateDue();
                ref.paragraphIndex = task->paragraphIndex();
                ref.projectIsInherited = task->projectIsInherited();
                ref.project = task->project().value_or(QString());
                tasks[note->id()].append(ref);
            }
        }
    } catch (const std::exception &) {
        // A read that broke off would show some tasks of a note as if they were all, so the part
        // already gathered is dropped.
        tasks.clear();
    }
    QList<NoteGroup> groups;
    for (const QUuid &id : std::as_const(order)) {
        const NoteRecord &note = records[id];
        NoteGroup group;
        group.tasks = tasks.value(id);
        // Puts the tasks in the order they have in the note. The sort is stable, so tasks with the
        // same paragraph index stay in the order they were read.
        std::stable_sort(group.tasks.begin(), group.tasks.end(),
            [](const TaskRef &a, const TaskRef &b) { return a.paragraphIndex < b.paragraphIndex; });
        // "Untitled" is filled in before the groups are sorted, so a note without a title takes
        // its place among equal dates under that word. The tasks keep the title as indexed.
        group.note = { id, note.title.isEmpty() ? QStringLiteral("Untitled") : note.title, note.modified, note.fileURL,
            tagged.contains(id), int(group.tasks.size()) };
        groups.append(group);
    }
    // Newest first; equal dates by title, then by id, so the list keeps its order between reloads.
    std::sort(groups.begin(), groups.end(), [](const NoteGroup &a, const NoteGroup &b) {
        if (a.note.modified != b.note.modified)
            return a.note.modified > b.note.modified;
        if (const int titles = a.note.title.compare(b.note.title); titles != 0)
            return titles < 0;
        return a.note.id.toString() < b.note.id.toString();
    });
    return groups;
}

// The order of the rows carries the structure: a note row is followed by its tasks, and a task row
// by its comments, then its draft. collectGroups leaves the comments empty, so comment rows appear
// only for tasks whose comments were filled in before this call.
QList<Item> items(bool projectShown, const QList<NoteGroup> &groups, const std::optional<QUuid> &draftCommentTaskID)
{
    QList<Item> rows;
    if (!projectShown)
        return rows;
    if (groups.isEmpty()) {
        rows.append(Message { noReferencesMessage });
        return rows;
    }
    for (const NoteGroup &group : groups) {
        rows.append(group.note);
        for (const TaskRef &task : group.tasks) {
            rows.append(task);
            // Counts the comments within their task from 0. With two comments they get 0 and 1,
            // and the draft gets 2, the place after the last one.
            int offset = 0;
            for (const QString &comment : task.comments)
                rows.append(CommentRef { task.id, task.noteURL, task.paragraphIndex, offset++, comment, false });
            // An empty optional equals no id, so without an open draft this adds no row.
            if (draftCommentTaskID == task.id)
                rows.append(CommentRef { task.id, task.noteURL, task.paragraphIndex, offset, QString(), true });
        }
    }
    return rows;
}

// Notes are counted only when they carry the tag, so a group that is there for its tasks alone
// adds to the tasks but not to the notes. Overdue tasks are open ones and count in both numbers.
// Notes and tasks are shown even at zero; "open" and "overdue" are left out then.
QString subtitle(const QList<NoteGroup> &groups, bool isArchived, const QDateTime &now, const QHCalendar &calendar)
{
    int notes = 0;
    int tasks = 0;
    int open = 0;
    int overdue = 0;
    for (const NoteGroup &group : groups) {
        notes += group.note.hasBodyTag ? 1 : 0;
        for (const TaskRef &task : group.tasks) {
            ++tasks;
            open += task.isOpen() ? 1 : 0;
            overdue += task.isOverdue(now, calendar) ? 1 : 0;
        }
    }
    QStringList parts { counted(notes, QStringLiteral("note")), counted(tasks, QStringLiteral("task")) };
    if (open > 0)
        parts.append(QString::number(open) + QStringLiteral(" open"));
    if (overdue > 0)
        parts.append(QString::number(overdue) + QStringLiteral(" overdue"));
    if (isArchived)
        parts.append(QStringLiteral("archived"));
    return parts.join(QStringLiteral(" · "));
}

// The cases are tried in order, and overdue comes first because a task can be overdue on its own
// due day. A closed task with a past date falls through to the last case and shows the plain date.
std::optional<DueWords> dueWords(
    const TaskRef &task, const QDateTime &now, const QHCalendar &calendar, const QString &locale)
{
    if (!task.due)
        return std::nullopt;
    const QDate dueDay = calendar.day(*task.due);
    const QDate today = calendar.day(now);
    if (task.isOverdue(now, calendar)) {
        // Whole calendar days, at least 1. Due on 3 May and seen on 6 May gives "Overdue 3d"; a
        // time that passed earlier today gives 0 days and shows as "Overdue 1d".
        const qint64 days = dueDay.daysTo(today);
        return DueWords { QStringLiteral("Overdue %1d").arg(days < 2 ? 1 : days), DueWords::Tone::overdue };
    }
    if (dueDay == today)
        return DueWords { QStringLiteral("Today"), DueWords::Tone::today };
    if (dueDay == today.addDays(1))
        return DueWords { QStringLiteral("Tomorrow"), DueWords::Tone::tomorrow };
    return DueWords { QHDateFormatter::withPattern(QStringLiteral("d MMM"), locale, calendar.timeZone()).format(*task.due),
        DueWords::Tone::later };
}

QString noteDate(const QDateTime &modified, const QDateTime &now, const QHCalendar &calendar, const QString &locale)
{
    // Both years are taken from the calendar's days and the text is formatted in the same time
    // zone, so around New Year the choice of pattern agrees with the day shown.
    const bool thisYear = calendar.day(modified).year() == calendar.day(now).year();
    return QHDateFormatter::withPattern(thisYear ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"), locale,
        calendar.timeZone())
        .format(modified);
}

QString priorityWord(int priority)
{
    switch (priority) {
    case 1:
        return QStringLiteral("Low");
    case 2:
        return QStringLiteral("Med");
    case 3:
        return QStringLiteral("High");
    default:
        return {};
    }
}

} // namespace QHProjectReferences
