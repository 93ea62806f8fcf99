#pragma once
// The layout of the note editor: the text of a storage set in lines, one QTextLayout per
// paragraph (a line of the text, its line feed included), with the editor's affordances drawn
// around it: hidden Markdown syntax that takes no room, task boxes, rules and tag pills, block
// backgrounds, the fold gutter with its guides, quote stripes and code line numbers, trailing
// badges and hoist arrows, drag handles and focus dimming.
//
// A paragraph is laid out over its display string: its text without the line feed and without
// the hidden syntax, a task marker standing as one tab that reaches the paragraph's head indent,
// where its box is drawn. A sorted map of segments takes display positions back to the storage,
// so every rect and hit test is in the storage's characters. Paragraphs are laid out lazily, as
// drawing or a question needs them; the rest carry estimated heights, and the paragraph tops are
// kept as prefix sums, so finding the paragraph at a height or an offset is logarithmic.
//
// Geometry is in view coordinates: the text container placed at textContainerOrigin() (the
// container inset, moved down by the accessory above the text). Line fragments are 48 points in
// from both sides of the container (QHEditorTextContainer). Temporary attributes (selection,
// dimming, spelling marks) are drawn over the laid-out text without laying it out again; whoever
// changes them asks for the display of their range: foreground and background colours and
// underlines (drawn wavy, as spelling marks) are drawn. Main thread only.
//
// A view shows it so: the container is the view's width less both insets; the view's content is
// documentHeight() tall; a paint translates the painter by the scroll offset and calls draw()
// with the exposed rect in content coordinates; needsDisplay and layoutChanged come back as
// updates of that rect and of the scroll range.

#include "Quillhive/EditorLayout/QHEditorTextContainer.h"
#include "Quillhive/EditorLayout/QHNeatTableLayout.h"
#include "Quillhive/EditorLayout/QHParagraphTops.h"
#include "Quillhive/EditorLayout/macOSLayoutManagerDataSource.h"

#include "QHCore/Rendering/QHCanvasPreviewColors.h"
#include "QHCore/Rendering/QHCanvasTaskState.h"
#include "QHCore/Rendering/QHContrast.h"
#include "QHCore/Rendering/QHNeatTableSelection.h"
#include "QHPlatform/QHTextStorage.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTimer;
class QHNeatTableMeasurement;
class QHTheme;

class macOSLayoutManager : public QObject, public QHTextStorageLayout {
    Q_OBJECT
public:
    // Text drawn outside the laid-out lines (badges, arrows, chits, placeholders): spans of text,
    // each with its font and colours, set on one line.
    struct StyledText {
        struct Span {
            QString text;
            QFont font;
            QColor foreground;
            QColor background;
        };
        QList<Span> spans;

        bool isEmpty() const { return spans.isEmpty(); }
        QString string() const;
        QSizeF size() const;
        qreal width() const { return size().width(); }
        // Draws with the top left of the first span's line at topLeft.
        void draw(QPainter &painter, QPointF topLeft) const;
    };

    // What is drawn after a paragraph's last line; each piece with its rect in view coordinates.
    struct TrailingCluster {
        struct Piece {
            StyledText string;
            QRectF rect;
        };
        std::optional<Piece> badge;
        std::optional<Piece> at;
        std::optional<Piece> arrow;
        std::optional<Piece> placeholder;

        bool isEmpty() const { return !badge && !at && !arrow && !placeholder; }
    };
    struct ClusterTexts {
        std::optional<StyledText> badge;
        std::optional<StyledText> at;
        std::optional<StyledText> arrow;
    };

    struct ReadableAlphaKey {
        QHContrast::RGB foreground;
        QHContrast::RGB background;
        friend bool operator==(const ReadableAlphaKey &, const ReadableAlphaKey &) = default;
    };

    // One line as laid out, in view coordinates.
    struct LineFragment {
        // The line's room: the column's width, the line's height with its spacing.
        QRectF rect;
        // What the line's text takes: from the column's left edge to the end of its text.
        QRectF usedRect;
        qreal baseline = 0;
        QHRange characterRange;
    };

    explicit macOSLayoutManager(QObject *parent = nullptr);
    ~macOSLayoutManager() override;

