// The margins: the fold gutter (band, indent guides, quote stripes, code line numbers, fold
// triangles), hoist arrows, drag handles and the attribute pieces of outline rows, and the
// trailing cluster every row may show after its last line.
//
// A frame draws only from the paragraphs it shows. Indent guides of parents above the frame and
// code line numbers need what lies above it: both come from checkpoints, every 256 rows, of the
// parents still open and the last fence seen, kept until an edit reaches their rows.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHCore/Rendering/QHZenStyle.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Draws what stands beside the text for the rows in a rectangle and works out the pieces that
// trail a row's last line. The drawing methods turn the rectangle into characters with
// visibleCharacters() and into rows with paragraphsIn(), then ask the data source about each row.
// State from above the frame comes from outlineStateAt(), whose checkpoints
// invalidateOutlineFrom() must cut back when rows change. trailingCluster() alone decides where
// badge, chits, arrow and placeholder go, and the passes that draw them each take their own piece.
// The arrow and chit passes also record rectangles by row index.
constexpr qsizetype kCheckpointStride = 256;

QFont systemFont(qreal size)
{
    return QHEditorSettings::resolveFont(QString(), size).value_or(QFont());
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Whether row q belongs under parent p (the walk that finds p's last descendant goes on).
bool continuesUnder(const Paragraph &parent, const Paragraph &q)
{
    // A heading holds everything up to the next heading of its own or a higher rank: under level
    // 2, plain rows and level 3 go on, level 2 or 1 ends it. A heading row that reports no level
    // counts as 0 and ends it too.
    if (const std::optional<qint64> level = parent.type.headingLevel())
        return !q.type.isHeading() || q.type.headingLevel().value_or(0) > *level;
    // Other parents hold rows with more tabs. Empty rows go on whatever their tabs, so a blank
    // line doesn't cut a parent's children in two.
    return q.tabLevel > parent.tabLevel || q.type.kind == ParagraphType::Case::isEmpty;
}

qreal editorFontSizeDefault()
{
    return QHUserDefaults::standard().doubleForKey(QStringLiteral("editorFontSize"));
}

} // namespace

// The size the cluster texts are derived from: the stored editor size, but at least 10, so they
// stay legible when a smaller one is set.
qreal macOSLayoutManager::baseSystemSize() const
{
    return std::max<qreal>(10, editorFontSizeDefault());
}

QFont macOSLayoutManager::editorFont(qreal size) const
{
    // An unset name and a name that can't be resolved both end at the system font, so callers get
    // a font in every case.
    const QString name = QHUserDefaults::standard().stringForKey(QStringLiteral("editorFontName")).value_or(QString());
    if (!name.isEmpty())
        if (const std::optional<QFont> font = QHEditorSettings::resolveFont(name, size))
            return *font;
    return systemFont(size);
}

// ---- Visible paragraphs ----

QHRange macOSLayoutManager::visibleCharacters(const QRectF &rect)
{
    if (m_blocks.empty())
        return {};
    const qreal oy = textContainerOrigin().y();
    // The tops are measured from the container's origin, so the rectangle is shifted by it first.
    // The result covers whole blocks and may start above and end below the rectangle.
    const qsizetype first = m_tops.indexAt(rect.top() - oy);
    const qsizetype last = m_tops.indexAt(rect.bottom() - oy);
    const Block &end = m_blocks[size_t(last)];
    return { m_blocks[size_t(first)].start, end.start + end.length - m_blocks[size_t(first)].start };
}

// The rows behind the blocks of a range, in text order. Collapsed blocks and blocks the source
// knows no row for are left out, so the indexes may have gaps. Each entry carries the whole range
// of its row, which may reach beyond the characters asked for.
QList<macOSLayoutManager::ParagraphStart> macOSLayoutManager::paragraphsIn(QHRange characters)
{
    QList<ParagraphStart> result;
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage || m_blocks.empty() || characters.length <= 0)
        return result;
    const qsizetype count = source->paragraphs().size();
    const qsizetype first = blockIndexAt(characters.location);
    const qsizetype last = blockIndexAt(characters.end() - 1);
    for (qsizetype i = first; i <= last; ++i) {
        const Block &block = m_blocks[size_t(i)];
        const QHRange range { block.start, block.length };
        if (isCollapsed(range))
            continue;
        const std::optional<qsizetype> index = source->paragraphIndex(range);
        if (!index || *index < 0 || *index >= count)
            continue;
        // Several blocks may belong to one row. They follow each other, so comparing with the last
        // entry is enough to list the row once.
        if (!result.isEmpty() && result.last().index == *index)
            continue;
        result.append({ *index, source->paragraphs().rangeAt(*index) });
    }
    return result;
}

