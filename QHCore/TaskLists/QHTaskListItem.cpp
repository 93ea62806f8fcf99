/*
 * Copies an index task and the facts of its note into a plain value and answers questions from
 * that value alone. Only fromTask reads the index; placeHeadings, words and repeatRule work from
 * the copied fields. The last two parse the text anew on each call, so they follow a changed text.
 * qHash covers the same fields as the defaulted equality.
 */
#include "QHTaskListItem.h"

#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHUnicode.h"

#include <QHashFunctions>

std::optional<QHTaskListItem> QHTaskListItem::fromTask(const QHTask &task, const QStringList &noteTags)
{
    const std::shared_ptr<QHNote> note = task.note();
    if (!note || note->isTrashedOrArchived())
        return std::nullopt;
    QHTaskListItem item;
    item.id = task.id();
    item.noteID = note->id();
    item.noteTitle = note->title();
    // The stored date is turned into a local day with the calendar current at the time of the
    // copy; the item keeps that result.
    if (const std::optional<QDateTime> stored = note->dailyDate())
        item.dailyDay = QHDailyNoteService::localDay(*stored, QHCalendar::current());
    item.noteTags = noteTags;
    item.text = task.text();
    item.statusRaw = task.statusRaw();
    item.priority = task.priority();
    item.due = task.dateDue();
    item.scheduled = task.dateScheduled();
    item.done = task.dateCompleted();
    item.project = task.project();
    item.projectIsInherited = task.projectIsInherited();
    item.contexts = task.contexts();
    item.comment = task.detail();
    item.headingPath = task.headingPath();
    item.paragraphIndex = task.paragraphIndex();
    item.noteIsFavourite = note->isFavourite();
    item.noteModified = note->modifiedDate();
    return item;
}

QStringList QHTaskListItem::placeHeadings() const
{
    if (headingPath.isEmpty())
        return {};
    // At most one heading is dropped. Case and outer white space are ignored against the title, so
    // in a note titled "plans" the path Plans, Week becomes Week.
    const QString first = QHUnicode::trimmedWhitespace(headingPath.first());
    const auto withoutFirst = [this] { return headingPath.mid(1); };
    if (first.compare(QHUnicode::trimmedWhitespace(noteTitle), Qt::CaseInsensitive) == 0)
        return withoutFirst();
    if (!dailyDay)
        return headingPath;
    // The first two characters of the heading text are left out of the comparison, which, unlike
    // the one with the title, minds case.
    if (first == QHDailyNoteService::headingText(*dailyDay).mid(2))
        return withoutFirst();
    return headingPath;
}

QString QHTaskListItem::words() const
{
    return QHTaskLists::words(text);
}

std::optional<QHTaskRepeat> QHTaskListItem::repeatRule() const
{
    return QHTaskScheduling::repeatRule(text);
}

namespace {

void combine(size_t &seed, const std::optional<QDateTime> &date)
{
    // Presence is hashed beside the value, so that no date and a date at the epoch give different
    // input. Milliseconds suit the equality of QDateTime, which compares instants.
    seed = qHashMulti(seed, date.has_value(), date ? date->toMSecsSinceEpoch() : 0);
}

void combine(size_t &seed, const std::optional<QString> &text)
{
    seed = qHashMulti(seed, text.has_value(), text ? *text : QString());
}

} // namespace

size_t qHash(const QHTaskListItem &item, size_t seed)
{
    // Equal items must hash alike, so only fields that the equality compares may be added here.
    seed = qHashMulti(seed, item.id, item.noteID, item.noteTitle);
    combine(seed, item.dailyDay);
    seed = qHashMulti(seed, item.noteTags, item.text, item.statusRaw, item.priority);
    combine(seed, item.due);
    combine(seed, item.scheduled);
    combine(seed, item.done);
    combine(seed, item.project);
    seed = qHashMulti(seed, item.projectIsInherited, item.contexts);
    combine(seed, item.comment);
    seed = qHashMulti(seed, item.headingPath, item.paragraphIndex, item.noteIsFavourite);
    combine(seed, item.noteModified);
    return seed;
}
