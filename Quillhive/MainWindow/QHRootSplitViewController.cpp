/*
 * Lays out the sidebar, note list, editor and inspector side by side, keeps their widths and
 * collapsed state in the user defaults, and moves notes in and out of the one editor. openFile()
 * loads a document asynchronously and hands it to attachDocument(), which sends the previous note
 * through detachDocument() to be saved and then brings the inspector, history and lists in line. A
 * filter from the sidebar goes through applyFilter() to the list and a loaded gallery, and an
 * empty result becomes a message in the editor. Pane changes are stored only while
 * m_isRestoringLayout is false, which viewDidLoad() arranges one event loop turn after restoring.
 */
#include "QHRootSplitViewController.h"

#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHNavigationHistory.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHMainWindowSizing.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

const QString QHRootSplitViewController::splitViewStateKey = QStringLiteral("QuillhiveMainSplitView");
const QString QHRootSplitViewController::sidebarCollapsedKey = QStringLiteral("QHContainerPaneCollapsed");
const QString QHRootSplitViewController::docListCollapsedKey = QStringLiteral("QHDocListPaneCollapsed");
const QString QHRootSplitViewController::inspectorCollapsedKey = QStringLiteral("QHInspectorPaneCollapsed");

namespace {

const QString startTypingPrompt = QStringLiteral("Start typing to create a note");

} // namespace

// These limits are set on the pane widgets and used again when a collapsed pane is reopened. A
// collapsed pane has width 0, which lies outside its range on purpose: the minimum applies only to
// an open pane.
QHRootSplitViewController::PaneWidths QHRootSplitViewController::paneWidths(Pane pane)
{
    switch (pane) {
    case sidebarPane:
        return { 210, 300 };
    case middlePane:
        return { 280, 300 };
    case editorPane:
        return { 500, QWIDGETSIZE_MAX };
    case inspectorPane:
        return { 280, 350 };
    }
    return { 0, QWIDGETSIZE_MAX };
}

QHRootSplitViewController::QHRootSplitViewController(
    QWidget *parent, QHEditorPane *editor, QHDocListViewController::StoreProvider storeProvider)
    : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("QHRootSplitViewController"));
    setHandleWidth(1);
    setChildrenCollapsible(true);

    m_container = new QHContainerOutlineViewController(this);
    m_container->delegate = this;
    m_docList = new QHDocListViewController(nullptr, std::move(storeProvider));
    m_docList->setDelegate(this);
    m_docListContainer = new QHDocListContainerViewController(m_docList, this);
    m_editor = editor ? editor : new QHEditorControllerPane;
    m_editor->setParent(this);
    m_inspector = new QHInspectorViewController(this);
    // Only this kind of editor pane has an editor controller to give the inspector; with another
    // QHEditorPane passed in, these connections are left out.
    if (auto *pane = qobject_cast<QHEditorControllerPane *>(m_editor)) {
        m_inspector->setEditor(pane->editorVC());
        connect(pane->editorVC(), &QHEditorViewController::deletedFromTrashedNotePage, this, [this] {
            m_docList->requestAutoSelectFirst();
            m_docList->reload(false);
        });
    }
    connect(m_inspector, &QHInspectorViewController::closeRequested, this, [this] { toggleInspector(); });
    // A swipe in the docked preview shows or hides the inspector.
    if (auto *pane = qobject_cast<QHEditorControllerPane *>(m_editor); pane && pane->previewDock()) {
        pane->previewDock()->inspectorShown = [this] { return !isPaneCollapsed(inspectorPane); };
        pane->previewDock()->toggleInspector = [this] { toggleInspector(); };
    }

    // The order must match the Pane enum, because the index is cast to Pane here and the enum
    // values are used as splitter indexes everywhere else.
    const QList<QWidget *> panes = { m_container, m_docListContainer, m_editor, m_inspector };
    for (int i = 0; i < panes.size(); ++i) {
        const PaneWidths widths = paneWidths(Pane(i));
        panes[i]->setMinimumWidth(widths.minimum);
        panes[i]->setMaximumWidth(widths.maximum);
        addWidget(panes[i]);
    }
    // Children made with the splitter as parent join it at once; set each pane's place first.
    for (int i = 0; i < panes.size(); ++i) {
        // The editor alone cannot be dragged shut, and it alone stretches, so a wider window gives
        // its extra width to the text while the side panes keep theirs.
        setCollapsible(i, i != editorPane);
        setStretchFactor(i, i == editorPane ? 1 : 0);
    }
    connect(this, &QSplitter::splitterMoved, this, [this] { paneSizesChanged(); });
    observeNoteRequests();
    installNavigation();
    installTaskMode();
    m_sizing = new QHMainWindowSizing(this);
}

