// What acts on the selection rather than on a drag: the context-menu target of a secondary
// click, what the selection bar offers and where it stands, and the bar's actions, each one undo
// step under its own name.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHCore/Canvas/QHCanvasGeometry.h"

#include <algorithm>

namespace {

using Kind = QHCanvasNode::Kind;

// Gaps between the selection bar's anchor and what it stands over: a connector's midpoint, the top
// of plain cards, the top of a selection holding a frame. They are subtracted after toView, so
// they stay the same at any zoom.
constexpr double edgeBarGap = 20;
constexpr double cardBarGap = 12;
constexpr double frameBarGap = 34;

bool isFrame(const QHCanvasNode &node)
{
    return node.kind() == Kind::group;
}

// Goes by kind alone. Callers that must pass over task lists test taskList() as well.
bool isTextCard(const QHCanvasNode &node)
{
    return node.kind() == Kind::text;
}

// A text card's size as the bar reports it; an absent size is the standard one.
double shownTextSize(const QHCanvasNode &node)
{
    // The clamp touches the reported value, not the stored one: a card holding 500 reports 200 and
    // keeps its 500.
    return std::clamp(node.qhTextSize.value_or(QHCanvasTextSize::standard), 6.0, 200.0);
}

QList<QHWhiteboardAction> actions(std::initializer_list<QHWhiteboardAction::Kind> kinds)
{
    QList<QHWhiteboardAction> list;
    for (const QHWhiteboardAction::Kind kind : kinds)
        list.append(QHWhiteboardAction::of(kind));
    return list;
}

} // namespace

// Null when no connector is selected or when the selected id is no longer in the document. The
// pointer leads into m_document.edges, so don't hold it across a change to that list.
const QHCanvasEdge *QHWhiteboardController::selectedConnector() const
{
    if (!m_selectedEdge)
        return nullptr;
    for (const QHCanvasEdge &edge : m_document.edges)
        if (edge.id == *m_selectedEdge)
            return &edge;
    return nullptr;
}

// Ids without a node in the document are skipped, so the result can be shorter than
// m_selectedNodes, even empty. The selection is a set, so the order of the cards means nothing.
// The pointers lead into the document and are for immediate use.
QList<const QHCanvasNode *> QHWhiteboardController::selectedCards() const
{
    QList<const QHCanvasNode *> cards;
    for (const QString &id : m_selectedNodes)
        if (const QHCanvasNode *node = m_document.node(id))
            cards.append(node);
    return cards;
}

// Decides without changing anything, so showContextMenu and selectContextMenuTarget can both ask
// it about the same point. An empty result means no menu here, which is not the same as the
// board's own menu.
std::optional<QHWhiteboardController::ContextMenuTarget> QHWhiteboardController::contextMenuTarget(const QPointF &point) const
{
    if (isReadOnly)
        return std::nullopt;
    const Hit hit = hitTest(point);
    if (hit.kind == Hit::Kind::none)
        return ContextMenuTarget::board;
    if (taskListCardOf(hit))
        return taskListMenuTarget(hit);
    // A frame's body is board; note cards, connectors and frame labels have no menu of the board.
    if (hit.kind == Hit::Kind::node)
        if (const QHCanvasNode *node = m_document.node(hit.id); node && isFrame(*node))
            return ContextMenuTarget::board;
    return std::nullopt;
}

// Returns false when the point has no menu, and then leaves text editing and selection alone. For
// the board it returns true even without a delegate to show the menu.
bool QHWhiteboardController::showContextMenu(const QPointF &point)
{
    const std::optional<ContextMenuTarget> target = contextMenuTarget(point);
    if (!target)
        return false;
    finishTextEditing();
    if (*target != ContextMenuTarget::board)
        return showTaskListMenu(point);
    clearSelection();
    if (delegate)
        delegate->whiteboardShowBoardMenu(*this, point);
    return true;
}

// Makes the selection match the menu's target. A point without a target leaves the selection as it
// is, since an empty optional never equals board. Dereferencing taskListCardOf holds because a
// target other than board comes only from the branch that has already found such a card.
void QHWhiteboardController::selectContextMenuTarget(const QPointF &point)
{
    const std::optional<ContextMenuTarget> target = contextMenuTarget(point);
    if (target == ContextMenuTarget::board)
        clearSelection();
    else if (target)
        select({ *taskListCardOf(hitTest(point)) });
}

