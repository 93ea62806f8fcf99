/*
 * Passes the pane calls of the main window on to an editor view controller, which holds the
 * current document. This class adds two things: the remembered empty-state message and the
 * shownNoteChanged signal. Showing a note clears the message and showing a message lets go of the
 * note. The signal is sent after the controller was called, so a listener that reads document()
 * gets the new state.
 */
#include "QHEditorControllerPane.h"

#include "QHCore/NoteFiles/NotePresentation.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"

#include <QVBoxLayout>

QHEditorControllerPane::QHEditorControllerPane(QWidget *parent)
    : QHEditorPane(parent)
{
    setObjectName(QStringLiteral("QHEditorPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QHEditorViewController(this);
    // The main window's editor has the rendered preview docked beside it.
    m_previewDock = new QHEditorPreviewSplitViewController(m_editor, true, this);
    layout->addWidget(m_previewDock);
    // A rename reaches listeners through the same signal as a change of note.
    connect(m_editor, &QHEditorViewController::noteRenamed, this, &QHEditorPane::shownNoteChanged);
}

void QHEditorControllerPane::attachDocument(QHDocument *document)
{
    if (!document || document == m_editor->currentDocument())
        return;
    m_emptyMessage.clear();
    m_editor->attachDocument(document, NotePresentation::restoreLastPosition());
    emit shownNoteChanged();
}

void QHEditorControllerPane::presentDocument(QHDocument *document, const NotePresentation &presentation)
{
    if (!document)
        return;
    m_emptyMessage.clear();
    // Compared before the attach, which makes the two equal. The same note still goes to the
    // controller so that the new presentation is applied, but then no signal follows.
    const bool another = document != m_editor->currentDocument();
    m_editor->attachDocument(document, presentation);
    if (another)
        emit shownNoteChanged();
}

void QHEditorControllerPane::windowWillGo()
{
    m_editor->windowWillGo();
}

void QHEditorControllerPane::detachDocument()
{
    if (m_editor->currentDocument()) {
        // The attach methods clear the message, so a detach straight after one of them hands over
        // an empty message.
        m_editor->detach(m_emptyMessage);
        emit shownNoteChanged();
    }
}

QHDocument *QHEditorControllerPane::document() const
{
    return m_editor->currentDocument();
}

void QHEditorControllerPane::showEmptyState(const QString &message)
{
    m_emptyMessage = message;
    if (m_editor->currentDocument())
        m_editor->detach(message);
    else
        m_editor->showEmptyState(message);
    emit shownNoteChanged();
}

void QHEditorControllerPane::showClickableEmptyState(const QString &message, std::function<void()> onClick)
{
    m_emptyMessage = message;
    // Detached without a message, since the next call sets it together with its click.
    if (m_editor->currentDocument())
        m_editor->detach();
    m_editor->showEmptyState(message, std::move(onClick));
    emit shownNoteChanged();
}

QString QHEditorControllerPane::emptyStateMessage() const
{
    return m_editor->currentDocument() ? QString() : m_emptyMessage;
}

void QHEditorControllerPane::focusText()
{
    if (m_editor->currentDocument()) {
        // The cursor goes back to its saved place before the text takes the keyboard focus.
        m_editor->restoreSavedCursorPosition();
        m_editor->textView()->setFocus(Qt::OtherFocusReason);
    }
}

bool QHEditorControllerPane::hasTextFocus() const
{
    return m_editor->textView()->hasFocus();
}

void QHEditorControllerPane::setEditable(bool editable)
{
    m_editor->textView()->setEditable(editable);
}

bool QHEditorControllerPane::isEditable() const
{
    return m_editor->textView()->isEditable();
}

QHEditorTextView *QHEditorControllerPane::textView() const
{
    return m_editor->textView();
}
