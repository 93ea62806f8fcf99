// Formatting commands of the open note: inline styles toggled at the caret or over a selection,
// formatting cleared and headings set. They read the delimiter and span marks the renderer left
// on the text (QHTextStyleHelper names them) and only insert or delete markup characters, each
// command in one undo group. Every read is limited to the rows a command touches, so a command
// costs the same in a long note as in a short one.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/Lexer.h"

#include <algorithm>

namespace {

using namespace QHTextStyleHelper;

// Groups the four checkbox states, so that taskMetadataLocation looks for metadata in a task row
// whether it is open, done, in progress or cancelled.
bool isTaskKind(ParagraphType::Case kind)
{
    using C = ParagraphType::Case;
    return kind == C::task || kind == C::doneTask || kind == C::inProgressTask || kind == C::cancelledTask;
}

// Row kinds that take no inline style at all. Headings, lists, tasks, quotes and plain rows fall
// to the default and pass; canStyleParagraph adds the checks that depend on the row's surroundings
// rather than its kind.
bool isUnstyleableKind(ParagraphType::Case kind)
{
    using C = ParagraphType::Case;
    switch (kind) {
    case C::isEmpty:
    case C::codeBlockFence:
    case C::tableRow:
    case C::horizontalRule:
    case C::footnoteDefinition:
    case C::htmlCommentOpen:
    case C::htmlCommentClose:
        return true;
    default:
        return false;
    }
}

// Counts the characters a list number takes in the text, so 9 gives 1 and 12 gives 2. Marker
// lengths for ordered rows are built from it.
qsizetype decimalLength(qint64 number)
{
    return QString::number(number).size();
}

// A stretch of the styled text, read once, with where it lies in the whole text.
struct Window {
    QHMutableAttributedString text;
    // Added to positions inside the window to get positions in the whole text. The methods below
    // take and return whole-text positions and convert at their own edges, so callers never mix
    // the two.
    qsizetype offset = 0;

    qsizetype end() const { return offset + text.length(); }
    // The end is exclusive: a window at offset 10 with 5 characters contains 10 to 14.
    bool contains(qsizetype index) const { return index >= offset && index < end(); }
    // The first style key the character carries and the longest stretch of it in the window.
    std::optional<QHRange> styleRunAt(qsizetype index) const
    {
        if (!contains(index))
            return std::nullopt;
        const QVariantMap attributes = text.attributes(index - offset);
        // A QVariantMap iterates in key order, so where a character carries several style keys the
        // alphabetically first one decides which run is returned.
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (!styleAttributeKeys().contains(it.key()))
                continue;
            QHRange run;
            // The search for the run is limited to the window. A run that continues outside it
            // comes back cut at the window's edge.
            text.attribute(it.key(), index - offset, &run, { 0, text.length() });
            return QHRange { run.location + offset, run.length };
        }
        return std::nullopt;
    }
    // Runs the lookup in window positions, then moves all three ranges of the result back to
    // whole-text positions, so they can be handed straight to an edit.
    std::optional<StyleBoundary> boundary(qsizetype location, TextStyle style) const
    {
        std::optional<StyleBoundary> found = styleBoundary(location - offset, style, text);
        if (!found)
            return std::nullopt;
        for (QHRange *range : { &found->leftRange, &found->rightRange, &found->contentRange })
            range->location += offset;
        return found;
    }
};

// The selection shrunk so that it neither starts nor ends inside a run of delimiter characters.
QHRange rangeExcludingPartialDelimiters(QHRange range, const Window &window, qsizetype textLength)
{
    if (range.length <= 0 || textLength == 0)
        return range;
    QHRange result = range;
    // A start inside a run moves to the run's end and the length shrinks by as much, which keeps
    // the selection's end in place. With a run at 5 to 7, a selection from 6 of length 6 becomes
    // one from 7 of length 5, still ending at 12.
    if (result.location > 0 && result.location < textLength) {
        if (const std::optional<QHRange> run = window.styleRunAt(result.location)) {
            if (run->location < result.location && result.location < run->end()) {
                const qsizetype moved = run->end() - result.location;
                result.location = run->end();
                result.length = std::max<qsizetype>(0, result.length - moved);
            }
        }
    }
    // The end is taken from the already moved start. An end inside a run moves back to the run's
    // start: with a run at 11 to 13, the selection 7 to 12 becomes 7 to 11. The length stops at
    // zero when both ends fall in the same run.
    const qsizetype e = result.location + result.length;
    if (e >= 1 && e <= textLength) {
        if (const std::optional<QHRange> run = window.styleRunAt(e - 1)) {
            if (run->location < e && e < run->end())
                result.length = std::max<qsizetype>(0, run->location - result.location);
        }
    }
    return result;
}

