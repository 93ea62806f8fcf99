/*
 * Decides what the rows of a note are: first each line alone from its tokens, then in relation to
 * its neighbours. regroup() pairs code fences, marks comments, groups tables and finally copies
 * the outcome into the rows, in that order, because comment markers and table rows inside code do
 * not count. The line states in the row list hold the intermediate answers and survive between
 * calls, so an edit is worked out from the states left by the previous one and usually reaches
 * only the rows it affects. The rows before the edited range must therefore have up-to-date
 * states.
 */
#include "QHCore/DocumentModel/QHParagraphGrouping.h"

#include "QHCore/Lexer/ParagraphTokenScanner.h"

#include "QHPlatform/QHUnicode.h"

#include <algorithm>

namespace QHLineClassification {

LineKind classify(QStringView contents)
{
    // The type starts undefined and a later token replaces the type set by an earlier one, while
    // the tab level is kept apart and survives whatever type follows it.
    LineKind kind;
    kind.type = ParagraphType::undefined();
    ParagraphTokenScanner scanner(contents.toString());
    for (bool more = true; more;) {
        const PToken token = scanner.nextToken();
        switch (token.kind) {
        case PToken::Kind::tabLevel:
            kind.tabLevel = int(token.number);
            break;
        case PToken::Kind::heading:
            kind.type = ParagraphType::heading(token.number);
            break;
        case PToken::Kind::ordered:
            kind.type = ParagraphType::ordered(token.number);
            break;
        case PToken::Kind::task:
            kind.type = ParagraphType::task();
            break;
        case PToken::Kind::doneTask:
            kind.type = ParagraphType::doneTask();
            break;
        case PToken::Kind::inProgressTask:
            kind.type = ParagraphType::inProgressTask();
            break;
        case PToken::Kind::cancelledTask:
            kind.type = ParagraphType::cancelledTask();
            break;
        case PToken::Kind::unordered:
            kind.type = ParagraphType::unordered();
            break;
        case PToken::Kind::blockQuote:
            kind.type = ParagraphType::blockQuote();
            kind.quoteLevel = blockQuoteLevel(contents, { 0, contents.size() });
            break;
        case PToken::Kind::codeBlockFence:
            kind.type = ParagraphType::codeBlockFence();
            break;
        case PToken::Kind::tableRow:
            kind.type = ParagraphType::tableRow();
            break;
        case PToken::Kind::horizontalRule:
            kind.type = ParagraphType::horizontalRule();
            break;
        case PToken::Kind::footnoteDefinition:
            kind.type = ParagraphType::footnoteDefinition();
            break;
        case PToken::Kind::htmlCommentOpen:
            kind.type = ParagraphType::htmlCommentOpen();
            break;
        case PToken::Kind::htmlCommentClose:
            kind.type = ParagraphType::htmlCommentClose();
            break;
        case PToken::Kind::ignore:
            break;
        // The scanner also ends a line at a vertical tab or a form feed, which do not end a row:
        // what follows them on the row does not classify it.
        case PToken::Kind::eol:
        case PToken::Kind::end:
            more = false;
            break;
        }
    }
    // Checked last, so that a line of nothing but white space is blank whatever the scanner made
    // of it; only the type is replaced, and the tab level stays.
    if (QHUnicode::trimmedWhitespaceAndNewlines(contents.toString()).isEmpty())
        kind.type = ParagraphType::isEmpty();
    return kind;
}

// Counts the markers at the start of the range, passing over spaces and tabs, up to the first
// other character: "> > a > b" gives 2. The answer is at least 1, also for a range that runs past
// the text.
int blockQuoteLevel(QStringView text, QHRange range)
{
    if (text.size() < range.end())
        return 1;
    int count = 0;
    for (qsizetype i = range.location; i < range.end(); ++i) {
        const QChar c = text[i];
        if (c == u'>')
            ++count;
        else if (c != u' ' && c != u'\t')
            break;
    }
    return std::max(count, 1);
}

bool isTableSeparator(const QString &lineText)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(lineText);
    if (!trimmed.startsWith(u'|'))
        return false;
    const QStringList pieces = trimmed.split(u'|', Qt::KeepEmptyParts);
    if (pieces.size() <= 1)
        return false;
    // One cell with a dash is enough, but there must be one: "|:--|--:|" is a separator, while
    // "||" has only empty cells and is not. The loop starts at 1 because the piece before the
    // leading bar is empty.
    bool dash = false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString piece = QHUnicode::trimmedWhitespace(pieces[i]);
        if (piece.isEmpty())
            continue;
        qsizetype at = 0;
        if (piece[at] == u':')
            ++at;
        const qsizetype dashes = at;
        while (at < piece.size() && piece[at] == u'-')
            ++at;
        dash = dash || at > dashes;
        if (at < piece.size() && piece[at] == u':')
            ++at;
        if (at != piece.size())
            return false;
    }
    return dash;
}

} // namespace QHLineClassification

