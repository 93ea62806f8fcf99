#pragma once
// The heights of a note's paragraphs, stacked: where each paragraph starts and which paragraph a
// height falls in, both in logarithmic time, while single heights change as paragraphs are laid
// out. Inserting or removing paragraphs rebuilds the sums (linear, once per edit).

#include <QtGlobal>

#include <vector>

class QHParagraphTops {
public:
    qsizetype count() const { return qsizetype(m_heights.size()); }
    qreal height(qsizetype index) const { return m_heights[size_t(index)]; }
    void setHeight(qsizetype index, qreal height);
    // Replaces `removed` paragraphs from index with paragraphs of the given heights.
    void replace(qsizetype index, qsizetype removed, const std::vector<qreal> &heights);
    void reset(std::vector<qreal> heights);

    // The top of the paragraph (index == count gives the total).
    qreal top(qsizetype index) const;
    qreal total() const { return top(count()); }
    // The paragraph holding y: the last one whose top is at or above y (0 for y above the first,
    // the last for y past the end); -1 when there are none. Paragraphs of height 0 are passed over
    // in favour of the one that starts at y.
    qsizetype indexAt(qreal y) const;

private:
    void rebuild();

    std::vector<qreal> m_heights;
    // Fenwick tree over m_heights, 1-based.
    std::vector<qreal> m_tree;
};
