// The canvas's inline text view, its context menus and its board menu.

#include "Quillhive/Whiteboards/QHWhiteboardCanvasView.h"

#include "QHCore/Whiteboards/QHWhiteboardController.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Whiteboards/QHWhiteboardTextView.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The desktop's interface face at a size in view points, which are logical pixels here.
QFont editorFont(qreal size, const QWidget *widget)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt wants typographic points, so the pixel size is multiplied by 72 and divided by the
    // screen's dots per inch: 16 at 96 dpi becomes 12 points. Both lower bounds of 1 keep the size
    // positive and the divisor above zero.
    font.setPointSizeF(std::max<qreal>(size, 1) * 72.0 / std::max(widget->logicalDpiY(), 1));
    return font;
}

} // namespace

void QHWhiteboardCanvasView::beginEditing(const QHWhiteboardTextEdit &edit, const QColor &textColor, const QColor &insertionColor)
{
    // At most one inline view: an edit still open is finished first.
    endEditing();
    auto *view = new QHWhiteboardTextView(this);
    view->setObjectName(QStringLiteral("inlineEditor"));
    view->isSingleLine = edit.isSingleLine;
    // Rounding outwards keeps the fractional edges of the frame inside the view.
    view->setGeometry(edit.frame.toAlignedRect());
    view->setFont(editorFont(edit.fontSize, this));
    m_editorFontSize = edit.fontSize;
    QPalette colours = view->palette();
    colours.setColor(QPalette::Text, textColor);
    colours.setColor(QPalette::WindowText, textColor);
    view->setPalette(colours);
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1; }")
                            .arg(textColor.name(QColor::HexArgb)));
    view->setCursorWidth(2);
    Q_UNUSED(insertionColor);
    view->setPlainText(edit.text);
    // Alignment is set as the document's default, so paragraphs typed later take it too.
    QTextOption option = view->document()->defaultTextOption();
    option.setAlignment(edit.isCentered ? Qt::AlignHCenter : Qt::AlignLeft);
    view->document()->setDefaultTextOption(option);
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
    const QPointer<QHWhiteboardCanvasView> self(this);
    view->onFinish = [self] {
        if (self)
            self->endEditing();
    };
    // Connected only after the initial text is in, so filling the view is not reported to the
    // controller as typing. Each later change goes to the controller first, because the frame
    // asked for next may depend on the new text.
    connect(view, &QPlainTextEdit::textChanged, this, [this, view] {
        if (m_editor != view)
            return;
        m_controller.editingTextChanged(view->toPlainText());
        updateEditorFrame();
    });
    view->installEventFilter(this);
    m_editor = view;
    view->show();
    view->setFocus(Qt::OtherFocusReason);
}

// Clears m_editor before anything else, so focus changes and nested calls during the teardown find
// no open edit. The text is read before the view is let go, and the filter comes off before
// hiding, which can itself cost the view its focus. Deletion is deferred because the call may come
// from the view's own onFinish.
QString QHWhiteboardCanvasView::takeEditor()
{
    QHWhiteboardTextView *view = std::exchange(m_editor, nullptr);
    if (!view)
        return {};
    const QString text = view->toPlainText();
    view->removeEventFilter(this);
    view->disconnect(this);
    view->onFinish = nullptr;
    view->hide();
    view->deleteLater();
    setFocus(Qt::OtherFocusReason);
    return text;
}

void QHWhiteboardCanvasView::endEditing()
{
    if (!m_editor)
        return;
    // The view is gone before the controller hears of it, so a call back into this method or
    // updateEditorFrame does nothing.
    const QString text = takeEditor();
    m_controller.endEditing(text);
}

void QHWhiteboardCanvasView::updateEditorFrame()
{
    if (!m_editor)
        return;
    if (const std::optional<QRectF> frame = m_controller.currentEditFrame())
        m_editor->setGeometry(frame->toAlignedRect());
    // The font is set again only when the size differs from the one last applied; a missing size
    // or frame leaves the view as it is.
    if (const std::optional<double> size = m_controller.currentEditFontSize(); size && *size != m_editorFontSize) {
        m_editorFontSize = *size;
        m_editor->setFont(editorFont(*size, this));
    }
}

bool QHWhiteboardCanvasView::eventFilter(QObject *watched, QEvent *event)
{
    // The view losing the focus to anything but its own menu ends the edit, as a click elsewhere does.
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(
                this, [self = QPointer<QHWhiteboardCanvasView>(this), view = QPointer<QWidget>(m_editor)] {
                    // This runs from the event queue, once the focus has settled. It ends the edit
                    // only if the same view is still open and still unfocused, so a newer edit or
                    // a focus that came straight back is left alone.
                    if (self && view && self->m_editor == view && !view->hasFocus())
                        self->endEditing();
                }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool QHWhiteboardCanvasView::tryContextMenu(const QPointF &point)
{
    // The target is looked up first: with nothing under the point, an open edit goes on.
    if (!m_controller.contextMenuTarget(point))
        return false;
    endEditing();
    setFocus(Qt::OtherFocusReason);
    return m_controller.showContextMenu(point);
}

void QHWhiteboardCanvasView::contextMenuEvent(QContextMenuEvent *event)
{
    if (tryContextMenu(event->pos()))
        event->accept();
    else
        event->ignore();
}

void QHWhiteboardCanvasView::showBoardMenu(const QPointF &point)
{
    endEditing();
    setFocus(Qt::OtherFocusReason);
    QMenu menu(QStringLiteral("Board"), this);
    menu.setObjectName(QStringLiteral("boardMenu"));
    QAction *paste = QHCommandRouter::makeItem(QStringLiteral("Paste"), QStringLiteral("paste:"), &menu);
    // The paste handler reads this point back and pastes here, not under the pointer, which has
    // moved to the menu item by then.
    paste->setData(point);
    QHCommandRouter::setTarget(paste, this);
    menu.addAction(paste);
    QHCommandRouter::attachMenu(&menu, window());
    // The menu lives on the stack, so it and its item last only until this call returns.
    if (boardMenuShown)
        boardMenuShown(menu);
    else
        menu.exec(mapToGlobal(point.toPoint()));
}
