// Hoisting: the editor shows one heading and its section only. The rows before and after it leave
// the text storage for a hoist level on a stack, with the folds among them; unhoisting puts them
// back around whatever the section has become. Undo steps find their level again by its token
// and the stack depth, and do nothing once the stack went another way.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"
#include "QHCore/Lexer/QHLineSeparators.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <QPointer>

// Decides whether hoisting a row would change what is shown. Inside a hoist the check for the
// whole note is skipped, so a hoistable row always qualifies there.
bool QHDocumentCore::isMeaningfullyHoistable(qsizetype index) const
{
    const qsizetype count = m_paragraphs.size();
    if (index < 0 || index >= count)
        return false;
    const Paragraph &row = m_paragraphs.at(index);
    if (!row.isHoistable())
        return false;
    if (isHoisted())
        return true;
    // Hoisting the first heading whose section is the whole note would hide nothing.
    return !(index == 0 && paragraphSubtreeEnd(index) == count - 1);
}

bool QHDocumentCore::hoist(qsizetype from)
{
    if (from < 0 || from >= m_paragraphs.size() || !isMeaningfullyHoistable(from))
        return false;
    // The index of the section's last row, included in it. The dereference relies on a hoistable
    // row having a section.
    const qsizetype end = *paragraphSubtreeEnd(from);
    QHTextMutator &mutator = text();
    // Taken before the deletions: the hidden rows read their styled text from this copy after it
    // has left the storage.
    const QHMutableAttributedString styled = mutator.attributedString();

    HoistState level(m_paragraphs.at(from).id);
    // Identifies this level to its undo step and to the line states kept beside the stack, so it
    // has to be set before the rows are stashed.
    level.token = QUuid::createUuid();
    // With 100 characters of text and a section from 30 to 70, the prefix and the suffix are 30
    // characters each.
    level.prefixCharCount = m_paragraphs.rangeAt(from).location;
    level.suffixCharCount = std::max<qsizetype>(mutator.length() - m_paragraphs.rangeAt(end).end(), 0);
    m_hoistJustOccurred = level.prefixCharCount + level.suffixCharCount >= 1;

    // While hoist undo is suppressed, neither a group is opened nor an undo step registered.
    const bool grouping = !m_hoistUndoSuppressed;
    if (grouping)
        mutator.beginUndoGrouping(QStringLiteral("Hoist"));
    mutator.beginEditing();
    // The suffix first, so that deleting the prefix does not move it.
    if (level.suffixCharCount > 0)
        mutator.deleteCharacters({ m_paragraphs.rangeAt(end).end(), level.suffixCharCount });
    if (level.prefixCharCount > 0)
        mutator.deleteCharacters({ 0, level.prefixCharCount });
    mutator.endEditing();

    // The rows that left the text leave the list for the level, with the folds among them.
    const QSet<QUuid> hiddenIDs = stashRowsAround(from, end, styled, level);
    // Folds of hidden rows go with the level, so the list of active folds does not name rows that
    // are no longer shown.
    stashFoldedSections(hiddenIDs, level.stashedFoldedSections);
    // Both values are copied because the level is moved onto the stack next.
    const qsizetype prefixCharCount = level.prefixCharCount;
    const QUuid token = level.token;
    m_hoistStack.append(std::move(level));
    // The remaining rows still carry their positions in the full text. After the shift the heading
    // starts at zero, as it does in the storage.
    m_paragraphs.shiftLocations(0, -prefixCharCount);
    // The first and the last row have lost their neighbours, so their grouping is worked out
    // again.
    regroupRows(0, 0);
    regroupRows(m_paragraphs.size() - 1, m_paragraphs.size() - 1);

    // The caret goes to the first row below the heading, or to the end of the text when the
    // heading stands alone.
    const qsizetype caret = m_paragraphs.size() >= 2 ? m_paragraphs.rangeAt(1).location : mutator.length();
    mutator.setSelectedRange({ caret, 0 });
    mutator.scrollRangeToVisible({ 0, 0 });
    // Registered after the level is on the stack, so that the recorded depth includes it.
    // undoHoist compares against exactly that depth.
    if (!m_hoistUndoSuppressed)
        registerHoistUndo(int(m_hoistStack.size()), token);
    if (grouping)
        mutator.endUndoGrouping();
    postHoistChanged();
    return true;
}

void QHDocumentCore::unhoist()
{
    unhoistTopLevel(QStringLiteral("Unhoist"), false);
}

