// Input methods: the composition is drawn over the text at the caret and never enters the storage
// or its undo; a commit is typed text, through insertText.

#include "QHEditorTextView.h"

#include "QHEditorTextViewAccessible.h"

#include "Quillhive/Settings/QHEditorSettings.h"

#include <QInputMethodEvent>
#include <QScrollBar>

void QHEditorTextView::inputMethodEvent(QInputMethodEvent *event)
{
    QHTextStorage *storage = textStorage();
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        // A commit comes without a key press, yet it is the user typing: like a key press it ends
        // the protection of a note that a deletion emptied.
        m_deleteEmptiedStorage = nullptr;
        std::optional<QHRange> replacement;
        if (event->replacementLength() > 0 && storage) {
            const qsizetype from
                = std::clamp<qsizetype>(m_selection.location + event->replacementStart(), 0, storage->length());
            const qsizetype to = std::clamp<qsizetype>(from + event->replacementLength(), from, storage->length());
            replacement = QHRange { from, to - from };
        }
        m_preedit.clear();
        beginUserAction();
        insertText(commit, replacement);
        endUserAction();
    }
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty() && m_preedit.isEmpty()) {
        // A composition over a whole selected neat table is refused.
        if (selectedNeatTableRange()) {
            beep();
            event->accept();
            return;
        }
        // A composition at the start of a hidden task marker begins after it.
        if (m_selection.length == 0) {
            if (const std::optional<QHRange> marker = hiddenTaskMarkerRange(m_selection.location);
                marker && marker->location == m_selection.location)
                setSelectedRange({ marker->end(), 0 });
        }
    }
    m_preedit = preedit;
    m_preeditCursor = int(preedit.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = attribute.start;
    }
    viewport()->update();
    event->accept();
}

QVariant QHEditorTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QString text = string();
    // The moving end of the selection is the cursor; the other end is the anchor.
    const bool anchoredAtStart = m_anchor == m_selection.location;
    const qsizetype cursor
        = std::clamp<qsizetype>(anchoredAtStart ? m_selection.end() : m_selection.location, 0, text.size());
    const qsizetype anchor
        = std::clamp<qsizetype>(anchoredAtStart ? m_selection.location : m_selection.end(), 0, text.size());
    const QHRange line = textLineOf(text, cursor);
    const qsizetype lineStart = line.location;
    const qsizetype lineEnd = line.end();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const QRectF rect = caretRectInView(m_selection.location);
        return QRect(viewport()->mapTo(this, rect.topLeft().toPoint()), rect.size().toSize());
    }
    case Qt::ImFont:
        return QHEditorSettings::shared().bodyFont();
    case Qt::ImSurroundingText:
        return text.mid(lineStart, lineEnd - lineStart);
    case Qt::ImCursorPosition:
        return int(cursor - lineStart);
    case Qt::ImAnchorPosition:
        return int(std::clamp(anchor, lineStart, lineEnd) - lineStart);
    case Qt::ImCurrentSelection:
        return text.mid(m_selection.location, m_selection.length);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
