/*
 * Shows the editor's note as a preview, in a dock beside the editor or in a window of its own;
 * showing the dock closes the window, and detaching goes the other way. Either pane is loaded with
 * a snapshot from notePage and then given live text, properties and task clicks by
 * connectPreviewPane. The dock also scrolls with the editor in both directions, and timestamps
 * with a flag keep the two from chasing each other. When the editor changes notes, noteWillAttach
 * halts the window's updates first, and notePresented then renders the new note.
 */
#include "Quillhive/Preview/QHEditorPreviewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

// Gives each editor one controller, created on first request and found again as the editor's
// direct child. The editor owns it and deletes it. A null editor gives null.
QHEditorPreviewController *QHEditorPreviewController::of(QHEditorViewController *editor)
{
    if (!editor)
        return nullptr;
    if (auto *existing = editor->findChild<QHEditorPreviewController *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new QHEditorPreviewController(editor);
}

QHEditorPreviewController::QHEditorPreviewController(QHEditorViewController *editor)
    : QObject(editor)
    , m_editor(editor)
    , m_places(editor)
    , m_feeds(editor)
{
    // m_places reports through this when it scrolls the editor on the preview's behalf, and
    // editorDidScrollForDockedPreview ignores scrolling while the flag is set.
    m_places.followingPreviewScroll = [this](bool following) { m_isFollowingPreviewScroll = following; };
    connect(editor->textView(), &QHEditorTextView::selectionChanged, this,
        &QHEditorPreviewController::caretMovedForDockedPreview);
    connect(editor, &QHEditorViewController::noteWillAttach, this, &QHEditorPreviewController::noteWillAttach);
    // False means that a change of note does not apply the sharing defaults to the docked pane
    // again.
    connect(editor, &QHEditorViewController::notePresented, this, [this] {
        renderDockedPreview(false);
        refreshPreviewWindowAfterAttach();
    });
    connect(editor, &QHEditorViewController::trashOrArchiveStateChanged, this, [this] { renderDockedPreview(false); });
    registerCommands();
    connectWritingModes();
}

void QHEditorPreviewController::registerCommands()
{
    using Handler = QHCommandRouter::Handler;
    // The router holds these closures, so they reach the controller through a guarded pointer and
    // do nothing once it is gone.
    QPointer<QHEditorPreviewController> self(this);
    const auto showsNote = [self] { return self && self->m_editor && self->m_editor->currentDocument(); };
    // Wraps a member function without arguments as a menu handler, so the table below needs just
    // the method's name.
    const auto run = [self](void (QHEditorPreviewController::*command)()) {
        return [self, command](QAction *) {
            if (self)
                (self.data()->*command)();
        };
    };
    QHCommandRouter::registerHandlers(m_editor,
        {
            { QStringLiteral("showPreview:"),
                Handler { run(&QHEditorPreviewController::showPreview),
                    [self, showsNote](QAction *item) {
                        // The check that enables the item also renames it, so that the title
                        // agrees with what showPreview would do at that moment.
                        if (item && self)
                            item->setText(self->showPreviewTitle());
                        return showsNote();
                    } } },
            { QStringLiteral("detachPreview:"),
                Handler { run(&QHEditorPreviewController::detachDockedPreview),
                    [self](QAction *) { return self && self->isDockedPreviewShown(); } } },
            { QStringLiteral("togglePreviewBesideEditor:"),
                Handler { run(&QHEditorPreviewController::togglePreviewBesideEditor),
                    [self](QAction *item) {
                        // The check mark tells whether the dock is shown; whether the item is
                        // enabled depends on there being a dock, so a hidden one can be switched
                        // on.
                        const bool shown = self && self->isDockedPreviewShown();
                        if (item) {
                            item->setCheckable(true);
                            item->setChecked(shown);
                        }
                        return self && self->m_previewDock;
                    } } },
            { QStringLiteral("printPreview:"),
                Handler { run(&QHEditorPreviewController::printActivePreview),
                    [showsNote](QAction *) { return showsNote(); } } },
            { QStringLiteral("openPreviewForExport:"),
                Handler { run(&QHEditorPreviewController::openPreviewForExport),
                    [showsNote](QAction *) { return showsNote(); } } },
        });
}

double QHEditorPreviewController::uptime()
{
    // Started once, on the first call, and shared by the process, so times taken in different
    // methods can be compared. The result is in seconds: 2.5 s after the first call it is 1002.5.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Never 0, so a first event always counts as later than "never".
    return 1000.0 + double(clock.nsecsElapsed()) / 1e9;
}

bool QHEditorPreviewController::isShowingTrashedOrArchived() const
{
    return m_editor && (m_editor->isShowingTrashedNote() || m_editor->isShowingArchivedNote());
}

// ---- Feeds ----

void QHEditorPreviewController::connectPreviewPane(QHPreviewPaneViewController *pane)
{
    if (!pane)
        return;
    // The preview window has no parent and can outlast the editor, and the editor can outlast the
    // pane. The callbacks therefore hold guarded pointers to both and check them on each call.
    QPointer<QHEditorViewController> editor(m_editor);
    QPointer<QHPreviewPaneViewController> weakPane(pane);
    pane->propertiesProvider
        = [editor]() -> QString { return editor ? QHEditorPreviewFeeds(editor).previewPropertiesHTML() : QString(); };
    // This runs again for the same pane at every render, and UniqueConnection keeps the repeats
    // from piling up as several refreshes for one change.
    connect(m_editor, &QHEditorViewController::previewPropertiesChanged, pane,
        &QHPreviewPaneViewController::refreshProperties, Qt::UniqueConnection);
    pane->taskCycleHandler = [editor, weakPane](const QUuid &taskID) {
        if (!editor)
            return;
        // The pane's text is refreshed from the callback and not right after the call, so it is
        // read again when the feed reports back.
        QHEditorPreviewFeeds(editor).cyclePreviewTask(taskID, [weakPane] {
            if (weakPane)
                weakPane->refreshLiveText();
        });
    };
    if (!m_editor || !m_editor->textView())
        return;
    // Worked out once and captured by value: the pane keeps asking for the docked or undocked form
    // of the text until it is connected again.
    const bool docked = m_previewDock && m_previewDock->previewPane() == pane;
    pane->startLiveUpdates(m_editor->textView(), [editor, docked]() -> std::optional<QHPreviewLiveText> {
        if (!editor)
            return std::nullopt;
        return QHEditorPreviewFeeds(editor).liveTextForPreview(docked);
    });
}

// ---- The dock ----

bool QHEditorPreviewController::isDockedPreviewShown() const
{
    return m_previewDock && m_previewDock->isPreviewShown();
}

// Takes a snapshot of the document as it is now; later edits reach the pane through the live text.
// Without an editor, model or core the page stays empty. The dock asks for the display rows, the
// window does not.
QHEditorPreviewController::PreviewPage QHEditorPreviewController::notePage(bool withDisplayRows) const
{
    PreviewPage page;
    const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
    QHDocumentCore *core = model ? model->core() : nullptr;
    if (!core)
        return page;
    QHDocument *document = m_editor->currentDocument();
    if (document) {
        page.noteID = document->noteID;
        page.title = document->noteTitle;
        const std::optional<QString> file = document->fileURL();
        // The extension is kept without its dot and in lower case: a file named Plan.v2.MD gives
        // "md". For notes that are not external files it stays unset.
        if ((document->isExternalBike || document->isExternalPlain) && file)
            page.sourceExternalExtension = QFileInfo(*file).suffix().toLower();
        if (document->isBikedPackage)
            page.bikedPackageURL = file;
    }
    page.markdownText = core->visibleDocumentText().value_or(QString());
    page.taskIDs = core->orderedTaskUUIDs();
    page.paragraphs = core->virtualUnfoldAll().value_or(QList<Paragraph>());
    if (withDisplayRows)
        page.displayRows = core->paragraphs().toList();
    return page;
}

void QHEditorPreviewController::togglePreviewBesideEditor()
{
    if (!m_previewDock)
        return;
    // Following is stopped while the pane is still visible, so that keyboard focus inside it can
    // be handed back to the editor before it disappears.
    if (m_previewDock->isPreviewShown()) {
        stopFollowingDockedPreview();
        m_previewDock->setPreviewShown(false);
        return;
    }
    closePreviewWindow();
    m_previewDock->setPreviewShown(true);
    // Opening the dock by command applies the sharing defaults, unlike the renders that follow a
    // change of note.
    renderDockedPreview(true);
    if (QWidget *window = m_editor ? m_editor->window() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}

void QHEditorPreviewController::closePreviewWindow()
{
    if (!m_previewWindowController)
        return;
    // The member is cleared before close, so code that runs during closing finds no preview
    // window. The window does not delete itself on closing (see showPreviewWindow), hence
    // deleteLater.
    QHNotePreviewWindowController *window = m_previewWindowController;
    m_previewWindowController = nullptr;
    window->pane()->stopLiveUpdates();
    window->close();
    window->deleteLater();
}

// Answers a change of visibility that has already taken place: it brings the window, the rendering
// and the observers in line without calling setPreviewShown itself.
void QHEditorPreviewController::dockedPreviewShownChanged(bool shown)
{
    if (shown) {
        closePreviewWindow();
        renderDockedPreview(false);
    } else {
        stopFollowingDockedPreview();
    }
}

void QHEditorPreviewController::hideDockedPreview()
{
    if (!isDockedPreviewShown())
        return;
    stopFollowingDockedPreview();
    m_previewDock->setPreviewShown(false);
}

void QHEditorPreviewController::stopFollowingDockedPreview()
{
    if (!m_previewDock)
        return;
    QHPreviewPaneViewController *pane = m_previewDock->previewPane();
    // Hiding a pane that holds the focus would leave the keyboard without its place in the text,
    // so the editor takes it. Focus elsewhere is left alone.
    if (pane && m_editor && pane->isAncestorOf(QApplication::focusWidget()))
        m_editor->textView()->setFocus();
    if (pane)
        pane->stopLiveUpdates();
    removeDockedObservers();
}

void QHEditorPreviewController::startDockedObservers()
{
    // The two observers are added and removed together, so testing one covers both. Without the
    // test, each new render would add another pair and one scroll would be handled several times.
    if (m_dockedScrollObserver || !m_editor || !m_editor->textView())
        return;
    m_dockedScrollObserver = connect(m_editor->textView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &QHEditorPreviewController::editorDidScrollForDockedPreview);
    m_dockedRowsObserver = QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("qhShownRowsDidChange"),
        this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { shownRowsDidChangeForDockedPreview(); });
}

void QHEditorPreviewController::removeDockedObservers()
{
    if (m_dockedScrollObserver)
        disconnect(m_dockedScrollObserver);
    if (m_dockedRowsObserver)
        QHNotificationCenter::defaultCenter().removeObserver(m_dockedRowsObserver);
    // Emptied handles are what lets startDockedObservers connect again the next time the dock is
    // shown.
    m_dockedScrollObserver = {};
    m_dockedRowsObserver = {};
}

void QHEditorPreviewController::renderDockedPreview(bool applyingContentDefaults)
{
    if (!isDockedPreviewShown() || !m_previewDock->previewPane())
        return;
    QHPreviewPaneViewController *pane = m_previewDock->previewPane();
    // Updates for the previous note are halted before anything is changed; connectPreviewPane
    // starts them again at the end if there is a note to follow.
    pane->stopLiveUpdates();
    QPointer<QHEditorPreviewController> self(this);
    pane->linkOpener = [self](const QUuid &noteID) {
        if (self)
            self->openNoteFromDockedPreview(noteID);
    };
    pane->pageScrollHandler = [self](const QHPreviewPlace &place) {
        if (self)
            self->followPreviewScroll(place);
    };
    PreviewPage page;
    bool isNotePage = false;
    // A trashed or archived note is replaced by a fixed text. The flag keeps scroll syncing away
    // from that text and makes activePreviewPane pass over the dock; the cleared handler leaves
    // task clicks without effect.
    if (isShowingTrashedOrArchived()) {
        m_dockedPreviewShowsPlaceholder = true;
        pane->taskCycleHandler = nullptr;
        page.markdownText = placeholderText;
    } else {
        m_dockedPreviewShowsPlaceholder = false;
        const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
        if (!model || !model->core()) {
            pane->taskCycleHandler = nullptr;
        } else {
            page = notePage(true);
            isNotePage = true;
        }
    }
    if (applyingContentDefaults)
        pane->applySharingDefaults();
    // The history starts over with this page alone, at index 0, so going back cannot lead to a
    // page of the note shown before.
    pane->previewHistory = { page };
    pane->previewHistoryIndex = 0;
    pane->load(page);
    if (!isNotePage)
        return;
    // Live text, observers and the first sync come after load, since they work on the page that
    // load has been given.
    connectPreviewPane(pane);
    startDockedObservers();
    syncDockedPreviewToEditor();
}

void QHEditorPreviewController::scheduleDockedSync()
{
    // Merges the events of one turn into a single sync: of three scroll steps, the first queues
    // the timer and the other two return here.
    if (m_dockedScrollSyncPending)
        return;
    m_dockedScrollSyncPending = true;
    QPointer<QHEditorPreviewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the sync, so that an event raised by the sync itself can queue another
        // one.
        self->m_dockedScrollSyncPending = false;
        self->syncDockedPreviewToEditor();
    });
}