QStringList keysAmong(const QVariantMap &attributes, const QSet<QString> &keys)
{
    QStringList found;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (keys.contains(it.key()))
            found.append(it.key());
    }
    return found;
}

// Each run of the keys inside range (clipped to it) once, sorted by location from the last.
QList<QHRange> keyRunsDescending(const QHMutableAttributedString &text, qsizetype offset, const QStringList &keys)
{
    QList<QHRange> runs;
    for (const QString &key : keys) {
        text.enumerateAttribute(key, { 0, text.length() }, [&](const QVariant &value, QHRange run, bool &) {
            if (!value.isValid())
                return;
            const QHRange shifted { run.location + offset, run.length };
            // Two keys can mark the same characters. Keeping that run once prevents a second
            // deletion from hitting the text that moved into its place.
            if (run.length > 0 && !runs.contains(shifted))
                runs.append(shifted);
        });
    }
    // Callers delete the runs in this order. Working from the last one keeps the locations of the
    // runs still to come valid.
    std::sort(runs.begin(), runs.end(), [](QHRange a, QHRange b) { return a.location > b.location; });
    return runs;
}

} // namespace

// Tells whether a row may hold inline styles at all. An index outside the list counts as no, so
// callers can pass one without checking it first.
bool QHDocumentCore::canStyleParagraph(qsizetype index)
{
    if (index < 0 || index >= m_paragraphs.size())
        return false;
    const Paragraph &row = m_paragraphs.at(index);
    if (row.inCodeBlock || row.inTable || row.inComment)
        return false;
    if (isUnstyleableKind(row.type.kind))
        return false;
    return !(row.type.kind == ParagraphType::Case::blockQuote && isCalloutHeader(row));
}

bool QHDocumentCore::canApplyStyle(TextStyle style, qsizetype index)
{
    if (!canStyleParagraph(index))
        return false;
    // Bold is refused in headings, while the other styles stay available there.
    return !(style == TextStyle::bold && m_paragraphs.at(index).type.isHeading());
}

// Looks past tabs, quote signs and spaces for text that starts with "[!" and ends with "]", so a
// row such as "> [!note]" counts. Only the row's text is read, which is why canStyleParagraph
// checks the quote kind first.
bool QHDocumentCore::isCalloutHeader(const Paragraph &paragraph) const
{
    const QString line = text().substring(paragraph.range).trimmed();
    qsizetype start = 0;
    while (start < line.size() && (line.at(start) == u'\t' || line.at(start) == u'>' || line.at(start) == u' '))
        ++start;
    const QStringView rest = QStringView(line).mid(start);
    return rest.startsWith(u"[!") && rest.endsWith(u']');
}

// Distance from the row's start to the first character a delimiter may stand before, so that
// styling never breaks the row's own marker.
qsizetype QHDocumentCore::styleableOffset(const Paragraph &paragraph)
{
    using C = ParagraphType::Case;
    const ParagraphType &type = paragraph.type;
    switch (type.kind) {
    case C::heading:
        // The payload is the heading's level: "## Title" without indentation gives 0 + 2 + 1 = 3,
        // the position of the T.
        return paragraph.tabLevel + type.payload + 1;
    case C::ordered:
        // Digits plus the dot and the space: "12. item" gives 2 + 2 = 4.
        return paragraph.tabLevel + decimalLength(type.payload) + 2;
    case C::task:
    case C::doneTask:
    case C::inProgressTask:
    case C::cancelledTask:
        // Six is the length of a task marker such as "- [ ] ".
        return paragraph.tabLevel + 6;
    case C::unordered:
    case C::blockQuote:
        return paragraph.tabLevel + 2;
    default:
        return paragraph.tabLevel;
    }
}

