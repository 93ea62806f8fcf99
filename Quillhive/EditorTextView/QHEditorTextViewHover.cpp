// The pointer over the text without a click: the hovered row's affordances (faded in when the
// pointer comes from no row) and the preview of a [[title]] link or of a picture's Markdown after
// the pointer rests half a second on it.

#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHBacklinkPreviewViewController.h"
#include "Quillhive/EditorTextView/QHLayoutManagerViewLayout.h"
#include "Quillhive/Widgets/QHPopover.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHInlineImage.h"
#include "QHCore/Rendering/QHInlineKeys.h"

#include <QApplication>
#include <QEnterEvent>
#include <QUrlQuery>

namespace {

constexpr int kHoverDelayMS = 500;
constexpr qreal kHoverFadeSeconds = 0.3;

// The hover code needs the concrete layout manager, which is only reachable when the view's layout
// is the QHLayoutManagerViewLayout adapter. With another layout the result is null, and the
// callers below treat that as having no row hover and no preview.
macOSLayoutManager *managerOf(QHEditorViewLayout &layout)
{
    auto *adapter = dynamic_cast<QHLayoutManagerViewLayout *>(&layout);
    return adapter ? &adapter->manager() : nullptr;
}

// What a link attribute names: the key that tells one link from another, the title and the id.
struct HoveredLink {
    QString key;
    QString title;
    std::optional<QUuid> noteID;
};

// The variant must hold exactly one of the two types below; an unset attribute or another type
// gives no link.
std::optional<HoveredLink> hoveredLink(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QHBlTarget>()) {
        const QHBlTarget target = value.value<QHBlTarget>();
        // The key is the backlink's own id, so two links that point to the same note still count
        // as different links and restart the delay between them.
        return HoveredLink { target.backlinkID.toString(QUuid::WithoutBraces), target.targetNoteTitle,
            target.targetNoteID };
    }
    if (value.metaType() == QMetaType::fromType<QUrl>()) {
        const QUrlQuery query(value.toUrl());
        const QString title = query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded);
        const QUuid id(query.queryItemValue(QStringLiteral("uuid"), QUrl::FullyDecoded));
        // A missing or malformed uuid parses to a null id and the title becomes the key. For
        // title=Plan without a uuid, the key and title are both "Plan" and noteID is empty.
        const std::optional<QUuid> noteID = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
        return HoveredLink { noteID ? noteID->toString(QUuid::WithoutBraces) : title, title, noteID };
    }
    return std::nullopt;
}

} // namespace

