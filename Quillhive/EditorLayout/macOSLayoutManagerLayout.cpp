// Paragraph layout: display strings without hidden syntax, lines placed by hand, the room below a
// row's last line, and the geometry questions answered through the display map.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHParagraphStyle.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace A = QHTextAttributes;

namespace {

// How many paragraphs are laid out between two sweeps of the layouts far from the shown ones.
constexpr qint64 kSweepEvery = 2000;

} // namespace

// Translates one run's attributes for QTextLayout. A missing attribute comes back as an invalid
// QVariant, which fails canConvert, so that property stays unset and the paragraph's own font and
// default colours show through.
QTextCharFormat qhLayoutTextFormat(const QVariantMap &attributes)
{
    QTextCharFormat format;
    if (const QVariant font = attributes.value(A::font()); font.canConvert<QFont>())
        format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesAll);
    if (const QVariant colour = attributes.value(A::foregroundColor()); colour.canConvert<QColor>())
        format.setForeground(colour.value<QColor>());
    if (const QVariant colour = attributes.value(A::backgroundColor()); colour.canConvert<QColor>())
        format.setBackground(colour.value<QColor>());
    // An absent style reads as 0. Every other value gives the same single strike-out, so different
    // line styles are not told apart here.
    if (attributes.value(A::strikethroughStyle()).toInt() != 0)
        format.setFontStrikeOut(true);
    return format;
}

// Splits the text into one block per paragraph, each keeping its line feed, and throws away every
// layout. "a\n" gives {0, 2} and the empty block {2, 0}; an empty text gives the one block {0, 0},
// so the list is never empty afterwards.
void macOSLayoutManager::rebuildBlocks()
{
    m_blocks.clear();
    const QString text = m_storage ? m_storage->string() : QString();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            m_blocks.push_back({ start, i + 1 - start, nullptr });
            start = i + 1;
        }
    }
    m_blocks.push_back({ start, text.size() - start, nullptr });
    std::vector<qreal> heights;
    heights.reserve(m_blocks.size());
    // Nothing is laid out here. m_tops starts from estimates, and layOutBlock replaces them one
    // paragraph at a time.
    for (const Block &b : m_blocks)
        heights.push_back(estimatedHeight(b));
    m_tops.reset(std::move(heights));
}

// Finds the first block that starts after the index and steps back one. With starts 0 and 2, index
// 1 gives block 0 and index 2 gives block 1; an index past the end gives the last block.
qsizetype macOSLayoutManager::blockIndexAt(qsizetype characterIndex) const
{
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), characterIndex,
        [](qsizetype index, const Block &b) { return index < b.start; });
    return std::max<qsizetype>(0, qsizetype(it - m_blocks.begin()) - 1);
}

qreal macOSLayoutManager::estimatedHeight(const Block &block) const
{
    // The metrics are measured once and kept; a value of zero or below makes the next call measure
    // again.
    if (m_estimateLineHeight <= 0) {
        const QFontMetricsF metrics(m_defaultFont);
        m_estimateLineHeight = metrics.height();
        m_estimateCharWidth = metrics.averageCharWidth();
    }
    // The floor of 1 keeps the division below valid for a container narrower than its margins. For
    // example, 250 characters of width 8 in a column of 500 make 4 lines, and an empty block still
    // counts as one.
    const qreal column = std::max<qreal>(1, m_container.size().width() - 2 * QHEditorTextContainer::sideMargin);
    const qreal lines = std::max<qreal>(1, std::ceil(block.length * m_estimateCharWidth / column));
    return lines * m_estimateLineHeight;
}

qsizetype macOSLayoutManager::laidOutParagraphCount() const
{
    return std::count_if(m_blocks.begin(), m_blocks.end(), [](const Block &b) { return b.laid != nullptr; });
}

// Both ends are inclusive and are clamped to the blocks there are. Only the layouts go: m_tops
// keeps the last heights, so nothing below moves until a new layout gives a different height.
void macOSLayoutManager::dropLayout(qsizetype first, qsizetype last)
{
    for (qsizetype i = std::max<qsizetype>(0, first); i <= last && i < qsizetype(m_blocks.size()); ++i)
        m_blocks[size_t(i)].laid.reset();
}

