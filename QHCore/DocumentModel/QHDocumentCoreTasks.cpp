// Task checkboxes and status: the checkbox character carries the status, a done task of a
// collection note carries its done day at the end of its line, and completing a repeating task
// closes its rule and writes its next occurrence below it.

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Tasks/QHTaskLine.h"
#include "QHCore/Tasks/QHTaskRepeat.h"
#include "QHCore/Tasks/QHTaskScheduling.h"

#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <limits>

namespace {

// The switch names each status, so the last return serves only a value outside the enumeration.
QChar checkboxOf(TaskStatus status)
{
    switch (status) {
    case TaskStatus::notStarted:
        return u' ';
    case TaskStatus::inProgress:
        return u'/';
    case TaskStatus::done:
        return u'x';
    case TaskStatus::cancelled:
        return u'-';
    }
    return u' ';
}

// The first done stamp of a line, as a range in it.
std::optional<QHRange> doneStamp(const QString &line)
{
    // The leading space belongs to the match, so taking the stamp out leaves no stray space
    // behind. Only the shape is tested: digits that make no real day match too.
    static const QHRegex stamp(QStringLiteral(" done:\\d{4}-\\d{2}-\\d{2}"));
    const auto match = stamp.firstMatch(line);
    if (!match)
        return std::nullopt;
    return match->range();
}

// The length of the line without its terminator: a stamp never goes between "\r" and "\n".
qsizetype contentLength(const QString &line)
{
    // Cuts at most one "\n" and then at most one "\r": "ab\r\n" gives 2, and so do "ab\n" and
    // "ab\r".
    qsizetype length = line.size();
    if (length > 0 && line.at(length - 1) == u'\n')
        --length;
    if (length > 0 && line.at(length - 1) == u'\r')
        --length;
    return length;
}

using TextEdit = QHDocumentCore::TextEdit;

// Moves a selection across one edit: a removal pulls what lay after it back and what lay inside
// it to its start; an insertion pushes only what lies after it, so a caret at the insertion
// point stays in front of the inserted text.
QHRange adjustSelection(QHRange selection, const std::optional<TextEdit> &edit, qsizetype limit)
{
    // Removing 16 characters at 10 gives a removedEnd of 26: a caret at 30 goes to 14, one at 20
    // goes to 10, and one at 5 stays.
    qsizetype start = selection.location;
    qsizetype end = selection.location + selection.length;
    if (edit) {
        const qsizetype at = edit->location;
        const qsizetype delta = edit->delta;
        if (delta < 0) {
            const qsizetype removedEnd = at - delta;
            start = start < removedEnd ? std::min(start, at) : start + delta;
            end = end < removedEnd ? std::min(end, at) : end + delta;
        } else {
            // Both comparisons are strict. With an insertion at 10, a selection from 5 to 10 does
            // not grow, while one from 5 to 12 takes in the new text.
            if (at < start)
                start += delta;
            if (at < end)
                end += delta;
        }
    }
    // Only the start is held to the limit. A caller that passes no real limit has to fit the
    // result to the text itself.
    start = std::clamp<qsizetype>(start, 0, std::max<qsizetype>(limit, 0));
    return { start, end < start ? 0 : end - start };
}

} // namespace

// An empty result means that the row is not a task; callers use this as their test for one.
std::optional<TaskStatus> QHDocumentCore::taskStatus(const ParagraphType &type)
{
    switch (type.kind) {
    case ParagraphType::Case::task:
        return TaskStatus::notStarted;
    case ParagraphType::Case::inProgressTask:
        return TaskStatus::inProgress;
    case ParagraphType::Case::doneTask:
        return TaskStatus::done;
    case ParagraphType::Case::cancelledTask:
        return TaskStatus::cancelled;
    default:
        return std::nullopt;
    }
}

// A clock that has been set takes the place of the system time, which is otherwise read in UTC.
QDateTime QHDocumentCore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// Finds the character between the brackets as a position in the whole text. In "\t- [x] a" the
// indent is 1, so the space, "[" and "]" are looked for at 2, 3 and 5, and the box is at 4 from
// the start of the row. The bullet itself is not looked at.
std::optional<qsizetype> QHDocumentCore::checkboxLocation(const Paragraph &row, const QString &line) const
{
    if (!row.type.isTaskState())
        return std::nullopt;
    // The row's own indentation, not its depth: spaces make a level per four, and counting levels
    // would land on the bracket of a line indented with spaces.
    const qsizetype indent = QHTaskLine::indentLength(line);
    if (line.size() < indent + 5 || line.at(indent + 1) != u' ' || line.at(indent + 2) != u'['
        || line.at(indent + 4) != u']')
        return std::nullopt;
    const qsizetype location = row.range.location + indent + 3;
    if (location >= text().length())
        return std::nullopt;
    return location;
}