    // ---- What it lays out ----
    // The layout adds itself to the storage's layouts (and leaves the previous one's).
    void setTextStorage(QHTextStorage *storage);
    // The length of the storage's text; 0 without one.
    qsizetype textStorageLength() const { return m_storage ? m_storage->length() : 0; }
    std::shared_ptr<macOSLayoutManagerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<macOSLayoutManagerDataSource> dataSource);
    const QHEditorTextContainer &textContainer() const { return m_container; }
    // The container's width; every paragraph is laid out again.
    void setContainerWidth(qreal width);
    QSizeF ownTextContainerInsets() const { return m_insets; }
    void setOwnTextContainerInsets(QSizeF insets);
    qreal ownTopAccessoryHeight() const { return m_topAccessoryHeight; }
    void setOwnTopAccessoryHeight(qreal height);
    QPointF textContainerOrigin() const { return { m_insets.width(), m_insets.height() + m_topAccessoryHeight }; }
    // The font of text that carries none (empty lines, the estimate of paragraphs not laid out).
    QFont defaultFont() const { return m_defaultFont; }
    void setDefaultFont(const QFont &font);
    // The editor view's selection, read by the background guard; none without a view.
    void setSelectedRangeProvider(std::function<QHRange()> provider) { m_selectedRange = std::move(provider); }
    std::optional<QHRange> selectedRangeOnMainActor() const;

    // ---- Drawing settings and state ----
    bool drawTaskHelper() const { return m_drawTaskHelper; }
    bool drawParagraphDragButtons() const { return m_drawParagraphDragButtons; }
    bool drawTaskCommentIndicator() const { return m_drawTaskCommentIndicator; }
    bool drawFoldIndicator() const { return m_drawFoldIndicator; }
    bool drawIndentGuides() const { return m_drawIndentGuides; }
    bool inlineImagesEnabled() const { return m_inlineImagesEnabled; }
    bool externalImagesEnabled() const { return m_externalImagesEnabled; }
    // Reads the settings above from the user defaults (also on every change of them). The
    // application registers their defaults (QHEditorSettings::registerDefaults).
    void readDrawingDefaults();

    bool focusModeDimming() const { return m_focusModeDimming; }
    void setFocusModeDimming(bool on);
    std::optional<QHRange> focusedTextRange() const { return m_focusedTextRange; }
    void setFocusedTextRange(std::optional<QHRange> range);
    bool zenMode() const { return m_zenMode; }
    void setZenMode(bool on);
    // Markdown syntax is hidden; the whole text is laid out again when this changes.
    bool hidesMarkdown() const { return m_hidesMarkdown; }
    void setHidesMarkdown(bool on);
    // The syntax of this range is shown (location QHNotFound for none). The caller lays out what
    // it revealed or hid again with invalidateGlyphs().
    QHRange revealedMarkdown() const { return m_revealedMarkdown; }
    void setRevealedMarkdown(QHRange range) { m_revealedMarkdown = range; }
    QHRange revealedTable() const { return m_revealedTable; }
    void setRevealedTable(QHRange range) { m_revealedTable = range; }
    bool holdsTableReveal() const { return m_holdsTableReveal; }
    void setHoldsTableReveal(bool on) { m_holdsTableReveal = on; }
    std::optional<QHRange> selectedNeatTable() const { return m_selectedNeatTable; }
    void setSelectedNeatTable(std::optional<QHRange> range);
    std::optional<qsizetype> hoveredParagraphIndex() const { return m_hoveredParagraphIndex; }
    void setHoveredParagraphIndex(std::optional<qsizetype> index);
    qreal hoverFadeProgress() const { return m_hoverFadeProgress; }
    void setHoverFadeProgress(qreal progress);
    // Characters collapsed away while rows are dragged: their lines get no height and no marks.
    std::optional<QHRange> dragCollapsedRange() const { return m_dragCollapsedRange; }
    void setDragCollapsedRange(std::optional<QHRange> range);
    // Hit rects of the last drawn frame, by paragraph index (data source's paragraphs).
    const QHash<qsizetype, QRectF> &hoistArrowRects() const { return m_hoistArrowRects; }
    const QHash<qsizetype, QRectF> &bikeGlyphHitRects() const { return m_bikeGlyphHitRects; }
    // Sideways scroll offset of each wide neat table, by the id of its first row.
    QHash<QUuid, qreal> &neatTableOffsets() { return m_neatTableOffsets; }
    // Forgets the offsets of rows with folded children and of rows inside folded sections.
    void dropNeatTableOffsets(const QList<Paragraph> &paragraphs, const QList<FoldedSection> &foldedSections);

    // ---- Invalidation ----
    // Lays out the paragraphs of range again before they are next drawn or measured.
    void invalidateLayout(QHRange range);
    // Asks the views to draw range again (needsDisplay).
    void invalidateDisplay(QHRange range);
    void invalidateDisplayForWholeText();
    // After what range hides changed (a reveal moved): layout and display of range.
    void invalidateGlyphs(QHRange range);
    // Layout and display of the data source's paragraphs at these indices, then the data source's
    // pending refresh; with no indices or no data source, of the whole text.
    void invalidateParagraphs(const QList<qsizetype> &indices);
    void invalidateParagraph(const QUuid &id);

    // ---- Geometry (view coordinates) ----
    // Lays out the paragraphs meeting rect and a margin around it. Answers how far the paragraph
    // at rect's top moved down as paragraphs above it took their real heights: a view that keeps
    // its place scrolls by as much before it paints.
    qreal ensureLayout(const QRectF &rect);
    // The height the text takes with the container inset above and below it and the accessory.
    qreal documentHeight() const;
    // The text's extent inside the container (container coordinates), with the room a last row's
    // trailing cluster and pictures need below it.
    QRectF usedRectForTextContainer();
    // The line holding the character (a line feed belongs to its paragraph's last line; the text's
    // length to the last line).
    LineFragment lineFragment(qsizetype characterIndex);
    // The lines that meet rect, in order.
    QList<LineFragment> lineFragments(const QRectF &rect);
    // Rects covering the characters of range line by line (a selection's highlight).
    QList<QRectF> rectsForCharacterRange(QHRange range);
    // The caret before the character at index, one point wide, the height of its line.
    QRectF caretRect(qsizetype characterIndex);
    // The character boundary nearest the point; hidden syntax is passed over, so a point on
    // hidden characters gives the character after them.
    qsizetype characterIndexForPoint(QPointF point);
    // The x of the caret before the character at index, in view coordinates.
    qreal xForCharacterIndex(qsizetype characterIndex);
    // The index (data source's paragraphs) of the paragraph at a height, for hover; none outside.
    std::optional<qsizetype> paragraphIndexAt(qreal y);

    // ---- Drawing ----
    // Draws what meets dirtyRect: backgrounds, marks, text, pictures, then the gutter and margin
    // passes. The painter is in view coordinates.
    void draw(QPainter *painter, const QRectF &dirtyRect);

    // ---- Affordances (view coordinates) ----
    std::optional<QRectF> taskCircleRect(qsizetype characterIndex);
    std::optional<QRectF> ruleRect(qsizetype characterIndex);
    std::optional<ClusterTexts> trailingClusterTexts(qsizetype paragraph, qreal width);
    static QSizeF trailingClusterSize(const ClusterTexts &texts);
    TrailingCluster trailingCluster(qsizetype paragraph);
    std::optional<StyledText> hoistPlaceholder(qsizetype paragraph);
    std::optional<StyledText> chitRow(const QList<QHBikeAttributeChits::Chit> &chits, const QFont &font,
        const QColor &foreground, const QColor &background, qreal maxWidth) const;
    static int distanceToOpeningFence(qsizetype index, const QHParagraphList &paragraphs);
    // The colour as focus mode dims it at the character.
    QColor focusDimmedColor(const QColor &color, qsizetype characterIndex);
    // The lowest alpha at which the colour stays readable over the editor background.
    qreal readableAlpha(const QColor &color);
    qsizetype readableAlphaCacheSize() const { return m_readableAlphaCache.size(); }
    // The margin passes draw the attribute pieces of outline rows (for outline documents only).
    bool drawsBikeGlyphs() const { return m_drawsBikeGlyphs; }
    void setDrawsBikeGlyphs(bool on) { m_drawsBikeGlyphs = on; }

    // ---- Neat tables: Markdown tables drawn as aligned grids while Markdown is hidden ----
    // Points are in view coordinates, as everywhere in the layout.
    // The rows of the table holding the character, from the data source's paragraphs; none
    // outside a table or when its rows run past the text.
    std::optional<QList<QHNeatTableLayout::Row>> neatTableRows(qsizetype characterIndex) const;
    // The rows, only while Markdown is hidden and the table is not revealed for editing.
    std::optional<QList<QHNeatTableLayout::Row>> hiddenNeatTableRows(qsizetype characterIndex) const;
    // The table measured for a line width (cached). A table of more rows than a screen shows is
    // measured from the row shown first (shownRow, an index into rows) for a screenful, and
    // answers with those rows measured and the others one line each; the rest is measured in
    // slices of at most one frame on later turns of the event loop, and the table's rows are laid
    // out again once it is all measured.
    std::optional<QHNeatTableLayout> neatTableLayout(
        const QList<QHNeatTableLayout::Row> &rows, qreal available, qsizetype shownRow = 0);
    // The table under the point when it scrolls sideways.
    struct ScrollingNeatTable {
        QList<QHNeatTableLayout::Row> rows;
        QHNeatTableLayout layout;
    };
    std::optional<ScrollingNeatTable> scrollingNeatTable(QPointF point);
    // The table's range (start of its first row to the end of its last, line break included):
    // always; only while it is drawn as a grid (hidden and not folded); while hiding, folded or not.
    std::optional<QHRange> neatTableRange(qsizetype characterIndexInTable) const;
    std::optional<QHRange> hiddenNeatTableRange(qsizetype characterIndexInTable) const;
    std::optional<QHRange> neatTableRangeWhileHiding(qsizetype characterIndexInTable) const;
    // The grid under the point (between the top of its first line and the bottom of its last).
    std::optional<QHRange> hiddenNeatTableRange(QPointF point);
    // A click that should make room beside a table at the very start or end of the note.
    std::optional<QHNeatTableSelection::Room> roomNeeded(QPointF point);
    bool isInNeatTableSeparator(qsizetype characterIndex) const;
    // The height of a table row's line: the grid row's height, with 4 above the first row and 8
    // below the last.
    std::optional<qreal> neatTableRowHeight(qsizetype characterIndex, qreal width);
    // Draws the grid of the table into the lines of its rows.
    void drawNeatTable(QPainter &painter, const QList<QHNeatTableLayout::Row> &rows);
    // The font of every cell: the editor font setting at its size (15 below 8).
    static QFont neatTableCellFont();
    // The cells of one row line (backslash escapes never split; leading and trailing bars dropped).
    static QList<QHRange> neatTableCellRanges(QHRange row, const QString &text);
    // The display text of one cell: trimmed, hidden syntax markers removed, escaped bars bare,
    // break opportunities before file types, set in the cell font (bold and italic kept, inline
    // code keeps its font).
    static QHMutableAttributedString neatTableCellText(const QHMutableAttributedString &cell, const QFont &font);
    // Whether the first view showing the layout has the keyboard focus in the active window; set
    // by the view.
    void setFocusTest(std::function<bool()> test) { m_focusTest = std::move(test); }
    bool textViewIsFocused() const { return m_focusTest && m_focusTest(); }
    qsizetype neatTableCacheSize() const { return qsizetype(m_neatTableCache.size()); }
    // Rows of tables measured since the layout was made (tests and benchmarks).
    qint64 neatTableRowsMeasured() const { return m_neatTableRowsMeasured; }

    // ---- Inline pictures ----
    // What the picture code tells the layout: the height of the pictures shown below a paragraph
    // (data source index) for a line width, none without pictures; and how to draw those of the
    // paragraphs in a range of characters, after their text; and which paragraphs show (or, not
    // shownOnly, reference) any of some pictures, whose loads or files changed. Without them no
    // paragraph shows any.
    struct InlinePictureHooks {
        std::function<std::optional<qreal>(qsizetype paragraph, qreal width)> height;
        std::function<void(QPainter &painter, QHRange characters)> draw;
        std::function<QList<qsizetype>(const QSet<QString> &references, bool shownOnly)> paragraphsShowing;
    };
    void setInlinePictureHooks(InlinePictureHooks hooks);

    // ---- Counters, for tests and benchmarks ----
    // Paragraphs laid out since the layout was made.
    qint64 paragraphLayoutCount() const { return m_layoutCount; }
    // Paragraphs whose text was drawn since the layout was made.
    qint64 paragraphDrawCount() const { return m_drawCount; }
    qsizetype layoutParagraphCount() const { return qsizetype(m_blocks.size()); }
    qsizetype laidOutParagraphCount() const;

    // The storage told of an edit round.
    void processEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength) override;

