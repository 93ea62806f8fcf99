// The editor's own click targets, tried before the text sees a press: fold triangles, hoist
// arrows, row drag handles, task boxes, pictures and neat tables.

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHLayoutManagerViewLayout.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

namespace {

// Shift, Control, Alt and Meta: a press holding any of them is left to the text.
constexpr Qt::KeyboardModifiers kClickModifiers
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The drag handles take this much room left of the right inset.
constexpr qreal kHandleZone = 48;

// Casts at run time because m_layout is held as the general view layout. It gives null when the
// layout is of another kind, so callers must test the result. The click handlers below answer that
// null with false, which leaves the press to whatever is tried next.
macOSLayoutManager *managerOf(QHEditorViewLayout &layout)
{
    auto *adapter = dynamic_cast<QHLayoutManagerViewLayout *>(&layout);
    return adapter ? &adapter->manager() : nullptr;
}

} // namespace


bool QHEditorTextView::isReadOnlyNote() const
{
    // Without a view control the note counts as writable.
    return m_viewControl && (m_viewControl->isShowingArchivedNote() || m_viewControl->isShowingTrashedNote());
}

// hitTest() gives a boundary between characters, and this turns it into the index of the character
// under the point. On the right half of character 4 the nearest boundary is 5, the point lies left
// of caret 5, and the result is 4. On the left half the boundary is already 4 and stays. Empty or
// absent text gives nullopt, so a returned index can be read from the storage.
std::optional<qsizetype> QHEditorTextView::clickedCharacter(QPointF viewportPoint) const
{
    const QHTextStorage *storage = textStorage();
    if (!storage || storage->length() == 0)
        return std::nullopt;
    const QPointF point = viewportPoint - contentOffset();
    const qsizetype boundary = std::clamp<qsizetype>(m_layout->hitTest(point), 0, storage->length());
    qsizetype character = boundary;
    // The nearest boundary lies right of the point: the point is on the character before it, when
    // that character stands on the same line.
    if (boundary > 0) {
        const QRectF after = m_layout->caretRect(boundary);
        const QRectF before = m_layout->caretRect(boundary - 1);
        // At the first boundary of a line, the character before it ends the line above. Stepping
        // back there would give the wrong paragraph, so the two carets must share a vertical
        // centre to within 1.
        const bool sameLine = qAbs(after.center().y() - before.center().y()) < 1;
        if (boundary == storage->length() || (sameLine && point.x() < after.left()))
            character = boundary - 1;
    }
    return std::min(character, storage->length() - 1);
}

// Takes the line around the character plus one unit for its line break. A line at 10 with length 5
// gives {10, 6}, but when the text itself ends at 15 there is no break to add, and min() keeps it
// at {10, 5}.
QHRange QHEditorTextView::paragraphRangeAt(qsizetype character) const
{
    const QString text = string();
    const QHRange line = textLineOf(text, character);
    return { line.location, std::min(line.end() + 1, text.size()) - line.location };
}

void QHEditorTextView::relayoutAfterRowChange()
{
    if (macOSLayoutManager *manager = managerOf(*m_layout); manager && manager->inlineImagesEnabled())
        manager->invalidateParagraphs({});
    m_layout->invalidateAll();
    updateScrollBars();
    viewport()->update();
}

