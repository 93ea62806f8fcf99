// Rows out of sight, inside a fold or outside the hoisted section, found by identity and brought
// into view by unhoisting and unfolding just enough; a search over the whole note as if nothing
// were hidden; and the step that turns a folded section back into rows, keeping the folds nested
// in it.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldRules.h"

#include "QHPlatform/QHUnicode.h"

#include <algorithm>
#include <vector>

namespace {

bool hasRow(const QList<Paragraph> &rows, const QUuid &id)
{
    return std::any_of(rows.cbegin(), rows.cend(), [&](const Paragraph &row) { return row.id == id; });
}

} // namespace

QHDocumentCore::OpenedSection QHDocumentCore::openSection(
    QList<Paragraph> rows, const QHash<QUuid, qsizetype> &nestedCounts, QChar following)
{
    // The rows are moved on, not copied: a section that is opened is used up.
    OpenedSection opened;
    // Without folded rows the section comes back whole, as the list it is.
    if (std::none_of(rows.cbegin(), rows.cend(), [](const Paragraph &row) { return row.childrenAreFolded; })) {
        opened.rows = std::move(rows);
        return opened;
    }
    opened.rows.reserve(rows.size());
    // Where the row of each section stands among the rows shown.
    std::vector<qsizetype> owners;
    for (qsizetype i = 0; i < rows.size();) {
        Paragraph &row = rows[i++];
        if (!row.childrenAreFolded) {
            opened.rows.append(std::move(row));
            continue;
        }
        // The rows under a folded row stay hidden in a section of its own: as many as it hid
        // when a fold took its section in, else the rows its rules take.
        QHFoldRules rules = QHFoldRules::forSection(row, i < rows.size() ? &rows[i] : nullptr);
        const QUuid id = row.id;
        const qsizetype most = nestedCounts.value(id, -1);
        qsizetype end = i;
        while (end < rows.size() && (most >= 0 ? end - i < most : rules.take(rows[end])))
            ++end;
        // Its rows end the text that comes back: folded, a line of its own that ends in a bare
        // carriage return would meet a line feed that follows as one line end, so it shows them
        // (as a fold that would join the two is refused).
        if (end == rows.size() && end > i && row.text && !row.text->isEmpty()
            && QHFoldRules::wouldJoinLineEnds(row.text->back(), following)) {
            row.childrenAreFolded = false;
            opened.rows.append(std::move(row));
            continue;
        }
        opened.rows.append(std::move(row));
        QList<Paragraph> hidden;
        hidden.reserve(end - i);
        qsizetype characters = 0;
        // Only the counts of the folded rows it hides: the row's own count, or a sibling's, would
        // outlive a later fold of it that hides more or fewer rows.
        QHash<QUuid, qsizetype> counts;
        for (; i < end; ++i) {
            characters += rows[i].range.length;
            if (most >= 0 && rows[i].childrenAreFolded) {
                if (const auto count = nestedCounts.constFind(rows[i].id); count != nestedCounts.cend())
                    counts.insert(count.key(), *count);
            }
            hidden.append(std::move(rows[i]));
        }
        FoldedSection section(id);
        section.setParagraphs(std::move(hidden));
        section.characters = characters;
        if (most >= 0)
            section.nestedCounts = std::move(counts);
        opened.sections.append(std::move(section));
        owners.push_back(opened.rows.size() - 1);
    }
    // A folded row whose hidden rows are not here comes back open: that row itself, as another
    // row may carry its id.
    for (qsizetype k = opened.sections.size() - 1; k >= 0; --k) {
        if (!opened.sections[k].paragraphs().isEmpty())
            continue;
        opened.sections.removeAt(k);
        opened.rows[owners[size_t(k)]].childrenAreFolded = false;
    }
    return opened;
}

QHDocumentCore::OpenedSection QHDocumentCore::openSectionCompletely(QList<Paragraph> rows)
{
    // A section holds the rows of the folds nested in it right after their rows, in the order of
    // the text, and opening a level puts each fold's rows back in place or shows the row open
    // with its rows after it: opened level by level, the rows come back as they stand, every
    // one of them open. The rows are moved on once, not once per level.
    OpenedSection opened;
    opened.rows = std::move(rows);
    for (Paragraph &row : opened.rows)
        row.childrenAreFolded = false;
    return opened;
}

std::optional<QList<Paragraph>> QHDocumentCore::paragraphsForUnfold(qsizetype section)
{
    if (section < 0 || section >= m_foldedSections.size())
        return std::nullopt;
    if (m_foldedSections[section].paragraphs().isEmpty())
        return QList<Paragraph>();
    // The rows go in after their row, before what follows it.
    QChar following;
    if (const std::optional<QUuid> owner = m_foldedSections[section].id) {
        if (const std::optional<qsizetype> index = indexOfRow(*owner))
            following = text().characterAt(m_paragraphs.rangeAt(*index).end());
    }
    OpenedSection opened
        = openSection(m_foldedSections[section].paragraphs(), m_foldedSections[section].nestedCounts, following);
    if (!opened.sections.isEmpty())
        modifyFoldedSections([&](QList<FoldedSection> &sections) { sections.append(opened.sections); });
    return opened.rows;
}

