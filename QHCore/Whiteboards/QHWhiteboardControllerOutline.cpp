// Note cards' folds and outlines: folding a heading or its branch, folding and opening all, the
// outline's rows, a section shown for the time of a hover, going to a section for good, and the
// short highlight of the heading a preview or a jump brings into view.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include <algorithm>

namespace {

// How long the highlight of a heading gone to stays.
constexpr int bandMilliseconds = 1000;

// Gives a position instead of a pointer, so a caller can reach the node again through
// m_document.nodes after steps in between. Ids are compared one by one and the first match wins.
std::optional<qsizetype> indexOf(const QHCanvasDocument &document, const QString &id)
{
    for (qsizetype i = 0; i < document.nodes.size(); ++i)
        if (document.nodes[i].id == id)
            return i;
    return std::nullopt;
}

// Headings may repeat within a note, and a heading then stands for its first section: in a note
// with A, B, A, asking for A gives 0.
std::optional<qsizetype> firstSection(const QHCanvasNoteContent &content, const QString &heading)
{
    for (qsizetype i = 0; i < content.sections.size(); ++i)
        if (content.sections[i].heading == heading)
            return i;
    return std::nullopt;
}

// Turns "Plans" into "#Plans", the form a card's subpath is kept in. No heading gives no subpath,
// which shows the note from its top.
std::optional<QString> subpathOf(const std::optional<QString> &heading)
{
    return heading ? std::optional(QLatin1Char('#') + *heading) : std::nullopt;
}

// The headings once each, in the note's order: two sections with one heading fold together.
QStringList withoutRepeats(const QStringList &headings)
{
    QStringList once;
    QSet<QString> seen;
    for (const QString &heading : headings)
        if (!seen.contains(heading)) {
            seen.insert(heading);
            once.append(heading);
        }
    return once;
}

} // namespace

// The heading's own state decides the direction for everything that changes with it. With B folded
// inside an open A, folding A completely folds the whole branch and leaves B folded, instead of
// flipping B open. While the note's contents are not known, just the heading itself changes, even
// when completely is set.
void QHWhiteboardController::toggleFold(const QString &node, const QString &heading, bool completely)
{
    const std::optional<qsizetype> index = indexOf(m_document, node);
    if (!index)
        return;
    const auto info = m_noteInfo.constFind(node);
    const QHCanvasNoteContent *content = info == m_noteInfo.cend() ? nullptr : &info->content;
    QStringList folded = withoutRepeats(m_document.nodes[*index].qhFolded);
    const bool wasFolded = folded.contains(heading);
    QStringList changing { heading };
    if (completely && content)
        if (const std::optional<qsizetype> section = firstSection(*content, heading)) {
            changing.clear();
            for (const QHCanvasNoteContent::Section &inBranch : content->branch(*section))
                changing.append(inBranch.heading);
        }
    for (const QString &each : changing) {
        if (wasFolded)
            folded.removeAll(each);
        else if (!folded.contains(each))
            folded.append(each);
    }
    // Known contents put the folds in the note's order and drop headings the note no longer has.
    if (content) {
        // With a note of A, B, C, the folds C, A become A, C. The order matters because
        // applyFolded compares lists, not sets, so the same folds in another order would count as
        // a change and make an undo step.
        const QSet<QString> members(folded.cbegin(), folded.cend());
        QStringList ordered;
        for (const QString &each : withoutRepeats(content->headings()))
            if (members.contains(each))
                ordered.append(each);
        folded = ordered;
    }
    applyFolded(folded, *index, wasFolded ? QStringLiteral("Unfold") : QStringLiteral("Fold"));
}

// Opening all passes on an empty list, so it works without the note's contents; folding needs them
// to know the headings.
void QHWhiteboardController::setAllFolded(bool folded, const QString &node)
{
    const std::optional<qsizetype> index = indexOf(m_document, node);
    if (!index)
        return;
    QStringList headings;
    if (const auto info = m_noteInfo.constFind(node); folded && info != m_noteInfo.cend())
        headings = withoutRepeats(info->content.headings());
    applyFolded(headings, *index, folded ? QStringLiteral("Fold All") : QStringLiteral("Open All"));
}