// ---- Outline checkpoints ----

void macOSLayoutManager::invalidateOutlineFrom(qsizetype row)
{
    // Checkpoint k is the state before row k * 256, and those that lie at or after the changed row
    // are dropped. Row 256 keeps only checkpoint 0, row 257 keeps 0 and 1, and row 0 keeps none,
    // after which outlineStateAt() starts the list again.
    const qsizetype keep = std::max<qsizetype>(0, row - 1) / kCheckpointStride + (row > 0 ? 1 : 0);
    if (qsizetype(m_checkpoints.size()) > keep)
        m_checkpoints.resize(size_t(keep));
}

// The state just before row: the parents whose children may still go on there and the last fence
// above it. The row itself isn't counted. The cost is at most 255 rows once the checkpoint is
// there, and missing checkpoints are built on the way.
macOSLayoutManager::OutlineState macOSLayoutManager::outlineStateAt(qsizetype row)
{
    OutlineState state;
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source)
        return state;
    const QHParagraphList &paragraphs = source->paragraphs();
    row = std::clamp<qsizetype>(row, 0, paragraphs.size());
    // The first checkpoint is the empty state before row 0. The loop below extends the last entry,
    // so the list must not be empty.
    if (m_checkpoints.empty())
        m_checkpoints.push_back({});
    // Takes one row into the state. Parents that don't hold the row are closed before the row is
    // added as a parent itself; in the other order it would be tested against itself. Rows must be
    // passed in without a gap, since a skipped one might have closed a parent.
    const auto advance = [&](OutlineState &s, qsizetype q) {
        const Paragraph &p = paragraphs.at(q);
        std::erase_if(s.openParents, [&](qsizetype parent) { return !continuesUnder(paragraphs.at(parent), p); });
        if (p.hasChildren)
            s.openParents.push_back(q);
        if (p.type.kind == ParagraphType::Case::codeBlockFence)
            s.lastFence = q;
    };
    const qsizetype wanted = row / kCheckpointStride;
    while (qsizetype(m_checkpoints.size()) <= wanted) {
        OutlineState next = m_checkpoints.back();
        // The last checkpoint covers the rows before this one, so the next is its copy advanced by
        // the following 256 rows, or fewer at the end of the note.
        const qsizetype from = (qsizetype(m_checkpoints.size()) - 1) * kCheckpointStride;
        for (qsizetype q = from; q < from + kCheckpointStride && q < paragraphs.size(); ++q)
            advance(next, q);
        m_checkpoints.push_back(std::move(next));
    }
    state = m_checkpoints[size_t(wanted)];
    // The rest from the checkpoint to the row: for row 600 that is checkpoint 2, which stands
    // before row 512, and then rows 512 to 599.
    for (qsizetype q = wanted * kCheckpointStride; q < row; ++q)
        advance(state, q);
    return state;
}

// Walks upwards from the row above index, so a fence at index itself isn't counted. Fence at 10
// and index 12 give 2; with no fence above, the count runs from the start of the note and gives
// index + 1, as drawFoldGutter() numbers its rows.
int macOSLayoutManager::distanceToOpeningFence(qsizetype index, const QHParagraphList &paragraphs)
{
    for (qsizetype q = index - 1; q >= 0; --q)
        if (paragraphs.at(q).type.kind == ParagraphType::Case::codeBlockFence)
            return int(index - q);
    return int(index + 1);
}

// ---- The fold gutter ----

void macOSLayoutManager::drawFoldGutter(QPainter &painter, const QRectF &visible)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage || !m_drawFoldIndicator || source->suppressesGutterControls())
        return;
    const QPointF origin = textContainerOrigin();
    const QHTheme &theme = QHTheme::shared();
    // The band is filled before anything is drawn in it. The guides, quote stripes, numbers and
    // triangles below would vanish under a later fill.
    painter.fillRect(QRectF(0, visible.top(), origin.x() + 48, visible.height()), theme.backgroundText());
    if (m_drawIndentGuides && !m_zenMode)
        drawIndentGuides(painter, visible);
    drawQuoteStripes(painter, visible);

    const QList<ParagraphStart> shown = paragraphsIn(visibleCharacters(visible));
    if (shown.isEmpty())
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    std::optional<qsizetype> lastFence;
    bool fenceKnown = false;
    for (const ParagraphStart &p : shown) {
        const Paragraph &paragraph = paragraphs.at(p.index);
        if (paragraph.inCodeBlock) {
            // The state above the frame is looked up at most once, at the first code row with no
            // fence seen before it in the frame. From then on the loop keeps lastFence itself.
            if (!fenceKnown) {
                const qsizetype fence = outlineStateAt(p.index).lastFence;
                lastFence = fence >= 0 ? std::optional<qsizetype>(fence) : std::nullopt;
                fenceKnown = true;
            }
            const int number = int(lastFence ? p.index - *lastFence : p.index + 1);
            drawCodeLineNumber(painter, number, p.range.location);
        } else if (source->hasChildren(p.index)) {
            drawFoldTriangle(painter, paragraph, p.index);
        }
        // Noted after the row is handled, so a fence affects the numbers of later rows and not its
        // own.
        if (paragraph.type.kind == ParagraphType::Case::codeBlockFence) {
            lastFence = p.index;
            fenceKnown = true;
        }
    }
}

