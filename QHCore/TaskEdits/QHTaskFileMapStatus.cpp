// The status edits of a task line in the map: the checkbox, the "done:" stamp and the next
// occurrence of a repeating task.

#include "QHTaskFileMap.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Tasks/QHTaskRepeat.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegex.h"

namespace {

constexpr char16_t checkboxes[] = { u' ', u'/', u'x', u'-' };

std::optional<int> statusOfCheckbox(QChar c)
{
    for (int status = 0; status < 4; ++status) {
        if (c == checkboxes[status])
            return status;
    }
    return std::nullopt;
}

} // namespace

bool QHTaskFileMap::setStatus(qsizetype index, int status, const QDateTime &now, const QHCalendar &calendar)
{
    QString line = m_lines.at(index);
    const qsizetype open = line.indexOf(u'[');
    if (open < 0 || open + 1 >= line.size())
        return false;
    const std::optional<int> old = statusOfCheckbox(line[open + 1]);
    if (!old || status == *old || status < 0 || status > 3)
        return false;
    line[open + 1] = checkboxes[status];

    if (status == 2) {
        // A stamp the line already has stays: it may be the day the task was really done.
        if (!line.contains(QStringLiteral("done:"))) {
            static const QHRegex trailingSpace(QStringLiteral("\\s+$"));
            line = trailingSpace.replace(line, QString()) + QStringLiteral(" done:") + QHDateOnly::localString(now);
        }
    } else if (*old == 2) {
        static const QHRegex stamp(QStringLiteral("\\s*done:\\d{4}-\\d{2}-\\d{2}"));
        line = stamp.replace(line, QString());
    }
    m_lines[index] = line;

    if ((*old == 0 || *old == 1) && (status == 2 || status == 3))
        closeRepeat(index, now, calendar);
    return true;
}

void QHTaskFileMap::closeRepeat(qsizetype index, const QDateTime &now, const QHCalendar &calendar)
{
    const std::optional<QHTaskRepeat::Next> next = QHTaskRepeat::nextClosing(m_lines.at(index), now, calendar);
    if (!next)
        return;
    m_lines[index] = next->closedLine;
    const qsizetype at = QHTaskRepeat::insertionIndex(index, m_lines);
    insertLine(at, next->nextLine);
    m_taskLinesChanged = true;

    // A note without a "qh-tasks:" line gets its identities when it is next read.
    if (!m_qhTasksLine)
        return;
    const QUuid id = QHRandomUuid::make();
    appendEntry({ at - m_bodyStart, id, QHFileFrontMatter::taskHash(next->nextLine) });
    sortEntries();
    if (m_taskDates.stampNew({ { 0, id, std::nullopt } }, now))
        markTaskDatesDirty();
}