// Lays the paragraph out on first use. layOutBlock sets laid on both of its ways out, so the
// dereference holds, but the reference is good only until the layout is dropped. Unlike
// ensureLayout, this emits no layoutChanged when the real height differs from the estimate.
macOSLayoutManager::LaidParagraph &macOSLayoutManager::laidOut(qsizetype blockIndex)
{
    if (!m_blocks[size_t(blockIndex)].laid)
        layOutBlock(blockIndex);
    return *m_blocks[size_t(blockIndex)].laid;
}

QPointF macOSLayoutManager::blockOrigin(qsizetype blockIndex) const
{
    const QPointF origin = textContainerOrigin();
    return { origin.x(), origin.y() + m_tops.top(blockIndex) };
}

bool macOSLayoutManager::inRevealed(qsizetype characterIndex) const
{
    // A negative location means that nothing is revealed. The end is exclusive: location 5 with
    // length 3 covers 5, 6 and 7.
    return m_revealedMarkdown.location >= 0 && characterIndex >= m_revealedMarkdown.location
        && characterIndex - m_revealedMarkdown.location < m_revealedMarkdown.length;
}

// The range has to lie wholly inside the dragged one, so a line that is only partly covered stays
// visible. An empty range is never collapsed.
bool macOSLayoutManager::isCollapsed(QHRange characterRange) const
{
    return m_dragCollapsedRange && characterRange.length > 0
        && characterRange.location >= m_dragCollapsedRange->location
        && characterRange.end() <= m_dragCollapsedRange->end();
}

std::optional<qsizetype> macOSLayoutManager::dataSourceIndex(QHRange paragraphRange) const
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source)
        return std::nullopt;
    // The index is checked against the source's current list before it is handed on, so callers
    // can use it for lookups without a check of their own.
    const std::optional<qsizetype> index = source->paragraphIndex(paragraphRange);
    if (!index || *index < 0 || *index >= source->paragraphs().size())
        return std::nullopt;
    return index;
}