signals:
    // rect (view coordinates) must be drawn again; a null rect asks for everything shown.
    void needsDisplay(const QRectF &rect);
    // Paragraph heights changed: the document height and the positions below may have moved.
    void layoutChanged();

private:
    struct LaidParagraph;
    struct Block {
        qsizetype start = 0;
        // Characters, the line feed included.
        qsizetype length = 0;
        std::unique_ptr<LaidParagraph> laid;
    };

    void installObservers();
    void setImageFlag(bool &flag, bool value);
    void applyReferenceRule(const QVariant &value);
    void rebuildBlocks();
    qsizetype blockIndexAt(qsizetype characterIndex) const;
    qreal estimatedHeight(const Block &block) const;
    LaidParagraph &laidOut(qsizetype blockIndex);
    void layOutBlock(qsizetype blockIndex);
    void dropLayout(qsizetype first, qsizetype last);
    void emitDisplayFrom(qsizetype blockIndex, bool toEnd);
    QPointF blockOrigin(qsizetype blockIndex) const;
    std::optional<qsizetype> dataSourceIndex(QHRange paragraphRange) const;
    bool isCollapsed(QHRange characterRange) const;
    qsizetype displayIndex(const LaidParagraph &laid, qsizetype relative) const;
    qsizetype storageIndex(const LaidParagraph &laid, qsizetype display) const;
    bool inRevealed(qsizetype characterIndex) const;
    // Lays out again the rows of the neat table holding the block's start.
    void invalidateNeatTableAt(qsizetype blockIndex);
    void cacheNeatTableLayout(const QString &key, const QHNeatTableLayout &layout);
    // Measures the first table still being measured for at most a frame.
    void measureNeatTableSlice();
    // Moves the places of the tables being measured over an edit; a table the edit met is let go.
    void followNeatTableMeasurements(QHRange editedRange, qsizetype changeInLength);
    const QHCanvasPreviewColors &previewColors() const;
    // Whether the current theme is a dark one (by its name, as the preview palette is chosen).
    bool themeIsDark() const;
    qreal tertiaryLabelAlpha() const;
    QFont editorFont(qreal size) const;
    qreal baseSystemSize() const;

    // Drawing passes.
    void drawBackground(QPainter &painter, QHRange characters);
    void drawRoundedUnion(QPainter &painter, QHRange characters, qreal radius, const QColor &colour);
    void drawParentBadges(QPainter &painter, QHRange characters);
    void drawMarks(QPainter &painter, QHRange characters);
    void drawTaskBox(QPainter &painter, QHCanvasTaskState state, qsizetype markerStart);
    void drawRule(QPainter &painter, qsizetype start);
    void drawText(QPainter &painter, qsizetype blockIndex, const QRectF &dirtyRect);
    void drawFoldGutter(QPainter &painter, const QRectF &visible);
    void drawIndentGuides(QPainter &painter, const QRectF &dirtyRect);
    void drawQuoteStripes(QPainter &painter, const QRectF &dirtyRect);
    void drawCodeLineNumber(QPainter &painter, int number, qsizetype characterIndex);
    void drawFoldTriangle(QPainter &painter, const Paragraph &paragraph, qsizetype index);
    void drawHoistArrows(QPainter &painter, const QRectF &visible);
    void drawDragHandles(QPainter &painter, const QRectF &visible);
    void drawDragHandle(QPainter &painter, QHRange paragraphRange);
    void drawBikeGlyphs(QPainter &painter, const QRectF &visible);
    // The data-source paragraphs met by the characters, in order, each once, with its index and
    // range. A pass acting on a paragraph's first or last line draws it even when only another of
    // its lines is shown; the frame's clip keeps what lies outside.
    struct ParagraphStart {
        qsizetype index;
        QHRange range;
    };
    QList<ParagraphStart> paragraphsIn(QHRange characters);
    QHRange visibleCharacters(const QRectF &rect);
    // What the rows above a row leave open: the parents whose descendants reach it, and the last
    // fence (-1 for none).
    struct OutlineState {
        std::vector<qsizetype> openParents;
        qsizetype lastFence = -1;
    };
    OutlineState outlineStateAt(qsizetype row);
    void invalidateOutlineFrom(qsizetype row);
    QRectF fragmentUnion(QHRange characters);
    bool isDimmedAt(qsizetype characterIndex) const;
    // The drag handle symbol in one colour (the last colour asked for is kept).
    QImage dragHandleImage(const QColor &colour) const;
    QImage taskCommentImage() const;

    QHTextStorage *m_storage = nullptr;
    std::weak_ptr<macOSLayoutManagerDataSource> m_dataSource;
    QHEditorTextContainer m_container { QSizeF(600, 1e7) };
    QSizeF m_insets { 0, 0 };
    qreal m_topAccessoryHeight = 0;
    QFont m_defaultFont;
    std::function<QHRange()> m_selectedRange;

    bool m_drawTaskHelper = true;
    bool m_focusModeDimming = false;
    std::optional<QHRange> m_focusedTextRange;
    QHash<ReadableAlphaKey, qreal> m_readableAlphaCache;
    bool m_drawParagraphDragButtons = true;
    std::optional<qsizetype> m_hoveredParagraphIndex;
    qreal m_hoverFadeProgress = 1.0;
    bool m_drawTaskCommentIndicator = true;
    bool m_drawFoldIndicator = true;
    bool m_drawIndentGuides = true;
    bool m_zenMode = false;
    bool m_hidesMarkdown = false;
    QHRange m_revealedMarkdown = QHNotFoundRange;
    QHRange m_revealedTable = QHNotFoundRange;
    bool m_holdsTableReveal = false;
    QHash<QUuid, qreal> m_neatTableOffsets;
    std::optional<QHRange> m_selectedNeatTable;
    QHash<QString, QHNeatTableLayout> m_neatTableCache;
    // Tables measured a slice at a time, by the id of their first row: the cache key they will be
    // stored under, where the table is, and the layout answered until then.
    struct PendingNeatTable {
        QString key;
        QHRange table;
        std::shared_ptr<QHNeatTableMeasurement> measurement;
        QHNeatTableLayout shown;
    };
    QHash<QUuid, PendingNeatTable> m_pendingNeatTables;
    QTimer *m_neatTableSlices = nullptr;
    qint64 m_neatTableRowsMeasured = 0;
    std::function<bool()> m_focusTest;
    // The rect being drawn, while a frame is drawn: grids draw only the rows meeting it.
    std::optional<QRectF> m_frameDirtyRect;
    bool m_inlineImagesEnabled = false;
    bool m_externalImagesEnabled = false;
    QHash<qsizetype, QRectF> m_hoistArrowRects;
    QHash<qsizetype, QRectF> m_bikeGlyphHitRects;
    std::optional<QHRange> m_dragCollapsedRange;

    std::vector<Block> m_blocks;
    QHParagraphTops m_tops;
    qint64 m_layoutCount = 0;
    qint64 m_drawCount = 0;
    bool m_inUsedRect = false;
    qint64 m_layoutCountAtSweep = 0;
    mutable qreal m_estimateLineHeight = 0;
    mutable qreal m_estimateCharWidth = 0;
    std::vector<OutlineState> m_checkpoints;
    InlinePictureHooks m_pictures;
    bool m_drawsBikeGlyphs = false;
    bool m_skipTemporaryBackgrounds = false;
    mutable QImage m_dragHandleImage;
    mutable QColor m_dragHandleColour;
    mutable QImage m_taskCommentImage;
};

size_t qHash(const macOSLayoutManager::ReadableAlphaKey &key, size_t seed = 0) noexcept;
