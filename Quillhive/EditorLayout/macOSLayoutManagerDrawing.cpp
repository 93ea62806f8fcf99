// Drawing a frame: block backgrounds, task comment marks and parent badges behind the text; task
// boxes, rules and tag pills with it; then the text with its temporary attributes laid over.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHCore/Rendering/QHCanvasCardRenderer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Paints the part of the laid-out text that lies in a dirty rectangle. draw() has the layout
// brought up to date, turns the rectangle into a span of whole blocks, cuts the drag-collapsed
// range out of it and runs its passes from back to front, ending with the margins under a clip.
// The background pass must come before the text, because it decides m_skipTemporaryBackgrounds,
// which drawText() reads. Marks take their places from the same line geometry as the text, so they
// move with it. The symbol images are kept in members and outlast the frame.
Q_LOGGING_CATEGORY(qhLayoutGuard, "com.quillhive.LayoutGuard")

namespace A = QHTextAttributes;

namespace {

QString rangeText(QHRange r)
{
    return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
}

// A QFont sized in points reports a pixel size of -1, so the point size stands in for it here,
// without conversion.
qreal fontSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

qreal roundHalfAway(qreal v)
{
    // Halves move away from zero: 12.5 gives 13 and -12.5 gives -13.
    return std::round(v);
}

} // namespace

// ---- Styled text drawn outside the lines ----

QString macOSLayoutManager::StyledText::string() const
{
    QString s;
    for (const Span &span : spans)
        s += span.text;
    return s;
}

// The spans stand side by side: widths add up and the tallest span gives the height. Without spans
// the size is (0, 0).
QSizeF macOSLayoutManager::StyledText::size() const
{
    qreal width = 0;
    qreal height = 0;
    for (const Span &span : spans) {
        const QFontMetricsF metrics(span.font);
        width += metrics.horizontalAdvance(span.text);
        height = std::max(height, metrics.height());
    }
    return { width, height };
}

// topLeft is the corner of the text's box, not its baseline. With spans 20 and 14 high, the lower
// one starts 3 below the top, and its ascent is added because drawText() expects a baseline.
void macOSLayoutManager::StyledText::draw(QPainter &painter, QPointF topLeft) const
{
    const qreal height = size().height();
    qreal x = topLeft.x();
    painter.save();
    for (const Span &span : spans) {
        const QFontMetricsF metrics(span.font);
        const qreal width = metrics.horizontalAdvance(span.text);
        // An invalid or fully transparent background means no fill. A fill takes the height of the
        // whole row rather than of its own span, so neighbouring fills line up.
        if (span.background.isValid() && span.background.alpha() > 0)
            painter.fillRect(QRectF(x, topLeft.y(), width, height), span.background);
        painter.setFont(span.font);
        painter.setPen(span.foreground);
        painter.drawText(QPointF(x, topLeft.y() + (height - metrics.height()) / 2 + metrics.ascent()), span.text);
        x += width;
    }
    painter.restore();
}

// ---- The frame ----

namespace {

// The pieces of range outside the collapsed range; the whole range when nothing is collapsed.
QList<QHRange> outsideCollapse(QHRange range, const std::optional<QHRange> &collapsed)
{
    // An empty collapsed range hides nothing, so it counts as none.
    if (!collapsed || collapsed->length <= 0)
        return { range };
    const qsizetype start = std::max(range.location, collapsed->location);
    const qsizetype end = std::min(range.end(), collapsed->end());
    if (start >= end)
        return { range };
    // What remains is up to two pieces: {0, 100} with {30, 20} collapsed gives {0, 30} and {50,
    // 50}. A collapse that covers the whole range leaves an empty list, and the passes that go by
    // pieces then draw nothing.
    QList<QHRange> pieces;
    if (range.location < start)
        pieces.append({ range.location, start - range.location });
    if (range.end() > end)
        pieces.append({ end, range.end() - end });
    return pieces;
}

} // namespace