// Builds the display string and its segments, breaks it into lines, then adds spacing and trailing
// room to the last line. The final height goes to m_tops, which moves every paragraph below.
void macOSLayoutManager::layOutBlock(qsizetype blockIndex)
{
    Block &block = m_blocks[size_t(blockIndex)];
    auto laid = std::make_unique<LaidParagraph>();
    ++m_layoutCount;
    const QString text = m_storage ? m_storage->substring({ block.start, block.length }) : QString();
    // The line feed is kept out of the layout, so block.length is contentLength or one more. The
    // geometry methods clamp to contentLength for this reason.
    laid->contentLength = text.endsWith(u'\n') ? text.size() - 1 : text.size();

    // The display string, its map, and the formats of the visible characters.
    QList<QTextLayout::FormatRange> formats;
    QFont layoutFont = m_defaultFont;
    QHParagraphStyle style;
    qsizetype taskTab = -1;
    // A row of a neat table shows none of its text: its line takes the grid row's height, and
    // the grid is drawn into it.
    std::optional<qreal> gridRow;
    // With a row height set, the text block below is skipped: display and segments stay empty,
    // displayIndex answers 0 and storageIndex answers contentLength.
    if (m_hidesMarkdown && block.length > 0)
        gridRow = neatTableRowHeight(
            block.start, m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0)).width());
    if (m_storage && block.length > 0 && !gridRow) {
        const QHMutableAttributedString &storage = m_storage->attributedString();
        const QVariantMap first = storage.attributes(block.start);
        if (const QVariant font = first.value(A::font()); font.canConvert<QFont>())
            layoutFont = font.value<QFont>();
        if (const QVariant s = first.value(A::paragraphStyle()); s.canConvert<QHParagraphStyle>())
            style = s.value<QHParagraphStyle>();
        const QString taskKey = QHHiddenMarkdown::taskMarkerKey();
        const QString markerKey = QHHiddenMarkdown::markerKey();
        const QString pictureKey = QHHiddenMarkdown::pictureMarkerKey();
        storage.enumerateAttributes(
            { block.start, laid->contentLength }, [&](const QVariantMap &attributes, QHRange range, bool &) {
                const qsizetype displayStart = laid->display.size();
                const QVariant task = attributes.value(taskKey);
                const QVariant picture = attributes.value(pictureKey);
                // A picture marker counts only while inline images are on, and one whose value is
                // true also needs external images on. Otherwise its source text stays visible.
                const bool marker = attributes.value(markerKey).isValid()
                    || (picture.typeId() == QMetaType::Bool && m_inlineImagesEnabled
                        && (!picture.toBool() || m_externalImagesEnabled));
                qsizetype taskStart = -1;
                if (m_hidesMarkdown && task.isValid()) {
                    QHRange whole;
                    // The enumeration splits wherever any attribute changes, so this run may be
                    // just a piece of the task marker. Taking the start of the whole marker makes
                    // sure that only its first character yields a tab, not one per piece.
                    storage.attribute(taskKey, range.location, &whole, { block.start, laid->contentLength });
                    taskStart = whole.location;
                }
                for (qsizetype c = range.location; c < range.end(); ++c) {
                    const qsizetype relative = c - block.start;
                    QChar shown = text.at(relative);
                    // The whole task marker becomes a single tab. This test comes before the one
                    // for revealed text, so a task marker stays a tab even inside the revealed
                    // range.
                    if (m_hidesMarkdown && task.isValid()) {
                        if (c != taskStart)
                            continue;
                        shown = u'\t';
                        taskTab = laid->display.size();
                    } else if (m_hidesMarkdown && marker && !inRevealed(c)) {
                        continue;
                    }
                    LaidParagraph::Segment *last = laid->segments.empty() ? nullptr : &laid->segments.back();
                    // A segment grows while storage and display advance together; a hidden
                    // character breaks it. For "a **b** c" with the asterisks hidden, the display
                    // is "a b c" and the segments, as display, storage and length, are {0, 0, 2},
                    // {2, 4, 1} and {3, 7, 2}.
                    if (last && last->storage + last->length == relative
                        && last->display + last->length == laid->display.size())
                        ++last->length;
                    else
                        laid->segments.push_back({ laid->display.size(), relative, 1 });
                    laid->display.append(shown);
                }
                // Format positions count in the display string, not in storage. A run whose
                // characters were all hidden adds nothing and gets no format.
                if (laid->display.size() > displayStart)
                    formats.append({ int(displayStart), int(laid->display.size() - displayStart),
                        qhLayoutTextFormat(attributes) });
            });
        if (laid->contentLength == 0) {
            // An empty line takes the height of the font its line feed carries.
            if (const QVariant font = storage.attribute(A::font(), block.start); font.canConvert<QFont>())
                layoutFont = font.value<QFont>();
        }
    }

    // Tab stops count from the column's left edge; QTextLayout counts them from the start of the
    // line, where the first line's indent has already been taken. A task line's marker tab
    // reaches the head indent.
    const QRectF fragment = m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0));
    const qreal columnX = fragment.x() + m_container.lineFragmentPadding();
    const qreal columnWidth = std::max<qreal>(1, fragment.width() - 2 * m_container.lineFragmentPadding());
    QList<QTextOption::Tab> tabs;
    qsizetype tabsBeforeTask = 0;
    // Tabs typed before the marker still need their own stops, so as many leading stops as there
    // are such tabs are kept in the loop below.
    if (taskTab >= 0)
        tabsBeforeTask = std::count(laid->display.begin(), laid->display.begin() + taskTab, u'\t');
    for (qsizetype i = 0; i < style.tabStops.size(); ++i) {
        const qreal location = style.tabStops.at(i).location;
        // A later stop at or before the head indent would catch the marker's tab too early and
        // leave the task's text short of the indent.
        if (taskTab >= 0 && i >= tabsBeforeTask && location <= style.headIndent)
            continue;
        // With a first-line indent of 10, a stop at 60 is passed on as 50.
        tabs.append(QTextOption::Tab(location - style.firstLineHeadIndent, QTextOption::LeftTab));
    }
    if (taskTab >= 0)
        tabs.append(QTextOption::Tab(style.headIndent - style.firstLineHeadIndent, QTextOption::LeftTab));
    // The head indent's stop was appended last but may belong before stops further right.
    std::sort(tabs.begin(), tabs.end(),
        [](const QTextOption::Tab &a, const QTextOption::Tab &b) { return a.position < b.position; });

    QTextOption option;
    // Lines break between words, and inside a word only when it is wider than the column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabs(tabs);
    laid->layout.setText(laid->display);
    laid->layout.setFont(layoutFont);
    laid->layout.setTextOption(option);
    laid->layout.setFormats(formats);
    // The layout outlives this method and is asked for cursor positions later, so its details have
    // to survive endLayout.
    laid->layout.setCacheEnabled(true);
    laid->layout.beginLayout();
    qreal y = 0;
    for (bool firstLine = true;; firstLine = false) {
        QTextLine line = laid->layout.createLine();
        if (!line.isValid())
            break;
        const qreal indent = firstLine ? style.firstLineHeadIndent : style.headIndent;
        line.setPosition(QPointF(columnX + indent, y));
        // The indent narrows the line, so first and following lines end at the same right edge.
        // The floor of 1 covers an indent wider than the column.
        line.setLineWidth(std::max<qreal>(1, columnWidth - indent));
        LaidParagraph::Line placed;
        placed.y = y;
        const qsizetype from = storageIndex(*laid, line.textStart());
        const qsizetype to = storageIndex(*laid, line.textStart() + line.textLength());
        // An empty paragraph has from equal to to, and isCollapsed refuses empty ranges. Widening
        // it to one character tests the line feed, so a blank line inside the dragged range
        // collapses too.
        placed.collapsed = isCollapsed({ block.start + from, std::max<qsizetype>(to - from, 1) });
        if (!placed.collapsed) {
            placed.usedHeight = line.height();
            // usedHeight is the text alone, while height includes the gap below it. A line of 18
            // with spacing 4 has usedHeight 18, and the next line starts 22 further down.
            placed.height = line.height() + style.lineSpacing;
            // The natural width leaves out how far a leading tab reached.
            placed.usedRight = std::max(
                columnX + indent + line.naturalTextWidth(), line.cursorToX(line.textStart() + line.textLength()));
        }
        y += placed.height;
        laid->lines.push_back(placed);
    }
    laid->layout.endLayout();
    // A grid row replaces the height measured from the empty text and stacks its lines again. It
    // returns before paragraph spacing and trailing room are added, so the row is exactly as tall
    // as the grid asks.
    if (gridRow) {
        y = 0;
        for (LaidParagraph::Line &line : laid->lines) {
            line.y = y;
            if (!line.collapsed) {
                line.height = *gridRow;
                line.usedHeight = *gridRow;
            }
            y += line.height;
        }
        laid->height = y;
        block.laid = std::move(laid);
        m_tops.setHeight(blockIndex, y);
        return;
    }
    // Paragraph spacing goes into the last line's height but not its usedHeight, so the caret and
    // selection do not stretch into it. A collapsed last line gets none, or the dragged paragraph
    // would leave a gap.
    if (!laid->lines.empty() && !laid->lines.back().collapsed) {
        laid->lines.back().height += style.paragraphSpacing;
        y += style.paragraphSpacing;
    }
    laid->height = y;
    // Stored before the calls below, so a question about this paragraph asked from inside them
    // finds its lines and does not start the layout again.
    block.laid = std::move(laid);

    // Room below the row's last line for a trailing cluster that wraps and for pictures.
    LaidParagraph &done = *block.laid;
    if (block.length > 0 && !done.lines.empty() && !done.lines.back().collapsed) {
        if (const std::optional<qsizetype> index = dataSourceIndex({ block.start, block.length })) {
            LaidParagraph::Line &last = done.lines.back();
            qreal b = 0;
            if (const std::optional<ClusterTexts> texts = trailingClusterTexts(*index, fragment.width())) {
                const QSizeF size = trailingClusterSize(*texts);
                // The cluster needs a row of its own when it would pass the right edge by more
                // than 9. With the edge at 600, text ending at 560 and a cluster of 50, 616
                // exceeds 609 and it wraps. usedRectForTextContainer makes the same test, so the
                // two have to change together.
                if (size.width() > 0 && last.usedRight + 6 + size.width() > fragment.right() + 19 - 10)
                    b = size.height() + 1;
            }
            const std::optional<qreal> pictures = m_pictures.height && fragment.width() > 0
                ? m_pictures.height(*index, fragment.width())
                : std::nullopt;
            // Pictures of 100 alone need 102, a wrapped cluster with b of 15 alone needs 18, and
            // both together need 117.
            const qreal extra = (pictures ? *pictures + 2 : 0) + (b > 0 ? (pictures ? b : b + 3) : 0);
            if (extra > 0) {
                // The extra room is measured from the bottom of the text, so spacing already in
                // the line counts towards it. With usedHeight 18, height 30 and extra 18, only 6
                // is added; with extra 10 the result is -2 and nothing changes.
                const qreal e = last.usedHeight - last.height + extra;
                if (e > 0) {
                    last.height += e;
                    done.height += e;
                }
            }
        }
    }
    m_tops.setHeight(blockIndex, done.height);
}

