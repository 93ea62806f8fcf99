/*
 * Drives a headless editor through drawn edits and view changes and checks the document core after
 * each of them. nextStep chooses what to do from the current state, and apply carries it out,
 * makes the same text change in the plain copy m_plain and compares the two. Problems come back as
 * text, and an empty string means that none was found. m_bodies holds the saved bodies that may
 * turn up again on undo, and m_undoExact drops to false once undoing can no longer be expected to
 * restore the view exactly. After the steps, undoAll walks the history back and redoAll forward
 * again.
 */
#include "QHCore/DocumentModel/QHEditScript.h"
#include "QHCore/DocumentModel/QHFoldRules.h"
#include "QHCore/DocumentModel/QHGuardedEdit.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include <QHash>
#include <QSet>

#include <array>

namespace {

// Characters typed one at a time: letters, and the ones that change what a line is.
constexpr std::array<char16_t, 18> kTyped { u'a', u'e', u'x', u' ', u'\t', u'#', u'-', u'*', u'>', u'`', u'|', u'[',
    u']', u'1', u'.', u':', u'<', u'!' };

// Text pasted: Markdown blocks, and line ends of every kind.
const std::array<QString, 16> &snippets()
{
    // Some of these open a fence or a comment without closing it, so that one paste changes what
    // the rows after it are.
    static const std::array<QString, 16> all {
        QStringLiteral("```\ncode\n```\n"),
        QStringLiteral("```swift\n"),
        QStringLiteral("| a | b |\n|:--|--:|\n| 1 | 2 |\n"),
        QStringLiteral("|---|\n"),
        QStringLiteral("<!-- note\nhidden\n-->\n"),
        QStringLiteral("-->"),
        QStringLiteral("<!--\n"),
        QStringLiteral("# Heading\n\tbody\n"),
        QStringLiteral("- [ ] task\n\t- [x] done\n"),
        QStringLiteral("> quote\n> > deeper\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("line one\r\nline two\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("a\u2028b\u2029c\u0085"),
        QStringLiteral("1. first\n2. second\n"),
        QStringLiteral("  \n---\n"),
    };
    return all;
}

QString describe(const QHRange &range)
{
    return QStringLiteral("%1+%2").arg(range.location).arg(range.length);
}

// Empty text ends no line.
bool endsItsLine(const QString &text)
{
    return !text.isEmpty() && QHLineSeparators::isTerminator(text.back());
}

// The same text, or the same with the one final line break a fold adds at the end of a note
// without one.
bool sameUpToFinalLineBreak(const QString &actual, const QString &expected)
{
    // Works in one direction only: "a\n" passes where "a" is expected, but "a" does not pass for
    // "a\n", nor "a\n\n" for "a\n".
    return actual == expected || (actual == expected + u'\n' && !endsItsLine(expected));
}

bool hasRepeatedLine(const QString &text)
{
    // Lines are compared with their terminators, so "a\n" and a last "a" count as different. Blank
    // lines may repeat.
    QSet<QString> seen;
    for (qsizetype at = 0; at < text.size();) {
        const QHLineSeparators::Line line = QHLineSeparators::lineFrom(text, at);
        const QString lineText = text.mid(at, line.end - at);
        if (!lineText.trimmed().isEmpty() && seen.contains(lineText))
            return true;
        seen.insert(lineText);
        at = line.end;
    }
    return false;
}

// A row's end less its final line break.
qsizetype textEndOf(const QString &text, const QHRange &row)
{
    // Takes off a single character: for a row that ends in "\r\n" the result lies between the two.
    // The bound is tested before the character is read.
    const qsizetype end = row.end();
    return row.length > 0 && end <= text.size() && QHLineSeparators::isTerminator(text[end - 1]) ? end - 1 : end;
}

// Keeps an empty problem empty, since a prefix alone would read as a failure.
QString problemAfter(const QString &what, const QString &problem)
{
    return problem.isEmpty() ? QString() : what + problem;
}

} // namespace

// The plain copy starts from the body to be saved, which has the folded rows in it, while
// m_undoBase is the shown text. The first body is remembered at once, so that undoing back to it
// is accepted.
QHEditScript::QHEditScript(QHHeadlessTextMutator &editor)
    : m_editor(editor)
    , m_plain(editor.core().savableState(std::nullopt).body)
    , m_undoBase(editor.string())
{
    remember(m_plain);
}

// Draws one edit against the shown text without applying it. Of twenty equal chances seven type a
// character, three press Return, two paste, three step back, four delete a stretch and one empties
// the text. A draw is taken to be below the number it is given.
QHEditScript::Edit QHEditScript::nextEdit(const Source &draw) const
{
    const QString text = m_editor.string();
    const qsizetype length = text.size();
    // Half of the edits happen at the start of a line, where they change what the line is.
    const auto position = [&] {
        // One more than the length, so that the end of the text can be drawn too.
        qsizetype at = qsizetype(draw(quint32(length + 1)));
        if (draw(2) == 0) {
            while (at > 0 && !QHLineSeparators::isTerminator(text[at - 1]))
                --at;
        }
        return at;
    };
    // Never reaches past the end of the text: from 95 in a text of 100, a draw of 12 gives 5.
    const auto stretch = [&](qsizetype from, qsizetype most) {
        return std::min<qsizetype>(qsizetype(draw(quint32(most + 1))), length - from);
    };
    switch (draw(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: // typing
        // Braces are evaluated from left to right, so the position is drawn before the character
        // and the same draws give the same edit.
        return { { position(), 0 }, QString(QChar(kTyped[draw(quint32(kTyped.size()))])), QStringLiteral("Typing") };
    case 7:
    case 8:
    case 9: // Return
        return { { position(), 0 }, QStringLiteral("\n"), QStringLiteral("Typing") };
    case 10:
    case 11: { // paste, at the caret or over a selection
        const qsizetype at = position();
        const qsizetype replaced = draw(2) == 0 ? 0 : stretch(at, 40);
        return { { at, replaced }, snippets()[draw(quint32(snippets().size()))], QStringLiteral("Paste") };
    }
    case 12:
    case 13:
    case 14: { // backspace
        const qsizetype at = position();
        // At the start of the text there is nothing to remove, and the edit is empty.
        return { { std::max<qsizetype>(at - 1, 0), at > 0 ? 1 : 0 }, QString(), QStringLiteral("Typing") };
    }
    case 15:
    case 16:
    case 17:
    case 18: { // several lines deleted
        const qsizetype at = position();
        return { { at, stretch(at, 120) }, QString(), QStringLiteral("Delete") };
    }
    default: // select all and delete
        return { { 0, length }, QString(), QStringLiteral("Delete") };
    }
}

// Two draws in three go for an edit, with up to eight tries to find one whose result the plain
// copy can foretell. One that is clean only when guarded is marked so. If all tries fail, the step
// is a view change after all. The fold and the null ID returned with an edit mean nothing, because
// apply looks at the edit first.
QHEditScript::Step QHEditScript::nextStep(const Source &draw) const
{
    if (draw(3) != 0) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            Edit edit = nextEdit(draw);
            if (isClean(edit))
                return { edit, ViewChange::fold, QUuid() };
            if (isClean(edit, true)) {
                edit.guarded = true;
                return { edit, ViewChange::fold, QUuid() };
            }
        }
    }
    Step step;
    // Relies on ViewChange having seven values numbered from 0; the switch in apply handles the
    // same seven.
    step.view = ViewChange(draw(7));
    const QHDocumentCore &core = m_editor.core();
    const QHParagraphList &rows = core.paragraphs();
    QList<QUuid> candidates;
    // Folding or unfolding everything and leaving a hoist need no row, so no candidate is
    // collected for them and the ID stays null.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Paragraph &row = rows.at(i);
        const bool fits = (step.view == ViewChange::fold && row.hasChildren && !row.childrenAreFolded)
            || (step.view == ViewChange::unfold && row.childrenAreFolded)
            || (step.view == ViewChange::hoist && core.isMeaningfullyHoistable(i));
        if (fits)
            candidates.append(row.id);
    }
    if (step.view == ViewChange::reveal) {
        // Rows of the whole note that are not among the shown ones, whether a fold or a hoist
        // hides them.
        for (const Paragraph &row : core.virtualFullParagraphs()) {
            if (!rows.containsID(row.id))
                candidates.append(row.id);
        }
    }
    if (!candidates.isEmpty())
        step.rowID = candidates[qsizetype(draw(quint32(candidates.size())))];
    return step;
}

