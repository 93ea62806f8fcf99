// Tools, pointer gestures, what lies under a point, the hovered card, the pointer's shape and the
// overlay that shows them.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

// View points; a board distance is the view distance divided by the scale.
constexpr qreal handleRadius = 9;
// A finger is less exact than a pointer, so touch gets a wider reach here and in the touch values
// below.
constexpr qreal touchHandleRadius = 22;
constexpr qreal sideHandleInset = 6;
constexpr qreal curveDistance = 6;
constexpr qreal touchCurveDistance = 14;
constexpr qreal touchControlGrowth = 8;
constexpr qreal touchTaskRowSlop = 6;
constexpr qreal touchFoldSlop = 8;
constexpr qreal tapTurnsIntoPan = 6;
constexpr qreal pressTurnsIntoMove = 4;
// Smaller than pressTurnsIntoMove, so a press that turns into a move shifts its card at once.
constexpr qreal moveStarts = 2;
// Board points.
constexpr qreal smallestBand = 30;
// Centred on the press when the band stays under smallestBand in either direction.
const QSizeF clickedShapeSize(170, 110);

bool isFrame(const QHCanvasNode &node)
{
    return node.type == QLatin1String("group");
}

qreal distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

QRectF spanned(const QPointF &a, const QPointF &b)
{
    // Normalized, so a drag up or to the left still gives a rectangle of positive size.
    return QRectF(a, b).normalized();
}

} // namespace

// Gives nothing for a key without a tool, which handleKey reports as unused. Keys are compared in
// lower case, since Shift delivers "L" for "l".
std::optional<QHWhiteboardTool> QHWhiteboardTool::forKey(const QString &key, bool shift)
{
    const QString lower = key.toLower();
    // With Shift only L has a tool, the arrow; Shift+V, for one, chooses nothing.
    if (shift)
        return lower == QLatin1String("l") ? std::optional(of(Kind::arrow)) : std::nullopt;
    if (lower == QLatin1String("v"))
        return of(Kind::select);
    if (lower == QLatin1String("h"))
        return of(Kind::hand);
    if (lower == QLatin1String("t"))
        return of(Kind::text);
    if (lower == QLatin1String("l"))
        return of(Kind::line);
    if (lower == QLatin1String("r"))
        return shapeTool(QHCanvasShape::rectangle);
    if (lower == QLatin1String("o"))
        return shapeTool(QHCanvasShape::ellipse);
    if (lower == QLatin1String("p"))
        return shapeTool(QHCanvasShape::triangle);
    if (lower == QLatin1String("f"))
        return of(Kind::frame);
    return std::nullopt;
}

QString QHWhiteboardTool::hint() const
{
    switch (kind) {
    case Kind::select:
        return QStringLiteral("Drag to select. Drag a card to move it. Double-click empty space for a text box.");
    case Kind::hand:
        return QStringLiteral("Drag to move around the board.");
    case Kind::text:
        return QStringLiteral("Click where you want a text box.");
    case Kind::line:
    case Kind::arrow:
        return QStringLiteral("Drag from one card to another. Let go on empty space to make a new text box there.");
    case Kind::frame:
        return QStringLiteral("Drag out a frame. Anything inside it moves with it.");
    case Kind::shape:
        return QStringLiteral("Drag out a shape, or click for the standard size. Double-click it to type.");
    }
    return {};
}

void QHWhiteboardController::setTool(const QHWhiteboardTool &tool)
{
    // A read-only board takes only the two tools that add nothing to it.
    if (isReadOnly && tool.kind != QHWhiteboardTool::Kind::select && tool.kind != QHWhiteboardTool::Kind::hand)
        return;
    finishTextEditing();
    m_tool = tool;
    tellStateChanged();
}

// Picks the one card that shows connector handles: a single selected card first, then the hovered
// one. A selected frame falls through to the hovered card. The id may name a card no longer in the
// document, so callers look it up again.
std::optional<QString> QHWhiteboardController::connectorHandleCard() const
{
    if (m_selectedNodes.size() == 1) {
        const QString id = *m_selectedNodes.cbegin();
        const QHCanvasNode *node = m_document.node(id);
        if (!node || !isFrame(*node))
            return id;
    }
    // Touch has no hovering pointer, so there only a selected card shows handles.
    if (touchMode || !m_hoveredNode)
        return std::nullopt;
    const QHCanvasNode *hovered = m_document.node(*m_hoveredNode);
    if (hovered && isFrame(*hovered))
        return std::nullopt;
    return m_hoveredNode;
}

