/*
 * Declares the editor pane that forwards to an editor view controller and docks a preview beside
 * it. The controller decides which document is current; the pane itself stores just the two child
 * pointers and a message.
 */
#pragma once
// The editor pane over the editor view controller, which brings the banners, the empty state's
// click and the restored positions of notes with it.

#include "Quillhive/MainWindow/QHEditorPane.h"

class QHEditorPreviewSplitViewController;
class QHEditorViewController;

class QHEditorControllerPane : public QHEditorPane {
    Q_OBJECT

public:
    explicit QHEditorControllerPane(QWidget *parent = nullptr);

    void attachDocument(QHDocument *document) override;
    void presentDocument(QHDocument *document, const NotePresentation &presentation) override;
    void detachDocument() override;
    void windowWillGo() override;
    QHDocument *document() const override;
    void showEmptyState(const QString &message) override;
    QString emptyStateMessage() const override;
    void showClickableEmptyState(const QString &message, std::function<void()> onClick) override;
    void focusText() override;
    bool hasTextFocus() const override;
    void setEditable(bool editable) override;
    bool isEditable() const override;
    QHEditorTextView *textView() const override;

    QHEditorViewController *editorVC() const { return m_editor; }
    QHEditorPreviewSplitViewController *previewDock() const { return m_previewDock; }

private:
    QHEditorViewController *m_editor = nullptr;
    QHEditorPreviewSplitViewController *m_previewDock = nullptr;
    // The last message asked for, emptied when a note is attached. emptyStateMessage() returns it
    // while no note is shown, and detachDocument() hands it to the controller.
    QString m_emptyMessage;
};