void QHEditorPreviewController::editorDidScrollForDockedPreview()
{
    if (m_isFollowingPreviewScroll)
        return;
    const double now = uptime();
    // followPreviewScroll compares against this time to recognise the preview's answer to an
    // editor scroll.
    m_lastEditorScrollTime = now;
    // Moving the caret can scroll the editor too. A scroll within caretLeadSeconds of a caret move
    // is taken as part of that move and the caret stays the guide; a later one hands the lead to
    // the top of the visible text.
    if (now - m_lastCaretMoveTime > caretLeadSeconds)
        m_dockedFollowsCaret = false;
    scheduleDockedSync();
}

void QHEditorPreviewController::caretMovedForDockedPreview()
{
    if (!isDockedPreviewShown())
        return;
    // From here on the preview follows the caret, until a later scroll of the editor or of the
    // preview takes over.
    m_dockedFollowsCaret = true;
    m_lastCaretMoveTime = uptime();
    scheduleDockedSync();
}

void QHEditorPreviewController::syncDockedPreviewToEditor()
{
    if (!isDockedPreviewShown() || m_dockedPreviewShowsPlaceholder || !m_previewDock->previewPane())
        return;
    std::optional<QHPreviewPlace> place;
    // The caret's place comes first if the caret leads, then the top of the editor's view, which
    // also serves when the caret has no place in the preview. With neither, the preview stays
    // where it is.
    if (m_dockedFollowsCaret)
        place = m_places.caretPreviewPlace();
    if (!place)
        place = m_places.topPreviewPlace();
    if (!place)
        return;
    QHPreviewPaneViewController *pane = m_previewDock->previewPane();
    // scrollToAnchor takes no place of its own, so the anchor has to be set before the call.
    pane->scrollAnchor = place;
    pane->scrollToAnchor();
}

