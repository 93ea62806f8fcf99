/*
 * Turns a board node into a laid-out card. layout() derives the fill and borders from the node's
 * tint, then hands the node to the layout for its kind; plain text cards are finished in layout()
 * itself. Card text is shortened by laidOutText(), split into styled runs and links by
 * styledText(), set into lines by SetText, and those same lines then give the link rectangles.
 * Heights are measured before anything is placed, because positions depend on them.
 * newNoteHeight() runs layout() on an altered copy just to read a height.
 */
#include "QHCore/CanvasCards/QHCanvasCardRendering.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <QFileInfo>
#include <QTextLayout>

#include <cmath>

using Layout = QHCanvasCardLayout;

namespace {

QHCanvasTextRef plainText(const QString &text, const QFont &font, const QColor &colour, qreal lineSpacing)
{
    // No markup is read here, so asterisks or brackets in a file name appear as they are.
    auto styled = std::make_shared<QHCanvasText>();
    styled->append(text, QHCanvasCardRenderer::textAttributes(font, colour, false, lineSpacing));
    return styled;
}

qreal heightOf(const QHCanvasText &text, qreal width)
{
    // Empty text takes no room at all. The width is held at 1 or more because callers subtract
    // margins, which on a very narrow card can go below zero.
    return text.text.isEmpty() ? 0 : text.measuredHeight(std::max(width, 1.0));
}

QString lastComponent(const QString &path)
{
    // A path without a slash is returned whole; one that ends in a slash gives an empty name.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString extensionOf(const QString &path)
{
    // Lower-cased so that "Plan.PDF" passes the comparison with "pdf".
    return QFileInfo(lastComponent(path)).suffix().toLower();
}

std::optional<QSizeF> knownSize(const std::shared_ptr<QHCanvasPictureSource> &pictures, const QString &reference)
{
    if (!pictures)
        return std::nullopt;
    const auto size = pictures->size(reference);
    // Zero and negative sizes count as unknown, which keeps fitted() from dividing by zero.
    if (!size || size->width() <= 0 || size->height() <= 0)
        return std::nullopt;
    return QSizeF(*size);
}

QRectF fitted(const QSizeF &picture, const QRectF &area)
{
    // The smaller scale makes both sides fit: a 400 by 200 picture in a 290 by 290 area is scaled
    // by 0.725 to 290 by 145. Small pictures are enlarged the same way. The picture's sides must
    // be above zero.
    const qreal scale = std::min(area.height() / picture.height(), area.width() / picture.width());
    const QSizeF size = picture * scale;
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
        size.height());
}

// The look every rounded card shares: filled, bordered, with corners of 10 and a shadow.
void roundCard(Layout &layout, const QColor &fill, const QColor &border, qreal borderWidth = 1)
{
    layout.background = fill;
    layout.border = border;
    layout.borderWidth = borderWidth;
    layout.cornerRadius = 10;
    layout.hasShadow = true;
}

bool isPrefixAt(const QString &text, qsizetype at, QLatin1String what)
{
    // Works on a view, so testing at many positions copies no text.
    return QStringView(text).mid(at).startsWith(what);
}

} // namespace