// A null dirtyRect stands for the whole document, with the container origin counted on both sides
// of the width.
void macOSLayoutManager::draw(QPainter *painter, const QRectF &dirtyRect)
{
    if (!painter || m_blocks.empty())
        return;
    const QPointF origin = textContainerOrigin();
    const QRectF dirty
        = dirtyRect.isNull() ? QRectF(0, 0, m_container.size().width() + 2 * origin.x(), documentHeight()) : dirtyRect;
    // Must come before m_tops is asked for the first and last block, so that the answer fits the
    // text as it is laid out now.
    ensureLayout(dirty);
    const qsizetype first = m_tops.indexAt(dirty.top() - origin.y());
    const qsizetype last = m_tops.indexAt(dirty.bottom() - origin.y());
    // The span covers whole blocks, even those the dirty rectangle only touches: a first block at
    // 100 and a last one at 180 with length 30 give {100, 110}.
    const QHRange characters { m_blocks[size_t(first)].start,
        m_blocks[size_t(last)].start + m_blocks[size_t(last)].length - m_blocks[size_t(first)].start };

    painter->save();
    // Set for the background pass only and cleared right after it; code that reads it outside that
    // pass finds no value.
    m_frameDirtyRect = dirty;
    const QList<QHRange> pieces = outsideCollapse(characters, m_dragCollapsedRange);
    for (const QHRange &piece : pieces)
        drawBackground(*painter, piece);
    m_frameDirtyRect.reset();
    for (const QHRange &piece : pieces)
        drawMarks(*painter, piece);
    // Text goes by block, not by piece, since a block may be collapsed in part; drawText() leaves
    // out the collapsed lines itself.
    for (qsizetype i = first; i <= last; ++i)
        drawText(*painter, i, dirty);
    if (m_pictures.draw)
        for (const QHRange &piece : pieces)
            m_pictures.draw(*painter, piece);
    painter->restore();

    // The margins get their own state with a clip to the dirty rectangle. They come after the text
    // because the fold gutter fills its band with the background colour and so covers whatever
    // reached into it, such as the edge of a tag pill.
    painter->save();
    painter->setClipRect(dirty);
    drawFoldGutter(*painter, dirty);
    drawHoistArrows(*painter, dirty);
    drawDragHandles(*painter, dirty);
    if (m_drawsBikeGlyphs)
        drawBikeGlyphs(*painter, dirty);
    painter->restore();
}

// Unites the full-width fragments of the lines, not just the part their text uses, so a block
// background spans the column. It takes in every uncollapsed line of each block the range touches,
// and is null when there is none.
QRectF macOSLayoutManager::fragmentUnion(QHRange characters)
{
    QRectF united;
    if (m_blocks.empty() || characters.length <= 0)
        return united;
    const QRectF fragment = m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0));
    const qsizetype first = blockIndexAt(characters.location);
    // The last character, not the end, picks the last block; a range that stops where the next
    // block starts would otherwise take that block in.
    const qsizetype last = blockIndexAt(characters.end() - 1);
    for (qsizetype i = first; i <= last; ++i) {
        LaidParagraph &laid = laidOut(i);
        const QPointF origin = blockOrigin(i);
        for (const LaidParagraph::Line &line : laid.lines) {
            if (line.collapsed)
                continue;
            united
                = united.united(QRectF(origin.x() + fragment.x(), origin.y() + line.y, fragment.width(), line.height));
        }
    }
    return united;
}

void macOSLayoutManager::drawRoundedUnion(QPainter &painter, QHRange characters, qreal radius, const QColor &colour)
{
    const QRectF united = fragmentUnion(characters);
    if (united.isNull())
        return;
    QPainterPath path;
    path.addRoundedRect(united, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, colour);
    painter.restore();
}

