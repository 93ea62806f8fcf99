#pragma once
// A sequence of spans that each cover a stretch of a text (attribute runs, pieces of the text),
// found by text offset in logarithmic time. Spans sit in blocks of a few dozen and a Fenwick tree
// over the blocks' lengths finds the block of an offset, so an edit rewrites the one or two blocks
// around it and never renumbers the spans after it. No span is empty and no block is empty.
//
// Traits give the span type and how spans behave:
//   using Span = ...;                 static constexpr qsizetype kMaxSpansPerBlock = ...;
//   static qsizetype length(const Span &);
//   static Span cut(const Span &, qsizetype from, qsizetype length);   // a part of a span
//   static bool join(Span &left, const Span &right);                   // true: right is now in left

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

template <typename Traits> class QHSpanList {
public:
    using Span = typename Traits::Span;

    // One span and the offset where it starts; valid until the list changes.
    struct Position {
        qsizetype block = 0;
        qsizetype index = 0;
        qsizetype start = 0;
    };

    qsizetype length() const { return m_length; }
    qsizetype spanCount() const { return m_spanCount; }

    // The span that covers offset, 0 <= offset < length().
    Position find(qsizetype offset) const
    {
        Q_ASSERT(offset >= 0 && offset < m_length);
        qsizetype inBlock = offset;
        const qsizetype block = blockAt(inBlock);
        const std::vector<Span> &spans = m_blocks[size_t(block)].spans;
        size_t index = 0;
        while (inBlock >= Traits::length(spans[index]))
            inBlock -= Traits::length(spans[index++]);
        return { block, qsizetype(index), offset - inBlock };
    }

    const Span &at(const Position &position) const
    {
        return m_blocks[size_t(position.block)].spans[size_t(position.index)];
    }
    qsizetype end(const Position &position) const { return position.start + Traits::length(at(position)); }

    // Steps to the following or preceding span; false at either end, leaving the position alone.
    bool next(Position &position) const
    {
        const qsizetype start = end(position);
        if (position.index + 1 < qsizetype(m_blocks[size_t(position.block)].spans.size())) {
            ++position.index;
        } else if (position.block + 1 < qsizetype(m_blocks.size())) {
            ++position.block;
            position.index = 0;
        } else {
            return false;
        }
        position.start = start;
        return true;
    }
    bool previous(Position &position) const
    {
        if (position.index > 0) {
            --position.index;
        } else if (position.block > 0) {
            --position.block;
            position.index = qsizetype(m_blocks[size_t(position.block)].spans.size()) - 1;
        } else {
            return false;
        }
        position.start -= Traits::length(at(position));
        return true;
    }

    // The spans over [from, to), those at the edges cut to it.
    std::vector<Span> slice(qsizetype from, qsizetype to) const
    {
        std::vector<Span> out;
        if (from >= to)
            return out;
        Position position = find(from);
        for (;;) {
            const qsizetype start = std::max(position.start, from);
            const qsizetype stop = std::min(end(position), to);
            if (start == position.start && stop == end(position))
                out.push_back(at(position));
            else
                out.push_back(Traits::cut(at(position), start - position.start, stop - start));
            if (stop >= to || !next(position))
                return out;
        }
    }

    // Every span in order, moved out: the list is left empty.
    std::vector<Span> takeAll()
    {
        std::vector<Span> out;
        out.reserve(size_t(m_spanCount));
        for (Block &block : m_blocks) {
            for (Span &span : block.spans)
                out.push_back(std::move(span));
        }
        *this = QHSpanList();
        return out;
    }

    template <typename Visit> void forEach(Visit visit) const
    {
        for (const Block &block : m_blocks)
            for (const Span &span : block.spans)
                visit(span);
    }

    // Replaces what covers [from, to) by spans, cutting the spans at both edges and joining every
    // neighbour pair that Traits::join accepts where the new spans meet the old ones.
    void replace(qsizetype from, qsizetype to, std::vector<Span> spans)
    {
        replace(from, to, spans.data(), spans.data() + spans.size());
    }
    // The same with the spans in [first, last), which are moved from: a caller with one or two
    // spans keeps them on its stack.
    void replace(qsizetype from, qsizetype to, Span *first, Span *last)
    {
        Q_ASSERT(0 <= from && from <= to && to <= m_length);
        const size_t spanCount = size_t(last - first);
        qsizetype inserted = 0;
        // The blocks that hold the span before `from` and the span at `to`: their neighbours of the
        // new spans are the only ones that may join them. The blocks between lie wholly in [from, to).
        qsizetype low = 0;
        qsizetype high = -1;
        // The list's own scratch, so that an edit allocates nothing here once it has room.
        std::vector<Span> &out = m_scratch;
        out.clear();
        if (!m_blocks.empty()) {
            qsizetype offset = std::max<qsizetype>(from - 1, 0);
            low = blockAt(offset);
            offset = std::min(to, m_length - 1);
            high = blockAt(offset);
            const qsizetype lowStart = blockStart(low);
            const qsizetype highStart = low == high ? lowStart : blockStart(high);
            out.reserve(m_blocks[size_t(low)].spans.size() + spanCount + m_blocks[size_t(high)].spans.size());

            // Work out the cuts before moving anything: with low == high one span may feed both edges.
            std::vector<Span> &lowSpans = m_blocks[size_t(low)].spans;
            std::vector<Span> &highSpans = m_blocks[size_t(high)].spans;
            size_t leftIndex = 0;
            qsizetype position = lowStart;
            while (leftIndex < lowSpans.size() && position + Traits::length(lowSpans[leftIndex]) <= from)
                position += Traits::length(lowSpans[leftIndex++]);
            const qsizetype leftKeep = leftIndex < lowSpans.size() ? from - position : 0;
            size_t rightIndex = 0;
            position = highStart;
            while (rightIndex < highSpans.size() && position + Traits::length(highSpans[rightIndex]) <= to)
                position += Traits::length(highSpans[rightIndex++]);
            const qsizetype rightSkip = rightIndex < highSpans.size() ? to - position : 0;

            for (size_t i = 0; i < leftIndex; ++i)
                append(out, std::move(lowSpans[i]));
            if (leftKeep > 0)
                append(out, Traits::cut(lowSpans[leftIndex], 0, leftKeep));
            for (Span *span = first; span != last; ++span)
                inserted += append(out, std::move(*span));
            if (rightIndex < highSpans.size()) {
                Span &span = highSpans[rightIndex];
                const qsizetype spanLength = Traits::length(span);
                if (rightSkip > 0)
                    append(out, Traits::cut(span, rightSkip, spanLength - rightSkip));
                else
                    append(out, std::move(span));
                for (size_t i = rightIndex + 1; i < highSpans.size(); ++i)
                    append(out, std::move(highSpans[i]));
            }
        } else {
            for (Span *span = first; span != last; ++span)
                inserted += append(out, std::move(*span));
        }
        m_length += inserted - (to - from);
        rewriteBlocks(low, high, out);
        // What a large edit needed is not kept.
        out.clear();
        if (out.capacity() > size_t(kMostScratchSpans))
            std::vector<Span>().swap(out);
    }

    // Puts span, which must not be empty, in place of the one at position, without joining it to
    // its neighbours: for a caller that knows neither could join it. Touches no other span, so an
    // edit inside a span costs the same in a long list as in a short one; the position stays valid.
    void replaceAt(const Position &position, Span span)
    {
        Q_ASSERT(Traits::length(span) > 0);
        Block &block = m_blocks[size_t(position.block)];
        Span &old = block.spans[size_t(position.index)];
        const qsizetype delta = Traits::length(span) - Traits::length(old);
        old = std::move(span);
        block.length += delta;
        m_length += delta;
        addToIndex(position.block, delta);
    }

private:
    static constexpr qsizetype kMinSpansPerBlock = Traits::kMaxSpansPerBlock / 4;
    static constexpr qsizetype kMostScratchSpans = 16 * Traits::kMaxSpansPerBlock;

    struct Block {
        std::vector<Span> spans;
        qsizetype length = 0;
    };

    // Appends a span, joined to the last one when it may be; answers the span's length.
    static qsizetype append(std::vector<Span> &out, Span span)
    {
        const qsizetype spanLength = Traits::length(span);
        if (spanLength == 0)
            return 0;
        if (out.empty() || !Traits::join(out.back(), span))
            out.push_back(std::move(span));
        return spanLength;
    }

    // Puts spans in place of blocks low..high (none when high < low), keeping the number of blocks
    // while their fill stays between a quarter and all of kMaxSpansPerBlock, so that an edit near a
    // block edge does not split and merge blocks back and forth.
    void rewriteBlocks(qsizetype low, qsizetype high, std::vector<Span> &spans)
    {
        const qsizetype oldCount = high - low + 1;
        const qsizetype count = qsizetype(spans.size());
        qsizetype newCount = 0;
        if (count > 0) {
            const qsizetype fewest = (count + Traits::kMaxSpansPerBlock - 1) / Traits::kMaxSpansPerBlock;
            const qsizetype most = std::max<qsizetype>(1, count / kMinSpansPerBlock);
            newCount = std::clamp(oldCount, fewest, most);
        }
        for (qsizetype block = low; block <= high; ++block)
            m_spanCount -= qsizetype(m_blocks[size_t(block)].spans.size());
        m_spanCount += count;

        // The spans spread evenly over newCount blocks; a block keeps what storage it has.
        const auto fill = [&](Block &target, qsizetype block) {
            const qsizetype first = block * count / newCount;
            const qsizetype last = (block + 1) * count / newCount;
            target.spans.clear();
            target.spans.reserve(size_t(last - first));
            target.length = 0;
            for (qsizetype i = first; i < last; ++i) {
                target.length += Traits::length(spans[size_t(i)]);
                target.spans.push_back(std::move(spans[size_t(i)]));
            }
        };
        if (newCount == oldCount) {
            // The blocks stay where they are: most edits change a block's fill, not the number
            // of blocks, and then allocate nothing here.
            for (qsizetype block = 0; block < newCount; ++block) {
                Block &target = m_blocks[size_t(low + block)];
                const qsizetype before = target.length;
                fill(target, block);
                addToIndex(low + block, target.length - before);
            }
            return;
        }

        std::vector<Block> blocks(static_cast<size_t>(newCount));
        for (qsizetype block = 0; block < newCount; ++block)
            fill(blocks[size_t(block)], block);
        m_blocks.erase(m_blocks.begin() + low, m_blocks.begin() + low + oldCount);
        m_blocks.insert(
            m_blocks.begin() + low, std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
        rebuildIndex();
    }

    // The block that holds offset (below length()); offset becomes the offset inside that block.
    qsizetype blockAt(qsizetype &offset) const
    {
        qsizetype block = 0;
        const qsizetype count = qsizetype(m_blocks.size());
        for (qsizetype step = m_highestStep; step > 0; step >>= 1) {
            const qsizetype next = block + step;
            if (next <= count && m_index[size_t(next)] <= offset) {
                block = next;
                offset -= m_index[size_t(next)];
            }
        }
        return block;
    }

    qsizetype blockStart(qsizetype block) const
    {
        qsizetype sum = 0;
        for (qsizetype i = block; i > 0; i -= i & -i)
            sum += m_index[size_t(i)];
        return sum;
    }

    void addToIndex(qsizetype block, qsizetype delta)
    {
        // A single block needs no index.
        if (delta == 0 || m_index.empty())
            return;
        const qsizetype count = qsizetype(m_blocks.size());
        for (qsizetype i = block + 1; i <= count; i += i & -i)
            m_index[size_t(i)] += delta;
    }

    void rebuildIndex()
    {
        const qsizetype count = qsizetype(m_blocks.size());
        if (count <= 1) {
            // One block or none: every span lies in block 0, found without an index, so the many
            // short lists (one line's text and runs) allocate none.
            m_index.clear();
            m_index.shrink_to_fit();
            m_highestStep = 0;
            return;
        }
        m_index.assign(size_t(count + 1), 0);
        for (qsizetype i = 1; i <= count; ++i) {
            m_index[size_t(i)] += m_blocks[size_t(i - 1)].length;
            const qsizetype parent = i + (i & -i);
            if (parent <= count)
                m_index[size_t(parent)] += m_index[size_t(i)];
        }
        m_highestStep = 1;
        while (m_highestStep * 2 <= count)
            m_highestStep *= 2;
        if (count == 0)
            m_highestStep = 0;
    }

    std::vector<Block> m_blocks;
    // Fenwick tree over the blocks' lengths, indexed from 1; empty while there is one block.
    std::vector<qsizetype> m_index;
    qsizetype m_highestStep = 0;
    qsizetype m_length = 0;
    qsizetype m_spanCount = 0;
    // Where replace() gathers the spans of the blocks it rewrites; empty between edits.
    std::vector<Span> m_scratch;
};