// Finds where a task's metadata starts by lexing the row and adding up token lengths until the
// first metadata token. This holds only as long as the tokens' descriptions together reproduce the
// row's text character for character. A row that reaches past the end of the text gives no
// location.
std::optional<qsizetype> QHDocumentCore::taskMetadataLocation(const Paragraph &paragraph) const
{
    if (!isTaskKind(paragraph.type.kind) || text().length() < paragraph.range.end())
        return std::nullopt;
    Lexer lexer(text().substring(paragraph.range));
    qsizetype sum = 0;
    for (const LToken &token : lexer.lex()) {
        if (token.kind == LToken::Kind::taskMeta)
            return paragraph.range.location + sum;
        sum += token.description().size();
    }
    return std::nullopt;
}

// An empty range acts at the caret: it removes the span around it, wraps the word under it or
// inserts an empty pair. A real selection either removes the span around its start or applies the
// style row by row. Nothing happens in rows that refuse the style.
void QHDocumentCore::toggleStyle(TextStyle style, QHRange range)
{
    prepareCacheForKeys();
    QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    if (length == 0)
        return;
    const KeyPair keys = attributeKeys(style);
    const QString d = QHTextStyles::delimiter(style);
    const qsizetype dl = d.size();
    const QString actionName = QStringLiteral("Toggle ") + d;

    if (range.length == 0) {
        const qsizetype c = range.location;
        const std::optional<qsizetype> index = findParagraphIndex({ c, 0 });
        if (!index || !canApplyStyle(style, *index))
            return;
        // Copied, because the edits below can change the list while the row's old values are still
        // needed.
        const Paragraph p = m_paragraphs.at(*index);
        // Reads the character before the caret and the one after it, so a caret touching a
        // delimiter from either side counts as being in the style. At the end of the text only the
        // last character is left to read.
        const qsizetype from = std::max<qsizetype>(c - 1, 0);
        const qsizetype count = std::min<qsizetype>(2, length - from);
        bool on = false;
        for (qsizetype i = from; i < from + count; ++i) {
            const QVariantMap attributes = mutator.attributes(i);
            on = on || attributes.contains(keys.left) || attributes.contains(keys.right);
        }
        if (on) {
            const QHRange rowRange { p.range.location, std::min(p.range.length, length - p.range.location) };
            const Window window { mutator.attributedSubstring(rowRange), rowRange.location };
            // The marks near the caret are only a hint; the boundary search over the row decides.
            // Without a complete span the code goes on to insert delimiters.
            if (const std::optional<StyleBoundary> span = window.boundary(c, style)) {
                mutator.beginUndoGrouping(actionName);
                // The closing delimiter goes first, since deleting the opening one would move it.
                replaceTextRegisteringUndo(span->rightRange, QString());
                replaceTextRegisteringUndo(span->leftRange, QString());
                mutator.endUndoGrouping();
                return;
            }
        }
        if (p.range.length == 0 || p.range.end() > length)
            return;
        const qsizetype contentStart = p.range.location + styleableOffset(p);
        StyleAttributes attributes(mutator.attributedSubstring(p.range), p.range.location);
        std::optional<QHRange> word;
        for (const QHRange &w : attributes.validWordRanges()) {
            // The caret must be strictly inside the word; at either edge the empty pair is
            // inserted instead. A word lying wholly in the row's marker is passed over.
            if (w.location < c && c < w.end() && std::max(w.location, contentStart) < w.end()) {
                word = w;
                break;
            }
        }
        mutator.beginUndoGrouping(actionName);
        if (word) {
            // Closing delimiter first, so the opening position is still right. For a word at 4 to
            // 9 and a two-character delimiter, the closing one goes in at 9 and the opening one at
            // 4. The caret lands at 11, after the word and before the closing delimiter.
            replaceTextRegisteringUndo({ word->end(), 0 }, d);
            replaceTextRegisteringUndo({ std::max(word->location, contentStart), 0 }, d);
            mutator.setSelectedRange({ word->end() + dl, 0 });
        } else {
            replaceTextRegisteringUndo({ c, 0 }, d + d);
            // Leaves the caret between the two delimiters, so that typing continues in the new
            // style.
            mutator.setSelectedRange({ c + dl, 0 });
        }
        mutator.endUndoGrouping();
        return;
    }

    const std::optional<qsizetype> first = findParagraphIndex(range);
    if (!first)
        return;
    // Looks up the last selected character rather than the position after it. A selection that
    // ends exactly at the start of a row therefore leaves that row alone.
    const qsizetype last = findParagraphIndex({ range.end() - 1, 0 }).value_or(*first);
    if (*first == last && !canApplyStyle(style, *first))
        return;
    // Rows that refuse the style may lie at the edges of the selection or between others. These
    // two indexes trim the edges; the applying loop checks again for those in between.
    qsizetype firstStylable = -1;
    qsizetype lastStylable = -1;
    for (qsizetype i = *first; i <= last; ++i) {
        if (!canApplyStyle(style, i))
            continue;
        if (firstStylable < 0)
            firstStylable = i;
        lastStylable = i;
    }
    if (firstStylable < 0)
        return;

    // The window covers whole rows, not just the selection, so that delimiters standing before or
    // after the selected text are found too.
    const qsizetype windowStart = m_paragraphs.at(*first).range.location;
    const qsizetype windowEnd = std::min(length, std::max(m_paragraphs.at(last).range.end(), range.end()));
    const Window window { mutator.attributedSubstring({ windowStart, windowEnd - windowStart }), windowStart };
    const QHRange a = rangeExcludingPartialDelimiters(range, window, length);
    // If the selection begins in a row that cannot be styled, the decision between removing and
    // applying is made at the first row that can.
    const qsizetype start = std::max(a.location, m_paragraphs.at(firstStylable).range.location);

    mutator.beginUndoGrouping(actionName);
    if (start < length) {
        const std::optional<StyleBoundary> b = window.boundary(start, style);
        // The start must lie between the opening delimiter and the closing one. On the closing
        // delimiter itself it is already past the span, and the style is applied.
        if (b && b->leftRange.location <= start && start < b->rightRange.location) {
            // Removing: the one span around the selection's start.
            if (b->rightRange.location < m_paragraphs.at(firstStylable).range.end())
                replaceTextRegisteringUndo(b->rightRange, QString());
            replaceTextRegisteringUndo(b->leftRange, QString());
            mutator.endUndoGrouping();
            return;
        }
    }

    // Applying: the same style inside the selection goes first.
    qsizetype removed = 0;
    // The stripping reaches no further than the last row that takes the style, even if the
    // selection goes on below it.
    const qsizetype stripEnd = std::min(m_paragraphs.at(lastStylable).range.end(), a.location + a.length);
    if (stripEnd - start >= 1) {
        const qsizetype current = mutator.length();
        const qsizetype from = std::clamp<qsizetype>(start, 0, current);
        const qsizetype to = std::clamp<qsizetype>(stripEnd, 0, current);
        if (to > from) {
            // Some styles mark both delimiters with one key. Listing it once avoids a second pass
            // over the same runs.
            const QStringList stripKeys
                = keys.left == keys.right ? QStringList { keys.left } : QStringList { keys.left, keys.right };
            for (const QHRange &run :
                keyRunsDescending(mutator.attributedSubstring({ from, to - from }), from, stripKeys)) {
                replaceTextRegisteringUndo(run, QString());
                // Each deletion shortens the selected text, so the applying loop takes this count
                // off the selection's end.
                removed += run.length;
            }
        }
    }

    // Characters inserted in the rows already done. The selection was measured before those edits,
    // so its ends move by this much for each later row. A selection of 10 to 30 with 4 characters
    // removed and 4 inserted so far again ends at 30.
    qsizetype shift = 0;
    qsizetype newStart = -1;
    qsizetype newEnd = -1;
    for (qsizetype i = firstStylable; i <= lastStylable && i < m_paragraphs.size(); ++i) {
        if (!canApplyStyle(style, i))
            continue;
        // Read anew for each row: the positions are compared with shifted ones, so the row's range
        // has to include the edits made above it.
        const Paragraph p = m_paragraphs.at(i);
        const qsizetype current = mutator.length();
        const qsizetype contentStart = p.range.location + styleableOffset(p);
        qsizetype lineEnd = p.range.end();
        // The line break stays outside the content, or the closing delimiter would land on the
        // next row.
        if (p.range.length > 0 && lineEnd <= current && mutator.substring({ lineEnd - 1, 1 }) == u"\n")
            --lineEnd;
        const std::optional<qsizetype> meta = taskMetadataLocation(p);
        // Task metadata stays outside the span too, so the closing delimiter goes before it.
        const qsizetype contentEnd = meta && *meta < lineEnd ? *meta : lineEnd;
        if (contentStart >= contentEnd)
            continue;
        const qsizetype segStart = std::max(a.location + shift, contentStart);
        // The part of the selection that falls in this row's content, with both ends corrected for
        // the edits so far. Rows where nothing is left are skipped.
        const qsizetype segEnd = std::min(contentEnd, a.location + a.length - removed + shift);
        if (segStart >= segEnd)
            continue;
        const qsizetype cut = std::min(current, contentEnd);
        if (cut <= p.range.location)
            continue;
        const QHRange lineRange { p.range.location, cut - p.range.location };
        const QString line = mutator.substring(lineRange);
        StyleAttributes sa(mutator.attributedSubstring(lineRange), p.range.location);
        QList<std::pair<qsizetype, qsizetype>> runs;
        // The segment is split around ranges where delimiters may not stand, so one row can
        // receive several separate spans.
        for (const QHRange &s : validSubranges({ segStart, segEnd - segStart }, sa.illegalRanges())) {
            qsizetype x = leftStyleLocation(s.location, sa, contentStart);
            qsizetype y = rightStyleLocation(s.end(), sa, contentEnd);
            // Trimmed within the row's text: the delimiters never stand outside it.
            const auto [tx, ty] = trimToNonWhitespace(x - lineRange.location, y - lineRange.location, line);
            x = tx + lineRange.location;
            y = ty + lineRange.location;
            // Trimming can leave nothing, for instance when the piece held only spaces. Without
            // this check an empty pair would be inserted.
            if (x >= y)
                continue;
            if (positionAdjacentToIllegalRange(x, sa) || positionAdjacentToIllegalRange(y, sa))
                continue;
            // Where another style's delimiter already stands at an end, the nesting offset decides
            // on which side of it the new one goes. The clamps keep both ends within the row's
            // content.
            if (x < current) {
                const QStringList left = keysAmong(mutator.attributes(x), leftAttributeKeys());
                if (!left.isEmpty())
                    x = std::max(contentStart, x + leftNestingOffset(keys.left, left));
            }
            if (y > 0 && y <= current) {
                const QStringList right = keysAmong(mutator.attributes(y - 1), rightAttributeKeys());
                if (!right.isEmpty())
                    y = std::min(contentEnd, y + rightNestingOffset(keys.right, right));
            }
            // Checked again, since the nesting offsets can move the ends past each other.
            if (x < y)
                runs.append({ x, y });
        }
        // Inserting from the first run on needs only a running total. With a two-character
        // delimiter, runs 3 to 7 and 9 to 12 get delimiters at 3 and 9, then at 13 and 18, the
        // second run being moved by the four characters of the first.
        std::sort(runs.begin(), runs.end());
        qsizetype inserted = 0;
        for (const auto &[x, y] : runs) {
            replaceTextRegisteringUndo({ x + inserted, 0 }, d);
            replaceTextRegisteringUndo({ y + inserted + dl, 0 }, d);
            // The new selection goes from the first styled character to the last one, across rows.
            // The outermost delimiters stay outside it, while those between the runs are included.
            if (newStart == -1 || newStart > x + inserted + dl)
                newStart = x + inserted + dl;
            newEnd = std::max(newEnd, y + inserted + dl);
            inserted += 2 * dl;
        }
        shift += inserted;
    }
    // If no row received a delimiter, the selection is not set here.
    if (newStart >= 0 && newStart < newEnd)
        mutator.setSelectedRange({ newStart, newEnd - newStart });
    mutator.endUndoGrouping();
}