QHRootSplitViewController::~QHRootSplitViewController()
{
    // The child widgets are destroyed only after this destructor body, in the base classes, so the
    // delegates are cleared first to keep them from calling into an object that is already partly
    // gone.
    m_container->delegate = nullptr;
    m_docList->setDelegate(nullptr);
    if (m_docListContainer->isGalleryLoaded())
        m_docListContainer->galleryVC()->setSelectionDelegate(nullptr);
    m_editor->windowWillGo();
    // The save started here may end after the window is gone; its callback holds the window
    // through a guarded pointer and can still close the document.
    detachDocument();
}

void QHRootSplitViewController::viewDidLoad()
{
    restorePanes();
    observeNotifications();
    // The launch chooses the first note and opens it through the window; the list follows it.
    if (!m_docList->hasCompletedInitialLoad())
        m_docList->reload();
    // Sizes settle once the window is laid out; only changes after that are the user's.
    QTimer::singleShot(0, this, [this] {
        // From here on paneSizesChanged() writes to the defaults. Cleared earlier, the flag would
        // let sizes from the unfinished first layout overwrite the stored ones.
        m_isRestoringLayout = false;
        restoreBrowseMode();
    });
}

// ---- Panes ----

void QHRootSplitViewController::restorePanes()
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    // The inspector always starts closed.
    defaults.removeObject(inspectorCollapsedKey);
    if (const std::optional<QByteArray> state = defaults.dataForKey(splitViewStateKey))
        restoreState(*state);
    QList<int> widths = sizes();
    // Without a stored state the sizes of the fresh splitter mean nothing yet, so fixed starting
    // widths are used, with the inspector at 0.
    if (!defaults.hasStoredValue(splitViewStateKey))
        widths = { 240, 290, 800, 0 };
    // Only open panes are remembered. A width of 0 would otherwise replace the width the pane
    // should come back to.
    for (int i = 0; i < 3; ++i) {
        if (widths[i] > 0)
            m_widthsBeforeCollapse[i] = widths[i];
    }
    // The stored state may come from a session with the inspector open. Its width is kept for the
    // next opening, and the pane itself is then closed.
    if (widths[inspectorPane] > 0)
        m_widthsBeforeCollapse[inspectorPane] = widths[inspectorPane];
    widths[inspectorPane] = 0;
    // The stored flag wins over the splitter state. If the state has the sidebar at 0 but the flag
    // says open, the sidebar gets its remembered width; if the flag says collapsed, it gets 0
    // whatever the state holds.
    if (defaults.hasStoredValue(sidebarCollapsedKey))
        widths[sidebarPane] = defaults.boolForKey(sidebarCollapsedKey) ? 0 : m_widthsBeforeCollapse[sidebarPane];
    if (defaults.hasStoredValue(docListCollapsedKey))
        widths[middlePane] = defaults.boolForKey(docListCollapsedKey) ? 0 : m_widthsBeforeCollapse[middlePane];
    // The editor is never restored collapsed.
    widths[editorPane] = std::max(widths[editorPane], paneWidths(editorPane).minimum);
    // The widths need not add up to the splitter's width; Qt shares out the surplus or shortage in
    // proportion to them.
    setSizes(widths);
    // The inspector is told directly, since its width was changed here without going through
    // setPaneCollapsed().
    m_inspector->setPaneOpen(false);
}

bool QHRootSplitViewController::isPaneCollapsed(Pane pane) const
{
    return sizes().value(pane) == 0;
}

