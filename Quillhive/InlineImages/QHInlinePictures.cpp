/*
 * Gives the layout the pictures that stand below a paragraph: their height, their painting, the
 * picture at a point and the paragraphs that show a reference. The layout calls in through hooks;
 * each answer starts from the paragraph's text, parsed once and cached, and leaves out document
 * links whose file is not present. Positions are worked out anew from the last line of text
 * instead of being stored. Nothing here waits for a file: what the store lacks is requested, a
 * placeholder stands in, and the store's announcement brings the next round.
 */
#include "Quillhive/InlineImages/QHInlinePictures.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Rendering/QHRemoteImageFetch.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/InlineImages/QHInlineImageStore.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Paragraphs with the same text and modes share one cache entry. With the modes a.pdf=inline and
// b.pdf=thumbnail the key is the text, U+0001, a.pdf=inline, U+0002, b.pdf=thumbnail; the sorted
// keys make equal maps give equal strings.
QString paragraphKey(const QString &text, const QMap<QString, QString> &modes)
{
    if (modes.isEmpty())
        return text;
    QStringList parts;
    // QMap keeps its keys in ascending order.
    for (auto it = modes.constBegin(); it != modes.constEnd(); ++it)
        parts.append(it.key() + u'=' + it.value());
    return text + QChar(0x0001) + parts.join(QChar(0x0002));
}

bool isPresent(const QString &reference)
{
    return QHInlineImageStore::attachmentPresence().answer(reference, QHInlineImageStore::resolveContext()).isPresent();
}

// Asks for what is known to be missing, not for the opposite of present, so that a file without a
// settled answer can still get the loading placeholder.
bool isFailedOrMissing(const QString &reference)
{
    return QHInlineImageStore::shared().hasFailed(reference)
        || QHInlineImageStore::attachmentPresence().isKnownMissing(reference);
}

