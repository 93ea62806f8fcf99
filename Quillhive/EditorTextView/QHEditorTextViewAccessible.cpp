/*
 * Exposes the text editor widget to Qt's accessibility layer as editable text. Once the factory is
 * registered, Qt can ask it for an adapter, which keeps no text or selection of its own: queries
 * read the view, and edits and selection changes are passed back to it. Offsets are QString
 * indices, so a character outside the BMP takes two. Outgoing events take a separate path through
 * a process-wide observer before they reach Qt.
 */
#include "QHEditorTextViewAccessible.h"

#include "QHEditorTextView.h"

#include <QScrollBar>

namespace {

// Returned by reference so that the setter can replace the held function. The local static is
// built on first use, which avoids depending on static initialisation order.
std::function<void(const QAccessibleEvent &)> &observer()
{
    static std::function<void(const QAccessibleEvent &)> held;
    return held;
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The widget check precedes the downcast, which is unchecked. Returning null lets Qt try its
    // other factories.
    if (className == QLatin1String("QHEditorTextView") && object && object->isWidgetType())
        return new QHEditorTextViewAccessible(static_cast<QHEditorTextView *>(object));
    return nullptr;
}

} // namespace

QHEditorTextViewAccessible::QHEditorTextViewAccessible(QHEditorTextView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

void QHEditorTextViewAccessible::installFactory()
{
    // The static's initialiser runs once, so repeated calls register nothing further.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

void QHEditorTextViewAccessible::send(QAccessibleEvent &event)
{
    // An empty std::function throws when called, hence the test. The observer sees the event
    // before Qt does.
    if (observer())
        observer()(event);
    QAccessible::updateAccessibility(&event);
}

void QHEditorTextViewAccessible::setEventObserver(std::function<void(const QAccessibleEvent &)> held)
{
    observer() = std::move(held);
}

QHEditorTextView *QHEditorTextViewAccessible::view() const
{
    return static_cast<QHEditorTextView *>(widget());
}

// The casts matter because the result is a void pointer: each must hold the address of the
// requested base subobject, which can differ from this.
void *QHEditorTextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString QHEditorTextViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return view()->string();
    return QAccessibleWidget::text(type);
}

QAccessible::State QHEditorTextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = view()->isEditable();
    state.readOnly = !view()->isEditable();
    state.multiLine = true;
    state.focusable = true;
    state.selectableText = true;
    return state;
}

void QHEditorTextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // Both outputs are already zero here, so a nonzero index or an empty selection reports 0, 0.
    const QHRange selection = view()->selectedRange();
    if (selectionIndex != 0 || selection.length == 0)
        return;
    *startOffset = int(selection.location);
    *endOffset = int(selection.end());
}

int QHEditorTextViewAccessible::selectionCount() const
{
    return view()->selectedRange().length > 0 ? 1 : 0;
}

void QHEditorTextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void QHEditorTextViewAccessible::removeSelection(int selectionIndex)
{
    // Drops the selection but keeps the text, leaving a caret at the selection's end.
    if (selectionIndex == 0)
        view()->setSelectedRange({ view()->selectedRange().end(), 0 });
}

void QHEditorTextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Accepts offsets in either order: 9 and 4 become start 4, length 5.
    const int start = std::min(startOffset, endOffset);
    view()->setSelectedRange({ start, std::abs(endOffset - startOffset) });
}

int QHEditorTextViewAccessible::cursorPosition() const
{
    return int(view()->selectedRange().end());
}

void QHEditorTextViewAccessible::setCursorPosition(int position)
{
    view()->setSelectedRange({ position, 0 });
}

QString QHEditorTextViewAccessible::text(int startOffset, int endOffset) const
{
    const QString text = view()->string();
    // Start is clamped first because it is the lower bound for end. With ten characters, (-2, 50)
    // becomes (0, 10), and (8, 3) becomes (8, 8), an empty string.
    startOffset = std::clamp(startOffset, 0, int(text.size()));
    endOffset = std::clamp(endOffset, startOffset, int(text.size()));
    return text.mid(startOffset, endOffset - startOffset);
}

int QHEditorTextViewAccessible::characterCount() const
{
    return int(view()->string().size());
}

QRect QHEditorTextViewAccessible::characterRect(int offset) const
{
    const QList<QRectF> rects = view()->editorLayout().rectsForRange({ offset, 1 });
    // An offset without a glyph rectangle falls back to the caret's. Layout coordinates then gain
    // the container origin and lose the scroll value: y 500, origin 10 and scroll 200 give
    // viewport y 310.
    QRectF rect = rects.isEmpty() ? view()->editorLayout().caretRect(offset) : rects.first();
    rect.translate(view()->textContainerOrigin());
    rect.translate(0, -view()->verticalScrollBar()->value());
    const QPoint global = view()->viewport()->mapToGlobal(rect.topLeft().toPoint());
    return QRect(global, rect.size().toSize());
}

int QHEditorTextViewAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPointF local = view()->viewport()->mapFromGlobal(point);
    // Reverses the mapping in characterRect: viewport y 310 minus origin 10 plus scroll 200 is
    // layout y 500.
    const QPointF inLayout = local - view()->textContainerOrigin() + QPointF(0, view()->verticalScrollBar()->value());
    return int(view()->editorLayout().hitTest(inLayout));
}

void QHEditorTextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    view()->scrollRangeToVisible({ startIndex, std::max(0, endIndex - startIndex) });
}

QString QHEditorTextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

void QHEditorTextViewAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void QHEditorTextViewAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void QHEditorTextViewAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // Deletion and insertion also end here, so this clamping covers them: inserting at 50 in a
    // ten-character text appends at 10.
    const int length = characterCount();
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, startOffset, length);
    view()->replaceCharactersDirectly({ startOffset, endOffset - startOffset }, text);
}
