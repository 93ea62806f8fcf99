// The board's own commands: the edits of the selection, the keys, and frames with their names.

#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include <algorithm>

namespace {

// Turns keys into edits of the selection, zoom and tool changes, and names and lists the board's
// frames. Delete, duplicate and wrap share one order: an open text edit is finished, m_document
// changes, the selection is set, the overlay is redrawn, and commit records a named step before
// tellStateChanged announces it. handleKey holds edits back on a read-only board; the selection
// commands don't look at isReadOnly, so another caller has to. New and typed frame names go
// through the same rule: no two frames share a name, whatever its case.
bool isFrame(const QHCanvasNode &node)
{
    return node.type == QLatin1String("group");
}

// Spaces and tabs go from both ends; line breaks stay, so that they can be refused.
QString trimmedName(const QString &name)
{
    // A tab is a control character, not a Separator_Space, so it needs its own test.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = name.size();
    // Stopping at end leaves a name of blanks empty. "  Plan a " has 9 characters: start becomes
    // 2, end 8, and mid(2, 6) gives "Plan a".
    while (start < end && blank(name[start]))
        ++start;
    while (end > start && blank(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // Line feed to carriage return, next line, and the Unicode line and paragraph separators.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString frameName(const QHCanvasNode &node)
{
    // Only a missing label becomes "Frame"; an empty one stays empty.
    return node.label.value_or(QStringLiteral("Frame"));
}

} // namespace

// Frames are left out, so a board of frames alone hands select an empty set.
void QHWhiteboardController::selectAll()
{
    QSet<QString> all;
    for (const QHCanvasNode &node : m_document.nodes)
        if (!isFrame(node))
            all.insert(node.id);
    select(all);
}

void QHWhiteboardController::clearSelection()
{
    select({});
}

void QHWhiteboardController::deleteSelection()
{
    // With neither cards nor a connector selected, returning here keeps an empty Delete step from
    // being committed.
    if (m_selectedNodes.isEmpty() && !m_selectedEdge)
        return;
    finishTextEditing();
    QSet<QString> edges;
    if (m_selectedEdge)
        edges.insert(*m_selectedEdge);
    m_document.remove(m_selectedNodes, edges);
    // The removed ids have to go from the selection too, because handleKey and the overlay decide
    // by its size.
    m_selectedNodes.clear();
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    commit(QStringLiteral("Delete"));
    tellStateChanged();
}

void QHWhiteboardController::duplicateSelection()
{
    if (m_selectedNodes.isEmpty())
        return;
    finishTextEditing();
    const QSet<QString> copies = m_document.duplicate(m_selectedNodes, QPointF(duplicateOffset, duplicateOffset));
    // The copies become the selection, so running the command again starts from them, not from the
    // originals.
    m_selectedNodes = copies;
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    commit(QStringLiteral("Duplicate"));
    tellStateChanged();
}

std::optional<QString> QHWhiteboardController::wrapSelectionInFrame()
{
    if (m_selectedNodes.isEmpty())
        return std::nullopt;
    finishTextEditing();
    // Without a frame nothing is committed and the selection stays as it was.
    const std::optional<QString> frame = m_document.wrapInFrame(m_selectedNodes, nextFreeFrameName(), frameMargin);
    if (!frame)
        return std::nullopt;
    m_selectedNodes = { *frame };
    m_selectedEdge.reset();
    showSelectedEdge();
    refreshOverlay();
    commit(QStringLiteral("Wrap in Frame"));
    tellStateChanged();
    // The name is asked for after the commit, so the frame already stands under its default name.
    // True marks a frame just made; Return on an existing frame passes false.
    requestFrameName(*frame, true);
    return frame;
}

// The selection and the cards' places stay, so the overlay isn't redrawn. A step is committed even
// for an empty selection, which handleKey stops beforehand.
void QHWhiteboardController::bringSelectionToFront()
{
    finishTextEditing();
    m_document.bringToFront(m_selectedNodes);
    commit(QStringLiteral("Bring to Front"));
    tellStateChanged();
}

void QHWhiteboardController::sendSelectionToBack()
{
    finishTextEditing();
    m_document.sendToBack(m_selectedNodes);
    commit(QStringLiteral("Send to Back"));
    tellStateChanged();
}

void QHWhiteboardController::moveSelection(const QPointF &delta)
{
    // The ids are gathered as a set before anything moves, so a card that is selected and also
    // carried along by another shifts once.
    const QSet<QString> moving = m_document.nodesMoved(m_selectedNodes);
    for (QHCanvasNode &node : m_document.nodes) {
        if (!moving.contains(node.id))
            continue;
        node.x += delta.x();
        node.y += delta.y();
    }
    refreshOverlay();
    commit(QStringLiteral("Move"));
    tellStateChanged();
}

QString QHWhiteboardController::nextFreeFrameName() const
{
    QSet<QString> taken;
    int frames = 0;
    for (const QHCanvasNode &node : m_document.nodes) {
        if (!isFrame(node))
            continue;
        ++frames;
        // Lower case, because frameNameProblem also compares names without regard to case.
        taken.insert(frameName(node).toLower());
    }
    // Counting starts past the number of frames, and gaps aren't filled: with "Frame 1" and "Frame
    // 3" it tries 3, finds it taken and gives "Frame 4".
    int number = frames + 1;
    while (taken.contains(QStringLiteral("frame %1").arg(number)))
        ++number;
    return QStringLiteral("Frame %1").arg(number);
}

bool QHWhiteboardController::handleKey(const QString &key, QHWhiteboardModifiers modifiers)
{
    // While text is being edited its keys are left alone; false says the key wasn't used.
    if (m_editing)
        return false;
    const bool shift = modifiers.testFlag(QHWhiteboardModifier::shift);
    // Each path in this block returns, so a Command key can't fall through to the plain keys
    // below: Command+L doesn't pick the line tool.
    if (modifiers.testFlag(QHWhiteboardModifier::command)) {
        const QString lower = key.toLower();
        if (lower == QLatin1String("a")) {
            selectAll();
        } else if (lower == QLatin1String("d")) {
            // On a read-only board the key still counts as handled, though nothing is copied.
            if (!isReadOnly)
                duplicateSelection();
        } else if (lower == QLatin1String("g")) {
            if (!isReadOnly && !m_selectedNodes.isEmpty())
                wrapSelectionInFrame();
        } else if (lower == QLatin1String("0")) {
            zoomToActualSize();
        } else if (lower == QLatin1String("=") || lower == QLatin1String("+")) {
            zoomIn();
        } else if (lower == QLatin1String("-")) {
            zoomOut();
        } else {
            return false;
        }
        return true;
    }
    // Compares exactly, case included. The lists hold both the control character and the name a
    // key may arrive as.
    const auto is = [&key](std::initializer_list<const char16_t *> names) {
        return std::any_of(names.begin(), names.end(), [&key](const char16_t *name) { return key == QStringView(name); });
    };
    if (is({ u"\u007f", u"\u0008", u"delete", u"backspace" })) {
        if (!isReadOnly)
            deleteSelection();
        return true;
    }
    if (is({ u"\u001b", u"escape" })) {
        // Escape works in two stages: the first press only cancels a running gesture, and the next
        // clears the selection and returns to the default tool.
        if (m_gesture) {
            cancelGesture();
        } else {
            clearSelection();
            m_tool = QHWhiteboardTool();
            tellStateChanged();
        }
        return true;
    }
    if (is({ u"\r", u"\n", u"return" })) {
        if (m_selectedNodes.size() == 1 && !isReadOnly) {
            // A copy of the id, since the calls below may change the set it comes from.
            const QString id = *m_selectedNodes.cbegin();
            const QHCanvasNode *node = m_document.node(id);
            if (node && node->type == QLatin1String("file"))
                openCard(id);
            else if (node && isFrame(*node))
                requestFrameName(id, false);
            else
                beginTextEditing(id);
        } else if (m_selectedEdge && !isReadOnly) {
            beginLabelEditing(*m_selectedEdge);
        }
        return true;
    }
    if (key == QLatin1String("]") || key == QLatin1String("[")) {
        if (isReadOnly || m_selectedNodes.isEmpty())
            return true;
        if (key == QLatin1String("]"))
            bringSelectionToFront();
        else
            sendSelectionToBack();
        return true;
    }
    // With Shift held the key may arrive as the shifted or the plain character, so both are
    // accepted.
    if (shift && (key == QLatin1String("!") || key == QLatin1String("1"))) {
        fit(true);
        return true;
    }
    if (shift && (key == QLatin1String("@") || key == QLatin1String("2"))) {
        if (!m_selectedNodes.isEmpty())
            fit(true, m_selectedNodes);
        return true;
    }
    if (is({ u"left", u"right", u"up", u"down" })) {
        // Unlike the bracket keys, arrows with nothing to move are reported as unused.
        if (isReadOnly || m_selectedNodes.isEmpty())
            return false;
        const double step = shift ? 10 : 1;
        // Board units, whatever the zoom, with y growing downward: Shift+left gives (-10, 0),
        // plain up (0, -1).
        const QPointF delta = key == QLatin1String("left") ? QPointF(-step, 0)
            : key == QLatin1String("right")                ? QPointF(step, 0)
            : key == QLatin1String("up")                   ? QPointF(0, -step)
                                                           : QPointF(0, step);
        moveSelection(delta);
        return true;
    }
    if (isReadOnly)
        return false;
    const std::optional<QHWhiteboardTool> tool = QHWhiteboardTool::forKey(key, shift);
    if (!tool)
        return false;
    setTool(*tool);
    return true;
}

// The message in frameNameProblem spells out these four characters by hand, so the two have to
// change together.
const QSet<QChar> &QHWhiteboardController::reservedFrameNameCharacters()
{
    static const QSet<QChar> reserved { QLatin1Char('['), QLatin1Char(']'), QLatin1Char('#'), QLatin1Char('|') };
    return reserved;
}

// Gives the first problem found, or nothing when the name can be used. frameID leaves the frame
// itself out of the comparison, so it may keep its name or change only its case.
std::optional<QString> QHWhiteboardController::frameNameProblem(const QString &name, const QString &frameID) const
{
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty())
        return QStringLiteral("Give the frame a name.");
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), isLineBreak))
        return QStringLiteral("A frame's name is one line.");
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return reservedFrameNameCharacters().contains(c); }))
        return QStringLiteral("A frame's name can't have [ ] # or | in it.");
    for (const QHCanvasNode &node : m_document.nodes) {
        if (!isFrame(node) || node.id == frameID)
            continue;
        // An unlabelled frame counts as "Frame", so typing "frame" for another one is refused.
        if (trimmedName(frameName(node)).compare(trimmed, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Another frame on this board is called \u201c") + frameName(node) + QStringLiteral("\u201d.");
    }
    return std::nullopt;
}

bool QHWhiteboardController::renameFrame(const QString &id, const QString &name)
{
    if (isReadOnly || frameNameProblem(name, id))
        return false;
    QHCanvasNode *frame = mutableNode(id);
    if (!frame || !isFrame(*frame))
        return false;
    const QString trimmed = trimmedName(name);
    // The same name again succeeds without a step. A missing label differs from any text, so
    // naming an unlabelled frame "Frame" does store it.
    if (frame->label == trimmed)
        return true;
    frame->label = trimmed;
    commit(QStringLiteral("Rename Frame"));
    return true;
}

QList<std::pair<QString, QString>> QHWhiteboardController::framesInReadingOrder() const
{
    QList<const QHCanvasNode *> frames;
    for (const QHCanvasNode &node : m_document.nodes)
        if (isFrame(node))
            frames.append(&node);
    // Top to bottom first, because the rows below are built in one pass; exact ties keep the
    // document's order.
    std::stable_sort(frames.begin(), frames.end(), [](const QHCanvasNode *a, const QHCanvasNode *b) {
        return a->y < b->y || (a->y == b->y && a->x < b->x);
    });
    QList<QList<const QHCanvasNode *>> rows;
    for (const QHCanvasNode *frame : frames) {
        // Measured from the row's first frame, not its neighbour, so a staircase doesn't merge
        // into one row: with y at 0, 30 and 60, the first two share a row and 60 starts the next.
        if (!rows.isEmpty() && std::abs(frame->y - rows.last().first()->y) <= 40)
            rows.last().append(frame);
        else
            rows.append({ frame });
    }
    QList<std::pair<QString, QString>> listed;
    for (QList<const QHCanvasNode *> &row : rows) {
        // Within a row only x counts: a frame at (0, 30) is listed before one at (100, 0).
        std::stable_sort(row.begin(), row.end(), [](const QHCanvasNode *a, const QHCanvasNode *b) { return a->x < b->x; });
        for (const QHCanvasNode *frame : row)
            listed.append({ frame->id, frameName(*frame) });
    }
    return listed;
}

void QHWhiteboardController::showFrame(const QString &id)
{
    const QHCanvasNode *frame = m_document.node(id);
    if (frame && isFrame(*frame))
        fit(true, QSet<QString> { id });
}
