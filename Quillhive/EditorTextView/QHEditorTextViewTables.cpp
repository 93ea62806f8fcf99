// Neat tables in the text view: the selection rules applied to moves and clicks, room made beside
// a table at the edge of the note, copying a selected table in the forms spreadsheets read, and
// the scroll wheel (wide tables scroll sideways; swipes elsewhere are reported).

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "QHCore/Rendering/QHNeatTableSelection.h"
#include "QHCore/Rendering/QHTableClipboard.h"
#include "QHCore/Rendering/QHTableColumns.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// Points a classic wheel notch moves (angle deltas come in eighths of a degree, 120 a notch).
constexpr qreal kPointsPerNotch = 40;

} // namespace

// ---- Selection ----

QHRange QHEditorTextView::adjustedForNeatTables(QHRange from, QHRange proposed) const
{
    const QHTextStorage *storage = textStorage();
    // With the markdown showing, no table is drawn as a grid, so the selection is left as
    // proposed.
    if (!storage || !m_layout->hidesMarkdown())
        return proposed;
    return QHNeatTableSelection::adjust(
        from, proposed, storage->string(), [this](qsizetype index) { return m_layout->hiddenNeatTableRange(index); });
}

bool QHEditorTextView::makeRoomForNeatTable(QHRange from, QHRange proposed)
{
    QHTextStorage *storage = textStorage();
    // False tells the caller that nothing was inserted and the selection is untouched.
    if (!storage || !m_layout->hidesMarkdown())
        return false;
    const QString text = storage->string();
    const std::optional<QHNeatTableSelection::Room> room = QHNeatTableSelection::roomNeeded(
        from, proposed, text, [this](qsizetype index) { return m_layout->hiddenNeatTableRange(index); });
    if (!room)
        return false;
    const QHNeatTableSelection::Edit edit = QHNeatTableSelection::edit(*room, text);
    breakUndoCoalescing();
    // A zero-length range makes this a pure insertion. If it is turned down, the caret stays where
    // it was.
    if (!guardedReplace({ edit.location, 0 }, edit.text))
        return false;
    // The caret position counts the inserted text, so it can be set only after the insertion.
    setSelectedRange({ edit.caret, 0 });
    ensureCaretVisible();
    return true;
}

bool QHEditorTextView::handleNeatTableClick(QPointF viewportPoint)
{
    const QHTextStorage *storage = textStorage();
    // Only the view's own layout draws grids.
    if (!storage || !m_layout->hidesMarkdown() || m_layout != m_ownLayout.get())
        return false;
    macOSLayoutManager &manager = *m_layoutManager;
    const QPointF point = layoutManagerPoint(viewportPoint);
    // A click in the space beside a table at the edge of the note asks for a line there. It is
    // treated as a move out of the selected table to the start or end of the text, so that
    // makeRoomForNeatTable can apply its usual rule.
    if (const std::optional<QHNeatTableSelection::Room> room = manager.roomNeeded(point)) {
        // The table above which room is wanted is found at index 0, the one below which it is
        // wanted at the last character.
        const QHRange table
            = manager.neatTableRangeWhileHiding(*room == QHNeatTableSelection::Room::above ? 0 : storage->length() - 1)
                  .value_or(QHRange {});
        const QHRange selected = QHNeatTableSelection::whole(table, storage->string());
        return makeRoomForNeatTable(
            selected, { *room == QHNeatTableSelection::Room::above ? 0 : storage->length(), 0 });
    }
    const std::optional<QHRange> table = manager.hiddenNeatTableRange(point);
    if (!table)
        return false;
    // Any other click on a hidden table selects all of it instead of placing a caret inside.
    setSelectedRange(QHNeatTableSelection::whole(*table, storage->string()), Affinity::downstream);
    m_goalX.reset();
    return true;
}

QPointF QHEditorTextView::layoutManagerPoint(QPointF viewportPoint) const
{
    // The layout's hitTest takes points without the container origin, while the layout manager's
    // own lookups expect it included, so it is added back here.
    return viewportPoint - contentOffset() + m_layoutManager->textContainerOrigin();
}