// Maps a storage offset within the paragraph to the display string. A hidden character maps to the
// next visible one: in "a **b** c", offsets 2, 3 and 4 all give 2. After the last segment the
// result is the display's length. The search relies on segments being in ascending order.
qsizetype macOSLayoutManager::displayIndex(const LaidParagraph &laid, qsizetype relative) const
{
    const auto it = std::upper_bound(laid.segments.begin(), laid.segments.end(), relative,
        [](qsizetype r, const LaidParagraph::Segment &s) { return r < s.storage; });
    if (it == laid.segments.begin())
        return 0;
    const LaidParagraph::Segment &s = *(it - 1);
    if (relative < s.storage + s.length)
        return s.display + (relative - s.storage);
    return it == laid.segments.end() ? laid.display.size() : it->display;
}

// The reverse of displayIndex, landing on the visible character and not on a marker before it:
// display 2 in "a **b** c" gives 4. The position after the last character gives contentLength,
// which also takes in markers hidden at the end.
qsizetype macOSLayoutManager::storageIndex(const LaidParagraph &laid, qsizetype display) const
{
    const auto it = std::upper_bound(laid.segments.begin(), laid.segments.end(), display,
        [](qsizetype d, const LaidParagraph::Segment &s) { return d < s.display; });
    if (it == laid.segments.begin())
        return laid.segments.empty() ? laid.contentLength : laid.segments.front().storage;
    const LaidParagraph::Segment &s = *(it - 1);
    if (display < s.display + s.length)
        return s.storage + (display - s.display);
    return laid.contentLength;
}

