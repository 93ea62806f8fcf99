/*
 * Cuts the storage's text into paragraphs at its line breaks and wraps a paragraph when a question
 * or a drawing first needs it. Until then it counts as one line high, so tops and the document's
 * height shift as layouts are made. An edit replaces just the paragraphs it touches and moves the
 * starts of those after it; a new width keeps the paragraphs but drops their layouts. Methods that
 * need a position call layoutOf first and updateTops after it, because laying out may change
 * heights.
 */
#include "QHPlainEditorLayout.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHTextStorage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

#include <algorithm>

QHPlainEditorLayout::QHPlainEditorLayout(const QFont &font)
    : m_font(font)
{
}

QHPlainEditorLayout::~QHPlainEditorLayout() = default;

void QHPlainEditorLayout::setFont(const QFont &font)
{
    m_font = font;
    invalidateAll();
}

void QHPlainEditorLayout::attach(QHTextStorage *storage)
{
    m_storage = storage;
    invalidateAll();
}

// "ab\ncd" from 0 to 5 gives {0, 3} and {3, 2}. An empty stretch adds nothing, and a final line
// break yields no empty paragraph after it, so the callers add that one themselves.
void QHPlainEditorLayout::split(const QString &text, qsizetype from, qsizetype to, std::vector<Paragraph> &into) const
{
    qsizetype start = from;
    while (start < to) {
        const qsizetype lineBreak = text.indexOf(u'\n', start);
        const qsizetype end = lineBreak < 0 || lineBreak >= to ? to : lineBreak + 1;
        into.push_back({ start, end - start, nullptr, 0 });
        start = end;
    }
}

// Without a storage the list stays empty, which the geometry methods test before they index it.
// With one there is at least one paragraph, even for an empty text.
void QHPlainEditorLayout::invalidateAll()
{
    m_paragraphs.clear();
    m_topsValid = false;
    if (!m_storage)
        return;
    const QString text = m_storage->string();
    split(text, 0, text.size(), m_paragraphs);
    // The empty line after a final line break (or of an empty text) is a paragraph of its own.
    if (text.isEmpty() || text.endsWith(u'\n'))
        m_paragraphs.push_back({ text.size(), 0, nullptr, 0 });
}

void QHPlainEditorLayout::textChanged(QHRange range, qsizetype changeInLength, bool characters)
{
    if (!m_storage)
        return;
    if (!characters) {
        // Attributes only: the plain layout draws none of them.
        return;
    }
    if (m_paragraphs.empty()) {
        invalidateAll();
        return;
    }
    // range is in the new text while the paragraphs still describe the old one, hence the step
    // back. Deleting the break of "ab\ncd" arrives as {2, 0} with change -1: oldEnd is 3, first is
    // 0, last is 1, the old stretch ends at 5 and the new at 4, and split gives the single
    // paragraph {0, 4}.
    const qsizetype oldEnd = range.end() - changeInLength;
    // The paragraphs from the one holding the edit's start to the one holding its old end are
    // split again (the one before too: the edit may have removed its line break).
    qsizetype first = paragraphAt(std::max<qsizetype>(range.location - 1, 0));
    qsizetype last = paragraphAt(oldEnd);
    const qsizetype from = m_paragraphs[first].start;
    const qsizetype oldTo = m_paragraphs[last].start + m_paragraphs[last].length;
    const QString text = m_storage->string();
    const qsizetype to = std::min<qsizetype>(oldTo + changeInLength, text.size());
    std::vector<Paragraph> fresh;
    split(text, from, to, fresh);
    // The closing empty paragraph is made anew only when the replaced stretch reached the end of
    // the list. Otherwise the existing one lies after the stretch and is merely shifted.
    if (last + 1 == qsizetype(m_paragraphs.size()) && (to == text.size()) && (text.isEmpty() || text.endsWith(u'\n')))
        fresh.push_back({ text.size(), 0, nullptr, 0 });
    // This runs before the erase, while last still counts in the old list. The shifted paragraphs
    // keep their layouts, which hold text relative to the paragraph's own start.
    for (qsizetype i = last + 1; i < qsizetype(m_paragraphs.size()); ++i)
        m_paragraphs[i].start += changeInLength;
    m_paragraphs.erase(m_paragraphs.begin() + first, m_paragraphs.begin() + last + 1);
    // Paragraphs own their layouts through a unique_ptr, so they can be moved but not copied.
    m_paragraphs.insert(m_paragraphs.begin() + first, std::make_move_iterator(fresh.begin()),
        std::make_move_iterator(fresh.end()));
    if (m_paragraphs.empty())
        m_paragraphs.push_back({ 0, 0, nullptr, 0 });
    m_topsValid = false;
}