// Draws a vertical line from under each open parent down to its last descendant, cut to the frame.
// A short foot at the bottom shows where the children end.
void macOSLayoutManager::drawIndentGuides(QPainter &painter, const QRectF &dirtyRect)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage || m_storage->length() == 0)
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    if (paragraphs.isEmpty())
        return;
    const QList<ParagraphStart> shown = paragraphsIn(visibleCharacters(dirtyRect));
    if (shown.isEmpty())
        return;
    const qsizetype firstShown = shown.first().index;
    const qsizetype lastShown = shown.last().index;

    // Parents open above the frame, then those inside it.
    std::vector<qsizetype> parents = outlineStateAt(firstShown).openParents;
    for (const ParagraphStart &p : shown)
        if (paragraphs.at(p.index).hasChildren)
            parents.push_back(p.index);

    QColor colour = withAlpha(QHTheme::shared().lightText(), m_focusModeDimming ? 0.12 : 0.4);
    painter.save();
    painter.setPen(QPen(colour, 1));
    const QPointF origin = textContainerOrigin();
    for (const qsizetype parent : parents) {
        const Paragraph &p = paragraphs.at(parent);
        // A parent from the checkpoint may be folded; with its children hidden there is nothing to
        // draw a guide along.
        if (!p.hasChildren || source->childrenFolded(parent))
            continue;
        if (parent + 1 < paragraphs.size()) {
            const QHRange next = paragraphs.rangeAt(parent + 1);
            // While a drag has collapsed the children, the first of them lies inside the collapsed
            // range and the parent is treated as folded.
            if (m_dragCollapsedRange && next.length > 0 && next.location >= m_dragCollapsedRange->location
                && next.end() <= m_dragCollapsedRange->end())
                continue;
        }
        // The last descendant, looked for no further than one row past the frame; a parent open
        // above the frame is known to hold every row up to the frame's first.
        qsizetype q = std::max(parent + 1, firstShown);
        // An exclusive bound that lets the row after the frame be tested. With rows 40 to 60 shown
        // the limit is 62, so row 61 decides whether the children go on below.
        const qsizetype limit = std::min(paragraphs.size(), lastShown + 2);
        while (q < limit && continuesUnder(p, paragraphs.at(q)))
            ++q;
        // Reaching the limit at the end of the note is different: there the last row is the last
        // child and its true bottom is used.
        const bool pastFrame = q == limit && limit < paragraphs.size();
        const qsizetype lastChild = q - 1;
        // No row under the parent was found, so the guide would have no length.
        if (lastChild <= parent)
            continue;

        const QHRange range = paragraphs.rangeAt(parent);
        qreal x = origin.x() + 24;
        if (p.tabLevel > 0) {
            // The guide runs through the middle of the last indenting character: for tabLevel 2
            // that is the one at offset 1. Rows without indent use 24 from the origin, the same
            // centre drawFoldTriangle() uses, so guide and triangle line up.
            const qsizetype c = range.location + p.tabLevel - 1;
            if (c < 0 || c >= m_storage->length())
                continue;
            const qreal left = xForCharacterIndex(c);
            const qreal right = xForCharacterIndex(c + 1);
            x = left + (right - left) / 2;
        }
        const qreal top = lineFragment(range.location).usedRect.bottom();
        // One past the frame stands for children that go on below it. It also keeps the foot from
        // being drawn, since that needs a bottom inside the frame.
        qreal bottom = dirtyRect.bottom() + 1;
        if (!pastFrame) {
            const QHRange childRange = paragraphs.rangeAt(lastChild);
            const qsizetype c = std::max<qsizetype>(0, childRange.end() - 1);
            if (c >= m_storage->length() && m_storage->length() > 0 && childRange.length > 0)
                continue;
            // The last character of the last child picks its last line, so the guide goes down
            // past all lines of a wrapped row.
            bottom = lineFragment(std::min(c, m_storage->length())).usedRect.bottom();
        }
        if (dirtyRect.top() > bottom || top > dirtyRect.bottom())
            continue;
        const qreal y0 = std::max(top, dirtyRect.top());
        const qreal y1 = std::min(bottom, dirtyRect.bottom());
        if (y0 >= y1)
            continue;
        QPainterPath path;
        path.moveTo(x, y0);
        path.lineTo(x, y1);
        // The foot, 5 wide, belongs to the real end of the children and not to the place where the
        // frame cuts the line.
        if (bottom <= dirtyRect.bottom()) {
            path.moveTo(x, bottom);
            path.lineTo(x + 5, bottom);
        }
        painter.drawPath(path);
    }
    painter.restore();
}

