// Dragging a row by its handle: a picture of the row follows the pointer, the rows that move with
// it are drawn collapsed, a thin accent bar marks where they would land, and the view scrolls by
// itself near its top and bottom edges. The drop is the core's, one undo step. Nothing leaves the
// view: this is not a clipboard drag.

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/Themes/QHTheme.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

// Carries a row drag from the first pointer movement to the drop, with its progress kept in
// m_rowDrag. Pointer moves go to continueRowDrag, which waits for the threshold, has beginRowDrag
// obtain a QHRowDrag from the core and build the floating widgets, and from then on moves the
// picture, scrolls at the edges and works out the drop location. That location is the link to
// finishRowDrag: -1 means there is nowhere to drop, anything else is handed to the core.
// endRowDrag removes the widgets and the collapse and resets the state, so whatever the drop still
// needs must be copied out first.
Q_DECLARE_LOGGING_CATEGORY(qhRowMoveLog)

namespace {

// With a step of 8 every 20 ms, edge scrolling runs at about 400 units a second.
constexpr qreal kDragThreshold = 4;
constexpr qreal kAutoscrollEdge = 30;
constexpr int kAutoscrollStep = 8;
constexpr int kAutoscrollInterval = 20;

// The floating picture of the dragged row: a rounded, translucent card.
class QHRowDragPicture : public QWidget {
public:
    explicit QHRowDragPicture(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("rowDragSnapshot"));
        // The card lies under the pointer, so mouse events have to pass through it to the
        // viewport.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter's opacity multiplies the colours' own alpha: the fill ends up at 0.8 × 0.85
        // = 0.68 and the border at 0.8 × 0.5 = 0.4.
        painter.setOpacity(0.8);
        QColor fill = QHTheme::shared().backgroundText();
        fill.setAlphaF(0.85);
        QColor border = palette().color(QPalette::Highlight);
        border.setAlphaF(0.5);
        QPainterPath path;
        // The half-unit inset keeps the one-wide border, which is centred on the path, inside the
        // widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
};

} // namespace

void QHEditorTextView::continueRowDrag(QPointF viewportPoint)
{
    if (!m_rowDrag.dragDidExceedThreshold) {
        // Both points must be in the layout manager's coordinates. A movement of (3, 2) is about
        // 3.6 long and is still ignored; (4, 0) reaches the threshold and starts the drag.
        if (QLineF(m_rowDrag.dragStartPoint, layoutManagerPoint(viewportPoint)).length() < kDragThreshold)
            return;
        // Set before beginRowDrag so that the start is attempted once. A failed start resets
        // m_rowDrag, which is why isDraggingParagraph is tested again right after it.
        m_rowDrag.dragDidExceedThreshold = true;
        beginRowDrag();
        if (!m_rowDrag.isDraggingParagraph)
            return;
    }
    // Only the height follows the pointer, centred on it; the x chosen by makeDragSnapshot stays.
    if (m_dragSnapshotView)
        m_dragSnapshotView->move(m_dragSnapshotView->x(), int(viewportPoint.y() - m_dragSnapshotView->height() / 2.0));
    autoscrollRowDrag(viewportPoint);
    updateDropLocation(viewportPoint);
}

void QHEditorTextView::beginRowDrag()
{
    QHDocumentCore *core = this->core();
    const QHTextStorage *storage = textStorage();
    // Every early exit goes through here, so a start that fails leaves no timer, widget or
    // half-filled state behind.
    const auto fail = [this] {
        stopDragAutoscroll();
        endRowDrag();
    };
    if (!core || !storage) {
        fail();
        return;
    }
    const std::optional<QHRowDrag> drag = core->rowDrag(m_rowDrag.draggedParagraphIndex, rowMoveRule());
    if (!drag) {
        fail();
        return;
    }
    // The core names the row by its ID, so its own range is looked up here. It can be shorter than
    // drag->range, which also takes in the rows that move along.
    std::optional<QHRange> rowRange;
    for (const Paragraph &paragraph : core->paragraphs()) {
        if (paragraph.id == drag->rowID) {
            rowRange = paragraph.range;
            break;
        }
    }
    // A range reaching past the stored text can't be measured or cut out, so the drag is given up.
    if (!rowRange || storage->length() < rowRange->end()) {
        fail();
        return;
    }
    // From here on updateDropLocation can ask the core for drop locations; without this value it
    // finds none.
    m_rowDrag.rowDrag = drag;
    // Measured before the collapse below changes the layout.
    makeDragSnapshot(string().mid(rowRange->location, rowRange->length), *rowRange, drag->lineCount);
    const qsizetype rowEnd = rowRange->end();
    const qsizetype blockEnd = drag->range.end();
    // Only what follows the dragged row is collapsed; the row itself stays visible. With the row
    // ending at 20 and the whole block at 50, the collapsed range is {20, 30}. A row that moves
    // alone has nothing to collapse.
    if (macOSLayoutManager *manager = rowLayoutManager(); manager && rowEnd < blockEnd) {
        const QHRange collapsed { rowEnd, blockEnd - rowEnd };
        if (manager->dragCollapsedRange() != collapsed) {
            manager->setDragCollapsedRange(collapsed);
            m_layout->invalidateAll();
            updateScrollBars();
            viewport()->update();
        }
    }
    auto *indicator = new QWidget(viewport());
    indicator->setObjectName(QStringLiteral("rowDropIndicator"));
    indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A plain child widget paints its Window colour only with this on; the palette below supplies
    // the accent colour.
    indicator->setAutoFillBackground(true);
    QPalette colours = indicator->palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    indicator->setPalette(colours);
    // The x, width and height of 2 are settled here; updateDropLocation changes only the y and
    // shows the bar once there is a place to drop.
    indicator->setGeometry(
        int(textContainerOrigin().x()), 0, int(viewport()->width() - m_inset.left() - m_inset.right()), 2);
    indicator->hide();
    m_dropIndicatorView = indicator;
}

