/*
 * Converts between a height in the editor's text and a place made of up to two landmark rows plus
 * the progress between them. The top edge and the caret line each choose a height and pass it to
 * previewPlace; editorY takes a place and works back to a height, measuring the stretch between
 * the rows in the same way. scrollEditor then turns such a height into a scroll bar value. No
 * scroll state is kept here: view, text and rows are read afresh on each call, and without a view
 * the result is none, zero or no scroll.
 */
#include "Quillhive/Editor/QHEditorPreviewPlaces.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/EditorTextView/QHEditorViewLayout.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

QHEditorPreviewPlaces::QHEditorPreviewPlaces(QHEditorViewController *editor)
    : m_editor(editor)
{
}

double QHEditorPreviewPlaces::textTop() const
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    return view ? view->textContainerOrigin().y() : 0;
}

// Subtracting textTop turns the scroll value into container coordinates: with a textTop of 20, a
// scroll value of 120 gives a top of 100, and a value of 0 gives -20.
std::optional<QHEditorPreviewPlaces::Viewport> QHEditorPreviewPlaces::editorViewport() const
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    if (!view)
        return std::nullopt;
    // The banners sit outside the scrolled viewport, so the content has no insets of its own.
    return Viewport { double(view->verticalScrollBar()->value()) - textTop(), double(view->viewport()->height()) };
}

std::optional<QHPreviewPlace> QHEditorPreviewPlaces::topPreviewPlace() const
{
    const std::optional<Viewport> viewport = editorViewport();
    if (!viewport)
        return std::nullopt;
    return previewPlace(viewport->top, 0);
}

std::optional<QHPreviewPlace> QHEditorPreviewPlaces::caretPreviewPlace() const
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    const std::optional<Viewport> viewport = editorViewport();
    // The height is a divisor further down, so a view without any visible height has to leave
    // here.
    if (!view || !viewport || viewport->height <= 0)
        return std::nullopt;
    const QHTextStorage *storage = view->textStorage();
    const qsizetype length = storage ? storage->length() : 0;
    if (length < 1)
        return std::nullopt;
    const qsizetype caret = view->selectedRange().location;
    QHEditorViewLayout &layout = view->editorLayout();
    double lineTop = 0;
    // A caret at the end of the text has no character of its own. After a final line break it
    // stands on the empty last line, looked up at length; otherwise it shares the line of the last
    // character.
    if (caret < length)
        lineTop = layout.caretRect(caret).top();
    else if (view->string().endsWith(u'\n'))
        lineTop = layout.caretRect(length).top();
    else
        lineTop = layout.caretRect(length - 1).top();
    // The bottom edge is exclusive: with a top of 100 and a height of 800, a line at 899 counts as
    // in view and one at 900 does not.
    if (lineTop < viewport->top || lineTop >= viewport->top + viewport->height)
        return std::nullopt;
    // The fraction is the line's distance from the top edge over the visible height: a line at 300
    // with a top of 100 and a height of 800 gives 0.25, subject to the cap.
    return previewPlace(
        lineTop, std::min(QHPreviewPlace::caretScreenLimit, (lineTop - viewport->top) / viewport->height));
}

std::optional<QHPreviewPlace> QHEditorPreviewPlaces::previewPlace(double y, double screenFraction) const
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    QHDocumentCore *core = view ? view->core() : nullptr;
    const QHTextStorage *storage = view ? view->textStorage() : nullptr;
    const qsizetype length = storage ? storage->length() : 0;
    if (!core || length < 1)
        return std::nullopt;
    const QHParagraphList &rows = core->paragraphs();
    // Heights above the text are looked up at 0, so they find the row at the very start; y itself
    // stays negative for the progress below.
    const qsizetype character = view->editorLayout().hitTest(QPointF(lookupX, std::max(y, 0.0)));
    const std::optional<qsizetype> index = core->findParagraphIndex(QHRange { character, 0 });
    if (!index || *index >= rows.size())
        return std::nullopt;
    QHPreviewPlace::Landmarks marks
        = QHPreviewPlace::landmarks(*index, rows.size(), [&rows](qsizetype i) -> const Paragraph & { return rows[i]; });
    // The lookup was made at height 0, so the landmark it found lies below a negative y. It
    // becomes the end of the stretch, which then starts at the top of the scrolled content.
    if (y < 0 && marks.from) {
        marks.to = marks.from;
        marks.from.reset();
    }
    const qsizetype start = marks.from ? std::min(length, rows[*marks.from].range.location) : 0;
    qsizetype end = marks.to ? std::min(length, rows[*marks.to].range.location) : length;
    // Keeps the stretch from running backwards when the second landmark starts before the first.
    end = std::max(end, start);
    // Without an upper landmark the stretch starts at -textTop, the top of the scrolled content,
    // so the space above the first line is part of the progress.
    const double yStart = marks.from ? editorY(start) : -textTop();
    const double yEnd = editorY(end);
    QHPreviewPlace place;
    if (marks.from)
        place.from = QHPreviewPlace::Row { rows[*marks.from].id, *marks.from };
    if (marks.to)
        place.to = QHPreviewPlace::Row { rows[*marks.to].id, *marks.to };
    place.progress = QHPreviewPlace::progressOf(y, yStart, yEnd);
    place.screenFraction = screenFraction;
    return place;
}

