// The previews' part in the editor's writing aids and hoisting: the panes take the editor's zen
// mode, and a hoist in the editor's own note shows only the hoisted part.

#include "Quillhive/Preview/QHEditorPreviewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"

void QHEditorPreviewController::connectWritingModes()
{
    connect(m_editor, &QHEditorViewController::zenModeChanged, this, [this](bool on) {
        if (m_previewDock && m_previewDock->previewPane())
            m_previewDock->previewPane()->setZenMode(on);
        if (m_previewWindowController && m_previewWindowController->pane())
            m_previewWindowController->pane()->setZenMode(on);
    });
    QHNotificationCenter::defaultCenter().addObserver(
        qhHoistChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &notification) {
            const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
            QHDocumentCore *core = model ? model->core() : nullptr;
            // Only a hoist in this editor's note; another editor's hoist leaves this preview alone.
            if (!core || notification.object != core)
                return;
            hoistChangedInEditor(*core);
        });
}

void QHEditorPreviewController::hoistChangedInEditor(QHDocumentCore &core)
{
    if (isDockedPreviewShown())
        renderDockedPreview(false);
    if (!m_previewWindowController || !m_previewWindowController->isVisible() || !m_previewWindowController->pane())
        return;
    PreviewPage page;
    const QHDocument *document = m_editor->currentDocument();
    page.title = document ? document->noteTitle : QString();
    page.markdownText = core.visibleDocumentText().value_or(QString());
    page.taskIDs = core.orderedTaskUUIDs();
    page.paragraphs = core.virtualUnfoldAll().value_or(QList<Paragraph>());
    QHPreviewPaneViewController *pane = m_previewWindowController->pane();
    pane->applySharingDefaults();
    pane->previewHistory = { page };
    pane->previewHistoryIndex = 0;
    pane->load(page);
}