// ---- Clipboard ----

bool QHEditorTextView::copySelectedNeatTable()
{
    const std::optional<QHRange> table = selectedNeatTableRange();
    if (!table || !textStorage())
        return false;
    const QString text = textStorage()->string();
    // The selection is widened to the whole table, so a copy never holds part of one.
    const QString markdown = text.mid(
        QHNeatTableSelection::whole(*table, text).location, QHNeatTableSelection::whole(*table, text).length);
    // One object carries several forms and the receiving program picks: the plain text and the
    // private type hold the markdown, while HTML and tab-separated values suit spreadsheets.
    auto *mime = new QMimeData;
    mime->setText(markdown);
    mime->setData(QStringLiteral("application/x-com.quillhive.markdown"), markdown.toUtf8());
    mime->setHtml(QHTableClipboard::html(markdown));
    mime->setData(QStringLiteral("text/tab-separated-values"), QHTableClipboard::tabSeparated(markdown).toUtf8());
    QGuiApplication::clipboard()->clear();
    // The clipboard takes ownership of the object, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

// ---- Scroll wheel ----

namespace {

struct WheelDeltas {
    qreal dx = 0;
    qreal dy = 0;
};

// Deltas in points, positive when the content moves right or down, as a trackpad reports them.
WheelDeltas deltasOf(const QWheelEvent *event)
{
    if (!event->pixelDelta().isNull())
        return { qreal(event->pixelDelta().x()), qreal(event->pixelDelta().y()) };
    // Devices without pixel deltas report angles: 120 is one notch and gives 40 points, 60 gives
    // 20.
    return { event->angleDelta().x() / 120.0 * kPointsPerNotch, event->angleDelta().y() / 120.0 * kPointsPerNotch };
}

} // namespace

// Tables get the first chance at an event, then ordinary scrolling takes wheels without phases and
// momentum, and only the gestures left over are considered as swipes.
void QHEditorTextView::wheelEvent(QWheelEvent *event)
{
    const WheelDeltas d = deltasOf(event);
    const Qt::ScrollPhase phase = event->phase();
    const bool momentum = phase == Qt::ScrollMomentum;
    // Momentum is left out because it continues after the fingers have lifted.
    if (!momentum && std::abs(d.dy) > std::abs(d.dx))
        QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.editorEngaged"));
    if (scrollNeatTableSideways(event)) {
        event->accept();
        return;
    }
    if (phase == Qt::NoScrollPhase || momentum) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    if (phase == Qt::ScrollBegin) {
        // The direction is judged once, at the start, and holds for the whole gesture. A tie,
        // including a start with no movement, counts as vertical scrolling.
        m_swipeAccumulatedDeltaX = 0;
        m_swipeFired = false;
        m_swipeIsTracking = std::abs(d.dx) > std::abs(d.dy);
    }
    if (!m_swipeIsTracking) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    if (phase == Qt::ScrollUpdate || phase == Qt::ScrollBegin) {
        m_swipeAccumulatedDeltaX += d.dx;
        // The flag limits the notification to one per gesture, however far the fingers go on. The
        // sign of the sum gives the direction.
        if (!m_swipeFired && std::abs(m_swipeAccumulatedDeltaX) > swipeThreshold) {
            m_swipeFired = true;
            QHNotificationCenter::defaultCenter().post(QStringLiteral("qhTrackpadSwipe"), this,
                { { QStringLiteral("leftToRight"), m_swipeAccumulatedDeltaX > 0 } });
        }
    } else if (phase == Qt::ScrollEnd) {
        m_swipeIsTracking = false;
        m_swipeAccumulatedDeltaX = 0;
        m_swipeFired = false;
    }
    event->accept();
}

// True means the event is used up and must not scroll the view or count as a swipe.
bool QHEditorTextView::scrollNeatTableSideways(QWheelEvent *event)
{
    if (!textStorage() || m_layout != m_ownLayout.get())
        return false;
    macOSLayoutManager &manager = *m_layoutManager;
    const WheelDeltas d = deltasOf(event);
    const Qt::ScrollPhase phase = event->phase();
    const bool plain = phase == Qt::NoScrollPhase;
    const QPointF point = layoutManagerPoint(event->position());
    // A folded first row stands for the whole table being out of view, so such a table isn't
    // shifted.
    const auto scrollable = [](const macOSLayoutManager::ScrollingNeatTable &t) {
        return t.layout.scrolls && !t.rows.isEmpty() && !t.rows.first().folded;
    };

    // Set while a gesture belongs to a table, identified by its first row's ID.
    if (m_sidewaysTableRows) {
        if (phase == Qt::ScrollBegin || plain) {
            m_sidewaysTableRows.reset();
        } else {
            const std::optional<macOSLayoutManager::ScrollingNeatTable> under = manager.scrollingNeatTable(point);
            // While the pointer is still over that table, its current rows and layout are used.
            // Once it has drifted off, the layout is worked out again from the remembered rows, so
            // the gesture keeps moving the same table.
            if (under && under->rows.first().id == m_sidewaysTableRows->first().id) {
                if (scrollable(*under))
                    shiftNeatTable(under->rows, under->layout, d.dx);
            } else if (const std::optional<QHNeatTableLayout> layout = manager.neatTableLayout(*m_sidewaysTableRows,
                           manager.lineFragment(m_sidewaysTableRows->first().range.location).rect.width())) {
                if (scrollable({ *m_sidewaysTableRows, *layout }))
                    shiftNeatTable(*m_sidewaysTableRows, *layout, d.dx);
            }
            // Qt ends a gesture and its momentum alike, so the table keeps the gesture until the
            // next one begins.
            return true;
        }
    }

    // Only a starting gesture or a plain wheel event may take hold of a table; one that began
    // elsewhere isn't captured as it passes over.
    if (!(phase == Qt::ScrollBegin || plain))
        return false;
    if (d.dx == 0 || std::abs(d.dx) <= std::abs(d.dy))
        return false;
    const std::optional<macOSLayoutManager::ScrollingNeatTable> table = manager.scrollingNeatTable(point);
    if (!table)
        return false;
    const qreal maxOffset = QHTableColumns::furthestOffset(table->layout.tableWidth(), table->layout.available);
    // A stored offset may be out of range after the widths change, so it is clamped; a table never
    // shifted starts at 0.
    const qreal current = std::clamp<qreal>(manager.neatTableOffsets().value(table->rows.first().id, 0), 0, maxOffset);
    // A table already at its end in this direction lets the event go, so it can become a swipe.
    // With a furthest offset of 200, an offset of 199.6 counts as the end.
    if (d.dx < 0 && !(current < maxOffset - 0.5))
        return false;
    if (d.dx > 0 && !(current > 0.5))
        return false;
    shiftNeatTable(table->rows, table->layout, d.dx);
    // A plain wheel event has no gesture to hold on to, so only a begun one is remembered.
    if (phase == Qt::ScrollBegin)
        m_sidewaysTableRows = table->rows;
    return true;
}

// The rows must not be empty, since the first one's ID is the key under which the offset is kept.
void QHEditorTextView::shiftNeatTable(
    const QList<QHNeatTableLayout::Row> &rows, const QHNeatTableLayout &layout, qreal dx)
{
    macOSLayoutManager &manager = *m_layoutManager;
    const qreal maxOffset = QHTableColumns::furthestOffset(layout.tableWidth(), layout.available);
    const QUuid id = rows.first().id;
    const qreal current = std::clamp<qreal>(manager.neatTableOffsets().value(id, 0), 0, maxOffset);
    // Content moving right lowers the offset: from 100, a dx of 30 gives 70; from 20 it stops at
    // 0.
    const qreal next = std::clamp<qreal>(current - dx, 0, maxOffset);
    // At either end the clamp leaves the offset unchanged, and a redraw would show nothing new.
    if (std::abs(next - current) <= 0.01)
        return;
    manager.neatTableOffsets().insert(id, next);
    // Only the drawing from the first row's start to the last row's end is refreshed; rows from 40
    // to 100 give {40, 60}.
    manager.invalidateDisplay({ rows.first().range.location, rows.last().range.end() - rows.first().range.location });
}
