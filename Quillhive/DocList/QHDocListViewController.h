#pragma once
// The note list of the main window's middle pane: the filter bar over the list of notes, a centred
// message with a spinner while notes load, and the glue between the loads, the rows and the main
// window. It keeps the selection by note id across reloads, marks the note open in the editor,
// trashes notes with the selection moving to a neighbour, and follows collection switches.
// Main thread only.

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "Quillhive/DocList/QHDocListLoader.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QHDocListCommands;
class QHDocListView;
class QHFilterBar;
class QHNote;
class QLabel;
class QProgressBar;

// What the list asks of the main window.
class QHDocListSelectionDelegate {
public:
    virtual ~QHDocListSelectionDelegate() = default;
    // Opens the note the user selected in the editor.
    virtual void openSelectedNote(const std::shared_ptr<QHNote> &note) = 0;
    virtual void focusEditor() = 0;
    // The sidebar: whether it is collapsed, its focus, and its "All Notes" row.
    virtual bool isSidebarCollapsed() const = 0;
    virtual void focusSidebar() = 0;
    virtual void selectAllNotes() = 0;
    // The editor without a note, showing the message.
    virtual void showEmptyEditor(const QString &message) = 0;
    // The editor's "Start typing to create a note" prompt.
    virtual void showEmptyStatePrompt() = 0;
    // Takes the note out of the back and forward history.
    virtual void forgetNavigation(const QUuid &noteID) = 0;
    // Closes the note's separate editor windows.
    virtual void closeEditorWindows(const QList<QUuid> &noteIDs) = 0;
    // The note and file of the editor's document; none without one.
    virtual std::optional<QUuid> editorNoteID() const = 0;
    virtual std::optional<QString> editorFileURL() const = 0;
    // The next detach of the editor's document does not write it again.
    virtual void skipAutosaveOnNextDetach() = 0;
    // The note whose trash page the editor shows; none otherwise.
    virtual std::optional<QUuid> trashedNotePageNoteID() const = 0;
};

class QHDocListViewController : public QWidget {
    Q_OBJECT
    // The list's commands work on its rows and selection.
    friend class QHDocListCommands;

public:
    using StoreProvider = QHDocListLoader::StoreProvider;
    // Trashes the notes and shows the report's failures on the window.
    using Trasher = std::function<QHNoteWriteReport(const QList<QUuid> &noteIDs, QWidget *window)>;
    using Completion = QHDocListLoader::Completion;

    // The store of the active collection unless another provider is given.
    explicit QHDocListViewController(QWidget *parent = nullptr, StoreProvider storeProvider = {});
    ~QHDocListViewController() override;

    void setDelegate(QHDocListSelectionDelegate *delegate) { m_delegate = delegate; }
    void setTrasher(Trasher trasher) { m_trasher = std::move(trasher); }
    // The trasher of lists made afterwards; the application registers the note commands'. Without
    // one, trashing from the list changes nothing.
    static void setDefaultTrasher(Trasher trasher);
    // Whether the active collection may be written; the collection store's answer by default.
    void setWritableCheck(std::function<bool()> check) { m_writable = std::move(check); }