void QHPlainEditorLayout::setWidth(qreal width)
{
    // The floor keeps a tiny or negative width from reaching the line wrapping.
    width = std::max<qreal>(width, 20);
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    for (Paragraph &paragraph : m_paragraphs)
        paragraph.layout.reset();
    m_topsValid = false;
}

qreal QHPlainEditorLayout::lineHeight() const
{
    return QFontMetricsF(m_font).lineSpacing();
}

// Finds the first paragraph starting after index and steps back one. With starts 0 and 3, index 2
// gives 0 and index 3 gives 1. A negative index gives the first paragraph, and one past the text
// the last. An empty list also gives 0, so callers must check for that before using the result as
// an index.
qsizetype QHPlainEditorLayout::paragraphAt(qsizetype index) const
{
    if (m_paragraphs.empty())
        return 0;
    auto after = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), index,
        [](qsizetype i, const Paragraph &paragraph) { return i < paragraph.start; });
    if (after == m_paragraphs.begin())
        return 0;
    qsizetype found = (after - m_paragraphs.begin()) - 1;
    // A position right after a line break belongs to the next paragraph.
    while (found + 1 < qsizetype(m_paragraphs.size()) && index >= m_paragraphs[found].start + m_paragraphs[found].length
        && m_paragraphs[found].length > 0)
        ++found;
    return found;
}

QTextLayout &QHPlainEditorLayout::layoutOf(qsizetype index)
{
    Paragraph &paragraph = m_paragraphs[index];
    if (!paragraph.layout) {
        QString text = m_storage ? m_storage->substring({ paragraph.start, paragraph.length }) : QString();
        // The break is left out of the layout's text but still counts in paragraph.length. The
        // other methods therefore clamp offsets to the layout's text, and treat the break as a
        // case of its own.
        if (text.endsWith(u'\n'))
            text.chop(1);
        paragraph.layout = std::make_unique<QTextLayout>(text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        paragraph.layout->setTextOption(option);
        paragraph.layout->setCacheEnabled(true);
        paragraph.layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = paragraph.layout->createLine(); line.isValid(); line = paragraph.layout->createLine()) {
            line.setLineWidth(m_width);
            line.setPosition({ 0, y });
            y += line.height();
        }
        paragraph.layout->endLayout();
        // A paragraph is never lower than the one-line estimate, so laying it out cannot pull its
        // bottom above a point that the estimate placed inside it.
        const qreal height = std::max(y, lineHeight());
        if (!qFuzzyCompare(height, paragraph.height))
            m_topsValid = false;
        paragraph.height = height;
    }
    return *paragraph.layout;
}

// The list has one entry more than there are paragraphs, the last being the total height. With a
// line height of 20 and the second of three paragraphs laid out at 60, it holds 0, 20, 80 and 100.
void QHPlainEditorLayout::updateTops()
{
    if (m_topsValid && m_tops.size() == m_paragraphs.size() + 1)
        return;
    const qreal estimate = lineHeight();
    m_tops.resize(m_paragraphs.size() + 1);
    qreal y = 0;
    for (size_t i = 0; i < m_paragraphs.size(); ++i) {
        m_tops[i] = y;
        y += m_paragraphs[i].layout ? m_paragraphs[i].height : estimate;
    }
    m_tops[m_paragraphs.size()] = y;
    m_topsValid = true;
}

qreal QHPlainEditorLayout::documentHeight()
{
    updateTops();
    return m_tops.empty() ? 0 : m_tops.back();
}

QRectF QHPlainEditorLayout::caretRect(qsizetype index)
{
    if (m_paragraphs.empty())
        return { 0, 0, 1, lineHeight() };
    const qsizetype p = paragraphAt(index);
    QTextLayout &layout = layoutOf(p);
    updateTops();
    // The clamp puts an index past the text's end at the caret position after the last character.
    const qsizetype offset = std::clamp<qsizetype>(index - m_paragraphs[p].start, 0, layout.text().size());
    QTextLine line = layout.lineForTextPosition(int(offset));
    if (!line.isValid())
        line = layout.lineAt(std::max(0, layout.lineCount() - 1));
    if (!line.isValid())
        return { 0, m_tops[p], 1, lineHeight() };
    return { line.cursorToX(int(offset)), m_tops[p] + line.y(), 1, line.height() };
}