void QHDocumentCore::unhoistAll()
{
    if (!isHoisted())
        return;
    QHTextMutator &mutator = text();
    // One outer group around all the levels. The calls inside pass no name and open no group of
    // their own, so a single undo brings the whole stack back.
    mutator.beginUndoGrouping(QStringLiteral("Unhoist"));
    while (isHoisted())
        unhoistTopLevel(std::nullopt, false);
    mutator.endUndoGrouping();
}

// Puts the text back first, then the folds, then the rows, and registers the way back in. A name
// opens an undo group under it; ownStep opens one called "Unhoist" when no name is given. With
// neither, the work joins whatever group the caller has open.
void QHDocumentCore::unhoistTopLevel(const std::optional<QString> &actionName, bool ownStep)
{
    if (m_hoistStack.isEmpty())
        return;
    HoistState state = m_hoistStack.takeLast();
    QHTextMutator &mutator = text();
    // Read before the text changes, in positions of the section alone. It is used below to keep
    // the selection and again when the hoist is re-entered.
    const QHRange selection = mutator.selectedRange();
    const bool headingGone = !m_paragraphs.containsID(state.rootID);
    m_lastUnhoistKeptSelection = headingGone;

    const QHAttributedString prefix = joinedStyledText(state.prefixParagraphs);
    const QHAttributedString suffix = joinedStyledText(state.suffixParagraphs);
    const qsizetype length = mutator.length();
    // The text below the section starts on a line of its own.
    const bool addedLineBreak = suffix.length() > 0 && length > 0
        && !QHLineSeparators::isTerminator(mutator.substring({ length - 1, 1 }).front());
    QHMutableAttributedString lineBreak(QStringLiteral("\n"));
    // The added line break takes the attributes of the section's last character.
    if (addedLineBreak)
        lineBreak.setAttributes(mutator.attributes(length - 1), { 0, 1 });
    m_unhoistJustOccurred = prefix.length() + suffix.length() > 0;

    std::optional<QString> groupName = actionName;
    if (!groupName && ownStep)
        groupName = QStringLiteral("Unhoist");
    const bool grouped = groupName && !m_hoistUndoSuppressed;
    if (grouped)
        mutator.beginUndoGrouping(*groupName);
    mutator.beginEditing();
    // The line break must go in before the suffix, as both are appended at the current end of the
    // text.
    if (addedLineBreak)
        mutator.replaceCharacters({ mutator.length(), 0 }, lineBreak);
    if (suffix.length() > 0)
        mutator.replaceCharacters({ mutator.length(), 0 }, suffix);
    if (prefix.length() > 0)
        mutator.replaceCharacters({ 0, 0 }, prefix);
    mutator.endEditing();

    modifyFoldedSections([&](QList<FoldedSection> &sections) { sections.append(state.stashedFoldedSections); });
    // A section whose text was emptied leaves one empty row behind. It goes, or it would remain
    // between the prefix and the suffix as a row without text.
    if (m_paragraphs.size() == 1 && m_paragraphs.rangeAt(0).length == 0)
        m_paragraphs.clear();
    // The last row takes in the added line break, so that the rows again cover the text up to
    // where the suffix starts.
    if (addedLineBreak && !m_paragraphs.isEmpty()) {
        m_paragraphs.update(
            m_paragraphs.size() - 1, [&](Paragraph &row) { appendLineBreak(lineBreak.toAttributedString(), row); });
    }
    const qsizetype shown = m_paragraphs.size();
    m_paragraphs.shiftLocations(0, prefix.length());
    // The level's rows move into the list: its undo keeps what it needs besides them.
    const qsizetype beforeCount = state.prefixParagraphs.size();
    const qsizetype afterCount = state.suffixParagraphs.size();
    // Takes the line states saved for this level out of the map, whether or not they can be used.
    // If their counts do not match the rows, they are dropped and the rows are classified again.
    const std::optional<StashedLineStates> states = [&]() -> std::optional<StashedLineStates> {
        const auto it = m_hoistLineStates.find(state.token);
        if (it == m_hoistLineStates.end())
            return std::nullopt;
        StashedLineStates taken = std::move(*it);
        m_hoistLineStates.erase(it);
        if (qsizetype(taken.prefix.size()) != beforeCount || qsizetype(taken.suffix.size()) != afterCount)
            return std::nullopt;
        return taken;
    }();
    // The suffix rows are laid from the end of the section, or directly after the prefix if no row
    // of it is left. The exchange empties the state, so the copy kept for undo does not hold the
    // rows a second time.
    QList<Paragraph> after = qhRowsLaidFrom(
        std::exchange(state.suffixParagraphs, {}), shown > 0 ? m_paragraphs.rangeAt(shown - 1).end() : prefix.length());
    QList<Paragraph> before = qhRowsLaidFrom(std::exchange(state.prefixParagraphs, {}), 0);
    // Both go in: the id sets grow once.
    m_paragraphs.reserve(m_paragraphs.size() + before.size() + after.size());
    if (states) {
        // The rows come back classified as they left: only where they meet what the section
        // became is grouped again, as far as that reaches.
        m_paragraphs.insert(shown, std::move(after), states->suffix);
        // The rows before the section go in second. Inserted first, they would move the index at
        // which the rows after it belong.
        m_paragraphs.insert(0, std::move(before), states->prefix);
        // From the last row of the prefix to the first of the suffix: with 3 rows before and 5 in
        // the section, rows 2 to 8.
        regroupRows(beforeCount - 1, beforeCount + shown);
    } else {
        insertRows(shown, std::move(after));
        insertRows(0, std::move(before));
        // What the section became meets the rows around it again.
        regroupRows(0, beforeCount);
        regroupRows(beforeCount + shown - 1, m_paragraphs.size() - 1);
    }

    // With the heading deleted there is no row to return to, so the selection stays on the same
    // text. A selection at 5 behind a prefix of 30 moves to 35, cut at the text's end. Otherwise
    // the caret goes to the heading.
    if (headingGone) {
        const qsizetype textLength = mutator.length();
        const qsizetype at = std::min(textLength, prefix.length() + selection.location);
        const QHRange kept { at, std::min(textLength - at, selection.length) };
        mutator.setSelectedRange(kept);
        mutator.scrollRangeToVisible(kept);
    } else {
        moveCaretToRow(state.rootID);
    }
    // Records what reenterHoist needs to cut the same edges again. The undo action holds a
    // QPointer, so it does nothing once the document core is gone.
    if (!m_hoistUndoSuppressed) {
        HoistExit exit;
        exit.state = state;
        exit.prefixLength = prefix.length();
        exit.suffixLength = suffix.length();
        exit.selection = selection;
        exit.ownStep = ownStep;
        exit.addedLineBreak = addedLineBreak;
        QPointer<QHDocumentCore> core(this);
        mutator.registerUndoAction([core, exit] {
            if (core)
                core->reenterHoist(exit);
        });
    }
    if (grouped)
        mutator.endUndoGrouping();
    logFoldIntegrityIfBroken(QStringLiteral("after unhoist"));
    postHoistChanged();
}