    QHDocListView *tableView() const { return m_view; }
    QHDocListModel *model() const { return m_model; }
    QHDocListLoader *loader() const { return m_loader; }
    QHFilterBar *filterBar() const { return m_filterBar; }
    QHDocListCommands *commands() const { return m_commands; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    bool isSpinnerRunning() const;

    const QHDocListFilter &currentFilter() const { return m_loader->params().filter; }
    QHDocSortOrder currentSort() const { return m_loader->params().sort; }
    QString searchQuery() const { return m_loader->params().searchQuery; }

    // Loads of the current filter, order and search text (Part of every change of rows).
    void reload(bool changeDriven = false, Completion completion = {});
    void scheduleChangeDrivenReload() { m_loader->scheduleChangeDrivenReload(); }
    // Another filter: the search text is emptied and the list reloads, even for the same filter.
    void setFilter(const QHDocListFilter &filter, Completion completion = {});
    // The order is stored for the next launch too.
    void setSortOrder(QHDocSortOrder order);

    QList<QUuid> displayedNoteIDs() const;
    // The selected notes in row order.
    QList<QUuid> targetNoteIDs() const;
    // Selects the note's row without opening it; before the first load the note is remembered.
    void selectNote(const QUuid &id);
    // Selects the note's row, or clears the selection when it is not listed.
    void selectNoteOrDeselect(const QUuid &id, bool scroll);
    // The next applied rows select and open the first row (or show the empty editor).
    void requestAutoSelectFirst();
    // The note the editor has just opened: its row is selected, and a first row that the next
    // applied rows were to open gives way to it, so that a list still loading never replaces it.
    void selectOpenedNote(const QUuid &id);

    std::optional<QUuid> activeNoteID() const { return m_activeNoteID; }
    // The note open in the editor; its row carries the active mark.
    void setActiveNoteID(const std::optional<QUuid> &id);
    void refreshActiveNoteMarks();
    bool noteIsLoading() const { return m_noteIsLoading; }
    // While the main window opens a note, keys and clicks in the list do nothing.
    void setNoteIsLoading(bool loading);

    // Trashes one note and moves the selection sensibly.
    void trashNotes(const QUuid &id);
    // Trashes the selected notes.
    void trashTargetNotes();
    // After rows were removed: selects the neighbour at the index and opens its note.
    void selectRow(qsizetype afterRemovalAt);

    // A collection switch begins: the list empties and says "Loading notes…".
    void prepareForCollectionSwitch();
    // It ended: the store being left is forgotten, and the list loads when nothing asked yet.
    void finishCollectionSwitch();
    bool hasCompletedInitialLoad() const { return m_hasCompletedInitialLoad; }

    // The row rectangle of a visible note in this widget's coordinates; none otherwise.
    std::optional<QRect> visibleRowRect(const QUuid &id) const;

    // The search field's behaviour: the text typed, and Return.
    void searchTextChanged(const QString &text);
    void searchCommitted(const QString &text);
    bool isSearchPending() const { return m_searchTimer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void beforeRowsApplied();
    void afterRowsApplied(qsizetype rows);
    void selectionChanged();
    void selectRows(const QList<qsizetype> &rows, bool scroll, bool report);
    void noteWasRenamed(const QVariantMap &userInfo);
    void scheduleDetailsLoad();
    void loadVisibleDetails();
    void updateDetailRanges();
    std::pair<qsizetype, qsizetype> visibleRows() const;
    std::shared_ptr<QHNote> fetchNote(const QUuid &id) const;
    bool handleKey(QKeyEvent *event);
    void placeOverlay();
    void trace(const QString &step, const QString &detail) const;
    void applyTheme();

    StoreProvider m_storeProvider;
    QHDocListSelectionDelegate *m_delegate = nullptr;
    Trasher m_trasher;
    std::function<bool()> m_writable;

    QHFilterBar *m_filterBar = nullptr;
    QHDocListCommands *m_commands = nullptr;
    QHDocListView *m_view = nullptr;
    QHDocListModel *m_model = nullptr;
    QHDocListLoader *m_loader = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QProgressBar *m_spinner = nullptr;
    QTimer m_searchTimer;
    QString m_pendingSearch;

    std::optional<QUuid> m_activeNoteID;
    bool m_noteIsLoading = false;
    bool m_suppressSelectionDelegate = false;
    bool m_pendingAutoSelectFirst = false;
    std::optional<QUuid> m_pendingSelectNoteID;
    bool m_hasCompletedInitialLoad = false;

    // Kept from before an applied list to after it.
    QList<QUuid> m_rememberedSelection;
    QList<QUuid> m_idsBeforeApply;
    std::optional<std::pair<QUuid, int>> m_scrollAnchor;

    QSet<QUuid> m_detailsRequested;
    bool m_detailsLoadScheduled = false;
};
