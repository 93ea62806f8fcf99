/*
 * Holds the state of one open board and passes its changes on to the scene, the undo manager and
 * the delegate, all of which may be absent. Edits change m_document, and commit() compares it with
 * m_committed, the last recorded state, to decide whether there is a step to record. Undo steps
 * hold whole documents, and restore() swaps one in and records the reverse step. The view is a
 * scale and an offset, with a view point equal to the board point times the scale plus the offset;
 * it is fitted automatically until m_viewWasMoved is set.
 */
#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "QHCore/Canvas/QHWhiteboardAttachments.h"
#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "QHPlatform/QHUndoManager.h"

#include <QFileInfo>

#include <algorithm>

// The registered steps capture this controller by pointer, so they must be gone before it is.
QHWhiteboardController::~QHWhiteboardController()
{
    if (undoManager)
        undoManager->removeAllActions(this);
}

// Drops selected ids that the given document no longer holds. It has to run after a document is
// swapped in, or the selection would name cards and edges that do not exist.
void QHWhiteboardController::keepSelectionIn(const QHCanvasDocument &document)
{
    for (auto it = m_selectedNodes.begin(); it != m_selectedNodes.end();)
        it = document.node(*it) ? std::next(it) : m_selectedNodes.erase(it);
    if (m_selectedEdge
        && std::none_of(document.edges.cbegin(), document.edges.cend(),
            [this](const QHCanvasEdge &edge) { return edge.id == *m_selectedEdge; }))
        m_selectedEdge.reset();
}

void QHWhiteboardController::tellStateChanged()
{
    if (delegate)
        delegate->whiteboardStateDidChange(*this);
}

// The pointer leads into the document's own node list, so it must not be kept across a change to
// that list or a replaced document.
QHCanvasNode *QHWhiteboardController::mutableNode(const QString &id)
{
    for (QHCanvasNode &node : m_document.nodes)
        if (node.id == id)
            return &node;
    return nullptr;
}

void QHWhiteboardController::showSelectedEdge()
{
    if (scene)
        scene->setSelectedEdge(m_selectedEdge);
}

// Selecting nodes lets go of the selected edge, and selectEdge() lets go of the nodes.
void QHWhiteboardController::select(const QSet<QString> &nodes)
{
    m_selectedNodes = nodes;
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    tellStateChanged();
}

void QHWhiteboardController::selectEdge(const QString &edge)
{
    m_selectedNodes.clear();
    m_selectedEdge = edge;
    showSelectedEdge();
    refreshOverlay();
    tellStateChanged();
}

// Only asks the delegate to end the edit and does not clear m_editing here; without a delegate the
// call has no effect.
void QHWhiteboardController::finishTextEditing()
{
    if (m_editing && delegate)
        delegate->whiteboardEndTextEdit(*this);
}

void QHWhiteboardController::setEditingLiveText(const std::optional<QString> &text)
{
    // Text that has not changed is not announced again. The live text is kept beside the document,
    // which this call leaves alone.
    if (!m_editing || m_editingLiveText == text)
        return;
    m_editingLiveText = text;
    tellStateChanged();
}

void QHWhiteboardController::replaceDocument(const QHCanvasDocument &document, bool keepUndo)
{
    m_document = document;
    keepSelectionIn(m_document);
    // The old steps hold whole earlier documents, so undoing one would put back content from
    // before the replacement.
    if (!keepUndo && undoManager)
        undoManager->removeAllActions(this);
    // Makes the new content the recorded state, so the next commit() does not take the replacement
    // for an edit.
    m_committed = m_document;
    showSelectedEdge();
    refreshOverlay();
    tellStateChanged();
    announceTaskListsIfChanged();
}

void QHWhiteboardController::commit(const QString &actionName)
{
    // A gesture or edit that ends where it began leaves no undo step.
    if (m_document == m_committed)
        return;
    const QHCanvasDocument before = std::exchange(m_committed, m_document);
    // An edited board no longer refits itself when the window is resized or note information
    // arrives.
    m_viewWasMoved = true;
    recordStep(before, actionName);
}