// Tells whether the edit must do the same to the note as to the plain copy. With guarded set, the
// first three refusals fall away, since the guards open the folded rows that the edit touches; the
// later ones hold in both cases.
bool QHEditScript::isClean(const Edit &edit, bool guarded) const
{
    const QHDocumentCore &core = m_editor.core();
    const QHParagraphList &rows = core.paragraphs();
    const qsizetype from = edit.range.location;
    const qsizetype to = edit.range.end();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).childrenAreFolded)
            continue;
        const QHRange row = rows.rangeAt(i);
        // For a folded row at 10 to 15, deleting 5 to 9 passes and so does 15 to 20. Deleting 5 to
        // 10 is refused, because it joins the row to what stands before it.
        if (!guarded && to > from && !(to < row.location || from >= row.end()))
            return false;
        // A caret inside the row is refused; one at its start or end is left to the tests below.
        if (!guarded && to == from && from > row.location && from < row.end())
            return false;
        // A line feed that comes to follow the folded block joins a bare carriage return that
        // ends it in the whole note: the guards open the row first.
        if (!guarded && from == row.end() && from > 0) {
            const QString shown = m_editor.string();
            // What will stand after the row once the edit is made: the first inserted character,
            // or else the one behind the removed stretch. A null character stands for the end of
            // the text.
            const QChar following = !edit.text.isEmpty() ? edit.text.front() : to < shown.size() ? shown[to] : QChar();
            if (following == u'\n' && (shown[from - 1] == u'\r' || core.hiddenTextEndsInCarriageReturn(i)))
                return false;
        }
        // At the start of a folded row, only whole lines go in above it.
        if (to == from && from == row.location && !(row.length > 1 && endsItsLine(edit.text)))
            return false;
        // A line break that ends the folded row's text makes a new row after the folded block,
        // not one above its hidden rows as the plain copy has it.
        if (guarded && from >= row.location && to == textEndOf(m_editor.string(), row)
            && std::any_of(edit.text.cbegin(), edit.text.cend(), QHLineSeparators::isTerminator))
            return false;
    }
    if (core.isHoisted()) {
        // While hoisted, the first shown row is left alone, and an edit has to begin after it.
        if (rows.isEmpty() || from < rows.rangeAt(0).end())
            return false;
        const QList<HoistState> &levels = core.hoistStack();
        // With rows kept below a hoist at some level, the end of the shown text is not the end of
        // the note, so an edit that reaches it is refused.
        const bool textBelow = std::any_of(
            levels.cbegin(), levels.cend(), [](const HoistState &level) { return !level.suffixParagraphs.isEmpty(); });
        if (textBelow && to >= m_editor.length())
            return false;
    }
    return true;
}