// The editor pays for or gains the width. With the sidebar at 240 and the editor at 800,
// collapsing gives 0 and 1040, and reopening gives 240 and 800 again. The editor itself is
// refused, and a pane already in the wanted state is left alone, so its remembered width is not
// overwritten with 0.
void QHRootSplitViewController::setPaneCollapsed(Pane pane, bool collapsed)
{
    if (pane == editorPane || isPaneCollapsed(pane) == collapsed)
        return;
    QList<int> widths = sizes();
    if (collapsed) {
        m_widthsBeforeCollapse[pane] = widths[pane];
        widths[editorPane] += widths[pane];
        widths[pane] = 0;
    } else {
        const PaneWidths limits = paneWidths(pane);
        const int width = std::clamp(m_widthsBeforeCollapse[pane], limits.minimum, limits.maximum);
        widths[pane] = width;
        // The editor is not asked to go below its minimum: at 600, opening a pane of 350 would
        // leave 250, so 500 is requested and the splitter shares out the shortage.
        widths[editorPane] = std::max(widths[editorPane] - width, paneWidths(editorPane).minimum);
    }
    setSizes(widths);
    // setSizes() does not emit splitterMoved, so the change has to be stored by this call.
    paneSizesChanged();
    if (pane == inspectorPane)
        m_inspector->setPaneOpen(!collapsed);
}

void QHRootSplitViewController::paneSizesChanged()
{
    if (m_isRestoringLayout)
        return;
    QHUserDefaults &defaults = QHUserDefaults::standard();
    defaults.setData(splitViewStateKey, saveState());
    saveCollapsedState();
}

// The inspector is left out because restorePanes() always starts with it closed and removes its
// key.
void QHRootSplitViewController::saveCollapsedState()
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    defaults.setBool(sidebarCollapsedKey, isPaneCollapsed(sidebarPane));
    defaults.setBool(docListCollapsedKey, isPaneCollapsed(middlePane));
}

// ---- Opening notes ----

void QHRootSplitViewController::openNote(const QString &fileURL, bool takeFocus)
{
    openFile(fileURL, takeFocus, false);
}

// The opened callback gets null when there is nothing to open, when a newer request has taken
// over, or when opening fails. Otherwise it gets the document, before the editor shows it.
void QHRootSplitViewController::openFile(const QString &fileURL, bool takeFocus, bool readOnly,
    const std::optional<NotePresentation> &presentation, std::function<void(QHDocument *)> opened)
{
    QHDocumentController *controller = QHDocumentController::shared();
    if (fileURL.isEmpty() || !controller) {
        if (opened)
            opened(nullptr);
        return;
    }
    // Each request takes the next number, and only the latest may reach the editor. If A is asked
    // for as 1 and B as 2 before A has loaded, A's result no longer matches and is dropped.
    const int generation = ++m_openGeneration;
    pipeLog(QStringLiteral("rootSplit.openNote"), QFileInfo(fileURL).fileName());
    m_docList->setNoteIsLoading(true);
    controller->openDocument(fileURL, false,
        [self = QPointer<QHRootSplitViewController>(this), generation, fileURL, takeFocus, readOnly, presentation,
            opened = std::move(opened)](QHBaseDocument *result, bool, const std::shared_ptr<const QHError> &error) {
            auto *document = qobject_cast<QHDocument *>(result);
            // A superseded request leaves the list's loading mark alone, since it now belongs to
            // the newer one.
            if (!self || generation != self->m_openGeneration) {
                if (opened)
                    opened(nullptr);
                return;
            }
            self->m_docList->setNoteIsLoading(false);
            if (opened)
                opened(document);
            if (document) {
                // Handed over through a member: attachDocument() takes the value and resets it in
                // the same call.
                self->m_openReadOnly = readOnly;
                self->attachDocument(document, takeFocus, presentation);
                return;
            }
            self->showOpenError(fileURL, error ? error->errorDescription() : QString());
        });
}

void QHRootSplitViewController::showOpenError(const QString &fileURL, const QString &message)
{
    pipeError(QStringLiteral("rootSplit.openNote"), QStringLiteral("open failed · ") + QFileInfo(fileURL).fileName());
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("Couldn't open the file");
    alert.informativeText = message.isEmpty() ? QFileInfo(fileURL).fileName() : message;
    alert.runModal();
}