QString QHCanvasCardRenderer::laidOutText(const QString &text)
{
    // The limit counts UTF-16 units, not visible characters.
    if (text.size() <= laidOutTextLimit)
        return text;
    qsizetype cut = laidOutTextLimit;
    // If the last unit kept is the first half of a surrogate pair, it is dropped too, so an emoji
    // at the limit is not cut in two.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

QHCanvasCardRenderer::StyledText QHCanvasCardRenderer::styledText(
    const QString &text, const QHCanvasPalette &palette, bool centered, qreal size)
{
    // One pass from left to right in which each turn takes a link, a bold span, an italic span or
    // a plain run and moves past it. Spans do not nest: brackets inside a bold span stay as typed.
    // An opening mark without its closing mark falls through to the later cases.
    StyledText result;
    const auto attributes = [&](bool bold, bool italic, const QColor &colour) {
        return textAttributes(systemFont(size, bold, italic), colour, centered, 1.5);
    };
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (at < end) {
        if (isPrefixAt(text, at, QLatin1String("[["))) {
            const qsizetype close = text.indexOf(QLatin1String("]]"), at + 2);
            if (close >= 0) {
                const QString inner = text.mid(at + 2, close - at - 2);
                // Only the first bar divides: "[[Plan|our plan]]" links to "Plan" and shows "our
                // plan". Empty pieces are dropped, so "[[Plan]]", "[[Plan|]]" and "[[|Plan]]" all
                // use "Plan" both as target and as label.
                const qsizetype bar = inner.indexOf(u'|');
                QStringList pieces;
                for (const QString &piece : bar < 0 ? QStringList { inner } : QStringList { inner.left(bar), inner.mid(bar + 1) })
                    if (!piece.isEmpty())
                        pieces.append(piece);
                const QString target = pieces.isEmpty() ? QString() : pieces.first();
                const QString label = pieces.isEmpty() ? QString() : pieces.last();
                // Taken before the label is appended, and counted in the styled text, not in the
                // source, because the marks are left out and the two positions drift apart.
                const int start = int(result.text.text.size());
                result.text.append(label, attributes(false, false, palette.preview().link));
                // An empty "[[]]" still adds a link, but with length 0, so linkRectsIn() gives it
                // no rectangle.
                result.links.append({ target, start, int(label.size()) });
                at = close + 2;
                continue;
            }
        }
        // Has to be tested before the single asterisk, which would otherwise read "**b**" as an
        // italic "*b" followed by a stray asterisk.
        if (isPrefixAt(text, at, QLatin1String("**"))) {
            const qsizetype close = text.indexOf(QLatin1String("**"), at + 2);
            if (close >= 0) {
                result.text.append(text.mid(at + 2, close - at - 2), attributes(true, false, palette.ink));
                at = close + 2;
                continue;
            }
        }
        if (text.at(at) == u'*') {
            // Searching from two places on asks for at least one character between the marks, so a
            // bare "**" does not become an empty italic span.
            const qsizetype close = text.indexOf(u'*', at + 2);
            if (close >= 0) {
                result.text.append(text.mid(at + 1, close - at - 1), attributes(false, true, palette.ink));
                at = close + 1;
                continue;
            }
        }
        // The first character is taken without a test. It may be a mark that opened nothing, and
        // taking it ensures that the loop moves on. In "a [b" the runs are "a " and "[b".
        qsizetype next = at + 1;
        while (next < end && text.at(next) != u'[' && text.at(next) != u'*')
            ++next;
        result.text.append(text.mid(at, next - at), attributes(false, false, palette.ink));
        at = next;
    }
    return result;
}

namespace {

// The link rectangles of a laid-out text set in the rectangle: lines whose bottom lies below the
// rectangle are not shown and give none.
QList<QHCanvasCardLayout::LinkTarget> linkRectsIn(
    const QList<QHCanvasCardRenderer::StyledText::Link> &links, const QTextLayout &layout, const QRectF &rect)
{
    QList<Layout::LinkTarget> rects;
    for (const QHCanvasCardRenderer::StyledText::Link &link : links) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // The small allowance keeps a last line that fits exactly from being dropped through
            // rounding.
            if (line.y() + line.height() > std::max(rect.height(), 1.0) + 0.001)
                continue;
            // Cuts the link to the characters on this line: a link over 10 to 20 gives 10 to 15 on
            // a line that ends at 15, and 15 to 20 on the next.
            const int from = std::max(link.start, line.textStart());
            const int to = std::min(link.start + link.length, line.textStart() + line.textLength());
            if (to <= from)
                continue;
            // In right-to-left text the end can lie left of the start, hence the smaller x and the
            // absolute width below.
            const qreal x0 = line.cursorToX(from);
            const qreal x1 = line.cursorToX(to);
            rects.append({ link.target,
                QRectF(rect.x() + std::min(x0, x1), rect.y() + line.y(), std::abs(x1 - x0), line.ascent() + line.descent()) });
        }
    }
    return rects;
}

// A styled text set at a width: its laid-out lines and height, rounded up.
struct SetText {
    // Kept after measuring so that link rectangles come from the same lines as the height, without
    // setting the text twice.
    QTextLayout layout;
    qreal height = 0;
    SetText(const QHCanvasText &text, qreal width)
    {
        // Leaves the layout without lines and the height at 0, so an empty text gives no link
        // rectangles either.
        if (text.text.isEmpty())
            return;
        text.layOut(layout, std::max(width, 1.0), std::nullopt, false);
        // The tiny subtraction keeps a height such as 40.0000000001 at 40; without it, rounding up
        // would make it 41.
        height = std::ceil(text.layoutHeight(layout) - 1e-9);
    }
};

} // namespace