// Describes the bar for the current selection. A connector is looked at before cards; a read-only
// board or an empty selection gets the default info without actions.
QHWhiteboardSelectionInfo QHWhiteboardController::selectionInfo() const
{
    using A = QHWhiteboardAction::Kind;
    QHWhiteboardSelectionInfo info;
    if (isReadOnly)
        return info;
    if (const QHCanvasEdge *edge = selectedConnector()) {
        // The arrow actions carry the opposite of the present state, so choosing one toggles it: a
        // connector with an arrow at its end offers arrowAtEnd(false), which perform writes as
        // "none".
        info.actions = { QHWhiteboardAction::of(A::editLabel), QHWhiteboardAction::arrowAtStart(!edge->hasArrowAtStart()),
            QHWhiteboardAction::arrowAtEnd(!edge->hasArrowAtEnd()), QHWhiteboardAction::of(A::deleteSelection) };
        info.showsColors = true;
        info.count = 1;
        info.isEdge = true;
        info.currentColor = edge->color;
        info.hasArrowAtStart = edge->hasArrowAtStart();
        info.hasArrowAtEnd = edge->hasArrowAtEnd();
        return info;
    }
    const QList<const QHCanvasNode *> cards = selectedCards();
    if (cards.isEmpty())
        return info;
    info.count = int(cards.size());
    info.currentColor = cards.first()->color;
    // Finds the one text size the selected text cards share. Sizes 16, 24, 16 set mixed at the
    // second card, and it stays set although the last matches the first, so no current size is
    // reported. The clamped sizes are compared: 250 and 300 both count as 200.
    std::optional<double> shared;
    bool mixed = false;
    for (const QHCanvasNode *card : cards) {
        if (!isTextCard(*card) || card->taskList())
            continue;
        info.showsTextSizes = true;
        const double size = shownTextSize(*card);
        if (shared && *shared != size)
            mixed = true;
        shared = size;
    }
    if (!mixed)
        info.currentTextSize = shared;
    // Several cards get just the actions that work on a whole selection; editing, opening and
    // stacking are offered for a single card.
    if (cards.size() > 1) {
        info.actions = actions({ A::wrapInFrame, A::duplicate, A::deleteSelection });
        info.showsColors = true;
        return info;
    }
    const QHCanvasNode &card = *cards.first();
    info.showsColors = true;
    // The order of the tests matters: shapes and task lists can also be of the text kind, so they
    // must be caught before isTextCard, or they would be offered the plain text card's actions.
    if (isFrame(card)) {
        info.actions = actions({ A::edit, A::deleteSelection });
    } else if (card.qhShape) {
        info.actions = actions({ A::edit, A::duplicate, A::bringToFront, A::sendToBack, A::deleteSelection });
        info.showsShapes = true;
    } else if (card.taskList()) {
        info.actions = actions({ A::duplicate, A::deleteSelection });
    } else if (isTextCard(card)) {
        // A sample board makes no notes, and a card with nothing written makes none either.
        if (isScratch || !card.text || card.text->trimmed().isEmpty())
            info.actions = actions({ A::edit, A::duplicate, A::deleteSelection });
        else
            info.actions = actions({ A::edit, A::turnIntoNote, A::duplicate, A::deleteSelection });
    } else if (boardIsMissing(card)) {
        // Tested before the cards that open, so a card whose board is missing is not offered
        // openNote.
        info.actions = actions({ A::deleteSelection });
    } else if (card.isNoteCard() || card.isBoardCard() || card.isAttachmentCard()) {
        info.actions = actions({ A::openNote, A::deleteSelection });
    } else if (card.kind() == Kind::link && card.url && QUrl(*card.url).isValid() && !card.url->isEmpty()) {
        info.actions = actions({ A::openNote, A::duplicate, A::deleteSelection });
    } else {
        info.actions = actions({ A::deleteSelection });
        // Takes back the colours switched on above for single cards.
        info.showsColors = false;
    }
    return info;
}

QHash<QString, QRectF> QHWhiteboardController::cardFrames() const
{
    QHash<QString, QRectF> frames;
    for (const QHCanvasNode &node : m_document.nodes)
        frames.insert(node.id, cardFrame(node));
    return frames;
}

// The point the bar stands over, in view coordinates; empty means there is no place for a bar.
std::optional<QPointF> QHWhiteboardController::selectionBarAnchor() const
{
    if (const QHCanvasEdge *edge = selectedConnector()) {
        const std::optional<QHCanvasCurve> curve
            = QHCanvasGeometry::curve(*edge, cardFrames(), QHCanvasGeometry::shapes(m_document.nodes));
        if (!curve)
            return std::nullopt;
        // The curve is in board coordinates, so its midpoint is converted first and then lifted by
        // the gap.
        return toView(curve->point(0.5)) - QPointF(0, edgeBarGap);
    }
    const QList<const QHCanvasNode *> cards = selectedCards();
    if (cards.isEmpty())
        return std::nullopt;
    // The bar hides while cards are dragged.
    if (const auto *move = m_gesture ? std::get_if<MoveGesture>(&*m_gesture) : nullptr; move && move->moved)
        return std::nullopt;
    QList<QRectF> rects;
    bool holdsFrame = false;
    for (const QHCanvasNode *card : cards) {
        rects.append(cardFrame(*card));
        holdsFrame = holdsFrame || isFrame(*card);
    }
    const std::optional<QRectF> bounds = QHCanvasGeometry::bounds(rects);
    if (!bounds)
        return std::nullopt;
    const QPointF topLeft = toView(bounds->topLeft());
    const double width = bounds->width() * scale();
    // Centred over the selection's top edge. With the top left at (100, 200) in the view and a
    // board width of 300 at scale 0.5, the width is 150 and the anchor (175, 188), or (175, 166)
    // if a frame is among the cards.
    return QPointF(topLeft.x() + width / 2, topLeft.y() - (holdsFrame ? frameBarGap : cardBarGap));
}

