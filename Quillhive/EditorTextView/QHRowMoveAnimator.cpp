/*
 * Slides pictures of moved rows and of the rows they pass from their old places to their new ones,
 * over a cover that hides the real text. make must run before the document changes, as it takes
 * the old pictures, rectangles and scroll position; animate runs after the change and looks the
 * same rows up again by ID. The layers on show sit in the shared activeRowMoveLayers list, whose
 * first entry tells which animator is current. A later make empties that list, and the earlier
 * animator then does nothing.
 */
#include "Quillhive/EditorTextView/QHRowMoveAnimator.h"

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include <QParallelAnimationGroup>
#include <QScrollBar>

using namespace QHAnimationLayers;

namespace {

template <typename Rows> std::optional<qsizetype> indexOfID(const Rows &paragraphs, const QUuid &id)
{
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (paragraphs.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

QHAnimationLayer *pictureLayer(QHEditorTextView *view, const QPixmap &picture, const QRectF &frame)
{
    auto *layer = new QHAnimationLayer(view->viewport(), view->verticalScrollBar());
    layer->setPicture(picture);
    layer->setFrame(frame);
    return layer;
}

} // namespace

// Spans from the first ID's paragraph to the last one's without looking up the IDs between.
// Paragraphs {10, 5} and {15, 7} give {10, 12}. The result is null if either end is gone or the
// last now stands before the first.
std::optional<QHRange> QHRowMoveAnimator::characterRange(const QList<QUuid> &ids, const QHDocumentCore &core)
{
    if (ids.isEmpty())
        return std::nullopt;
    const auto &paragraphs = core.paragraphs();
    const std::optional<qsizetype> first = indexOfID(paragraphs, ids.first());
    const std::optional<qsizetype> last = indexOfID(paragraphs, ids.last());
    if (!first || !last || *last < *first)
        return std::nullopt;
    const qsizetype start = paragraphs.at(*first).range.location;
    return QHRange { start, paragraphs.at(*last).range.end() - start };
}

std::unique_ptr<QHRowMoveAnimator> QHRowMoveAnimator::make(QHEditorTextView *textView, QHDocumentCore *core,
    const QList<QUuid> &blockIDs, const std::optional<QUuid> &beforeID, bool changesLevel)
{
    removeAnimationLayers(activeRowMoveLayers());
    removeAnimationLayers(activeFoldLayers());
    if (!textView || !core || !QHEditorTextView::foldAnimationsEnabled() || blockIDs.isEmpty())
        return nullptr;
    const auto &paragraphs = core->paragraphs();
    const std::optional<qsizetype> blockStart = indexOfID(paragraphs, blockIDs.first());
    const std::optional<qsizetype> blockEnd = indexOfID(paragraphs, blockIDs.last());
    if (!blockStart || !blockEnd || *blockEnd < *blockStart)
        return nullptr;
    // With no beforeID, or one that is not in the document, the block lands after the last
    // paragraph.
    qsizetype landing = paragraphs.size();
    if (beforeID)
        landing = indexOfID(paragraphs, *beforeID).value_or(paragraphs.size());
    qsizetype from = 0;
    qsizetype to = 0;
    // The passed rows lie between the landing place and the block. For a block at rows 2 to 3,
    // landing before row 0 passes rows 0 and 1, and landing before row 5 passes row 4.
    if (landing < *blockStart) {
        from = landing;
        to = *blockStart;
    } else {
        // Landing inside the block or right at either edge of it passes no rows, so there is
        // nothing to slide, even when changesLevel is set.
        if (*blockEnd + 1 >= landing)
            return nullptr;
        from = *blockEnd + 1;
        to = landing;
    }
    QList<QUuid> passedIDs;
    for (qsizetype i = from; i < to; ++i) {
        if (paragraphs.at(i).range.length >= 1)
            passedIDs.append(paragraphs.at(i).id);
    }
    if (passedIDs.isEmpty())
        return nullptr;
    const std::optional<QHRange> blockRange = characterRange(blockIDs, *core);
    const std::optional<QHRange> passedRange = characterRange(passedIDs, *core);
    if (!blockRange || !passedRange)
        return nullptr;
    const std::optional<QRectF> blockRect = textView->rowBand(*blockRange);
    const std::optional<QRectF> passedRect = textView->rowBand(*passedRange);
    if (!blockRect || !passedRect)
        return nullptr;
    const QRectF united = blockRect->united(*passedRect);
    const QRectF visible = textView->visibleTextRect();
    // Moves wholly out of sight are not animated, nor are those spanning more than three times the
    // visible height, such as over 1800 for a view 600 high.
    if (!united.intersects(visible) || united.height() > 3 * visible.height())
        return nullptr;
    // The old look has to be caught here, before the edit. The checks all come before the first
    // layer is made, so a refusal leaves no layers behind.
    const QPixmap blockPicture = textView->snapshot(*blockRect);
    const QPixmap passedPicture = textView->snapshot(*passedRect);
    if (blockPicture.isNull() || passedPicture.isNull())
        return nullptr;

    auto animator = std::unique_ptr<QHRowMoveAnimator>(new QHRowMoveAnimator);
    animator->m_cover = new QHAnimationLayer(textView->viewport(), textView->verticalScrollBar());
    animator->m_cover->setFillColor(textView->editorBackgroundColor());
    animator->m_cover->setFrame(united);
    animator->m_passedLayer = pictureLayer(textView, passedPicture, *passedRect);
    animator->m_blockLayer = pictureLayer(textView, blockPicture, *blockRect);
    // The cover must stay first in the list, as isCurrent recognises this animator by it.
    activeRowMoveLayers() = { animator->m_cover, animator->m_passedLayer, animator->m_blockLayer };
    animator->m_textView = textView;
    animator->m_core = core;
    animator->m_blockIDs = blockIDs;
    animator->m_passedIDs = passedIDs;
    animator->m_oldBlockRect = *blockRect;
    animator->m_oldPassedRect = *passedRect;
    animator->m_oldScrollY = textView->verticalScrollBar()->value();
    animator->m_changesLevel = changesLevel;
    return animator;
}

// Guards both cleanUp and animate: once another make has run, this animator can neither remove the
// newer layers nor move its own.
bool QHRowMoveAnimator::isCurrent() const
{
    const QHAnimationLayerList &layers = activeRowMoveLayers();
    return m_cover && !layers.isEmpty() && layers.first() == m_cover;
}

void QHRowMoveAnimator::cleanUp()
{
    if (isCurrent())
        removeAnimationLayers(activeRowMoveLayers());
}

void QHRowMoveAnimator::discard()
{
    cleanUp();
}

void QHRowMoveAnimator::animate()
{
    if (!isCurrent())
        return;
    QHEditorTextView *view = m_textView;
    const std::optional<QHRange> blockRange = view ? characterRange(m_blockIDs, *m_core) : std::nullopt;
    const std::optional<QHRange> passedRange = view ? characterRange(m_passedIDs, *m_core) : std::nullopt;
    const std::optional<QRectF> newBlockRect = blockRange ? view->rowBand(*blockRange) : std::nullopt;
    const std::optional<QRectF> newPassedRect = passedRange ? view->rowBand(*passedRange) : std::nullopt;
    // A view that is gone, rows no longer found in order, or a lost layer ends the animation and
    // uncovers the text as it now stands.
    if (!newBlockRect || !newPassedRect || !m_blockLayer || !m_passedLayer) {
        cleanUp();
        return;
    }
    // Shifting by the scroll change keeps the starting places where the user saw them. A row at
    // 400 with the scroll at 100 was seen at 300; if the scroll is now 130, it starts from 430 and
    // is again seen at 300.
    const qreal scrollDelta = view->verticalScrollBar()->value() - m_oldScrollY;
    const QRectF oldBlock = m_oldBlockRect.translated(0, scrollDelta);
    const QRectF oldPassed = m_oldPassedRect.translated(0, scrollDelta);
    // The longer of the two ways sets one duration for both slides, so that they end together.
    const qreal distance
        = std::max(std::abs(newBlockRect->top() - oldBlock.top()), std::abs(newPassedRect->top() - oldPassed.top()));
    const double duration = std::min(slideDuration(distance), 0.3);

    QHAnimationLayer *newLook = nullptr;
    // A change of level alters how the block looks, so a picture of the new look starts unseen at
    // the old place and fades in on the way.
    if (m_changesLevel) {
        newLook = pictureLayer(view, view->snapshot(*newBlockRect), oldBlock);
        newLook->setLayerOpacity(0);
    }
    m_blockLayer->setFrame(oldBlock);
    m_passedLayer->setFrame(oldPassed);
    // The cover spans old and new places, because the real text beneath has already moved. The
    // raises then stack the passed rows above it, the block above them and the new look on top.
    m_cover->setFrame(oldBlock.united(oldPassed).united(*newBlockRect).united(*newPassedRect));
    m_passedLayer->raise();
    m_blockLayer->raise();
    if (newLook)
        newLook->raise();
    QHAnimationLayerList layers { m_cover, m_passedLayer, m_blockLayer };
    if (newLook)
        layers.append(newLook);
    activeRowMoveLayers() = layers;

    // As a child of the cover, the group is deleted along with it if the layers are taken away
    // early.
    auto *group = new QParallelAnimationGroup(m_cover);
    animateLayer(m_passedLayer, *newPassedRect, duration, group);
    animateLayer(m_blockLayer, *newBlockRect, duration, group);
    // The new look travels the same path as the old picture while their opacities cross, so the
    // two stay on top of each other.
    if (newLook) {
        animateLayer(newLook, *newBlockRect, duration, group);
        fadeLayer(newLook, 0, 1, duration, group);
        fadeLayer(m_blockLayer, 1, 0, duration, group);
    }
    runAndRemove(group, layers, activeRowMoveLayers());
}