// Walks the rows once and gathers neighbouring code, table and quote rows into runs, so that each
// run becomes one rounded box instead of one box per row. A run is drawn when a row of another
// kind ends it, or after the loop.
void macOSLayoutManager::drawBackground(QPainter &painter, QHRange characters)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_storage) {
        // Without a source no check is made, so a flag left from an earlier frame must not go on
        // hiding the selection.
        m_skipTemporaryBackgrounds = false;
        return;
    }
    const QHTheme &theme = QHTheme::shared();
    const QHParagraphList &paragraphs = source->paragraphs();
    std::optional<QHRange> codeRun;
    std::optional<QHRange> tableRun;
    std::optional<QHRange> quoteRun;
    QList<qsizetype> commentMarks;
    QList<QList<QHNeatTableLayout::Row>> grids;
    const auto extend = [](std::optional<QHRange> &run, QHRange range) {
        run = run ? QHRange { run->location, std::max(run->end(), range.end()) - run->location } : range;
    };
    // Draws the run and empties it, so the next matching row starts a new one. An empty run is no
    // error, which lets the loop call this on every row that doesn't match.
    const auto drawCode = [&](std::optional<QHRange> &run) {
        if (run)
            drawRoundedUnion(painter, *run, 6, theme.codeBlockBackground());
        run.reset();
    };
    const auto drawQuote = [&](std::optional<QHRange> &run) {
        if (!run)
            return;
        QColor stripe = theme.blockquoteStripe();
        stripe.setAlphaF(0.12f);
        drawRoundedUnion(painter, *run, 4, stripe);
        run.reset();
    };
    qsizetype i = characters.location;
    // The walk ends in any case: after 10000 steps, at the end of the range, or below when a row's
    // end doesn't lie past i.
    for (int steps = 0; steps < 10000 && i < characters.end(); ++steps) {
        const std::optional<qsizetype> index = source->paragraphIndex({ i, 1 });
        // A character that belongs to no row is stepped over singly, and the runs stay open across
        // it.
        if (!index) {
            ++i;
            continue;
        }
        if (*index < 0 || *index >= paragraphs.size())
            break;
        const Paragraph &p = paragraphs.at(*index);
        const QHRange range = paragraphs.rangeAt(*index);
        // A paired fence counts as code, so the box encloses the fence rows too; an unpaired fence
        // ends the run.
        const bool code = p.inCodeBlock || (p.type.kind == ParagraphType::Case::codeBlockFence && !p.isUnpairedFence);
        if (code)
            extend(codeRun, range);
        else
            drawCode(codeRun);
        // A table shown as Markdown is filled like code; a hidden one is drawn as its grid.
        std::optional<QList<QHNeatTableLayout::Row>> grid;
        if (p.inTable)
            grid = hiddenNeatTableRows(range.location);
        if (grid) {
            drawCode(tableRun);
            // Further rows of one table yield the same grid, recognised by the id of its first
            // row, so it is kept once.
            if (grids.isEmpty() || grids.last().first().id != grid->first().id)
                grids.append(*grid);
        } else if (p.inTable) {
            extend(tableRun, range);
        } else {
            drawCode(tableRun);
        }
        if (p.type.kind == ParagraphType::Case::blockQuote)
            extend(quoteRun, range);
        else
            drawQuote(quoteRun);
        // Only collected here: the marks are drawn after the runs, whose boxes would otherwise
        // cover them.
        if (p.type.isTaskState() && m_drawTaskCommentIndicator && !m_zenMode && source->hasTaskComments(*index))
            commentMarks.append(*index);
        if (range.end() <= i)
            break;
        i = range.end();
    }
    // Runs that reach the end of the range have no later row to end them.
    drawCode(codeRun);
    drawCode(tableRun);
    drawQuote(quoteRun);
    for (const QList<QHNeatTableLayout::Row> &grid : std::as_const(grids))
        drawNeatTable(painter, grid);

    // Temporary backgrounds (the selection) are left out when the ranges have run past the text.
    const qsizetype length = m_storage->length();
    const QHRange selection = selectedRangeOnMainActor().value_or(QHRange {});
    // drawText() reads this and leaves out temporary background colours only; foreground colours
    // and underlines are still drawn. With 90 characters stored, a frame that ends at 100 sets it.
    m_skipTemporaryBackgrounds = length < characters.end() || length < selection.end();
    if (m_skipTemporaryBackgrounds) {
        qCWarning(qhLayoutGuard).noquote()
            << QStringLiteral("DRAW-BG-SKIPPED glyphs=%1 ofGlyphs=%2 chars=%1 storageLen=%3 selection=%4 paras=%5")
                   .arg(rangeText(characters))
                   .arg(length)
                   .arg(length)
                   .arg(rangeText(selection))
                   .arg(paragraphs.size());
    }

    for (const qsizetype index : commentMarks) {
        const QHRange range = paragraphs.rangeAt(index);
        // An empty row has no last character to hang the mark on, and a row past the stored text
        // has no line to ask for.
        if (range.length <= 0 || range.end() > length)
            continue;
        const QImage image = taskCommentImage();
        if (image.isNull())
            continue;
        // The size in logical units, so an image with a higher pixel ratio isn't drawn enlarged.
        const QSizeF size = image.deviceIndependentSize();
        const LineFragment line = lineFragment(range.end() - 1);
        const QRectF used = line.usedRect.translated(2, 0);
        painter.save();
        // Multiplied rather than set, so an opacity the painter already carries stays in force.
        painter.setOpacity(painter.opacity() * 0.9);
        painter.drawImage(
            QRectF(used.right(), used.top() + (used.height() - size.height()) * 0.5, size.width(), size.height()),
            image);
        painter.restore();
    }
    drawParentBadges(painter, characters);
}