// True when deleting the range would take a heading row that is down to one character. It only
// looks at the first row and changes nothing.
bool QHDocumentCore::caretDeleteRemovesHoistRoot(QHRange range) const
{
    if (!isHoisted() || range.length <= 0 || m_paragraphs.isEmpty())
        return false;
    const Paragraph &first = m_paragraphs.at(0);
    return first.id == m_hoistStack.constLast().rootID && first.range.length == 1
        && first.range.location >= range.location && first.range.location < range.end();
}

void QHDocumentCore::unhoistIfRootDeleted(bool inUserAction)
{
    QHTextMutator &mutator = text();
    // During undo and redo the registered steps restore the levels themselves; leaving one here as
    // well would put the stack out of step with them.
    if (mutator.isUndoing() || mutator.isRedoing())
        return;
    // A loop, because the heading of the next level may be gone too, as when nested levels share
    // one heading. Outside a user's action each unhoist gets an undo step of its own.
    while (isHoisted() && !m_paragraphs.containsID(m_hoistStack.constLast().rootID))
        unhoistTopLevel(std::nullopt, !inUserAction);
}

void QHDocumentCore::undoHoist(int expectedDepth, const std::optional<QUuid> &token)
{
    const std::optional<QUuid> last
        = m_hoistStack.isEmpty() ? std::nullopt : std::optional<QUuid>(m_hoistStack.constLast().token);
    // Depth and token must both match. The depth alone could fit a different level hoisted later
    // at the same height.
    if (m_hoistStack.size() != expectedDepth || last != token) {
        qCWarning(qhFoldIntegrityLog).noquote() << QStringLiteral("hoist undo skipped — stack depth %1, expected %2")
                                                       .arg(m_hoistStack.size())
                                                       .arg(expectedDepth);
        return;
    }
    unhoistTopLevel(std::nullopt, false);
}