// True means the press is used up, false leaves it to the text. The order of the steps is the
// priority between targets that may overlap, so moving a handler changes which one wins.
bool QHEditorTextView::dispatchMouseDown(QMouseEvent *event)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (!model || !model->currentDocument()) {
        // With no document open the press asks for a new note. It is used up even when there is no
        // view control to ask.
        if (m_viewControl)
            m_viewControl->createNote(QString());
        return true;
    }
    const int clicks = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    // Stands before the notification and the closing of the panels, so a double click that the
    // picture handler takes triggers neither.
    if (clicks == 2 && m_pictureHandler && m_pictureHandler->handleDoubleClickOnPicture(event))
        return true;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.editorEngaged"));
    cancelHoverPreview();
    dismissHelperPanelsForMouseDown();

    const bool readOnly = isReadOnlyNote();
    // These handlers change the note or its rows, so an archived or trashed note skips them all.
    // The first one to return true ends the chain. Only the table test looks at the click count:
    // the second press of a double click reaches the others too, and a double click on an arrow or
    // a box acts again.
    if (!readOnly) {
        if ((clicks == 2 && editTableOnDoubleClick(event)) || handleHoistArrowClick(event)
            || handleFoldTriangleClick(event) || handleBikeGlyphClick(event) || beginRowDragOnHandle(event)
            || handleTaskCheckboxClick(event))
            return true;
    }
    if (m_pictureHandler
        && (m_pictureHandler->handleImageMarkupClick(event) || m_pictureHandler->handleDocumentLinkImageClick(event)))
        return true;

    // A neat table takes a plain single click: beside it at the edge of the note it makes room for
    // a line (not in a read-only note), on it it selects the whole table.
    const bool plain = clicks == 1 && !(event->modifiers() & kClickModifiers);
    if (!plain || !textStorage())
        return false;
    if ((readOnly || !m_editable)
        && m_layoutManager->roomNeeded(layoutManagerPoint(event->position())))
        return false;
    if (!handleNeatTableClick(event->position()))
        return false;
    // The press goes no further once this returns true, so focus has to be taken here.
    setFocus(Qt::MouseFocusReason);
    return true;
}

// Goes from the point to a text index, from there to the paragraph and its tableID, and opens that
// table for editing. A double click outside a table returns false and goes on down the chain.
bool QHEditorTextView::editTableOnDoubleClick(QMouseEvent *event)
{
    QHDocumentCore *core = this->core();
    if (!core || !m_tableHandler)
        return false;
    const qsizetype index = indexAtViewPoint(event->position());
    const std::optional<qsizetype> row = core->findParagraphIndex({ index, 0 });
    if (!row || *row >= core->paragraphs().size())
        return false;
    const Paragraph paragraph = core->paragraphs().at(*row);
    if (!paragraph.inTable)
        return false;
    m_tableHandler->beginEditing(paragraph.tableID);
    return true;
}

// The rects are keyed by paragraph index and measured in the layout manager's coordinates, so the
// event position is converted before the test. Where several rects hold the point, the lowest
// index wins, whatever order the map is walked in.
bool QHEditorTextView::handleHoistArrowClick(QMouseEvent *event)
{
    macOSLayoutManager *manager = managerOf(*m_layout);
    QHDocumentCore *core = this->core();
    if (!manager || !core)
        return false;
    const QPointF point = layoutManagerPoint(event->position());
    std::optional<qsizetype> hit;
    for (auto it = manager->hoistArrowRects().cbegin(); it != manager->hoistArrowRects().cend(); ++it) {
        if (it.value().contains(point) && (!hit || it.key() < *hit))
            hit = it.key();
    }
    if (!hit)
        return false;
    const qsizetype index = *hit;
    // The arrow of the paragraph that is now the hoisted root leads back out. An arrow on another
    // paragraph hoists that one, even while a hoist is already on.
    if (core->isHoisted() && index < core->paragraphs().size()
        && core->paragraphs().at(index).id == core->hoistedRootID())
        core->unhoist();
    else
        core->hoist(index);
    relayoutAfterRowChange();
    return true;
}

