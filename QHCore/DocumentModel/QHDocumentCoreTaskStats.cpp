// What lies under one row of the open note: its children, how many tasks of each status they hold
// and the sum of their estimates. Folded children count where they are kept, without unfolding.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldRules.h"

// Walks the rows after the given one for as long as the rules made from it accept them, so the
// children are one unbroken run and the first refused row ends it. An index out of range and the
// last row both give an empty list.
QList<qsizetype> QHDocumentCore::childIndices(qsizetype of) const
{
    QList<qsizetype> children;
    const qsizetype count = m_paragraphs.size();
    if (of < 0 || of >= count - 1)
        return children;
    QHFoldRules rules = QHFoldRules::forChildren(m_paragraphs.at(of));
    for (qsizetype i = of + 1; i < count && rules.take(m_paragraphs.at(i)); ++i)
        children.append(i);
    return children;
}

bool QHDocumentCore::hasChildren(qsizetype index) const
{
    return index >= 0 && index < m_paragraphs.size() && m_paragraphs.at(index).hasChildren;
}

QHash<QUuid, qsizetype> QHDocumentCore::firstSectionsByID() const
{
    QHash<QUuid, qsizetype> first;
    // Goes from last to first because insert replaces an earlier entry: with sections 1 and 4
    // under one ID, 4 is written first and 1 then takes its place. Sections without an ID are left
    // out.
    for (qsizetype i = m_foldedSections.size() - 1; i >= 0; --i) {
        if (const std::optional<QUuid> &id = m_foldedSections.at(i).id)
            first.insert(*id, i);
    }
    return first;
}

// The index must be in range, as both callers check first. False means that the row is folded and
// no section was found for it, so nothing was visited.
bool QHDocumentCore::forEachRowUnder(qsizetype index, const std::function<void(const Paragraph &)> &visit) const
{
    const auto visitSection = [&](qsizetype section) {
        for (const Paragraph &hidden : m_foldedSections.at(section).paragraphs())
            visit(hidden);
    };
    const Paragraph &row = m_paragraphs.at(index);
    if (row.childrenAreFolded) {
        const std::optional<qsizetype> section = foldedSectionIndex(row.id);
        if (section)
            visitSection(*section);
        return section.has_value();
    }
    // One look-up table instead of a search of the sections for each folded child.
    const QHash<QUuid, qsizetype> sections
        = m_paragraphs.foldedRowCount() > 0 ? firstSectionsByID() : QHash<QUuid, qsizetype>();
    for (const qsizetype child : childIndices(index)) {
        const Paragraph &paragraph = m_paragraphs.at(child);
        visit(paragraph);
        // The hidden rows come straight after the folded child that owns them, so the visit keeps
        // the order of the note.
        if (paragraph.childrenAreFolded) {
            if (const auto section = sections.constFind(paragraph.id); section != sections.cend())
                visitSection(*section);
        }
    }
    return true;
}

// The result of the walk is not needed: a folded row without a section leaves the counts at zero.
// Overdue tasks are not counted here and are passed on as 0.
TaskSummary QHDocumentCore::taskStats(qsizetype forParagraph) const
{
    if (forParagraph < 0 || forParagraph >= m_paragraphs.size())
        return {};
    int counts[4] = {};
    const auto count = [&counts](const Paragraph &row) {
        if (const std::optional<TaskStatus> status = taskStatus(row.type))
            ++counts[QHTaskStatus::rawValue(*status)];
    };
    // The row itself is counted after its children, or its own status would make the sum positive.
    // An open task over two done ones gives a total of 3, with 2 complete.
    forEachRowUnder(forParagraph, count);
    // A task with tasks under it counts itself; a row with none under it is not summarised.
    if (counts[0] + counts[1] + counts[2] + counts[3] > 0)
        count(m_paragraphs.at(forParagraph));
    return TaskSummary::byStatus(counts[0], counts[1], counts[2], counts[3], 0);
}

std::optional<QHBikeAttributeValues::Duration> QHDocumentCore::estimateTotal(
    qsizetype forParagraph, const EstimateLookup &estimateFor) const
{
    if (forParagraph < 0 || forParagraph >= m_paragraphs.size())
        return std::nullopt;
    QHBikeAttributeValues::Duration sum;
    bool found = false;
    // Done and cancelled tasks are skipped before the look-up, and an estimate that does not parse
    // as a duration is skipped without spoiling the sum.
    const auto add = [&](const Paragraph &row) {
        if (row.type == ParagraphType::doneTask() || row.type == ParagraphType::cancelledTask())
            return;
        const std::optional<QString> estimate = estimateFor(row.id);
        if (!estimate)
            return;
        if (const std::optional<QHBikeAttributeValues::Duration> duration
            = QHBikeAttributeValues::duration(*estimate)) {
            sum += *duration;
            found = true;
        }
    };
    // Tested before the row's own estimate is added: an estimate on the row alone, with none below
    // it, gives no total.
    if (!forEachRowUnder(forParagraph, add) || !found)
        return std::nullopt;
    add(m_paragraphs.at(forParagraph));
    if (sum.isZero())
        return std::nullopt;
    return sum;
}