// Deletes the delimiter characters of all styles found in the range. Delimiters outside it stay,
// even when their partner inside is deleted.
void QHDocumentCore::clearAllFormatting(QHRange range)
{
    QHTextMutator &mutator = text();
    const qsizetype length = mutator.length();
    if (length == 0 || range.length <= 0)
        return;
    // Both ends are brought into the text before it is read, so a range reaching past the end is
    // cut and one lying wholly outside does nothing.
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype to = std::clamp<qsizetype>(range.end(), 0, length);
    if (to <= from)
        return;
    const QList<QHRange> runs
        = keyRunsDescending(mutator.attributedSubstring({ from, to - from }), from, styleAttributeKeys().values());
    if (runs.isEmpty())
        return;
    // Touching delimiters (an italic one next to a bold one) become one deletion.
    QList<QHRange> kept;
    for (const QHRange &run : runs) {
        // The runs come from the last to the first, so a run that reaches the start of the one
        // kept before it touches it. A run at 12 of length 2 followed by one at 11 of length 1
        // becomes a single run at 11 of length 3.
        if (!kept.isEmpty() && run.end() >= kept.last().location) {
            QHRange &joined = kept.last();
            const qsizetype start = std::min(joined.location, run.location);
            const qsizetype end = std::max(joined.end(), run.end());
            joined = { start, end - start };
        } else {
            kept.append(run);
        }
    }
    mutator.beginUndoGrouping(QStringLiteral("Clear Formatting"));
    // The joined runs are still in descending order, so no deletion moves a later one.
    for (const QHRange &run : kept)
        replaceTextRegisteringUndo(run, QString());
    mutator.endUndoGrouping();
}