// Draws a stripe 3 wide at 43 from the origin, which lies inside the 48 wide band. It must
// therefore follow the band's fill in drawFoldGutter().
void macOSLayoutManager::drawQuoteStripes(QPainter &painter, const QRectF &dirtyRect)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage || m_storage->length() == 0)
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    const QPointF origin = textContainerOrigin();
    const QColor colour = QHTheme::shared().blockquoteStripe();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ParagraphStart &p : paragraphsIn(visibleCharacters(dirtyRect))) {
        if (paragraphs.at(p.index).type.kind != ParagraphType::Case::blockQuote || p.range.length <= 0)
            continue;
        const qsizetype first = blockIndexAt(p.range.location);
        const qsizetype last = blockIndexAt(p.range.end() - 1);
        // The stripe is made up of one piece per line, so collapsed lines can be passed over
        // without a gap in the lines that show.
        for (qsizetype i = first; i <= last; ++i) {
            LaidParagraph &laid = laidOut(i);
            const qreal top = blockOrigin(i).y();
            for (const LaidParagraph::Line &line : laid.lines) {
                if (line.collapsed)
                    continue;
                QPainterPath path;
                path.addRoundedRect(QRectF(origin.x() + 43, top + line.y, 3, line.height), 1, 1);
                painter.fillPath(path, colour);
            }
        }
    }
    painter.restore();
}

void macOSLayoutManager::drawCodeLineNumber(QPainter &painter, int number, qsizetype characterIndex)
{
    const QHUserDefaults &d = QHUserDefaults::standard();
    const qreal code = d.doubleForKey(QStringLiteral("editorCodeFontSize"));
    // Four fifths of the code font size, or of the editor size when no code size is set, but at
    // least 9: a size of 14 gives 11.2, and 10 gives 9 instead of 8.
    const qreal size = std::max<qreal>(9, (code > 0 ? code : d.doubleForKey(QStringLiteral("editorFontSize"))) * 0.8);
    const QFont font = QHEditorSettings::resolveFont(QStringLiteral("mono"), size).value_or(systemFont(size));
    const QString text = QString::number(number);
    const QFontMetricsF metrics(font);
    const qreal w = metrics.horizontalAdvance(text);
    const qreal h = metrics.height();
    const QRectF used = lineFragment(characterIndex).usedRect;
    const QPointF origin = textContainerOrigin();
    painter.save();
    painter.setFont(font);
    painter.setPen(withAlpha(QHTheme::shared().lightText(), 0.6));
    painter.drawText(
        QPointF(origin.x() + 48 + 30 - w - 4, used.top() + (used.height() - h) * 0.5 + metrics.ascent()), text);
    painter.restore();
}