bool QHEditorTextView::handleFoldTriangleClick(QMouseEvent *event)
{
    macOSLayoutManager *manager = managerOf(*m_layout);
    QHDocumentCore *core = this->core();
    const std::optional<qsizetype> character = clickedCharacter(event->position());
    if (!manager || !core || !character)
        return false;
    const QHRange paragraphRange = paragraphRangeAt(*character);
    const std::optional<qsizetype> row = core->findParagraphIndex(paragraphRange);
    if (!row || *row >= core->paragraphs().size() || !core->hasChildren(*row))
        return false;
    const Paragraph paragraph = core->paragraphs().at(*row);
    // An indented row is tested by character: its leading tabs are the target. A paragraph at 20
    // with tabLevel 2 answers on characters 20 and 21, and a press from 22 on goes to the text.
    if (paragraph.tabLevel > 0) {
        if (*character < paragraph.range.location || *character >= paragraph.range.location + paragraph.tabLevel)
            return false;
    } else {
        // A row at level 0 has no tab to hit, so a strip around the container's left edge is
        // tested instead. With an origin of 30 it runs from 26 to 63.6.
        const qreal x = event->position().x();
        const qreal originX = textContainerOrigin().x();
        if (x < originX - 4 || x > originX + 33.6)
            return false;
    }
    // The hold must span the whole toggle and be released straight after it, so no return may come
    // between the two calls. The paragraph is a copy taken before the toggle, which keeps inTable
    // and range.location usable below even if folding changes the paragraph list.
    if (paragraph.inTable)
        manager->setHoldsTableReveal(true);
    toggleFoldAnimated(*row, paragraphRange);
    if (paragraph.inTable) {
        manager->setHoldsTableReveal(false);
        keepCaretOutOfNeatTable(paragraph.range.location);
    }
    relayoutAfterRowChange();
    return true;
}

// Applies only to an external Bike document whose layout has recorded glyph rects. The hit row's
// ID and rect go to the popover.
bool QHEditorTextView::handleBikeGlyphClick(QMouseEvent *event)
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    macOSLayoutManager *manager = managerOf(*m_layout);
    if (!model || !model->currentDocument() || !model->currentDocument()->isExternalBike || !manager
        || manager->bikeGlyphHitRects().isEmpty())
        return false;
    const QPointF point = layoutManagerPoint(event->position());
    // The wider margin stops short of the drag handles at the right edge.
    const qreal limit = viewport()->width() - m_inset.right() - kHandleZone;
    std::optional<qsizetype> hit;
    QRectF rect;
    for (auto it = manager->bikeGlyphHitRects().cbegin(); it != manager->bikeGlyphHitRects().cend(); ++it) {
        // Two margins are tried. A glyph from 100 to 110 across and 50 to 60 down answers from 98
        // to 112 and 47 to 63 anywhere in the view, and from 93 to 117 and 42 to 68 left of the
        // limit. A viewport 800 wide with a right inset of 20 puts that limit at 732.
        const bool near = it.value().adjusted(-2, -3, 2, 3).contains(point)
            || (event->position().x() < limit && it.value().adjusted(-7, -8, 7, 8).contains(point));
        if (near && (!hit || it.key() < *hit)) {
            hit = it.key();
            rect = it.value();
        }
    }
    QHDocumentCore *core = this->core();
    if (!hit || !core || *hit >= core->paragraphs().size())
        return false;
    // The rect counts from the top of the content, so the scroll value is taken off to place it in
    // the viewport. The press is used up even without m_externalDocuments, so it never falls
    // through to the drag handle beneath.
    if (m_externalDocuments)
        m_externalDocuments->showRowAttributesPopover(core->paragraphs().at(*hit).id,
            rect.translated(0, -verticalScrollBar()->value()).toAlignedRect());
    return true;
}