// ---- Lazy layout ----

qreal macOSLayoutManager::ensureLayout(const QRectF &rect)
{
    if (m_blocks.empty())
        return 0;
    const qreal top = rect.top() - textContainerOrigin().y() - kLayoutMargin;
    const qreal bottom = rect.bottom() - textContainerOrigin().y() + kLayoutMargin;
    // The paragraph at the top of the rectangle is the anchor. Real heights replacing estimates
    // above it move it, and the distance is returned so that the caller can make up for it: if a
    // paragraph above grows from 20 to 35, the result is 15.
    const qsizetype anchor = m_tops.indexAt(rect.top() - textContainerOrigin().y());
    const qreal anchorTop = m_tops.top(anchor);
    qsizetype firstChanged = -1;
    // The top is read again on each turn because layOutBlock changes heights. When paragraphs turn
    // out shorter than estimated, more of them come within reach and are laid out too.
    for (qsizetype i = m_tops.indexAt(top); i < qsizetype(m_blocks.size()) && m_tops.top(i) <= bottom; ++i) {
        if (m_blocks[size_t(i)].laid)
            continue;
        const qreal before = m_tops.height(i);
        layOutBlock(i);
        if (m_tops.height(i) != before && firstChanged < 0)
            firstChanged = i;
    }
    // Announced once, after the loop, from the first paragraph whose height changed; every later
    // paragraph may have moved with it.
    if (firstChanged >= 0) {
        emit layoutChanged();
        emitDisplayFrom(firstChanged, true);
    }
    // Layouts far from what is shown are let go now and then; their heights stay.
    if (m_layoutCount - m_layoutCountAtSweep > kSweepEvery) {
        m_layoutCountAtSweep = m_layoutCount;
        // The same constant serves as a paragraph count here: that many are kept on either side of
        // the laid-out range.
        const qsizetype keepFrom = m_tops.indexAt(top) - kSweepEvery;
        const qsizetype keepTo = m_tops.indexAt(bottom) + kSweepEvery;
        for (qsizetype i = 0; i < qsizetype(m_blocks.size()); ++i)
            if (i < keepFrom || i > keepTo)
                m_blocks[size_t(i)].laid.reset();
    }
    return m_tops.top(anchor) - anchorTop;
}

