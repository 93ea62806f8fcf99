// The whole note rebuilt from what the storage shows and what folds and hoists keep aside: the
// text that is saved is always the full text, every fold opened and every hoist left.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"
#include "QHCore/DocumentModel/QHSectionsByID.h"
#include "QHCore/Lexer/QHLineSeparators.h"

#include "QHPlatform/QHUuidText.h"

#include <QSet>

#include <vector>

namespace {

// Opens every section at its row, depth first: the first unused section whose id is the row's
// opens after it. Answers the sections no row opened, in order.
QList<Paragraph> expandFolds(
    const QList<Paragraph> &rows, const QList<FoldedSection> &sections, QList<FoldedSection> &leftOver)
{
    QHSectionsByID byID(sections);
    QList<Paragraph> out;
    out.reserve(rows.size());
    // The walk keeps its own stack instead of recursing, so deeply nested folds cannot exhaust the
    // call stack. A frame points into the caller's lists, which stay unchanged during the walk,
    // and next is the row to take when the frame is on top again.
    struct Frame {
        const QList<Paragraph> *rows;
        qsizetype next;
    };
    std::vector<Frame> stack { { &rows, 0 } };
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next >= frame.rows->size()) {
            stack.pop_back();
            continue;
        }
        // next moves on before a section is pushed, so the walk later resumes behind the folded
        // row. With rows A, B, a section of A holding a1, a2 and one of a1 holding x, the result
        // is A, a1, x, a2, B.
        const Paragraph &row = (*frame.rows)[frame.next++];
        out.append(row);
        if (!row.childrenAreFolded)
            continue;
        // A row marked as folded for which no unused section is left goes out with its flag still
        // set.
        const std::optional<qsizetype> section = byID.first(row.id);
        if (!section)
            continue;
        // Marking the section as used before walking it means it is opened once at most, so the
        // loop ends even if a section contains a row with its own id.
        byID.use(*section);
        // Only the copy in the result loses the flag; the caller's row stays folded.
        out.last().childrenAreFolded = false;
        // The push can move the stack's memory, so frame must not be used after it. row points
        // into a row list, not into the stack.
        stack.push_back({ &sections[*section].paragraphs(), 0 });
    }
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (!byID.isUsed(i))
            leftOver.append(sections[i]);
    }
    return out;
}

// A row without text adds nothing, and no separators are put in: line breaks have to be part of
// the rows' own text.
QString joinedText(const QList<Paragraph> &rows)
{
    QString text;
    for (const Paragraph &row : rows) {
        if (row.text)
            text += *row.text;
    }
    return text;
}

} // namespace

QList<QUuid> QHDocumentCore::appendOrphanedFoldedChildren(
    const QList<FoldedSection> &sections, QList<Paragraph> &paragraphs, bool log) const
{
    QList<QUuid> appended;
    if (sections.isEmpty())
        return appended;
    // Rows are told apart by id alone. The set also grows with each row appended, so a row held by
    // two left-over sections comes back once: r1, r2 and then r2, r3 give r1, r2, r3.
    QSet<QUuid> present;
    present.reserve(paragraphs.size());
    for (const Paragraph &row : std::as_const(paragraphs))
        present.insert(row.id);
    for (const FoldedSection &section : sections) {
        for (const Paragraph &row : section.paragraphs()) {
            if (present.contains(row.id))
                continue;
            paragraphs.append(row);
            present.insert(row.id);
            appended.append(row.id);
            if (log) {
                qCWarning(qhFoldIntegrityLog).noquote() << QStringLiteral(
                    "RECOVERED orphaned folded child %1 — appended to reconstruction to prevent data loss")
                                                               .arg(QHUuidText::canonical(row.id));
            }
        }
    }
    return appended;
}

// Text, attributed text and length grow together so that they keep describing the same characters.
// The locations of later rows are not moved here.
void QHDocumentCore::appendLineBreak(const QHAttributedString &lineBreak, Paragraph &paragraph)
{
    paragraph.text = paragraph.text.value_or(QString()) + u'\n';
    // A row without attributed text stays without it. Otherwise a new string replaces the shared
    // one, so other holders of the old string see no change.
    if (paragraph.attrText) {
        QHMutableAttributedString grown(*paragraph.attrText);
        grown.append(QHMutableAttributedString(lineBreak));
        paragraph.attrText = std::make_shared<const QHAttributedString>(grown.toAttributedString());
    }
    paragraph.range.length += 1;
}

QList<Paragraph> QHDocumentCore::virtualFullParagraphs() const
{
    // Rows whose fold owner is gone are still appended; only the list of their ids is not handed
    // out.
    return virtualFullParagraphs(nullptr);
}