void macOSLayoutManager::drawFoldTriangle(QPainter &painter, const Paragraph &paragraph, qsizetype index)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage)
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    const QHRange range = paragraphs.rangeAt(index);
    // A row whose children are collapsed by a drag shows the folded mark too, although the source
    // doesn't report it as folded.
    bool folded = source->childrenFolded(index);
    if (!folded && index + 1 < paragraphs.size()) {
        const QHRange next = paragraphs.rangeAt(index + 1);
        folded = m_dragCollapsedRange && next.length > 0 && next.location >= m_dragCollapsedRange->location
            && next.end() <= m_dragCollapsedRange->end();
    }
    const QHTheme &theme = QHTheme::shared();
    const qreal fontSize = editorFontSizeDefault();
    QFont paragraphFont = editorFont(fontSize);
    // The paragraph font only serves to find the baseline of the row's first line below, so it has
    // to follow the heading's size: an editor size of 16 gives 17.6 for level 1, rounded to 18
    // pixels.
    if (const std::optional<qint64> level = paragraph.type.headingLevel()) {
        paragraphFont.setBold(true);
        if (*level == 1)
            paragraphFont.setPixelSize(int(std::round(fontSize * 1.1)));
    }
    const QFont triangleFont = systemFont(std::max<qreal>(10, fontSize) * 0.75);
    const QColor colour = m_zenMode ? withAlpha(theme.lightText(), QHZenStyle::affordanceAlpha())
                                    : focusDimmedColor(theme.lightText(), range.location);
    const QString text = folded ? QStringLiteral("\u25B6") : QStringLiteral("\u25BC");
    QImage chevron;
    QSizeF size;
    // Zen mode shows a chevron image in place of the text triangle. If no image comes back, the
    // triangle is drawn in the space reserved for it.
    if (m_zenMode) {
        const qreal side = (triangleFont.pixelSize() + systemFont(std::max<qreal>(10, fontSize)).pixelSize()) * 0.5;
        chevron = QHSymbolImage::drawn(folded ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
            QSizeF(side, side), QRectF(0, 0, side, side), colour, 2);
        size = QSizeF(side, side);
    } else {
        const QFontMetricsF metrics(triangleFont);
        size = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    }
    const QPointF origin = textContainerOrigin();
    // Centred 24 from the origin, or on the last indenting character when the row has tabs. If
    // that character lies outside the stored text, the margin position stays.
    qreal x = origin.x() + 24 - size.width() / 2;
    if (paragraph.tabLevel > 0) {
        const qsizetype c = range.location + paragraph.tabLevel - 1;
        if (c >= 0 && c < m_storage->length()) {
            const qreal left = xForCharacterIndex(c);
            const qreal right = xForCharacterIndex(c + 1);
            x = left + (right - left) / 2 - size.width() / 2;
        }
    }
    const QRectF used = lineFragment(range.location).usedRect;
    // The folded mark is centred on the line. The open one has its bottom on the baseline of the
    // text, one ascent below the top of the line.
    const qreal y = folded ? used.top() + (used.height() - size.height()) / 2
                           : used.top() + QFontMetricsF(paragraphFont).ascent() - size.height();
    const QRectF mark(x, y, size.width(), size.height());
    painter.save();
    // Clears the spot first, because the guides of outer parents are already drawn and could run
    // through the mark.
    painter.fillRect(mark, theme.backgroundText());
    if (!chevron.isNull()) {
        painter.drawImage(mark, chevron);
    } else {
        painter.setFont(triangleFont);
        painter.setPen(colour);
        painter.drawText(QPointF(x, y + QFontMetricsF(triangleFont).ascent()), text);
    }
    painter.restore();
}

// ---- Hoist arrows, drag handles, outline pieces ----

void macOSLayoutManager::drawHoistArrows(QPainter &painter, const QRectF &visible)
{
    // Starts afresh, so a row that has lost its arrow or is no longer shown keeps no rectangle.
    m_hoistArrowRects.clear();
    for (const ParagraphStart &p : paragraphsIn(visibleCharacters(visible))) {
        const TrailingCluster cluster = trailingCluster(p.index);
        if (!cluster.arrow)
            continue;
        // The placeholder can be drawn here because it exists for the hoisted root only, and that
        // row has an arrow whenever its cluster is laid out.
        if (cluster.placeholder)
            cluster.placeholder->string.draw(painter, cluster.placeholder->rect.topLeft());
        if (!m_zenMode) {
            // Zen mode draws the arrow for the hovered row alone, faded by the hover progress.
            cluster.arrow->string.draw(painter, cluster.arrow->rect.topLeft());
        } else if (m_hoveredParagraphIndex == p.index) {
            painter.save();
            if (m_hoverFadeProgress < 1)
                painter.setOpacity(painter.opacity() * m_hoverFadeProgress);
            cluster.arrow->string.draw(painter, cluster.arrow->rect.topLeft());
            painter.restore();
        }
        // Recorded even when zen mode has left the arrow undrawn. The rectangle is larger than the
        // arrow by 4 at the sides and 3 above and below.
        m_hoistArrowRects.insert(p.index, cluster.arrow->rect.adjusted(-4, -3, 4, 3));
    }
}