// Both toggleFold and setAllFolded end here. The index must be valid, which both check first. A
// list equal to the present one returns before anything is touched, so it leaves no undo step and
// does not end a preview.
void QHWhiteboardController::applyFolded(const QStringList &folded, qsizetype index, const QString &undoName)
{
    if (m_document.nodes[index].qhFolded == folded)
        return;
    const QString id = m_document.nodes[index].id;
    // A preview of this card has to end before the new start is worked out, because laidOutNode
    // puts the previewed heading in place of the card's subpath and would hide the result.
    endPreview(id);
    QHCanvasNode &card = m_document.nodes[index];
    card.qhFolded = folded;
    // The card's start stays in view: a start hidden under a fold moves to the nearest visible
    // heading before it, which is the folded heading itself when the start lay in its branch.
    if (const auto info = m_noteInfo.constFind(id); info != m_noteInfo.cend())
        if (const std::optional<qsizetype> start = info->content.sectionIndex(card.subpath)) {
            const QHCanvasNoteContent &content = info->content;
            QSet<QString> visible;
            for (const QHCanvasNoteContent::VisibleSection &shown :
                content.visibleSections(QSet<QString>(folded.cbegin(), folded.cend())))
                visible.insert(content.sections[shown.index].heading);
            // With sections A, A1, A2, B and a start at A2, folding A leaves A and B visible. The
            // walk back from A2 passes A1, finds A and sets "#A". The subpath is cleared first, so
            // if no visible heading comes before the start, the card begins at the top of the
            // note.
            if (!visible.contains(content.sections[*start].heading)) {
                card.subpath.reset();
                for (qsizetype k = *start - 1; k >= 0; --k)
                    if (visible.contains(content.sections[k].heading)) {
                        card.subpath = subpathOf(content.sections[k].heading);
                        break;
                    }
            }
        }
    if (isReadOnly)
        keepWithoutStep();
    else
        commit(undoName);
}

void QHWhiteboardController::keepWithoutStep()
{
    // A read-only board folds for the one looking at it: nothing is saved or undone.
    m_committed = m_document;
    tellStateChanged();
}

// Rows follow the visible sections, so what lies under a fold has no row of its own. The list is
// empty without the card or its note's contents; otherwise it holds at least the title row.
QList<QHWhiteboardOutlineRow> QHWhiteboardController::outlineRows(const QString &node) const
{
    const QHCanvasNode *card = m_document.node(node);
    const auto info = m_noteInfo.constFind(node);
    if (!card || info == m_noteInfo.cend())
        return {};
    const QHCanvasNoteContent &content = info->content;
    // Read from the card's stored subpath and not through laidOutNode, so hovering over a row to
    // preview it does not move the current mark.
    std::optional<QString> current;
    if (const std::optional<qsizetype> start = content.sectionIndex(card->subpath))
        current = content.sections[*start].heading;
    QList<QHWhiteboardOutlineRow> rows;
    // The title row has no heading, which is what previewSection and goToSection take for the top
    // of the note. It is the current one when the card's subpath leads to no section.
    rows.append({ std::nullopt, content.title, 1, false, false, !current, 0, 0 });
    bool currentShown = false;
    for (const QHCanvasNoteContent::VisibleSection &shown :
        content.visibleSections(QSet<QString>(card->qhFolded.cbegin(), card->qhFolded.cend()))) {
        const QString &heading = content.sections[shown.index].heading;
        // Level, children and counts come from the first section with this heading, the one a fold
        // or a jump by heading also refers to.
        const std::optional<qsizetype> first = firstSection(content, heading);
        if (!first)
            continue;
        const QHCanvasNoteContent::Section &section = content.sections[*first];
        QHWhiteboardOutlineRow row { heading, heading, section.level, section.hasChildren, shown.isFolded, false, 0,
            0 };
        // Counts cover the whole branch, so a folded row still tells of the tasks hidden beneath
        // it: sections with 1, 2 and 0 tasks give 3.
        for (const QHCanvasNoteContent::Section &inBranch : content.branch(*first)) {
            row.taskCount += inBranch.taskCount;
            row.doneTaskCount += inBranch.doneTaskCount;
        }
        // Comparing headings alone would mark each row of a repeated heading, so the flag stops
        // after the first.
        if (!currentShown && current == heading) {
            row.isCurrent = true;
            currentShown = true;
        }
        rows.append(row);
    }
    return rows;
}

// Also the text of the band when a preview or a jump goes to the top of the note instead of to a
// heading. None while the contents are unknown, and then there is no band either.
std::optional<QString> QHWhiteboardController::noteTitle(const QString &node) const
{
    const auto info = m_noteInfo.constFind(node);
    return info == m_noteInfo.cend() ? std::nullopt : std::optional(info->content.title);
}

