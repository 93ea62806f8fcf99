// The layout's state: settings, observers, invalidation and how edits of the storage reach the
// paragraphs.

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerPrivate.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QTimer>


size_t qHash(const macOSLayoutManager::ReadableAlphaKey &key, size_t seed) noexcept
{
    // Negative and positive zero compare equal, so both are hashed as 0.0: equal keys must have
    // equal hashes.
    const auto part = [](double v) { return v == 0 ? 0.0 : v; };
    return qHashMulti(seed, part(key.foreground.red), part(key.foreground.green), part(key.foreground.blue),
        part(key.background.red), part(key.background.green), part(key.background.blue));
}

macOSLayoutManager::macOSLayoutManager(QObject *parent)
    : QObject(parent)
{
    readDrawingDefaults();
    rebuildBlocks();
    installObservers();
    m_neatTableSlices = new QTimer(this);
    // With an interval of 0 the timer fires when the event loop has handled its pending events, so
    // measuring a table leaves room for input and painting. Each start gives one slice.
    m_neatTableSlices->setSingleShot(true);
    m_neatTableSlices->setInterval(0);
    connect(m_neatTableSlices, &QTimer::timeout, this, &macOSLayoutManager::measureNeatTableSlice);
}

macOSLayoutManager::~macOSLayoutManager() = default;

// ---- Settings and observers ----

void macOSLayoutManager::readDrawingDefaults()
{
    // This runs at construction and again after any change of the defaults, related or not. The
    // image flags and the font therefore go through setters that return early when their value is
    // the same, which spares the note a new layout.
    const QHUserDefaults &d = QHUserDefaults::standard();
    m_drawTaskHelper = d.boolForKey(QStringLiteral("taskHelper"));
    setImageFlag(m_inlineImagesEnabled, d.boolForKey(QStringLiteral("showInlineImages")));
    setImageFlag(m_externalImagesEnabled, d.boolForKey(QStringLiteral("showExternalImages")));
    m_drawParagraphDragButtons = d.boolForKey(QStringLiteral("paragraphDragButtons"));
    m_drawTaskCommentIndicator = d.boolForKey(QStringLiteral("showTaskCommentIndicator"));
    const QString fold = QStringLiteral("showFoldIndicator");
    // An unset key counts as on; only a stored value can turn the indicator off.
    m_drawFoldIndicator = !d.object(fold) ? true : d.boolForKey(fold);
    const QString guides = QStringLiteral("showIndentGuides");
    m_drawIndentGuides = !d.object(guides) ? true : d.boolForKey(guides);
    // Text without a font of its own (an empty last line) takes the editor's font.
    setDefaultFont(editorFont(baseSystemSize()));
}

void macOSLayoutManager::setImageFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    // Stored before the invalidation, because its signals may make a view ask for the layout at
    // once. The empty list passed below means the whole note.
    flag = value;
    // Hidden picture markers change which characters take room.
    invalidateParagraphs({});
}

void macOSLayoutManager::installObservers()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    using D = QHNotificationCenter::Delivery;
    // Passing this as the context ends the connection when the layout is destroyed, so the lambda
    // cannot run on a dead object.
    connect(&QHUserDefaults::standard(), &QHUserDefaults::changed, this, [this] { readDrawingDefaults(); });
    center.addObserver(qhThemeChanged, this, D::mainThread, [this](const QHNotification &) {
        // The cached opacities and the comment image were made for the old colours. The laid-out
        // lines are kept; the text is only drawn again.
        m_readableAlphaCache.clear();
        m_taskCommentImage = QImage();
        invalidateDisplayForWholeText();
    });
    // A notice without the expected entry gives an invalid QVariant, which applyReferenceRule
    // ignores.
    center.addObserver(QStringLiteral("qhInlineImageDidLoad"), this, D::mainThread,
        [this](const QHNotification &n) { applyReferenceRule(n.userInfo.value(QStringLiteral("reference"))); });
    center.addObserver(QStringLiteral("qhAttachmentPresenceDidChange"), this, D::mainThread,
        [this](const QHNotification &n) { applyReferenceRule(n.userInfo.value(QStringLiteral("references"))); });
    center.addObserver(QStringLiteral("com.quillhive.bikeBadgeVisibilityChanged"), this, D::mainThread,
        [this](const QHNotification &) {
            // Unlike a theme change, this lays the whole text out again, not just its drawing.
            if (m_storage)
                invalidateGlyphs({ 0, m_storage->length() });
        });
}