void QHRootSplitViewController::attachDocument(
    QHDocument *document, bool takeFocus, const std::optional<NotePresentation> &presentation)
{
    if (!document)
        return;
    // Task mode ends even when the document is already in the editor, because the task lists would
    // cover it.
    hideTasks();
    // Resetting the flag as it is read keeps a read-only opening from making the next attached
    // document read only as well.
    const bool readOnly = std::exchange(m_openReadOnly, false);
    if (document != m_editor->document()) {
        // This must come before detachDocument(), while the editor still shows the note whose
        // position is wanted. During Back or Forward no position is captured here.
        if (m_history && !m_history->isNavigating())
            m_history->captureOutgoingPosition();
        detachDocument();
        if (presentation)
            m_editor->presentDocument(document, *presentation);
        else
            m_editor->attachDocument(document);
        m_editor->setEditable(!readOnly);
        // The window is named after the note it shows.
        if (QWidget *top = window(); top != this) {
            const QString name = document->displayName();
            top->setWindowTitle(name.isEmpty() ? QStringLiteral("Untitled") : name);
        }
        pipeLog(QStringLiteral("attachDocumentToEditor"), document->displayName());
        if (document->noteID)
            m_inspector->setCurrentNote(*document->noteID);
        m_inspector->refreshCurrentTab();
        // A note reached by Back or Forward is not recorded again. A note without an ID or a file
        // has nothing to record.
        if (m_history && document->noteID && document->fileURL() && !m_history->isNavigating())
            m_history->recordNavigation(*document->noteID, *document->fileURL(),
                document->isExternalBike || document->isExternalPlain, takeFocus);
    } else if (presentation) {
        m_editor->presentDocument(document, *presentation);
    }
    // Cleared only after the checks above have read it, and also when the same document was asked
    // for, so that the next ordinary opening is recorded.
    if (m_history)
        m_history->setNavigating(false);
    // The tag a new note starts with goes to the editor with it.
    if (std::optional<QString> tag = std::exchange(m_seedTagForNewNote, std::nullopt); tag && editorViewController())
        editorViewController()->setPendingSeedTag(tag);
    if (document->noteID) {
        QHEditorSettings::setLastOpenedNoteID(*document->noteID);
        // The active ID is set before the row is selected: openSelectedNote() returns at once for
        // the active note, so a selection reported back does not open it a second time.
        m_docList->setActiveNoteID(*document->noteID);
        m_docList->selectOpenedNote(*document->noteID);
        if (m_docListContainer->isGalleryLoaded())
            m_docListContainer->galleryVC()->selectNote(*document->noteID, true);
    }
    if (takeFocus)
        m_editor->focusText();
}

QHDocument *QHRootSplitViewController::attachedDocument() const
{
    return m_editor->document();
}

bool QHRootSplitViewController::showsNoNote() const
{
    return !m_editor->document();
}

// The editor lets go of the document first, and saving and closing follow. Four outcomes are
// possible: closed without saving when the skip flag is set, left open for a stand-alone window,
// closed after a successful save, or kept open after a failed one.
void QHRootSplitViewController::detachDocument()
{
    const QPointer<QHDocument> outgoing = m_editor->document();
    // Taken before the test for a document, so the request to skip saving is spent by this call
    // even when the editor is empty.
    const bool skipSave = std::exchange(m_skipAutosaveOnNextDetach, false);
    if (!outgoing)
        return;
    m_editor->detachDocument();
    m_docList->setActiveNoteID(std::nullopt);
    // A document that a stand-alone window shows stays open for it.
    if (!outgoing->windowControllers().isEmpty()) {
        if (!skipSave)
            outgoing->autosave();
        return;
    }
    if (skipSave) {
        outgoing->close();
        return;
    }
    // The document closes only once its edits are on disk; a failed save keeps it open with them.
    outgoing->autosave([outgoing, self = QPointer<QHRootSplitViewController>(this)](
                           const std::shared_ptr<const QHError> &error) {
        // The save ends later, and by then the document may have been deleted or closed elsewhere.
        if (!outgoing || outgoing->isClosed())
            return;
        if (error) {
            QHAlert alert;
            alert.style = QHAlert::Style::warning;
            alert.messageText = QStringLiteral("The note couldn't be saved");
            alert.informativeText = error->errorDescription();
            alert.runModal();
            return;
        }
        // The user may have returned to the note while it was being saved, as when going from A to
        // B and back to A. Closing it then would take it from the editor that shows it.
        if (self && self->m_editor->document() == outgoing)
            return;
        outgoing->close();
    });
}

// ---- Filters ----

