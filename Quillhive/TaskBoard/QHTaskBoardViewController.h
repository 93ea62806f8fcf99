#pragma once
// Everything the task board knows and shows: the grouping, the sort, the filters, the columns and
// their card views. A refresh reads every task off the main thread through the task lists'
// reader, filters them there and hands plain cards back; only the newest refresh is shown. The
// views follow the columns with as little work as possible: card views are kept by task and
// reused while their signature holds, only changed columns are rebuilt, a column shows 200 cards,
// and many new cards are made in chunks over several turns of the event loop. Live task changes
// patch a card in place. Main thread only.

#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "Quillhive/TaskBoard/BoardColumn.h"
#include "Quillhive/TaskBoard/QHBoardFilterPopover.h"
#include "Quillhive/TaskBoard/TaskBoardFilters.h"
#include "Quillhive/TaskBoard/TaskBoardOrder.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QHModelStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TaskBoardColumnView;
class TaskCardView;

class QHTaskBoardViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardsPerChunk = 40;
    // More new card views than this are made in chunks.
    static constexpr int chunkingAbove = 60;
    static constexpr int columnSpacing = 12;
    static constexpr int cardSpacing = 6;
    static constexpr int headerHeight = 26;
    static constexpr double refreshDelaySeconds = 0.5;
    // A fetch that failed (a store busy with a rebuild) keeps the board and tries again this much later.
    static constexpr double failedFetchRetrySeconds = 2;

    struct Services {
        // The active collection's store; none while there is none.
        std::function<std::shared_ptr<QHModelStore>()> store;
        // Every task of the store; runs on the pool and throws QHModelError when the store cannot
        // be read.
        std::function<QList<QHTaskListItem>(const QHModelStore &store)> fetch;
        std::function<QDateTime()> now;
        // The project names the project filter offers; read off the main thread.
        std::function<QStringList()> knownProjects;

        // The active index store, the task lists' reader, the clock and the registered project list.
        static Services standard();
    };

    explicit QHTaskBoardViewController(QWidget *parent = nullptr);
    explicit QHTaskBoardViewController(Services services, QWidget *parent = nullptr);
    ~QHTaskBoardViewController() override;

    // ---- Hooks for a view that hosts the board; the board window sets none ----
    // Restricts the board to these tasks.
    std::optional<QSet<QUuid>> taskScope;
    // Opens a card instead of the board.
    std::function<void(const TaskCard &)> openCardHandler;
    // Told when the selected cards change.
    std::function<void(const QSet<QUuid> &)> onSelectionChange;

    const QSet<QUuid> &selectedTaskIDs() const { return m_selectedTaskIDs; }
    void setSelectedTaskIDs(const QSet<QUuid> &ids);

    // ---- State ----
    TaskBoardGrouping grouping() const { return m_grouping; }
    TaskBoardSort sorting() const { return m_sorting; }
    const TaskBoardFilters &filters() const { return m_filters; }
    const QList<BoardColumn> &columns() const { return m_columns; }
    const QList<TaskCard> &currentFilteredCards() const { return m_currentFilteredCards; }
    const QStringList &allContexts() const { return m_allContexts; }
    const QStringList &allTagPaths() const { return m_allTagPaths; }
    const QSet<QUuid> &knownTaskIDs() const { return m_knownTaskIDs; }

    // ---- Operations ----
    // Reads the cards again; returns at once.
    void refresh();
    // One refresh half a second after the last of a burst of calls.
    void scheduleRefresh();
    // The grouping control chose the grouping at this position; other positions do nothing.
    void groupingChanged(int position);
    // The sort menu chose the item with this tag; tags that name no sort do nothing.
    void sortChanged(int tag);
    void toggleStatusFilter(const QString &identifier);
    void toggleProjectFilter(const QString &project);
    void toggleContextFilter(const QString &context);
    void clearStatusFilter();
    void clearProjectFilter();
    void clearContextFilter();
    void setFilterText(const QString &text);
    // The tag box's text becomes the tag filter.
    void applyTagFilterFromBox();
    void showStatusMenu();
    void showProjectMenu();
    void showContextMenu();
    // A task line changed elsewhere: its card is patched at once, the columns follow shortly.
    void consumeLiveChange(const QHTaskLiveChange &change);

    // ---- The views ----
    // Brings the views in line with the columns, rebuilding only what changed.
    void updateColumns();
    // Rebuilds every column; discarding also forgets every cached card view.
    void rebuildColumns(bool discardingCardViews);
    bool isChunkedBuildInProgress() const { return m_chunkedBuildInProgress; }
    quint64 buildGeneration() const { return m_buildGeneration; }
    // How many cards each turn of the last build put in place: the chunks, or one update.
    const QList<int> &buildSteps() const { return m_buildSteps; }
    QList<TaskCardView *> cardViews(int column) const;
    // The footer under a column's cards: "No tasks", the overflow, or empty.
    QString footerText(int column) const;
    QString headerTitle(int column) const;
    QString summaryText() const;
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *headerStrip() const { return m_headerStrip; }
    QPushButton *statusButton() const { return m_statusButton; }
    QPushButton *projectButton() const { return m_projectButton; }
    QPushButton *contextButton() const { return m_contextButton; }
    QComboBox *sortBox() const { return m_sortBox; }
    QComboBox *tagBox() const { return m_tagBox; }
    QLineEdit *filterField() const { return m_filterField; }
    QButtonGroup *groupingButtons() const { return m_groupingButtons; }
    QWidget *statusCaption() const { return m_statusCaption; }
    bool isLoadingShown() const;
    QHBoardFilterPopover &statusPopover() { return m_statusPopover; }
    QHBoardFilterPopover &projectPopover() { return m_projectPopover; }
    QHBoardFilterPopover &contextPopover() { return m_contextPopover; }

    // "+ 1,234 more — use the filters above to narrow the board", the number in the user's locale.
    static QString overflowText(qsizetype hidden);