void QHRowSpan::include(qsizetype index)
{
    if (isEmpty()) {
        first = last = index;
        return;
    }
    first = std::min(first, index);
    last = std::max(last, index);
}

// The result covers both spans and whatever lies between them: 2 to 3 with 7 to 8 gives 2 to 8. An
// empty span is left out, since its ends are no rows.
void QHRowSpan::include(const QHRowSpan &span)
{
    if (span.isEmpty())
        return;
    include(span.first);
    include(span.last);
}

// The list is held by reference and must outlive this object. lineText is asked for a row's text
// only when the row does not hold it itself.
QHParagraphGrouping::QHParagraphGrouping(
    QHParagraphList &rows, bool tables, std::function<QString(const Paragraph &)> lineText)
    : m_rows(rows)
    , m_tables(tables)
    , m_lineText(std::move(lineText))
{
}

// Both ends are inclusive row indexes and are cut to the list; an empty range gives an empty
// report. With keepTableIDs, a table whose header stays on the same row keeps its id.
QHParagraphGrouping::Report QHParagraphGrouping::regroup(qsizetype first, qsizetype last, bool keepTableIDs)
{
    Report report;
    const qsizetype count = m_rows.size();
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, count - 1);
    if (last < first)
        return report;
    const QHRowSpan edited { first, last };
    QHRowSpan typed = edited;
    const QHRowSpan code = pairCodeFences(first, last);
    // Rows that entered or left a code block may lie well outside the edit, and their comment
    // markers and table rows start or stop counting, so the next two steps cover them too.
    typed.include(code);
    report.codeBlocksMoved = code.first < edited.first || code.last > edited.last;
    QHRowSpan all = typed;
    all.include(markCommentSpans(typed.first, typed.last));
    all.include(regroupTables(typed.first, typed.last, keepTableIDs));
    finish(all, &report);
    return report;
}

ParagraphType QHParagraphGrouping::typeBeforeComments(qsizetype index) const
{
    const QHParagraphList::LineState &state = m_rows.lineState(index);
    // Needs the code regions paired already. The fences of a block are not inside it and so keep
    // their own type here.
    return state.inCodeRegion ? ParagraphType::undefined() : state.lexedType;
}

// A fence opens and closes a code block; a folded fence takes no part. A comment opens at an
// opening line and closes at the next closing line; markers inside a code block are no markers.
// A folded comment opener takes no part either: its closing line is in its section, and the
// rows after it are no comment.
bool QHParagraphGrouping::starts(Region region, qsizetype index) const
{
    if (region == Region::code)
        return m_rows.lineState(index).lexedType == ParagraphType::codeBlockFence()
            && !m_rows.at(index).childrenAreFolded;
    return typeBeforeComments(index) == ParagraphType::htmlCommentOpen() && !m_rows.at(index).childrenAreFolded;
}