void QHEditorPreviewController::followPreviewScroll(const QHPreviewPlace &place)
{
    // The preview also reports the scrolling that syncDockedPreviewToEditor caused. A report this
    // soon after an editor scroll is treated as such an echo; following it would push the editor
    // about while the user scrolls it.
    if (uptime() - m_lastEditorScrollTime <= editorLeadSeconds)
        return;
    if (!isDockedPreviewShown() || m_dockedPreviewShowsPlaceholder)
        return;
    QHEditorTextView *view = m_editor ? m_editor->textView() : nullptr;
    const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
    if (!view || !model || !model->core() || !view->textStorage() || view->textStorage()->length() < 1)
        return;
    // The reader is now steering from the preview. If the caret kept the lead, the next sync would
    // pull the preview back to it.
    m_dockedFollowsCaret = false;
    if (const std::optional<double> y = m_places.editorY(place))
        m_places.scrollEditor(*y);
}

void QHEditorPreviewController::shownRowsDidChangeForDockedPreview()
{
    QPointer<QHEditorPreviewController> self(this);
    // Waits one turn of the event loop and looks the pane up again then, because the controller or
    // the dock may be gone by that time.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_previewDock && self->m_previewDock->previewPane())
            self->m_previewDock->previewPane()->refreshLiveText();
    });
}