// Turns a position in the shown text into one in the whole note, by way of the row it lies in. If
// "a\n" is folded over "b\n" and "c\n" follows, position 2 in the shown text is the start of "c"
// and gives 4.
qsizetype QHEditScript::positionInNote(qsizetype location) const
{
    const QHDocumentCore &core = m_editor.core();
    QHash<QUuid, qsizetype> starts;
    qsizetype at = 0;
    for (const Paragraph &row : core.virtualFullParagraphs()) {
        // The first row with an ID keeps its place, so a second one with the same ID cannot move
        // it.
        if (!starts.contains(row.id))
            starts.insert(row.id, at);
        at += row.text.value_or(QString()).size();
    }
    const QHParagraphList &rows = core.paragraphs();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QHRange range = rows.rangeAt(i);
        if (range.contains(location))
            return starts.value(rows.at(i).id) + location - range.location;
    }
    if (rows.isEmpty())
        return at;
    // The end of the text: after the last row and what is folded under it.
    const Paragraph &last = rows.last();
    // The full length in at would be wrong here, as rows kept below a hoist come after this place.
    qsizetype position = starts.value(last.id) + last.text.value_or(QString()).size();
    if (last.childrenAreFolded) {
        if (const std::optional<qsizetype> section = core.foldedSectionIndex(last.id)) {
            for (const Paragraph &row : core.foldedSections()[*section].paragraphs())
                position += row.text.value_or(QString()).size();
        }
    }
    return position;
}

