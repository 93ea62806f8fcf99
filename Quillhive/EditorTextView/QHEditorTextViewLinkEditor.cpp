// Ctrl+K: the popover that inserts a Markdown link at the caret or edits the link there, and the
// edits it makes when saved or removed.

#include "QHEditorTextView.h"

#include "QHLinkEditorPresenter.h"

#include "QHPlatform/QHUnicode.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

// Shared by all the editor views and never deleted here. While it is null, showLinkEditor() still
// builds its request but nothing appears.
QHLinkEditorPresenter *g_linkEditorPresenter = nullptr;

} // namespace

void QHEditorTextView::setLinkEditorPresenter(QHLinkEditorPresenter *presenter)
{
    g_linkEditorPresenter = presenter;
}

// Searches only the paragraph around the position. Both ends of a link count as inside: in "see
// [a](b) x" the link starts at 4 with length 6, so positions 4 to 10 find it. Where two links
// touch, the first one wins.
std::optional<QHEditorTextView::MarkdownLink> QHEditorTextView::markdownLink(qsizetype at) const
{
    const QString text = string();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression link(QStringLiteral("\\[([^\\]\\n]*)\\]\\(([^)\\n]*)\\)"));
    at = std::clamp<qsizetype>(at, 0, text.size());
    // Zero is handled apart because lastIndexOf() takes -1 as "from the last character". In
    // "ab\ncd", position 4 gives start 3; position 2, just before the newline, still belongs to
    // "ab".
    const qsizetype start = at == 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1;
    qsizetype end = text.indexOf(u'\n', at);
    if (end < 0)
        end = text.size();
    const QString paragraph = text.mid(start, end - start);
    const qsizetype offset = at - start;
    for (QRegularExpressionMatchIterator it = link.globalMatch(paragraph); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.lastCapturedIndex() < 2)
            continue;
        if (match.capturedStart() <= offset && offset <= match.capturedEnd())
            return MarkdownLink { { start + match.capturedStart(), match.capturedLength() }, match.captured(1),
                match.captured(2) };
    }
    return std::nullopt;
}

QRectF QHEditorTextView::linkEditorAnchorRect(QHRange range) const
{
    const QString text = string();
    if (!textStorage() || text.isEmpty())
        return QRectF(10, 10, 4, 16);
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    QRectF rect = caretRectInView(start);
    if (range.length > 0) {
        const qsizetype end = std::clamp<qsizetype>(range.end(), start, text.size());
        const QRectF last = caretRectInView(end);
        // Tops less than 1 apart mean one visual line. A range that wraps keeps only the rectangle
        // of its start.
        if (qAbs(last.top() - rect.top()) < 1)
            rect = rect.united(last);
    }
    if (rect.width() < 1)
        rect.setWidth(4);
    if (rect.height() < 1)
        rect.setHeight(16);
    return rect;
}

// The range was captured when the popover opened and the text may have shrunk since, so it is
// clamped: {8, 5} in a text of length 10 becomes {8, 2}.
void QHEditorTextView::replaceLinkText(QHRange range, const QString &text)
{
    QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    const qsizetype length = storage->length();
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const QHRange clamped { start, std::clamp<qsizetype>(range.length, 0, length - start) };
    beginUserAction();
    // Breaking before and after the edit keeps typing on either side from merging into its undo
    // step.
    breakUndoCoalescing();
    guardedReplace(clamped, text);
    breakUndoCoalescing();
    endUserAction();
    // The length is read again because the edit has changed it.
    setSelectedRange({ std::min<qsizetype>(start + text.size(), storage->length()), 0 });
}

// An empty address leaves just the title as plain text; with both empty, the range is deleted.
void QHEditorTextView::saveLink(const QString &title, const QString &url, QHRange range)
{
    const QString trimmedTitle = QHUnicode::trimmedWhitespaceAndNewlines(title);
    QString trimmedURL = QHUnicode::trimmedWhitespaceAndNewlines(url);
    if (trimmedURL.isEmpty()) {
        replaceLinkText(range, trimmedTitle);
        return;
    }
    if (!trimmedURL.contains(QStringLiteral("://")) && !trimmedURL.startsWith(QStringLiteral("mailto:")))
        trimmedURL.prepend(QStringLiteral("https://"));
    const QString label = trimmedTitle.isEmpty() ? trimmedURL : trimmedTitle;
    replaceLinkText(range, QStringLiteral("[") + label + QStringLiteral("](") + trimmedURL + QStringLiteral(")"));
}

void QHEditorTextView::showLinkEditor()
{
    if (!m_editable || selectionIsInLiteralText() || selectionIsInTableRow()) {
        beep();
        return;
    }
    QHTextStorage *storage = textStorage();
    if (!storage)
        return;
    QHLinkEditorRequest request;
    QHRange editRange = m_selection;
    if (const std::optional<MarkdownLink> link = markdownLink(m_selection.location)) {
        request.initialTitle = link->text;
        request.initialURL = link->url;
        request.isEditingExisting = true;
        // The whole link is replaced on saving, even when the selection covers just part of it.
        editRange = link->range;
    } else if (m_selection.length > 0) {
        request.initialTitle = storage->substring(qhRangeWithin(m_selection, storage->length()));
    }
    const QRectF anchor = linkEditorAnchorRect(editRange);
    // The callbacks may run after the view is gone, so they hold it weakly and carry the range by
    // value.
    QPointer<QHEditorTextView> view(this);
    request.onSave = [view, editRange](const QString &title, const QString &url) {
        if (view)
            view->saveLink(title, url, editRange);
    };
    // Removal restores the title the popover opened with, not one typed into it since.
    request.onRemove = [view, editRange, initialTitle = request.initialTitle] {
        if (view)
            view->replaceLinkText(editRange, initialTitle);
    };
    if (g_linkEditorPresenter)
        g_linkEditorPresenter->present(this, anchor, request);
}
