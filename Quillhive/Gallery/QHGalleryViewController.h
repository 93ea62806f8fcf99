#pragma once
// The gallery: the notes of the sidebar's entry as cards in the middle pane of the main window,
// in the note list's order, narrowed by its own filter bar, in one of six card sizes. It fetches
// its rows on the thread pool, applies a result only while it still answers the current filter,
// order, search and collection, spaces refreshes that follow index changes, and hands the card the
// user picks to its selection delegate (the main window), never opening a note itself. Its menu
// offers the note commands for the cards under the pointer or the selected ones. Main thread only.

#include "QHCore/NoteFiles/QHManualSortDrop.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Gallery/QHGalleryCollectionView.h"
#include "Quillhive/Gallery/QHGalleryFetch.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QHFilterBar;
class QHGallerySnapshotRenderer;
class QHModelStore;
class QHPopover;
class QLabel;
class QMenu;
class QToolButton;
struct QHSavedSearch;

class QHGalleryViewController : public QHNoteGalleryPane, public QHGalleryCollectionHost {
    Q_OBJECT

public:
    using StoreProvider = std::function<std::shared_ptr<QHModelStore>()>;
    // Milliseconds of a monotonic clock; tests turn it by hand.
    using Clock = std::function<qint64()>;

    static constexpr int selectionHandOffMS = 180;
    static constexpr int searchDebounceMS = 250;
    static inline const QString filterPlaceholder
        = QStringLiteral("Filter…  tag:  has:tasks  is:favourite  is:overdue");

    // Without a provider the cards come from the active collection's index.
    explicit QHGalleryViewController(QWidget *parent = nullptr, StoreProvider storeProvider = {});
    ~QHGalleryViewController() override;

    // ---- What the main window calls ----
    std::optional<QRect> cardFrame(const QUuid &noteID, QWidget *in) const override;
    void selectNote(const QUuid &noteID, bool scroll = true) override;
    void setSelectionDelegate(QHGallerySelectionDelegate *delegate) override { m_selectionDelegate = delegate; }
    QHGallerySelectionDelegate *selectionDelegate() const { return m_selectionDelegate; }
    void setFilter(const QHDocListFilter &filter) override;
    void setSort(QHDocSortOrder order) override;
    void setPendingAutoSelectFirst(bool pending) override { m_pendingAutoSelectFirst = pending; }
    bool pendingAutoSelectFirst() const { return m_pendingAutoSelectFirst; }