QList<Paragraph> QHDocumentCore::virtualFullParagraphs(QList<QUuid> *orphans) const
{
    QList<Paragraph> rows = m_paragraphs.toList();
    // Hoists are left innermost first; the text below a hoist starts on a line of its own.
    for (qsizetype level = m_hoistStack.size() - 1; level >= 0; --level) {
        // Each level wraps what the inner levels have already produced. With an outer hoist P0, S0
        // and an inner one P1, S1, the order becomes P0, P1, visible rows, S1, S0.
        const HoistState &hoist = m_hoistStack[level];
        if (!hoist.suffixParagraphs.isEmpty() && !rows.isEmpty()) {
            // Empty rows at the end are passed over, because the last row that has text decides
            // whether a line is still open. If every row is empty, no break is added.
            for (qsizetype i = rows.size() - 1; i >= 0; --i) {
                const QString lineText = rows[i].text.value_or(QString());
                if (lineText.isEmpty())
                    continue;
                // Any line terminator ends the line: a line feed after a carriage return would
                // change the note.
                if (!QHLineSeparators::isTerminator(lineText.back()))
                    appendLineBreak(QHAttributedString(QStringLiteral("\n")), rows[i]);
                break;
            }
        }
        rows = hoist.prefixParagraphs + rows + hoist.suffixParagraphs;
    }
    // The order counts, since the first unused section with a matching id is the one opened: the
    // current sections come first, then those kept by the hoists, from the outermost inwards.
    QList<FoldedSection> sections = m_foldedSections;
    for (const HoistState &hoist : m_hoistStack)
        sections += hoist.stashedFoldedSections;
    // This return does not touch the orphans list, so a caller has to pass one that is already
    // empty.
    if (sections.isEmpty())
        return rows;
    QList<FoldedSection> leftOver;
    // Folds are opened only after all hoists are left, because a section kept by a hoist may
    // belong to a row in that hoist's prefix or suffix.
    QList<Paragraph> full = expandFolds(rows, sections, leftOver);
    const QList<QUuid> appended = appendOrphanedFoldedChildren(leftOver, full);
    if (orphans)
        *orphans = appended;
    return full;
}

// Opens the folds of the current level only; text above and below a hoist stays out, unlike in
// virtualFullParagraphs.
std::optional<QList<Paragraph>> QHDocumentCore::virtualUnfoldAll() const
{
    if (m_paragraphs.isEmpty())
        return std::nullopt;
    if (m_foldedSections.isEmpty())
        return m_paragraphs.toList();
    QList<FoldedSection> leftOver;
    QList<Paragraph> rows = expandFolds(m_paragraphs.toList(), m_foldedSections, leftOver);
    appendOrphanedFoldedChildren(leftOver, rows);
    return rows;
}

std::optional<QString> QHDocumentCore::fullDocumentText() const
{
    const QList<Paragraph> rows = virtualFullParagraphs();
    // No rows at all gives no value, while rows that are all empty give an empty string.
    if (rows.isEmpty())
        return std::nullopt;
    return joinedText(rows);
}

std::optional<QString> QHDocumentCore::visibleDocumentText() const
{
    const std::optional<QList<Paragraph>> rows = virtualUnfoldAll();
    if (!rows)
        return std::nullopt;
    return joinedText(*rows);
}

// Hoists nest, so their prefixes add up: 120 characters above the outer hoist and 30 above the
// inner one put the visible text 150 characters in.
qsizetype QHDocumentCore::hoistPrefixCharLength() const
{
    qsizetype length = 0;
    for (const HoistState &hoist : m_hoistStack)
        length += hoist.prefixCharCount;
    return length;
}

// Adds up the counts stored with the sections instead of measuring their rows. Sections set aside
// by a hoist are not included.
qsizetype QHDocumentCore::countOfCharactersCurrentlyFolded() const
{
    qsizetype characters = 0;
    for (const FoldedSection &section : m_foldedSections)
        characters += section.characters;
    return characters;
}

// The index counts rows inside folds and outside hoists too, so it can differ from the row's index
// in the cache. Each call rebuilds the whole note, which makes it costly in a loop.
std::optional<qsizetype> QHDocumentCore::fullDocIndex(const QUuid &paragraphID) const
{
    const QList<Paragraph> rows = virtualFullParagraphs();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id == paragraphID)
            return i;
    }
    return std::nullopt;
}

namespace {

// Sections set aside by hoists count as well, so that a fold outside the hoisted part is still
// recorded as folded. A section without an id names no row and is passed over.
QSet<QUuid> foldOwnerIDs(const QList<FoldedSection> &folded, const QList<HoistState> &hoists)
{
    QSet<QUuid> ids;
    for (const FoldedSection &section : folded) {
        if (section.id)
            ids.insert(*section.id);
    }
    for (const HoistState &hoist : hoists) {
        for (const FoldedSection &section : hoist.stashedFoldedSections) {
            if (section.id)
                ids.insert(*section.id);
        }
    }
    return ids;
}

QList<int> indicesWithIDs(const QList<Paragraph> &rows, const QSet<QUuid> &ids)
{
    QList<int> indices;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (ids.contains(rows[i].id))
            indices.append(int(i));
    }
    return indices;
}

