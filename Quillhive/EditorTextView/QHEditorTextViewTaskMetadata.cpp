// Dates, projects and contexts written into the task line at the caret: the picked value becomes
// a "key:value" word of the line with the smallest edit, a scheduled day after the due day is
// refused with a short message, and the first context asks once whether every device is ready.

#include "QHEditorTextViewPanels.h"

#include "QHEditorTextView.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHLineEdit.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Set only after the user accepts the alert, so cancelling means the question comes up again with
// the next context.
const QString contextWarningKey = QStringLiteral("QHContextSyncWarningShown");

QString dayText(const QDate &date)
{
    return QHDateOnly::local().string(QHCalendar::current().startOfDay(date));
}

} // namespace

// Builds the new line as a string first and then writes only the stretch that differs, so the rest
// of the line stays untouched and undo records a small change.
void QHEditorTextView::setTaskMetadata(const QString &key, const QString &value)
{
    QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    // Taken before the edit, because replaceCharactersDirectly leaves the caret at the end of what
    // it wrote.
    const qsizetype caret = m_selection.location;
    const QHRange paragraph = paragraphRangeOf(storage->string(), m_selection);
    const QString old = storage->substring(paragraph);
    const QString line = QHLineEdit::rewriteTaskMetadata(old, key, value);
    if (const std::optional<QHLineEdit::Replacement> change = QHLineEdit::minimalReplacement(old, line)) {
        // The change's range counts from the start of the line: a change at 12 in a line that
        // starts at 100 is written at 112.
        replaceCharactersDirectly(
            { paragraph.location + change->range.location, change->range.length }, change->replacement);
    }
    // The caret returns to its old offset, cut to the text's end in case the line became shorter.
    setSelectedRange({ std::min(caret, textStorage()->length()), 0 });
    QHDocumentCore *core = this->core();
    if (!core)
        return;
    const std::optional<qsizetype> index = core->findParagraphIndex(paragraph);
    if (!index || *index < 0 || *index >= core->paragraphs().size())
        return;
    const Paragraph &found = core->paragraphs().at(*index);
    // Runs even when the line already held the value and nothing was written. The callback may be
    // unset, so it is tested first.
    if (found.type.isTaskState() && core->onTaskDiscreteChange())
        core->onTaskDiscreteChange()(found.id);
}

// Serves two callers. From the command palette the day goes to the task line at the caret;
// otherwise it replaces the text from the typed "@" up to the caret, as a metadata word in a task
// and as plain text elsewhere.
void QHEditorTextView::datePickerDidPick(const QDate &date)
{
    QHEditorPanelState &state = panelState();
    const QString key = state.datePickerMetadataKey;
    const bool fromPalette = state.datePickerFromCommandPalette;
    // Both fields return to their defaults before any early return, so the next pick cannot
    // inherit this one's key or origin.
    state.datePickerMetadataKey = QStringLiteral("due");
    state.datePickerFromCommandPalette = false;
    if (fromPalette) {
        // A scheduled day takes the path that can refuse it; other keys are written at once.
        if (key == QStringLiteral("scheduled"))
            applyScheduledDate(date);
        else
            setTaskMetadata(key, dayText(date));
        state.datePickerAnchor.reset();
        return;
    }
    const std::optional<qsizetype> anchor = state.datePickerAnchor;
    state.datePickerAnchor.reset();
    QHTextStorage *storage = textStorage();
    const qsizetype caret = m_selection.location;
    // The anchor lies one past the "@", so an anchor of 0 has no "@" before it. A caret before the
    // "@" or beyond the text no longer fits the anchor, and nothing is written.
    if (!anchor || !storage || *anchor < 1 || caret < *anchor - 1 || caret > storage->length())
        return;
    const qsizetype at = *anchor - 1;
    const std::optional<Paragraph> paragraph = paragraphAt(at);
    if (paragraph && paragraph->type.isTaskState()) {
        // The "@" and what follows it go; the day becomes a word of the task.
        const QHRange range = qhRangeWithin(paragraph->range, storage->length());
        const QString text = storage->substring(range);
        const qsizetype cutFrom = at - range.location;
        // With the line at 100, the "@" at 110 and the caret at 113, cutFrom is 10 and cutTo 13,
        // so three characters go. A caret past the line's end cuts only up to that end.
        const qsizetype cutTo = std::min(caret, range.end()) - range.location;
        const QString cut = text.left(cutFrom) + text.mid(std::max(cutTo, cutFrom));
        const QString rewritten = QHLineEdit::rewriteTaskMetadata(cut, key, dayText(date));
        // Cut and new word reach the text as a single replacement, so the change gate is passed
        // once.
        if (const std::optional<QHLineEdit::Replacement> change = QHLineEdit::minimalReplacement(text, rewritten)) {
            replaceCharactersDirectly(
                { range.location + change->range.location, change->range.length }, change->replacement);
        }
        // The caret belongs before the line's newline, not at the start of the next line: a line
        // at 100 rewritten to 25 characters with its newline puts it at 124.
        const qsizetype end = range.location + rewritten.size() - (rewritten.endsWith(u'\n') ? 1 : 0);
        setSelectedRange({ std::min(end, textStorage()->length()), 0 });
        QHDocumentCore *core = this->core();
        if (core && core->onTaskDiscreteChange())
            core->onTaskDiscreteChange()(paragraph->id);
        return;
    }
    const QString written = dayText(date) + QStringLiteral(" ");
    replaceCharactersDirectly({ at, caret - at }, written);
    setSelectedRange({ std::min(at + written.size(), textStorage()->length()), 0 });
}

