// Folds and unfolds, animated: the core folds at once while a picture of the hidden rows shrinks
// under their row and the text below slides up (an unfold grows the rows and slides the text
// down). After a fold near the end of the note the view keeps its place for a moment and then
// eases to the new end.

#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorTextView/QHAnimationLayer.h"

#include "Quillhive/EditorLayout/macOSLayoutManager.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"

#include <QParallelAnimationGroup>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

using namespace QHAnimationLayers;

namespace {

// The area below the row down to the bottom of the visible area.
QRectF belowRow(const QRectF &visible, const QRectF &head)
{
    // A row that ends below the visible area gives height 0 rather than a negative one: visible
    // bottom 600 and row bottom 640 yield 0.
    return QRectF(visible.left(), head.bottom(), visible.width(), std::max(visible.bottom() - head.bottom(), 0.0));
}

} // namespace

// Works out which characters a fold of the row hides: from the start of the next row to the end of
// the last row belonging to it. It reads the rows only and ignores whether they are folded at
// present, so animateFold can ask before the fold and animateUnfold after the unfold. Nothing is
// returned when no row would be hidden.
std::optional<QHRange> QHEditorTextView::foldRange(qsizetype index) const
{
    QHDocumentCore *core = this->core();
    if (!core)
        return std::nullopt;
    const auto &rows = core->paragraphs();
    if (index < 0 || index >= rows.size() || !rows.at(index).hasChildren || index == rows.size() - 1)
        return std::nullopt;
    const Paragraph &row = rows.at(index);
    qsizetype last = index;
    if (row.type.kind == ParagraphType::Case::codeBlockFence) {
        // An opening fence reaches to the next fence, that row included, or to the end of the note
        // when no other fence follows.
        last = rows.size() - 1;
        for (qsizetype i = index + 1; i < rows.size(); ++i) {
            if (rows.at(i).type.kind == ParagraphType::Case::codeBlockFence) {
                last = i;
                break;
            }
        }
    } else if (row.inTable && row.tableRole == TableRole::header) {
        // A table header covers the directly following rows with the same tableID, so a second
        // table right below is not taken in.
        for (qsizetype i = index + 1; i < rows.size() && rows.at(i).inTable && rows.at(i).tableID == row.tableID; ++i)
            last = i;
    } else if (!row.type.isHeading()) {
        for (qsizetype i = index + 1; i < rows.size(); ++i) {
            const Paragraph &next = rows.at(i);
            // Empty rows never end the section, whatever their indent. For a row at tab level 1
            // followed by levels 2, empty, 2 and 1, the section is the first three of those rows.
            if (next.type.kind != ParagraphType::Case::isEmpty && next.tabLevel <= row.tabLevel)
                break;
            last = i;
        }
    } else {
        const qint64 level = *row.type.headingLevel();
        last = rows.size() - 1;
        for (qsizetype i = index + 1; i < rows.size(); ++i) {
            const std::optional<qint64> other = rows.at(i).type.headingLevel();
            // Only a heading of the same or a smaller level number ends the section. Under a level
            // 2 heading at row 3, a level 3 heading at row 5 is included and a level 2 heading at
            // row 7 makes row 6 the last.
            if (other && *other <= level) {
                last = i - 1;
                break;
            }
        }
    }
    if (last <= index)
        return std::nullopt;
    const qsizetype start = rows.at(index + 1).range.location;
    return QHRange { start, rows.at(last).range.end() - start };
}