void macOSLayoutManager::drawDragHandles(QPainter &painter, const QRectF &visible)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || source->suppressesGutterControls())
        return;
    // Handles on all rows are a setting that zen mode overrides. Otherwise only the hovered row
    // can have one, and without such a row the walk is spared.
    const bool everyParagraph = m_drawParagraphDragButtons && !m_zenMode;
    if (!everyParagraph && !m_hoveredParagraphIndex)
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    const std::optional<QUuid> root = source->hoistedRootID();
    int fragments = 0;
    for (const ParagraphStart &p : paragraphsIn(visibleCharacters(visible))) {
        if (++fragments > 10000)
            break;
        if (!everyParagraph && m_hoveredParagraphIndex != p.index)
            continue;
        const Paragraph &paragraph = paragraphs.at(p.index);
        const ParagraphType::Case kind = paragraph.type.kind;
        // Empty rows, rules and rows inside code get no handle. Table rows and fences get one only
        // if they have children.
        if (kind == ParagraphType::Case::isEmpty || kind == ParagraphType::Case::horizontalRule
            || paragraph.inCodeBlock)
            continue;
        const bool children = source->hasChildren(p.index);
        if ((kind == ParagraphType::Case::tableRow || paragraph.inTable) && !children)
            continue;
        if (kind == ParagraphType::Case::codeBlockFence && !children)
            continue;
        // The hoisted root is the row the view is limited to, so it has no handle within that
        // view.
        if (root && paragraph.id == *root)
            continue;
        drawDragHandle(painter, p.range);
    }
}

void macOSLayoutManager::drawDragHandle(QPainter &painter, QHRange paragraphRange)
{
    const QHTheme &theme = QHTheme::shared();
    const bool everyParagraph = m_drawParagraphDragButtons && !m_zenMode;
    QColor colour;
    qreal alpha = 0;
    // Permanent handles have a fixed alpha of 0.6. Those shown on hover follow the fade: half way
    // through, the usual one stands at 0.5 * 0.8 = 0.4. Focus mode then caps either at 0.12.
    if (everyParagraph || m_zenMode) {
        colour = theme.lightText();
        alpha = m_zenMode ? QHZenStyle::affordanceAlpha() * m_hoverFadeProgress : 0.6;
    } else {
        colour = theme.bodyText();
        alpha = m_hoverFadeProgress * 0.8;
    }
    if (m_focusModeDimming)
        alpha = std::min<qreal>(alpha, 0.12);
    // The image is made in the opaque colour and the alpha goes into the painter. This way
    // dragHandleImage() can reuse its image through a fade instead of drawing a new one per step.
    colour.setAlphaF(1);
    const QImage image = dragHandleImage(colour);
    if (image.isNull())
        return;
    const LineFragment line = lineFragment(paragraphRange.location);
    const QSizeF size = image.deviceIndependentSize();
    // The handle starts 19 right of the line's fragment. trailingCluster() ends its pieces 10
    // before this point, so the two numbers must be changed together.
    const QRectF rect(line.rect.right() + 19, line.usedRect.top() + (line.usedRect.height() - size.height()) / 2,
        size.width(), size.height());
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.drawImage(rect, image);
    painter.restore();
}

void macOSLayoutManager::drawBikeGlyphs(QPainter &painter, const QRectF &visible)
{
    // Refilled from the rows drawn below. The rectangle is that of the chits as drawn, without the
    // extra margin the hoist arrows get.
    m_bikeGlyphHitRects.clear();
    for (const ParagraphStart &p : paragraphsIn(visibleCharacters(visible))) {
        if (p.range.length <= 0)
            continue;
        const TrailingCluster cluster = trailingCluster(p.index);
        if (!cluster.at)
            continue;
        cluster.at->string.draw(painter, cluster.at->rect.topLeft());
        m_bikeGlyphHitRects.insert(p.index, cluster.at->rect);
    }
}

// ---- The trailing cluster ----