// The badge is one piece of the row's trailing cluster. Its place comes from trailingCluster(),
// the same call the arrow and chit passes use, so the three don't overlap.
void macOSLayoutManager::drawParentBadges(QPainter &painter, QHRange characters)
{
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!source || !m_drawTaskHelper || m_zenMode)
        return;
    for (const ParagraphStart &p : paragraphsIn(characters)) {
        if (!source->hasChildren(p.index))
            continue;
        const TrailingCluster cluster = trailingCluster(p.index);
        if (cluster.badge)
            cluster.badge->string.draw(painter, cluster.badge->rect.topLeft());
    }
}

// ---- Marks over the text ----

bool macOSLayoutManager::themeIsDark() const
{
    return QHMacThemeNames::isDark(QHTheme::shared().name());
}

qreal macOSLayoutManager::tertiaryLabelAlpha() const
{
    return qhLabelColours(themeIsDark()).tertiaryAlpha;
}

const QHCanvasPreviewColors &macOSLayoutManager::previewColors() const
{
    return themeIsDark() ? QHCanvasPreviewColors::dark() : QHCanvasPreviewColors::light();
}

std::optional<QRectF> macOSLayoutManager::taskCircleRect(qsizetype characterIndex)
{
    if (!m_storage || characterIndex < 0 || characterIndex >= m_storage->length())
        return std::nullopt;
    const QVariant fontValue = m_storage->attribute(A::font(), characterIndex);
    if (!fontValue.canConvert<QFont>())
        return std::nullopt;
    const QFont font = fontValue.value<QFont>();
    const qreal side = roundHalfAway(fontSizeOf(font) * 0.75);
    const LineFragment line = lineFragment(characterIndex);
    const qreal x = xForCharacterIndex(characterIndex) + 1;
    const qreal y = line.baseline - QFontMetricsF(font).xHeight() * 0.5 - side * 0.5;
    return QRectF(x, y, side, side);
}