// Calls perform exactly once on every path, since the fold itself must happen even when there is
// nothing to animate. The order matters: the section is pictured before perform, while its rows
// are still laid out, and the text below is pictured afterwards, in its final place.
void QHEditorTextView::animateFold(qsizetype index, const QRectF &visibleRect, const std::function<void()> &perform)
{
    const std::optional<QHRange> section = foldRange(index);
    QHDocumentCore *core = this->core();
    if (!section || !core || index >= core->paragraphs().size()) {
        perform();
        return;
    }
    const QRectF head = characterRect(core->paragraphs().at(index).range);
    // Only the visible part is animated. A section 400 high with 150 in view slides the text below
    // by 150, because h is taken from this rectangle.
    const QRectF shown = characterRect(*section).intersected(visibleRect);
    if (shown.isEmpty() || shown.height() <= 0.5) {
        perform();
        return;
    }
    const QPixmap sectionPicture = snapshot(shown);
    perform();
    m_layout->invalidateAll();
    updateScrollBars();
    // head was measured before the fold and still holds, because folding changes only what lies
    // below the row.
    const QRectF below = belowRow(visibleRect, head);
    const qreal h = shown.height();
    const QPixmap belowPicture = snapshot(below);
    if (sectionPicture.isNull())
        return;
    const double duration = slideDuration(h);
    auto *lower = new QHAnimationLayer(viewport(), verticalScrollBar());
    lower->setPicture(belowPicture);
    // Starts where the text stood before the fold, h lower, and moves up to its true place while
    // the section's picture shrinks to height 0.
    lower->setFrame(below.translated(0, h));
    auto *sectionLayer = new QHAnimationLayer(viewport(), verticalScrollBar());
    sectionLayer->setPicture(sectionPicture);
    sectionLayer->setFrame(shown);
    const QHAnimationLayerList layers { lower, sectionLayer };
    activeFoldLayers() = layers;
    // Parented to the lower layer, so the group is destroyed with it and cannot outlive the layer.
    auto *group = new QParallelAnimationGroup(lower);
    animateLayer(sectionLayer, QRectF(shown.left(), shown.top(), shown.width(), 0), duration, group);
    animateLayer(lower, below, duration, group);
    runAndRemove(group, layers, activeFoldLayers());
}

// The mirror of animateFold, again calling perform exactly once on every path. Here the text below
// is pictured before perform, and the revealed rows after it, since they have no layout to picture
// until they are unfolded.
void QHEditorTextView::animateUnfold(qsizetype index, const QRectF &visibleRect, const std::function<void()> &perform)
{
    QHDocumentCore *core = this->core();
    if (!core || index < 0 || index >= core->paragraphs().size()) {
        perform();
        return;
    }
    const QRectF head = characterRect(core->paragraphs().at(index).range);
    if (!head.intersects(visibleRect)) {
        perform();
        return;
    }
    const QRectF below = belowRow(visibleRect, head);
    const QPixmap belowPicture = snapshot(below);
    perform();
    m_layout->invalidateAll();
    updateScrollBars();
    // Asked again after the unfold, when the rows are in their new state. Without a range there is
    // nothing to grow, and the unfold simply stands.
    const std::optional<QHRange> revealed = foldRange(index);
    if (!revealed)
        return;
    const QRectF rr = characterRect(*revealed);
    qreal revealedHeight = rr.height();
    // The distance to the next character's top can exceed the section's own height because of
    // spacing between rows. With a height of 90 and the next row starting 96 below the section's
    // top, 96 is used, so the sliding text ends where it really lies.
    if (const QHTextStorage *storage = textStorage(); storage && revealed->end() < storage->length()) {
        const QRectF next = characterRect({ revealed->end(), 1 });
        if (!next.isNull())
            revealedHeight = std::max(revealedHeight, next.top() - rr.top());
    }
    // Limited to what fits in view: with the visible bottom at 600, the section starting at 560
    // and 96 to reveal, d is 40.
    const qreal d = std::min(std::max(visibleRect.bottom() - rr.top(), 0.0), revealedHeight);
    if (d <= 0.5)
        return;
    const QRectF reveal(rr.left(), rr.top(), rr.width(), d);
    const QPixmap revealPicture = snapshot(reveal);
    if (revealPicture.isNull())
        return;
    const double duration = slideDuration(d);
    auto *lower = new QHAnimationLayer(viewport(), verticalScrollBar());
    lower->setPicture(belowPicture);
    lower->setFrame(below);
    auto *sectionLayer = new QHAnimationLayer(viewport(), verticalScrollBar());
    sectionLayer->setPicture(revealPicture);
    sectionLayer->setFrame(QRectF(reveal.left(), reveal.top(), reveal.width(), 0));
    const QHAnimationLayerList layers { lower, sectionLayer };
    activeFoldLayers() = layers;
    auto *group = new QParallelAnimationGroup(lower);
    animateLayer(sectionLayer, reveal, duration, group);
    animateLayer(lower, below.translated(0, d), duration, group);
    runAndRemove(group, layers, activeFoldLayers());
}

