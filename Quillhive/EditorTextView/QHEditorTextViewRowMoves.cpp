// Rows moved up and down, under another row, and replayed by undo and redo: the core plans and
// performs every move; the view animates keyboard moves and replays, logs each move, and turns the
// outcome into a redraw or a refusal.

#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorTextView/QHRowMoveAnimator.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHLayoutManagerViewLayout.h"
#include "Quillhive/Themes/QHTheme.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QThread>

// Moves rows for the keyboard, to a chosen target row, and again when undo or redo replays a move.
// The core makes the text changes; the view prepares for them, then brings the layout, scroll bars
// and document model up to date. New moves pass their result through applyRowMoveOutcome, while
// replays come back through the hooks set by installReplayHooks. Where a move is animated, the
// animator is made before the text changes and started only after the layout has been invalidated.
// The geometry helpers work in document coordinates, without the scroll position subtracted.
Q_DECLARE_LOGGING_CATEGORY(qhRowMoveLog)

using namespace QHAnimationLayers;

namespace {

QString describe(QHRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

QString ruleName(QHRowMoveRule rule)
{
    return rule == QHRowMoveRule::bikeOutline ? QStringLiteral("bike") : QStringLiteral("note");
}

} // namespace

// Null when the current layout isn't the layout manager's adapter, so callers must test the
// result.
macOSLayoutManager *QHEditorTextView::rowLayoutManager() const
{
    auto *adapter = dynamic_cast<QHLayoutManagerViewLayout *>(m_layout);
    return adapter ? &adapter->manager() : nullptr;
}

QString QHEditorTextView::describeRowMoveOutcome(const QHRowMoveOutcome &outcome)
{
    switch (outcome.kind) {
    case QHRowMoveOutcome::Kind::moved:
        return QStringLiteral("moved");
    case QHRowMoveOutcome::Kind::unchanged:
        return QStringLiteral("unchanged");
    case QHRowMoveOutcome::Kind::refused:
        return QStringLiteral("refused(%1)").arg(outcome.message);
    }
    // Reached only by a kind outside the cases above.
    return QString();
}

bool QHEditorTextView::foldAnimationsEnabled()
{
    const QString key = QStringLiteral("FoldAnimationEnabled");
    const QHUserDefaults &defaults = QHUserDefaults::standard();
    // A setting that was never stored counts as on; only a stored false turns the animations off.
    return !defaults.hasStoredValue(key) || defaults.boolForKey(key);
}

bool QHEditorTextView::isEditingBikeOutline() const
{
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    // With no model or no open document this is false, so rowMoveRule falls back to the note rule.
    return model && model->currentDocument() && model->currentDocument()->isExternalBike;
}

QHRowMoveRule QHEditorTextView::rowMoveRule() const
{
    return isEditingBikeOutline() ? QHRowMoveRule::bikeOutline : QHRowMoveRule::note;
}

// ---- Geometry of the animations ----

QRectF QHEditorTextView::visibleTextRect() const
{
    return QRectF(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

std::optional<QRectF> QHEditorTextView::rowBand(QHRange range)
{
    if (range.length <= 0)
        return std::nullopt;
    QRectF united;
    for (const QRectF &rect : m_layout->rectsForRange(range))
        united = united.isNull() ? rect : united.united(rect);
    // The caret's rectangle at the start gives the row a height even when the range itself yields
    // no rectangles.
    const QRectF first = m_layout->caretRect(range.location);
    if (!first.isNull())
        united = united.isNull() ? first : united.united(first);
    if (united.isNull() || united.height() <= 0)
        return std::nullopt;
    // The band spans the whole viewport width whatever the text's width, so only its top and
    // height come from the layout.
    return QRectF(0, textContainerOrigin().y() + united.top(), viewport()->width(), united.height());
}

// Unlike rowBand, this keeps the text's own width. The result includes the container origin but
// not scrolling, so callers subtract the scroll value for viewport positions. A null rectangle
// means there was nothing to measure.
QRectF QHEditorTextView::characterRect(QHRange range)
{
    if (range.length <= 0)
        return QRectF();
    QRectF united;
    for (const QRectF &rect : m_layout->rectsForRange(range))
        united = united.isNull() ? rect : united.united(rect);
    return united.isNull() ? QRectF() : united.translated(textContainerOrigin());
}

QColor QHEditorTextView::editorBackgroundColor() const
{
    return QHTheme::shared().backgroundText();
}

QPixmap QHEditorTextView::snapshot(const QRectF &rect)
{
    // Written as a negation so that NaN sizes are turned away too.
    if (!(rect.width() > 0 && rect.height() > 0))
        return QPixmap();
    // Without a native window there is no screen ratio to follow, so 2 is used. A rectangle of 300
    // × 20 then becomes 600 × 40 pixels.
    const qreal scale = window() && window()->windowHandle() ? devicePixelRatioF() : 2;
    QPixmap picture((rect.size() * scale).toSize());
    // A rectangle that rounds to zero pixels gives a null pixmap, which can't be painted on.
    if (picture.isNull())
        return picture;
    // Set before the painter opens, so that drawing below is in points rather than pixels.
    picture.setDevicePixelRatio(scale);
    picture.fill(editorBackgroundColor());
    QPainter painter(&picture);
    const QPointF origin = textContainerOrigin();
    // Brings the rectangle's corner to the picture's corner. With the origin at (20, 10) and the
    // rectangle at (0, 110), the shift is (20, -100), so text at layout y 100 lands at 0. The
    // layout is given the same rectangle less the origin, in its own coordinates.
    painter.translate(origin - rect.topLeft());
    painter.setPen(QHTheme::shared().bodyText());
    m_layout->draw(&painter, rect.translated(-origin));
    return picture;
}

// ---- Moves ----

void QHEditorTextView::moveRow(QHRowMoveDirection direction)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const std::shared_ptr<macOSDocumentModel> model = documentModel();
    QHDocumentCore *core = this->core();
    if (!model || !core) {
        qCInfo(qhRowMoveLog, "Move Row: no document core");
        return;
    }
    const QHRowMoveRule rule = rowMoveRule();
    // Ending a table edit may change the text, so it comes before the selection is read and the
    // move planned.
    if (m_tableHandler)
        m_tableHandler->endEditing(true);
    breakUndoCoalescing();
    const QHRange selection = selectedRange();
    installReplayHooks(*core);
    // Layers from an earlier move are removed before a new animator is made.
    removeAnimationLayers(activeRowMoveLayers());
    std::unique_ptr<QHRowMoveAnimator> animator;
    if (foldAnimationsEnabled()) {
        // Planned separately because the animator has to know which rows will move while they are
        // still in their old places. moveRows below gets the same selection, direction and rule.
        const QHRowMovePlanResult planned = core->planRowMove(selection, direction, rule);
        if (planned.kind == QHRowMovePlanResult::Kind::plan) {
            const QHRowMovePlan &plan = planned.plan;
            const auto &paragraphs = core->paragraphs();
            QList<QUuid> blockIDs;
            // plan.last is included: first 2 and last 4 give three rows.
            for (qsizetype i = plan.first; i <= plan.last && i < paragraphs.size(); ++i)
                blockIDs.append(paragraphs.at(i).id);
            // Left empty when the rows go to the end, where no paragraph follows them.
            std::optional<QUuid> beforeID;
            if (plan.before < paragraphs.size())
                beforeID = paragraphs.at(plan.before).id;
            animator = QHRowMoveAnimator::make(this, core, blockIDs, beforeID, !plan.shifts.isEmpty());
        }
    }
    const QHRowMoveOutcome outcome = core->moveRows(selection, direction, rule);
    qCInfo(qhRowMoveLog).noquote() << QStringLiteral("Move Row %1 rule %2 selection %3 → %4")
                                          .arg(direction == QHRowMoveDirection::up ? QStringLiteral("up")
                                                                                   : QStringLiteral("down"),
                                              ruleName(rule), describe(selection), describeRowMoveOutcome(outcome));
    // The layout is invalidated here first, so the animation starts against the new text.
    applyRowMoveOutcome(outcome);
    if (animator) {
        if (outcome.kind == QHRowMoveOutcome::Kind::moved)
            animator->animate();
        else
            animator->discard();
    }
}

// The rule comes from the caller rather than from rowMoveRule, and no animator is made here.
void QHEditorTextView::moveRowsToTarget(const QUuid &targetID, QHMoveToMode mode, QHRange selection, QHRowMoveRule rule)
{
    QHDocumentCore *core = this->core();
    if (!core)
        return;
    setFocus(Qt::OtherFocusReason);
    breakUndoCoalescing();
    installReplayHooks(*core);
    const QHRowMoveOutcome outcome = core->moveRows(selection, targetID, rule, mode);
    qCInfo(qhRowMoveLog).noquote() << QStringLiteral("Move To %1 rule %2 selection %3 → %4")
                                          .arg(mode == QHMoveToMode::send ? QStringLiteral("send")
                                                                          : QStringLiteral("move"),
                                              ruleName(rule), describe(selection), describeRowMoveOutcome(outcome));
    applyRowMoveOutcome(outcome);
}

void QHEditorTextView::applyRowMoveOutcome(const QHRowMoveOutcome &outcome)
{
    switch (outcome.kind) {
    case QHRowMoveOutcome::Kind::moved: {
        if (macOSLayoutManager *manager = rowLayoutManager(); manager && manager->inlineImagesEnabled())
            manager->invalidateParagraphs({});
        if (m_editorDelegate)
            m_editorDelegate->editorTextDidChange();
        if (const std::shared_ptr<macOSDocumentModel> model = documentModel())
            model->setNeedsFullDisplayRefresh();
        // A move shifts the text between the old and new places as well, so the whole layout is
        // redone; the scroll bars are then refreshed from it.
        m_layout->invalidateAll();
        updateScrollBars();
        viewport()->update();
        break;
    }
    case QHRowMoveOutcome::Kind::unchanged:
        break;
    case QHRowMoveOutcome::Kind::refused:
        // Refusals are told to the user with the core's own message; an unchanged result stays
        // silent.
        beep();
        notice(outcome.message);
        break;
    }
}

// ---- Replays of undo and redo ----

void QHEditorTextView::installReplayHooks(QHDocumentCore &core)
{
    // The hooks keep the core they were set on, so that replayRowMove can tell whether the view
    // still shows it.
    QHDocumentCore *held = &core;
    core.setFoldReplayHook(
        [view = QPointer<QHEditorTextView>(this), held](const QHFoldReplay &replay, const std::function<void()> &work) {
            if (view)
                view->replayFold(replay, *held, work);
            else
                work();
        });
    core.setRowMoveReplayHook([view = QPointer<QHEditorTextView>(this), held](
                                  const QHRowMoveReplay &replay, const std::function<void()> &work) {
        if (view)
            view->replayRowMove(replay, *held, work);
        else
            work();
    });
}

void QHEditorTextView::replayRowMove(
    const QHRowMoveReplay &replay, QHDocumentCore &core, const std::function<void()> &perform)
{
    // If the view now shows another core or can't be seen, the change is still performed, but
    // without animation or redraw.
    if (this->core() != &core || !window() || !isVisible()) {
        perform();
        return;
    }
    // Made before perform(), while the rows are still where the replay will take them from.
    std::unique_ptr<QHRowMoveAnimator> animator
        = QHRowMoveAnimator::make(this, &core, replay.rowIDs, replay.beforeID, replay.changesLevel);
    // Each path runs this exactly once; it is the replayed change itself.
    perform();
    if (macOSLayoutManager *manager = rowLayoutManager(); manager && manager->inlineImagesEnabled())
        manager->invalidateParagraphs({});
    if (const std::shared_ptr<macOSDocumentModel> model = documentModel())
        model->setNeedsFullDisplayRefresh();
    m_layout->invalidateAll();
    updateScrollBars();
    viewport()->update();
    if (animator)
        animator->animate();
}