qreal macOSLayoutManager::documentHeight() const
{
    return m_tops.total() + 2 * m_insets.height() + m_topAccessoryHeight;
}

QRectF macOSLayoutManager::usedRectForTextContainer()
{
    const QRectF fragment = m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0));
    QRectF used(fragment.x(), 0, fragment.width(), m_tops.total());
    // m_inUsedRect catches a call that comes back in while the last line is being measured; it
    // gets the plain total height and the recursion stops.
    if (m_inUsedRect || !m_storage || m_storage->length() == 0)
        return used;
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || source->paragraphs().isEmpty())
        return used;
    // The flag has to be cleared on every way out. A return added before the reset below would
    // leave all later calls with the plain height.
    m_inUsedRect = true;
    const QHRange last = source->paragraphs().rangeAt(source->paragraphs().size() - 1);
    // The source's ranges are checked against the storage before one is used to look up a line.
    if (last.length > 0 && last.end() <= m_storage->length()) {
        const LineFragment line = lineFragment(last.end() - 1);
        const QPointF origin = textContainerOrigin();
        qreal b = 0;
        if (const std::optional<ClusterTexts> texts
            = trailingClusterTexts(source->paragraphs().size() - 1, line.rect.width())) {
            const QSizeF size = trailingClusterSize(*texts);
            if (size.width() > 0 && line.usedRect.right() + 6 + size.width() > line.rect.right() + 19 - 10)
                b = size.height() + 1;
        }
        const qreal p
            = m_pictures.height ? m_pictures.height(source->paragraphs().size() - 1, line.rect.width()).value_or(0) : 0;
        if (b > 0 || p > 0) {
            // Line fragments include the container's origin while the used rectangle starts at 0,
            // so the origin is taken off before the two are compared. The height can only grow
            // here.
            const qreal bottom = line.usedRect.bottom() - origin.y() + b + p + 4;
            used.setHeight(std::max(used.height(), bottom - used.top()));
        }
    }
    m_inUsedRect = false;
    return used;
}

// ---- Geometry ----

macOSLayoutManager::LineFragment macOSLayoutManager::lineFragment(qsizetype characterIndex)
{
    LineFragment result;
    if (m_blocks.empty())
        return result;
    characterIndex = std::max<qsizetype>(0, characterIndex);
    const qsizetype index = blockIndexAt(characterIndex);
    const Block &block = m_blocks[size_t(index)];
    LaidParagraph &laid = laidOut(index);
    // The index of the line feed is clamped to the end of the text, so it belongs to the
    // paragraph's last line.
    const qsizetype relative = std::min(characterIndex - block.start, laid.contentLength);
    const qsizetype display = displayIndex(laid, relative);
    int lineNumber = laid.layout.lineForTextPosition(int(display)).lineNumber();
    if (lineNumber < 0)
        lineNumber = laid.layout.lineCount() - 1;
    if (lineNumber < 0)
        return result;
    const QTextLine line = laid.layout.lineAt(lineNumber);
    const LaidParagraph::Line &placed = laid.lines[size_t(lineNumber)];
    const QPointF origin = blockOrigin(index);
    const QRectF fragment = m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0));
    result.rect = QRectF(origin.x() + fragment.x(), origin.y() + placed.y, fragment.width(), placed.height);
    // usedRight is measured from the container's edge, so the fragment's x is subtracted to get a
    // width.
    result.usedRect
        = QRectF(origin.x() + fragment.x(), origin.y() + placed.y, placed.usedRight - fragment.x(), placed.usedHeight);
    result.baseline = origin.y() + placed.y + line.ascent();
    const qsizetype from = storageIndex(laid, line.textStart());
    qsizetype to = storageIndex(laid, line.textStart() + line.textLength());
    // The last line also owns the line feed: for "ab\n" the range has length 3, not 2.
    if (lineNumber == laid.layout.lineCount() - 1)
        to = block.length;
    result.characterRange = { block.start + from, std::max<qsizetype>(0, to - from) };
    return result;
}