void QHWhiteboardController::restore(const QHCanvasDocument &target, const QString &actionName)
{
    // Ending the edit and the gesture comes before the swap, so whatever they still do applies to
    // the outgoing document and not to the restored one.
    finishTextEditing();
    // A drag under way would carry on from places the step takes back.
    cancelGesture();
    const QHCanvasDocument current = std::exchange(m_document, target);
    keepSelectionIn(m_document);
    m_committed = m_document;
    showSelectedEdge();
    refreshOverlay();
    recordStep(current, actionName);
}

void QHWhiteboardController::recordStep(const QHCanvasDocument &back, const QString &actionName)
{
    // Registered while undoing, the step is the redo.
    if (undoManager) {
        // After an edit from A to B the step restores A. Running it swaps A in and registers B,
        // which is the redo, and so on back and forth. Passing the controller as the target lets
        // removeAllActions(this) find the steps.
        undoManager->registerUndo(this, [this, back, actionName] { restore(back, actionName); });
        undoManager->setActionName(actionName);
    }
    if (delegate)
        delegate->whiteboardDocumentDidChange(*this);
    tellStateChanged();
    announceTaskListsIfChanged();
}

bool QHWhiteboardController::beginTextEditing(const QString &node)
{
    // An edit still open is applied first, so its text never lands on the new one.
    finishTextEditing();
    // Looked up only after the open edit has ended, since ending it may change the document and
    // leave an earlier pointer stale.
    const QHCanvasNode *card = m_document.node(node);
    if (isReadOnly || !card || card->type != QStringLiteral("text") || card->taskList())
        return false;
    QHWhiteboardTextEdit edit;
    edit.node = node;
    edit.text = card->text.value_or(QString());
    edit.isCentered = card->qhShape.has_value();
    // Set before the frame and the font size are asked for, because those calls are not told which
    // node is meant. The fallback size is multiplied by the zoom to match the view.
    m_editing = edit;
    m_editing->frame = currentEditFrame().value_or(QRectF());
    m_editing->fontSize = currentEditFontSize().value_or(QHCanvasTextSize::standard * m_scale);
    m_editingLiveText = m_editing->text;
    refreshOverlay();
    tellStateChanged();
    // Told last, when the edit's frame, size and live text are all in place.
    if (delegate)
        delegate->whiteboardBeginTextEdit(*this, *m_editing);
    return true;
}

std::optional<QString> QHWhiteboardController::addAttachment(
    const QString &file, const QPointF &boardPoint, const std::optional<QSizeF> &size)
{
    if (isReadOnly || !QHWhiteboardAttachments::canShow(file))
        return std::nullopt;
    // A scratch file may only be placed on a scratch board.
    if (QHWhiteboardAttachments::isScratch(file) && !isScratch)
        return std::nullopt;
    if (m_editing)
        endEditing(m_editing->text);
    const QString id = QHWhiteboardAttachments::addAttachmentCard(
        m_document, file, QHWhiteboardAttachments::cardSize(size), boardPoint);
    m_selectedNodes = { id };
    commit(QHWhiteboardAttachments::isPDF(file) ? QStringLiteral("Add PDF") : QStringLiteral("Add Picture"));
    return id;
}

std::optional<QString> QHWhiteboardController::addWebLink(
    const QString &url, const QPointF &boardPoint, const QString &undoName)
{
    if (isReadOnly)
        return std::nullopt;
    if (m_editing)
        endEditing(m_editing->text);
    QHCanvasNode node;
    node.id = QHCanvasDocument::makeID();
    node.type = QStringLiteral("link");
    node.width = 300;
    node.height = 230;
    // Centres the card on the given point: (400, 300) gives a corner at (250, 185).
    node.x = boardPoint.x() - node.width / 2;
    node.y = boardPoint.y() - node.height / 2;
    node.url = url;
    m_document.nodes.append(node);
    m_selectedNodes = { node.id };
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    // The new node makes the document differ from the recorded one, so this registers the step and
    // also announces the new state.
    commit(undoName);
    return node.id;
}

