#pragma once
// Everything the task board knows and shows: the grouping, the sort, the filters, the columns and
// their card views. A refresh reads every task off the main thread through the task lists'
// reader, filters them there and hands plain cards back; only the newest refresh is shown. The
// views follow the columns with as little work as possible: card views are kept by task and
// reused while their signature holds, only changed columns are rebuilt, a column shows 200 cards,
// and many new cards are made in chunks over several turns of the event loop. Live task changes
// patch a card in place. Main thread only.

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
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
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QHModelStore;
class QHPopover;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QHTaskCalendarView;
class QVariantAnimation;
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

    // ---- Selection and opening ----
    // A card's click: Ctrl adds or removes it, Shift adds the shown cards from the last clicked
    // one to it (across columns), a plain click makes it the only selected card.
    void handleCardClick(const QUuid &taskID, Qt::KeyboardModifiers modifiers);
    // The task ids of the cards that have views, column by column, top to bottom.
    QList<QUuid> visibleCardOrder() const;
    const std::optional<QUuid> &lastClickedTaskID() const { return m_lastClickedTaskID; }
    // The host's handler when one is set, else the main window opens the note at the task.
    void openCard(const TaskCard &card);
    void openCard(const QUuid &taskID);
    // Brings the main window forward and asks it to open the note at the task once it is active
    // (or after waitForMainWindowSeconds in any case). Nothing without a main window.
    static void openNoteAtTask(const QUuid &noteID, const QUuid &taskID, qint64 paragraphIndex,
        QWidget *sourceWindow, bool marksBoardOrigin);
    static void postOpenNoteRequest(const QUuid &noteID, const QUuid &taskID, qint64 paragraphIndex);
    static constexpr int waitForMainWindowSeconds = 3;
    // The card's context menu; the caller shows it.
    QMenu *cardMenu(TaskCardView *view);
    // What a drag of the selected cards carries: their task ids as the task-card type.
    QMimeData *selectionDragData() const;

    // ---- Changing tasks ----
    // The first card with the task id, and where it is.
    std::optional<TaskCard> card(const QUuid &taskID) const;
    std::optional<std::pair<int, int>> columnPosition(const QUuid &taskID) const;
    // A card's status circle: the next status, moved to its column or kept in place.
    void statusCircleClicked(const QUuid &taskID);
    // The cards that change move at once; their notes follow, the open editors first.
    void handleDrop(const QList<QUuid> &taskIDs, qint64 targetStatusRaw);
    void changeCardStatusInPlace(const TaskCard &card, int column, int index, qint64 status);
    void handlePriorityDrop(const QList<QUuid> &taskIDs, qint64 priority);
    // Open cards only; "Later" asks for the day.
    void handleWeekDrop(const QList<QUuid> &taskIDs, const QHWeekTarget &target, QWidget *anchor);
    // None removes the scheduled day. A day after a card's due day is refused for that card.
    void scheduleCards(const QList<TaskCard> &cards, const std::optional<QDate> &day);
    // The "Plan for" popover, from a week ahead up to the earliest due day of the cards; when that
    // comes first, the cards are scheduled a week ahead at once.
    void presentLaterPicker(const QList<TaskCard> &cards, QWidget *anchor);
    // Cards dropped on a day of the calendar beside the board: open cards become in progress and
    // are due that day. Failures are shown even after the board has gone.
    void planCards(const QList<QUuid> &taskIDs, QDate day);
    // Whether a drop on a day of the calendar would plan the card.
    bool isPlannable(const QUuid &taskID) const;
    // Writes the statuses into the note (its open editor first), all changes in one write; the
    // failures go into writeReport(); answers the ids of the tasks that changed.
    void writeStatuses(const QUuid &noteID, const QList<std::pair<QUuid, int>> &changes,
        std::function<void(const QList<QUuid> &changed)> done);
    QHNoteWriteReport &writeReport() { return m_writeReport; }

    // ---- The calendar beside the board ----
    // The pane's width when it last closed (280 at least), and whether it is open.
    static inline const QString calendarWidthKey = QStringLiteral("QHTaskBoardCalendarWidth");
    static inline const QString calendarOpenKey = QStringLiteral("QHTaskBoardCalendarOpen");
    static constexpr int minCalendarWidth = 280;
    static constexpr int defaultCalendarWidth = 380;
    static constexpr int minBoardWidth = 320;
    static constexpr int calendarSlideMilliseconds = 220;
    // The calendar button: opens a new calendar of the shown cards, or closes the open one.
    void toggleCalendar();
    void openCalendarPane(bool animated);
    // Keeps the width, slides the pane out and then drops the calendar.
    void closeCalendarPane();
    QHTaskCalendarView *calendarOverlay() const;
    QSplitter *splitView() const { return m_splitView; }
    QToolButton *calendarButton() const { return m_calendarButton; }
    QPointer<QHPopover> laterPicker() const { return m_laterPicker; }

    // ---- Drops ----
    // Only cards dragged in this run; none in the due-date grouping.
    bool acceptsCardDrops() const;
    // The column under the point (in the board's coordinates): from the board's left edge for the
    // first, to its right edge for the last, nothing between columns.
    std::optional<int> dropColumn(const QPoint &point) const;
    bool canDrop(const QMimeData *data, const QPoint &point) const;
    std::optional<int> highlightedColumn() const { return m_highlightedColumn; }

signals:
    // A refresh's cards were taken in.
    void refreshApplied();
    // Every card view of the columns is in place.
    void buildFinished();
    // The columns show a task changed elsewhere.
    void liveChangeShown();
    // A write started by the board ended and its report was shown.
    void writeFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Fetched;
    void applySelectionToCardViews();
    // Shows the report on the board's window, starts a fresh one and tells the write is over.
    void finishWrite();
    void writeCardsInTurn(
        const QList<TaskCard> &cards, std::function<void(const TaskCard &, std::function<void(bool)>)> write);
    void writeDroppedStatuses(const QList<std::pair<QUuid, QList<TaskCard>>> &byNote, int status);
    void highlightDropColumn(std::optional<int> column);
    bool dragMoves(QDropEvent *event);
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
    std::optional<QUuid> m_lastClickedTaskID;
    QHNoteWriteReport m_writeReport { QStringLiteral("change") };
    std::optional<int> m_highlightedColumn;
    QPointer<QHPopover> m_laterPicker;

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
    // The board on the left of the split, the calendar's pane on the right.
    QWidget *m_boardBody = nullptr;
    QSplitter *m_splitView = nullptr;
    QWidget *m_calendarPane = nullptr;
    QPointer<QHTaskCalendarView> m_calendarOverlay;
    QVariantAnimation *m_calendarSlide = nullptr;
    void slideCalendarDivider(int position, std::function<void()> done);
    void updateCalendarButton(bool open);
    QLabel *m_summary = nullptr;
    QWidget *m_headerStrip = nullptr;
    QWidget *m_headerRow = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_columnsRow = nullptr;
    QWidget *m_loading = nullptr;
    // Holds, hidden, the columns a rebuild put aside with the card views they still hold.
    QWidget *m_parked = nullptr;
};