// Enter runs a hover step at once, so a pointer that comes in and rests needs no further move.
// Leave drops both the row and a waiting or open preview. The event still goes on to the base
// class.
bool QHEditorTextView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        hoverStep(static_cast<QEnterEvent *>(event)->position());
    } else if (event->type() == QEvent::Leave) {
        setHoveredParagraph(std::nullopt);
        cancelHoverPreview();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The row is updated first, even where previews are blocked. After that a link takes precedence
// over image Markdown at the same character, and a position with neither cancels what was pending.
void QHEditorTextView::hoverStep(QPointF position)
{
    if (m_isCovered)
        return;
    const std::optional<qsizetype> index = updateParagraphHover(position);
    if (!index || hoverPreviewIsBlocked()) {
        cancelHoverPreview();
        return;
    }
    const QHTextStorage *storage = textStorage();
    if (const std::optional<HoveredLink> link = hoveredLink(storage->attribute(QHInlineKeys::qhBacklink(), *index))) {
        // Still on the same link: returning here keeps the running delay or the open preview.
        // Restarting on each move would postpone the preview for as long as the pointer moves.
        if (m_lastHoveredBacklink == link->key)
            return;
        // Must come before the two assignments below, because it clears the key and the action as
        // well as the timer and the old popover.
        cancelHoverPreview();
        m_lastHoveredBacklink = link->key;
        m_hoverAction = [this, noteID = link->noteID, title = link->title, at = *index] {
            showLinkHoverPreview(noteID, title, at);
        };
        m_backlinkHoverTimer.start(kHoverDelayMS);
        return;
    }
    const std::optional<ImageMarkup> image = imageMarkup(*index);
    // A picture already drawn under its paragraph needs no preview. Without a picture handler this
    // test is skipped, and showImageHoverPreview() then declines.
    if (!image || (m_pictureHandler && m_pictureHandler->isDrawnInline(image->reference, *index))) {
        cancelHoverPreview();
        return;
    }
    if (m_lastHoveredImageReference == image->reference)
        return;
    cancelHoverPreview();
    m_lastHoveredImageReference = image->reference;
    m_hoverAction = [this, reference = image->reference, range = image->range] {
        showImageHoverPreview(reference, range);
    };
    m_backlinkHoverTimer.start(kHoverDelayMS);
}

// A point over no character yields an empty index, which is still passed on so that the previously
// hovered row is cleared.
std::optional<qsizetype> QHEditorTextView::updateParagraphHover(QPointF position)
{
    if (!managerOf(*m_layout))
        return std::nullopt;
    const std::optional<qsizetype> index = clickedCharacter(position);
    setHoveredParagraph(index);
    return index;
}

void QHEditorTextView::setHoveredParagraph(std::optional<qsizetype> characterIndex)
{
    macOSLayoutManager *manager = managerOf(*m_layout);
    if (!manager)
        return;
    std::optional<qsizetype> row;
    if (characterIndex && textStorage()) {
        const QString text = string();
        const QHRange line = textLineOf(text, *characterIndex);
        // The row lookup gets the line plus the one character after it, cut at the end of the
        // text. In a text of 5 characters, a line at 0 of length 2 becomes length 3, while a last
        // line at 3 of length 2 stays 2.
        const QHRange paragraph { line.location, std::min(line.end() + 1, text.size()) - line.location };
        if (const std::shared_ptr<macOSLayoutManagerDataSource> source = manager->dataSource())
            row = source->paragraphIndex(paragraph);
        else if (QHDocumentCore *core = this->core())
            row = core->findParagraphIndex(paragraph);
    }
    // Four cases follow from the old and the new row: appearing from none, staying, moving to
    // another row, and leaving. Only the first asks for a fade; staying on a row leaves a running
    // fade alone and skips the repaint.
    const std::optional<qsizetype> previous = manager->hoveredParagraphIndex();
    if (row && !previous) {
        manager->setHoveredParagraphIndex(row);
        startHoverFade(true, true);
    } else if (row && row == previous) {
        if (m_hoverFadeTimer.isActive() || manager->hoverFadeProgress() >= 1)
            return;
        manager->setHoverFadeProgress(1);
    } else if (row) {
        manager->setHoveredParagraphIndex(row);
        startHoverFade(true, false);
    } else if (previous) {
        manager->setHoveredParagraphIndex(std::nullopt);
        startHoverFade(false, false);
    } else {
        return;
    }
    viewport()->update();
}

void QHEditorTextView::startHoverFade(bool appearing, bool fromNone)
{
    m_hoverFadeTimer.stop();
    macOSLayoutManager *manager = managerOf(*m_layout);
    if (!manager)
        return;
    // The fade runs only when a row appears from none and the drag buttons are off or zen mode is
    // on. Any other change jumps to progress 1, which is also the resting value when no row is
    // hovered.
    if ((!manager->drawParagraphDragButtons() || manager->zenMode()) && appearing && fromNone) {
        manager->setHoverFadeProgress(0);
        m_hoverFadeClock.start();
        m_hoverFadeTimer.start(1000 / 60);
        return;
    }
    manager->setHoverFadeProgress(1);
}

void QHEditorTextView::hoverFadeStep()
{
    macOSLayoutManager *manager = managerOf(*m_layout);
    if (!manager) {
        m_hoverFadeTimer.stop();
        return;
    }
    // Progress comes from the clock and not from the number of ticks, so late timer ticks make the
    // fade coarser but not longer. It is capped at 1, which ends the timer.
    const qreal progress = std::min(qreal(m_hoverFadeClock.nsecsElapsed()) / 1e9 / kHoverFadeSeconds, qreal(1));
    manager->setHoverFadeProgress(progress);
    viewport()->update();
    if (progress >= 1)
        m_hoverFadeTimer.stop();
}

// Clears the row without a fade and without looking at the pointer; the timer stops first so that
// no later step overwrites the progress.
void QHEditorTextView::resetParagraphHover()
{
    m_hoverFadeTimer.stop();
    if (macOSLayoutManager *manager = managerOf(*m_layout)) {
        manager->setHoveredParagraphIndex(std::nullopt);
        manager->setHoverFadeProgress(1);
    }
    viewport()->update();
}

void QHEditorTextView::cancelHoverPreview()
{
    m_backlinkHoverTimer.stop();
    m_hoverAction = nullptr;
    m_lastHoveredBacklink.reset();
    m_lastHoveredImageReference.reset();
    if (QHPopover *popover = m_backlinkPopover.data()) {
        // The member is cleared before close(), so code that runs during the closing already finds
        // no preview. deleteLater() leaves the deletion to the event loop.
        m_backlinkPopover.clear();
        popover->close();
        popover->deleteLater();
    }
}

QHPopover *QHEditorTextView::hoverPreview() const
{
    return m_backlinkPopover.data();
}

// Asked twice for each preview: when the delay starts and again when it ends, since a window may
// have opened in that half second.
bool QHEditorTextView::hoverPreviewIsBlocked() const
{
    if (m_isCovered)
        return true;
    const QWidget *own = window();
    const QWidget *preview = m_backlinkPopover.data();
    // Any other visible window of ours over the editor's window: a helper panel, a popover.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *candidate : windows) {
        // The editor's own window, the preview itself, hidden windows and windows without a parent
        // do not block.
        if (candidate == own || candidate == preview || !candidate->isVisible() || !candidate->parentWidget())
            continue;
        if (candidate->parentWidget()->window() == own)
            return true;
    }
    return false;
}