// Makes one edit in both the editor and the plain copy and returns the first problem. Beyond the
// checks of the whole note, rows that the edit did not touch must keep their IDs.
QString QHEditScript::apply(const Edit &edit)
{
    // A reference to the live list: read here it shows the rows before the edit, and in the loops
    // at the end the rows after it.
    const QHParagraphList &rows = m_editor.core().paragraphs();
    // Rows wholly before or after the edit, by their place from the start and from the end.
    QList<std::pair<qsizetype, QUuid>> before;
    QList<std::pair<qsizetype, QUuid>> after;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QHRange range = rows.rangeAt(i);
        // Strict on both sides: a row that only touches the edit may be joined or split by it, so
        // its ID is not held to anything.
        if (range.end() < edit.range.location)
            before.append({ i, rows.at(i).id });
        else if (range.location > edit.range.end())
            after.append({ rows.size() - i, rows.at(i).id });
    }
    qsizetype from = 0;
    qsizetype to = 0;
    QHRange edited = edit.range;
    if (edit.guarded) {
        // Where the edit lands in the whole note is known once the guards have opened what it
        // touches.
        const qsizetype sections = m_editor.core().foldedSections().size();
        edited = QHGuardedEdit::apply(m_editor, edit.range, edit.text, edit.actionName, [&](QHRange range) {
            from = positionInNote(range.location);
            to = positionInNote(range.end());
            // Undo folds the opened rows again by identity; two deleted lines with the same text
            // come back with one identity between them, and a row not found stays open.
            if (m_editor.core().foldedSections().size() != sections
                && hasRepeatedLine(m_editor.string().mid(range.location, range.length)))
                m_undoExact = false;
        });
    } else {
        // Both positions are taken before the edit, while the rows still match the range they are
        // worked out from.
        from = positionInNote(edit.range.location);
        to = positionInNote(edit.range.end());
        m_editor.edit(edit.range, edit.text, edit.actionName);
    }
    m_plain.replace(from, to - from, edit.text);
    remember(m_plain);
    const QString what
        = QStringLiteral("after %1%2 %3 \"%4\": ")
              .arg(edit.guarded ? QStringLiteral("guarded ") : QString(), edit.actionName, describe(edited), edit.text);
    if (const QString problem = check(); !problem.isEmpty())
        return what + problem;
    for (const auto &[index, id] : std::as_const(before)) {
        if (index >= rows.size() || rows.at(index).id != id)
            return what + QStringLiteral("untouched row %1 lost its identity").arg(index);
    }
    // Rows behind the edit are found from the end, which added or removed rows do not shift. The
    // row at 7 of 10 is kept as 3, and when the list has grown to 12 it is looked for at 9.
    for (const auto &[fromEnd, id] : std::as_const(after)) {
        const qsizetype index = rows.size() - fromEnd;
        if (index < 0 || rows.at(index).id != id)
            return what + QStringLiteral("untouched row %1 from the end lost its identity").arg(fromEnd);
    }
    return {};
}

