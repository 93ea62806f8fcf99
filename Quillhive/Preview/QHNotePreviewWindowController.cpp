#include "Quillhive/Preview/QHNotePreviewWindowController.h"

#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include <QAction>
#include <QCloseEvent>
#include <QShortcut>

QHNotePreviewWindowController::QHNotePreviewWindowController(QWidget *parent)
    : QMainWindow(parent)
    , m_pane(new QHPreviewPaneViewController(QHAttachmentSchemeHandler::FolderSource(), this))
{
    setObjectName(QStringLiteral("QuillhivePreviewWindow"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(defaultSize);
    setMinimumSize(minimumSize);
    setCentralWidget(m_pane);
    // The window has no menu bar of its own: its Close and Escape are its own keys.
    for (const QKeySequence &keys :
        QKeySequence::keyBindings(QKeySequence::Close) + QList { QKeySequence(Qt::Key_Escape) }) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    QPointer<QHNotePreviewWindowController> self(this);
    m_pane->titleDidChange = [self](const QString &title) {
        if (self)
            self->setWindowTitle(titleFor(title));
    };
    using Handler = QHCommandRouter::Handler;
    const auto toEditor = [self](QAction *) { return self && self->canForwardToEditor(); };
    QHCommandRouter::registerHandlers(this,
        {
            { QStringLiteral("showPreview:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->showPreview();
                         },
                    toEditor } },
            { QStringLiteral("togglePreviewBesideEditor:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->togglePreviewBesideEditor();
                         },
                    toEditor } },
            { QStringLiteral("printPreview:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->printPreview();
                         },
                    {} } },
            { QStringLiteral("navigateBack:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->navigateBack();
                         },
                    [self](QAction *) { return self && self->m_pane->canGoBack(); } } },
            { QStringLiteral("navigateForward:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->navigateForward();
                         },
                    [self](QAction *) { return self && self->m_pane->canGoForward(); } } },
        });
}

QString QHNotePreviewWindowController::titleFor(const QString &pageTitle)
{
    return (pageTitle.isEmpty() ? QStringLiteral("Untitled") : pageTitle) + QStringLiteral(" \u2014 Preview");
}

void QHNotePreviewWindowController::navigateBack()
{
    m_pane->goBack();
}

void QHNotePreviewWindowController::navigateForward()
{
    m_pane->goForward();
}

void QHNotePreviewWindowController::printPreview()
{
    m_pane->printPage();
}

void QHNotePreviewWindowController::showPreview()
{
    if (editor)
        QHEditorPreviewController::of(editor)->showPreview();
}

void QHNotePreviewWindowController::togglePreviewBesideEditor()
{
    if (editor)
        QHEditorPreviewController::of(editor)->togglePreviewBesideEditor();
}

void QHNotePreviewWindowController::closeEvent(QCloseEvent *event)
{
    m_pane->tearDown();
    QMainWindow::closeEvent(event);
}