// Runs one fold command at the caret and returns false when there is no suitable row, the row is
// already in the wanted state, or the core declines. Only the simple fold and unfold animate; the
// complete variants change the core directly.
bool QHEditorTextView::performFoldCommand(FoldCommand command)
{
    QHDocumentCore *core = this->core();
    if (!core)
        return false;
    installReplayHooks(*core);
    const QHRange selection = selectedRange();
    const QHRange caretRange { selection.location, 0 };
    const bool folding = command == FoldCommand::fold || command == FoldCommand::foldCompletely;
    // Folding asks the core for a foldable row, while unfolding takes the paragraph holding the
    // caret.
    const std::optional<qsizetype> row
        = folding ? core->foldableRowIndex(caretRange) : core->findParagraphIndex(caretRange);
    if (!row || *row >= core->paragraphs().size())
        return false;
    // A copy, not a reference: endEditing(true) may write the table into the text and so change
    // the paragraph list before the fields are read below.
    const Paragraph paragraph = core->paragraphs().at(*row);
    if (paragraph.inTable && m_tableHandler)
        m_tableHandler->endEditing(true);
    // Read before the fold, since the shorter text can make the scroll bar pull its value back.
    const qreal previousOriginY = verticalScrollBar()->value();
    const QRectF visible = visibleTextRect();
    std::optional<qsizetype> result;
    switch (command) {
    case FoldCommand::fold:
        if (paragraph.childrenAreFolded)
            return false;
        removeAllAnimationLayers();
        if (!foldAnimationsEnabled() || visible.isEmpty() || !foldRange(*row))
            result = core->foldRow(caretRange);
        else
            animateFold(*row, visible, [&] { result = core->foldRow(caretRange); });
        break;
    case FoldCommand::unfold:
        if (!paragraph.childrenAreFolded)
            return false;
        removeAllAnimationLayers();
        if (!foldAnimationsEnabled() || visible.isEmpty())
            result = core->unfoldRow(caretRange);
        else
            animateUnfold(*row, visible, [&] { result = core->unfoldRow(caretRange); });
        break;
    case FoldCommand::foldCompletely:
        result = core->foldRowCompletely(caretRange);
        break;
    case FoldCommand::unfoldCompletely:
        result = core->unfoldRowCompletely(caretRange);
        break;
    }
    if (!result)
        return false;
    relayoutAfterRowChange();
    if (*row < core->paragraphs().size()) {
        const QHRange rowRange = core->paragraphs().at(*row).range;
        // Keeps the selection out of the rows below the command's row. With the line ending at 40,
        // a caret at 55 moves to 40, and a selection of 25 starting at 30 is cut to 10.
        const qsizetype end = textLineOf(string(), rowRange.location).end();
        if (end < selection.location)
            setSelectedRange({ end, 0 });
        else
            setSelectedRange({ selection.location, std::min(selection.length, end - selection.location) });
    }
    if (folding)
        keepScrollOffsetAfterFold(previousOriginY);
    viewport()->update();
    return true;
}

void QHEditorTextView::replayFold(
    const QHFoldReplay &replay, QHDocumentCore &core, const std::function<void()> &perform)
{
    // The change must still be carried out when this view shows another core or is not on screen;
    // only the animation and the view's own layout work are left out.
    if (this->core() != &core || !window() || !isVisible()) {
        perform();
        return;
    }
    const qreal previousOriginY = verticalScrollBar()->value();
    removeAllAnimationLayers();
    const QRectF visible = visibleTextRect();
    if (foldAnimationsEnabled() && replay.parentIndex >= 0 && replay.parentIndex < core.paragraphs().size()
        && !visible.isEmpty()) {
        if (replay.isFolding)
            animateFold(replay.parentIndex, visible, perform);
        else
            animateUnfold(replay.parentIndex, visible, perform);
    } else {
        perform();
    }
    relayoutAfterRowChange();
    if (replay.isFolding)
        keepScrollOffsetAfterFold(previousOriginY);
}