// Carries out an edit or a view change. A view change must leave the saved body as it was, apart
// from a final line break, and where its undo is expected to be exact it is undone and redone once
// on the spot.
QString QHEditScript::apply(const Step &step)
{
    if (step.edit)
        return apply(*step.edit);
    QHDocumentCore &core = m_editor.core();
    QHUndoManager &undo = m_editor.undoManager();
    const ViewState before = viewState();
    // Compared at the end: an unchanged revision means that the step registered nothing, and an
    // undo would then take back some earlier step.
    const quint64 revision = undo.revision();
    // Undoing an unfold folds the row again by the rules of a fold, and unfolding brings the folds
    // inside back by those rules: both take in what was typed under a folded row since it
    // folded, so the view comes back exactly only when nothing was.
    bool exactUndo = step.view == ViewChange::hoist || step.view == ViewChange::unhoist
        || (step.view == ViewChange::fold && foldsHoldTheirRows());
    std::optional<qsizetype> index;
    // Stays empty when the ID is null or the row is not shown; fold, unfold and hoist then do
    // nothing.
    for (qsizetype i = 0; i < core.paragraphs().size() && !index; ++i) {
        if (core.paragraphs().at(i).id == step.rowID)
            index = i;
    }
    bool undoable = true;
    QString what;
    switch (step.view) {
    case ViewChange::fold:
        what = QStringLiteral("fold");
        if (index)
            core.fold(*index);
        break;
    case ViewChange::unfold:
        what = QStringLiteral("unfold");
        if (index) {
            // Has to be asked before the unfold, which changes the folds it looks at.
            const bool held = foldsHoldTheirRows();
            core.unfold(*index);
            // Its undo folds the row again by the rules: exact when they take back what came.
            exactUndo = held && rowsTakenByFold(*index) == core.newParagraphs().value_or(QList<Paragraph>()).size();
        }
        break;
    case ViewChange::foldAll:
        what = QStringLiteral("fold all");
        core.foldAllRows();
        undoable = false;
        break;
    case ViewChange::unfoldAll:
        what = QStringLiteral("unfold all");
        // A pass can bring up rows that are folded themselves, so passes go on until no folded row
        // is shown. The bound ends the loop even if a pass makes no headway.
        for (int pass = 0; pass < QHDocumentCore::kMaxRevealSteps && core.paragraphs().foldedRowCount() > 0; ++pass)
            core.unfoldAllRowsOnce();
        undoable = false;
        break;
    case ViewChange::hoist:
        what = QStringLiteral("hoist");
        if (index)
            core.hoist(*index);
        break;
    case ViewChange::unhoist:
        what = QStringLiteral("unhoist");
        core.unhoist();
        break;
    case ViewChange::reveal:
        what = QStringLiteral("reveal");
        // Reveal is not among the exact cases above, so once it registers an undo, the later text
        // comparisons are dropped.
        if (!step.rowID.isNull())
            core.revealRow(step.rowID);
        break;
    }
    what = QStringLiteral("after %1 of %2: ").arg(what, step.rowID.toString(QUuid::WithoutBraces).left(8));
    // Showing the note differently leaves its text alone, but for the line break a fold adds at
    // the end of a note without one.
    const QString body = core.savableState(std::nullopt).body;
    if (body != m_plain && sameUpToFinalLineBreak(body, m_plain))
        m_plain = body;
    if (!undoable) {
        // The fold commands that run these passes register their own undo.
        undo.removeAllActions();
        m_undoBase = m_editor.string();
        m_undoExact = true;
        m_bodies.clear();
    }
    remember(m_plain);
    if (const QString problem = check(); !problem.isEmpty())
        return what + problem;
    if (!undoable || undo.revision() == revision)
        return {};
    // The action stays in the history, so the comparisons in undoAll and redoAll have to be given
    // up as well.
    if (!exactUndo) {
        m_undoExact = false;
        return {};
    }
    // Ends with the redo, so the next step starts from the view that this one made.
    return problemAfter(what, undoAndRedo(before, viewState()));
}

// Counts the shown rows that a fold of this row would take now. The rules are asked row by row and
// the first refusal ends the run; the index must be that of a shown row.
qsizetype QHEditScript::rowsTakenByFold(qsizetype index) const
{
    const QHParagraphList &rows = m_editor.core().paragraphs();
    QHFoldRules rules = QHFoldRules::forFold(rows.at(index));
    qsizetype taken = 0;
    while (index + 1 + taken < rows.size() && rules.take(rows.at(index + 1 + taken)))
        ++taken;
    return taken;
}