std::optional<macOSLayoutManager::ClusterTexts> macOSLayoutManager::trailingClusterTexts(
    qsizetype paragraph, qreal width)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || paragraph < 0 || paragraph >= source->paragraphs().size())
        return std::nullopt;
    const macOSLayoutManagerDataSource::TaskCounts counts = source->taskCounts(paragraph);
    const std::optional<QString> duration = source->estimateTotalText(paragraph);
    // A badge needs something to say, so children alone aren't enough: there must be an estimate
    // or at least one child task.
    const bool showBadge
        = m_drawTaskHelper && !m_zenMode && source->hasChildren(paragraph) && (duration || counts.total > 0);
    const bool hasChits = source->hasVisibleChits(paragraph);
    QString arrow;
    const std::optional<QUuid> root = source->hoistedRootID();
    const QUuid id = source->paragraphs().at(paragraph).id;
    const bool hoistable = source->isMeaningfullyHoistable(paragraph);
    // The hoisted root gets the arrow back out whatever else it shows, and is the one row that
    // skips the test for an empty cluster.
    if (source->isHoisted() && root && *root == id) {
        arrow = QStringLiteral("\u2196");
    } else {
        if (!showBadge && !hasChits && !hoistable)
            return std::nullopt;
        if (hoistable)
            arrow = QStringLiteral("\u2198");
    }
    const QColor lightText = QHTheme::shared().lightText();
    const qreal alpha = m_focusModeDimming ? 0.12
        : m_zenMode                        ? QHZenStyle::affordanceAlpha()
                                           : std::max<qreal>(0.65, readableAlpha(lightText));
    const QColor c = withAlpha(lightText, alpha);
    const qreal b = baseSystemSize();

    ClusterTexts texts;
    QStringList parts;
    if (duration)
        parts.append(QStringLiteral("\u03A3") + *duration);
    // One of three tasks done reads 1/3, three of three becomes a check mark. A total of 0 adds
    // nothing, so the badge may hold the estimate alone.
    if (counts.total >= 1)
        parts.append(counts.complete == counts.total ? QStringLiteral("\u2713")
                                                     : QStringLiteral("%1/%2").arg(counts.complete).arg(counts.total));
    const QString badge = parts.join(u' ');
    if (showBadge && !badge.isEmpty())
        texts.badge = StyledText { { { badge, systemFont(b * 0.75), c, QColor() } } };
    if (!arrow.isEmpty())
        texts.arrow = StyledText { { { arrow, systemFont(b), c, QColor() } } };
    if (hasChits) {
        qreal left = width;
        // Badge and arrow have precedence, each with its gap of 6, and the chits get the rest:
        // width 400, badge 50 and arrow 12 leave 400 - 56 - 18 = 326. Below 0 the rest counts as
        // 0, which reduces the chits to the overflow label.
        if (std::isfinite(width)) {
            if (texts.badge)
                left -= texts.badge->width() + 6;
            if (texts.arrow)
                left -= texts.arrow->width() + 6;
            left = std::max<qreal>(0, left);
        }
        texts.at = chitRow(source->chits(paragraph), systemFont(b * 0.75),
            withAlpha(lightText, m_focusModeDimming ? 0.12 : 1), withAlpha(lightText, 0.13), left);
    }
    return texts;
}

// The gap counts only between pieces that are present: widths 30, 40 and 12 give 82 + 2 * 6 = 94.
// It must match the step of 6 in trailingCluster(), which tests with this width whether the pieces
// fit.
QSizeF macOSLayoutManager::trailingClusterSize(const ClusterTexts &texts)
{
    qreal width = 0;
    qreal height = 0;
    int present = 0;
    for (const std::optional<StyledText> *t : { &texts.badge, &texts.at, &texts.arrow }) {
        if (!*t)
            continue;
        const QSizeF size = (*t)->size();
        width += size.width();
        height = std::max(height, size.height());
        ++present;
    }
    if (present > 1)
        width += 6 * (present - 1);
    return { width, std::max<qreal>(0, height) };
}

// Adds chits from left to right while they fit, then closes the row with a label for those left
// over. With no chits there is no row. If not even the first fits, the row is the label alone,
// which may be wider than maxWidth.
std::optional<macOSLayoutManager::StyledText> macOSLayoutManager::chitRow(
    const QList<QHBikeAttributeChits::Chit> &chits, const QFont &font, const QColor &foreground,
    const QColor &background, qreal maxWidth) const
{
    if (chits.isEmpty())
        return std::nullopt;
    const QString thin = QStringLiteral("\u2009");
    const StyledText::Span separator { QStringLiteral("  "), font, foreground, QColor() };
    const qreal separatorWidth = QFontMetricsF(font).horizontalAdvance(separator.text);
    StyledText row;
    qreal rowWidth = 0;
    qsizetype remaining = chits.size();
    for (const QHBikeAttributeChits::Chit &chit : chits) {
        StyledText::Span span;
        // A chit with a flag colour is bare text in that colour; the others are padded with thin
        // spaces so their fill extends past the letters.
        if (chit.flagColor) {
            span = { chit.text, font, QHEditorColors::bikeFlagColor(*chit.flagColor), QColor() };
        } else {
            const qreal a = m_focusModeDimming ? 0.12 : 1;
            const bool dark = themeIsDark();
            const QColor text = chit.tone ? QHTaskCardStyle::toneTextColor(*chit.tone, dark) : foreground;
            const QColor fill = chit.tone ? QHTaskCardStyle::toneFillColor(*chit.tone, dark) : background;
            span = { thin + chit.text + thin, font, withAlpha(text, text.alphaF() * a),
                withAlpha(fill, fill.alphaF() * a) };
        }
        const qreal pieceWidth
            = (row.isEmpty() ? 0 : separatorWidth) + QFontMetricsF(font).horizontalAdvance(span.text);
        // Made before the chit is added, so remaining still includes it: should it not fit, the
        // label has to count it among the hidden ones.
        const StyledText::Span label { thin + QHBikeAttributeChits::overflowLabel(int(remaining)) + thin, font,
            foreground, background };
        const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(label.text);
        // A chit that isn't the last must leave room for a separator and the label. Take three
        // chits of 40, separator 8, label 20 and a maximum of 100: the first needs 40 + 28 = 68
        // and stays, the second 88 + 28 = 116 and gives way to a label for 2. The last chit needs
        // only its own width.
        if (rowWidth + pieceWidth > maxWidth
            || (remaining > 1 && rowWidth + pieceWidth + separatorWidth + labelWidth > maxWidth)) {
            if (!row.isEmpty())
                row.spans.append(separator);
            row.spans.append(label);
            return row;
        }
        if (!row.isEmpty())
            row.spans.append(separator);
        row.spans.append(span);
        rowWidth += pieceWidth;
        --remaining;
    }
    return row;
}

