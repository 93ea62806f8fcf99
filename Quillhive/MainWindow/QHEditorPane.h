#pragma once
// The main window's editor pane as the window sees it: a note document attached to it and shown
// for editing, or a centred message in place of a note. The window holds the pane through this
// interface so that the editor it hosts can be replaced without touching the window.
// Main thread only.

#include "QHCore/NoteFiles/NotePresentation.h"

#include <QWidget>

#include <functional>

class QHDocument;
class QHEditorTextView;

class QHEditorPane : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows the document for editing; the document shown before is let go of (its edits handed
    // back to it first). Attaching the document already shown does nothing.
    virtual void attachDocument(QHDocument *document) = 0;
    // The same, the note placed as presentation asks; a pane that cannot place notes attaches.
    virtual void presentDocument(QHDocument *document, const NotePresentation &presentation)
    {
        Q_UNUSED(presentation)
        attachDocument(document);
    }
    // Hands the edits back to the document and lets go of it; the pane then shows no note.
    virtual void detachDocument() = 0;
    // The window goes: what the pane shows beside the note goes now, before the last detach.
    virtual void windowWillGo() {}
    virtual QHDocument *document() const = 0;
    // No note: the message in the middle of the pane (an empty message shows a blank pane).
    virtual void showEmptyState(const QString &message) = 0;
    virtual QString emptyStateMessage() const = 0;
    // The message made clickable; a pane without clickable messages shows it plainly.
    virtual void showClickableEmptyState(const QString &message, std::function<void()> onClick)
    {
        Q_UNUSED(onClick);
        showEmptyState(message);
    }
    // The keyboard focus goes to the note's text.
    virtual void focusText() = 0;
    virtual bool hasTextFocus() const = 0;
    // A note shown from the trash or the archive is read only.
    virtual void setEditable(bool editable) = 0;
    virtual bool isEditable() const = 0;
    // The view the note's text is edited in.
    virtual QHEditorTextView *textView() const = 0;

signals:
    // Another note, or none, is shown (a note still downloading included), or the shown note took
    // another name.
    void shownNoteChanged();
};