void QHEditorTextView::makeDragSnapshot(const QString &text, QHRange range, int lineCount)
{
    const QRectF rect = characterRect(range);
    // Without a measurable rectangle there is no picture, yet the drag goes on, since
    // continueRowDrag checks for the picture before moving it.
    if (rect.isNull())
        return;
    const qreal width = std::min(rect.width() + 16, viewport()->width() - m_inset.left() - m_inset.right());
    const qreal height = std::max(rect.height(), 1.0);
    auto *picture = new QHRowDragPicture(viewport());
    // characterRect answers in document coordinates, so the scroll position is subtracted to place
    // the card in the viewport.
    picture->setGeometry(
        QRectF(textContainerOrigin().x() + 48, rect.top() - verticalScrollBar()->value(), width, height)
            .toAlignedRect());
    // The card has room for one line, so the text is cut at its first line break and then elided
    // to the label's width.
    QString line = text;
    if (const qsizetype newline = line.indexOf(u'\n'); newline >= 0)
        line.truncate(newline);
    auto *label = new QLabel(picture);
    label->setObjectName(QStringLiteral("rowDragText"));
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideRight, int(std::max(width - 8, 0.0))));
    label->setGeometry(4, 0, int(std::max(width - 8, 0.0)), int(height));
    // The badge counts the lines beyond the first: a drag of 4 lines shows "+3".
    if (lineCount > 1) {
        auto *count = new QLabel(picture);
        count->setObjectName(QStringLiteral("rowDragCount"));
        QFont font = count->font();
        font.setPointSizeF(10);
        font.setWeight(QFont::Medium);
        count->setFont(font);
        QPalette colours = count->palette();
        colours.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
        count->setPalette(colours);
        count->setText(QStringLiteral("+%1").arg(lineCount - 1));
        // The label must have its final size before the next line uses it to align the badge 8
        // from the right edge and centre it vertically.
        count->adjustSize();
        count->move(int(width - count->width() - 8), int((height - count->height()) * 0.5));
    }
    picture->show();
    m_dragSnapshotView = picture;
}

// In a viewport 600 high, a y below 30 scrolls up, one above 570 scrolls down, and anything
// between stops the scrolling.
void QHEditorTextView::autoscrollRowDrag(QPointF viewportPoint)
{
    if (viewportPoint.y() < kAutoscrollEdge)
        startDragAutoscroll(-kAutoscrollStep);
    else if (viewportPoint.y() > viewport()->height() - kAutoscrollEdge)
        startDragAutoscroll(kAutoscrollStep);
    else
        stopDragAutoscroll();
}

void QHEditorTextView::startDragAutoscroll(int step)
{
    // Pointer moves within the edge zone call this again and again; a running timer is left alone
    // so that its interval isn't restarted each time.
    if (m_dragScrollTimer)
        return;
    auto *timer = new QTimer(this);
    timer->setInterval(kAutoscrollInterval);
    connect(timer, &QTimer::timeout, this, [this, step] {
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + step, bar->minimum(), bar->maximum()));
    });
    timer->start();
    m_dragScrollTimer = timer;
}

void QHEditorTextView::stopDragAutoscroll()
{
    if (m_dragScrollTimer) {
        m_dragScrollTimer->stop();
        // Ticks end with stop(); the object itself is freed later by the event loop, and clearing
        // the pointer lets the next start make a new timer.
        m_dragScrollTimer->deleteLater();
    }
    m_dragScrollTimer = nullptr;
}