// When the folded note is too short for the old scroll position, adds a temporary inset at the end
// so that the view does not jump. With an old position of 900, content of 1200 and a viewport of
// 500, the limit is 700 and the inset 200.
void QHEditorTextView::keepScrollOffsetAfterFold(qreal previousOriginY)
{
    // An inset left from an earlier fold is cleared first, which also makes its pending release or
    // running animation stop acting.
    if (m_pendingFoldInset > 0) {
        m_pendingFoldInset = 0;
        m_foldInsetShown = 0;
    }
    const qreal contentHeight = m_inset.top() + m_topAccessoryHeight + m_layout->documentHeight() + m_inset.bottom();
    const qreal limit = std::max(contentHeight - viewport()->height(), 0.0);
    if (previousOriginY > limit + 1) {
        const qreal need = std::ceil(previousOriginY - limit);
        m_pendingFoldInset = need;
        m_foldInsetShown = need;
        // The range has to be updated before setValue, because a scroll bar clamps its value to
        // the current range.
        updateScrollBars();
        verticalScrollBar()->setValue(int(previousOriginY));
        // Queued, so the easing starts from the event loop and not in the middle of the fold; the
        // QPointer covers a view destroyed before then.
        QMetaObject::invokeMethod(
            this,
            [view = QPointer<QHEditorTextView>(this), need] {
                if (view)
                    view->releasePendingFoldInset(need);
            },
            Qt::QueuedConnection);
    } else {
        updateScrollBars();
    }
}

void QHEditorTextView::releasePendingFoldInset(qreal need)
{
    // need doubles as a token: m_pendingFoldInset keeps the full value for the whole animation
    // while m_foldInsetShown eases to 0, so a different value here means the inset was cleared or
    // replaced by a later fold.
    if (m_pendingFoldInset != need)
        return;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(need);
    animation->setEndValue(0.0);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, need](const QVariant &value) {
        if (m_pendingFoldInset != need)
            return;
        m_foldInsetShown = value.toReal();
        updateScrollBars();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, need] {
        if (m_pendingFoldInset == need) {
            m_pendingFoldInset = 0;
            m_foldInsetShown = 0;
            updateScrollBars();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Moves the caret off a table drawn in place of its Markdown, and acts only while Markdown is
// hidden. The index may equal the text length, so it is clamped to the last character.
void QHEditorTextView::keepCaretOutOfNeatTable(qsizetype index)
{
    macOSLayoutManager *manager = rowLayoutManager();
    const QString text = string();
    if (!manager || !manager->hidesMarkdown() || text.isEmpty())
        return;
    const std::optional<QHRange> table = manager->neatTableRange(std::min<qsizetype>(index, text.size() - 1));
    if (!table)
        return;
    const qsizetype start = table->location;
    const qsizetype end = table->end();
    const bool endsWithNewline = end > 0 && text.at(end - 1) == u'\n';
    const qsizetype caret = selectedRange().location;
    // The end position belongs to the table only if no newline closes it, since the caret would
    // then still sit on its last line.
    if ((caret >= start && caret < end) || (caret == end && !endsWithNewline)) {
        // Prefers the position after the table, otherwise the end of the line before it. A table
        // from 10 to 50 that ends the note without a newline sends the caret to 9; if the table is
        // the whole note, the caret stays.
        if (endsWithNewline || end < text.size())
            setSelectedRange({ end, 0 });
        else if (start > 0)
            setSelectedRange({ start - 1, 0 });
    }
}

void QHEditorTextView::toggleFoldAnimated(qsizetype index, QHRange range)
{
    QHDocumentCore *core = this->core();
    if (!core || index < 0 || index >= core->paragraphs().size())
        return;
    installReplayHooks(*core);
    // Read before perform, because the toggle flips it, and both the choice of animation and the
    // scroll correction depend on the old state.
    const bool unfolding = core->paragraphs().at(index).childrenAreFolded;
    const qreal previousOriginY = verticalScrollBar()->value();
    removeAllAnimationLayers();
    const QRectF visible = visibleTextRect();
    const auto perform = [core, range] { core->toggleFold(range); };
    if (!foldAnimationsEnabled() || visible.isEmpty())
        perform();
    else if (unfolding)
        animateUnfold(index, visible, perform);
    else
        animateFold(index, visible, perform);
    relayoutAfterRowChange();
    if (!unfolding)
        keepScrollOffsetAfterFold(previousOriginY);
}