// A hint for an empty hoisted note. It applies to row 0 alone, when that row is the hoisted root
// and its text is just the line break; the first character typed makes it go away.
std::optional<macOSLayoutManager::StyledText> macOSLayoutManager::hoistPlaceholder(qsizetype paragraph)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (paragraph != 0 || !source || !m_storage || !source->isHoisted() || source->paragraphs().isEmpty())
        return std::nullopt;
    const std::optional<QUuid> root = source->hoistedRootID();
    if (!root || source->paragraphs().at(0).id != *root)
        return std::nullopt;
    const QHRange range = source->paragraphs().rangeAt(0);
    if (range.length != 1 || range.end() > m_storage->length() || m_storage->characterAt(range.location) != u'\n')
        return std::nullopt;
    const QColor lightText = QHTheme::shared().lightText();
    const qreal alpha = m_focusModeDimming ? 0.12 : std::max<qreal>(0.65, readableAlpha(lightText));
    return StyledText { { { QStringLiteral("Type here, or return to the note"), editorFont(baseSystemSize()),
        withAlpha(lightText, alpha), QColor() } } };
}

// Places the pieces after the row's last line or, if they don't fit there, below it. It draws
// nothing and works from the current layout each time, so separate passes get matching positions.
// A row that is empty or reaches past the stored text gets an empty cluster.
macOSLayoutManager::TrailingCluster macOSLayoutManager::trailingCluster(qsizetype paragraph)
{
    TrailingCluster cluster;
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage || paragraph < 0 || paragraph >= source->paragraphs().size())
        return cluster;
    const QHRange range = source->paragraphs().rangeAt(paragraph);
    if (range.length <= 0 || range.end() > m_storage->length())
        return cluster;
    const LineFragment line = lineFragment(range.end() - 1);
    const std::optional<ClusterTexts> texts = trailingClusterTexts(paragraph, line.rect.width());
    if (!texts)
        return cluster;
    const QRectF u = line.usedRect;
    const QRectF f = line.rect;
    const qreal t = trailingClusterSize(*texts).width();
    // The handle starts at 19, and 10 are kept free before it, so the pieces may run up to 9 past
    // the fragment. With a right edge at 600 and a cluster 80 wide, it may start at 529 at the
    // latest.
    const qreal limit = f.right() + 19 - 10;
    qreal x = u.right();
    if (const std::optional<StyledText> placeholder = hoistPlaceholder(paragraph)) {
        const QSizeF size = placeholder->size();
        // The placeholder is shown only if the cluster still fits behind it on the same line. The
        // pieces then start from its right edge; otherwise it is dropped and they follow the text.
        if (limit >= u.left() + size.width() + 6 + t) {
            cluster.placeholder = TrailingCluster::Piece { *placeholder,
                QRectF(u.left(), u.top() + (u.height() - size.height()) * 0.5, size.width(), size.height()) };
            x = cluster.placeholder->rect.right();
        }
    }
    const qreal s = x + 6;
    const bool fits = s + t <= limit;
    // When the line is too full, all pieces move together to the left edge of the fragment, 1
    // below the text, so the cluster isn't split over two lines.
    qreal cursor = fits ? s : f.left();
    // A missing text leaves its piece unset and the cursor where it is, so no gap opens for it.
    // The calls below fix the order: chits, badge, arrow.
    const auto place = [&](const std::optional<StyledText> &text, std::optional<TrailingCluster::Piece> &piece) {
        if (!text)
            return;
        const QSizeF size = text->size();
        const qreal y = fits ? u.top() + (u.height() - size.height()) * 0.5 : u.bottom() + 1;
        piece = TrailingCluster::Piece { *text, QRectF(cursor, y, size.width(), size.height()) };
        cursor += size.width() + 6;
    };
    place(texts->at, cluster.at);
    place(texts->badge, cluster.badge);
    place(texts->arrow, cluster.arrow);
    return cluster;
}