// Gives the card a connector can start from or end on. Frames are excluded even when hit as a
// node, and so are hits on connectors, frame labels and the resize corner.
std::optional<QString> QHWhiteboardController::hitCard(const Hit &hit) const
{
    switch (hit.kind) {
    case Hit::Kind::cardControl:
    case Hit::Kind::fold:
    case Hit::Kind::link:
    case Hit::Kind::side:
    case Hit::Kind::node:
    case Hit::Kind::taskRow:
    case Hit::Kind::showAll: {
        const QHCanvasNode *node = m_document.node(hit.id);
        if (node && isFrame(*node))
            return std::nullopt;
        return hit.id;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QHCanvasCurve> QHWhiteboardController::curveOf(const QHCanvasEdge &edge) const
{
    QHash<QString, QRectF> frames;
    // Only the two ends are needed for a single curve, so the other cards are left out.
    for (const QHCanvasNode &node : m_document.nodes)
        if (node.id == edge.fromNode || node.id == edge.toNode)
            frames.insert(node.id, node.frame());
    return QHCanvasGeometry::curve(edge, frames, QHCanvasGeometry::shapes(m_document.nodes));
}

// Gives the first match in a fixed order: resize corner, connector handles, connector labels,
// cards, connector curves, frames. Handles come before cards because they lie on a card's edge and
// would otherwise be hidden by it; frames come last so that their contents can be reached.
QHWhiteboardController::Hit QHWhiteboardController::hitTest(const QPointF &point) const
{
    const QPointF p = toBoard(point);
    // Divided by the scale so the reach on screen stays the same: 9 view points are 18 board
    // points at scale 0.5.
    const qreal r = (touchMode ? touchHandleRadius : handleRadius) / m_scale;
    if (!isReadOnly) {
        if (m_selectedNodes.size() == 1) {
            const QString id = *m_selectedNodes.cbegin();
            if (const QHCanvasNode *node = m_document.node(id);
                node && distance(p, cardFrame(*node).bottomRight()) <= r)
                return Hit::of(Hit::Kind::resize, id);
        }
        const std::optional<QString> handleCard = connectorHandleCard();
        if (const QHCanvasNode *node = handleCard ? m_document.node(*handleCard) : nullptr) {
            const QRectF rect = cardFrame(*node);
            const qreal d = sideHandleInset / m_scale;
            for (QHCanvasSide side : QHCanvasSides::allCases()) {
                const QPointF a = QHCanvasGeometry::anchor(rect, side, node->drawnShape());
                bool skipped = false;
                // When the shape's handle sits where a plain rectangle's would, points well inside
                // the card are left to its contents, so a handle doesn't swallow clicks on the
                // text beside it.
                if (a == QHCanvasGeometry::anchor(rect, side)) {
                    skipped = rect.adjusted(d, d, -d, -d).contains(p);
                } else {
                    // A handle off the box's own anchor is judged along its side's direction
                    // instead. With the top handle at y 50 and scale 1, a point at y 57 is left to
                    // the card, while one at y 55 still counts.
                    switch (side) {
                    case QHCanvasSide::top:
                        skipped = p.y() > a.y() + d;
                        break;
                    case QHCanvasSide::right:
                        skipped = p.x() < a.x() - d;
                        break;
                    case QHCanvasSide::bottom:
                        skipped = p.y() < a.y() - d;
                        break;
                    case QHCanvasSide::left:
                        skipped = p.x() > a.x() + d;
                        break;
                    }
                }
                if (!skipped && distance(p, a) <= r) {
                    Hit hit = Hit::of(Hit::Kind::side, node->id);
                    hit.side = side;
                    return hit;
                }
            }
        }
    }
    // Label places come from the scene, so without one this test is skipped. Later connectors are
    // tried first.
    if (scene)
        for (auto edge = m_document.edges.crbegin(); edge != m_document.edges.crend(); ++edge)
            if (const std::optional<QRectF> label = scene->edgeLabelRect(edge->id); label && label->contains(p))
                return Hit::of(Hit::Kind::edge, edge->id);
    // From the end of the list, as later cards lie in front. Frames wait for the last loop.
    for (auto node = m_document.nodes.crbegin(); node != m_document.nodes.crend(); ++node) {
        if (isFrame(*node))
            continue;
        const QRectF rect = cardFrame(*node);
        if (!rect.contains(p))
            continue;
        // Layouts measure from the card's top-left corner, so the tests below use q, not p.
        const QPointF q = p - rect.topLeft();
        const auto layout = m_layouts.constFind(node->id);
        // A card without a layout is one single target.
        if (layout == m_layouts.cend())
            return Hit::of(Hit::Kind::node, node->id);
        const qreal growth = touchMode ? touchControlGrowth / m_scale : 0;
        if (layout->cardControl && layout->cardControl->adjusted(-growth, -growth, growth, growth).contains(q))
            return Hit::of(Hit::Kind::cardControl, node->id);
        // Rows are tried before fold marks and links, so within a row the row decides.
        if (node->taskList()) {
            if (const auto row = layout->taskRow(q, touchMode ? touchTaskRowSlop / m_scale : 0)) {
                Hit hit = Hit::of(Hit::Kind::taskRow, node->id);
                hit.task = row->id;
                hit.part = row->part;
                return hit;
            }
            // The body is tested as seen, the target in scrolled content: with a scroll offset of
            // 40, a point at y 100 is looked up at 140.
            if (layout->bodyFrame && layout->bodyFrame->contains(q) && layout->showAllTarget
                && layout->showAllTarget->contains(QPointF(q.x(), q.y() + layout->scrollOffset)))
                return Hit::of(Hit::Kind::showAll, node->id);
        }
        // Fold targets come before links, so where the two overlap the section folds.
        if (const std::optional<QString> heading = layout->foldTarget(q, touchMode ? touchFoldSlop / m_scale : 0)) {
            Hit hit = Hit::of(Hit::Kind::fold, node->id);
            hit.detail = *heading;
            return hit;
        }
        if (const std::optional<QString> target = layout->link(q)) {
            Hit hit = Hit::of(Hit::Kind::link, node->id);
            hit.detail = *target;
            return hit;
        }
        // The search ends at the first card holding the point, so nothing beneath it can be hit
        // through it.
        return Hit::of(Hit::Kind::node, node->id);
    }
    if (!m_document.edges.isEmpty()) {
        // Frames and shapes are gathered once for all connectors, where curveOf would gather them
        // again for each.
        QHash<QString, QRectF> frames;
        for (const QHCanvasNode &node : m_document.nodes)
            frames.insert(node.id, node.frame());
        const QHash<QString, QHCanvasShape> shapes = QHCanvasGeometry::shapes(m_document.nodes);
        const qreal reach = (touchMode ? touchCurveDistance : curveDistance) / m_scale;
        for (auto edge = m_document.edges.crbegin(); edge != m_document.edges.crend(); ++edge)
            if (const std::optional<QHCanvasCurve> curve = QHCanvasGeometry::curve(*edge, frames, shapes);
                curve && curve->distance(p) <= reach)
                return Hit::of(Hit::Kind::edge, edge->id);
    }
    for (auto node = m_document.nodes.crbegin(); node != m_document.nodes.crend(); ++node) {
        if (!isFrame(*node))
            continue;
        // The label is tested apart from the frame's area, since it may be hit where the area
        // isn't, and a double-click on it asks for a name.
        if (const std::optional<QRectF> label = scene ? scene->frameLabelRect(node->id) : std::nullopt;
            label && label->contains(p))
            return Hit::of(Hit::Kind::frameLabel, node->id);
        if (node->frame().contains(p))
            return Hit::of(Hit::Kind::node, node->id);
    }
    return Hit::of(Hit::Kind::none);
}

void QHWhiteboardController::hover(const QPointF &point)
{
    if (isReadOnly)
        return;
    const Hit hit = hitTest(point);
    // hitCard gives nothing for the resize corner, so it is counted as its card here; otherwise
    // the hovered card would be lost on reaching its corner.
    const std::optional<QString> card = hit.kind == Hit::Kind::resize ? std::optional(hit.id) : hitCard(hit);
    // Pointer moves within one card end here, without rebuilding the overlay.
    if (card == m_hoveredNode)
        return;
    m_hoveredNode = card;
    refreshOverlay();
}

void QHWhiteboardController::pointerExited()
{
    if (!m_hoveredNode)
        return;
    m_hoveredNode.reset();
    refreshOverlay();
}

QHWhiteboardCursor QHWhiteboardController::cursor(const QPointF &point) const
{
    // Tested before isReadOnly, because panning works on a read-only board too. The hand closes
    // only while a pan is running.
    if (m_spaceDown || m_tool.kind == QHWhiteboardTool::Kind::hand)
        return m_gesture && std::holds_alternative<PanGesture>(*m_gesture) ? QHWhiteboardCursor::closedHand
                                                                           : QHWhiteboardCursor::openHand;
    if (isReadOnly)
        return QHWhiteboardCursor::arrow;
    // The other tools draw or place something wherever they are used, so what lies under the point
    // doesn't matter.
    if (m_tool.kind != QHWhiteboardTool::Kind::select)
        return QHWhiteboardCursor::crosshair;
    switch (hitTest(point).kind) {
    case Hit::Kind::cardControl:
    case Hit::Kind::fold:
    case Hit::Kind::link:
        return QHWhiteboardCursor::pointer;
    case Hit::Kind::side:
        return QHWhiteboardCursor::crosshair;
    case Hit::Kind::resize:
        return QHWhiteboardCursor::resize;
    default:
        return QHWhiteboardCursor::arrow;
    }
}

// Builds the whole overlay anew from the selection, hover and gesture, so a mark that no longer
// applies disappears by being left out. Anything that changes one of these has to call it
// afterwards.
void QHWhiteboardController::refreshOverlay()
{
    QHWhiteboardScene::Overlay overlay;
    for (const QString &id : m_selectedNodes)
        if (const QHCanvasNode *node = m_document.node(id))
            overlay.selection.append(cardFrame(*node));
    // Handles would invite edits a read-only board refuses, and would lie around text being typed.
    if (!isReadOnly && !m_editing) {
        const std::optional<QString> handleCard = connectorHandleCard();
        if (const QHCanvasNode *node = handleCard ? m_document.node(*handleCard) : nullptr)
            for (QHCanvasSide side : QHCanvasSides::allCases())
                overlay.handles.append(QHCanvasGeometry::anchor(cardFrame(*node), side, node->drawnShape()));
        if (m_selectedNodes.size() == 1)
            if (const QHCanvasNode *node = m_document.node(*m_selectedNodes.cbegin()))
                overlay.resizeHandle = cardFrame(*node).bottomRight();
    }
    if (m_gesture) {
        if (const auto *connect = std::get_if<ConnectGesture>(&*m_gesture)) {
            if (const QHCanvasNode *from = m_document.node(connect->from)) {
                const QRectF rect = cardFrame(*from);
                // A connector pulled from a handle keeps that side. One begun with a tool has
                // none, so its start jumps to the side facing the pointer, taken as a rectangle
                // without size.
                const QHCanvasSide side
                    = connect->side.value_or(QHCanvasGeometry::sidesFacing(rect, QRectF(connect->current, QSizeF())).from);
                const QPointF start = QHCanvasGeometry::anchor(rect, side, from->drawnShape());
                overlay.liveCurve = QHCanvasGeometry::curve(start, QHCanvasSides::normal(side), connect->current, std::nullopt);
                if (const QHCanvasNode *drop = connect->drop ? m_document.node(*connect->drop) : nullptr)
                    overlay.drop = cardFrame(*drop);
            }
        } else if (const auto *marquee = std::get_if<MarqueeGesture>(&*m_gesture)) {
            overlay.marquee = spanned(marquee->start, marquee->current);
        } else if (const auto *band = std::get_if<RubberBandGesture>(&*m_gesture)) {
            overlay.preview = spanned(band->start, band->current);
        }
    }
    // Kept even without a scene.
    m_overlay = overlay;
    if (scene)
        scene->setOverlay(overlay);
    updateOpenArrows();
}

void QHWhiteboardController::pointerDown(
    const QPointF &point, QHWhiteboardModifiers modifiers, int clickCount, bool isTouch, bool secondary)
{
    finishTextEditing();
    // Panning comes before any hit test, so space, the hand tool or the secondary button moves the
    // board even when pressed on a card.
    if (m_spaceDown || m_tool.kind == QHWhiteboardTool::Kind::hand || secondary) {
        m_gesture = PanGesture { point, m_offset };
        return;
    }
    const Hit hit = hitTest(point);
    const QPointF p = toBoard(point);
    if (isReadOnly) {
        // A read-only board decides on release, as the press may still become a pan.
        m_gesture = TapGesture { point, hit };
        return;
    }
    switch (m_tool.kind) {
    case QHWhiteboardTool::Kind::text:
        // Placing a text box uses the tool up: the default tool is back before the card is added.
        m_tool = QHWhiteboardTool();
        tellStateChanged();
        addTextCard(p);
        return;
    case QHWhiteboardTool::Kind::shape:
        // Start and current are the same point until the pointer moves; a release without movement
        // counts as a click.
        m_gesture = RubberBandGesture { m_tool.shape, p, p };
        refreshOverlay();
        return;
    case QHWhiteboardTool::Kind::frame:
        m_gesture = RubberBandGesture { std::nullopt, p, p };
        refreshOverlay();
        return;
    case QHWhiteboardTool::Kind::line:
    case QHWhiteboardTool::Kind::arrow:
        // A press away from any card starts nothing and leaves the tool chosen. The side stays
        // open so that it can follow the pointer.
        if (const std::optional<QString> card = hitCard(hit)) {
            m_gesture = ConnectGesture { *card, std::nullopt, p, std::nullopt, m_tool.kind == QHWhiteboardTool::Kind::arrow };
            refreshOverlay();
        }
        return;
    case QHWhiteboardTool::Kind::select:
    case QHWhiteboardTool::Kind::hand:
        break;
    }
    const bool multiple = clickCount >= 2;
    switch (hit.kind) {
    case Hit::Kind::cardControl:
    case Hit::Kind::fold:
    case Hit::Kind::showAll:
        // Acted on at release, because a drag from here should still move the card.
        m_gesture = PressGesture { hit.id, hit, point, p, modifiers };
        break;
    case Hit::Kind::taskRow:
        // The second click of a double-click on the row itself starts no press; the row's other
        // parts answer to every click.
        if (!multiple || hit.part != QHCanvasCardLayout::TaskRowPart::row)
            m_gesture = PressGesture { hit.id, hit, point, p, modifiers };
        break;
    case Hit::Kind::link:
        // One click selects, so that a card can be dragged by its link; a double-click opens the
        // link.
        if (!multiple)
            selectAndBeginMove(hit.id, modifiers, p);
        else if (delegate)
            delegate->whiteboardOpenLink(*this, hit.detail);
        break;
    case Hit::Kind::side:
        // A connector pulled from a handle is made with an arrow; only the line tool makes one
        // without.
        m_gesture = ConnectGesture { hit.id, hit.side, p, std::nullopt, true };
        refreshOverlay();
        break;
    case Hit::Kind::resize:
        // Keeps the frame that sizes are measured from and the whole card as it was, which
        // cancelGesture restores from.
        if (const QHCanvasNode *node = m_document.node(hit.id))
            m_gesture = ResizeGesture { hit.id, cardFrame(*node), p, *node };
        break;
    case Hit::Kind::edge:
        selectEdge(hit.id);
        if (multiple)
            beginLabelEditing(hit.id);
        break;
    case Hit::Kind::node:
        if (!multiple) {
            // A double-click doesn't start a move. On a task list it does nothing here, since its
            // rows answer to clicks themselves.
            selectAndBeginMove(hit.id, modifiers, p);
        } else if (const QHCanvasNode *node = m_document.node(hit.id); node && !node->taskList()) {
            if (node->type == QLatin1String("text"))
                beginTextEditing(hit.id);
            else
                openCard(hit.id);
        }
        break;
    case Hit::Kind::frameLabel:
        if (!multiple)
            selectAndBeginMove(hit.id, modifiers, p);
        else
            requestFrameName(hit.id, false);
        break;
    case Hit::Kind::none:
        if (multiple) {
            // Double-clicking empty space adds a text box without changing the tool first.
            addTextCard(p);
        } else if (isTouch) {
            // A finger dragging over empty space pans, where a pointer would draw a selection
            // rectangle.
            clearSelection();
            m_gesture = PanGesture { point, m_offset };
        } else {
            // Shift keeps the old selection as the base that the rectangle adds to.
            const QSet<QString> base = modifiers.testFlag(QHWhiteboardModifier::shift) ? m_selectedNodes : QSet<QString>();
            m_selectedNodes = base;
            m_selectedEdge.reset();
            showSelectedEdge();
            m_gesture = MarqueeGesture { p, p, base };
            refreshOverlay();
            tellStateChanged();
        }
        break;
    }
}

void QHWhiteboardController::selectAndBeginMove(const QString &id, QHWhiteboardModifiers modifiers, const QPointF &point)
{
    // Noted before the selection changes, since pointerUp needs it to tell a click on a card of a
    // group from a first click.
    const bool wasSelected = m_selectedNodes.contains(id);
    if (modifiers.testFlag(QHWhiteboardModifier::shift)) {
        // Shift turns the card's selection on or off. If it goes off, the move still begins for
        // the cards that remain.
        if (wasSelected)
            m_selectedNodes.remove(id);
        else
            m_selectedNodes.insert(id);
    } else if (!wasSelected) {
        // A card already selected keeps its whole group here, or several cards could never be
        // dragged together; pointerUp narrows the group if nothing moved.
        m_selectedNodes = { id };
    }
    m_selectedEdge.reset();
    showSelectedEdge();
    MoveGesture move;
    if (modifiers.testFlag(QHWhiteboardModifier::option) && m_selectedNodes.contains(id)) {
        // With Option the copies start exactly over the originals and are the ones dragged. The
        // originals' ids are kept so that the selection can return to them.
        move.originals = m_selectedNodes;
        move.copies = m_document.duplicate(m_selectedNodes, QPointF(0, 0));
        m_selectedNodes = move.copies;
    }
    // Asked after the copying, so it is the copies and what moves with them that get origins, not
    // the cards they came from.
    move.ids = m_document.nodesMoved(m_selectedNodes);
    for (const QHCanvasNode &node : m_document.nodes)
        if (move.ids.contains(node.id) && !move.origin.contains(node.id))
            move.origin.insert(node.id, QPointF(node.x, node.y));
    move.start = point;
    move.hit = id;
    move.wasSelected = wasSelected;
    m_gesture = std::move(move);
    refreshOverlay();
    tellStateChanged();
}

void QHWhiteboardController::pointerMoved(const QPointF &point)
{
    if (!m_gesture)
        return;
    const QPointF p = toBoard(point);
    if (auto *pan = std::get_if<PanGesture>(&*m_gesture)) {
        // Measured in view points from where the pan began; board points would shift under the
        // pointer as the offset changes.
        setView(m_scale, pan->offset + (point - pan->start), true);
    } else if (auto *tap = std::get_if<TapGesture>(&*m_gesture)) {
        if (distance(point, tap->start) > tapTurnsIntoPan)
            m_gesture = PanGesture { tap->start, m_offset };
    } else if (auto *press = std::get_if<PressGesture>(&*m_gesture)) {
        if (distance(point, press->start) > pressTurnsIntoMove) {
            // Copied, because selectAndBeginMove replaces m_gesture and press would point into a
            // gesture that has gone.
            const PressGesture taken = *press;
            selectAndBeginMove(taken.node, taken.modifiers, taken.world);
            // Runs once more with the move now in place, so the card follows from this event on.
            // The move starts at the original press point.
            pointerMoved(point);
        }
    } else if (auto *move = std::get_if<MoveGesture>(&*m_gesture)) {
        // Once a move has begun, the threshold no longer applies, so a card can be put back
        // exactly where it was.
        if (!move->moved && m_scale * distance(move->start, p) <= moveStarts)
            return;
        const QPointF delta = p - move->start;
        for (QHCanvasNode &node : m_document.nodes)
            if (const auto origin = move->origin.constFind(node.id); origin != move->origin.cend()) {
                // Set from the stored origin, not added to the current place, so rounding and
                // repeated events can't build up: an origin of 100 and a drag of 30 give 130
                // however many events came between.
                node.x = origin->x() + delta.x();
                node.y = origin->y() + delta.y();
            }
        move->moved = true;
        refreshOverlay();
        tellStateChanged();
    } else if (auto *resize = std::get_if<ResizeGesture>(&*m_gesture)) {
        resizeTo(*resize, p);
    } else if (auto *connect = std::get_if<ConnectGesture>(&*m_gesture)) {
        const std::optional<QString> card = hitCard(hitTest(point));
        // A card can't be the drop target of its own connector.
        connect->drop = card == connect->from ? std::nullopt : card;
        connect->current = p;
        refreshOverlay();
    } else if (auto *marquee = std::get_if<MarqueeGesture>(&*m_gesture)) {
        marquee->current = p;
        const QRectF rect = spanned(marquee->start, p);
        // Starts from the base each time, so a card the rectangle has left is deselected again.
        // Frames are skipped, as they would be caught with nearly every drag inside them.
        QSet<QString> selected = marquee->base;
        for (const QHCanvasNode &node : m_document.nodes)
            if (!isFrame(node) && cardFrame(node).intersects(rect))
                selected.insert(node.id);
        m_selectedNodes = selected;
        refreshOverlay();
    } else if (auto *band = std::get_if<RubberBandGesture>(&*m_gesture)) {
        band->current = p;
        refreshOverlay();
    }
}

void QHWhiteboardController::resizeTo(const ResizeGesture &resize, const QPointF &point)
{
    QHCanvasNode *node = mutableNode(resize.id);
    if (!node)
        return;
    // The whole distance since the press, applied to the starting size, so going below a minimum
    // and back again loses nothing.
    const QPointF d = point - resize.start;
    const QRectF &frame = resize.frame;
    const bool frameNode = isFrame(*node);
    // Only width and height change, so the top-left corner stays put. A card of none of the kinds
    // below keeps its stored height.
    node->width = std::max(frame.width() + d.x(), frameNode ? 120.0 : 90.0);
    const double height = frame.height() + d.y();
    if (frameNode) {
        node->height = std::max(height, 80.0);
    } else if (node->isTaskList()) {
        node->height = std::max(height, QHWhiteboardTaskLists::minimumSize.height());
        // A task list needs more than the general minimum width, so the width is raised a second
        // time.
        node->width = std::max(node->width, QHWhiteboardTaskLists::minimumSize.width());
    } else if (node->qhShape) {
        node->height = std::max(height, 40.0);
    } else if (node->isNoteCard()) {
        node->height = std::max(height, 90.0);
    } else if (node->isBoardCard()) {
        node->height = std::max(height, 44.0);
    } else if (node->isAttachmentCard()) {
        // Keeps the starting proportions: 200 by 100 pulled to a width of 300 becomes 150 high.
        // The inner maximum prevents division by a zero width.
        node->height = std::max(frame.height() / std::max(frame.width(), 1.0) * node->width, 40.0);
    }
    refreshOverlay();
    tellStateChanged();
}

void QHWhiteboardController::pointerUp(const QPointF &point)
{
    if (!m_gesture)
        return;
    // Taken out before it is acted on, so the calls below find no gesture running and the overlay
    // is rebuilt without its marks.
    const Gesture gesture = std::move(*m_gesture);
    m_gesture.reset();
    const QPointF p = toBoard(point);
    if (const auto *taskPress = std::get_if<PressGesture>(&gesture))
        releaseTaskListPress(*taskPress);
    if (const auto *tap = std::get_if<TapGesture>(&gesture)) {
        performTap(tap->hit);
    } else if (const auto *press = std::get_if<PressGesture>(&gesture)) {
        // Uses the modifiers held at the press, not those at the release.
        if (press->hit.kind == Hit::Kind::fold)
            toggleFold(press->node, press->hit.detail, press->modifiers.testFlag(QHWhiteboardModifier::option));
        else if (press->hit.kind == Hit::Kind::cardControl)
            showOutline(press->node);
    } else if (const auto *move = std::get_if<MoveGesture>(&gesture)) {
        if (move->moved) {
            commit(QStringLiteral("Move"));
        } else if (!move->copies.isEmpty()) {
            // Copies that never moved changed nothing.
            m_document.remove(move->copies, {});
            // The selection had moved to the copies just removed, so it goes back to the
            // originals.
            m_selectedNodes = move->originals;
        } else if (move->wasSelected && m_selectedNodes.contains(move->hit) && m_selectedNodes.size() >= 2) {
            m_selectedNodes = { move->hit };
        }
    } else if (std::holds_alternative<ResizeGesture>(gesture)) {
        commit(QStringLiteral("Resize"));
    } else if (const auto *band = std::get_if<RubberBandGesture>(&gesture)) {
        finishRubberBand(*band, p);
    } else if (const auto *connect = std::get_if<ConnectGesture>(&gesture)) {
        finishConnect(*connect, point);
    }
    refreshOverlay();
    tellStateChanged();
}

void QHWhiteboardController::finishRubberBand(const RubberBandGesture &band, const QPointF &end)
{
    QRectF rect = spanned(band.start, end);
    // One short side is enough: a band of 200 by 10 is small.
    const bool small = rect.width() < smallestBand || rect.height() < smallestBand;
    QString id;
    if (band.shape) {
        // A click at (300, 200) gives a shape from (215, 145), 170 by 110, with the click at its
        // centre.
        if (small)
            rect = QRectF(band.start - QPointF(clickedShapeSize.width() / 2, clickedShapeSize.height() / 2), clickedShapeSize);
        id = m_document.addShape(*band.shape, rect);
    } else {
        // A frame has no standard size, so a click makes none, and the frame tool stays chosen for
        // another try.
        if (small)
            return;
        id = m_document.addFrame(rect, nextFreeFrameName());
    }
    m_selectedNodes = { id };
    m_selectedEdge.reset();
    showSelectedEdge();
    finishTextEditing();
    m_tool = QHWhiteboardTool();
    tellStateChanged();
    refreshOverlay();
    // Committed before the name is asked for, so the frame and its later rename are separate
    // steps.
    commit(band.shape ? QStringLiteral("Add Shape") : QStringLiteral("Add Frame"));
    if (!band.shape)
        requestFrameName(id, true);
}

void QHWhiteboardController::finishConnect(const ConnectGesture &connect, const QPointF &point)
{
    if (connect.drop) {
        const QHCanvasNode *from = m_document.node(connect.from);
        const QHCanvasNode *to = m_document.node(*connect.drop);
        // The arriving side is the one facing the start card; the leaving side is passed on as the
        // gesture has it, possibly open.
        const std::optional<QHCanvasSide> toSide = from && to
            ? std::optional(QHCanvasGeometry::sidesFacing(cardFrame(*from), cardFrame(*to)).to)
            : std::nullopt;
        // If no connection is made, nothing is committed and the selection stays.
        if (m_document.connect(connect.from, connect.side, *connect.drop, toSide, connect.arrow)) {
            m_selectedEdge.reset();
            showSelectedEdge();
            commit(QStringLiteral("Connect"));
        }
        return;
    }
    // Only truly empty board gets a new text box. Letting go over a connector, a frame or the
    // start card itself ends the gesture without a change.
    if (hitTest(point).kind != Hit::Kind::none || !m_document.node(connect.from))
        return;
    // A text box where the connector was let go, joined and open for typing; the end of its
    // edit commits both.
    const QString id = m_document.addText(QString(), toBoard(point));
    m_document.connect(connect.from, connect.side, id, std::nullopt, connect.arrow);
    // The new box is selected before its edit opens, so it is the selected card while typing. Left
    // blank, it is removed by endEditing.
    m_selectedNodes = { id };
    m_selectedEdge.reset();
    showSelectedEdge();
    beginTextEditing(id);
}

// Puts back the places and sizes the gesture changed and commits nothing, so no step remains. A
// pan's offset and the cards a selection rectangle has caught so far stay as they are.
void QHWhiteboardController::cancelGesture()
{
    if (!m_gesture)
        return;
    const Gesture gesture = std::move(*m_gesture);
    m_gesture.reset();
    if (const auto *move = std::get_if<MoveGesture>(&gesture)) {
        for (QHCanvasNode &node : m_document.nodes)
            if (const auto origin = move->origin.constFind(node.id); origin != move->origin.cend()) {
                node.x = origin->x();
                node.y = origin->y();
            }
        // The copies took the selection when the move began, so removing them has to hand it back
        // to the originals.
        if (!move->copies.isEmpty()) {
            m_document.remove(move->copies, {});
            m_selectedNodes = move->originals;
        }
    } else if (const auto *resize = std::get_if<ResizeGesture>(&gesture)) {
        if (QHCanvasNode *node = mutableNode(resize->id)) {
            // Only place and size are restored, the values a resize can touch; the rest of the
            // card is left as it is now.
            node->x = resize->before.x;
            node->y = resize->before.y;
            node->width = resize->before.width;
            node->height = resize->before.height;
        }
    }
    refreshOverlay();
    tellStateChanged();
}