void QHRootSplitViewController::applyFilter(const QHDocListFilter &filter)
{
    using Kind = QHDocListFilter::Kind;
    // Choosing a filter leaves the external files, so the middle pane first returns to the gallery
    // or the list, whichever was used last. The list is also used when no gallery can be had.
    if (m_docListContainer->currentMode() == QHDocListContainerViewController::Mode::externalFiles) {
        const bool gallery = QHUserDefaults::standard().boolForKey(inlineGalleryWasLastModeKey);
        QHNoteGalleryPane *galleryView = gallery ? m_docListContainer->galleryVC() : nullptr;
        if (galleryView) {
            galleryView->setSelectionDelegate(this);
            m_docListContainer->setMode(QHDocListContainerViewController::Mode::gallery, galleryView, true);
        }
        else
            m_docListContainer->setMode(QHDocListContainerViewController::Mode::docList, m_docList, true);
    }
    // openSelectedNote() reads the trash flag to decide whether a chosen note is shown from the
    // index or opened from its file.
    m_isViewingTrash = filter.kind() == Kind::trash;
    m_isViewingArchived = filter.kind() == Kind::archived;
    // Asked for before the filter is set, so that the request is already in place when the new
    // rows arrive.
    m_docList->requestAutoSelectFirst();
    if (m_docListContainer->isGalleryLoaded()) {
        m_docListContainer->galleryVC()->setPendingAutoSelectFirst(true);
        m_docListContainer->galleryVC()->setFilter(filter);
    }
    // The number of notes comes through a callback that may run after the window is gone, hence
    // the guarded pointer. The filter is copied so that the message suits this request.
    m_docList->setFilter(filter, [self = QPointer<QHRootSplitViewController>(this), filter](qsizetype count) {
        if (self)
            self->showEmptyListMessage(count, filter);
    });
}

// An empty result is an answer too: showEmptyListMessage() then shows the general prompt to start
// typing, which has no click action.
QString QHRootSplitViewController::emptyListMessage(const QHDocListFilter &filter)
{
    using Kind = QHDocListFilter::Kind;
    switch (filter.kind()) {
    case Kind::tag:
    case Kind::tagPrefix:
        return QStringLiteral("No notes with this tag. Press Ctrl+N or click here for a new note.");
    case Kind::savedQuery:
    case Kind::archived:
    case Kind::trash:
    case Kind::openTasks:
        return QStringLiteral("This view is empty. Press Ctrl+N or click here for a new note.");
    case Kind::dailyNotes:
        return QStringLiteral("No daily notes yet. Press Ctrl+D or click here to create today's daily note.");
    case Kind::allNotes:
    case Kind::untagged:
    case Kind::favourites:
    case Kind::lastSevenDays:
        // These kinds are listed instead of using a default, which lets the compiler warn when a
        // new kind is not handled.
        break;
    }
    return {};
}

void QHRootSplitViewController::showEmptyListMessage(qsizetype count, const QHDocListFilter &filter)
{
    // A list with notes leaves the editor as it is.
    if (count != 0)
        return;
    const QString message = emptyListMessage(filter);
    const QPointer<QHRootSplitViewController> self(this);
    if (message.isEmpty())
        showEmptyStatePrompt();
    else if (filter.kind() == QHDocListFilter::Kind::dailyNotes)
        showEmptyEditorWithAction(message, [self] {
            if (self)
                emit self->dailyNoteRequested(QDate::currentDate());
        });
    else
        showEmptyEditorWithAction(message, [self] {
            if (self)
                emit self->newNoteRequested(QString());
        });
}

// Gives the order in force without changing the stored one. With manual stored, a tag's list is in
// manual order, while all notes fall back to the modified date; returning to the tag brings manual
// back. External files can use neither manual nor due date order.
QHRootSplitViewController::SortState QHRootSplitViewController::effectiveSortState() const
{
    const QHDocSortOrder stored = m_docList->currentSort();
    SortState state;
    if (m_docListContainer->currentMode() == QHDocListContainerViewController::Mode::externalFiles) {
        state.order = (stored == QHDocSortOrder::manual || stored == QHDocSortOrder::dueDate)
            ? QHDocSortOrder::modifiedDate
            : stored;
        state.isExternal = true;
        return state;
    }
    state.allowsManual = m_docList->currentFilter().kind() == QHDocListFilter::Kind::tag;
    state.order = (stored == QHDocSortOrder::manual && !state.allowsManual) ? QHDocSortOrder::modifiedDate : stored;
    return state;
}

