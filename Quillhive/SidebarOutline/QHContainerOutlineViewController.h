#pragma once
// The sidebar: the active collection's header, the outline of library rows, saved queries,
// database views, whiteboards, tags and external folders with their counts, and the bottom bar
// with the calendar toggle and the update pill. It rebuilds its lists from the stores, keeps the
// outline when only counts changed, recounts in the background after changes settle, and tells
// its delegate (the main window) which row the user chose. Main thread only.

#include "QHCore/Queries/QHSavedQuery.h"
#include "QHCore/Queries/QHSidebarNoteCounts.h"
#include "Quillhive/SidebarOutline/QHCalendarViewController.h"
#include "Quillhive/Sidebar/QHQueryBuilderPopover.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/SidebarOutline/SidebarItem.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

class QHContainerOutlineViewController;
class QHWhiteboardWatcher;
class QHModelStore;
class QHTag;
class QPushButton;
class QTimer;
class QToolButton;

// Told about the user's choices in the sidebar; the main window implements it.
class QHContainerSelectionDelegate {
public:
    virtual ~QHContainerSelectionDelegate() = default;
    virtual void containerDidSelect(const QHDocListFilter &filter) = 0;
    // relativePath is empty for the folder itself.
    virtual void containerDidSelectExternalFolder(const QUuid &id, const QString &relativePath, const QString &name)
        = 0;
    virtual void focusNoteList() = 0;
    virtual void containerDidSelectTasks() = 0;
    // "Bind Manuscript…" of a tag row: whether the window can show the sheet, and showing it
    // with the tag chosen.
    virtual bool canBindManuscript() { return false; }
    virtual void bindManuscript(const QString &tagPath) { Q_UNUSED(tagPath); }
};

// Runs a piece of work once after a delay; a new schedule replaces the pending one. The sidebar's
// debounce goes through it so that tests can drive time.
class QHSidebarTimer {
public:
    virtual ~QHSidebarTimer() = default;
    virtual void schedule(int milliseconds, std::function<void()> work) = 0;
    virtual void cancel() = 0;
};

// The outline's rows as a tree model; children are asked of the controller when first needed.
class QHSidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { ItemRole = Qt::UserRole + 1, CountRole };

    explicit QHSidebarModel(QHContainerOutlineViewController &controller, QObject *parent = nullptr);
    ~QHSidebarModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // None for the root or an index of another model.
    std::optional<SidebarItem> item(const QModelIndex &index) const;
    // Drops every row; the view asks again.
    void reload();
    // Only the count role of the rows made so far changes.
    void countsChanged();
    // The row of that item changes in every role.
    void rowChanged(const QModelIndex &index);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    void load(Node *node) const;

    QHContainerOutlineViewController &m_controller;
    std::unique_ptr<Node> m_root;
};

// The sidebar's tree view: a click that activates the window also activates the row, Return
// activates the selected row and the right arrow hands focus to the note list.
class QHContainerOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit QHContainerOutlineView(QWidget *parent = nullptr);
    QPointer<QHContainerOutlineViewController> containerVC;

    // The rows as shown, from the top: rows inside closed groups are not among them.
    QList<QModelIndex> visibleRows() const;
    // The rectangle of a group row's add button, in viewport coordinates.
    QRect addButtonRect(const QModelIndex &index) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::optional<SidebarItem> itemAt(const QPoint &position) const;
};

// What a row shows.
struct QHSidebarCellContent {
    QString symbol;
    // A tag's or a query's drawn icon; a symbol otherwise.
    bool drawnIcon = false;
    std::optional<QColor> tint;
    QString title;
    bool mediumWeight = false;
    bool externalFont = false;
    QColor titleColor;
    QColor iconTint;
    // Empty when the count is hidden.
    QString countText;
    QColor countColor;
    // The group rows' add button, by its tool tip; empty for none.
    QString addButtonTitle;
};

class QHContainerOutlineViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHContainerOutlineViewController(QWidget *parent = nullptr);
    ~QHContainerOutlineViewController() override;

    // Not owned; the main window, which outlives the sidebar or clears it.
    QHContainerSelectionDelegate *delegate = nullptr;

    // Before the first reload, for tests: the sources, the debounce timer and the recount's work.
    void setSources(std::shared_ptr<QHSidebarSources> sources);
    void setDebounceTimer(std::unique_ptr<QHSidebarTimer> timer);
    using CountWork = std::function<QHSidebarNoteCounts(const std::shared_ptr<QHModelStore> &)>;
    void setCountWork(CountWork work) { m_countWork = std::move(work); }

    // Set-up: observers, theme, the first (full) reload, sections open, All Notes selected.
    void viewDidLoad();

    // Rebuilds the lists from the stores (counts computed here when none are given), then either
    // refreshes the count labels or, when the outline's shape changed, reloads it keeping open
    // rows, groups and the selection.
    void reloadSidebar(const std::optional<QHSidebarNoteCounts> &counts = std::nullopt);
    QList<SidebarItem> sectionItems() const;
    std::optional<QHDocListFilter> filter(const SidebarItem &item) const;
    void restoreSelection();

    // A store announced a change: one recount 0.2 s after the last of a burst.
    void dataDidChange();
    void importDidFinish();
    void startRecount();
    void finishRecount(const QHSidebarNoteCounts &counts, int generation);
    void collectionDidSwitch();
    void taskListsDidChange();
    void themeDidChange();
    void updateAvailabilityChanged();
    void applyTheme();
    void refreshCollectionHeader();
    // Lists the active collection's boards on a worker thread and applies the list when no newer
    // refresh began meanwhile; the first refresh of a collection starts watching its board files.
    void refreshWhiteboards();
    void startWhiteboardMonitor(const QString &folder);
    void applyWhiteboardListing(const QList<QHSidebarWhiteboardFile> &files, int generation);

    // The outline's data source.
    QList<SidebarItem> children(const std::optional<SidebarItem> &parent);
    bool isItemExpandable(const SidebarItem &item);
    bool shouldSelectItem(const SidebarItem &item) const;
    QList<SidebarItem> externalChildren(const SidebarItem &item);
    QHSidebarCellContent cellContent(const SidebarItem &item) const;

    void outlineViewSelectionDidChange();
    // A click on the row; onDisclosure when it hit the row's open-and-close arrow.
    void outlineViewClicked(const QModelIndex &index, bool onDisclosure);
    void activate(const SidebarItem &item, bool toggleFolders);
    void activateSelectedRow();
    void toggleExpansion(const SidebarItem &item);
    void restoreSelectionAfterGroupClick(const SidebarItem &item);
    void itemDidExpand(const SidebarItem &item);
    void itemDidCollapse(const SidebarItem &item);
    // A group row's add button was clicked.
    void addButtonClicked(const SidebarItem &item, const QRect &buttonRect);

    // Selection services for the main window, the note list and the gallery.
    void selectAllNotes();
    void focusOutline();
    void selectItem(const QHDocListFilter &filter);
    void selectTasksRow();
    bool isExternalSelection() const;
    void presentQueryBuilder(const QRect &rect, QWidget *view, Qt::Edge edge);
    void presentNewQueryBuilder();
    void revealSavedQuery(const QUuid &id);
    std::optional<int> rowForSavedQueryID(const QUuid &id) const;

    void toggleCalendar();
    void updatePillClicked();

    // The first shown row holding the item, as an index, and its place among the shown rows.
    QModelIndex indexOf(const SidebarItem &item) const;
    std::optional<int> row(const SidebarItem &item) const;
    std::optional<SidebarItem> selectedItem() const;
    bool isExpanded(const SidebarItem &item) const;
    bool isOutlineFocused() const;

    QHContainerOutlineView *outlineView() const { return m_outlineView; }
    QHSidebarModel *model() const { return m_model; }
    QToolButton *collectionHeaderButton() const { return m_collectionHeaderButton; }
    QWidget *bottomBar() const { return m_bottomBar; }
    QToolButton *calendarToggleButton() const { return m_calendarToggleButton; }
    QPushButton *updatePill() const { return m_updatePill; }
    QWidget *calendarContainer() const { return m_calendarContainer; }
    QHCalendarViewController *calendarVC() const { return m_calendarVC; }
    QHQueryBuilderPopover *queryPopover() const { return m_queryPopover; }
    // The symbol beside the collection's name: "cloud", "externaldrive" or "internaldrive".
    QString collectionHeaderSymbol() const { return m_headerSymbol; }
    bool isLightAppearance() const { return m_lightAppearance; }

    // The lists and state the outline is built from.
    std::optional<SidebarItem> savedSelectedItem;
    bool suppressSelectionDelegate = false;
    bool showExternalFilesSection = false;
    QList<SidebarItem> externalRootItems;
    QHash<QString, QList<SidebarItem>> externalChildCache;
    QList<SidebarItem> libraryItems;
    QList<SidebarItem> savedQueryItems;
    QHash<QUuid, QHSavedQuery> savedQueryCache;
    QList<SidebarItem> databaseViewItems;
    QList<SidebarItem> whiteboardItems;
    // Watches the collection folder for board files, from the first refresh until a switch.
    std::unique_ptr<QHWhiteboardWatcher> whiteboardMonitor;
    // Counts the refreshes; a listing carries the value current when it started.
    int whiteboardListGeneration = 0;
    bool samplesShown = false;
    QList<SidebarItem> sampleItems;
    bool samplesClosedByPerson = false;
    QList<std::shared_ptr<TagTreeNode>> tagRoots;
    QHash<QString, QList<std::shared_ptr<TagTreeNode>>> tagChildrenByPath;
    QHash<SidebarItem, int> noteCounts;
    QHash<QString, std::shared_ptr<QHTag>> tagRecordsByText;
    QSet<QString> structureFingerprint;
    bool didSeedSectionExpansion = false;
    bool recountDeferredByImport = false;
    bool recountRunning = false;
    bool recountPending = false;
    int recountGeneration = 0;
    bool lastKnownEmphasized = false;

    // How many recounts were started; for tests.
    int recountsStarted() const { return m_recountsStarted; }
    // How many full reloads of the outline happened; for tests.
    int fullReloads() const { return m_fullReloads; }

