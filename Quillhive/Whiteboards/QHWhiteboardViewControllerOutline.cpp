// A card's control button: a note card's outline in a popover beside the button.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"
#include "Quillhive/Whiteboards/QHWhiteboardOutlineViewController.h"
#include "Quillhive/Widgets/QHPopover.h"

void QHWhiteboardViewController::whiteboardShowOutline(
    QHWhiteboardController &controller, const QString &node, const QRectF &anchor)
{
    // A task-list card's control stands for its list's own menu, not for an outline; a card that
    // is gone shows an empty outline.
    if (const QHCanvasNode *card = controller.document().node(node); card && card->taskList()) {
        showTaskListMenu(node, anchor);
        return;
    }
    showOutline(node, anchor);
}

void QHWhiteboardViewController::showOutline(const QString &node, const QRectF &anchor)
{
    if (m_outlinePopover)
        m_outlinePopover->close();
    auto *popover = new QHPopover(this);
    popover->setObjectName(QStringLiteral("noteOutlinePopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setBehavior(QHPopover::Behavior::transient);
    const QPointer<QHWhiteboardViewController> self(this);
    auto *outline = new QHWhiteboardOutlineViewController(
        [self]() -> QHWhiteboardController * { return self && !self->m_tornDown ? &self->m_controller : nullptr; },
        node,
        [self, node] {
            if (!self)
                return;
            if (self->m_outlinePopover)
                self->m_outlinePopover->close();
            if (!self->m_tornDown)
                self->m_controller.openCard(node);
        });
    popover->setContentWidget(outline);
    connect(popover, &QHPopover::closed, outline, [outline] { outline->popoverWillClose(); });
    m_outlinePopover = popover;
    popover->showRelativeTo(anchor.toAlignedRect(), m_canvas, Qt::RightEdge);
}