QList<QHCanvasCardLayout::LinkTarget> QHCanvasCardRenderer::linkRects(
    const QList<StyledText::Link> &links, const QHCanvasText &text, const QRectF &rect)
{
    // Setting the text is the costly part, so it is skipped when there is nothing to find.
    if (links.isEmpty())
        return {};
    QTextLayout layout;
    // Sets the text afresh within the rectangle, for callers that have kept no lines from
    // measuring.
    text.layOut(layout, rect.width(), std::max(rect.height(), 1.0), false);
    return linkRectsIn(links, layout, rect);
}

QHCanvasCardLayout QHCanvasCardRenderer::shapeCardLayout(
    const QHCanvasNode &node, QHCanvasShape shape, const std::optional<QColor> &tint, const QHCanvasPalette &palette)
{
    // The part of the outline meant for text, which can be smaller than the node's frame.
    const QRectF area = QHCanvasGeometry::textArea(shape, QRectF(0, 0, node.width, node.height));
    StyledText styled = styledText(laidOutText(node.text.value_or(QString())), palette, true, node.textSize());
    const SetText set(styled.text, area.width());
    // Text taller than the area is held to the area's height and so starts at its top. Shorter
    // text is centred: 60 high in an area of 100, it starts 20 down.
    const qreal h = std::min(set.height, area.height());
    const QRectF rect(area.x(), area.center().y() - h / 2, area.width(), h);
    Layout layout;
    // The card keeps the node's size however long the text is, unlike a plain text card, which
    // takes its height from the text.
    layout.size = QSizeF(node.width, node.height);
    if (!styled.links.isEmpty())
        layout.linkTargets = linkRectsIn(styled.links, set.layout, rect);
    // The styled text is moved out here, so it must not be read after this line.
    layout.elements.append(Layout::Text { std::make_shared<const QHCanvasText>(std::move(styled.text)), rect });
    layout.background = tint ? QHCanvasPalette::mix(*tint, 0.15, palette.paper) : palette.paper;
    layout.border = tint ? QHCanvasPalette::mix(*tint, 0.6, palette.line) : palette.muted;
    layout.borderWidth = 1;
    layout.shape = shape;
    layout.cornerRadius = 0;
    layout.hasShadow = false;
    return layout;
}

QHCanvasCardLayout QHCanvasCardRenderer::attachmentCardLayout(const QHCanvasNode &node, const QColor &fill,
    const QColor &border, const std::optional<QColor> &tint, const QHCanvasPalette &palette,
    const std::shared_ptr<QHCanvasPictureSource> &pictures)
{
    const QHCanvasPreviewColors &preview = palette.preview();
    const QString path = node.file.value_or(QString());
    const QString name = lastComponent(path);
    const qreal width = node.width;
    const qreal height = node.height;
    // The margin of 5 leaves room for the border, which is 3 wide on a tinted card.
    const QRectF inner = QRectF(0, 0, width, height).adjusted(5, 5, -5, -5);
    Layout layout;
    layout.size = QSizeF(width, height);
    QRectF area = inner;
    if (extensionOf(path) == QLatin1String("pdf")) {
        const QHCanvasTextRef caption = plainText(name, systemFont(13), tint ? preview.text : preview.muted, 0);
        const qreal c = heightOf(*caption, inner.width() - 6);
        // The caption's height and a gap of 6 come off the picture's area: on a card 225 high with
        // a caption of 16, that is 215 - 16 - 6 = 193. On very low cards the area stays at 20.
        area.setHeight(std::max(inner.height() - c - 6, 20.0));
        // The band behind the caption goes into the list ahead of it. Its height makes it end 3
        // above the card's bottom, the same gap as at the sides.
        if (tint)
            layout.elements.append(Layout::Box { QRectF(3, area.bottom() + 1, width - 6, height - area.bottom() - 4),
                QHCanvasPalette::mix(*tint, 0.35, palette.paper), std::nullopt, 4 });
        layout.elements.append(Layout::Text { caption, QRectF(area.left() + 3, area.bottom() + 4, area.width() - 6, c) });
    }
    // Without a usable size there is no aspect to fit, so the file's name stands in a dashed box
    // over the whole area.
    if (const auto size = knownSize(pictures, path)) {
        layout.elements.append(Layout::Picture { path, fitted(*size, area), preview.faint });
    } else {
        layout.elements.append(Layout::DashedBox { area.adjusted(0.5, 0.5, -0.5, -0.5), preview.muted, 6 });
        const QHCanvasTextRef label = plainText(name, systemFont(13, false, true), preview.muted, 0);
        const qreal labelWidth = std::max(area.width() - 20, 20.0);
        const qreal labelHeight = heightOf(*label, labelWidth);
        layout.elements.append(
            Layout::Text { label, QRectF(area.left() + 10, area.center().y() - labelHeight / 2, labelWidth, labelHeight) });
        // Without a source no picture can arrive, so none is awaited.
        if (pictures)
            layout.elements.append(Layout::AwaitedPicture { path, area, area.width() });
    }
    roundCard(layout, fill, tint ? *tint : border, tint ? 3 : 1);
    layout.pictures = pictures;
    layout.darkPictures = palette.isDark;
    // Recorded for a shown picture as well as for an awaited one.
    if (pictures)
        layout.pictureReferences.insert(path);
    return layout;
}