// Runs one action on the selection. Open text editing is finished first, so that text is settled
// before the action reads or changes the document.
void QHWhiteboardController::perform(const QHWhiteboardAction &action)
{
    using A = QHWhiteboardAction::Kind;
    if (isReadOnly)
        return;
    finishTextEditing();
    // A writable counterpart of selectedConnector(), looked up after finishTextEditing so that it
    // points into the document as it stands by then. It stays null when cards are selected.
    QHCanvasEdge *edge = nullptr;
    if (m_selectedEdge)
        for (QHCanvasEdge &candidate : m_document.edges)
            if (candidate.id == *m_selectedEdge)
                edge = &candidate;
    switch (action.kind) {
    case A::color:
        if (edge)
            edge->color = action.color;
        for (QHCanvasNode &node : m_document.nodes)
            if (m_selectedNodes.contains(node.id))
                node.color = action.color;
        // One commit after both loops, so recolouring a whole selection is undone in one step.
        commit(QStringLiteral("Change Colour"));
        break;
    case A::shape:
        // Cards without a shape are passed over; this changes a shape but never gives one to a
        // plain card.
        for (QHCanvasNode &node : m_document.nodes)
            if (m_selectedNodes.contains(node.id) && node.qhShape)
                node.qhShape = QHCanvasShapes::rawValue(action.shape);
        commit(QStringLiteral("Change Shape"));
        break;
    case A::textSize:
        for (QHCanvasNode &node : m_document.nodes) {
            // The same cards selectionInfo counts for the text size, so the bar's size and the
            // change agree.
            if (!m_selectedNodes.contains(node.id) || !isTextCard(node) || node.taskList())
                continue;
            // The standard size is stored as none.
            if (action.textSize == QHCanvasTextSize::standard)
                node.qhTextSize.reset();
            else
                node.qhTextSize = action.textSize;
            // Drops any entry under this key in extras, so no second size remains beside
            // qhTextSize.
            node.extras.erase(QStringLiteral("qh-text-size"));
        }
        commit(QStringLiteral("Change Text Size"));
        break;
    case A::arrowAtStart:
    case A::arrowAtEnd:
        if (edge) {
            const QString end = action.arrow ? QStringLiteral("arrow") : QStringLiteral("none");
            (action.kind == A::arrowAtStart ? edge->fromEnd : edge->toEnd) = end;
            // Inside the test, so without a connector no undo step is made.
            commit(QStringLiteral("Change Arrow"));
        }
        break;
    case A::duplicate:
        duplicateSelection();
        break;
    case A::deleteSelection:
        deleteSelection();
        break;
    case A::bringToFront:
        bringSelectionToFront();
        break;
    case A::sendToBack:
        sendSelectionToBack();
        break;
    case A::wrapInFrame:
        wrapSelectionInFrame();
        break;
    case A::editLabel:
        if (edge)
            beginLabelEditing(edge->id);
        break;
    case A::edit: {
        const QList<const QHCanvasNode *> cards = selectedCards();
        // Both counts are needed: a selected id whose node is gone gives one id but no card. This
        // returns rather than breaks, skipping the refresh below.
        if (m_selectedNodes.size() != 1 || cards.size() != 1)
            return;
        const QString id = cards.first()->id;
        if (isFrame(*cards.first()))
            requestFrameName(id, false);
        else
            beginTextEditing(id);
        break;
    }
    case A::openNote:
        if (m_selectedNodes.size() == 1)
            openCard(*m_selectedNodes.cbegin());
        break;
    case A::turnIntoNote:
        // turnIntoNote checks the card again and hands the note's making to the delegate. The card
        // changes, and its undo step is committed, in a callback that may come after this method
        // has returned.
        if (m_selectedNodes.size() == 1)
            turnIntoNote(*m_selectedNodes.cbegin());
        break;
    }
    refreshOverlay();
    tellStateChanged();
}