std::optional<QRectF> macOSLayoutManager::ruleRect(qsizetype characterIndex)
{
    if (!m_storage || characterIndex < 0 || characterIndex >= m_storage->length())
        return std::nullopt;
    const QVariant fontValue = m_storage->attribute(A::font(), characterIndex);
    if (!fontValue.canConvert<QFont>())
        return std::nullopt;
    const LineFragment line = lineFragment(characterIndex);
    const qreal startX = xForCharacterIndex(characterIndex);
    const qreal endX = line.rect.right() - m_container.lineFragmentPadding();
    if (endX <= startX)
        return std::nullopt;
    const qreal y = roundHalfAway(line.baseline - QFontMetricsF(fontValue.value<QFont>()).xHeight() * 0.5 - 0.5);
    return QRectF(startX, y, endX - startX, 1);
}

bool macOSLayoutManager::isDimmedAt(qsizetype characterIndex) const
{
    // The length is compared first, because the temporary attributes may be shorter than the text
    // and must not be asked past their end.
    return m_focusModeDimming && temporaryAttributes().length() > characterIndex
        && temporaryAttributes().attribute(A::foregroundColor(), characterIndex).isValid();
}

void macOSLayoutManager::drawTaskBox(QPainter &painter, QHCanvasTaskState state, qsizetype markerStart)
{
    const std::optional<QRectF> rect = taskCircleRect(markerStart);
    if (!rect)
        return;
    painter.save();
    if (isDimmedAt(markerStart))
        painter.setOpacity(tertiaryLabelAlpha());
    QHCanvasCardRenderer::drawTaskBox(*rect, state, previewColors(), m_zenMode, painter);
    painter.restore();
}

void macOSLayoutManager::drawRule(QPainter &painter, qsizetype start)
{
    if (inRevealed(start))
        return;
    const std::optional<QRectF> rect = ruleRect(start);
    if (!rect)
        return;
    painter.save();
    if (isDimmedAt(start))
        painter.setOpacity(tertiaryLabelAlpha());
    painter.fillRect(*rect, previewColors().faint);
    painter.restore();
}

void macOSLayoutManager::drawMarks(QPainter &painter, QHRange characters)
{
    // A range that runs past the stored text is skipped whole, since the attribute walks below
    // need it to lie inside.
    if (!m_storage || characters.length <= 0 || characters.end() > m_storage->length())
        return;
    const QHMutableAttributedString &storage = m_storage->attributedString();
    // Boxes and rules replace Markdown characters, so they belong to the mode that hides those;
    // tag pills are drawn in both modes.
    if (m_hidesMarkdown) {
        storage.enumerateAttribute(
            QHHiddenMarkdown::taskMarkerKey(), characters, [&](const QVariant &value, QHRange range, bool &) {
                if (const std::optional<QHCanvasTaskState> state = QHHiddenMarkdown::taskState(value))
                    drawTaskBox(painter, *state, range.location);
            });
        storage.enumerateAttribute(
            QHHiddenMarkdown::ruleKey(), characters, [&](const QVariant &value, QHRange range, bool &) {
                if (value.isValid())
                    drawRule(painter, range.location);
            });
    }
    storage.enumerateAttribute(QHInlineKeys::qhTag(), characters, [&](const QVariant &value, QHRange range, bool &) {
        // The walk also reports stretches without the attribute, with an invalid value.
        if (!value.isValid())
            return;
        QColor colour = QHTheme::shared().tagBackground();
        if (m_zenMode)
            colour = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QRectF &rect : rectsForCharacterRange(range)) {
            // The pill is 3.5 wider than the text on both sides and 4 lower at top and bottom: a
            // rect 20 high gives a pill 12 high with radius 6. At 8 or less nothing remains to
            // draw.
            const QRectF pill = rect.adjusted(-3.5, 4, 3.5, -4);
            if (pill.height() <= 0)
                continue;
            QPainterPath path;
            path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            painter.fillPath(path, colour);
        }
        painter.restore();
    });
}

// ---- Text ----