// The first paragraph whose range ends after the location.
qsizetype firstParagraphAfter(const QHParagraphList &paragraphs, qsizetype location)
{
    // A binary search, which needs the ranges in ascending order. For ranges ending at 10, 20 and
    // 30, location 10 gives index 1, because an end is exclusive, and location 30 gives 3, one
    // past the last paragraph.
    qsizetype low = 0;
    qsizetype high = paragraphs.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (paragraphs.rangeAt(mid).end() <= location)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace

QHInlinePictures::QHInlinePictures(macOSLayoutManager &layout, QObject *parent)
    : QObject(parent)
    , m_layout(layout)
{
    // The hooks hold a plain pointer to this object, so the layout may call them only while it
    // lives.
    macOSLayoutManager::InlinePictureHooks hooks;
    hooks.height = [this](qsizetype paragraph, qreal width) { return inlineImageHeight(paragraph, width); };
    hooks.draw = [this](QPainter &painter, QHRange characters) { drawInlineImages(painter, characters); };
    hooks.paragraphsShowing
        = [this](const QSet<QString> &references, bool shownOnly) { return paragraphsShowing(references, shownOnly); };
    m_layout.setInlinePictureHooks(std::move(hooks));
}

QList<QHInlineImage> QHInlinePictures::inlineImages(qsizetype paragraph)
{
    const auto source = m_layout.dataSource();
    if (!m_layout.inlineImagesEnabled() || !source || paragraph < 0 || paragraph >= source->paragraphs().size())
        return {};
    const Paragraph &p = source->paragraphs().at(paragraph);
    // The search for a bracket spares most plain paragraphs the key and the parser.
    if (p.inCodeBlock || p.inTable || !p.text || !p.text->contains(u'['))
        return {};
    const QString key = paragraphKey(*p.text, source->attachmentModes(paragraph));
    auto it = m_cache.constFind(key);
    // The list is a copy, so emptying the cache below affects neither the result nor the records
    // made from it.
    QList<QHInlineImage> images = it != m_cache.constEnd() ? *it : parsedImages(paragraph, *p.text);
    if (it == m_cache.constEnd()) {
        m_cache.insert(key, images);
        if (m_cache.size() > cacheLimit) {
            m_cache.clear();
            m_seenIn.clear();
        }
    }
    // Recorded on a cache hit too, since the same text may stand in several paragraphs and each
    // has to be found by paragraphsShowing.
    for (const QHInlineImage &image : std::as_const(images))
        m_seenIn[image.reference].insert(paragraph);
    return images;
}

QList<QHInlineImage> QHInlinePictures::parsedImages(qsizetype paragraph, const QString &text)
{
    const auto source = m_layout.dataSource();
    const QMap<QString, QString> modes = source->attachmentModes(paragraph);
    const std::optional<QUrl> package = source->bikedPackageURL();
    QList<QHInlineImage> images;
    for (const QHInlineImageParser::Match &match : QHInlineImageParser::parseAll(text)) {
        QHInlineImage image = match.image;
        if (image.isHidden)
            continue;
        // A size written in the reference wins over the outline's mode; with one side given, the
        // mode is ignored. The modes are looked up by the reference as written, so this has to
        // come before the resolver replaces it.
        if (!image.requestedWidth && !image.requestedHeight) {
            const QString mode = modes.value(image.reference);
            if (mode == u"inline")
                image.requestedWidth = inlineModeWidth;
            else if (mode == u"thumbnail")
                image.requestedWidth = thumbnailModeWidth;
        }
        if (package && m_assetResolver) {
            if (const std::optional<QString> asset = m_assetResolver(image.reference, *package))
                image.reference = *asset;
        }
        // Tested after the resolver, so the reference that will really be loaded decides.
        if (!m_layout.externalImagesEnabled() && QHRemoteImageFetch::isRemote(image.reference))
            continue;
        images.append(image);
    }
    return images;
}

// A picture whose file is absent stays in the list, but a document link then shows nothing. The
// cached list keeps the link, so it appears once its file is present.
QList<QHInlineImage> QHInlinePictures::visibleInlineImages(qsizetype paragraph)
{
    QList<QHInlineImage> images = inlineImages(paragraph);
    images.removeIf([](const QHInlineImage &image) { return image.isDocumentLink && !isPresent(image.reference); });
    return images;
}

// Without pictures or width the answer is none, not zero. Each counted picture adds its height and
// one gap, the gap above it: fitted heights of 100 and 50 make 150 plus two gaps. Only natural
// sizes are requested here; bitmaps wait until something is drawn.
std::optional<qreal> QHInlinePictures::inlineImageHeight(qsizetype paragraph, qreal availableWidth)
{
    const QList<QHInlineImage> images = visibleInlineImages(paragraph);
    if (images.isEmpty() || availableWidth <= 0)
        return std::nullopt;
    QHInlineImageStore &store = QHInlineImageStore::shared();
    qreal total = 0;
    for (const QHInlineImage &image : images) {
        if (isFailedOrMissing(image.reference))
            continue;
        qreal height = QHInlineImageLayoutRules::placeholderHeight;
        if (const std::optional<QSizeF> intrinsic = store.intrinsicSize(image.reference))
            height = QHInlineImageLayoutRules::fittedSize(*intrinsic, image, availableWidth).height();
        else
            store.requestLoad(image.reference, {}, true);
        total += height + QHInlineImageLayoutRules::stackGap;
    }
    return total > 0 ? std::optional<qreal>(total) : std::nullopt;
}

// The paragraph has to be a valid index, as the range is read without a check.
std::optional<QHInlinePictures::Stack> QHInlinePictures::stackOf(qsizetype paragraph)
{
    const auto source = m_layout.dataSource();
    if (!source)
        return std::nullopt;
    const QHRange range = source->paragraphs().rangeAt(paragraph);
    // An empty range has no last character, and one that reaches past the stored text has no line
    // to hang the pictures from.
    if (range.length <= 0 || range.end() > m_layout.textStorageLength())
        return std::nullopt;
    QList<QHInlineImage> images = visibleInlineImages(paragraph);
    if (images.isEmpty())
        return std::nullopt;
    // The end is exclusive: a range of 5 characters from 10 ends at 15, and its last line is the
    // one holding character 14.
    const macOSLayoutManager::LineFragment line = m_layout.lineFragment(range.end() - 1);
    if (line.rect.width() <= 0)
        return std::nullopt;
    Stack stack;
    stack.images = std::move(images);
    // The padding lines the pictures up with the start of the text.
    stack.x = line.rect.left() + m_layout.textContainer().lineFragmentPadding();
    qreal extra = 0;
    if (const auto texts = m_layout.trailingClusterTexts(paragraph, line.rect.width())) {
        const QSizeF cluster = macOSLayoutManager::trailingClusterSize(*texts);
        // The cluster does not fit at the end of the line: it wraps below it, above the pictures.
        if (cluster.width() > 0 && line.usedRect.right() + 6 + cluster.width() > line.rect.right() + 9)
            extra = cluster.height() + 1;
    }
    stack.y = line.usedRect.bottom() + extra + QHInlineImageLayoutRules::stackGap;
    stack.placeholderWidth = std::min(line.rect.width(), placeholderMaxWidth);
    stack.availableWidth = line.rect.width();
    return stack;
}

void QHInlinePictures::drawInlineImages(QPainter &painter, QHRange characters)
{
    const auto source = m_layout.dataSource();
    if (!m_layout.inlineImagesEnabled() || !source)
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    QHInlineImageStore &store = QHInlineImageStore::shared();
    const QColor light = QHTheme::shared().lightText();
    // Moves y past the placeholder it paints, so callers must not advance it again.
    const auto loadingPlaceholder = [&](const Stack &stack, qreal &y) {
        QPainterPath path;
        path.addRoundedRect(
            QRectF(stack.x, y, stack.placeholderWidth, QHInlineImageLayoutRules::placeholderHeight).toAlignedRect(), 4,
            4);
        QColor fill = light;
        fill.setAlphaF(0.08f);
        painter.fillPath(path, fill);
        y += QHInlineImageLayoutRules::placeholderHeight + QHInlineImageLayoutRules::stackGap;
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Covers the paragraphs that overlap the characters, even in part: a redraw of a few
    // characters draws the whole stack of their paragraph.
    for (qsizetype i = firstParagraphAfter(paragraphs, characters.location);
         i < paragraphs.size() && paragraphs.rangeAt(i).location < characters.end(); ++i) {
        const std::optional<Stack> stack = stackOf(i);
        if (!stack)
            continue;
        qreal y = stack->y;
        for (const QHInlineImage &image : stack->images) {
            if (isFailedOrMissing(image.reference)) {
                // Moving the edges in by half a unit centres the one-unit pen between whole
                // coordinates, so the outline is not smeared over two rows.
                const QRectF box
                    = QRectF(QRectF(stack->x, y, stack->placeholderWidth, missingOutlineHeight).toAlignedRect())
                          .adjusted(0.5, 0.5, -0.5, -0.5);
                QColor stroke = light;
                stroke.setAlphaF(0.25f);
                QPen pen(stroke, 1);
                pen.setDashPattern({ 4, 3 });
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(box, 4, 4);
                y += missingOutlineHeight + QHInlineImageLayoutRules::stackGap;
                continue;
            }
            const std::optional<QSizeF> intrinsic = store.intrinsicSize(image.reference);
            if (!intrinsic) {
                store.requestLoad(image.reference, {}, true);
                loadingPlaceholder(*stack, y);
                continue;
            }
            // The fitted size is part of the bitmap's key, so it has to come from the same width
            // here, in the request and in the hit test, or the lookup misses.
            const QSizeF fitted = QHInlineImageLayoutRules::fittedSize(*intrinsic, image, stack->availableWidth);
            if (const std::optional<QHInlineImageStore::Entry> entry = store.bitmap(image.reference, fitted)) {
                const QRect target = QRectF(QPointF(stack->x, y), entry->displaySize).toAlignedRect();
                painter.drawImage(target, entry->image);
                y += entry->displaySize.height() + QHInlineImageLayoutRules::stackGap;
            } else {
                // Reached on the first drawing and again whenever the cache has evicted the bitmap
                // or the width has changed.
                store.requestLoad(image.reference, fitted, false);
                loadingPlaceholder(*stack, y);
            }
        }
    }
    painter.restore();
}

// Walks the stacks from the first paragraph and returns the first frame that holds the point; the
// gaps between pictures belong to none. The reference in the hit is the resolved one, which may
// differ from the text.
std::optional<QHInlinePictures::Hit> QHInlinePictures::inlineImage(QPointF point)
{
    const auto source = m_layout.dataSource();
    if (!m_layout.inlineImagesEnabled() || !source)
        return std::nullopt;
    const qsizetype count = source->paragraphs().size();
    QHInlineImageStore &store = QHInlineImageStore::shared();
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<Stack> stack = stackOf(i);
        if (!stack)
            continue;
        qreal y = stack->y;
        for (const QHInlineImage &image : stack->images) {
            // The placeholder's frame counts until a bitmap is cached, so a picture still loading
            // can be hit too.
            QRectF frame(stack->x, y, stack->placeholderWidth, QHInlineImageLayoutRules::placeholderHeight);
            if (const std::optional<QSizeF> intrinsic = store.intrinsicSize(image.reference)) {
                const QSizeF fitted = QHInlineImageLayoutRules::fittedSize(*intrinsic, image, stack->availableWidth);
                if (const auto entry = store.bitmap(image.reference, fitted))
                    frame = QRectF(QPointF(stack->x, y), entry->displaySize);
                else
                    store.requestLoad(image.reference, fitted, false);
            } else {
                store.requestLoad(image.reference, {}, true);
            }
            if (frame.contains(point))
                return Hit { image, frame, i };
            y += frame.height() + QHInlineImageLayoutRules::stackGap;
        }
    }
    return std::nullopt;
}

QList<qsizetype> QHInlinePictures::paragraphsShowing(const QSet<QString> &references, bool shownOnly)
{
    const auto source = m_layout.dataSource();
    if (!source)
        return {};
    const qsizetype count = source->paragraphs().size();
    const auto shows = [&](qsizetype i) {
        const QList<QHInlineImage> images = shownOnly ? visibleInlineImages(i) : inlineImages(i);
        return std::any_of(images.cbegin(), images.cend(),
            [&](const QHInlineImage &image) { return references.contains(image.reference); });
    };
    // The paragraphs the references were last seen in, checked; a paragraph that moved or changed
    // since sends the question through every paragraph once.
    QSet<qsizetype> candidates;
    // Gathered into a set of their own, because the checks below go through inlineImages, which
    // writes to m_seenIn.
    for (const QString &reference : references)
        candidates.unite(m_seenIn.value(reference));
    QList<qsizetype> found;
    bool stale = false;
    for (const qsizetype i : std::as_const(candidates)) {
        // The index is tested first, as paragraphs may have been removed since. With 2 and 5 on
        // record and a paragraph inserted at the top, 2 no longer shows the picture, and the full
        // walk finds 3 and 6.
        if (i < count && shows(i))
            found.append(i);
        else
            stale = true;
    }
    if (stale) {
        // The old records go before the walk, which fills them again through inlineImages; removed
        // afterwards, the fresh ones would be lost.
        for (const QString &reference : references)
            m_seenIn.remove(reference);
        // Candidates already confirmed would otherwise be listed twice.
        found.clear();
        for (qsizetype i = 0; i < count; ++i)
            if (shows(i))
                found.append(i);
    }
    // Needed for the candidates, which come out of the set in no fixed order.
    std::sort(found.begin(), found.end());
    return found;
}
