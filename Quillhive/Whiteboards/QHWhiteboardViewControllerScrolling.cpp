// Note cards scrolled past what was laid out of them: laid out further at once, a bounded
// stretch below their offset, and then completely off the main thread; and the layout pass
// starting every card at the offset its body was scrolled to.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/CanvasCards/QHCanvasCardRendering.h"
#include "QHCore/Whiteboards/QHWhiteboardPictures.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Whiteboards/QHWhiteboardTagStyles.h"

#include <algorithm>
#include <limits>

qreal QHWhiteboardViewController::layoutReach(const QString &id) const
{
    const double offset = m_controller.cardOffsets().value(id);
    return offset > 0 ? offset + QHWhiteboardController::cardLayoutReach : 0;
}

void QHWhiteboardViewController::startAtCardOffsets(QHash<QString, QHCanvasCardLayout> &layouts) const
{
    const QHash<QString, double> &offsets = m_controller.cardOffsets();
    for (auto it = layouts.begin(); it != layouts.end(); ++it)
        it->scrollOffset = std::min<qreal>(offsets.value(it.key()), it->maxScrollOffset());
}

void QHWhiteboardViewController::takeCurrentLayouts(QHash<QString, QHCanvasCardLayout> &kept) const
{
    // A card laid out further while the pass ran keeps the longer layout.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (const auto current = m_layouts.constFind(it.key()); current != m_layouts.cend())
            *it = *current;
}

std::optional<QHWhiteboardViewController::CardKey> QHWhiteboardViewController::cardKey(const QString &id) const
{
    const auto node = m_laidOutNodes.constFind(id);
    if (node == m_laidOutNodes.cend())
        return std::nullopt;
    return CardKey { *node, m_laidOutNotes.value(id) };
}

void QHWhiteboardViewController::storeCardLayout(const QString &id, const QHCanvasCardLayout &layout)
{
    m_layouts.insert(id, layout);
    m_scene->updateCard(id, layout);
    // The controller's layouts carry the offsets scrolled to since the last pass.
    QHash<QString, QHCanvasCardLayout> all = m_controller.layouts();
    all.insert(id, layout);
    m_controller.setLayouts(all);
}

void QHWhiteboardViewController::extendCardLayout(const QString &id, double reach)
{
    if (m_tornDown || m_fullLayoutsPending.contains(id))
        return;
    // Only note cards whose notes are known are laid out in stages.
    const QHCanvasNode *node = m_controller.document().node(id);
    const auto note = m_controller.noteInfo().constFind(id);
    const auto current = m_controller.layouts().constFind(id);
    if (!node || note == m_controller.noteInfo().cend() || current == m_controller.layouts().cend())
        return;
    const qreal offset = current->scrollOffset;
    const bool showsOpenArrows = current->showsOpenArrows;

    QHCanvasCardInputs inputs;
    inputs.palette = m_scene->palette();
    inputs.tagStyle = QHWhiteboardTagStyles::provider({ { id, *note } });
    inputs.pictures = m_pictures;
    inputs.note = note->content;
    inputs.reach = reach;
    if (const auto band = m_controller.bandHeading(id))
        inputs.band = *band;
    // A previewed card is laid out from the previewed section, as the layout pass does.
    const QHCanvasNode shown = m_controller.laidOutNode(*node);
    QHCanvasCardLayout extended = QHCanvasCardRenderer::layout(shown, inputs);
    extended.scrollOffset = offset;
    extended.showsOpenArrows = showsOpenArrows;
    storeCardLayout(id, extended);
    if (extended.isComplete)
        return;

    // The rest of the note off the main thread, once; its result is dropped when the card was
    // laid out anew meanwhile.
    m_fullLayoutsPending.insert(id);
    const std::optional<CardKey> noted = cardKey(id);
    inputs.reach = std::numeric_limits<qreal>::max();
    QPointer<QHWhiteboardViewController> self(this);
    qhOffMain(
        this, [shown, inputs] { return QHCanvasCardRenderer::layout(shown, inputs); },
        [self, id, noted](const QHCanvasCardLayout &full) {
            if (!self)
                return;
            self->m_fullLayoutsPending.remove(id);
            if (self->m_tornDown || self->cardKey(id) != noted)
                return;
            const auto now = self->m_controller.layouts().constFind(id);
            if (now == self->m_controller.layouts().cend())
                return;
            QHCanvasCardLayout complete = full;
            complete.scrollOffset = now->scrollOffset;
            complete.showsOpenArrows = now->showsOpenArrows;
            self->storeCardLayout(id, complete);
        });
}