void macOSLayoutManager::applyReferenceRule(const QVariant &value)
{
    // Only a well-formed notice while pictures are on is considered at all.
    if (!m_inlineImagesEnabled || !dataSource() || !value.isValid() || !m_pictures.paragraphsShowing)
        return;
    QSet<QString> references;
    bool shownOnly = false;
    // The value's type selects the rule: a single string looks up its paragraphs with shownOnly
    // set, a list with it off, and any other type is ignored. The set also removes duplicates from
    // a list.
    if (value.typeId() == QMetaType::QString) {
        references.insert(value.toString());
        shownOnly = true;
    } else if (value.typeId() == QMetaType::QStringList) {
        const QStringList list = value.toStringList();
        references = QSet<QString>(list.cbegin(), list.cend());
    } else {
        return;
    }
    // An empty result must stop here, because invalidateParagraphs reads an empty list as a
    // request for the whole note.
    const QList<qsizetype> indices = m_pictures.paragraphsShowing(references, shownOnly);
    if (!indices.isEmpty())
        invalidateParagraphs(indices);
}

std::optional<QHRange> macOSLayoutManager::selectedRangeOnMainActor() const
{
    if (!m_selectedRange)
        return std::nullopt;
    return m_selectedRange();
}

void macOSLayoutManager::setDataSource(std::weak_ptr<macOSLayoutManagerDataSource> dataSource)
{
    // Held weakly, so the layout does not keep its source alive; users of dataSource() must check
    // for null. The checkpoints and laid-out paragraphs are dropped so that nothing computed with
    // the previous source remains.
    m_dataSource = std::move(dataSource);
    m_checkpoints.clear();
    dropLayout(0, qsizetype(m_blocks.size()) - 1);
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setTextStorage(QHTextStorage *storage)
{
    if (m_storage == storage)
        return;
    // The layout leaves the old storage first, so it is told of edits in one storage only. A null
    // storage is accepted and just detaches it.
    if (m_storage)
        m_storage->removeLayout(this);
    m_storage = storage;
    if (m_storage)
        m_storage->addLayout(this);
    // Pending table measurements belong to the old text. The blocks are rebuilt before the
    // signals, so receivers that ask for heights get those of the new storage.
    m_pendingNeatTables.clear();
    rebuildBlocks();
    emit layoutChanged();
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setContainerWidth(qreal width)
{
    if (m_container.size().width() == width)
        return;
    m_container.setSize({ width, m_container.size().height() });
    // Any line may break elsewhere at another width, so every paragraph loses its layout.
    dropLayout(0, qsizetype(m_blocks.size()) - 1);
    emit layoutChanged();
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setOwnTextContainerInsets(QSizeF insets)
{
    if (m_insets == insets)
        return;
    // The insets shift the text but leave the container's width alone, so the laid-out lines stay
    // valid and only the signals are needed.
    m_insets = insets;
    emit layoutChanged();
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setOwnTopAccessoryHeight(qreal height)
{
    if (m_topAccessoryHeight == height)
        return;
    m_topAccessoryHeight = height;
    emit layoutChanged();
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setDefaultFont(const QFont &font)
{
    if (m_defaultFont == font)
        return;
    m_defaultFont = font;
    // Reset before the paragraphs are dropped, so that no line height estimated with the old font
    // is used for them.
    m_estimateLineHeight = 0;
    dropLayout(0, qsizetype(m_blocks.size()) - 1);
    emit layoutChanged();
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setInlinePictureHooks(InlinePictureHooks hooks)
{
    m_pictures = std::move(hooks);
    invalidateParagraphs({});
}

void macOSLayoutManager::setFocusModeDimming(bool on)
{
    if (m_focusModeDimming == on)
        return;
    m_focusModeDimming = on;
    invalidateDisplayForWholeText();
}

namespace {

// The old and new range drawn again after a range changed; nothing when it did not.
template <typename Invalidate>
void redrawChangedRange(
    std::optional<QHRange> &field, std::optional<QHRange> range, qsizetype length, Invalidate invalidate)
{
    if (field == range)
        return;
    // The old range is copied before field is overwritten, and field is set before the redraw so
    // that drawing sees the new state. A range that no longer fits is skipped: after a deletion
    // down to 100 characters, an old range of 90 to 110 is not drawn.
    const std::optional<QHRange> old = field;
    field = range;
    for (const std::optional<QHRange> &r : { old, range })
        if (r && r->location >= 0 && r->end() <= length)
            invalidate(*r);
}

} // namespace

void macOSLayoutManager::setFocusedTextRange(std::optional<QHRange> range)
{
    redrawChangedRange(
        m_focusedTextRange, range, m_storage ? m_storage->length() : 0, [this](QHRange r) { invalidateDisplay(r); });
}

void macOSLayoutManager::setSelectedNeatTable(std::optional<QHRange> range)
{
    redrawChangedRange(
        m_selectedNeatTable, range, m_storage ? m_storage->length() : 0, [this](QHRange r) { invalidateDisplay(r); });
}

void macOSLayoutManager::setZenMode(bool on)
{
    if (m_zenMode == on)
        return;
    m_zenMode = on;
    // Badges and their room after the last lines come and go.
    invalidateParagraphs({});
}

void macOSLayoutManager::setHidesMarkdown(bool on)
{
    if (m_hidesMarkdown == on)
        return;
    m_hidesMarkdown = on;
    // Hiding or showing markers can change the line breaks of any paragraph, so the whole note is
    // laid out again, not merely redrawn.
    dropLayout(0, qsizetype(m_blocks.size()) - 1);
    emit layoutChanged();
    emitDisplayFrom(0, true);
}

void macOSLayoutManager::setHoveredParagraphIndex(std::optional<qsizetype> index)
{
    if (m_hoveredParagraphIndex == index)
        return;
    m_hoveredParagraphIndex = index;
    emit needsDisplay(QRectF());
}

void macOSLayoutManager::setHoverFadeProgress(qreal progress)
{
    if (m_hoverFadeProgress == progress)
        return;
    m_hoverFadeProgress = progress;
    emit needsDisplay(QRectF());
}

void macOSLayoutManager::setDragCollapsedRange(std::optional<QHRange> range)
{
    if (m_dragCollapsedRange == range)
        return;
    const qsizetype length = m_storage ? m_storage->length() : 0;
    // A missing range counts as starting at the end of the text, so the minimum picks the other
    // one. In 500 characters, going from no range to one at 200 lays out 200 to 500; everything
    // after the earlier start can move.
    const qsizetype oldStart = m_dragCollapsedRange ? m_dragCollapsedRange->location : length;
    const qsizetype newStart = range ? range->location : length;
    // Set before the invalidation, so paragraphs laid out in response already use the new range.
    m_dragCollapsedRange = range;
    const qsizetype from = std::max<qsizetype>(0, std::min(oldStart, newStart));
    if (from < length)
        invalidateGlyphs({ from, length - from });
}

void macOSLayoutManager::dropNeatTableOffsets(
    const QList<Paragraph> &paragraphs, const QList<FoldedSection> &foldedSections)
{
    if (m_neatTableOffsets.isEmpty())
        return;
    for (const Paragraph &p : paragraphs)
        if (p.childrenAreFolded)
            m_neatTableOffsets.remove(p.id);
    // Paragraphs held in a folded section lose their offsets too, even when their own children are
    // not folded.
    for (const FoldedSection &section : foldedSections)
        for (const Paragraph &p : section.paragraphs())
            m_neatTableOffsets.remove(p.id);
}

// ---- Colours ----

QColor macOSLayoutManager::focusDimmedColor(const QColor &color, qsizetype characterIndex)
{
    QColor result = color;
    // Without dimming the colour is returned fully opaque, whatever alpha it came with.
    if (!m_focusModeDimming) {
        result.setAlphaF(1);
        return result;
    }
    // Focused text keeps its colour with its own alpha, and so does a neat table while Markdown is
    // hidden. For all other text the alpha is replaced, not multiplied.
    if (m_focusedTextRange && m_focusedTextRange->contains(characterIndex))
        return color;
    if (m_hidesMarkdown && neatTableRows(characterIndex))
        return color;
    result.setAlphaF(float(tertiaryLabelAlpha()));
    return result;
}

qreal macOSLayoutManager::readableAlpha(const QColor &color)
{
    const QColor fg = color.toRgb();
    const QColor bg = QHTheme::shared().backgroundText().toRgb();
    if (!fg.isValid() || !bg.isValid())
        return 1.0;
    // The background is part of the key, so the same text colour on two backgrounds has two
    // entries.
    const ReadableAlphaKey key { { fg.redF(), fg.greenF(), fg.blueF() }, { bg.redF(), bg.greenF(), bg.blueF() } };
    if (const auto it = m_readableAlphaCache.constFind(key); it != m_readableAlphaCache.cend())
        return *it;
    // When no opacity gives the wanted contrast, the colour is used at full strength.
    const qreal value
        = QHContrast::lowestOpacity(key.foreground, key.background, QHContrast::minimumForMarks).value_or(1.0);
    // The cache is emptied as a whole at 32 entries, which bounds its size without tracking use; a
    // dropped value is simply computed again.
    if (m_readableAlphaCache.size() >= 32)
        m_readableAlphaCache.clear();
    m_readableAlphaCache.insert(key, value);
    return value;
}

// ---- Invalidation ----

void macOSLayoutManager::invalidateLayout(QHRange range)
{
    if (!m_storage || m_blocks.empty() || range.location < 0)
        return;
    const qsizetype first = blockIndexAt(range.location);
    // The range's end is exclusive, so {10, 5} reaches the paragraph of character 14 and does not
    // touch one starting at 15. The maximum keeps an empty range on the paragraph at its location.
    // No signal is sent from here; callers that change what is shown emit their own.
    const qsizetype last = blockIndexAt(std::max(range.location, range.end() - 1));
    dropLayout(first, last);
}

void macOSLayoutManager::invalidateDisplay(QHRange range)
{
    if (!m_storage || m_blocks.empty() || range.location < 0)
        return;
    const qsizetype first = blockIndexAt(range.location);
    const qsizetype last = blockIndexAt(std::max(range.location, range.end() - 1));
    const QPointF origin = textContainerOrigin();
    const qreal top = m_tops.top(first) + origin.y();
    // The top of the paragraph after the last is the bottom of the last; for the note's final
    // paragraph it is the total height.
    const qreal bottom = m_tops.top(last + 1) + origin.y();
    emit needsDisplay(QRectF(0, top, m_container.size().width() + 2 * origin.x(), bottom - top));
}

void macOSLayoutManager::invalidateDisplayForWholeText()
{
    emit needsDisplay(QRectF());
}

void macOSLayoutManager::invalidateGlyphs(QHRange range)
{
    if (!m_storage || range.location < 0)
        return;
    const qsizetype length = m_storage->length();
    // Clamping lets callers pass a range that reaches past the text; if nothing remains of it, no
    // signal is sent.
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, length);
    if (end == start)
        return;
    const qsizetype first = blockIndexAt(start);
    dropLayout(first, blockIndexAt(end - 1));
    emit layoutChanged();
    // Drawn again to the end, because a changed height moves every paragraph below.
    emitDisplayFrom(first, true);
}

void macOSLayoutManager::invalidateParagraphs(const QList<qsizetype> &indices)
{
    if (!m_storage)
        return;
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    // Without a source the indices cannot be turned into ranges, so the whole note is laid out
    // again, as for an empty list.
    if (!source || indices.isEmpty()) {
        dropLayout(0, qsizetype(m_blocks.size()) - 1);
        emit layoutChanged();
        emitDisplayFrom(0, true);
        return;
    }
    const QHParagraphList &paragraphs = source->paragraphs();
    for (const qsizetype index : indices) {
        if (index < 0 || index >= paragraphs.size())
            continue;
        const QHRange range = paragraphs.rangeAt(index);
        // The source's paragraphs and the storage can be out of step for a while, so a range that
        // reaches past the text is skipped.
        if (range.length > 0 && range.end() <= m_storage->length()) {
            invalidateLayout(range);
            emitDisplayFrom(blockIndexAt(range.location), true);
        }
    }
    // Sent once after the loop, so several paragraphs cost their receivers one update.
    emit layoutChanged();
    source->flushPendingDisplayRefresh();
}

void macOSLayoutManager::invalidateParagraph(const QUuid &id)
{
    // With no source nothing happens here, unlike in invalidateParagraphs, which then takes the
    // whole note. The search is linear and ends at the first paragraph with the id.
    const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource();
    if (!m_storage || !source)
        return;
    const QHParagraphList &paragraphs = source->paragraphs();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (paragraphs.at(i).id != id)
            continue;
        const QHRange range = paragraphs.rangeAt(i);
        if (range.length > 0 && range.end() <= m_storage->length()) {
            invalidateLayout(range);
            emit layoutChanged();
            emitDisplayFrom(blockIndexAt(range.location), true);
        }
        return;
    }
}

void macOSLayoutManager::emitDisplayFrom(qsizetype blockIndex, bool toEnd)
{
    if (m_blocks.empty())
        return;
    blockIndex = std::clamp<qsizetype>(blockIndex, 0, qsizetype(m_blocks.size()) - 1);
    const QPointF origin = textContainerOrigin();
    const qreal top = m_tops.top(blockIndex) + origin.y();
    // The extra million points cover the area below the text, where old lines would stay visible
    // after the note became shorter. With a document height of 900 the bottom lies at 1,000,900.
    const qreal bottom = toEnd ? std::max(documentHeight(), top) + 1e6 : m_tops.top(blockIndex + 1) + origin.y();
    emit needsDisplay(QRectF(0, top, m_container.size().width() + 2 * origin.x(), bottom - top));
}

// ---- Edits ----

namespace {

// Shifts a revealed range over an edit that left `range` in place of range.length - delta
// characters.
void shiftRevealed(QHRange &revealed, QHRange range, qsizetype delta)
{
    // A negative location means that nothing is revealed.
    if (revealed.location < 0)
        return;
    const qsizetype oldEnd = range.end() - delta;
    // With {10, 5} revealed, 3 characters inserted at 12 or right at its end, 15, make it {10, 8};
    // inserted at 2 or right at its start, 10, they move it to {13, 5}. A deletion cannot take the
    // length below 0.
    if (revealed.location < oldEnd) {
        if (revealed.end() >= range.location)
            revealed.length = std::max<qsizetype>(0, revealed.length + delta);
    } else {
        revealed.location += delta;
    }
}

} // namespace

void macOSLayoutManager::processEditing(
    QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength)
{
    // The notice does not fit the storage's present text, so reading its range would run past the
    // end.
    if (storage.length() < editedRange.end())
        return;
    if (mask.testFlag(QHTextStorage::editedCharacters) && m_hidesMarkdown) {
        // The revealed ranges move first, because the paragraphs laid out further down must find
        // them at their new positions.
        shiftRevealed(m_revealedMarkdown, editedRange, changeInLength);
        shiftRevealed(m_revealedTable, editedRange, changeInLength);
    }
    if (mask.testFlag(QHTextStorage::editedCharacters))
        followNeatTableMeasurements(editedRange, changeInLength);

    qsizetype first = 0;
    bool heightsChanged = false;
    if (mask.testFlag(QHTextStorage::editedCharacters)) {
        const qsizetype oldLocation = editedRange.location;
        // The blocks still hold positions from before the edit, so they are looked up with the old
        // end. Replacing 2 characters at 10 by 5 gives {10, 5} with a change of 3 and an old end
        // of 12, so the last character looked up is 11.
        const qsizetype oldEnd = editedRange.end() - changeInLength;
        first = blockIndexAt(oldLocation);
        qsizetype last = blockIndexAt(std::max(oldLocation, oldEnd - (oldEnd > oldLocation ? 1 : 0)));
        // The edit may have removed the line feed that ended the last paragraph it touched, or
        // end right after one: take the following paragraphs in until a line feed ends the region.
        qsizetype regionStart = m_blocks[size_t(first)].start;
        // From here on positions are those of the new text. Deleting the first line feed of
        // "ab\ncd\n" leaves a region of 0 to 2 that ends in "b"; the loop adds the second block,
        // and 0 to 5 becomes one paragraph. Testing for an empty region first keeps characterAt
        // from looking before its start.
        qsizetype regionEnd = m_blocks[size_t(last)].start + m_blocks[size_t(last)].length + changeInLength;
        while (last + 1 < qsizetype(m_blocks.size())
            && (regionEnd <= regionStart || storage.characterAt(regionEnd - 1) != u'\n')) {
            ++last;
            regionEnd += m_blocks[size_t(last)].length;
        }
        // Read now, because the block is erased below.
        const bool wasLaidOut = m_blocks[size_t(first)].laid != nullptr;
        invalidateOutlineFrom(first);
        std::vector<Block> replacement;
        qsizetype start = regionStart;
        const QString text = storage.substring({ regionStart, regionEnd - regionStart });
        for (qsizetype i = regionStart; i < regionEnd; ++i) {
            if (text.at(i - regionStart) == u'\n') {
                replacement.push_back({ start, i + 1 - start, nullptr });
                start = i + 1;
            }
        }
        // Text after the last line feed forms a block of its own. At the end of the note one is
        // added even when empty, so text ending in a line feed has an empty last paragraph and an
        // empty note still has one block.
        if (start < regionEnd || last + 1 == qsizetype(m_blocks.size()))
            replacement.push_back({ start, regionEnd - start, nullptr });
        const qsizetype removed = last - first + 1;
        std::vector<qreal> heights;
        heights.reserve(replacement.size());
        for (const Block &b : replacement)
            heights.push_back(estimatedHeight(b));
        // Done before the erase, while last still refers to the old list.
        for (size_t i = size_t(last) + 1; i < m_blocks.size(); ++i)
            m_blocks[i].start += changeInLength;
        m_blocks.erase(m_blocks.begin() + first, m_blocks.begin() + last + 1);
        m_blocks.insert(m_blocks.begin() + first, std::make_move_iterator(replacement.begin()),
            std::make_move_iterator(replacement.end()));
        // Taken before the replacement. m_blocks and m_tops must have equal counts, so both swap
        // the same old paragraphs for the same new ones; the new heights are estimates until the
        // paragraphs are laid out.
        const qreal oldHeight = m_tops.top(last + 1) - m_tops.top(first);
        m_tops.replace(first, removed, heights);
        // Paragraphs on screen are laid out again at once, so the views learn exactly what moved;
        // a long paste is left to the next drawing.
        if (wasLaidOut)
            for (qsizetype i = first; i < first + std::min<qsizetype>(qsizetype(heights.size()), 64); ++i)
                layOutBlock(i);
        const qreal newHeight = m_tops.top(first + qsizetype(heights.size())) - m_tops.top(first);
        // With the same count and total height nothing below has moved, so only the edited
        // paragraphs are drawn again. Typing within a line usually ends here.
        heightsChanged = removed != qsizetype(heights.size()) || oldHeight != newHeight;
        if (heightsChanged) {
            emit layoutChanged();
            emitDisplayFrom(first, true);
        } else {
            for (qsizetype i = first; i < first + qsizetype(heights.size()); ++i)
                emitDisplayFrom(i, false);
        }
    } else if (!m_blocks.empty() && editedRange.location >= 0) {
        // Only attributes changed, so the blocks keep their bounds. Paragraphs not yet laid out
        // are left alone, since they will read the new attributes when their turn comes.
        first = blockIndexAt(editedRange.location);
        invalidateOutlineFrom(first);
        const qsizetype last = blockIndexAt(std::max(editedRange.location, editedRange.end() - 1));
        // Nothing above first changes, so comparing this one position shows whether the edited
        // paragraphs' heights add up to something else.
        const qreal before = m_tops.top(last + 1);
        for (qsizetype i = first; i <= last; ++i) {
            if (m_blocks[size_t(i)].laid)
                layOutBlock(i);
        }
        if (m_tops.top(last + 1) != before) {
            emit layoutChanged();
            emitDisplayFrom(first, true);
        } else {
            for (qsizetype i = first; i <= last; ++i)
                emitDisplayFrom(i, false);
        }
    }

    // A row's edit may change the columns of its whole table.
    invalidateNeatTableAt(first);

    // The model's full refresh, when an edit asked for one, comes after the edit is processed.
    if (const std::shared_ptr<macOSLayoutManagerDataSource> source = dataSource()) {
        // The lambda's shared pointer keeps the source alive until the call, and this as the
        // context cancels the call if the layout is destroyed first.
        QTimer::singleShot(0, this, [source] { source->flushPendingDisplayRefresh(); });
    }
}