void QHWhiteboardController::setKnownBoards(const QStringList &names)
{
    QSet<QString> known;
    // Stored in lower case because boardIsMissing() looks names up that way.
    for (const QString &name : names)
        known.insert(name.toLower());
    // An unset value differs from an empty set, so a first call without names is still recorded
    // and cards naming boards can then be reported as missing.
    if (m_knownBoards == known)
        return;
    m_knownBoards = known;
    tellStateChanged();
}

QList<QHWhiteboardNoteRef> QHWhiteboardController::noteReferences() const
{
    QList<QHWhiteboardNoteRef> references;
    for (const QHCanvasNode &node : m_document.nodes) {
        if (!node.isNoteCard())
            continue;
        // Stays empty when the card has no note id or one that does not parse; the file name is
        // then what is left to find the note by.
        std::optional<QUuid> id;
        if (node.qhNote) {
            const QUuid parsed = QUuid::fromString(*node.qhNote);
            if (!parsed.isNull())
                id = parsed;
        }
        references.append({ node.id, id, node.file });
    }
    return references;
}

void QHWhiteboardController::setNoteInfo(const QHash<QString, QHWhiteboardNoteInfo> &info)
{
    QHash<QString, QHWhiteboardNoteInfo> next = info;
    // Nodes registered by awaitNote() keep their provisional entry until the incoming information
    // includes them. Without this, a refresh that does not know the note yet would wipe the entry.
    for (auto it = m_notesAwaitingCache.begin(); it != m_notesAwaitingCache.end();) {
        if (next.contains(*it)) {
            it = m_notesAwaitingCache.erase(it);
            continue;
        }
        if (const auto kept = m_noteInfo.constFind(*it); kept != m_noteInfo.cend())
            next.insert(*it, *kept);
        ++it;
    }
    m_noteInfo = next;
    bool changed = false;
    for (QHCanvasNode &node : m_document.nodes) {
        const auto entry = m_noteInfo.constFind(node.id);
        if (entry == m_noteInfo.cend())
            continue;
        // An id already on the card is not overwritten, while the file name below follows the note
        // whenever it differs.
        if (!node.qhNote) {
            node.qhNote = entry->content.noteID.toString(QUuid::WithoutBraces).toUpper();
            changed = true;
        }
        if (!node.file || *node.file != entry->fileName) {
            node.file = entry->fileName;
            changed = true;
        }
    }
    // What the cards took from their notes goes with the next save, not as an edit of its own.
    if (changed)
        m_committed = m_document;
    if (!m_viewWasMoved)
        fit(false);
    tellStateChanged();
}

// The entry serves until setNoteInfo() brings one for the same node, which then replaces it.
void QHWhiteboardController::awaitNote(const QString &node, const QHWhiteboardNoteInfo &provisional)
{
    m_noteInfo.insert(node, provisional);
    m_notesAwaitingCache.insert(node);
}

void QHWhiteboardController::openNote(const QString &node)
{
    const QHCanvasNode *card = m_document.node(node);
    if (!card || !card->isNoteCard() || !delegate)
        return;
    // The loaded information takes precedence over the id stored on the card. If neither gives a
    // valid id, nothing is opened.
    if (const auto entry = m_noteInfo.constFind(node); entry != m_noteInfo.cend()) {
        delegate->whiteboardOpenNote(*this, entry->content.noteID);
        return;
    }
    if (card->qhNote) {
        const QUuid id = QUuid::fromString(*card->qhNote);
        if (!id.isNull())
            delegate->whiteboardOpenNote(*this, id);
    }
}