// For "ab\ncd" and {1, 3}, the first paragraph gives a rectangle over "b" widened for the break,
// and the second gives one over "c". A range ending right after a break reaches the next paragraph
// with nothing in it, and that paragraph adds no rectangle.
QList<QRectF> QHPlainEditorLayout::rectsForRange(QHRange range)
{
    QList<QRectF> rects;
    if (m_paragraphs.empty() || range.length <= 0)
        return rects;
    const qsizetype first = paragraphAt(range.location);
    const qsizetype last = paragraphAt(range.end());
    for (qsizetype p = first; p <= last && p < qsizetype(m_paragraphs.size()); ++p) {
        QTextLayout &layout = layoutOf(p);
        updateTops();
        const Paragraph &paragraph = m_paragraphs[p];
        const qsizetype from = std::max<qsizetype>(range.location - paragraph.start, 0);
        const qsizetype to = std::min<qsizetype>(range.end() - paragraph.start, paragraph.length);
        if (to <= from && !(p == first && paragraph.length == 0))
            continue;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const qsizetype lineStart = line.textStart();
            const qsizetype lineEnd = lineStart + line.textLength();
            const qsizetype a = std::max(from, lineStart);
            const qsizetype b = std::min(to, lineEnd);
            // A selected break has no glyph, so the paragraph's last line is widened by an average
            // character. This also makes a selected blank line visible.
            const bool selectsBreak = to > layout.text().size() && i == layout.lineCount() - 1;
            if (b < a || (b == a && !selectsBreak))
                continue;
            const qreal x1 = line.cursorToX(int(a));
            qreal x2 = line.cursorToX(int(b));
            if (selectsBreak)
                x2 += QFontMetricsF(m_font).averageCharWidth();
            rects.append(QRectF(x1, m_tops[p] + line.y(), std::max<qreal>(x2 - x1, 1), line.height()));
        }
    }
    return rects;
}

qsizetype QHPlainEditorLayout::hitTest(QPointF point)
{
    if (m_paragraphs.empty())
        return 0;
    updateTops();
    // The search leaves out the closing total. With tops 0, 20, 80 and a total of 100, y 50 stops
    // at 80 and steps back to the second paragraph, 30 below its top. Points above the text fall
    // to the first paragraph and points below it to the last.
    auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, point.y());
    qsizetype p = std::max<qsizetype>((after - m_tops.begin()) - 1, 0);
    p = std::min<qsizetype>(p, m_paragraphs.size() - 1);
    QTextLayout &layout = layoutOf(p);
    updateTops();
    const qreal y = point.y() - m_tops[p];
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The last line takes whatever lies below it. As the break is not in the layout, a point
        // to the right of that line lands before the break.
        if (y < line.y() + line.height() || i == layout.lineCount() - 1)
            return m_paragraphs[p].start + line.xToCursor(point.x());
    }
    return m_paragraphs[p].start;
}

QHRange QHPlainEditorLayout::lineRange(qsizetype index)
{
    if (m_paragraphs.empty())
        return { 0, 0 };
    const qsizetype p = paragraphAt(index);
    QTextLayout &layout = layoutOf(p);
    const Paragraph &paragraph = m_paragraphs[p];
    const qsizetype offset = std::clamp<qsizetype>(index - paragraph.start, 0, layout.text().size());
    const QTextLine line = layout.lineForTextPosition(int(offset));
    if (!line.isValid())
        return { paragraph.start, paragraph.length };
    const bool lastLine = line.lineNumber() == layout.lineCount() - 1;
    // Only the last line takes in the break. If a paragraph of 12 characters starting at 20 has
    // its last line at offset 6, the answer is {26, 6}.
    const qsizetype length = lastLine ? paragraph.length - line.textStart() : line.textLength();
    return { paragraph.start + line.textStart(), length };
}

void QHPlainEditorLayout::draw(QPainter *painter, const QRectF &rect)
{
    if (m_paragraphs.empty())
        return;
    updateTops();
    auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, rect.top());
    qsizetype p = std::max<qsizetype>((after - m_tops.begin()) - 1, 0);
    // Starts at the paragraph holding the rectangle's top and draws whole paragraphs, lines
    // outside the rectangle included. The tops are refreshed on each pass, since a paragraph laid
    // out just now may push the next one below the bottom and end the loop.
    for (; p < qsizetype(m_paragraphs.size()); ++p) {
        QTextLayout &layout = layoutOf(p);
        updateTops();
        if (m_tops[p] > rect.bottom())
            break;
        layout.draw(painter, { 0, m_tops[p] });
    }
}

bool QHPlainEditorLayout::hidesMarkdown() const
{
    return QHHiddenMarkdown::isOn();
}
