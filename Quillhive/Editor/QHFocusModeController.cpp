/*
 * Turns the caret position into two effects on one text view: a scroll origin that holds the
 * caret's line at a set fraction of the visible height, and a faint temporary colour outside the
 * focused range. Dimming goes through refreshFocus, which finds the range and repaints when it
 * differs from the remembered m_focusedRange, so resetting that member forces a repaint. Scrolling
 * goes through typewriterOrigin, which also sizes the empty room below the text. The faint colour
 * shares its attribute with the part-of-speech colours, so those are laid first and the dimming
 * after them.
 */
#include "Quillhive/Editor/QHFocusModeController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHLexicalTagger.h"
#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>

namespace {

QHDocumentCore *coreOf(const QHEditorTextView *view)
{
    return view ? view->core() : nullptr;
}

} // namespace

QHFocusModeController::QHFocusModeController(QHEditorTextView *textView)
    : m_textView(textView)
{
}

// The view is held by a QPointer and reads as null once it is destroyed, so callers must allow for
// null.
QHEditorTextView *QHFocusModeController::textView() const
{
    return m_textView;
}

void QHFocusModeController::setTextView(QHEditorTextView *textView)
{
    m_textView = textView;
}

qreal QHFocusModeController::typewriterFraction(qint64 step)
{
    switch (step) {
    case 0:
        return 0.3;
    case 1:
        return 0.4;
    case 3:
        return 0.6;
    default:
        return 0.5;
    }
}

// The numbers are those setFocusMode stores from the enum; a value other than 1 or 2 reads as off.
QHFocusModeController::FocusMode QHFocusModeController::focusModeFromSetting(qint64 value)
{
    if (value == 2)
        return FocusMode::sentence;
    if (value == 1)
        return FocusMode::paragraph;
    return FocusMode::off;
}

void QHFocusModeController::loadFromSettings()
{
    const QHEditorSettings &settings = QHEditorSettings::shared();
    m_typewriterEnabled = settings.typewriterScrollingEnabled();
    m_focusMode = focusModeFromSetting(settings.focusDimmingMode());
    updateLayoutManagerDimming();
}

void QHFocusModeController::setTypewriterEnabled(bool enabled)
{
    m_typewriterEnabled = enabled;
    if (m_persistsToDefaults)
        QHEditorSettings::shared().setTypewriterScrollingEnabled(enabled);
    if (!enabled) {
        // The room below the text goes; nothing scrolls unless the origin stood in that room.
        if (m_textView)
            m_textView->setBottomOverscroll(0);
    } else {
        // The flag must already be set here, because typewriterOrigin answers none while the
        // typewriter is off. That call also sets the bottom overscroll.
        recentreCaretLine();
    }
    if (onStateChange)
        onStateChange();
}

void QHFocusModeController::setFocusMode(FocusMode mode)
{
    const FocusMode old = m_focusMode;
    m_focusMode = mode;
    if (m_persistsToDefaults)
        QHEditorSettings::shared().setFocusDimmingMode(qint64(mode));
    if (mode != FocusMode::off) {
        // Paragraph and sentence mode can give the same range, and refreshFocus skips a range it
        // remembers. If the view lacks the focus nothing is drawn yet, and the empty range lets
        // the next refresh do it.
        m_focusedRange.reset();
        refreshFocus();
    } else if (old != FocusMode::off) {
        clearFocus();
    }
    updateLayoutManagerDimming();
    if (onStateChange)
        onStateChange();
}

void QHFocusModeController::updateLayoutManagerDimming()
{
    if (!m_textView)
        return;
    macOSLayoutManager &manager = m_textView->layoutManager();
    const bool on = m_focusMode != FocusMode::off;
    if (manager.focusModeDimming() == on)
        return;
    manager.setFocusModeDimming(on);
    m_textView->viewport()->update();
}

// Asks the core's paragraph list first and falls back to the line breaks of the text when there is
// no core or no valid index.
std::optional<QHRange> QHFocusModeController::paragraphRange(qsizetype caret, const QString &text) const
{
    if (QHDocumentCore *core = coreOf(m_textView)) {
        const std::optional<qsizetype> index = core->findParagraphIndex({ caret, 0 });
        if (index && *index >= 0 && *index < core->paragraphs().size())
            return core->paragraphs().rangeAt(*index);
    }
    return QHEditorTextView::paragraphRangeOf(text, { caret, 0 });
}

QHRange QHFocusModeController::sentenceRange(qsizetype caret, const QString &text)
{
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    const QHRange paragraph = QHEditorTextView::paragraphRangeOf(text, { caret, 0 });
    // A line break ends every sentence, so the paragraph alone holds the caret's sentence.
    const QString paragraphText = text.mid(paragraph.location, paragraph.length);
    // The tagger works in paragraph offsets, so its answer is shifted back. With the paragraph at
    // 5 and the caret at 11 it is asked about 6; an answer of {5, 6} becomes {10, 6}. An empty
    // answer yields the whole paragraph.
    QHRange sentence = QHLexicalTagger::sentenceRange(paragraphText, caret - paragraph.location);
    sentence.location += paragraph.location;
    const qsizetype start = std::max(sentence.location, paragraph.location);
    const qsizetype end = std::min(sentence.end(), paragraph.end());
    if (sentence.length == 0 || end <= start)
        return paragraph;
    return { start, end - start };
}