QHCanvasCardLayout QHCanvasCardRenderer::linkCardLayout(const QHCanvasNode &node, const QColor &fill,
    const QColor &border, const QHCanvasPalette &palette, const std::optional<QHLinkPreview> &linkPreview,
    const std::shared_ptr<QHCanvasPictureSource> &pictures)
{
    const QHCanvasPreviewColors &preview = palette.preview();
    const QString address = node.url.value_or(QString());
    const bool isVideo = QHWebAddress::youTubeVideoID(address).has_value();
    const QString site = isVideo ? QStringLiteral("YouTube") : QHWebAddress::site(address);
    // With a title from the preview, the card shows the title over the site; without one, the site
    // moves up and the full address goes below it.
    const bool hasTitle = linkPreview && linkPreview->title;
    const QString title = hasTitle ? *linkPreview->title : site;
    const QString subtitle = hasTitle ? site : address;
    const qreal width = node.width;
    const qreal height = node.height;
    Layout layout;
    layout.size = QSizeF(width, height);
    qreal y0 = 11;
    if (linkPreview && linkPreview->imagePath) {
        const QString path = *linkPreview->imagePath;
        // Recorded even when there is no picture source, unlike on an attachment card.
        layout.pictureReferences.insert(path);
        const qreal aw = width - 10;
        // On a card 300 by 200 the area is 290 wide and the smaller of 174 and 112 high, which
        // leaves room below for the two texts.
        const QRectF area(5, 5, aw, std::min(0.6 * aw, 0.56 * height));
        if (const auto size = knownSize(pictures, path)) {
            const QRectF picture = fitted(*size, area);
            layout.elements.append(Layout::Picture { path, picture, preview.faint });
            if (isVideo) {
                // Half the picture's height, but at most 44, so the mark stays inside a low
                // picture.
                const qreal side = std::min(picture.height() / 2, 44.0);
                layout.elements.append(
                    Layout::PlayMark { QRectF(picture.center().x() - side / 2, picture.center().y() - side / 2, side, side) });
            }
        } else {
            layout.elements.append(Layout::Box { area, preview.faint, std::nullopt, 6 });
            if (pictures)
                layout.elements.append(Layout::AwaitedPicture { path, area, area.width() });
        }
        // Measured from the area and not from the fitted picture, so the texts stay where they are
        // once the picture's size is known.
        y0 = area.bottom() + 8;
    }
    const QHCanvasTextRef titleText = plainText(title, systemFont(16, true), preview.heading, 1);
    const QHCanvasTextRef subtitleText = plainText(subtitle, systemFont(13), preview.muted, 0);
    // The height left between y0 and a bottom margin of 11; at 0, both texts get no height.
    const qreal r = std::max(height - y0 - 11, 0.0);
    // The subtitle may take at most half the room, and the title gets the rest after a gap of 4.
    // With 40 left, a subtitle of 16 and a title of 42, the title is held to 20.
    const qreal s = std::min(r / 2, heightOf(*subtitleText, width - 26));
    const qreal t = std::min(std::max(r - s - 4, 0.0), heightOf(*titleText, width - 26));
    layout.elements.append(Layout::Text { titleText, QRectF(13, y0, width - 26, t) });
    layout.elements.append(Layout::Text { subtitleText, QRectF(13, y0 + t + 4, width - 26, s) });
    roundCard(layout, fill, border);
    layout.pictures = pictures;
    layout.darkPictures = palette.isDark;
    return layout;
}

