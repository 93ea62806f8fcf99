/*
 * Turns a proposed caret or selection into one that treats a table as a single object, and works
 * out the edits around it. The previous selection tells which way the user is moving: a caret
 * entering a table selects it, and a caret placed at an edge of an already selected table leaves
 * it. Where there is no text beyond that edge, roomNeeded says so, and edit gives the insertion
 * that makes a line there. All functions are pure and work on the text passed in.
 */
#include "QHCore/Rendering/QHNeatTableSelection.h"

#include <algorithm>

namespace QHNeatTableSelection {

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// The table holding a caret or character at index; the caret at the very end of a final row
// belongs to that row's table.
std::optional<QHRange> tableAt(qsizetype index, const QString &text, const TableLookup &table)
{
    if (!table)
        return std::nullopt;
    if (index >= 0 && index < text.size())
        return table(index);
    // After a final line break the caret stands on an empty line outside the table, so only a last
    // row without one counts.
    if (index == text.size() && !text.isEmpty() && !isLineBreak(text.back()))
        return table(text.size() - 1);
    return std::nullopt;
}

QHRange caretAdjust(QHRange from, qsizetype location, const QString &text, const TableLookup &lookup)
{
    const std::optional<QHRange> t = tableAt(location, text, lookup);
    if (!t)
        return { location, 0 };
    const QHRange w = whole(*t, text);
    // The table was already selected, so a caret at its edge steps out. In "a\n|x|\nb" the table
    // is 2 to 6 and its visible part 2 to 5: a caret at 2 goes to 1, one at 5 goes to 6. Elsewhere
    // in the table, or with nothing beyond the edge, the table stays selected.
    if (from == w || from == *t) {
        if (location == w.location && w.location > 0)
            return { location - 1, 0 };
        const qsizetype after = std::min(text.size(), t->end());
        if (location == w.end() && w.end() < after)
            return { after, 0 };
    }
    return w;
}

} // namespace

QHRange whole(QHRange table, const QString &text)
{
    qsizetype end = std::min(text.size(), table.end());
    while (end > table.location && isLineBreak(text.at(end - 1)))
        --end;
    // The length would be negative if the table began past the text's end.
    return { table.location, std::max<qsizetype>(0, end - table.location) };
}

bool isWhole(QHRange selection, QHRange table, const QString &text)
{
    return selection == whole(table, text) || selection == table;
}

QHRange deletion(QHRange table, const QString &text)
{
    const QHRange w = whole(table, text);
    const qsizetype end = std::min(text.size(), table.end());
    if (w.end() < end)
        return { table.location, end - table.location };
    // A last row has no line break of its own, so the one before the table goes instead: in
    // "a\n|x|" this deletes 1 to 5 and leaves "a".
    if (table.location > 0 && table.location <= text.size() && isLineBreak(text.at(table.location - 1)))
        return { w.location - 1, w.length + 1 };
    return w;
}

QHRange adjust(QHRange from, QHRange to, const QString &text, const TableLookup &table)
{
    if (to.length == 0)
        return caretAdjust(from, to.location, text, table);
    qsizetype start = to.location;
    qsizetype end = to.end();
    const std::optional<QHRange> first = tableAt(start, text, table);
    const std::optional<QHRange> last = tableAt(end - 1, text, table);
    if (first && last && *first == *last && first->end() >= end)
        return whole(*first, text);
    // A start that moved forward is shrinking the selection, so it jumps past the table; otherwise
    // it moves back to cover the table.
    if (first && first->location < start)
        start = from.location < to.location ? std::min(text.size(), first->end()) : first->location;
    if (const std::optional<QHRange> u = tableAt(end, text, table); u && u->location < end) {
        const QHRange h = whole(*u, text);
        // At or past the visible end the table is already covered and the end stays. Otherwise a
        // growing selection takes in the whole table and a shrinking one stops before it. With the
        // table at 2 to 6, an end of 4 becomes 5 coming from 2, but 2 coming from 5.
        if (end >= h.end()) {
        } else if (end >= from.end()) {
            end = h.end();
        } else {
            end = u->location;
        }
    }
    // Moving both edges can leave nothing between them, which is then handled as a caret.
    if (start >= end)
        return caretAdjust(from, end, text, table);
    return { start, end - start };
}

std::optional<Room> roomNeeded(QHRange from, QHRange to, const QString &text, const TableLookup &table)
{
    if (to.length != 0 || text.isEmpty() || !table)
        return std::nullopt;
    if (to.location == 0) {
        const std::optional<QHRange> t = table(0);
        if (t && t->location == 0 && isWhole(from, *t, text))
            return Room::above;
        return std::nullopt;
    }
    // A final line break already gives the caret an empty line below the table.
    if (to.location == text.size()) {
        if (isLineBreak(text.back()))
            return std::nullopt;
        const std::optional<QHRange> t = table(text.size() - 1);
        if (t && whole(*t, text).end() == text.size() && isWhole(from, *t, text))
            return Room::below;
    }
    return std::nullopt;
}

bool startsNote(QHRange range)
{
    return range.location == 0;
}

bool endsNote(QHRange table, const QString &text)
{
    return whole(table, text).end() == text.size();
}

std::optional<Room> roomNeededFromFoldedTableLine(QHRange line, bool back, const QString &text)
{
    if (back)
        return line.location == 0 ? std::optional(Room::above) : std::nullopt;
    return endsNote(line, text) ? std::optional(Room::below) : std::nullopt;
}

Edit edit(Room room, const QString &text)
{
    if (room == Room::above)
        return { 0, QStringLiteral("\n"), 0 };
    // The first break ends the last row and the second leaves an empty line between, so that text
    // typed at the caret is not read as another row. With 5 characters the caret goes to 7.
    return { text.size(), QStringLiteral("\n\n"), text.size() + 2 };
}

} // namespace QHNeatTableSelection