bool QHWhiteboardController::boardIsMissing(const QHCanvasNode &node) const
{
    // Until setKnownBoards() has been called there is nothing to compare with, so no card counts
    // as missing.
    if (node.type != QStringLiteral("file") || !node.file || !m_knownBoards)
        return false;
    const QFileInfo file(*node.file);
    // Only the file name is compared, not its folder: "Boards/Plan.canvas" is looked up as
    // "plan.canvas".
    return file.suffix().toLower() == QStringLiteral("canvas") && !m_knownBoards->contains(file.fileName().toLower());
}

void QHWhiteboardController::setView(double scale, const QPointF &offset, bool moved)
{
    m_scale = scale;
    m_offset = offset;
    // The flag is only ever raised here, so an automatic fit does not undo an earlier move by the
    // user.
    if (moved)
        m_viewWasMoved = true;
    // The overlay is drawn in view points: the scene takes the view before it.
    if (scene)
        scene->setView(scale, offset);
    refreshOverlay();
    tellStateChanged();
}

void QHWhiteboardController::setViewSize(const QSizeF &size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    // Both branches announce the new size, as fit() does so through setView().
    if (m_viewWasMoved)
        tellStateChanged();
    else
        fit(false);
}

void QHWhiteboardController::scroll(const QSizeF &delta)
{
    setView(m_scale, m_offset + QPointF(delta.width(), delta.height()), true);
}

void QHWhiteboardController::zoom(double factor, const QPointF &point)
{
    double scale = factor * m_scale;
    // Written as a negation so that a NaN scale also ends up at the minimum.
    if (!(scale > minimumZoom))
        scale = minimumZoom;
    if (scale > maximumZoom)
        scale = maximumZoom;
    // Keeps the board point under the given view point in place. Doubling a scale of 1 at (100,
    // 50) with a zero offset gives an offset of (-100, -50).
    const QPointF offset = point - (point - m_offset) / m_scale * scale;
    setView(scale, offset, true);
}

void QHWhiteboardController::fit(bool markMoved, const std::optional<QSet<QString>> &only)
{
    QRectF bounds;
    bool any = false;
    for (const QHCanvasNode &node : m_document.nodes) {
        if (only && !only->contains(node.id))
            continue;
        bounds = any ? bounds.united(cardFrame(node)) : cardFrame(node);
        any = true;
    }
    const double width = m_viewSize.width();
    const double height = m_viewSize.height();
    // With no card to show or no width yet, the board's origin goes to the middle at full size,
    // and the view does not count as moved whatever the caller asked.
    if (!any || width <= 0) {
        setView(1, QPointF(width * 0.5, height * 0.5), false);
        return;
    }
    // The 96 leaves at least 48 free on each side unless the minimum zoom takes over. A view of
    // 896 by 696 and cards spanning 1600 by 600 give 0.5 and 1, so 0.5 is used. The limit of 1
    // keeps small boards from being enlarged, and the lower bound on the size avoids dividing by
    // zero.
    const double horizontal = (width - 96) / std::max(bounds.width(), 1.0);
    const double vertical = (height - 96) / std::max(bounds.height(), 1.0);
    const double scale = std::max(std::min({ horizontal, vertical, 1.0 }), minimumZoom);
    setView(scale, QPointF(width * 0.5 - bounds.center().x() * scale, height * 0.5 - bounds.center().y() * scale), markMoved);
}

void QHWhiteboardController::setLayouts(const QHash<QString, QHCanvasCardLayout> &layouts)
{
    m_layouts = layouts;
    // Scrolled cards keep their place in their body, as far as the body still reaches.
    for (auto it = m_cardOffsets.begin(); it != m_cardOffsets.end();) {
        const auto layout = m_layouts.find(it.key());
        if (layout == m_layouts.end()) {
            it = m_cardOffsets.erase(it);
            continue;
        }
        // A previewed section shows from its top; the offset waits for the preview's end.
        if (m_preview && m_preview->node == it.key()) {
            ++it;
            continue;
        }
        // Limits what is shown but leaves the stored offset as it is: 300 in a body that now
        // scrolls to 120 shows 120, and returns to 300 once the body is long enough again.
        const double offset = std::min(it.value(), layout->maxScrollOffset());
        if (layout->scrollOffset != offset) {
            layout->scrollOffset = offset;
            if (scene)
                scene->updateCard(it.key(), *layout);
        }
        ++it;
    }
    refreshOverlay();
}