std::optional<QHEditorTextView::ImageMarkup> QHEditorTextView::imageMarkup(qsizetype index) const
{
    QHDocumentCore *core = this->core();
    const QHTextStorage *storage = textStorage();
    if (!core || !storage)
        return std::nullopt;
    // An empty range at the index finds the row that holds it; the bound check below guards the
    // access to the paragraph list.
    const std::optional<qsizetype> row = core->findParagraphIndex({ index, 0 });
    if (!row || *row >= core->paragraphs().size())
        return std::nullopt;
    const Paragraph &paragraph = core->paragraphs().at(*row);
    const QString text = paragraph.text.value_or(storage->string().mid(paragraph.range.location, paragraph.range.length));
    if (!text.contains(QStringLiteral("![")))
        return std::nullopt;
    for (const QHInlineImageParser::Match &match : QHInlineImageParser::parseAll(text)) {
        // Matches are relative to the paragraph, the index to the whole text. With the paragraph
        // at 40 and a match at 5 of length 10, indexes 45 to 54 hit and 55 does not.
        const qsizetype start = paragraph.range.location + match.range.location;
        if (start <= index && index < start + match.range.length)
            return ImageMarkup { match.image.reference, { start, match.range.length } };
    }
    return std::nullopt;
}

void QHEditorTextView::showLinkHoverPreview(const std::optional<QUuid> &noteID, const QString &title, qsizetype index)
{
    // Everything is checked again because the index was captured when the delay began and the text
    // may have become shorter since.
    if (hoverPreviewIsBlocked() || !managerOf(*m_layout) || !window() || !textStorage()
        || index >= textStorage()->length())
        return;
    auto *popover = new QHPopover(this);
    popover->setBehavior(QHPopover::Behavior::semitransient);
    popover->setContentWidget(new QHBacklinkPreviewViewController(noteID, title));
    popover->setContentSize(QSize(QHBacklinkPreviewViewController::width, QHBacklinkPreviewViewController::height));
    showHoverPreview(popover, { index, 1 });
}

void QHEditorTextView::showImageHoverPreview(const QString &reference, QHRange range)
{
    if (hoverPreviewIsBlocked() || !managerOf(*m_layout) || !window() || !m_pictureHandler)
        return;
    QHPopover *popover = m_pictureHandler->makeImagePreviewPopover(reference);
    if (!popover)
        return;
    showHoverPreview(popover, range);
}

void QHEditorTextView::showHoverPreview(QHPopover *popover, QHRange anchorRange)
{
    // Markdown wrapped over several lines gives several rectangles; the anchor is the one that
    // encloses them all, moved from layout to viewport coordinates.
    const QList<QRectF> rects = m_layout->rectsForRange(anchorRange);
    QRectF anchor;
    for (const QRectF &rect : rects)
        anchor = anchor.united(rect);
    anchor.translate(contentOffset());
    // The flag is set only while the popover is being shown, so code that runs inside that call
    // can recognise it. hoverPreview() returns the new popover only after the call.
    m_isOpeningHoverPreview = true;
    popover->showRelativeTo(anchor.toRect(), viewport(), Qt::TopEdge);
    m_isOpeningHoverPreview = false;
    m_backlinkPopover = popover;
}
