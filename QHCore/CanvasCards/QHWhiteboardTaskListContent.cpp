/*
 * Builds the content of a task-list card as plain values. While no snapshot exists it yields just
 * the title, the empty-list sentence and the loading flag; otherwise it walks the given sections
 * in order, turns tasks into rows until the card's row limit is reached, and counts the remainder
 * as hidden.
 */
#include "QHCore/CanvasCards/QHWhiteboardTaskListContent.h"

namespace {

QString emptyTextOf(const QHCanvasTaskList &list)
{
    // A raw tab value that matches no known tab gets the sentence of the today tab.
    return QHTaskLists::emptyText(QHTaskLists::tabFromRawValue(list.tab).value_or(QHTaskLists::Tab::today));
}

} // namespace

QList<QHWhiteboardTaskRow> QHWhiteboardTaskListContent::rows() const
{
    QList<QHWhiteboardTaskRow> all;
    for (const Section &section : sections)
        all.append(section.rows);
    return all;
}

QHWhiteboardTaskListContent QHWhiteboardTaskListContent::loading(const QHCanvasTaskList &list)
{
    QHWhiteboardTaskListContent content;
    content.title = list.title();
    content.emptyText = emptyTextOf(list);
    content.isLoading = true;
    return content;
}

QHWhiteboardTaskListContent QHWhiteboardTaskListContent::make(const QHCanvasTaskList &list,
    const QList<QHTaskLists::Section> &sections, const QHash<QUuid, QHTaskLists::Marks> &marks, const QDateTime &now,
    const QHCalendar &calendar)
{
    const std::optional<qint64> limit = list.rowLimit();
    const bool showsPlannedDay = list.tab != QHTaskLists::rawValue(QHTaskLists::Tab::upcoming);
    QHWhiteboardTaskListContent content;
    content.title = list.title();
    content.emptyText = emptyTextOf(list);
    qint64 total = 0;
    qint64 made = 0;
    for (const QHTaskLists::Section &section : sections) {
        total += section.items.size();
        if (!section.isDimmed)
            content.count += int(section.items.size());
        Section shown { section.title, section.depth, {} };
        for (const QHTaskListItem &item : section.items) {
            // This ends only the current section; the outer loop runs on so that total and count
            // still cover later sections. With a limit of 3 and sections of 2 and 4 tasks, made
            // stops at 3, total reaches 6 and hidden becomes 3.
            if (limit && made >= *limit)
                break;
            QHWhiteboardTaskRow row;
            row.item = item;
            row.statusRaw = item.statusRaw;
            QHTaskLists::Marks itemMarks;
            // Tasks with a status above 1 keep default marks, even when the hash holds an entry
            // for them.
            if (item.statusRaw <= 1) {
                const auto found = marks.constFind(item.id);
                itemMarks = found != marks.constEnd() ? *found : QHTaskLists::marks(item, now, calendar);
            }
            row.words = item.words();
            row.pills = QHTaskCardText::pills(item, itemMarks, showsPlannedDay, now, calendar);
            row.place = QHTaskCardText::place(item, section.isNote, calendar);
            row.isDimmed = section.isDimmed;
            shown.rows.append(std::move(row));
            ++made;
        }
        // A section that is empty, or reached after the limit was used up, leaves no bare heading
        // on the card.
        if (!shown.rows.isEmpty())
            content.sections.append(std::move(shown));
    }
    content.hidden = int(total - made);
    return content;
}