double QHWhiteboardController::scrollOffset(const QString &id) const
{
    const auto layout = m_layouts.constFind(id);
    return layout == m_layouts.cend() ? 0 : layout->scrollOffset;
}

void QHWhiteboardController::scroll(const QSizeF &delta, const QPointF &point, bool isNewGesture)
{
    // Chosen once per gesture, so a scroll that began on a card stays with it when the pointer
    // leaves the card, and one that began on the board is not caught by a card passing below.
    if (isNewGesture)
        m_scrollTarget = chooseScrollTarget(point);
    if (m_scrollTarget)
        scrollCard(*m_scrollTarget, delta.height() / m_scale);
    else
        scroll(delta);
}

std::optional<QString> QHWhiteboardController::chooseScrollTarget(const QPointF &point) const
{
    // A card takes the scroll only when it is the sole selected node and lies under the pointer;
    // otherwise the board moves.
    if (m_spaceDown || m_tool.kind == QHWhiteboardTool::Kind::hand || isReadOnly || m_scale < minimumCardScrollZoom
        || m_selectedNodes.size() != 1)
        return std::nullopt;
    const QString id = *m_selectedNodes.cbegin();
    const QHCanvasNode *node = m_document.node(id);
    if (!node || !cardFrame(*node).contains(toBoard(point)))
        return std::nullopt;
    const auto layout = m_layouts.constFind(id);
    if (layout == m_layouts.cend() || !layout->canScroll())
        return std::nullopt;
    return id;
}

void QHWhiteboardController::scrollCard(const QString &id, double dy)
{
    auto layout = m_layouts.find(id);
    if (layout == m_layouts.end())
        return;
    double wanted = layout->scrollOffset - dy;
    // The body is laid out only part of the way, and the wanted position comes near the end of
    // that part, so more is requested before the offset is limited.
    if (!layout->isComplete
        && layout->bodyHeight < wanted + (layout->bodyFrame ? layout->bodyFrame->height() : 0) + cardLayoutMargin) {
        if (extendCardLayout)
            extendCardLayout(id, layout->scrollOffset + cardLayoutReach);
        // The extension may replace the layouts and invalidate the iterator, so the card is looked
        // up again and the target worked out from its current offset.
        layout = m_layouts.find(id);
        if (layout == m_layouts.end())
            return;
        wanted = layout->scrollOffset - dy;
    }
    const double offset = std::clamp(wanted, 0.0, layout->maxScrollOffset());
    if (offset == layout->scrollOffset)
        return;
    layout->scrollOffset = offset;
    // Only cards scrolled away from the top have an entry, so a missing one means the top.
    if (offset > 0)
        m_cardOffsets.insert(id, offset);
    else
        m_cardOffsets.remove(id);
    if (scene)
        scene->updateCard(id, *layout);
}

QRectF QHWhiteboardController::cardFrame(const QHCanvasNode &node) const
{
    // A computed layout decides the size when there is one, since it can differ from the size
    // saved in the document; the position comes from the node either way.
    const auto layout = m_layouts.constFind(node.id);
    if (layout == m_layouts.cend())
        return node.frame();
    return QRectF(QPointF(node.x, node.y), layout->size);
}

QRectF QHWhiteboardController::toView(const QRectF &board) const
{
    // The offset affects only the corner, while the size is just scaled: 300 by 230 at a zoom of 2
    // becomes 600 by 460.
    return QRectF(toView(board.topLeft()), board.size() * m_scale);
}
