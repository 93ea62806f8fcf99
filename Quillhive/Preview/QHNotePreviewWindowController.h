#pragma once
// A note's preview in a window of its own, beside the note's editor. The window's title follows
// the shown page; closing it stops the pane. "Preview" and "Show Preview" asked of the window go
// to the editor that opened it, and do nothing once that editor is gone.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QHEditorViewController;
class QHPreviewPaneViewController;
class QToolBar;

class QHNotePreviewWindowController : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize { 960, 900 };
    static constexpr QSize minimumSize { 420, 400 };
    // Where the window's frame is remembered.
    static inline const QString frameKey = QStringLiteral("QuillhivePreviewWindow");

    explicit QHNotePreviewWindowController(QWidget *parent = nullptr);

    QHPreviewPaneViewController *pane() const { return m_pane; }
    // "PreviewToolbar", its items made by the pane.
    QToolBar *toolbar() const { return m_toolbar; }
    QPointer<QHEditorViewController> editor;

    // Window commands.
    void navigateBack();
    void navigateForward();
    void printPreview();
    // Handed to the editor; false when it is gone (the items are then disabled).
    bool canForwardToEditor() const { return !editor.isNull(); }
    void showPreview();
    void togglePreviewBesideEditor();

    // "<title> — Preview", or "Untitled — Preview" for an empty title.
    static QString titleFor(const QString &pageTitle);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void saveFrame();

    QHPreviewPaneViewController *m_pane;
    QToolBar *m_toolbar = nullptr;
    QTimer m_saveFrameLater;
};