// Carries out one status change. The new checkbox is as long as the old one, so offsets found in
// the line, which was read before any edit, still fit when the stamp is added or removed. Callers
// open the undo group around this call, which makes all its edits one undo step.
QHDocumentCore::TaskEdits QHDocumentCore::applyTaskStep(
    qsizetype index, const QString &line, qsizetype checkboxAt, const TaskStep &step)
{
    TaskEdits edits;
    const QUuid id = m_paragraphs.at(index).id;
    const qsizetype lineStart = m_paragraphs.at(index).range.location;
    replaceTextRegisteringUndo({ checkboxAt, 1 }, QString(step.checkbox));
    if (step.becomesDone) {
        // With this capability the done day is reported to the callback and not written into the
        // line.
        if (m_capabilities.autoDoneTimestamp) {
            if (m_onDoneDateChanged)
                m_onDoneDateChanged(id, QHDateOnly::localString(now()));
        } else if (!doneStamp(line)) {
            const QString stamp = QStringLiteral(" done:") + QHDateOnly::localString(now());
            // The stamp goes in front of the line break. A line that already has a stamp keeps it
            // and gets no second one.
            const qsizetype at = lineStart + contentLength(line);
            replaceTextRegisteringUndo({ at, 0 }, stamp);
            edits.stamp = TextEdit { at, stamp.size() };
        }
    }
    if (step.stopsBeingDone) {
        if (m_capabilities.autoDoneTimestamp && m_onDoneDateChanged)
            m_onDoneDateChanged(id, std::nullopt);
        // A line can hold a stamp even where the day is kept outside the text. Cycling leaves such
        // a stamp alone; setting a status takes it out, through unstampsAlways.
        if (!m_capabilities.autoDoneTimestamp || step.unstampsAlways) {
            if (const std::optional<QHRange> stamp = doneStamp(line)) {
                replaceTextRegisteringUndo({ lineStart + stamp->location, stamp->length }, QString());
                edits.stamp = TextEdit { lineStart + stamp->location, -stamp->length };
            }
        }
    }
    // Comes last, because it reads the row again after the checkbox and stamp edits, and its
    // positions are those of the text as it then stands.
    if (step.advancesRepeat)
        edits.repeat = advanceRepeatingTask(index, now());
    return edits;
}

// The text edits may have changed the number of rows, so the index is tested again. A row that is
// open now loses the strikethrough of a closed one; the callback is told of the change in either
// case.
void QHDocumentCore::finishTaskChange(qsizetype index, const QUuid &id)
{
    if (index < m_paragraphs.size()) {
        const Paragraph &row = m_paragraphs.at(index);
        if (row.type == ParagraphType::task() || row.type == ParagraphType::inProgressTask()) {
            text().removeAttribute(QStringLiteral("NSStrikethrough"), row.range);
            text().removeAttribute(QStringLiteral("NSStrikethroughColor"), row.range);
        }
    }
    if (m_onTaskDiscreteChange)
        m_onTaskDiscreteChange(id);
}

// Moves the task at a text position one status on and returns the row's ID. It returns nothing,
// and edits nothing, when the position has no row, the row is no task or its checkbox cannot be
// found.
std::optional<QUuid> QHDocumentCore::cycleTaskCheckbox(qsizetype at)
{
    const std::optional<qsizetype> found = findParagraphIndex({ at, 0 });
    if (!found)
        return std::nullopt;
    const qsizetype index = *found;
    // A copy, since the edits below can change the list and the ID is still needed after them.
    const Paragraph row = m_paragraphs.at(index);
    const std::optional<TaskStatus> status = taskStatus(row.type);
    if (!status)
        return std::nullopt;
    const QString line = lineText(row);
    const std::optional<qsizetype> checkboxAt = checkboxLocation(row, line);
    if (!checkboxAt)
        return std::nullopt;

    TaskStep step;
    if (m_capabilities.richTaskStates) {
        static const TaskStatus nextStatus[]
            = { TaskStatus::inProgress, TaskStatus::done, TaskStatus::cancelled, TaskStatus::notStarted };
        // The table is indexed by the current status: in progress is 1, which gives done, and
        // cancelled is 3, which leads back to not started.
        const TaskStatus next = nextStatus[QHTaskStatus::rawValue(*status)];
        step.checkbox = checkboxOf(next);
        step.becomesDone = next == TaskStatus::done;
        step.stopsBeingDone = *status == TaskStatus::done;
        step.advancesRepeat = step.becomesDone;
    } else {
        // Open and done only: nothing is stamped, reported or repeated.
        step.checkbox = *status == TaskStatus::notStarted ? u'x' : u' ';
    }

    // Read before any edit, since the adjustments below start from where the selection was in the
    // old text.
    const QHRange selection = text().selectedRange();
    text().beginUndoGrouping(QStringLiteral("Cycle Task"));
    const TaskEdits edits = applyTaskStep(index, line, *checkboxAt, step);
    text().endUndoGrouping();

    constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();
    // The edits are replayed in the order they were made, the stamp first, because each position
    // counts on the ones before it. The checkbox swap moves nothing and so is not among them.
    QHRange moved = adjustSelection(selection, edits.stamp, unlimited);
    for (const TextEdit &edit : edits.repeat)
        moved = adjustSelection(moved, edit, unlimited);
    const qsizetype length = text().length();
    // The replay ran without a limit, so the location is fitted to the text first and the length
    // then to what is left after it.
    moved.location = std::min(moved.location, length);
    moved.length = std::clamp<qsizetype>(moved.length, 0, length - moved.location);
    if (moved != text().selectedRange())
        text().setSelectedRange(moved);

    finishTaskChange(index, row.id);
    return row.id;
}