void QHEditorTextView::applyScheduledDate(const std::optional<QDate> &date)
{
    const std::optional<QString> line = caretTaskLine();
    if (!line)
        return;
    std::optional<QDateTime> day;
    if (date)
        day = QHCalendar::current().startOfDay(*date);
    // Asked only for its refusal; the writing is left to setTaskMetadata. Without a date, the
    // value passed there is empty.
    const QHTaskScheduling::ScheduledResult result = QHTaskScheduling::lineSettingScheduled(*line, day);
    if (result.refusal) {
        beep();
        showTransientMessage(QHTaskScheduling::message(*result.refusal));
        return;
    }
    setTaskMetadata(QStringLiteral("scheduled"), date ? dayText(*date) : QString());
}

void QHEditorTextView::projectPickerDidChoose(const QHProjectPickerChoice &choice)
{
    if (choice.kind != QHProjectPickerChoice::Kind::project)
        return;
    setTaskMetadata(QHProjectTerms::current().singular, choice.path);
}

void QHEditorTextView::contextPickerDidChoose(const QStringList &contexts)
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // An empty list adds no context, so it skips the question and passes on an empty value.
    if (!contexts.isEmpty() && !defaults.boolForKey(contextWarningKey)) {
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("Only add task contexts once every device is updated");
        alert.informativeText = QStringLiteral(
            "Task contexts are new. Only use them once every device you sync with has been updated to a version of "
            "Quillhive that supports contexts.\n\nIf a device is still on an older version, adding a context can "
            "cause repeated sync-conflict prompts on this note and give the task a new internal ID — which can "
            "drop a pending reminder or a saved link to it.\n\nQuillhive won't ask again once you add one.");
        alert.buttons = { QStringLiteral("Add Context"), QStringLiteral("Cancel") };
        // The result is compared with the button's place in the list, so "Add Context" must stay
        // first. Any other answer leaves the line and the default unchanged.
        if (alert.runModal() != 0)
            return;
        defaults.setBool(contextWarningKey, true);
    }
    setTaskMetadata(QStringLiteral("context"), contexts.join(u','));
}

void QHEditorTextView::showTransientMessage(const QString &text)
{
    const QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    const qsizetype length = storage->length();
    // A caret at the end has no character after it, so the last one is used: length 20 and caret
    // 20 give 19. An empty text falls back to the caret's rectangle.
    const qsizetype at = length < 1 ? 0 : std::min(m_selection.location, length - 1);
    QRectF glyph = length > 0 ? m_layout->rectsForRange({ at, 1 }).value(0) : QRectF();
    if (glyph.isNull())
        glyph = m_layout->caretRect(at);
    glyph.setWidth(std::max<qreal>(glyph.width(), 1));
    const QRectF inView = glyph.translated(contentOffset());

    auto *popover = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *label = new QLabel(text, popover);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    // The size must be settled before the move, which uses half the width to centre the popover.
    popover->adjustSize();
    const QPoint below = viewport()->mapToGlobal(QPointF(inView.left(), inView.bottom()).toPoint());
    popover->move(below.x() - popover->width() / 2, below.y());
    popover->show();
    // The popover is also the timer's context object, so the call is dropped if the popover is
    // destroyed first. Closing it deletes it through WA_DeleteOnClose.
    QTimer::singleShot(3500, popover, [held = QPointer<QFrame>(popover)] {
        if (held)
            held->close();
    });
}