void macOSLayoutManager::drawText(QPainter &painter, qsizetype blockIndex, const QRectF &dirtyRect)
{
    const Block &block = m_blocks[size_t(blockIndex)];
    LaidParagraph &laid = laidOut(blockIndex);
    ++m_drawCount;
    const QPointF origin = blockOrigin(blockIndex);

    // Temporary attributes as draw-time formats: no new layout.
    QList<QTextLayout::FormatRange> overlays;
    const QHTemporaryAttributes &temporary = temporaryAttributes();
    const QHRange content { block.start, laid.contentLength };
    // When the temporary attributes don't reach the end of the block they are left out for all of
    // it, and the text is drawn plain.
    if (content.length > 0 && temporary.length() >= content.end()) {
        temporary.enumerateAttributes(content, [&](const QVariantMap &attributes, QHRange range, bool &) {
            QTextCharFormat format;
            if (const QVariant c = attributes.value(A::foregroundColor()); c.canConvert<QColor>())
                format.setForeground(c.value<QColor>());
            if (const QVariant c = attributes.value(A::backgroundColor());
                c.canConvert<QColor>() && !m_skipTemporaryBackgrounds)
                format.setBackground(c.value<QColor>());
            // Any style but 0 becomes the spelling wave; the value itself isn't carried over.
            if (const QVariant u = attributes.value(A::underlineStyle()); u.toInt() != 0) {
                format.setFontUnderline(true);
                format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
                if (const QVariant c = attributes.value(A::underlineColor()); c.canConvert<QColor>())
                    format.setUnderlineColor(c.value<QColor>());
            }
            if (format.properties().isEmpty())
                return;
            // Offsets in the stored text are turned into offsets in the string the layout shows. A
            // range with no shown characters has d1 equal to d0 and gets no overlay.
            const qsizetype d0 = displayIndex(laid, range.location - block.start);
            const qsizetype d1 = displayIndex(laid, range.end() - block.start);
            if (d1 > d0)
                overlays.append({ int(d0), int(d1 - d0), format });
        });
    }

    const bool anyCollapsed
        = std::any_of(laid.lines.begin(), laid.lines.end(), [](const LaidParagraph::Line &l) { return l.collapsed; });
    if (!anyCollapsed) {
        laid.layout.draw(&painter, origin, overlays, dirtyRect);
        return;
    }
    // The layout draws as one unit, so with some lines collapsed it is drawn once for each visible
    // line, clipped to that line's strip. Without the clip the collapsed lines would show as well.
    const QRectF fragment = m_container.lineFragmentRect(QRectF(0, 0, m_container.size().width(), 0));
    for (const LaidParagraph::Line &line : laid.lines) {
        if (line.collapsed)
            continue;
        const QRectF clip(0, line.y, fragment.right() + fragment.x(), line.height);
        painter.save();
        painter.setClipRect(clip.translated(origin), Qt::IntersectClip);
        laid.layout.draw(&painter, origin, overlays, clip.translated(origin));
        painter.restore();
    }
}

// ---- Symbols ----

QImage macOSLayoutManager::taskCommentImage() const
{
    // The theme isn't part of this test: the image keeps the secondary colour it was first drawn
    // with until m_taskCommentImage is emptied.
    if (m_taskCommentImage.isNull()) {
        const QColor secondary = qhLabelColours(themeIsDark()).secondary;
        m_taskCommentImage = QHSymbolImage::drawn(
            QStringLiteral("rectangle.and.paperclip"), QSizeF(14, 14), QRectF(0, 0, 14, 14), secondary, 2);
    }
    return m_taskCommentImage;
}

// Keeps one image, for the colour last asked for. Callers should pass fading as painter opacity,
// as drawDragHandle() does; a colour with changing alpha would redraw the symbol at every step.
QImage macOSLayoutManager::dragHandleImage(const QColor &colour) const
{
    if (m_dragHandleImage.isNull() || m_dragHandleColour != colour) {
        m_dragHandleImage = QHSymbolImage::drawn(
            QStringLiteral("line.horizontal.3"), QSizeF(16, 16), QRectF(0, 0, 16, 16), colour, 2);
        m_dragHandleColour = colour;
    }
    return m_dragHandleImage;
}