// Tells whether folding each folded row afresh would hide exactly what it hides now. That fails
// when the next shown row would be taken too, or when a hidden row would be refused.
bool QHEditScript::foldsHoldTheirRows() const
{
    const QHDocumentCore &core = m_editor.core();
    const QHParagraphList &rows = core.paragraphs();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Paragraph &row = rows.at(i);
        if (!row.childrenAreFolded)
            continue;
        // The next row is enough to ask about: a fold takes an unbroken run, so if this one is
        // refused nothing after it is taken.
        if (i + 1 < rows.size() && QHFoldRules::forFold(row).take(rows.at(i + 1)))
            return false;
        // Folded inside another fold, the row gets back the rows its rules take.
        const std::optional<qsizetype> section = core.foldedSectionIndex(row.id);
        if (!section)
            continue;
        const QList<Paragraph> &hidden = core.foldedSections()[*section].paragraphs();
        QHFoldRules rules = QHFoldRules::forSection(row, hidden.isEmpty() ? nullptr : &hidden.first());
        // The rows are asked in order through one set of rules, because what the rules accept can
        // depend on the rows already taken.
        if (!std::all_of(hidden.cbegin(), hidden.cend(), [&](const Paragraph &child) { return rules.take(child); }))
            return false;
    }
    return true;
}

// Takes down what undo and redo have to bring back: the shown text, the folded rows and the hoist
// depth. Sections stashed by a hoist are included, so hoisting does not look like losing folds.
QHEditScript::ViewState QHEditScript::viewState() const
{
    const QHDocumentCore &core = m_editor.core();
    ViewState state;
    state.text = m_editor.string();
    QList<FoldedSection> sections = core.foldedSections();
    for (const HoistState &level : core.hoistStack())
        sections += level.stashedFoldedSections;
    for (const FoldedSection &section : std::as_const(sections))
        state.foldedIDs.append(section.id.value_or(QUuid()));
    // Sorted, so that two states with the same folds are equal whatever order their sections are
    // in.
    std::sort(state.foldedIDs.begin(), state.foldedIDs.end());
    state.hoistDepth = core.hoistStack().size();
    return state;
}

// The undo is held to the text before only up to a final line break, which a fold may have added
// and its undo keeps. The redo has to match exactly.
QString QHEditScript::undoAndRedo(const ViewState &before, const ViewState &after)
{
    QHUndoManager &undo = m_editor.undoManager();
    undo.undo();
    const ViewState undone = viewState();
    if (!sameUpToFinalLineBreak(undone.text, before.text))
        return QStringLiteral("undo did not give the text back");
    if (undone.foldedIDs != before.foldedIDs)
        return QStringLiteral("undo did not give the folded rows back");
    if (undone.hoistDepth != before.hoistDepth)
        return QStringLiteral("undo did not give the hoist depth back");
    const auto knownBody = [this](const QString &body) {
        return m_bodies.contains(body) ? QString() : QStringLiteral("the saved body is none of the note's");
    };
    // After the undo any remembered body will do; after the redo, check asks for the current one
    // again.
    if (const QString problem = checkAgainst(knownBody); !problem.isEmpty())
        return QStringLiteral("after undo: ") + problem;
    undo.redo();
    const ViewState redone = viewState();
    if (redone.text != after.text || redone.foldedIDs != after.foldedIDs || redone.hoistDepth != after.hoistDepth)
        return QStringLiteral("redo did not give the view back");
    return problemAfter(QStringLiteral("after redo: "), check());
}

// For "a" both "a" and "a\n" are kept; for "a\n" only itself.
void QHEditScript::remember(const QString &body)
{
    m_bodies.insert(body);
    // Undoing a fold that added a final line break keeps the line break.
    if (!endsItsLine(body))
        m_bodies.insert(body + u'\n');
}

