/*
 * A window around one preview pane: it fills its toolbar from the pane and turns commands and keys
 * into calls on the pane or on the editor's preview controller. The constructor does the wiring.
 * Zoom keys are sent through QHCommandRouter as named commands, for which handlers are registered
 * here, while the close keys call close() directly. The frame is read back on construction, then
 * saved shortly after the last move or resize and once more on closing, under a single key that
 * all preview windows share.
 */
#include "Quillhive/Preview/QHNotePreviewWindowController.h"

#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QAction>
#include <QCloseEvent>
#include <QShortcut>
#include <QToolBar>

QHNotePreviewWindowController::QHNotePreviewWindowController(QWidget *parent)
    : QMainWindow(parent)
    , m_pane(new QHPreviewPaneViewController(QHAttachmentSchemeHandler::FolderSource(), this))
{
    setObjectName(QStringLiteral("QuillhivePreviewWindow"));
    // Stands until the pane first reports a title through titleDidChange.
    setWindowTitle(QStringLiteral("Preview"));
    resize(defaultSize);
    setMinimumSize(minimumSize);
    setCentralWidget(m_pane);
    m_toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolbar->setObjectName(QStringLiteral("PreviewToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The pane's list sets the order of the toolbar; an identifier for which the pane returns no
    // action is skipped.
    for (const QString &identifier : QHPreviewPaneViewController::toolbarItemIdentifiers())
        if (QAction *item = m_pane->toolbarItem(identifier, m_toolbar))
            m_toolbar->addAction(item);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Comes after resize() so that a saved frame replaces the default size, which remains when
    // nothing was saved.
    if (const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameKey))
        restoreGeometry(*frame);
    // Each start() restarts the wait, so a drag with moves at 0, 200 and 400 ms writes the frame
    // once, at about 900 ms.
    m_saveFrameLater.setSingleShot(true);
    m_saveFrameLater.setInterval(500);
    connect(&m_saveFrameLater, &QTimer::timeout, this, &QHNotePreviewWindowController::saveFrame);
    // Zoom In and Zoom Out have no menu here: their keys are the window's own.
    const QList<std::pair<QString, QList<QKeySequence>>> zoomKeys {
        { QStringLiteral("increaseFontSize:"),
            { QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++")) } },
        { QStringLiteral("decreaseFontSize:"), { QKeySequence(QStringLiteral("Ctrl+-")) } },
    };
    // Both Ctrl+= and Ctrl++ zoom in, so the key works with or without Shift on layouts where plus
    // is the shifted equals sign.
    for (const auto &[action, sequences] : zoomKeys) {
        for (const QKeySequence &keys : sequences) {
            auto *shortcut = new QShortcut(keys, this);
            connect(
                shortcut, &QShortcut::activated, this, [this, action] { QHCommandRouter::sendAction(action, this); });
        }
    }
    // The window has no menu bar of its own: its Close and Escape are its own keys.
    for (const QKeySequence &keys :
        QKeySequence::keyBindings(QKeySequence::Close) + QList { QKeySequence(Qt::Key_Escape) }) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    // The callbacks below are stored outside this object, in the pane and the router, so they hold
    // the window weakly and test it before each use.
    QPointer<QHNotePreviewWindowController> self(this);
    m_pane->titleDidChange = [self](const QString &title) {
        if (self)
            self->setWindowTitle(titleFor(title));
    };
    using Handler = QHCommandRouter::Handler;
    // Shared check for the two commands that need the editor. It is asked anew each time, so they
    // become unavailable when the editor goes away while the window stays open.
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
            { QStringLiteral("increaseFontSize:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->m_pane->increaseFontSize();
                         },
                    [self](QAction *item) {
                        // The pane decides whether zooming is possible and is given the menu item
                        // too, so the window keeps no zoom state of its own.
                        return self && self->m_pane->validateCommand(QStringLiteral("increaseFontSize:"), item);
                    } } },
            { QStringLiteral("decreaseFontSize:"),
                Handler { [self](QAction *) {
                             if (self)
                                 self->m_pane->decreaseFontSize();
                         },
                    [self](QAction *item) {
                        return self && self->m_pane->validateCommand(QStringLiteral("decreaseFontSize:"), item);
                    } } },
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
    // Tested again here because this method is public and can be called without the command's
    // check.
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
    // The pending save is dropped and done at once, so a move made just before closing is kept and
    // the timer does not write the frame a second time. The pane is torn down before the base
    // class handles the event, and nothing here refuses the close.
    m_saveFrameLater.stop();
    saveFrame();
    m_pane->tearDown();
    QMainWindow::closeEvent(event);
}

void QHNotePreviewWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Geometry set before the window is on screen, such as the default size or the restored frame,
    // must not count as a change by the user and start a save.
    if (isVisible())
        m_saveFrameLater.start();
}

void QHNotePreviewWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Shares the timer with moveEvent, so dragging a corner that changes both position and size
    // still ends in one save.
    if (isVisible())
        m_saveFrameLater.start();
}

void QHNotePreviewWindowController::saveFrame()
{
    // Stores Qt's own geometry bytes, the form restoreGeometry reads in the constructor. With
    // several preview windows, the last one to save decides where the next one opens.
    QHUserDefaults::standard().setData(frameKey, saveGeometry());
}