QList<macOSLayoutManager::LineFragment> macOSLayoutManager::lineFragments(const QRectF &rect)
{
    QList<LineFragment> result;
    if (m_blocks.empty())
        return result;
    // Heights have to be settled before the loop picks paragraphs by position; otherwise estimates
    // would decide which ones lie in the rectangle.
    ensureLayout(rect);
    const qreal oy = textContainerOrigin().y();
    for (qsizetype i = m_tops.indexAt(rect.top() - oy);
         i < qsizetype(m_blocks.size()) && m_tops.top(i) + oy <= rect.bottom(); ++i) {
        LaidParagraph &laid = laidOut(i);
        for (int n = 0; n < laid.layout.lineCount(); ++n) {
            if (laid.lines[size_t(n)].collapsed)
                continue;
            const qsizetype display = laid.layout.lineAt(n).textStart();
            // The line's first visible character is mapped to storage, and lineFragment maps it
            // back to the same line.
            LineFragment line = lineFragment(m_blocks[size_t(i)].start + storageIndex(laid, display));
            if (line.rect.bottom() >= rect.top() && line.rect.top() <= rect.bottom())
                result.append(line);
        }
    }
    return result;
}

QList<QRectF> macOSLayoutManager::rectsForCharacterRange(QHRange range)
{
    QList<QRectF> rects;
    if (m_blocks.empty() || range.location < 0)
        return rects;
    const qsizetype first = blockIndexAt(range.location);
    // The block is looked up from the last character in the range, not its end. In "ab\ncd" the
    // range {1, 2} ends at 3, where the next paragraph starts, but only the first paragraph is
    // visited.
    const qsizetype last = blockIndexAt(std::max(range.location, range.end() - 1));
    for (qsizetype i = first; i <= last; ++i) {
        const Block &block = m_blocks[size_t(i)];
        LaidParagraph &laid = laidOut(i);
        const QPointF origin = blockOrigin(i);
        const qsizetype from = std::clamp<qsizetype>(range.location - block.start, 0, laid.contentLength);
        const qsizetype to = std::clamp<qsizetype>(range.end() - block.start, 0, laid.contentLength);
        // True when the range goes past the text and takes in a line feed. A final paragraph
        // without one never counts.
        const bool takesLineFeed = range.end() > block.start + laid.contentLength && block.length > laid.contentLength;
        const qsizetype d0 = displayIndex(laid, from);
        const qsizetype d1 = displayIndex(laid, to);
        const QRectF fragment = m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0));
        for (int n = 0; n < laid.layout.lineCount(); ++n) {
            const LaidParagraph::Line &placed = laid.lines[size_t(n)];
            if (placed.collapsed)
                continue;
            const QTextLine line = laid.layout.lineAt(n);
            const qsizetype lineStart = line.textStart();
            const qsizetype lineEnd = lineStart + line.textLength();
            const bool lastLine = n == laid.layout.lineCount() - 1;
            const qsizetype a = std::max(d0, lineStart);
            const qsizetype b = std::min(d1, lineEnd);
            // A wrapped line is filled to the right edge when the range goes on into the next
            // line, and the last line when its line feed is included. This also gives a selected
            // blank paragraph a rectangle, although a equals b there.
            const bool extends = lastLine ? takesLineFeed : d1 > lineEnd;
            if (a > b || (a == b && !extends) || (a == lineEnd && !lastLine && !extends))
                continue;
            const qreal x0 = line.cursorToX(int(a));
            const qreal x1 = extends ? fragment.right() : line.cursorToX(int(b));
            // cursorToX already includes the column and indent, so only the origin is added.
            // usedHeight leaves the spacing between lines unfilled.
            rects.append(QRectF(origin.x() + x0, origin.y() + placed.y, x1 - x0, placed.usedHeight));
        }
    }
    return rects;
}