// Only records where a drag starts, without moving a row. Fewer than two paragraphs leave nowhere
// to drag to, so the press is refused.
bool QHEditorTextView::beginRowDragOnHandle(QMouseEvent *event)
{
    macOSLayoutManager *manager = managerOf(*m_layout);
    QHDocumentCore *core = this->core();
    const QHTextStorage *storage = textStorage();
    if (!manager || !core || !storage || storage->length() == 0 || core->paragraphs().size() < 2)
        return false;
    const qreal width = viewport()->width();
    const qreal inset = m_inset.right();
    const qreal x = event->position().x();
    // The handle band reaches 8 into a right inset wider than that, otherwise to the viewport's
    // edge. With a width of 800, an inset of 20 gives 732 to 788, and an inset of 8 gives 744 to
    // 800.
    const qreal right = inset > 8 ? width - inset + 8 : width;
    if (x < width - inset - kHandleZone || x > right)
        return false;
    const std::optional<qsizetype> character = clickedCharacter(event->position());
    if (!character)
        return false;
    const std::optional<qsizetype> row = core->findParagraphIndex(paragraphRangeAt(*character));
    if (!row || *row >= core->paragraphs().size())
        return false;
    // A press in the band counts only when the row's handle is showing: with the buttons on
    // outside zen mode, or with the pointer over this row, which holds in zen mode as well.
    const bool shown = (manager->drawParagraphDragButtons() && !manager->zenMode())
        || manager->hoveredParagraphIndex() == *row;
    if (!shown)
        return false;
    const Paragraph &paragraph = core->paragraphs().at(*row);
    const ParagraphType::Case kind = paragraph.type.kind;
    // Rows that may not be dragged: empty ones, lines inside a code block, a fence or table row
    // without children, and the first row while hoisted.
    if (kind == ParagraphType::Case::isEmpty || paragraph.inCodeBlock
        || (kind == ParagraphType::Case::codeBlockFence && !paragraph.hasChildren)
        || (paragraph.inTable && !paragraph.hasChildren) || (core->isHoisted() && *row == 0))
        return false;
    m_rowDrag = RowDragState { true, *row, layoutManagerPoint(event->position()), false, -1, -1, std::nullopt };
    return true;
}

// Finds the task's marker in one of two ways, by the drawn box when Markdown is hidden and by
// character when it shows, then has the core cycle the state at that position.
bool QHEditorTextView::handleTaskCheckboxClick(QMouseEvent *event)
{
    macOSLayoutManager *manager = managerOf(*m_layout);
    QHDocumentCore *core = this->core();
    const std::optional<qsizetype> character = clickedCharacter(event->position());
    if (!manager || !core || !textStorage() || !character)
        return false;
    const std::optional<qsizetype> row = core->findParagraphIndex(paragraphRangeAt(*character));
    if (!row || *row >= core->paragraphs().size())
        return false;
    const Paragraph paragraph = core->paragraphs().at(*row);
    if (!paragraph.type.isTaskState())
        return false;
    const qsizetype start = paragraph.range.location + paragraph.tabLevel;
    qsizetype at = *character;
    if (m_layout->hidesMarkdown()) {
        // The marker is drawn as a box; a point on it may give the character after it.
        const std::optional<QHRange> marker = hiddenTaskMarkerRange(start);
        if (!marker)
            return false;
        const std::optional<QRectF> box = manager->taskCircleRect(marker->location);
        if (!box)
            return false;
        // The box grows by 3 to the left, 4 above and below, but only 1 to the right. A box from
        // 40 to 54 across and 10 to 24 down answers from 37 to 55 and 6 to 28.
        const QRectF hitArea = box->adjusted(-3, -4, 1, 4);
        if (!hitArea.contains(layoutManagerPoint(event->position())))
            return false;
        at = marker->location;
    } else if (at < start + 2 || at >= start + 5) {
        // With the marker in view, the three characters after the first two are the target, the
        // brackets and the state between them in "- [ ]". For a start of 12 these are 14, 15 and
        // 16.
        return false;
    }
    if (!core->cycleTaskCheckbox(at))
        return false;
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    if (model && model->currentDocument() && model->currentDocument()->isExternalBike)
        QHNotificationCenter::defaultCenter().post(QStringLiteral("QHBikeEditorChanged"));
    // Queued, so the press is finished before the index is updated. The view may be gone by the
    // time the call runs, hence the QPointer.
    QMetaObject::invokeMethod(
        this,
        [view = QPointer<QHEditorTextView>(this)] {
            if (view)
                view->refreshIndexAfterCheckbox();
        },
        Qt::QueuedConnection);
    return true;
}

// Looks up the current document when it runs, not when the box was clicked. A document without a
// noteID is not indexed.
void QHEditorTextView::refreshIndexAfterCheckbox()
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document || !document->noteID)
        return;
    QHDocument::updateIndexedNote(*document->noteID, document->documentText, document->userProperties);
}