void QHEditorPreviewController::openNoteFromDockedPreview(const QUuid &noteID)
{
    // Only asks for the note: the opening is left to whoever observes the request, which names the
    // note, the presentation and edit mode.
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhOpenNoteRequested"), nullptr,
        { { QStringLiteral("noteID"), noteID }, { QStringLiteral("presentation"), QStringLiteral("top") },
            { QStringLiteral("editMode"), true } });
}

// ---- The window ----

QHNotePreviewWindowController *QHEditorPreviewController::previewWindowController() const
{
    return m_previewWindowController;
}

QString QHEditorPreviewController::showPreviewTitle() const
{
    return isDockedPreviewShown() ? QStringLiteral("Detach Preview") : QStringLiteral("Preview");
}

void QHEditorPreviewController::showPreview()
{
    // Acts by the present state: a shown dock is detached, a visible window is closed, otherwise a
    // window opens. A window closed here stays in m_previewWindowController, hidden, until
    // showPreviewWindow replaces it or noteWillAttach drops it.
    if (isDockedPreviewShown())
        detachDockedPreview();
    else if (m_previewWindowController && m_previewWindowController->isVisible())
        m_previewWindowController->close();
    else
        showPreviewWindow(true, true);
}

void QHEditorPreviewController::detachDockedPreview()
{
    if (isShowingTrashedOrArchived()) {
        QHPreviewPaneViewController::beep()();
        return;
    }
    // Read before the dock is hidden, so the window can open at the place the reader was looking
    // at.
    const std::optional<QHPreviewPlace> place = m_places.topPreviewPlace();
    hideDockedPreview();
    showPreviewWindow(true, true);
    // showPreviewWindow may decline for want of a document, so the window is checked for. The
    // anchor is marked one-shot because the window does not get the steady syncing that the dock
    // has.
    if (place && m_previewWindowController) {
        m_previewWindowController->pane()->scrollAnchor = place;
        m_previewWindowController->pane()->scrollAnchorIsOneShot = true;
    }
}