// Undoes an unhoist by hiding the same number of characters at both ends again. The rows are
// stashed anew from the present list, not restored from the old level.
void QHDocumentCore::reenterHoist(const HoistExit &exit)
{
    QHTextMutator &mutator = text();
    const qsizetype P = exit.prefixLength;
    const qsizetype S = exit.suffixLength;
    const qsizetype W = mutator.length();
    const qsizetype n = m_paragraphs.size();
    qsizetype b = 0;
    qsizetype c = 0;
    // Counts rows from the top until they hold the prefix's characters. The sum must meet the edge
    // exactly: with a prefix of 30 and rows of 10, 15 and 8 it reaches 33, and the re-entry is
    // skipped.
    while (P >= 1 && b < n && c < P)
        c += m_paragraphs.rangeAt(b++).length;
    qsizetype j = 0;
    qsizetype l = 0;
    // The same from the bottom, limited to rows not already counted for the prefix.
    while (j < n - b && l < S)
        l += m_paragraphs.rangeAt(n - 1 - j++).length;
    const qsizetype e = n > 0 ? m_paragraphs.rangeAt(n - 1).end() : 0;
    // The last row must also end where the text ends. All of this is checked before the first
    // change, so a skipped re-entry leaves text, rows and stack as they were.
    if (c != P || l != S || e != W) {
        qCWarning(qhFoldIntegrityLog).noquote()
            << QStringLiteral("hoist re-entry skipped — rows do not meet its edges: prefix %1/%2 suffix %3/%4 rows %5 "
                              "text %6")
                   .arg(c)
                   .arg(P)
                   .arg(l)
                   .arg(S)
                   .arg(e)
                   .arg(W);
        return;
    }
    HoistState level = exit.state;
    // Cleared because the stashing below fills them again from what is in the document now. The
    // token stays, so older undo steps still find the level.
    level.prefixParagraphs.clear();
    level.suffixParagraphs.clear();
    level.stashedFoldedSections.clear();
    const QHMutableAttributedString styled = mutator.attributedString();
    level.prefixCharCount = P;
    level.suffixCharCount = S;
    // The line break added by the unhoist is taken out only if the section still has text and
    // still ends in one.
    const bool removeLineBreak = exit.addedLineBreak && P < W - S && W - S - 1 >= 0
        && mutator.substring({ W - S - 1, 1 }) == QStringLiteral("\n");
    m_hoistJustOccurred = P + S > 0 || removeLineBreak;
    mutator.beginEditing();
    // Deleted from the back to the front, so that the positions worked out from the old length
    // stay right.
    if (S > 0)
        mutator.deleteCharacters({ W - S, S });
    if (removeLineBreak)
        mutator.deleteCharacters({ W - S - 1, 1 });
    if (P > 0)
        mutator.deleteCharacters({ 0, P });
    mutator.endEditing();

    // The rows from b to n - j - 1 stay. If the section has no rows, the first index is one above
    // the last and both stashed parts meet there.
    const QSet<QUuid> hiddenIDs = stashRowsAround(b, n - j - 1, styled, level);
    stashFoldedSections(hiddenIDs, level.stashedFoldedSections);
    const QUuid token = level.token;
    const QUuid rootID = level.rootID;
    m_hoistStack.append(std::move(level));
    m_paragraphs.shiftLocations(0, -P);
    if (removeLineBreak && !m_paragraphs.isEmpty()) {
        const qsizetype last = m_paragraphs.size() - 1;
        // The row list has to follow the removed line break. A row that held nothing else
        // disappears; a longer one loses the character from its range, its plain text and its
        // styled text alike.
        if (m_paragraphs.rangeAt(last).length <= 1) {
            m_paragraphs.remove(last);
        } else {
            m_paragraphs.update(last, [](Paragraph &row) {
                row.range.length -= 1;
                if (row.text)
                    row.text->chop(1);
                if (row.attrText && row.attrText->length() > 0) {
                    row.attrText = std::make_shared<const QHAttributedString>(
                        QHMutableAttributedString(*row.attrText)
                            .attributedSubstring({ 0, row.attrText->length() - 1 })
                            .toAttributedString());
                }
            });
        }
    }
    // The list keeps at least one row, even for an empty section. Unhoisting drops that empty row
    // again.
    if (m_paragraphs.isEmpty())
        m_paragraphs.append(Paragraph(QHRange {}, std::nullopt));
    regroupRows(0, 0);
    regroupRows(m_paragraphs.size() - 1, m_paragraphs.size() - 1);

    const qsizetype textLength = mutator.length();
    // The recorded selection was measured in the section alone, which is what the text holds
    // again. It is cut in case the section is shorter now.
    const qsizetype at = std::min(textLength, exit.selection.location);
    const QHRange selection { at, std::min(textLength - at, exit.selection.length) };
    mutator.setSelectedRange(selection);
    mutator.scrollRangeToVisible(selection);
    if (!m_hoistUndoSuppressed)
        registerHoistUndo(int(m_hoistStack.size()), token);

    // Undoing an unhoist that followed the deletion of the hoisted heading: the heading is not
    // back yet. An unhoist of its own takes the deletion back too; inside a user's edit, the
    // first row stands in for the heading.
    if (mutator.isUndoing() && !m_paragraphs.containsID(rootID)) {
        QPointer<QHDocumentCore> core(this);
        const bool ownStep = exit.ownStep;
        // The conditions are checked again when the undo step has ended: by then the level may
        // have been left or the heading may be back, and nothing more is needed.
        mutator.afterUndoStep([core, token, rootID, ownStep] {
            if (!core || core->m_hoistStack.isEmpty() || core->m_hoistStack.constLast().token != token
                || core->m_paragraphs.containsID(rootID))
                return false;
            if (ownStep)
                return true;
            // Giving the level a root that exists keeps unhoistIfRootDeleted from leaving the
            // hoist at its next check.
            if (!core->m_paragraphs.isEmpty() && core->m_paragraphs.rangeAt(0).length > 0)
                core->m_hoistStack.last().rootID = core->m_paragraphs.at(0).id;
            return false;
        });
    }
    postHoistChanged();
}