bool QHDocumentCore::containsRowInScope(const QUuid &id) const
{
    if (m_paragraphs.containsID(id))
        return true;
    return std::any_of(m_foldedSections.cbegin(), m_foldedSections.cend(),
        [&](const FoldedSection &section) { return hasRow(section.paragraphs(), id); });
}

bool QHDocumentCore::containsRow(const QUuid &id) const
{
    if (containsRowInScope(id))
        return true;
    for (const HoistState &level : m_hoistStack) {
        if (hasRow(level.prefixParagraphs, id) || hasRow(level.suffixParagraphs, id))
            return true;
        for (const FoldedSection &section : level.stashedFoldedSections) {
            if (hasRow(section.paragraphs(), id))
                return true;
        }
    }
    return false;
}

std::optional<qsizetype> QHDocumentCore::revealRow(const QUuid &id)
{
    if (const std::optional<qsizetype> index = indexOfRow(id))
        return index;
    if (!containsRow(id))
        return std::nullopt;
    QHTextMutator &mutator = text();
    const bool grouped = !m_suppressUndoRegistration && !mutator.isUndoing() && !mutator.isRedoing();
    if (grouped)
        mutator.beginUndoGrouping(QStringLiteral("Show Row"));
    for (int step = 0; step < kMaxRevealSteps && isHoisted() && !containsRowInScope(id); ++step)
        unhoistTopLevel(std::nullopt, false);
    unfoldToReveal(id);
    const std::optional<qsizetype> index = indexOfRow(id);
    if (grouped)
        mutator.endUndoGrouping();
    return index;
}

QList<QUuid> QHDocumentCore::unfoldToReveal(const QUuid &id)
{
    QList<QUuid> unfolded;
    for (int budget = kMaxRevealSteps; budget > 0 && !m_paragraphs.containsID(id); --budget) {
        // A section holds the row when the row is in it, or in the section of a folded row in
        // it, to any depth; each section is looked into once.
        QSet<qsizetype> visited;
        std::function<bool(qsizetype)> holds = [&](qsizetype section) {
            if (visited.contains(section))
                return false;
            visited.insert(section);
            for (const Paragraph &row : m_foldedSections[section].paragraphs()) {
                if (row.id == id)
                    return true;
                if (row.childrenAreFolded) {
                    const std::optional<qsizetype> inner = foldedSectionIndex(row.id);
                    if (inner && holds(*inner))
                        return true;
                }
            }
            return false;
        };
        std::optional<qsizetype> owner;
        for (qsizetype i = 0; i < m_paragraphs.size() && !owner; ++i) {
            const Paragraph &row = m_paragraphs.at(i);
            if (!row.childrenAreFolded)
                continue;
            const std::optional<qsizetype> section = foldedSectionIndex(row.id);
            if (section && holds(*section))
                owner = i;
        }
        if (!owner)
            break;
        unfolded.append(m_paragraphs.at(*owner).id);
        unfold(*owner);
    }
    return unfolded;
}

std::optional<QHDocumentCore::SearchMatch> QHDocumentCore::firstSearchMatch(const TextSearch &find) const
{
    const QList<Paragraph> rows = virtualFullParagraphs();
    QString whole;
    for (const Paragraph &row : rows)
        whole += row.text.value_or(QString());
    const QHRange match = find(whole);
    if (match.location < 0)
        return std::nullopt;
    qsizetype start = 0;
    for (const Paragraph &row : rows) {
        const qsizetype end = start + row.text.value_or(QString()).size();
        if (end > match.location)
            return SearchMatch { row.id, match.location - start, match.length };
        start = end;
    }
    return std::nullopt;
}

std::optional<std::pair<bool, qsizetype>> QHDocumentCore::isParagraphIdFolded(const QUuid &id) const
{
    for (const FoldedSection &section : m_foldedSections) {
        if (!hasRow(section.paragraphs(), id) || !section.id)
            continue;
        if (const std::optional<qsizetype> owner = indexOfRow(*section.id))
            return std::pair { true, *owner };
    }
    return std::nullopt;
}

// Queries over the folded sections

QList<QUuid> QHDocumentCore::orderedTaskUUIDs() const
{
    QList<QUuid> ids;
    const std::optional<QList<Paragraph>> rows = virtualUnfoldAll();
    if (!rows)
        return ids;
    for (const Paragraph &row : *rows) {
        if (row.type.isTaskState())
            ids.append(row.id);
    }
    return ids;
}

std::optional<qsizetype> QHDocumentCore::searchFoldedSections(const QString &text, const QUuid &id) const
{
    // Nothing calls this with an id it needs; the search looks at the text alone.
    Q_UNUSED(id)
    if (text.isEmpty())
        return std::nullopt;
    const QString wanted = QHUnicode::canonical(text);
    for (qsizetype s = 0; s < m_foldedSections.size(); ++s) {
        for (const Paragraph &row : m_foldedSections[s].paragraphs()) {
            if (row.text && QHUnicode::canonical(*row.text).contains(wanted))
                return s;
        }
    }
    return std::nullopt;
}

bool QHDocumentCore::childrenFolded(qsizetype index) const
{
    if (index < 0 || index >= m_paragraphs.size())
        return false;
    const Paragraph &row = m_paragraphs.at(index);
    return row.childrenAreFolded && foldedSectionIndex(row.id).has_value();
}