// Reuses a visible window and replaces a hidden one. Nothing happens for a trashed or archived
// note, or without a loaded document, so callers cannot count on a window afterwards.
void QHEditorPreviewController::showPreviewWindow(bool bringToFront, bool applyingContentDefaults)
{
    const std::shared_ptr<macOSDocumentModel> model = m_editor ? m_editor->documentModel() : nullptr;
    if (isShowingTrashedOrArchived() || !model || !model->core())
        return;
    const PreviewPage page = notePage(false);
    QHNotePreviewWindowController *controller = m_previewWindowController;
    if (controller && controller->isVisible()) {
        if (applyingContentDefaults)
            controller->pane()->applySharingDefaults();
        controller->pane()->previewHistory = { page };
        controller->pane()->previewHistoryIndex = 0;
        controller->pane()->load(page);
        if (bringToFront) {
            controller->raise();
            controller->activateWindow();
        }
    } else {
        QWidget *editorWindow = m_editor->window();
        // A window the user has closed still exists, just hidden. It is given up here and a fresh
        // one takes its place.
        if (controller)
            controller->deleteLater();
        controller = new QHNotePreviewWindowController();
        // The window must survive being closed, since m_previewWindowController is a pointer that
        // later calls still ask for isVisible. Deleting it is this class's task.
        controller->setAttribute(Qt::WA_DeleteOnClose, false);
        // A new window gets the sharing defaults whatever applyingContentDefaults says; that
        // argument matters for a window that is already open.
        controller->pane()->applySharingDefaults();
        controller->pane()->previewHistory = { page };
        controller->pane()->previewHistoryIndex = 0;
        controller->pane()->load(page);
        controller->show();
        // Places the window down and to the right of the editor's by the same offset, so both
        // title bars stay in reach.
        if (editorWindow && editorWindow != controller)
            controller->move(editorWindow->pos() + QPoint(windowOffset, windowOffset));
        m_previewWindowController = controller;
        controller->pane()->setZenMode(false);
    }
    // Needed for the reused window as well, because noteWillAttach has stopped its live updates.
    controller->editor = m_editor;
    connectPreviewPane(controller->pane());
}