void QHEditorTextView::updateDropLocation(QPointF viewportPoint)
{
    const QHTextStorage *storage = textStorage();
    QHDocumentCore *core = this->core();
    if (!storage)
        return;
    const QString text = string();
    const qsizetype length = text.size();
    const qsizetype character = m_layout->hitTest(viewportPoint - contentOffset());
    // A hit outside the text leaves the last drop location as it was.
    if (character < 0 || character > length)
        return;
    // The end of the text is a valid hit but not a character, so it is pulled back to the last
    // one: in a text of 10, index 10 becomes 9. An empty text gives 0.
    const QHRange paragraph = paragraphRangeOf(text, { std::min(character, std::max<qsizetype>(length - 1, 0)), 0 });
    const QRectF rect = characterRect(paragraph);
    const qreal contentY = viewportPoint.y() + verticalScrollBar()->value();
    // The half of the paragraph under the pointer decides. For {10, 5} the upper half proposes 10,
    // before it, and the lower half 15, after it.
    qsizetype candidate = contentY > rect.center().y() ? paragraph.end() : paragraph.location;
    candidate = std::min(candidate, length);
    std::optional<qsizetype> location;
    // The candidate is only a wish; the core turns it into a location it accepts, or into none.
    if (core && m_rowDrag.rowDrag)
        location = core->rowDropLocation(std::max<qsizetype>(candidate, 0), *m_rowDrag.rowDrag);
    if (!location) {
        // The current value of -1 keeps finishRowDrag from dropping. Clearing the previous one as
        // well makes the bar reappear if the pointer returns to the same place.
        m_rowDrag.currentDropLocation = -1;
        m_rowDrag.previousDropLocation = -1;
        if (m_dropIndicatorView)
            m_dropIndicatorView->hide();
        return;
    }
    m_rowDrag.currentDropLocation = *location;
    if (*location == m_rowDrag.previousDropLocation)
        return;
    m_rowDrag.previousDropLocation = *location;
    if (!m_dropIndicatorView)
        return;
    // At the very end of the text no line follows, so the bottom of the last character's line is
    // used instead of the top of the next.
    const qreal lineY = *location < length ? m_layout->caretRect(*location).top()
                                           : m_layout->caretRect(std::max<qsizetype>(length - 1, 0)).bottom();
    // Moving up by 1 centres the bar, 2 high, on the boundary between the rows.
    const qreal y = textContainerOrigin().y() + lineY - 1 - verticalScrollBar()->value();
    m_dropIndicatorView->move(m_dropIndicatorView->x(), int(std::round(y)));
    m_dropIndicatorView->show();
    m_dropIndicatorView->raise();
}

void QHEditorTextView::finishRowDrag()
{
    stopDragAutoscroll();
    QHDocumentCore *core = this->core();
    // A press that never passed the threshold, or a release where nothing can be dropped, falls
    // through to plain clean-up.
    if (m_rowDrag.dragDidExceedThreshold && m_rowDrag.currentDropLocation >= 0 && core && m_rowDrag.rowDrag) {
        // Copied because endRowDrag replaces m_rowDrag. Ending first also lifts the collapse
        // before the core changes the text.
        const qsizetype location = m_rowDrag.currentDropLocation;
        const QHRowDrag drag = *m_rowDrag.rowDrag;
        endRowDrag();
        breakUndoCoalescing();
        // Set before the drop so that undoing it is replayed through this view.
        installReplayHooks(*core);
        const QHRowMoveRule rule = rowMoveRule();
        const QHRowMoveOutcome outcome = core->dropRows(drag, location, rule);
        qCInfo(qhRowMoveLog).noquote() << QStringLiteral("Drag drop rule %1 lines %2 → %3")
                                              .arg(rule == QHRowMoveRule::bikeOutline ? QStringLiteral("bike")
                                                                                      : QStringLiteral("note"))
                                              .arg(drag.lineCount)
                                              .arg(describeRowMoveOutcome(outcome));
        applyRowMoveOutcome(outcome);
        core->logFoldIntegrityIfBroken(QStringLiteral("after drag drop"));
        return;
    }
    endRowDrag();
}

void QHEditorTextView::endRowDrag()
{
    // Deleting a null pointer does nothing, so this also serves drags that never made a picture or
    // a bar.
    delete m_dragSnapshotView.data();
    // A full new layout is needed only if something was collapsed.
    if (macOSLayoutManager *manager = rowLayoutManager(); manager && manager->dragCollapsedRange()) {
        manager->setDragCollapsedRange(std::nullopt);
        m_layout->invalidateAll();
        updateScrollBars();
        viewport()->update();
    }
    delete m_dropIndicatorView.data();
    // Resets the threshold flag and drop location for the next press. The autoscroll timer is not
    // part of this state; callers stop it before coming here.
    m_rowDrag = RowDragState();
}
