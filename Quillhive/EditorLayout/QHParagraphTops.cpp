/*
 * Keeps the heights twice, as plain values and as partial sums in a Fenwick tree, and the two must
 * always agree. A single change adds its difference to the sums that cover it; a changed count
 * rebuilds them all.
 */
#include "Quillhive/EditorLayout/QHParagraphTops.h"

#include <bit>

void QHParagraphTops::rebuild()
{
    const size_t n = m_heights.size();
    m_tree.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_heights[i - 1];
        // i & (~i + 1) is the lowest set bit of i: for 6 it is 2, so the parent of 6 is 8.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

void QHParagraphTops::reset(std::vector<qreal> heights)
{
    m_heights = std::move(heights);
    rebuild();
}

void QHParagraphTops::setHeight(qsizetype index, qreal height)
{
    const qreal delta = height - m_heights[size_t(index)];
    if (delta == 0)
        return;
    m_heights[size_t(index)] = height;
    for (size_t i = size_t(index) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
}

void QHParagraphTops::replace(qsizetype index, qsizetype removed, const std::vector<qreal> &heights)
{
    if (removed == qsizetype(heights.size())) {
        for (size_t i = 0; i < heights.size(); ++i)
            setHeight(index + qsizetype(i), heights[i]);
        return;
    }
    m_heights.erase(m_heights.begin() + index, m_heights.begin() + index + removed);
    m_heights.insert(m_heights.begin() + index, heights.begin(), heights.end());
    rebuild();
}

qreal QHParagraphTops::top(qsizetype index) const
{
    qreal sum = 0;
    for (size_t i = size_t(index); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

qsizetype QHParagraphTops::indexAt(qreal y) const
{
    const size_t n = m_heights.size();
    if (n == 0)
        return -1;
    // The number of paragraphs whose bottoms lie at or above y.
    size_t position = 0;
    qreal remaining = y;
    // With heights 10, 20, 30 and y = 30, step 2 takes the sum 30 and leaves 0; step 1 finds 30 >
    // 0, so the result is index 2, the paragraph starting at 30.
    for (size_t step = std::bit_floor(n); step > 0; step >>= 1) {
        const size_t next = position + step;
        if (next <= n && m_tree[next] <= remaining) {
            position = next;
            remaining -= m_tree[next];
        }
    }
    return qsizetype(std::min(position, n - 1));
}