bool QHParagraphGrouping::ends(Region region, qsizetype index) const
{
    // The same fence can open or close, so which one it does depends on whether a block is open
    // before it.
    if (region == Region::code)
        return starts(region, index);
    return typeBeforeComments(index) == ParagraphType::htmlCommentClose();
}

bool QHParagraphGrouping::isOpenAfter(Region region, qsizetype index) const
{
    const QHParagraphList::LineState &state = m_rows.lineState(index);
    return region == Region::code ? state.codeOpenAfter : state.commentOpenAfter;
}

bool QHParagraphGrouping::regionCloses(Region region, qsizetype index) const
{
    const QHParagraphList::LineState &state = m_rows.lineState(index);
    return region == Region::code ? state.codeRegionCloses : state.commentRegionCloses;
}

void QHParagraphGrouping::setState(Region region, qsizetype index, bool openAfter, bool closes)
{
    QHParagraphList::LineState &state = m_rows.lineState(index);
    if (region == Region::code) {
        state.codeOpenAfter = openAfter;
        state.codeRegionCloses = closes;
    } else {
        state.commentOpenAfter = openAfter;
        state.commentRegionCloses = closes;
    }
}

bool QHParagraphGrouping::isOpener(Region region, qsizetype index) const
{
    // Reads the state of the row before, which must be settled first. A fence after a row where a
    // block is still open is that block's closing fence, not an opener.
    return starts(region, index) && (index == 0 || !isOpenAfter(region, index - 1));
}

void QHParagraphGrouping::setInside(Region region, qsizetype index, bool inside, QHRowSpan &changed)
{
    // Code membership goes into the line state and reaches the row in finish(); comment membership
    // is written to the row at once. Only rows that needed a write enter the changed span, which
    // keeps the later steps small.
    if (region == Region::code) {
        QHParagraphList::LineState &state = m_rows.lineState(index);
        const bool unpaired = m_rows.at(index).isUnpairedFence;
        if (state.inCodeRegion == inside && !unpaired)
            return;
        state.inCodeRegion = inside;
        if (unpaired)
            m_rows.update(index, [](Paragraph &row) { row.isUnpairedFence = false; });
    } else {
        if (m_rows.at(index).inComment == inside)
            return;
        m_rows.update(index, [&](Paragraph &row) { row.inComment = inside; });
    }
    changed.include(index);
}

void QHParagraphGrouping::setOpener(Region region, qsizetype index, bool closes, QHRowSpan &changed)
{
    // Comes first because setInside() clears the mark of an unpaired fence, which is then set
    // again below if the region does not close.
    setInside(region, index, false, changed);
    // A fence without a partner says so; a comment opener without a close marks nothing.
    if (region == Region::code && m_rows.at(index).isUnpairedFence == closes) {
        m_rows.update(index, [&](Paragraph &row) { row.isUnpairedFence = !closes; });
        changed.include(index);
    }
}

// Settles rows once it is known whether their region closes. Without a close none of them is
// inside, so a lone fence does not turn the rest of the note into code.
void QHParagraphGrouping::resolve(Region region, qsizetype first, qsizetype last, bool closes, QHRowSpan &changed)
{
    for (qsizetype i = first; i <= last; ++i) {
        setState(region, i, isOpenAfter(region, i), closes);
        if (isOpener(region, i))
            setOpener(region, i, closes, changed);
        else
            setInside(region, i, closes, changed);
    }
}