// The dock comes first unless it shows the placeholder, then a window that is visible. Null means
// there is no note preview on screen, and callers then open one or give up.
QHPreviewPaneViewController *QHEditorPreviewController::activePreviewPane() const
{
    if (isDockedPreviewShown() && !m_dockedPreviewShowsPlaceholder)
        return m_previewDock->previewPane();
    if (m_previewWindowController && m_previewWindowController->isVisible())
        return m_previewWindowController->pane();
    return nullptr;
}

void QHEditorPreviewController::printActivePreview()
{
    QHPreviewPaneViewController *pane = activePreviewPane();
    if (!pane) {
        showPreviewWindow(true, true);
        // Read again after the call, which may have created the window. If none was opened there
        // is no pane, and nothing is printed.
        pane = m_previewWindowController ? m_previewWindowController->pane() : nullptr;
    }
    if (pane)
        pane->printPage();
}

QHPreviewPaneViewController *QHEditorPreviewController::frontPreviewPane(QWidget *window)
{
    if (!window)
        return nullptr;
    // A preview window answers with its own pane. For another window the first editor found inside
    // it is asked, through its controller.
    if (auto *previewWindow = qobject_cast<QHNotePreviewWindowController *>(window->window()))
        return previewWindow->pane();
    auto *editor = window->findChild<QHEditorViewController *>();
    return editor ? of(editor)->activePreviewPane() : nullptr;
}

// Returns false and leaves the menu untouched when the window has no preview to export from.
bool QHEditorPreviewController::fillExportNoteMenu(QMenu *menu, QWidget *window)
{
    QHPreviewPaneViewController *pane = frontPreviewPane(window);
    if (!pane)
        return false;
    QAction *content = QHCommandRouter::makeItem(
        QStringLiteral("Content\u2026"), QStringLiteral("showContentOptionsFromMenu:"), menu);
    // The item acts on this very pane, not on whichever one is in front when it is chosen.
    QHCommandRouter::setTarget(content, pane);
    content->setToolTip(QHPreviewPaneViewController::contentOptionsTip);
    menu->addAction(content);
    menu->addSeparator();
    QMenu *exports = pane->makeExportMenu(true, menu);
    // actions() returns a copy of the list, so items can be taken out during the loop.
    for (QAction *item : exports->actions()) {
        exports->removeAction(item);
        // The temporary menu deletes its children when it goes, so each action has to belong to
        // the lasting menu first.
        item->setParent(menu);
        menu->addAction(item);
    }
    exports->deleteLater();
    return true;
}

void QHEditorPreviewController::openPreviewForExport()
{
    // A preview already on screen is left as it is, without a reload or a change of its options.
    if (!activePreviewPane())
        showPreviewWindow(true, true);
}

void QHEditorPreviewController::noteWillAttach()
{
    if (!m_previewWindowController)
        return;
    // Keeps the window from reading the editor while one note is exchanged for another.
    // showPreviewWindow connects it again after the new note has been presented.
    m_previewWindowController->pane()->stopLiveUpdates();
    // A window the user has closed is let go here, so it does not come back with the next note.
    if (!m_previewWindowController->isVisible()) {
        QHNotePreviewWindowController *window = m_previewWindowController;
        m_previewWindowController = nullptr;
        window->close();
        window->deleteLater();
    }
}

void QHEditorPreviewController::refreshPreviewWindowAfterAttach()
{
    if (!m_previewWindowController || !m_previewWindowController->isVisible())
        return;
    // The window has no placeholder as the dock does, so it closes for a trashed or archived note.
    if (isShowingTrashedOrArchived()) {
        closePreviewWindow();
        return;
    }
    // Loads the new note without raising the window or resetting its options, so moving between
    // notes does not take the focus from the editor.
    showPreviewWindow(false, false);
}