// Takes the rows outside first to last out of the list and stores them in the level with their
// text. Must run before the remaining rows are shifted, because the rows' locations are looked up
// in the styled copy of the full text. Returns the ids of those that own a folded section.
QSet<QUuid> QHDocumentCore::stashRowsAround(
    qsizetype first, qsizetype last, const QHMutableAttributedString &styled, HoistState &level)
{
    // Both ranges are given in one call, with indexes from before the removal. For 12 rows with 3
    // to 7 staying, they are rows 0 to 2 and 8 to 11.
    std::vector<QHParagraphList::TakenRows> taken
        = m_paragraphs.take({ { 0, first }, { last + 1, m_paragraphs.size() - last - 1 } });
    QSet<QUuid> withSections;
    CharacterReader characters(styled);
    for (QHParagraphList::TakenRows &part : taken) {
        readStyledText(part.rows, styled, characters, 0);
        for (const Paragraph &row : std::as_const(part.rows)) {
            if (hasSectionWithID(row.id))
                withSections.insert(row.id);
        }
    }
    level.prefixParagraphs = std::move(taken[0].rows);
    level.suffixParagraphs = std::move(taken[1].rows);
    // Stored under the level's token, where unhoistTopLevel picks them up to avoid classifying the
    // rows again.
    m_hoistLineStates.insert(level.token, { std::move(taken[0].states), std::move(taken[1].states) });
    return withSections;
}

// Splits the folds in one pass and keeps their order in both lists. A fold without an id belongs
// to no row that could be hidden and stays.
void QHDocumentCore::stashFoldedSections(const QSet<QUuid> &ids, QList<FoldedSection> &into)
{
    modifyFoldedSections([&](QList<FoldedSection> &sections) {
        QList<FoldedSection> staying;
        for (FoldedSection &section : sections) {
            if (section.id && ids.contains(*section.id))
                into.append(std::move(section));
            else
                staying.append(std::move(section));
        }
        sections = std::move(staying);
    });
}

void QHDocumentCore::registerHoistUndo(int depth, const QUuid &token)
{
    QPointer<QHDocumentCore> core(this);
    // Captures the depth and the token by value, so the step can tell later whether its level is
    // still on top.
    text().registerUndoAction([core, depth, token] {
        if (core)
            core->undoHoist(depth, token);
    });
}

// Called last by the methods that change the stack, so observers find text, rows and folds already
// in agreement.
void QHDocumentCore::postHoistChanged()
{
    QHNotificationCenter::defaultCenter().post(qhHoistChanged, this);
}
