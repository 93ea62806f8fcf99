#pragma once
// Task cards on a calendar of whole weeks that scrolls through the months: each card on its due
// day and an open card planned for another day a second time, marked, on that day; a navigation
// bar, status buttons that list their cards, chips that are selected, dragged to other days and
// changed from their menu, and board cards dropped on a day. The host owns the cards, assigns them
// again whenever they change and hears of opens and board drops through its handlers; changes go
// straight to the note files.
//
// The weeks are one painted widget with its own hit-testing. Rebuilds asked for while a menu,
// popover or chip drag is open are held back and run once after it ends. Main thread only.

#include "QHCore/Days/QHCalendar.h"
#include "Quillhive/TaskViews/QHTaskCalendarModel.h"
#include "Quillhive/TaskWidgets/TaskCard.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QHCalendarWeeksDocument;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;

class QHTaskCalendarView : public QWidget {
    Q_OBJECT

public:
    using TaskClick = std::function<void(const TaskCard &card)>;
    // The ids of cards dragged from the host's board and the start of the day they were dropped on.
    using BoardCardsDropped = std::function<void(const QList<QUuid> &taskIDs, const QDateTime &day)>;
    using BoardCardEligible = std::function<bool(const QUuid &taskID)>;

    // What a chip drag carries: its ids as for board cards, under the plain or the planned type.
    static const QString taskUUIDType;
    static const QString plannedTaskUUIDType;

    QHTaskCalendarView(const QList<TaskCard> &tasks, TaskClick onTaskClick, BoardCardsDropped onBoardCardsDropped,
        BoardCardEligible boardCardEligible, QWidget *parent = nullptr);
    ~QHTaskCalendarView() override;

    const QList<TaskCard> &tasks() const { return m_tasks; }
    // Redraws only what changed: nothing for the same cards, the changed days once days exist.
    void setTasks(const QList<TaskCard> &tasks);

    // ---- Changes, shown at once and then written, failed cards put back ----
    void setStatus(const QList<TaskCard> &cards, int status);
    void setDue(const QList<TaskCard> &cards, const std::optional<QDateTime> &due);
    void setScheduled(const QList<TaskCard> &cards, const std::optional<QDateTime> &scheduled);
    void setPriority(const QList<TaskCard> &cards, int priority);
    // The cards replace those of the same tasks, and everything is drawn anew.
    void applyLocalChanges(const QList<TaskCard> &changed);

    // ---- Selection ----
    const QSet<QUuid> &selectedTaskIDs() const { return m_selectedTaskIDs; }
    // A plain click selects the card alone, a Ctrl-click adds or removes it, a double click opens it.
    void chipClicked(const TaskCard &card, Qt::KeyboardModifiers modifiers, bool twice);
    void clearSelection();
    // The selected cards in task order when the card is one of them; else the card alone, which
    // becomes the selection.
    QList<TaskCard> cardsForAction(const TaskCard &card);

    // ---- Days and scrolling ----
    QDate today() const;
    const QList<QDate> &weekStarts() const { return m_weekStarts; }
    const QHTaskCalendarModel::Buckets &shownDays() const { return m_dayCards; }
    std::optional<QDate> visibleWeekStart() const;
    std::optional<int> weekIndex(QDate day) const;
    // The week becomes the top row, as far as the weeks scroll.
    void scrollToWeekContaining(QDate day, bool animated);
    void page(int months);
    void jumpToToday();
    QString title() const { return m_lastTitle; }
    // Scrolls to the card's due day (else its scheduled day) and flashes that day.
    void reveal(const TaskCard &card);

    // ---- Menus, popovers and drops ----
    // Fills the menu of the chip's card, its anchor in the weeks' coordinates for the editor.
    void fillChipMenu(QMenu *menu, const TaskCard &card, const QRect &anchor);
    // Shows that menu at the global position and returns once it has closed.
    void showChipMenu(const TaskCard &card, const QRect &anchor, const QPoint &globalPosition);
    // The list of one status's cards in a popover under its button.
    void showStatusList(int status);
    // Every card of the day in a popover on its "+n more" button.
    void showDayList(QDate day);
    QHPopover *activePopover() const { return m_activePopover; }
    QWidget *statusButton(int status) const;
    // Whether a drag may drop here: a chip of this calendar, or eligible cards of the host's board.
    bool canAcceptDrop(const QMimeData *data) const;
    // Delivers a drop on the day; false when it carried nothing to deliver.
    bool drop(const QMimeData *data, QDate day);

    QScrollArea *scrollArea() const { return m_scrollArea; }
    QHCalendarWeeksDocument *weeksDocument() const { return m_weeks; }
    // How many full rebuilds and day refreshes ran: for tests and the benchmark.
    int rebuildCount() const { return m_rebuilds; }
    int refreshedDayCount() const { return m_refreshedDays; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Outside the days nothing is dropped, and the drag goes no further up to the host.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;

private:
    friend class QHCalendarWeeksDocument;

    void buildChrome();
    bool mustWait();
    // Leaving a menu, popover or drag runs the rebuild it held back.
    void releaseHold();
    void rebuildAll();
    // Of the cards' signature when the caller has it already.
    void refreshDayCells(std::optional<size_t> tasksSignature = std::nullopt);
    void rebuildStatusNav();
    void rebuildWeekdayRow();
    void rebuildWeekRows();
    void updateTitle();
    void themeChanged();
    void popoverClosed(QHPopover *popover);
    void showPopover(QHPopover *popover, const QRect &anchor, QWidget *in, Qt::Edge edge);
    void change(const QList<TaskCard> &cards, const QHTaskCalendarModel::Change &change);
    void dropCards(const QList<QUuid> &ids, QDate day, bool planned);
    void startChipDrag(const TaskCard &card, const QSize &chipSize);
    void updateDragAutoscroll(const QPoint &viewportPosition);
    void stopDragAutoscroll();
    void showEditor(const TaskCard &card, const QRect &anchor);

    QList<TaskCard> m_tasks;
    QHash<QUuid, TaskCard> m_cardsByID;
    TaskClick m_onTaskClick;
    BoardCardsDropped m_onBoardCardsDropped;
    BoardCardEligible m_boardCardEligible;
    QHCalendar m_cal;
    Qt::DayOfWeek m_firstDay = Qt::Monday;
    QHTaskCalendarModel::Buckets m_dayCards;
    QHash<QDate, size_t> m_dayBucketSignatures;
    QSet<QUuid> m_selectedTaskIDs;
    QList<QDate> m_weekStarts;
    QPointer<QHPopover> m_statusPopover;
    QPointer<QHPopover> m_activePopover;
    bool m_pendingRebuild = false;
    bool m_isDragSessionActive = false;
    bool m_isMenuTracking = false;
    size_t m_tasksSignature = 0;
    QTimer *m_dragScrollTimer = nullptr;
    qreal m_dragScrollSpeed = 0;
    QToolButton *m_prevButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QPushButton *m_todayButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_statusNavRow = nullptr;
    QHBoxLayout *m_statusNavLayout = nullptr;
    QList<QPushButton *> m_statusButtons;
    QWidget *m_weekdayRow = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QHCalendarWeeksDocument *m_weeks = nullptr;
    bool m_needsInitialScrollToToday = false;
    std::optional<QDate> m_pendingScrollDay;
    QString m_lastTitle;
    int m_rebuilds = 0;
    int m_refreshedDays = 0;
};
