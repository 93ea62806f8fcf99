// Folding one row: the rows under it leave the text storage and the cache for a folded section
// keyed by the row's identity, and unfolding puts them back after the row exactly as they were.
// Each is one undo step; undo and redo find the row again by its identity.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"
#include "QHCore/DocumentModel/QHFoldRules.h"
#include "QHCore/Lexer/QHLineSeparators.h"

#include "QHPlatform/QHUuidText.h"

#include <QPointer>

namespace {

QString rangeText(QHRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

// Whether a stored row's text ends its line.
bool endsWithLineBreak(const QString &text)
{
    return !text.isEmpty() && QHLineSeparators::isTerminator(text.back());
}

} // namespace

int QHDocumentCore::fold(qsizetype from)
{
    return foldAtMost(from, -1);
}

int QHDocumentCore::foldAtMost(qsizetype from, qsizetype most)
{
    if (from < 0 || from + 1 >= m_paragraphs.size())
        return 0;
    const Paragraph owner = m_paragraphs.at(from);
    // A folded row has its section: a second one would hide rows under it twice over.
    if (owner.childrenAreFolded)
        return 0;
    QHFoldRules rules = QHFoldRules::forFold(owner);
    qsizetype last = from;
    // Undoing an unfold hides again exactly the rows that came out: the text is as the unfold left
    // it, but the rules may read it otherwise than when the row folded (a fence above that was
    // typed into pairs the fences anew).
    const bool exact = most >= 0 && QHFoldRules::canOwnRows(owner);
    while (last + 1 < m_paragraphs.size() && (most < 0 || last - from < most)
        && (exact || rules.take(m_paragraphs.at(last + 1))))
        ++last;
    if (last == from)
        return 0;
    if (last + 1 < m_paragraphs.size()) {
        const qsizetype ownerEnd = m_paragraphs.rangeAt(from).end();
        const qsizetype next = m_paragraphs.rangeAt(last + 1).location;
        if (ownerEnd > 0 && next < text().length()
            && QHFoldRules::wouldJoinLineEnds(text().characterAt(ownerEnd - 1), text().characterAt(next)))
            return 0;
    }

    const qsizetype start = m_paragraphs.rangeAt(from + 1).location;
    const qsizetype end = m_paragraphs.rangeAt(last).end();
    const QHMutableAttributedString styled = text().attributedSubstring({ start, end - start });
    CharacterReader styledCharacters(styled);
    QList<Paragraph> hidden;
    QHash<QUuid, qsizetype> nested;
    QList<qsizetype> merged;
    for (qsizetype i = from + 1; i <= last; ++i) {
        const Paragraph &row = m_paragraphs.at(i);
        hidden.append(stashedCopy(row, styled, styledCharacters, start));
        // A folded row taken in brings its hidden rows along and its own section goes, whatever
        // the rule: a row that folded before it became code or comment text would otherwise
        // leave a section without its row.
        if (!row.childrenAreFolded)
            continue;
        if (const std::optional<qsizetype> section = foldedSectionIndex(row.id)) {
            const FoldedSection &inner = m_foldedSections[*section];
            nested.insert(inner.nestedCounts);
            nested.insert(row.id, inner.paragraphs().size());
            hidden.append(inner.paragraphs());
            merged.append(*section);
            modifyFoldedSections([&](QList<FoldedSection> &sections) { sections[*section].id = std::nullopt; });
        }
    }
    // Every stored row ends its line, also the last row of a note without a final line break.
    Paragraph &tail = hidden.last();
    m_foldAddedLineBreak = false;
    if (tail.text && !tail.text->isEmpty() && !endsWithLineBreak(*tail.text)) {
        appendLineBreak(QHAttributedString(QStringLiteral("\n")), tail);
        m_foldAddedLineBreak = true;
    }
    qsizetype characters = 0;
    for (const Paragraph &row : std::as_const(hidden))
        characters += row.range.length;
    FoldedSection section(owner.id);
    section.setParagraphs(std::move(hidden));
    section.characters = characters;
    section.nestedCounts = std::move(nested);
    modifyFoldedSections([&](QList<FoldedSection> &sections) {
        std::sort(merged.begin(), merged.end(), std::greater<>());
        for (const qsizetype index : std::as_const(merged))
            sections.removeAt(index);
        sections.append(section);
    });

    // A row folded by its count alone has children from then on all the same.
    m_paragraphs.update(from, [exact](Paragraph &row) {
        row.childrenAreFolded = true;
        if (exact)
            row.hasChildren = true;
    });
    removeFoldedRows(from + 1, last, end - start);

    const bool registering = !m_suppressUndoRegistration;
    QHTextMutator &mutator = text();
    if (registering)
        mutator.beginUndoGrouping(QStringLiteral("Fold"));
    mutator.beginEditing();
    mutator.deleteCharacters({ start, end - start });
    mutator.endEditing();
    moveCaretToRow(owner.id);
    if (registering) {
        registerFoldUndo(owner.id, true, m_foldAddedLineBreak);
        mutator.endUndoGrouping();
    }
    return int(last - from);
}

void QHDocumentCore::unfold(qsizetype to)
{
    if (to < 0 || to >= m_paragraphs.size()) {
        qCWarning(qhFoldIntegrityLog).noquote()
            << QStringLiteral("unfold(to:) out-of-bounds — to=%1 paragraphs.count=%2").arg(to).arg(m_paragraphs.size());
        return;
    }
    const Paragraph row = m_paragraphs.at(to);
    const qsizetype end = row.range.end();
    QHTextMutator &mutator = text();
    if (mutator.length() < end) {
        qCWarning(qhFoldIntegrityLog).noquote()
            << QStringLiteral("unfold(to:) stale range — paragraph[%1] range=%2 docLen=%3")
                   .arg(to)
                   .arg(rangeText(row.range))
                   .arg(mutator.length());
        return;
    }
    const std::optional<qsizetype> section = foldedSectionIndex(row.id);
    if (!section) {
        qCWarning(qhFoldIntegrityLog).noquote()
            << QStringLiteral("unfold(to:) no FoldedSection — paragraph[%1] (id %2) has childrenAreFolded=%3 but no "
                              "matching foldedSection")
                   .arg(to)
                   .arg(QHUuidText::canonical(row.id))
                   .arg(row.childrenAreFolded ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    }
    const bool registering = !m_suppressUndoRegistration;
    if (registering)
        mutator.beginUndoGrouping(QStringLiteral("Unfold"));
    m_paragraphs.update(to, [](Paragraph &paragraph) { paragraph.childrenAreFolded = false; });
    m_newParagraphs = paragraphsForUnfold(*section);
    m_lastUnfoldedRowCount = m_newParagraphs ? m_newParagraphs->size() : 0;
    // An edit that inserts nothing never reaches the edit entry, which would leave the flag up
    // for the next edit.
    if (m_newParagraphs->isEmpty()) {
        regroupRows(to, to);
    } else {
        m_unfoldJustOccurred = true;
        insertUnfoldedText(end);
    }
    modifyFoldedSections([&](QList<FoldedSection> &sections) { sections.removeAt(*section); });
    moveCaretToRow(row.id);
    if (registering) {
        registerFoldUndo(row.id, false, false, m_lastUnfoldedRowCount);
        mutator.endUndoGrouping();
    }
}

// The undo of a fold unfolds and registers the redo, which folds again; and the other way round.
// Each redo registers the undo again, so that undo and redo can follow each other any number of
// times. Undoing a fold that gave the note a final line break takes it away again, so that
// undoing what came before the fold gives the note back as it was. Folding again hides no more
// than the rows that came out: a row that came to stand after them since stays in sight, where
// the steps before expect it.
void QHDocumentCore::registerFoldUndo(const QUuid &id, bool folded, bool addedLineBreak, qsizetype shownRows)
{
    QPointer<QHDocumentCore> core(this);
    // Where the row stands with every fold open: an undone edit can hand its line another
    // identity by the time the step runs, and then the row found there is the one to change.
    const qsizetype place = openedIndexOfRow(id);
    text().registerUndoAction([core, id, folded, addedLineBreak, place, shownRows] {
        if (!core)
            return;
        core->m_foldAddedLineBreak = false;
        const qsizetype most = folded ? -1 : shownRows;
        const std::optional<QUuid> row = core->foldReplayRow(id, place, !folded, most);
        if (!row || !core->runFoldReplay(*row, !folded, most))
            return;
        if (folded && addedLineBreak)
            core->dropAddedLineBreak();
        core->registerFoldUndo(
            *row, !folded, !folded && core->m_foldAddedLineBreak, folded ? core->m_lastUnfoldedRowCount : -1);
    });
}

qsizetype QHDocumentCore::openedIndexOfRow(const QUuid &id) const
{
    QHash<QUuid, qsizetype> indices;
    if (!openedIndicesOf({ id }, indices, false)) {
        const QList<Paragraph> opened = virtualUnfoldAll().value_or(QList<Paragraph>());
        for (qsizetype i = 0; i < opened.size(); ++i) {
            if (opened[i].id == id)
                indices.insert(id, i);
        }
    }
    return indices.value(id, -1);
}

std::optional<QUuid> QHDocumentCore::foldReplayRow(const QUuid &id, qsizetype place, bool folding, qsizetype most) const
{
    const bool shown = m_paragraphs.containsID(id);
    if (shown && (place < 0 || openedIndexOfRow(id) == place))
        return id;
    // The identity went to another line since (an undone edit hands a line the identity of one
    // deleted earlier with the same text): the row at its place takes the step when it can.
    if (place >= 0) {
        const QList<Paragraph> opened = virtualUnfoldAll().value_or(QList<Paragraph>());
        if (place < opened.size()) {
            const QUuid found = opened[place].id;
            if (const std::optional<qsizetype> index = indexOfRow(found)) {
                // Only a shown row that can take the step. Folding by a count of rows, a row can
                // own them without children of its own (a closing fence that folded as an opener).
                const Paragraph &row = m_paragraphs.at(*index);
                const bool canFold
                    = !row.childrenAreFolded && (row.hasChildren || (most >= 0 && QHFoldRules::canOwnRows(row)));
                if (folding ? canFold : row.childrenAreFolded)
                    return found;
            }
        }
    }
    return shown ? std::optional<QUuid>(id) : std::nullopt;
}

void QHDocumentCore::dropAddedLineBreak()
{
    // The line break ends the note, as it did when the fold added it: the steps undone before
    // this one gave the text back as the fold left it. It is looked for there and not by the
    // identity of the row it was added to, which an undone edit since can have handed to another
    // line (the row folded, even).
    if (m_paragraphs.isEmpty())
        return;
    const QHRange range = m_paragraphs.rangeAt(m_paragraphs.size() - 1);
    QHTextMutator &mutator = text();
    if (range.length < 2 || range.end() != mutator.length() || mutator.characterAt(range.end() - 1) != u'\n')
        return;
    mutator.beginEditing();
    mutator.deleteCharacters({ range.end() - 1, 1 });
    mutator.endEditing();
}

bool QHDocumentCore::runFoldReplay(const QUuid &id, bool folding, qsizetype most)
{
    const std::optional<qsizetype> index = indexOfRow(id);
    if (!index)
        return false;
    const bool suppressed = m_suppressUndoRegistration;
    m_suppressUndoRegistration = true;
    const qsizetype i = *index;
    const std::function<void()> work = [this, i, folding, most] {
        if (folding)
            foldAtMost(i, most);
        else
            unfold(i);
    };
    if (m_foldReplayHook)
        m_foldReplayHook(QHFoldReplay { int(i), folding }, work);
    else
        work();
    m_suppressUndoRegistration = suppressed;
    moveCaretToRow(id);
    return true;
}

void QHDocumentCore::moveCaretToRow(const QUuid &id)
{
    const std::optional<qsizetype> index = indexOfRow(id);
    if (!index)
        return;
    const QHRange caret { m_paragraphs.rangeAt(*index).location, 0 };
    QHTextMutator &mutator = text();
    mutator.setSelectedRange(caret);
    mutator.scrollRangeToVisible(caret);
    mutator.resetTypingAttributes();
}

std::optional<qsizetype> QHDocumentCore::paragraphSubtreeEnd(qsizetype from) const
{
    const qsizetype count = m_paragraphs.size();
    if (from < 0 || from >= count)
        return std::nullopt;
    const Paragraph &row = m_paragraphs.at(from);
    if (const std::optional<qint64> level = row.type.headingLevel()) {
        for (qsizetype i = from + 1; i < count; ++i) {
            const std::optional<qint64> next = m_paragraphs.at(i).type.headingLevel();
            if (next && *next <= *level)
                return i - 1;
        }
        return count - 1;
    }
    if (!row.hasChildren || from == count - 1)
        return from;
    qsizetype last = from;
    while (last + 1 < count) {
        const Paragraph &next = m_paragraphs.at(last + 1);
        if (next.tabLevel <= row.tabLevel && next.type != ParagraphType::isEmpty())
            break;
        ++last;
    }
    return last;
}