// Regions pair openers with closers in order; the rows strictly between a pair are inside. A row
// keeps whether a region is open after it, so the walk can stop at the first row past the span
// whose state did not change. Whether the open region closes is learnt from a later row: the
// closing marker, or the state of the first unchanged row, or the end of the list (it does not).
QHRowSpan QHParagraphGrouping::pairRegions(Region region, qsizetype first, qsizetype last)
{
    QHRowSpan changed;
    const qsizetype count = m_rows.size();
    if (count == 0)
        return changed;
    first = std::clamp<qsizetype>(first, 0, count - 1);
    last = std::clamp<qsizetype>(last, first, count - 1);

    // The region may have opened far above the span. Its start is then taken as the first row of
    // the span, and the rows above are seen to at the end.
    const bool enteredOpen = first > 0 && isOpenAfter(region, first - 1);
    bool open = enteredOpen;
    qsizetype regionStart = open ? first : -1;
    std::optional<bool> enteredRegionCloses;
    qsizetype stop = count - 1;
    for (qsizetype i = first; i < count; ++i) {
        const bool wasOpenAfter = isOpenAfter(region, i);
        // Asked before starts(), because a fence answers yes to both: with a block open it has to
        // close it. With fences at rows 0 and 2 of four, a new fence at row 1 closes the first
        // block; row 2 then opens one that never closes and is marked unpaired.
        if (open && ends(region, i)) {
            resolve(region, regionStart, i - 1, true, changed);
            // Both tests are needed: a region that opens on the first row of the span also starts
            // there, but has no rows above to correct.
            if (regionStart == first && enteredOpen)
                enteredRegionCloses = true;
            setState(region, i, false, false);
            setInside(region, i, false, changed);
            open = false;
            regionStart = -1;
        } else if (open) {
            setState(region, i, true, false);
        } else if (starts(region, i)) {
            setState(region, i, true, false);
            open = true;
            regionStart = i;
        } else {
            setState(region, i, false, false);
            setInside(region, i, false, changed);
        }
        // Rows of the span itself are walked without this test, since their own text may have
        // changed. Past it, the same open state as before means that the rows further down pair as
        // they did.
        if (i > last && open == wasOpenAfter) {
            stop = i;
            break;
        }
    }
    if (open) {
        // The row after the stop was not walked, so its stored answer still holds: either it
        // closes the region itself or it knows whether a later row does.
        bool closes = false;
        if (stop + 1 < count)
            closes = ends(region, stop + 1) || regionCloses(region, stop + 1);
        resolve(region, regionStart, stop, closes, changed);
        if (regionStart == first && enteredOpen)
            enteredRegionCloses = closes;
    }
    // The region the span started in began before it: when whether it closes changed, so did
    // every row of it before the span.
    if (enteredOpen && enteredRegionCloses && *enteredRegionCloses != regionCloses(region, first - 1)) {
        // Example: row 0 is a lone fence, row 1 is text, and row 2 becomes a fence. Row 2 closes
        // the region, so the walk back puts row 1 inside and, at row 0, clears the unpaired mark
        // and stops at the opener.
        for (qsizetype j = first - 1; j >= 0; --j) {
            setState(region, j, true, *enteredRegionCloses);
            if (isOpener(region, j)) {
                setOpener(region, j, *enteredRegionCloses, changed);
                break;
            }
            setInside(region, j, *enteredRegionCloses, changed);
        }
    }
    return changed;
}

QHRowSpan QHParagraphGrouping::pairCodeFences(qsizetype first, qsizetype last)
{
    return pairRegions(Region::code, first, last);
}

QHRowSpan QHParagraphGrouping::markCommentSpans(qsizetype first, qsizetype last)
{
    return pairRegions(Region::comment, first, last);
}