QHCanvasCardLayout QHCanvasCardRenderer::boardCardLayout(const QHCanvasNode &node, const QColor &fill,
    const QColor &border, const QHCanvasPalette &palette, bool boardIsMissing, qreal width)
{
    const QHCanvasPreviewColors &preview = palette.preview();
    // A lower node is laid out 44 high, and the returned size says so; the node itself is not
    // changed.
    const qreal k = std::max(node.height, 44.0);
    // Only the last extension is removed: "Plan.v2.canvas" is shown as "Plan.v2".
    const QString name = QFileInfo(lastComponent(node.file.value_or(QString()))).completeBaseName();
    const QHCanvasTextRef title = plainText(name, systemFont(16, true), boardIsMissing ? preview.muted : preview.heading, 1);
    const QHCanvasTextRef subtitle = boardIsMissing
        ? plainText(QStringLiteral("This whiteboard isn't in the collection."), systemFont(13, false, true), preview.muted, 1)
        : plainText(QStringLiteral("Whiteboard"), systemFont(13), preview.muted, 1);
    // The 63 is the text's left edge at 50 plus a right margin of 13.
    const qreal tw = std::max(width - 63, 20.0);
    const qreal th = heightOf(*title, tw);
    const qreal sh = heightOf(*subtitle, tw);
    // Centres the two lines and the gap of 2 between them: on a card 100 high with lines of 20 and
    // 16, they start at 31. They start no higher than 11.
    const qreal y = std::max((k - th - sh - 2) / 2, 11.0);
    Layout layout;
    layout.size = QSizeF(width, k);
    layout.elements.append(Layout::BoardGlyph { QRectF(14, k / 2 - 12, 26, 24), boardIsMissing ? preview.muted : preview.link });
    layout.elements.append(Layout::Text { title, QRectF(50, y, tw, th) });
    layout.elements.append(Layout::Text { subtitle, QRectF(50, y + th + 2, tw, sh) });
    roundCard(layout, fill, border);
    return layout;
}

QHCanvasCardLayout QHCanvasCardRenderer::fallbackCardLayout(
    const QHCanvasNode &node, const QColor &fill, const QColor &border, const QHCanvasPalette &palette, qreal width)
{
    // Takes the first that is not empty: the web address, the file, then the node's type, so that
    // a node of an unknown type still says what it is.
    QString name;
    if (node.url && !node.url->isEmpty())
        name = lastComponent(*node.url);
    else if (node.file && !node.file->isEmpty())
        name = lastComponent(*node.file);
    else
        name = lastComponent(node.type);
    const QHCanvasTextRef title = plainText(name, systemFont(16, true), palette.ink, 1.5);
    const QHCanvasTextRef subtitle = plainText(node.kind() == QHCanvasNode::Kind::link ? QStringLiteral("Web link")
                                                                                        : QStringLiteral("Shown in a later version"),
        systemFont(13), palette.muted, 1.5);
    const qreal th = heightOf(*title, width - 26);
    const qreal sh = heightOf(*subtitle, width - 26);
    Layout layout;
    // The 25 is 11 above the title, 3 between the texts and 11 below. The card grows past the
    // node's height when the texts need it.
    layout.size = QSizeF(width, std::max(node.height, th + sh + 25));
    layout.elements.append(Layout::Text { title, QRectF(13, 11, width - 26, th) });
    layout.elements.append(Layout::Text { subtitle, QRectF(13, th + 14, width - 26, sh) });
    roundCard(layout, fill, border);
    return layout;
}

QSizeF QHCanvasCardRenderer::pictureSize(const QHInlineImage &image, const QSizeF &naturalSize, qreal maxWidth)
{
    // Without a natural size there is no ratio to work with, and dividing by the width below could
    // fail.
    if (naturalSize.width() <= 0 || naturalSize.height() <= 0)
        return { maxWidth, 120 };
    const qreal ratio = naturalSize.height() / naturalSize.width();
    // A requested width wins and is cut to the space there is. A requested height is then used
    // unchanged, even if the width was cut, so the picture's aspect may change.
    if (image.requestedWidth) {
        const qreal width = std::max(std::min(maxWidth, *image.requestedWidth), 1.0);
        return { width, image.requestedHeight ? *image.requestedHeight : ratio * width };
    }
    if (image.requestedHeight) {
        // Here the aspect is kept: an 800 by 400 picture asked to be 300 high would be 600 wide;
        // with 400 to spare it becomes 400 by 200.
        const qreal width = std::min(maxWidth, *image.requestedHeight / ratio);
        return { width, ratio * width };
    }
    qreal natural = naturalSize.width();
    // References with an audio extension are held to 48 wide, unless a size was requested.
    if (QHAttachmentTypes::audio().contains(extensionOf(image.reference)) && natural > 48)
        natural = 48;
    qreal width = std::max(std::min(maxWidth, natural), 1.0);
    qreal height = ratio * width;
    // The height limit applies only when no size was requested. A picture of 400 by 700 becomes
    // 160 by 280; the width must be scaled first, while the old height is still there to divide
    // by.
    if (height > 280) {
        width *= 280 / height;
        height = 280;
    }
    return { width, height };
}