// Sets a given status on a row found by its ID. False means that nothing was edited: the row is
// unknown or no task, the number is no status, the status is already set, or the checkbox is not
// there. The selection is not adjusted here.
bool QHDocumentCore::setTaskStatus(const QUuid &paragraphID, int toStatusRaw)
{
    const std::optional<qsizetype> found = indexOfRow(paragraphID);
    if (!found)
        return false;
    const qsizetype index = *found;
    const Paragraph row = m_paragraphs.at(index);
    const std::optional<TaskStatus> status = taskStatus(row.type);
    const std::optional<TaskStatus> wanted = QHTaskStatus::fromRawValue(toStatusRaw);
    if (!status || !wanted || *wanted == *status)
        return false;
    const QString line = lineText(row);
    const std::optional<qsizetype> checkboxAt = checkboxLocation(row, line);
    if (!checkboxAt)
        return false;

    TaskStep step;
    step.checkbox = checkboxOf(*wanted);
    step.becomesDone = *wanted == TaskStatus::done;
    step.stopsBeingDone = *status == TaskStatus::done;
    step.unstampsAlways = true;
    // Only a step from open to closed moves a repeat on. Going from done to cancelled closes
    // nothing new, so it writes no second occurrence.
    step.advancesRepeat = (*status == TaskStatus::notStarted || *status == TaskStatus::inProgress)
        && (*wanted == TaskStatus::done || *wanted == TaskStatus::cancelled);

    text().beginUndoGrouping(QStringLiteral("Set Task Status"));
    applyTaskStep(index, line, *checkboxAt, step);
    text().endUndoGrouping();
    finishTaskChange(index, paragraphID);
    return true;
}

// Returns its edits in the order made, for the caller to replay on a selection. The list is empty
// when the capabilities rule repeats out, the index is out of range or the line has no next
// occurrence.
QList<QHDocumentCore::TextEdit> QHDocumentCore::advanceRepeatingTask(qsizetype at, const QDateTime &completedOn)
{
    if (!m_capabilities.richTaskStates || !m_capabilities.taskDueAndPriority || m_capabilities.autoDoneTimestamp)
        return {};
    if (at < 0 || at >= m_paragraphs.size())
        return {};
    const Paragraph row = m_paragraphs.at(at);
    QString line = lineText(row);
    // Only the end is cut, so an offset found in the shortened line is still an offset from the
    // start of the row.
    line.truncate(contentLength(line));
    // Asked before the first edit, so a line without a next occurrence stays as it is.
    const std::optional<QHTaskRepeat::Next> next = QHTaskRepeat::nextClosing(line, completedOn, QHCalendar::current());
    if (!next)
        return {};

    QList<TextEdit> edits;
    // The completed line keeps everything but its rule.
    if (const std::optional<QHRange> rule = QHTaskScheduling::firstRepeatToken(line)) {
        const qsizetype location = row.range.location + rule->location;
        replaceTextRegisteringUndo({ location, rule->length }, QString());
        edits.append({ location, -rule->length });
    }

    // Counted and read after the rule is gone, so that the rows looked through are those of the
    // edited text.
    const qsizetype count = m_paragraphs.size();
    const qsizetype place = QHTaskRepeat::insertionIndex(at, count, [this](qsizetype i) {
        const Paragraph &paragraph = m_paragraphs.at(i);
        return std::pair<QString, int>(
            QHUnicode::trimmedWhitespaceAndNewlines(lineText(paragraph)), paragraph.tabLevel);
    });
    if (place < count) {
        // With the row below at 20 and 15 characters inserted, the edit is recorded at 19, and a
        // caret at 20 moves to 35 with its row.
        const qsizetype start = m_paragraphs.at(place).range.location;
        const QString inserted = next->nextLine + u'\n';
        replaceTextRegisteringUndo({ start, 0 }, inserted);
        // Recorded one character early, so that a caret at the start of the row below stays in
        // front of the same text.
        edits.append({ start > 0 ? start - 1 : 0, inserted.size() });
    } else {
        // The note keeps the kind of ending it had. After a final line feed the new line brings
        // its own; otherwise the break goes in front and the note still ends without one. In the
        // first case a caret at the very end moves past the new line, in the second it stays on
        // the completed one.
        const qsizetype end = text().length();
        const bool endsWithLineFeed = end > 0 && text().substring({ end - 1, 1 }) == QStringLiteral("\n");
        const QString inserted = endsWithLineFeed ? next->nextLine + u'\n' : u'\n' + next->nextLine;
        replaceTextRegisteringUndo({ end, 0 }, inserted);
        edits.append({ endsWithLineFeed ? end - 1 : end, inserted.size() });
    }
    return edits;
}