QHRowSpan QHParagraphGrouping::regroupTables(qsizetype first, qsizetype last, bool keepIDs)
{
    const qsizetype count = m_rows.size();
    if (count == 0)
        return {};
    // The role from the previous run counts as well as the type, so that the remains of a table
    // that an edit has broken are reached and reset.
    const auto tableLike = [&](qsizetype i) {
        return m_rows.lineState(i).tableRole != TableRole::none || typeBeforeComments(i) == ParagraphType::tableRow();
    };
    first = std::clamp<qsizetype>(first, 0, count - 1);
    last = std::clamp<qsizetype>(last, first, count - 1);
    // Widened to the whole run of such rows, since whether a row is data depends on the header and
    // separator at the top of its table.
    while (first > 0 && tableLike(first - 1))
        --first;
    while (last < count - 1 && tableLike(last + 1))
        ++last;

    // The ids are collected by row index before the roles are wiped, since the old role is what
    // tells a header.
    QHash<qsizetype, QUuid> ids;
    for (qsizetype i = first; i <= last; ++i) {
        QHParagraphList::LineState &state = m_rows.lineState(i);
        if (keepIDs && state.tableRole == TableRole::header)
            ids.insert(i, m_rows.at(i).tableID);
        // A folded table row shows as a table of its own.
        const bool foldedRow = typeBeforeComments(i) == ParagraphType::tableRow() && m_rows.at(i).childrenAreFolded;
        state.tableRole = foldedRow ? TableRole::header : TableRole::none;
    }
    if (m_tables)
        groupTables(first, last, ids);
    return { first, last };
}

// A table is a row followed by a separator row, then data rows up to the first that is no table
// row or is folded. "| a |", "|---|", "| 1 |" become header, separator and data with one id
// between them; a table row with no separator below it gets no role.
QHRowSpan QHParagraphGrouping::groupTables(qsizetype first, qsizetype last, const QHash<qsizetype, QUuid> &keepingIDs)
{
    QHRowSpan grouped;
    const qsizetype count = m_rows.size();
    const auto tableRow = [&](qsizetype i) {
        return typeBeforeComments(i) == ParagraphType::tableRow() && !m_rows.lineState(i).inCodeRegion;
    };
    const auto setRole = [&](qsizetype i, TableRole role, const QUuid &table) {
        m_rows.lineState(i).tableRole = role;
        grouped.include(i);
        if (m_rows.at(i).tableID != table)
            m_rows.update(i, [&](Paragraph &row) { row.tableID = table; });
    };
    for (qsizetype i = std::max<qsizetype>(first, 0); i <= last && i < count;) {
        const bool header = tableRow(i) && !m_rows.at(i).childrenAreFolded && i + 1 < count && tableRow(i + 1)
            && QHLineClassification::isTableSeparator(
                m_rows.at(i + 1).text ? *m_rows.at(i + 1).text : m_lineText(m_rows.at(i + 1)));
        if (!header) {
            ++i;
            continue;
        }
        // A new table's id is drawn only when it has none to keep: drawing one costs a call for
        // random bytes.
        const auto kept = keepingIDs.constFind(i);
        const QUuid table = kept != keepingIDs.cend() ? *kept : QUuid::createUuid();
        setRole(i, TableRole::header, table);
        setRole(i + 1, TableRole::separator, table);
        i += 2;
        // May run past last, which limits only where a table can begin. A second separator further
        // down is plain data, since the search for headers resumes after the table.
        for (; i < count && tableRow(i) && !m_rows.at(i).childrenAreFolded; ++i)
            setRole(i, TableRole::data, table);
    }
    return grouped;
}

