#pragma once
// The editor's side of its rendered previews: the preview docked beside it in the main window
// and the preview window it may open. It feeds every preview pane the editor shows (live text,
// properties, task toggles), keeps the docked preview and the editor scrolled to the same place
// (whichever the user moved last leads), hands the preview over between dock and window, and
// prints whichever preview is active. The editor answers the menu's "showPreview:",
// "detachPreview:", "togglePreviewBesideEditor:", "printPreview:" and "openPreviewForExport:".
// One per editor, made on first use. Main thread only.

#include "QHCore/Rendering/QHPreviewPlace.h"
#include "Quillhive/Editor/QHEditorPreviewFeeds.h"
#include "Quillhive/Editor/QHEditorPreviewPlaces.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QHDocumentCore;
class QHEditorPreviewSplitViewController;
class QHEditorViewController;
class QHNotePreviewWindowController;

class QHEditorPreviewController : public QObject {
    Q_OBJECT

public:
    using PreviewPage = QHPreviewPaneViewController::PreviewPage;

    // Following: a page scroll this soon after an editor scroll is the page following the editor;
    // an editor scroll this soon after a caret move keeps the preview on the caret.
    static constexpr double editorLeadSeconds = 0.25;
    static constexpr double caretLeadSeconds = 0.3;
    static inline const QString placeholderText
        = QStringLiteral("_There is no preview for a note in the Trash or the Archive._");
    // A new preview window's offset from the editor window's top left corner.
    static constexpr int windowOffset = 40;

    static QHEditorPreviewController *of(QHEditorViewController *editor);

    QHEditorViewController *editor() const { return m_editor; }
    QHEditorPreviewPlaces &places() { return m_places; }
    QHEditorPreviewFeeds &feeds() { return m_feeds; }

    // ---- Feeds ----
    void connectPreviewPane(QHPreviewPaneViewController *pane);

    // ---- The dock ----
    QHEditorPreviewSplitViewController *previewDock() const { return m_previewDock; }
    void setPreviewDock(QHEditorPreviewSplitViewController *dock) { m_previewDock = dock; }
    bool isDockedPreviewShown() const;
    bool dockedPreviewShowsPlaceholder() const { return m_dockedPreviewShowsPlaceholder; }
    bool dockedFollowsCaret() const { return m_dockedFollowsCaret; }
    // The menu's "Show Preview" beside the editor: enabled with a dock, checked while shown.
    void togglePreviewBesideEditor();
    void renderDockedPreview(bool applyingContentDefaults);
    void dockedPreviewShownChanged(bool shown);
    void hideDockedPreview();
    void stopFollowingDockedPreview();
    void startDockedObservers();
    void removeDockedObservers();
    void syncDockedPreviewToEditor();
    void caretMovedForDockedPreview();
    void editorDidScrollForDockedPreview();
    void shownRowsDidChangeForDockedPreview();
    void followPreviewScroll(const QHPreviewPlace &place);
    void openNoteFromDockedPreview(const QUuid &noteID);
    PreviewPage notePage(bool withDisplayRows) const;

    // ---- The window ----
    QHNotePreviewWindowController *previewWindowController() const;
    // "Detach Preview" while the dock shows the preview, else "Preview".
    QString showPreviewTitle() const;
    // Detaches the docked preview, else closes the preview window when it shows, else opens it.
    void showPreview();
    void detachDockedPreview();
    void showPreviewWindow(bool bringToFront, bool applyingContentDefaults);
    QHPreviewPaneViewController *activePreviewPane() const;
    // The preview the window shows: a preview window's own pane, else the active preview of the
    // window's editor; none without one.
    static QHPreviewPaneViewController *frontPreviewPane(QWidget *window);
    // File ▸ Export Note: "Content…", a separator and the front preview's export items; false
    // without a preview.
    static bool fillExportNoteMenu(QMenu *menu, QWidget *window);
    void printActivePreview();
    void openPreviewForExport();
    void refreshPreviewWindowAfterAttach();

private:
    explicit QHEditorPreviewController(QHEditorViewController *editor);
    // The menu's preview commands, answered by the editor.
    void registerCommands();
    // Zen mode and hoists of the editor's note (QHEditorPreviewControllerWritingModes.cpp).
    void connectWritingModes();
    void hoistChangedInEditor(QHDocumentCore &core);
    void noteWillAttach();
    void closePreviewWindow();
    void scheduleDockedSync();
    bool isShowingTrashedOrArchived() const;
    static double uptime();

    QPointer<QHEditorViewController> m_editor;
    QHEditorPreviewPlaces m_places;
    QHEditorPreviewFeeds m_feeds;
    QPointer<QHEditorPreviewSplitViewController> m_previewDock;
    QPointer<QHNotePreviewWindowController> m_previewWindowController;
    bool m_dockedPreviewShowsPlaceholder = false;
    QMetaObject::Connection m_dockedScrollObserver;
    QMetaObject::Connection m_dockedRowsObserver;
    bool m_dockedScrollSyncPending = false;
    bool m_isFollowingPreviewScroll = false;
    double m_lastEditorScrollTime = 0;
    double m_lastCaretMoveTime = 0;
    bool m_dockedFollowsCaret = false;
};
