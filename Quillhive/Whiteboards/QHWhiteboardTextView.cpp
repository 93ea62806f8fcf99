/*
 * A transparent plain text editor for typing in place, which reports the end of an edit through
 * onFinish. event() claims Escape before the window's shortcuts can, and keyPressEvent() then
 * receives it as an ordinary key and decides which keys finish and which break the line.
 */
#include "Quillhive/Whiteboards/QHWhiteboardTextView.h"

#include <QKeyEvent>
#include <QTextDocument>

QHWhiteboardTextView::QHWhiteboardTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    QPalette colours = palette();
    // The background is cleared in the palette as well as in the style sheet and the fill flags,
    // so that what lies beneath shows through.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    setPalette(colours);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    document()->setDocumentMargin(0);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
}

bool QHWhiteboardTextView::event(QEvent *event)
{
    // Escape would otherwise reach a shortcut of the window (closing a popover, cancelling).
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt send the key as a normal key press, which is where
            // onFinish is called.
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void QHWhiteboardTextView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (onFinish)
            onFinish();
        event->accept();
        return;
    }
    // Key_Enter is the one on the keypad.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // On macOS Qt reports Command as ControlModifier and Control as MetaModifier, so either of
        // them ends the edit there.
        const bool withControl = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (isSingleLine || withControl) {
            if (onFinish)
                onFinish();
            event->accept();
            return;
        }
        // Shift+Return would put a line separator (U+2028) into the text; a card wants a line feed.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