// Copies the settled states into the rows and leaves alone those that already agree. The report
// may be null.
void QHParagraphGrouping::finish(const QHRowSpan &span, Report *report)
{
    const qsizetype count = m_rows.size();
    if (span.isEmpty() || count == 0)
        return;
    const qsizetype last = std::min(span.last, count - 1);
    for (qsizetype i = std::max<qsizetype>(span.first, 0); i <= last; ++i) {
        const QHParagraphList::LineState &state = m_rows.lineState(i);
        const Paragraph &row = m_rows.at(i);
        // Comments hide everything else a line would be.
        const ParagraphType type = row.inComment || state.inCodeRegion ? ParagraphType::undefined() : state.lexedType;
        const bool inCode = state.inCodeRegion && !row.inComment;
        const TableRole role = row.inComment ? TableRole::none : state.tableRole;
        if (row.type == type && row.inCodeBlock == inCode && row.tableRole == role
            && row.inTable == (role != TableRole::none))
            continue;
        // Must come before the update, while the row still has its old type to compare with. A
        // folded heading that stops being one is reported by its index.
        if (report && row.type != type) {
            if (row.type.isTaskState() || type.isTaskState())
                report->taskKindsChanged = true;
            if (row.type.isHeading() && !type.isHeading() && row.childrenAreFolded)
                report->headingFoldOrphans.append(int(i));
        }
        m_rows.update(i, [&](Paragraph &paragraph) {
            paragraph.type = type;
            paragraph.inCodeBlock = inCode;
            paragraph.tableRole = role;
            paragraph.inTable = role != TableRole::none;
        });
    }

    // A row's children depend on the rows after it up to the first that is not blank: the rows
    // before the span whose look reaches into it are decided again too.
    qsizetype from = std::max<qsizetype>(span.first, 0);
    // With an edit at row 4, a blank row 3 and text at row 2, this ends at row 2, whose children
    // may now begin at row 4.
    if (from > 0) {
        --from;
        while (from > 0 && m_rows.at(from).type == ParagraphType::isEmpty() && !m_rows.at(from).childrenAreFolded)
            --from;
    }
    // A second pass, because hasChildren() reads the types, roles and tab levels of later rows,
    // and the first pass has to have settled them.
    for (qsizetype i = from; i <= last; ++i) {
        const bool children = hasChildren(i);
        if (m_rows.at(i).hasChildren != children)
            m_rows.update(i, [&](Paragraph &row) { row.hasChildren = children; });
    }
    if (report) {
        report->touched.include(from);
        report->touched.include(last);
    }
}

// The order of the tests matters: code, rules, tables and comments answer for themselves, and only
// what is left is judged by headings and tab levels.
bool QHParagraphGrouping::hasChildren(qsizetype index) const
{
    const Paragraph &row = m_rows.at(index);
    // A folded row keeps what it had: its children are in its section.
    if (row.childrenAreFolded)
        return row.hasChildren;
    const qsizetype count = m_rows.size();
    const bool hasNext = index + 1 < count;
    if (row.inCodeBlock)
        return false;
    // Only an opening fence with at least one row in its block has children: after a closing
    // fence, or between two adjacent ones, the next row is not in code.
    if (row.type == ParagraphType::codeBlockFence())
        return hasNext && m_rows.at(index + 1).inCodeBlock;
    if (row.type == ParagraphType::horizontalRule())
        return false;
    if (row.inTable) {
        return row.tableRole == TableRole::header && hasNext && m_rows.at(index + 1).inTable
            && m_rows.at(index + 1).tableRole == TableRole::separator;
    }
    if (row.type == ParagraphType::htmlCommentOpen()) {
        // Unlike a fence, an opener directly followed by its closing line does have children, as
        // that line counts as one.
        return hasNext
            && (m_rows.at(index + 1).inComment || m_rows.at(index + 1).type == ParagraphType::htmlCommentClose());
    }
    if (row.inComment || row.type == ParagraphType::htmlCommentClose())
        return false;
    if (row.type == ParagraphType::isEmpty() || !hasNext)
        return false;

    // The outline: a heading owns what follows up to a heading of its rank or higher; another row
    // owns the deeper rows after it, blank lines between passed over.
    if (const auto level = row.type.headingLevel()) {
        const ParagraphType next = m_rows.at(index + 1).type;
        // A level 2 heading followed by a level 3 heading has children; followed by another level
        // 2 it has none. A blank row after it is enough.
        return !next.isHeading() || *next.headingLevel() > *level;
    }
    // The first row that is not blank decides: tab level 0, a blank row, then tab level 1 gives
    // true. A heading or a folded blank row before that ends the search with no children.
    for (qsizetype j = index + 1; j < count; ++j) {
        const Paragraph &after = m_rows.at(j);
        if (after.type.isHeading())
            return false;
        if (after.type == ParagraphType::isEmpty()) {
            if (after.childrenAreFolded)
                return false;
            continue;
        }
        return after.tabLevel > row.tabLevel;
    }
    return false;
}