QHCanvasCardLayout QHCanvasCardRenderer::layout(const QHCanvasNode &node, const QHCanvasCardInputs &inputs)
{
    const QHCanvasPalette &palette = inputs.palette;
    const std::optional<QColor> tint = QHCanvasPalette::tint(node.color);
    const QColor fill = tint ? QHCanvasPalette::mix(*tint, 0.15, palette.paper) : palette.paper;
    const QColor lineBorder = tint ? QHCanvasPalette::mix(*tint, 0.45, palette.line) : palette.line;
    // Differs from lineBorder only on cards without a tint; a tinted card gets the same border
    // either way.
    const QColor quietBorder = tint ? lineBorder : QHCanvasPalette::mix(palette.muted, 0.2, palette.paper);

    // Must come before the switch: a task list is a "text" node, and would otherwise be drawn as a
    // plain text card showing its description.
    if (node.isTaskList())
        return taskListCardLayout(node, inputs.taskList, palette, fill, quietBorder, inputs.taskTone);
    // Also ahead of the switch, so a node with a drawn shape does not reach the layout for its
    // kind.
    if (const auto shape = node.drawnShape())
        return shapeCardLayout(node, *shape, tint, palette);
    // A node whose kind is not known is treated as a group and so gets the fallback card.
    switch (node.kind().value_or(QHCanvasNode::Kind::group)) {
    case QHCanvasNode::Kind::text:
        // Leaves the switch for the plain text layout below it; all the other cases return.
        break;
    case QHCanvasNode::Kind::file:
        if (node.isNoteCard())
            return noteCardLayout(node, fill, quietBorder, palette, inputs);
        if (node.isBoardCard())
            return boardCardLayout(node, fill, quietBorder, palette, inputs.boardIsMissing, node.width);
        if (node.isAttachmentCard())
            return attachmentCardLayout(node, fill, quietBorder, tint, palette, inputs.pictures);
        return fallbackCardLayout(node, fill, lineBorder, palette, node.width);
    case QHCanvasNode::Kind::link:
        return linkCardLayout(node, fill, quietBorder, palette, inputs.linkPreview, inputs.pictures);
    case QHCanvasNode::Kind::group:
        return fallbackCardLayout(node, fill, lineBorder, palette, node.width);
    }

    // A plain text card.
    const qreal width = node.width;
    StyledText styled = styledText(laidOutText(node.text.value_or(QString())), palette, false, node.textSize());
    const SetText set(styled.text, width - 26);
    const qreal h = set.height;
    // The node's own height plays no part: text 60 high gives a card of 82, with 11 above and
    // below. Shorter text is centred in the minimum height.
    const qreal cardHeight = std::max(h + 22, minimumTextHeight);
    const QRectF rect(13, (cardHeight - h) / 2, width - 26, h);
    Layout layout;
    layout.size = QSizeF(width, cardHeight);
    if (!styled.links.isEmpty())
        layout.linkTargets = linkRectsIn(styled.links, set.layout, rect);
    layout.elements.append(Layout::Text { std::make_shared<const QHCanvasText>(std::move(styled.text)), rect });
    roundCard(layout, fill, lineBorder);
    return layout;
}

qreal QHCanvasCardRenderer::newNoteHeight(const QHCanvasNode &node, const QHCanvasCardInputs &inputs)
{
    QHCanvasNode copy = node;
    // Far taller than a card would normally be, so that the node's present height does not hold
    // back the measuring.
    copy.height = 100000;
    QHCanvasCardInputs measuring = inputs;
    // Inputs that should not affect the measured height are cleared in the copy; the palette and
    // the other inputs stay as given.
    measuring.boardIsMissing = false;
    measuring.linkPreview.reset();
    measuring.band.reset();
    measuring.reach = 0;
    // The same height pictureSize() gives a picture without a natural size.
    measuring.unknownPictureHeight = 120;
    measuring.taskList.reset();
    measuring.taskTone = {};
    // The plain text, shape, attachment, link, board and fallback layouts leave contentHeight at
    // 0, so for those nodes the result falls to the lower bound; only a layout that measures its
    // content gives more.
    return std::clamp(layout(copy, measuring).contentHeight, minimumNoteHeight, defaultNoteHeight);
}