QString QHEditScript::check() const
{
    return checkAgainst([this](const QString &body) {
        return body == m_plain ? QString() : QStringLiteral("the saved body differs from the note");
    });
}

// Returns the first problem found. The rows are compared with a fresh build, then the folds with
// their sections, then the IDs with each other, and last the caller judges the saved body, which
// is how the same checks serve after a step, an undo and a redo.
QString QHEditScript::checkAgainst(const std::function<QString(const QString &body)> &bodyProblem) const
{
    const QHDocumentCore &core = m_editor.core();
    if (const QString difference = differenceFromFreshBuild(core); !difference.isEmpty())
        return difference;
    if (const QString problem = foldProblems(core); !problem.isEmpty())
        return problem;
    QSet<QUuid> ids;
    const QList<Paragraph> whole = core.virtualFullParagraphs();
    for (const Paragraph &row : whole)
        ids.insert(row.id);
    // The set keeps one entry for each ID, so it is smaller than the list as soon as two rows
    // share one.
    if (ids.size() != whole.size())
        return QStringLiteral("two rows share an identity");
    return bodyProblem(core.savableState(std::nullopt).body);
}

// Undoes until nothing is left and checks the note after each step. The rows and folds are checked
// in every case, the bodies and the first text only while m_undoExact holds. The expected text is
// the one shown when the history began.
QString QHEditScript::undoAll(const QString &expected)
{
    QHUndoManager &undo = m_editor.undoManager();
    const auto knownBody = [this](const QString &body) {
        return !m_undoExact || m_bodies.contains(body) ? QString()
                                                       : QStringLiteral("the saved body is none of the note's");
    };
    for (int step = 0; undo.canUndo(); ++step) {
        undo.undo();
        if (const QString problem = checkAgainst(knownBody); !problem.isEmpty())
            return QStringLiteral("after undo %1: ").arg(step) + problem;
    }
    if (!m_undoExact)
        return {};
    return sameUpToFinalLineBreak(m_editor.string(), expected)
        ? QString()
        : QStringLiteral("undoing everything did not give the first text");
}

// Meant to follow undoAll. No body is judged on the way; the shown text and the saved body are
// compared once, at the end, and there exactly.
QString QHEditScript::redoAll(const QString &expected)
{
    QHUndoManager &undo = m_editor.undoManager();
    for (int step = 0; undo.canRedo(); ++step) {
        undo.redo();
        if (const QString problem = checkAgainst([](const QString &) { return QString(); }); !problem.isEmpty())
            return QStringLiteral("after redo %1: ").arg(step) + problem;
    }
    if (!m_undoExact)
        return {};
    if (m_editor.string() != expected)
        return QStringLiteral("redoing everything did not give the last text");
    return m_editor.core().savableState(std::nullopt).body == m_plain
        ? QString()
        : QStringLiteral("redoing everything did not give the last saved body");
}

