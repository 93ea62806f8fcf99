#pragma once
// The main window's content: four panes side by side (the sidebar, the middle pane with the note
// list, the editor and the inspector) and the glue between them. It is the delegate of the
// sidebar and the note list, and the one place where the window opens notes: a note chosen in the
// list is opened through the document controller and attached to the editor pane, the document
// shown before is handed its edits and autosaved, and closed once that save succeeded.
// The pane widths are kept in the user defaults. Main thread only.

#include "QHCore/NoteFiles/NotePresentation.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/DocList/QHDocListViewController.h"
#include "Quillhive/MainWindow/QHMainWindowHistory.h"
#include "Quillhive/MainWindow/QHNoteFileAvailability.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QSplitter>

#include <functional>
#include <memory>
#include <optional>

class QHDocListContainerViewController;
class QHDocument;
class QHEditorPane;
class QHInspectorViewController;
class QHMainWindowSizing;
class QHNavigationHistory;
class QHNote;
class QTimer;
class QHEditorViewController;
class QHSyncEngine;
struct QHNotification;
struct QHTemplate;

class QHRootSplitViewController : public QSplitter,
                                  public QHContainerSelectionDelegate,
                                  public QHDocListSelectionDelegate,
                                  public QHGallerySelectionDelegate,
                                  public QHTaskListsViewDelegate {
    Q_OBJECT

public:
    enum Pane { sidebarPane = 0, middlePane = 1, editorPane = 2, inspectorPane = 3 };

    // The defaults keys of the panes.
    static const QString splitViewStateKey;
    static const QString sidebarCollapsedKey;
    static const QString docListCollapsedKey;
    static const QString inspectorCollapsedKey;

    // The widths each pane may take; the editor has no widest.
    struct PaneWidths {
        int minimum;
        int maximum;
    };
    static PaneWidths paneWidths(Pane pane);

    // A null editor gives the window the text editor pane. The sidebar and the note list come
    // from the active collection's stores unless the note list is given a store provider.
    explicit QHRootSplitViewController(QWidget *parent = nullptr, QHEditorPane *editor = nullptr,
        QHDocListViewController::StoreProvider storeProvider = {});
    ~QHRootSplitViewController() override;

    QHContainerOutlineViewController *containerVC() const { return m_container; }
    QHDocListViewController *docListVC() const { return m_docList; }
    QHDocListContainerViewController *docListContainerVC() const { return m_docListContainer; }
    QHEditorPane *editorVC() const { return m_editor; }
    QHInspectorViewController *inspectorVC() const { return m_inspector; }

    std::shared_ptr<QHSyncEngine> syncEngine() const { return m_syncEngine; }
    void setSyncEngine(const std::shared_ptr<QHSyncEngine> &engine) { m_syncEngine = engine; }

    // Restores the pane widths, starts the sidebar and asks the note list to open its first row.
    void viewDidLoad();

    // ---- Panes ----
    bool isPaneCollapsed(Pane pane) const;
    void setPaneCollapsed(Pane pane, bool collapsed);
    void toggleSidebar() { setPaneCollapsed(sidebarPane, !isPaneCollapsed(sidebarPane)); }
    void toggleNoteList() { setPaneCollapsed(middlePane, !isPaneCollapsed(middlePane)); }
    void toggleInspector() { setPaneCollapsed(inspectorPane, !isPaneCollapsed(inspectorPane)); }

    // ---- Browse mode: the gallery in the middle pane (QHMainWindowBrowseMode.cpp) ----
    // The defaults key that keeps browse mode across launches.
    static const QString inlineGalleryWasLastModeKey;
    bool isBrowseMode() const;
    // From the note list: the gallery with the list's filter and order, the open note's card
    // selected; in browse mode it hides or shows the gallery's pane. Beeps over external files.
    void toggleBrowseMode();
    // In browse mode: back to the note list, never hiding the pane; otherwise hides or shows it.
    void toggleDocListPane();
    // The menu item's title and whether it may run now.
    QString browseModeTitle() const;
    bool canToggleBrowseMode() const;
    QString docListPaneTitle() const;
    // Browse mode again at launch when it was the last mode or the setting asks for it.
    void restoreBrowseMode();
    // The gallery's choice: the note opened as a list choice would be.
    void noteSelected(const QUuid &noteID) override;

    // ---- Opening notes ----
    // Opens the note file and attaches it to the editor; takeFocus gives the editor the keyboard.
    // An open overtaken by a later one drops its result. A file that cannot be opened is reported
    // with "Couldn't open the file" and the editor keeps what it showed.
    void openNote(const QString &fileURL, bool takeFocus = false);
    // Shows the document in the editor, the note list marking and selecting its note; the
    // editor places it as presentation asks (its remembered place without one).
    void attachDocument(QHDocument *document, bool takeFocus = false,
        const std::optional<NotePresentation> &presentation = std::nullopt);
    QHDocument *attachedDocument() const;
    // Whether the editor shows no note yet (what the launch may replace).
    bool showsNoNote() const;

    // ---- The sidebar's delegate ----
    void containerDidSelect(const QHDocListFilter &filter) override;
    void containerDidSelectExternalFolder(const QUuid &id, const QString &relativePath, const QString &name) override;
    void focusNoteList() override;
    void containerDidSelectTasks() override;
    bool canBindManuscript() override;
    void bindManuscript(const QString &tagPath) override;

    // ---- The note list's delegate ----
    void openSelectedNote(const std::shared_ptr<QHNote> &note) override;
    void focusEditor() override;
    bool isSidebarCollapsed() const override;
    void focusSidebar() override;
    void selectAllNotes() override;
    void showEmptyEditor(const QString &message) override;
    void showEmptyStatePrompt() override;
    void forgetNavigation(const QUuid &noteID) override;
    void closeEditorWindows(const QList<QUuid> &noteIDs) override;
    std::optional<QUuid> editorNoteID() const override;
    std::optional<QString> editorFileURL() const override;
    void skipAutosaveOnNextDetach() override { m_skipAutosaveOnNextDetach = true; }
    std::optional<QUuid> trashedNotePageNoteID() const override;

    // ---- Filters and order ----
    // The sidebar's filter: the middle pane back from an external folder, the trash and archive
    // flags, the list's first note selected after its load, and the empty-list message.
    void applyFilter(const QHDocListFilter &filter);
    // After the load of a filter: the message of an empty list in the editor.
    void showEmptyListMessage(qsizetype count, const QHDocListFilter &filter);
    // The message an empty list of the filter shows; empty for the start-typing prompt.
    static QString emptyListMessage(const QHDocListFilter &filter);
    struct SortState {
        QHDocSortOrder order = QHDocSortOrder::modifiedDate;
        bool allowsManual = false;
        bool isExternal = false;
        friend bool operator==(const SortState &, const SortState &) = default;
    };
    // The order the list really shows, and which orders may be chosen.
    SortState effectiveSortState() const;
    void applySortOrder(QHDocSortOrder order);

    bool isViewingTrash() const { return m_isViewingTrash; }
    bool isViewingArchived() const { return m_isViewingArchived; }

    // ---- Opening notes by their index rows ----
    // The note of the index row with that id; nothing happens without a row or a file.
    void openNoteWithID(const QUuid &noteID, bool takeFocus = false,
        const std::optional<NotePresentation> &presentation = std::nullopt);
    // A note whose file is still to be downloaded shows the index's text read-only until the file
    // is here, checked every half second while that preview shows; the window then opens it.
    void openDocumentForNote(const QHNote &note, bool takeFocus = false,
        const std::optional<NotePresentation> &presentation = std::nullopt);
    static constexpr int datalessPollMilliseconds = 500;
    void setFileAvailability(QHNoteFileAvailability availability) { m_fileAvailability = std::move(availability); }
    // A note of the trash, shown read-only from the index's text under the trash banner.
    void showTrashedNote(const QHNote &note);
    // A file outside the collections, read as plain Markdown unless it is an outline; a file of a
    // collection is refused with an alert. It takes the focus when the sidebar asked for it.
    void openExternalFile(
        const QString &fileURL, const std::optional<NotePresentation> &presentation = std::nullopt);
    void setEditFocusOnNextExternalOpen(bool focus) { m_editFocusOnNextExternalOpen = focus; }

    // ---- Requests of the rest of the application ----
    // The requests to open a note or an outside file and the external-folder switch, heard while
    // the window lives.
    void observeNotifications();
    // The history of shown notes; the window's own from the start.
    void setNavigationHistory(std::shared_ptr<QHNavigationHistory> history) { m_history = std::move(history); }
    QHNavigationHistory *navigationHistory() const { return m_history.get(); }

    // ---- Back and Forward (QHMainWindowNavigation.cpp) ----
    // The window's own history; null when another history was set.
    QHMainWindowHistory *mainHistory() const;
    // Back leaves the task lists or a hoist, returns to the task lists or the task board a note
    // was opened from, or walks the history; Forward walks it the other way.
    void navigateBack();
    void navigateForward();
    bool canNavigateBack() const;
    bool canNavigateForward() const;
    // The editor's note shows one row's subtree.
    bool editorNoteIsHoisted() const;
    // The user clicked, typed or scrolled in the editor: its pending visit is committed.
    void editorDidEngage();
    // The task board opened the note here: Back brings the board to the front again.
    void noteOpenedFromBoardWindow(const QUuid &noteID);
    // The collection changed: the history starts again.
    void resetNavigationHistory();

    // ---- Task mode (QHMainWindowTaskMode.cpp) ----
    // The task lists laid over the note list and the editor, restoring the state when given.
    void showTasks(const std::optional<QHTaskListsView::State> &state = std::nullopt);
    void hideTasks();
    bool isShowingTasks() const;
    QHTaskListsView *tasksVC() const { return m_tasksVC; }
    void layoutTasksView();
    void openTaskNote(const QHTaskListItem &item) override;
    void newTask();
    bool canMakeNewTask() const;
    // The inspector command: the task pane in task mode, else the inspector.
    void toggleInspectorPane();
    // The defaults key of the task pane shown in task mode.
    static const QString tasksViewShowsTaskPaneKey;
    // The actions that do nothing in task mode.
    static const QStringList &taskModeBlockedActions();
    const std::optional<QHTaskListsView::State> &tasksReturnState() const { return m_tasksReturnState; }

    // ---- Fold and manuscript commands (QHMainWindowFolds.cpp) ----
    // "foldAll:", "unfoldAll:", "foldAllLevel1:" ... "unfoldAllLevel6:" on the editor's note.
    bool performFoldCommand(const QString &action);
    void bindManuscript();
    void bindManuscript(const std::optional<QString> &initialTag);

    // ---- Sizing (QHMainWindowSizing.cpp) ----
    QHMainWindowSizing *sizing() const { return m_sizing; }
    // Until the window first settled its layout: divider drags grow nothing, nothing is saved.
    bool isRestoringLayout() const { return m_isRestoringLayout; }
    // ---- Notes trashed, archived, deleted or restored elsewhere (QHRootSplitViewRemoteChanges.cpp) ----
    // Each takes the notification's "noteID" and ignores one without a usable id.
    void handleNoteRemotelyTrashed(const QHNotification &notification);
    void handleNoteRemotelyArchived(const QHNotification &notification);
    void handleNoteRemotelyDeleted(const QHNotification &notification);
    void handleNoteRestoredFromBanner(const QHNotification &notification);

signals:
    // The empty-list messages' clicks: a new note, or the daily note of the day.
    void newNoteRequested(const QString &initialText);
    void dailyNoteRequested(const QDate &day);

private:
    void observeRemoteChanges();
    // The empty editor in place of the shown note, the list choosing its first row after a reload.
    void closeShownNote();
    void openDataless(const QString &fileURL, const QString &cachedText, bool takeFocus);
    void showEmptyEditorWithAction(const QString &message, std::function<void()> onClick);
public:
    // ---- New notes, daily notes and templates (QHRootSplitViewNewNotes.cpp) ----
    // The note with the title of a followed link: an existing one opens, else it is made.
    void createAndOpenNoteRequested(const QHNotification &notification);
    // An untitled note shaped by the list's filter, starting with the typed text.
    void newNote(const std::optional<QString> &initialText = std::nullopt);
    void newDailyNote();
    void openDailyNote(const QDateTime &date);
    void revealDailyNote(const QUuid &noteID);
    // "Untitled", else "Untitled 2", "Untitled 3", ...: the first name no file of the folder has.
    static QString nextUntitledTitle(const QString &folder);
    // The id in the file's front matter, else the fallback.
    static QUuid noteID(const QString &fileURL, const QUuid &fallback);
    // Where new notes go: the active collection's folder.
    QString newNotesFolder() const;
    // A new note in folder for the title a link names, with the given id: the file's name is the
    // title made safe and the front matter keeps the title where that name differs; the index gets
    // its row unless the folder's watcher was quicker. Throws QHError when the file cannot be made;
    // a failed title write or index save is logged, since the file is there either way.
    static QString createNoteForLinkTitle(const QString &title, const QString &folder, const QUuid &id);
    // The template sheets; their commands are enabled once the application registered them.
    using TemplateUse = std::function<void(const QHTemplate &)>;
    using TemplateValues = QMap<QString, QString>;
    struct TemplateSheets {
        // The picker (manager false) or the full manager, calling use with the chosen template.
        std::function<QWidget *(bool manager, TemplateUse use)> templateChooser;
        // The form asking for a template's parameter values, calling confirm with them.
        std::function<QWidget *(const QHTemplate &, std::function<void(const TemplateValues &)> confirm)> parameterForm;
    };
    static void setTemplateSheets(TemplateSheets sheets);
    static bool canUseTemplates();
    void newFromTemplate();
    void manageTemplates();
    void useTemplate(const QHTemplate &noteTemplate);
    void createNote(const QHTemplate &noteTemplate, const TemplateValues &values);
    // The file name a template's resolved title gives; "Untitled" when nothing is left.
    static QString templateFileBase(const QString &resolvedTitle);
    static QString autoTagSuffix(const QHTemplate &noteTemplate, const TemplateValues &values);
    static int parameterFormHeight(qsizetype parameterCount);
    bool isCreatingNewNote() const { return m_isCreatingNewNote; }
    // The note-making commands by action name ("newNote:", "newDailyNote:", "newFromTemplate:",
    // "manageTemplates:"): whether one may run now, and running it (false for another name).
    bool validateNoteCommand(const QString &action) const;
    bool performNoteCommand(const QString &action);

private:
    void observeNoteRequests();
    // A new note file written, indexed, listed and opened; false (the error shown) when the
    // file could not be written.
    bool openCreatedNote(const QString &fileURL, const QUuid &noteID, const QString &title, bool isFavourite,
        std::function<void(QHDocument *)> opened);
    QHEditorViewController *editorViewController() const;
    void showSheet(QWidget *content, const QString &title, QSize size);
    void showTemplateChooser(bool manager);
    QSet<QString> m_titlesBeingCreated;
    bool m_isCreatingNewNote = false;
    std::optional<QString> m_seedTagForNewNote;

    // Lets go of the editor's document: autosaved first unless the skip was asked for, closed
    // once that succeeded; a failed save keeps it open with its edits and shows the error.
    void detachDocument();
    void openFile(const QString &fileURL, bool takeFocus, bool readOnly,
        const std::optional<NotePresentation> &presentation = std::nullopt,
        std::function<void(QHDocument *)> opened = {});
    void paneSizesChanged();
    void restorePanes();
    void saveCollapsedState();
    void showOpenError(const QString &fileURL, const QString &message);

    QHContainerOutlineViewController *m_container = nullptr;
    QHDocListViewController *m_docList = nullptr;
    QHDocListContainerViewController *m_docListContainer = nullptr;
    QHEditorPane *m_editor = nullptr;
    QHInspectorViewController *m_inspector = nullptr;
    std::shared_ptr<QHSyncEngine> m_syncEngine;
    bool m_isViewingTrash = false;
    bool m_isViewingArchived = false;
    bool m_skipAutosaveOnNextDetach = false;
    bool m_isRestoringLayout = true;
    // The next attached note comes from the trash or the archive.
    bool m_openReadOnly = false;
    int m_openGeneration = 0;
    QHNoteFileAvailability m_fileAvailability = QHNoteFileAvailability::system();
    std::shared_ptr<QHNavigationHistory> m_history;
    QTimer *m_datalessPoll = nullptr;
    std::optional<QUuid> m_trashedPageNoteID;
    bool m_editFocusOnNextExternalOpen = false;
    // Back and Forward, task mode and sizing.
    void installNavigation();
    void installTaskMode();
    void hideInspectorForTasks();
    void restoreInspectorAfterTasks();
    void setEditorCovered(bool covered);
    void goToHistoryEntry(const QHMainWindowHistory::NavigationEntry &entry);
    QPointer<QHTaskListsView> m_tasksVC;
    std::optional<QHTaskListsView::State> m_tasksReturnState;
    std::optional<QHDocListFilter> m_filterBeforeTasks;
    std::optional<bool> m_inspectorShownBeforeTasks;
    QPointer<QWidget> m_newTaskSheet;
    QObject *m_taskModeBlocker = nullptr;
    QHMainWindowSizing *m_sizing = nullptr;
    // The widths of panes before they were collapsed, given back when they open again.
    QList<int> m_widthsBeforeCollapse = { 240, 290, 0, 300 };
};