void QHDocumentCore::insertBlock(const QString &text, QHRange range)
{
    // The parameter hides the method of the same name, hence the explicit this.
    QHTextMutator &mutator = this->text();
    mutator.beginUndoGrouping(QStringLiteral("Insert Table"));
    replaceTextRegisteringUndo(range, text);
    mutator.endUndoGrouping();
}

// Replaces whatever marker the row has with the one for the level; level 0 takes the marker away
// and leaves plain text. Only the row found for the range changes, even when the range covers
// several.
void QHDocumentCore::setHeadingLevel(int level, QHRange range)
{
    using C = ParagraphType::Case;
    if (level > 6 || level < 0)
        return;
    prepareCacheForKeys();
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index)
        return;
    const Paragraph p = m_paragraphs.at(*index);
    if (p.inCodeBlock)
        return;
    // Length of the present marker after the indentation. It stays zero for empty and plain rows,
    // where the new marker is simply inserted.
    qsizetype oldMarker = 0;
    switch (p.type.kind) {
    case C::codeBlockFence:
    case C::tableRow:
    case C::horizontalRule:
    case C::footnoteDefinition:
    case C::htmlCommentOpen:
    case C::htmlCommentClose:
        return;
    case C::heading:
        oldMarker = p.type.payload + 1;
        break;
    case C::ordered:
        oldMarker = decimalLength(p.type.payload) + 2;
        break;
    case C::task:
    case C::doneTask:
    case C::inProgressTask:
    case C::cancelledTask:
        oldMarker = 6;
        break;
    case C::unordered:
        oldMarker = 2;
        break;
    case C::blockQuote:
        oldMarker = 2 * qsizetype(p.quoteLevel);
        // Two characters for each quote level, so a row at level 3 loses six.
        break;
    case C::isEmpty:
    case C::undefined:
        break;
    }
    const QString marker = level == 0 ? QString() : QString(level, u'#') + u' ';
    QHTextMutator &mutator = text();
    mutator.beginUndoGrouping(
        level == 0 ? QStringLiteral("Remove Heading") : QStringLiteral("Heading ") + QString::number(level));
    qsizetype newLength = 0;
    if (level >= 1 && p.tabLevel > 0) {
        // A heading is never indented.
        replaceTextRegisteringUndo({ p.range.location, p.tabLevel + oldMarker }, marker);
        newLength = marker.size();
    } else {
        // Level 0 and rows without indentation come here: only the marker is replaced, and
        // existing tabs stay.
        replaceTextRegisteringUndo({ p.range.location + p.tabLevel, oldMarker }, marker);
        newLength = p.tabLevel + marker.size();
    }
    const qsizetype oldLength = p.tabLevel + oldMarker;
    // The caret keeps its place in the text as the marker's length changes. Turning "### Title"
    // into plain text moves a caret at 8 to 8 + 0 - 4 = 4. A caret inside the old marker would end
    // up before the row's content, so it is held at the content's start.
    mutator.setSelectedRange({ std::max(range.location + newLength - oldLength, p.range.location + newLength), 0 });
    // A numbered row may have left or split its list. Renumbering inside the group lets one undo
    // step restore both the row and the numbers.
    renumberAllOrderedLists();
    mutator.endUndoGrouping();
}