double QHEditorPreviewPlaces::editorY(qsizetype location) const
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    if (!view)
        return 0;
    const QHTextStorage *storage = view->textStorage();
    const qsizetype length = storage ? storage->length() : 0;
    // An empty text has no character to measure, and length - 1 would be -1 in the lookup further
    // down.
    if (!storage || (location >= length && length <= 0))
        return 0;
    QHEditorViewLayout &layout = view->editorLayout();
    if (location < length)
        return layout.caretRect(std::max<qsizetype>(0, location)).top();
    // At or past the end the answer is the bottom of the last line, not its top, so a stretch that
    // runs to the end of the text includes that line.
    const double lastLineBottom = layout.caretRect(length - 1).bottom();
    // The empty line after a final line break.
    if (view->string().endsWith(u'\n'))
        return std::max(lastLineBottom, double(layout.caretRect(length).bottom()));
    return lastLineBottom;
}

std::optional<double> QHEditorPreviewPlaces::editorY(const QHPreviewPlace &place) const
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    QHDocumentCore *core = view ? view->core() : nullptr;
    if (!core)
        return std::nullopt;
    const QHParagraphList &rows = core->paragraphs();
    const qsizetype length = view->textStorage() ? view->textStorage()->length() : 0;
    // The index is only a hint: it is used when the row there still has the same id, and after
    // rows were inserted or removed the id is searched for instead.
    const auto resolve = [&](const QHPreviewPlace::Row &row) -> std::optional<qsizetype> {
        if (row.index >= 0 && row.index < rows.size() && rows[row.index].id == row.id)
            return row.index;
        return core->indexForParagraphId(row.id);
    };
    std::optional<qsizetype> from, to;
    // A place without this row means the start of the text, but a row that is named and cannot be
    // found makes the whole place unusable.
    if (place.from && !(from = resolve(*place.from)))
        return std::nullopt;
    if (place.to && !(to = resolve(*place.to)))
        return std::nullopt;
    const qsizetype start = from ? std::min(length, rows[*from].range.location) : 0;
    const qsizetype end = to ? std::min(length, rows[*to].range.location) : length;
    if (end < start)
        return std::nullopt;
    const double yStart = from ? editorY(start) : -textTop();
    const double yEnd = editorY(end);
    // Plain interpolation: with ends at 100 and 300, a progress of 0.25 gives 150.
    return yStart + (yEnd - yStart) * place.progress;
}

void QHEditorPreviewPlaces::scrollEditor(double y)
{
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    if (!view)
        return;
    QScrollBar *bar = view->verticalScrollBar();
    // Adding textTop undoes the subtraction in editorViewport, and the clamp keeps places near
    // either end within the bar's range.
    const int target = std::clamp(int(std::lround(y + textTop())), bar->minimum(), bar->maximum());
    // Both values are whole numbers, so a threshold of 0.5 skips just the case where the bar is
    // already there.
    if (std::abs(target - bar->value()) < minimumScroll)
        return;
    // setValue emits its change signal before it returns, so the flag has to be up before the call
    // and can come down right after it. The callback is optional, and calling an empty
    // std::function would throw.
    if (followingPreviewScroll)
        followingPreviewScroll(true);
    bar->setValue(target);
    if (followingPreviewScroll)
        followingPreviewScroll(false);
}
