#pragma once
// The check of a proposed Bike outline, walked row by row: each row's proposed depth must sit at
// most one level below its parent (a moved heading only under a heading, and no deeper than level
// 6), and the outline depths its rows then have must be the proposed ones. A block of moved rows
// is tried at many places of the same remaining outline; the walk of what lies before each place
// is kept, so that trying a place costs the block and the rows after it until the first that
// fails, not the whole outline.

#include "QHCore/StructuralEdits/QHRowMoveTypes.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

class QHBikeOutlineCheck {
public:
    using Shifts = QHash<qsizetype, QHRowShift>;
    // The deepest heading level hidden in a folded row's sections, by unit index.
    using DeepestFolded = std::function<int(qsizetype unit)>;

    QHBikeOutlineCheck(const QList<QHBikeRow> &rows, DeepestFolded deepestFolded);

    // A whole outline, moved says which units move.
    std::optional<Shifts> check(const QList<QHRowBikeEntry> &order, const std::function<bool(qsizetype)> &moved) const;

    // The remaining outline (every unit that does not move, in order) and the moved block with its
    // depths; then the block, every depth changed by offset, tried in front of rest[position] (at
    // the end for rest.size()).
    void setRemaining(const QList<QHRowBikeEntry> &rest);
    void setBlock(const QList<QHRowBikeEntry> &block)
    {
        m_block = block;
        m_cached.reset();
    }
    std::optional<Shifts> tryBlock(qsizetype position, int offset) const;

private:
    struct Entry {
        int depth;
        bool isHeading;
        int level;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    struct State {
        std::vector<Entry> stack;
        std::vector<int> headings;
        int indent = -1;
        bool valid = true;
        friend bool operator==(const State &, const State &) = default;
    };
    // The walk of the block from one state: the same state and offset walk the same way, which
    // spares the block's walk while it steps past rows that leave the state as it was.
    struct BlockWalk {
        State from;
        int offset = 0;
        std::optional<Shifts> shifts;
        State to;
    };
    // One row walked; false when the outline is not allowed.
    bool walk(State &state, const QHRowBikeEntry &entry, bool moved, Shifts *shifts) const;

    const QList<QHBikeRow> &m_rows;
    DeepestFolded m_deepestFolded;
    QList<QHRowBikeEntry> m_rest;
    QList<QHRowBikeEntry> m_block;
    std::vector<State> m_prefix;
    mutable std::optional<BlockWalk> m_cached;
};