// Checks that folded rows and sections pair off one to one, first for the shown rows and then for
// each hoist level with the rows and sections it keeps.
QString QHEditScript::foldProblems(const QHDocumentCore &core)
{
    const auto pairUp = [](const QList<Paragraph> &rows, const QList<FoldedSection> &sections, const QString &where) {
        QHash<QUuid, int> owned;
        for (const FoldedSection &section : sections) {
            if (!section.id)
                return QStringLiteral("a section %1 has no row").arg(where);
            // Counted and not just noted, so that a row with no section and a row with two are
            // both caught by the test for exactly 1.
            ++owned[*section.id];
        }
        QSet<QUuid> owners;
        for (const Paragraph &row : rows) {
            if (!row.childrenAreFolded)
                continue;
            owners.insert(row.id);
            if (owned.value(row.id) != 1)
                return QStringLiteral("folded row \"%1\" %2 owns %3 sections")
                    .arg(row.text.value_or(QString()).trimmed(), where)
                    .arg(owned.value(row.id));
        }
        // The other direction: a section whose ID belongs to no folded row in this set of rows.
        for (auto it = owned.cbegin(); it != owned.cend(); ++it) {
            if (!owners.contains(it.key()))
                return QStringLiteral("a section %1 has no folded row").arg(where);
        }
        return QString();
    };
    if (const QString problem = pairUp(core.paragraphs().toList(), core.foldedSections(), QStringLiteral("shown"));
        !problem.isEmpty())
        return problem;
    for (const HoistState &level : core.hoistStack()) {
        const QString problem = pairUp(level.prefixParagraphs + level.suffixParagraphs, level.stashedFoldedSections,
            QStringLiteral("kept by a hoist"));
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// Builds the shown text anew in a second core and compares the rows field by field, so that a
// cache updated piece by piece is held to what a full build gives.
QString QHEditScript::differenceFromFreshBuild(const QHDocumentCore &core)
{
    const QString text = core.mutator()->string();
    const QHParagraphList &cache = core.paragraphs();
    // An emptied note keeps one blank row until text arrives.
    if (text.isEmpty() && cache.size() == 1 && cache.at(0).range == QHRange {})
        return {};
    QHHeadlessTextMutator fresh(text);
    // Set before the build, so that both cores work under the same capabilities.
    fresh.core().setCapabilities(core.capabilities());
    fresh.core().buildParagraphCache();
    const QHParagraphList &built = fresh.core().paragraphs();
    // Has to come first, as the loops below use one index for both lists.
    if (cache.size() != built.size())
        return QStringLiteral("%1 rows, a full build has %2").arg(cache.size()).arg(built.size());
    // The same rows folded: a folded row keeps its children and groups differently (a folded
    // fence pairs with nothing, a folded table row stands alone).
    if (cache.foldedRowCount() > 0) {
        // The fold flags cannot be read from the text, so they are copied over by position and the
        // fresh core groups its rows again with them. built refers to the live list and so shows
        // the outcome.
        QList<Paragraph> rows = built.toList();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (cache.at(i).childrenAreFolded) {
                rows[i].childrenAreFolded = true;
                rows[i].hasChildren = true;
            }
        }
        fresh.core().adoptBuiltParagraphs(rows, {});
    }
    // Stops at the first row that differs, but names all its differing fields. The ID is not among
    // the fields compared.
    for (qsizetype i = 0; i < cache.size(); ++i) {
        const Paragraph &a = cache.at(i);
        const Paragraph &b = built.at(i);
        QStringList fields;
        if (a.range != b.range)
            fields << QStringLiteral("range %1 (built %2)").arg(describe(a.range), describe(b.range));
        if (a.type != b.type)
            fields << QStringLiteral("type %1 (built %2)").arg(toString(a.type), toString(b.type));
        if (a.tabLevel != b.tabLevel)
            fields << QStringLiteral("tabLevel");
        if (a.quoteLevel != b.quoteLevel)
            fields << QStringLiteral("quoteLevel");
        if (a.inCodeBlock != b.inCodeBlock)
            fields << QStringLiteral("inCodeBlock");
        if (a.isUnpairedFence != b.isUnpairedFence)
            fields << QStringLiteral("isUnpairedFence");
        if (a.inTable != b.inTable || a.tableRole != b.tableRole)
            fields << QStringLiteral("table role");
        if (a.inComment != b.inComment)
            fields << QStringLiteral("inComment");
        if (a.hasChildren != b.hasChildren)
            fields << QStringLiteral("hasChildren");
        if (a.childrenAreFolded != b.childrenAreFolded)
            fields << QStringLiteral("childrenAreFolded");
        if (a.text != b.text)
            fields << QStringLiteral("text");
        // A missing attributed text counts as a difference, even when both rows lack it.
        if (!a.attrText || !b.attrText || a.attrText->string() != b.attrText->string())
            fields << QStringLiteral("attrText");
        if (!fields.isEmpty()) {
            return QStringLiteral("row %1 \"%2\": %3")
                .arg(i)
                .arg(b.text.value_or(QString()))
                .arg(fields.join(QStringLiteral(", ")));
        }
    }
    return {};
}