signals:
    // Every choice the delegate hears of, also without a delegate.
    void didSelectFilter(const QHDocListFilter &filter);
    void didSelectExternalFolder(const QUuid &id, const QString &relativePath, const QString &name);
    void didSelectTasks();

protected:
    // The first showing loads the sidebar (viewDidLoad), unless it was loaded before.
    void showEvent(QShowEvent *event) override;

private:
    void loadView();
    void buildExternalRootItems();
    void buildTagTree(const QHash<QString, int> &tagNodes);
    void recordTagCounts(const std::shared_ptr<TagTreeNode> &node);
    QSet<QString> expandedTagPaths() const;
    void restoreTagExpansion(const QList<std::shared_ptr<TagTreeNode>> &nodes, const QSet<QString> &expandedPaths);
    void expand(const SidebarItem &item);
    void selectOnly(const QModelIndex &index, bool scroll);
    void tellSelect(const QHDocListFilter &filter);
    void tellTasks();
    bool queriesFolderReadable() const;
    void observe();

    std::shared_ptr<QHSidebarSources> m_sources;
    std::unique_ptr<QHSidebarTimer> m_debounce;
    CountWork m_countWork;
    QHSidebarModel *m_model = nullptr;
    QHContainerOutlineView *m_outlineView = nullptr;
    QToolButton *m_collectionHeaderButton = nullptr;
    QWidget *m_bottomBar = nullptr;
    QToolButton *m_calendarToggleButton = nullptr;
    QPushButton *m_updatePill = nullptr;
    QWidget *m_calendarContainer = nullptr;
    QPointer<QHCalendarViewController> m_calendarVC;
    QPointer<QHQueryBuilderPopover> m_queryPopover;
    QString m_headerSymbol;
    bool m_lightAppearance = true;
    bool m_loaded = false;
    bool m_reloading = false;
    int m_recountsStarted = 0;
    int m_fullReloads = 0;
};

Q_DECLARE_METATYPE(SidebarItem)