    // ---- State ----
    const QHDocListFilter &currentFilter() const { return m_currentFilter; }
    QHDocSortOrder currentSort() const { return m_currentSort; }
    GalleryGrouping currentGrouping() const { return m_currentGrouping; }
    const QString &searchQuery() const { return m_searchQuery; }
    std::optional<QUuid> selectedNoteID() const { return m_selectedNoteID; }
    const QHash<QUuid, GalleryNoteData> &noteCache() const { return m_noteCache; }
    QList<QUuid> cardIDs() const { return m_collectionView->galleryModel()->ids(); }
    QHGalleryCollectionView *collectionView() const { return m_collectionView; }
    QHFilterBar *filterBar() const { return m_filterBar; }
    QToolButton *sizeMenuButton() const { return m_sizeMenuButton; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QHGallerySnapshotRenderer *snapshotRenderer() const { return m_snapshotRenderer; }
    qint64 refreshGeneration() const { return m_refreshGeneration; }
    int appliedCount() const { return m_appliedCount; }

    // ---- Refresh ----
    QHGalleryFetchParams makeFetchParams() const;
    // Fetches the cards again at once.
    void refresh();
    // After a change of the index: coalesced, at least max(3 × the last cost, 1 s) after the last
    // one and 0.5 s from now, held back while an import runs.
    void scheduleChangeDrivenRefresh();
    // The wait before a change-driven refresh, in seconds.
    static double changeDrivenDelay(double lastCost, double sinceLast);
    bool isChangeDrivenRefreshScheduled() const { return m_refreshCoalesce.isActive(); }
    int changeDrivenRefreshDelayMS() const { return m_refreshCoalesce.isActive() ? m_refreshCoalesce.interval() : -1; }
    bool refreshDeferredByImport() const { return m_refreshDeferredByImport; }
    double lastRefreshCost() const { return m_lastRefreshCost; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Renders card pictures for the visible cards (on by default).
    void setRendersSnapshots(bool renders) { m_rendersSnapshots = renders; }

    // ---- Search ----
    void scheduleSearch(const QString &text);
    void applySearchQuery(const QString &text);
    void searchModeChanged();
    void validateSearchPattern();
    bool isSearchDebouncing() const { return m_searchDebounce.isActive(); }
    void showSavedSearchLibrary();
    void applySavedSearch(const QHSavedSearch &search);

    // ---- Card size ----
    void showCardSizeMenu();
    // Stores and applies the size; the stored size changes nothing.
    void selectCardSize(int index);
    QMenu *makeCardSizeMenu();

    // ---- Selection ----
    bool isSelectionHandOffPending() const { return m_pendingSelection.isActive(); }

    // ---- Drops ----
    // Whether a drop of this data is taken: only a drag of this program, of note data, over a tag
    // shown in manual order.
    bool canDrop(const QMimeData *data, bool fromThisProcess) const;
    // Where a drop at the point goes: before `row`, placed against the anchor card on its side.
    struct DropTarget {
        int row = 0;
        std::optional<int> anchor;
        bool after = false;
    };
    DropTarget dropTarget(const QPoint &viewportPoint) const;
    // The placement a drop before the row makes; none when it is not taken.
    std::optional<QHManualSortDrop::Placement> dropPlacement(const QByteArray &data, int row) const;

    // ---- The context menu ----
    QList<QUuid> menuTargetNoteIDs() const;
    // Fills the menu for the current targets (emptied first).
    void fillContextMenu(QMenu *menu);
    QMenu *contextMenu() const { return m_contextMenu; }
    // The card after the removed ones, else the one before; none when nothing is left.
    std::optional<QUuid> nextNoteID(const QList<QUuid> &removed) const;
    void selectAfterRemoval(const std::optional<QUuid> &next);
    // The known roles the notes carry ("chapter", "part", ..., lower-cased).
    QSet<QString> manuscriptRoles(const QList<QUuid> &noteIDs) const;
    // The role (none or empty removes it) in each note's front matter and index row; notes whose
    // file could not change keep their old role in the index too.
    static QHNoteWriteReport setManuscriptRole(const std::optional<QString> &role, const QList<QUuid> &noteIDs);

    // ---- The collection view's host ----
    const GalleryNoteData *cardData(const QUuid &noteID) const override;
    QImage cardImage(const QUuid &noteID) const override;
    double cardScale() const override;
    double cardHeight(const QUuid &noteID, double columnWidth) const override;
    void selectionMadeByUser(const QList<int> &rows, bool arrowKeys, Qt::KeyboardModifiers modifiers) override;
    void openSelectedNote() override;
    void openNote(int row) override;
    void leaveLeft() override;
    void leaveRight() override;
    void dragStarted() override;
    void dragEnded() override;
    std::optional<QByteArray> dragData(int row) const override;
    bool validateDrop(const QMimeData *data, bool fromThisProcess, const QPoint &viewportPoint) override;
    bool acceptDrop(const QMimeData *data, bool fromThisProcess, const QPoint &viewportPoint) override;
    void dropLeft() override;
    void visibleAreaChanged() override;
    void showContextMenu(const QPoint &viewportPoint, std::optional<int> clickedRow) override;

    void renderVisibleSnapshots();
    void syncSnapshotWidth();

signals:
    // A fetch result was applied (the cards now shown).
    void rowsApplied(qsizetype count);

private:
    void buildViews();
    void applyTheme();
    void observeNotifications();
    void applyRows(const QList<QHGalleryRow> &rows, const QHash<QString, QHGalleryTagIcon> &tagIcons);
    void applyCardScale();
    void handOff(const QUuid &noteID);
    std::shared_ptr<QHModelStore> currentStore() const;
    qint64 now() const;
    bool noteFlag(const QUuid &noteID, const std::function<bool(const class QHNote &)> &flag) const;
    void showReport(const QHNoteWriteReport &report);
    void runMenuCommand(const QString &action, const QVariant &represented);
    void moveToTrash(const QList<QUuid> &targets);
    void archive(const QList<QUuid> &targets, bool on);
    void confirmPermanentDelete(const QList<QUuid> &targets);
    void confirmEmptyTrash();
    // The editor lets go of the note it shows when the command succeeded for it.
    void releaseEditorIfShowingAnyOf(const QList<QUuid> &succeeded);

    StoreProvider m_storeProvider;
    Clock m_clock;
    QHGallerySelectionDelegate *m_selectionDelegate = nullptr;
    QString m_searchQuery;
    bool m_pendingAutoSelectFirst = false;
    QTimer m_searchDebounce;
    QString m_debouncedText;
    QPointer<QHPopover> m_currentLibraryPopover;
    std::optional<QUuid> m_selectedNoteID;
    qint64 m_refreshGeneration = 0;
    QTimer m_refreshCoalesce;
    QTimer m_pendingSelection;
    std::optional<QUuid> m_pendingSelectionID;
    QHDocListFilter m_currentFilter = QHDocListFilter::allNotes();
    QHDocSortOrder m_currentSort;
    GalleryGrouping m_currentGrouping = GalleryGrouping::none;
    QHash<QUuid, GalleryNoteData> m_noteCache;
    QWidget *m_toolbarBar = nullptr;
    QHFilterBar *m_filterBar = nullptr;
    QToolButton *m_sizeMenuButton = nullptr;
    QHGalleryCollectionView *m_collectionView = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QMenu *m_contextMenu = nullptr;
    QHGallerySnapshotRenderer *m_snapshotRenderer = nullptr;
    std::optional<qint64> m_lastChangeDrivenRefresh;
    double m_lastRefreshCost = 0;
    bool m_refreshDeferredByImport = false;
    double m_lastClipWidth = 0;
    double m_lastRenderedColumnWidth = 0;
    bool m_rendersSnapshots = true;
    int m_appliedCount = 0;
    QElapsedTimer m_monotonic;
};