// Changes nothing in the document; laidOutNode swaps in the previewed section when the card is
// laid out. There is one preview for the whole board, so a new one replaces that of another card.
void QHWhiteboardController::previewSection(const QString &node, const std::optional<QString> &heading)
{
    if (!m_document.node(node))
        return;
    // A jump made shortly before may still have its timer running, which would clear the band of
    // this preview too early.
    m_bandClearing.cancel();
    m_preview = SectionPreview { node, heading };
    // The band stays as long as the preview.
    if (const std::optional<QString> marked = heading ? heading : noteTitle(node))
        m_band = std::pair(node, *marked);
    else
        m_band.reset();
    sectionMarksChanged();
}

// Ignores a card that is not the one previewed: when the pointer has moved from card A to card B,
// a late end for A leaves B's preview standing.
void QHWhiteboardController::endPreview(const QString &node)
{
    if (!m_preview || m_preview->node != node)
        return;
    m_preview.reset();
    m_band.reset();
    sectionMarksChanged();
}

void QHWhiteboardController::goToSection(const QString &node, const std::optional<QString> &heading)
{
    const std::optional<qsizetype> index = indexOf(m_document, node);
    if (!index)
        return;
    // Cleared directly and not through endPreview, so a preview on any card goes, and the change
    // is announced once, by setBand below.
    m_preview.reset();
    m_band.reset();
    // The card shows the section from its top.
    m_cardOffsets.remove(node);
    // The scroll offset lives in two places, m_cardOffsets and the present layout. Both go back to
    // the start, or the section would appear scrolled by the old amount.
    if (const auto layout = m_layouts.find(node); layout != m_layouts.end() && layout->scrollOffset != 0) {
        layout->scrollOffset = 0;
        if (scene)
            scene->updateCard(node, *layout);
    }
    m_document.nodes[*index].subpath = subpathOf(heading);
    setBand(node, heading ? heading : noteTitle(node));
    if (isReadOnly)
        keepWithoutStep();
    else
        commit(QStringLiteral("Go to Section"));
}

// Unlike the band of a preview, this one clears itself. The earlier timer is cancelled first, so
// it cannot cut a newer band short: with jumps at 0 and 600 ms, the second band stays until 1600
// ms instead of vanishing at 1000.
void QHWhiteboardController::setBand(const QString &node, const std::optional<QString> &heading)
{
    m_bandClearing.cancel();
    if (heading)
        m_band = std::pair(node, *heading);
    else
        m_band.reset();
    sectionMarksChanged();
    if (m_band)
        m_bandClearing.start(scheduler, bandMilliseconds, [this] {
            m_band.reset();
            sectionMarksChanged();
        });
}

// The number rises with each call, even when the new mark equals the old, so going to the same
// section twice still counts as a change.
void QHWhiteboardController::sectionMarksChanged()
{
    ++m_sectionMarksVersion;
    tellStateChanged();
}

// Returns a copy with the previewed start, so the document, its undo steps and m_committed never
// see a preview. A preview without a heading clears the subpath and shows the note from its top.
QHCanvasNode QHWhiteboardController::laidOutNode(const QHCanvasNode &node) const
{
    if (!m_preview || m_preview->node != node.id)
        return node;
    QHCanvasNode shown = node;
    shown.subpath = subpathOf(m_preview->heading);
    return shown;
}

std::optional<QString> QHWhiteboardController::bandHeading(const QString &node) const
{
    return m_band && m_band->first == node ? std::optional(m_band->second) : std::nullopt;
}

// Arrows on open headings belong to the hovered card and to a card selected alone; with two or
// more selected, the selection adds none.
void QHWhiteboardController::updateOpenArrows()
{
    QSet<QString> wanted;
    if (m_hoveredNode)
        wanted.insert(*m_hoveredNode);
    if (m_selectedNodes.size() == 1)
        wanted.insert(*m_selectedNodes.cbegin());
    if (wanted == m_openArrowCards)
        return;
    // Takes the cards that are in just one of the two sets. Going from A to A and B updates B
    // alone, and A is not drawn again.
    const QSet<QString> changed = (wanted - m_openArrowCards) | (m_openArrowCards - wanted);
    m_openArrowCards = wanted;
    for (const QString &id : changed) {
        const auto layout = m_layouts.find(id);
        // A card with no open fold target has no such arrow to show or hide, so it is left alone.
        if (layout == m_layouts.end()
            || std::none_of(layout->foldTargets.cbegin(), layout->foldTargets.cend(),
                [](const QHCanvasCardLayout::FoldTarget &target) { return !target.isFolded; }))
            continue;
        layout->showsOpenArrows = wanted.contains(id);
        if (scene)
            scene->updateCard(id, *layout);
    }
}