void QHFocusModeController::refreshFocus()
{
    if (m_focusMode == FocusMode::off || !m_textView)
        return;
    QHTextStorage *storage = m_textView->textStorage();
    if (!storage || storage->length() == 0)
        return;
    // A view that is not its window's focus widget keeps the dimming it has.
    if (!m_textView->window() || m_textView->window()->focusWidget() != m_textView)
        return;
    const qsizetype length = storage->length();
    const qsizetype caret = m_textView->selectedRange().location;
    if (caret > length)
        return;
    QHDocumentCore *core = coreOf(m_textView);
    // A block named by the core wins in both modes; paragraph or sentence is worked out only
    // without one.
    std::optional<QHRange> range = core ? core->focusBlockRange(caret) : std::nullopt;
    if (!range) {
        const QString text = storage->string();
        range = m_focusMode == FocusMode::paragraph ? paragraphRange(caret, text) : sentenceRange(caret, text);
    }
    if (m_focusedRange && *m_focusedRange == *range)
        return;
    m_focusedRange = range;
    macOSLayoutManager &manager = m_textView->layoutManager();
    manager.setFocusedTextRange(range);
    QHTemporaryAttributes &temporary = manager.temporaryAttributes();
    const QHRange whole { 0, std::min(length, temporary.length()) };
    temporary.removeAttribute(QHTextAttributes::foregroundColor(), whole);
    // Removing the attribute took the word colours too. They return for whole paragraphs, so in
    // sentence mode the dimming below must come later to cover the rest of the paragraph.
    if (m_partsOfSpeech && m_partsOfSpeech->isActive())
        m_partsOfSpeech->colourParagraphs(*range);
    QList<QHRange> dim;
    if (core) {
        dim = core->focusDimRanges(*range, manager.hidesMarkdown());
    } else {
        if (range->location > 0)
            dim.append({ 0, range->location });
        if (range->end() < length)
            dim.append({ range->end(), length - range->end() });
    }
    const QColor faint = QHEditorColors::tertiaryLabel();
    for (const QHRange &gap : dim) {
        // Gaps are cut to the length that storage and attributes share. With a length of 100, {90,
        // 20} shrinks to {90, 10} and {120, 5} becomes empty and is skipped.
        const qsizetype start = std::clamp<qsizetype>(gap.location, 0, whole.length);
        const qsizetype end = std::clamp<qsizetype>(gap.end(), start, whole.length);
        if (end > start)
            temporary.addAttribute(QHTextAttributes::foregroundColor(), faint, { start, end - start });
    }
    m_textView->viewport()->update();
}

void QHFocusModeController::clearFocus()
{
    m_focusedRange.reset();
    if (!m_textView)
        return;
    macOSLayoutManager &manager = m_textView->layoutManager();
    manager.setFocusedTextRange(std::nullopt);
    QHTextStorage *storage = m_textView->textStorage();
    if (!storage || storage->length() == 0)
        return;
    QHTemporaryAttributes &temporary = manager.temporaryAttributes();
    temporary.removeAttribute(
        QHTextAttributes::foregroundColor(), { 0, std::min(storage->length(), temporary.length()) });
    // The removal above also wiped the word colours, and without dimming the whole text needs them
    // again.
    if (m_partsOfSpeech && m_partsOfSpeech->isActive())
        m_partsOfSpeech->colourAll();
    m_textView->viewport()->update();
}

std::optional<qreal> QHFocusModeController::caretLineTop() const
{
    if (!m_textView)
        return std::nullopt;
    const QHTextStorage *storage = m_textView->textStorage();
    const qsizetype length = storage ? storage->length() : 0;
    const qsizetype caret = std::clamp<qsizetype>(m_textView->selectedRange().location, 0, length);
    // The layout answers for the last, empty line at the text's end too.
    const QRectF rect = m_textView->editorLayout().caretRect(caret);
    return m_textView->textContainerOrigin().y() + rect.top();
}

// The room equals the part of the view below the caret line's top: at step 1 a height of 800 gives
// 800 * 0.6 = 480, so even the last line can rise to its position.
qreal QHFocusModeController::applyBottomOverscroll(qreal visibleHeight)
{
    const qreal overscroll = std::max<qreal>(
        0, visibleHeight * (1 - typewriterFraction(QHEditorSettings::shared().typewriterPositionStep())));
    if (m_textView)
        m_textView->setBottomOverscroll(overscroll);
    return overscroll;
}

std::optional<qreal> QHFocusModeController::typewriterOrigin()
{
    if (!m_typewriterEnabled || m_suppressed || !m_textView)
        return std::nullopt;
    const std::optional<qreal> top = caretLineTop();
    if (!top)
        return std::nullopt;
    const qreal h = m_textView->viewport()->height();
    const qreal overscroll = applyBottomOverscroll(h);
    const qreal fraction = typewriterFraction(QHEditorSettings::shared().typewriterPositionStep());
    const qreal target = *top - fraction * h;
    const qreal contentHeight = m_textView->textContainerOrigin().y() + m_textView->editorLayout().documentHeight()
        + m_textView->textContainerInset().bottom();
    // With a height of 800, fraction 0.4, line top 1000 and content height 1100, the target is 680
    // and the limit 480 + 300 = 780, so 680 stands. Near the start of the text the target is
    // negative and becomes 0.
    const qreal maxY = std::max<qreal>(0, overscroll + (contentHeight - h));
    return std::min(maxY, std::max<qreal>(target, 0));
}

void QHFocusModeController::recentreCaretLine()
{
    if (const std::optional<qreal> y = typewriterOrigin())
        m_textView->verticalScrollBar()->setValue(int(std::lround(*y)));
}

void QHFocusModeController::recentreCaretLineAnimated()
{
    const std::optional<qreal> y = typewriterOrigin();
    if (!y)
        return;
    // No start value is set, so the animation runs from the bar's current value. The view is its
    // parent, and it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(m_textView->verticalScrollBar(), "value", m_textView);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(int(std::lround(*y)));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