signals:
    // A refresh's cards were taken in.
    void refreshApplied();
    // Every card view of the columns is in place.
    void buildFinished();
    // The columns show a task changed elsewhere.
    void liveChangeShown();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Fetched;
    void build();
    void applyTheme();
    void applyRefresh(Fetched fetched);
    void rebuildSortMenu();
    void updateStatusCaption();
    void updateStatusButtonTitle();
    void updateProjectButtonTitle();
    void updateContextButtonTitle();
    void updateContexts(const QHash<QString, int> &counts);
    void reloadTagPaths(const QList<TaskBoardTag> &tags);
    void updateTagIcon();
    void clampScrollPosition();
    void boardScrolled(int x);
    void observe();
    void stopObserving();

    void addColumnFooter(int column, bool isEmpty, qsizetype overflow);
    void startChunkedBuild(const QList<int> &columnIndexes, quint64 generation);
    void buildChunk(std::shared_ptr<const QList<BoardColumn>> columns,
        std::shared_ptr<const QList<std::pair<int, int>>> order, QList<int> columnIndexes, qsizetype start,
        quint64 generation);
    void finishBuild(const QList<BoardColumn> &columns, const QList<int> &columnIndexes);
    TaskCardView *cardView(const TaskCard &card);
    void rebuildHeaderStrip();
    void updateHeaderTitles();
    QString headerText(const BoardColumn &column) const;
    // Takes a card view out of its column and deletes it soon.
    void dropCardView(TaskCardView *view);

    Services m_services;
    TaskBoardGrouping m_grouping = TaskBoardGrouping::byStatus;
    TaskBoardSort m_sorting = TaskBoardSort::byDueDate;
    TaskBoardFilters m_filters;
    QList<BoardColumn> m_columns;
    QList<TaskCard> m_currentFilteredCards;
    QSet<QUuid> m_knownTaskIDs;
    QStringList m_allContexts;
    QStringList m_allTagPaths;
    QList<TaskBoardTag> m_tags;
    QStringList m_knownProjects;
    QSet<QUuid> m_selectedTaskIDs;

    quint64 m_refreshGeneration = 0;
    // Raised by every refresh taken in and every live change: only the newest columns are shown.
    quint64 m_columnsGeneration = 0;
    bool m_pendingScrollToTopAfterRefresh = false;
    QTimer m_refreshTimer;
    QTimer m_retryTimer;

    // The views of the columns.
    QList<TaskBoardColumnView *> m_columnWidgets;
    QStringList m_currentColumnKeys;
    QList<qsizetype> m_renderedOverflow;
    QHash<QUuid, TaskCardView *> m_cardViewsByID;
    QHash<QUuid, size_t> m_cardSignatures;
    quint64 m_buildGeneration = 0;
    bool m_chunkedBuildInProgress = false;
    bool m_pendingColumnsUpdateAfterBuild = false;
    QList<int> m_buildSteps;
    QList<QLabel *> m_headerLabels;

    QList<QMetaObject::Connection> m_observers;
    QHBoardFilterPopover m_statusPopover;
    QHBoardFilterPopover m_projectPopover;
    QHBoardFilterPopover m_contextPopover;

    QButtonGroup *m_groupingButtons = nullptr;
    QComboBox *m_sortBox = nullptr;
    QPushButton *m_statusButton = nullptr;
    QWidget *m_statusCaption = nullptr;
    QPushButton *m_projectButton = nullptr;
    QPushButton *m_contextButton = nullptr;
    QLabel *m_tagIcon = nullptr;
    QComboBox *m_tagBox = nullptr;
    QLineEdit *m_filterField = nullptr;
    QToolButton *m_calendarButton = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_headerStrip = nullptr;
    QWidget *m_headerRow = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_columnsRow = nullptr;
    QWidget *m_loading = nullptr;
    // Holds, hidden, the columns a rebuild put aside with the card views they still hold.
    QWidget *m_parked = nullptr;
};