void QHRootSplitViewController::applySortOrder(QHDocSortOrder order)
{
    // Both views get the order so that switching between list and gallery keeps the sorting; a
    // gallery not loaded yet is passed over.
    m_docList->setSortOrder(order);
    if (m_docListContainer->isGalleryLoaded())
        m_docListContainer->galleryVC()->setSort(order);
}

// ---- The sidebar's delegate ----

void QHRootSplitViewController::containerDidSelect(const QHDocListFilter &filter)
{
    hideTasks();
    applyFilter(filter);
}

void QHRootSplitViewController::containerDidSelectExternalFolder(
    const QUuid &id, const QString &relativePath, const QString &name)
{
    // External folders are listed once their file list registers itself with the middle pane.
    Q_UNUSED(id);
    Q_UNUSED(relativePath);
    Q_UNUSED(name);
    m_isViewingTrash = false;
    m_isViewingArchived = false;
    if (QWidget *list = m_docListContainer->externalListVC())
        m_docListContainer->setMode(QHDocListContainerViewController::Mode::externalFiles, list, true);
}

void QHRootSplitViewController::focusNoteList()
{
    // The pane is opened first, since a list of width 0 could hold the keyboard focus without
    // being seen.
    if (isPaneCollapsed(middlePane))
        setPaneCollapsed(middlePane, false);
    m_docList->setFocus(Qt::OtherFocusReason);
}

void QHRootSplitViewController::containerDidSelectTasks()
{
    // An existing task view is enough, even when a new one could not be made now.
    if (!QHTaskListsView::canMake() && !m_tasksVC)
        return;
    // Noted only on the way into task mode; choosing the tasks again while they are showing leaves
    // the remembered filter untouched.
    if (!isShowingTasks())
        m_filterBeforeTasks = m_docList->currentFilter();
    showTasks();
}

// ---- The note list's delegate ----

void QHRootSplitViewController::openSelectedNote(const std::shared_ptr<QHNote> &note)
{
    // Selecting the note that is already active does nothing, which also stops the selection made
    // by attachDocument() from coming back as a new opening.
    if (!note || m_docList->activeNoteID() == note->id())
        return;
    if (QHDocument *shown = m_editor->document(); shown && shown->noteID == note->id())
        return;
    // Notes chosen in the trash show the index's text under the trash banner, file or not; those
    // of the archive open read only. The list keeps the focus.
    if (m_isViewingTrash) {
        showTrashedNote(*note);
        return;
    }
    // The false keeps the focus in the list, so the arrow keys can go on through the notes.
    openDocumentForNote(*note, false);
}

void QHRootSplitViewController::focusEditor()
{
    // With no note in the editor the focus stays where it is.
    if (m_editor->document())
        m_editor->focusText();
}

bool QHRootSplitViewController::isSidebarCollapsed() const
{
    return isPaneCollapsed(sidebarPane);
}

void QHRootSplitViewController::focusSidebar()
{
    // As in focusNoteList(), the pane has to be visible before it takes the focus.
    if (isSidebarCollapsed())
        setPaneCollapsed(sidebarPane, false);
    m_container->focusOutline();
}

void QHRootSplitViewController::selectAllNotes()
{
    m_container->selectAllNotes();
}

void QHRootSplitViewController::showEmptyEditor(const QString &message)
{
    showEmptyEditorWithAction(message, {});
}

void QHRootSplitViewController::showEmptyStatePrompt()
{
    showEmptyEditor(startTypingPrompt);
}

void QHRootSplitViewController::forgetNavigation(const QUuid &noteID)
{
    // Without a history there is nothing to remove, so the call is harmless before one has been
    // set.
    if (m_history)
        m_history->removeNavigationEntries(noteID);
}

void QHRootSplitViewController::closeEditorWindows(const QList<QUuid> &noteIDs)
{
    // Notes are not shown in windows of their own yet.
    Q_UNUSED(noteIDs);
}

std::optional<QUuid> QHRootSplitViewController::editorNoteID() const
{
    const QHDocument *document = m_editor->document();
    // None can mean an empty editor or a document without a note ID; showsNoNote() tells the two
    // apart.
    return document ? document->noteID : std::nullopt;
}

std::optional<QString> QHRootSplitViewController::editorFileURL() const
{
    const QHDocument *document = m_editor->document();
    // A document that has no file yet gives none, just as an empty editor does.
    return document ? document->fileURL() : std::nullopt;
}
