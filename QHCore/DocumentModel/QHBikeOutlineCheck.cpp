/*
 * Walks a proposed outline row by row and refuses it as soon as a row cannot stand at its proposed
 * depth. walk() carries the ancestors, open heading levels and text indent from row to row, works
 * out the level or tabs a moved row needs, and compares the depth these give with the proposed
 * one. check() does so for a whole order. tryBlock() starts from states that setRemaining()
 * stored, so setRemaining() and setBlock() come first.
 */
#include "QHCore/DocumentModel/QHBikeOutlineCheck.h"

namespace {

constexpr int kMaxHeadingLevel = 6;

} // namespace

// Holds rows by reference, so the list must outlive the check. An empty deepestFolded makes folded
// rows count as hiding no headings.
QHBikeOutlineCheck::QHBikeOutlineCheck(const QList<QHBikeRow> &rows, DeepestFolded deepestFolded)
    : m_rows(rows)
    , m_deepestFolded(std::move(deepestFolded))
{
}

bool QHBikeOutlineCheck::walk(State &state, const QHRowBikeEntry &entry, bool moved, Shifts *shifts) const
{
    const QHBikeRow &row = m_rows.at(entry.unit);
    const int d = entry.depth;
    while (!state.stack.empty() && state.stack.back().depth >= d)
        state.stack.pop_back();
    // The last stack entry is now the parent. With a parent at depth 1, a row at depth 3 is
    // refused.
    if (state.stack.empty() ? d != 0 : d > state.stack.back().depth + 1)
        return false;
    bool isHeading = row.isHeading;
    int level = row.level;
    int tab = row.tab;
    if (moved) {
        if (row.isHeading) {
            level = 1;
            if (!state.stack.empty()) {
                const Entry &parent = state.stack.back();
                if (!parent.isHeading)
                    return false;
                if (!row.folded && parent.level >= kMaxHeadingLevel)
                    return false;
                level = parent.level + 1;
            }
            if (row.folded) {
                if (level > kMaxHeadingLevel)
                    return false;
                // Hidden headings shift along with their row: a folded level 2 heading going to
                // level 5 shifts by 3, so a hidden level 4 would become 7 and the move is refused.
                const int hidden = m_deepestFolded ? m_deepestFolded(entry.unit) : 0;
                if (hidden > 0 && hidden + (level - row.level) > kMaxHeadingLevel)
                    return false;
            }
            if (shifts)
                shifts->insert(entry.unit, { level - row.level, 0 });
        } else {
            // Tabs count from the nearest heading among the ancestors: depth 3 under a heading at
            // depth 1 gives 3 - 2 = 1 tab.
            int headingDepth = -1;
            for (auto it = state.stack.crbegin(); it != state.stack.crend(); ++it) {
                if (it->isHeading) {
                    headingDepth = it->depth;
                    break;
                }
            }
            tab = headingDepth >= 0 ? d - (headingDepth + 1) : d;
            if (tab < 0)
                return false;
            if (shifts)
                shifts->insert(entry.unit, { 0, tab - row.tab });
        }
    }
    state.stack.push_back({ d, isHeading, level });
    // The depth the row has in the outline as it would be written.
    int depth = 0;
    if (isHeading) {
        // Depth counts the open headings, not the level: a level 3 directly under a level 1 stands
        // at depth 1.
        while (!state.headings.empty() && state.headings.back() >= level)
            state.headings.pop_back();
        depth = int(state.headings.size());
        state.headings.push_back(level);
        state.indent = -1;
    } else {
        // Text goes at most one step deeper than the text before it, so a row with 2 tabs right
        // after a heading still gets indent 0.
        state.indent = std::min(state.indent + 1, tab);
        depth = state.indent + int(state.headings.size());
    }
    return depth == d;
}

std::optional<QHBikeOutlineCheck::Shifts> QHBikeOutlineCheck::check(
    const QList<QHRowBikeEntry> &order, const std::function<bool(qsizetype)> &moved) const
{
    State state;
    Shifts shifts;
    for (const QHRowBikeEntry &entry : order) {
        if (!walk(state, entry, moved(entry.unit), &shifts))
            return std::nullopt;
    }
    return shifts;
}

void QHBikeOutlineCheck::setRemaining(const QList<QHRowBikeEntry> &rest)
{
    m_rest = rest;
    m_prefix.clear();
    m_prefix.reserve(size_t(rest.size()) + 1);
    State state;
    m_prefix.push_back(state);
    for (const QHRowBikeEntry &entry : rest) {
        // walk() can leave a refused state half changed, so every later prefix stays invalid as
        // well.
        if (state.valid)
            state.valid = walk(state, entry, false, nullptr);
        m_prefix.push_back(state);
    }
}

std::optional<QHBikeOutlineCheck::Shifts> QHBikeOutlineCheck::tryBlock(qsizetype position, int offset) const
{
    if (position < 0 || position >= qsizetype(m_prefix.size()) || !m_prefix.at(size_t(position)).valid)
        return std::nullopt;
    const State &from = m_prefix.at(size_t(position));
    // A refused block is cached too, as a walk without shifts.
    if (!m_cached || m_cached->offset != offset || !(m_cached->from == from)) {
        BlockWalk walked { from, offset, Shifts(), from };
        for (const QHRowBikeEntry &entry : m_block) {
            if (!walk(walked.to, { entry.unit, entry.depth + offset }, true, &*walked.shifts)) {
                walked.shifts.reset();
                break;
            }
        }
        m_cached = std::move(walked);
    }
    if (!m_cached->shifts)
        return std::nullopt;
    State state = m_cached->to;
    // These rows do not move, but the block changes the ancestors and indent they follow.
    for (qsizetype i = position; i < m_rest.size(); ++i) {
        if (!walk(state, m_rest.at(i), false, nullptr))
            return std::nullopt;
    }
    return m_cached->shifts;
}