// Rows: a QList<Paragraph> or the cache's QHParagraphList.
template <typename Rows> QList<QHDocumentCore::TaskParagraphEntry> taskEntriesOf(const Rows &rows)
{
    // entries and lines grow in step, so hash k belongs to entry k. For a heading, a task, plain
    // text and a task, the entries carry row indices 1 and 3 and take hashes 0 and 1.
    QList<QHDocumentCore::TaskParagraphEntry> entries;
    QStringList lines;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].type.isTaskState()) {
            entries.append({ int(i), rows[i].id, QString() });
            lines.append(rows[i].text.value_or(QString()));
        }
    }
    const QStringList hashes = QHFileFrontMatter::taskHashes(lines);
    for (qsizetype k = 0; k < entries.size(); ++k)
        entries[k].hash = hashes.at(k);
    return entries;
}

} // namespace

QList<int> QHDocumentCore::foldedParentIndices() const
{
    const QSet<QUuid> owners = foldOwnerIDs(m_foldedSections, m_hoistStack);
    // Returning here spares the rebuild of the whole note when no row can match.
    if (owners.isEmpty())
        return {};
    return indicesWithIDs(virtualFullParagraphs(), owners);
}

QList<QHDocumentCore::TaskParagraphEntry> QHDocumentCore::taskParagraphEntries() const
{
    // With nothing folded or hoisted the rows are the whole note: they need no copy.
    if (m_hoistStack.isEmpty() && m_foldedSections.isEmpty())
        return taskEntriesOf(m_paragraphs);
    return taskEntriesOf(virtualFullParagraphs());
}

QHDocumentCore::SavableState QHDocumentCore::savableState(std::optional<QHRange> cursorRange) const
{
    reportFoldIntegrity(QStringLiteral("savableState"));
    SavableState state;
    // One rebuild of the whole note serves the body, the task entries and the folded rows.
    const QList<Paragraph> rows = virtualFullParagraphs(&state.orphanedRowIDs);
    // Body, task indices and folded indices must all come from this same list of rows, or the
    // saved indices would point at other lines of the body.
    state.body = joinedText(rows);
    for (const TaskParagraphEntry &entry : taskEntriesOf(rows))
        state.taskEntries.append({ entry.paragraphIndex, entry.id, entry.hash });
    const QSet<QUuid> owners = foldOwnerIDs(m_foldedSections, m_hoistStack);
    if (!owners.isEmpty())
        state.foldedIndices = indicesWithIDs(rows, owners);
    // A missing cursor counts as the start of the visible text. With prefixes of 150 characters in
    // all, a cursor at 12 is saved as 162.
    state.cursorIndex = (cursorRange ? cursorRange->location : 0) + hoistPrefixCharLength();
    if (!state.orphanedRowIDs.isEmpty()) {
        QStringList ids;
        for (const QUuid &id : std::as_const(state.orphanedRowIDs))
            ids.append(QHUuidText::canonical(id));
        qCWarning(qhFoldIntegrityLog).noquote()
            << QStringLiteral("saving %1 folded row(s) whose row is gone at the end of the note: %2")
                   .arg(state.orphanedRowIDs.size())
                   .arg(ids.join(u','));
    }
    return state;
}

// Stashed paragraphs

QHDocumentCore::RefreshCounts QHDocumentCore::refreshStashedAttrText(const StashRenderer &render)
{
    RefreshCounts counts;
    const auto refresh = [&](QList<Paragraph> &rows) {
        for (Paragraph &row : rows) {
            std::shared_ptr<const QHAttributedString> rendered = render(row);
            // Attributed text must cover exactly the row's range, so a missing rendering or one of
            // another length is turned down and the row keeps what it had.
            if (rendered && rendered->length() == row.range.length) {
                row.attrText = std::move(rendered);
                ++counts.rendered;
            } else {
                ++counts.kept;
            }
        }
    };
    for (HoistState &hoist : m_hoistStack) {
        refresh(hoist.prefixParagraphs);
        refresh(hoist.suffixParagraphs);
    }
    for (FoldedSection &section : m_foldedSections) {
        // A new rendering has the same length: what the section counts stays as it was.
        const qsizetype characters = section.characters;
        section.updateParagraphs(refresh);
        section.characters = characters;
    }
    return counts;
}

QHDocumentCore::StashCounts QHDocumentCore::stashDiagnostics() const
{
    StashCounts counts;
    // A hoist counts as one section, so three folds and one hoist give four.
    counts.sections = int(m_foldedSections.size() + m_hoistStack.size());
    for (const FoldedSection &section : m_foldedSections)
        counts.paragraphs += int(section.paragraphs().size());
    for (const HoistState &hoist : m_hoistStack)
        counts.paragraphs += int(hoist.prefixParagraphs.size() + hoist.suffixParagraphs.size());
    return counts;
}

// While this is true, the cached rows alone are not the whole note.
bool QHDocumentCore::hasStashedContent() const
{
    return !m_foldedSections.isEmpty() || !m_hoistStack.isEmpty();
}