qreal macOSLayoutManager::xForCharacterIndex(qsizetype characterIndex)
{
    if (m_blocks.empty())
        return textContainerOrigin().x();
    characterIndex = std::max<qsizetype>(0, characterIndex);
    const qsizetype index = blockIndexAt(characterIndex);
    LaidParagraph &laid = laidOut(index);
    const qsizetype relative = std::min(characterIndex - m_blocks[size_t(index)].start, laid.contentLength);
    // Hidden characters share the x of the next visible one, so stepping through a hidden marker
    // does not move the caret.
    const int display = int(displayIndex(laid, relative));
    QTextLine line = laid.layout.lineForTextPosition(display);
    if (!line.isValid())
        line = laid.layout.lineAt(laid.layout.lineCount() - 1);
    return textContainerOrigin().x() + line.cursorToX(display);
}

QRectF macOSLayoutManager::caretRect(qsizetype characterIndex)
{
    const LineFragment line = lineFragment(characterIndex);
    // Both calls go through displayIndex, so x and the line's height come from the same position.
    // The used height keeps the caret out of line and paragraph spacing.
    return { xForCharacterIndex(characterIndex), line.usedRect.top(), 1, line.usedRect.height() };
}

qsizetype macOSLayoutManager::characterIndexForPoint(QPointF point)
{
    if (m_blocks.empty())
        return 0;
    const QPointF origin = textContainerOrigin();
    const qreal y = point.y() - origin.y();
    const qsizetype index = m_tops.indexAt(y);
    const Block &block = m_blocks[size_t(index)];
    LaidParagraph &laid = laidOut(index);
    const qreal local = y - m_tops.top(index);
    // Collapsed lines are passed over, and the last visible line is kept if the point lies below
    // them all. When no line is visible, the paragraph's start is the answer.
    int lineNumber = -1;
    for (int n = 0; n < laid.layout.lineCount(); ++n) {
        if (laid.lines[size_t(n)].collapsed)
            continue;
        lineNumber = n;
        if (local < laid.lines[size_t(n)].y + laid.lines[size_t(n)].height)
            break;
    }
    if (lineNumber < 0)
        return block.start;
    const QTextLine line = laid.layout.lineAt(lineNumber);
    int display = line.xToCursor(point.x() - origin.x(), QTextLine::CursorBetweenCharacters);
    // The end of a wrapped line is the start of the next: stay before the line's last character.
    if (lineNumber < laid.layout.lineCount() - 1 && display >= line.textStart() + line.textLength())
        display = std::max(line.textStart(), line.textStart() + line.textLength() - 1);
    // A click beyond the text's end lands before the line feed, not in the next paragraph. A click
    // in front of a word with hidden markers lands after the opening marker.
    return block.start + std::min(storageIndex(laid, display), laid.contentLength);
}

std::optional<qsizetype> macOSLayoutManager::paragraphIndexAt(qreal y)
{
    if (m_blocks.empty())
        return std::nullopt;
    const qreal local = y - textContainerOrigin().y();
    // Points above or below the text have no paragraph, whereas characterIndexForPoint settles on
    // a nearby one. Nothing is laid out here, so paragraphs not yet laid out are found by their
    // estimated heights.
    if (local < 0 || local >= m_tops.total())
        return std::nullopt;
    const Block &block = m_blocks[size_t(m_tops.indexAt(local))];
    return dataSourceIndex({ block.start, block.length });
}
