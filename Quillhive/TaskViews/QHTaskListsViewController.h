#pragma once
// The task lists of the Tasks entry: six tabs with counts, a find bar, and one list of the current
// tab's rows (section headers that fold, task cards, "more" rows) painted by one delegate. A click
// on a card's circle moves its status on through the status hold, which writes it three seconds
// after the last click; a double click or Return opens the task in its note. A card's context
// menu changes its dates, priority and status in its note at once, and Delete asks before it
// deletes the selected task.
// Main thread only.

#include "QHCore/TaskEdits/QHTaskStatusHold.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/TaskLists/QHTaskLists.h"
#include "QHCore/TaskLists/QHTaskListsModel.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskViews/QHTaskCardLayout.h"
#include "Quillhive/TaskViews/QHTaskDeletionPrompt.h"
#include "Quillhive/TaskViews/QHTaskRowMenu.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <map>

class QHTaskListsRowModel;
class QHTaskPaneViewController;
class QHUserDefaults;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QTabBar;
class QToolButton;
class QVariantAnimation;

class QHTaskListsViewController : public QHTaskListsView {
    Q_OBJECT

public:
    static inline const QString tabKey = QStringLiteral("QHTasksViewTab");
    static inline const QString searchKey = QStringLiteral("QHTasksViewSearch");
    static inline const QString showsTaskPaneKey = QStringLiteral("QHTasksViewShowsTaskPane");

    // Writes a task's status; the surgeon's by default.
    using StatusWriter = std::function<void(const QHTaskListItem &item, int status, std::function<void(bool)> done)>;

    struct Services {
        QHTaskListsModel *model = nullptr;
        QHUserDefaults *defaults = nullptr;
        QHTaskStatusHold::Services hold;
        StatusWriter writeStatus;
        // The shared model, the standard defaults, the clock and the task file edits.
        static Services standard();
    };

    explicit QHTaskListsViewController(QWidget *parent = nullptr);
    explicit QHTaskListsViewController(Services services, QWidget *parent = nullptr);
    ~QHTaskListsViewController() override;

    // Makes the main windows' task lists from now on, and the toolbar's search find in them.
    static void registerMaker();

    // ---- The window's interface ----
    State currentState() const override;
    void restore(const State &state) override;
    void focusList() override;
    Tab currentTab() const override { return m_tab; }
    bool isTaskPaneShown() const override { return m_isTaskPaneShown; }
    void setTaskPaneShown(bool shown) override { m_isTaskPaneShown = shown; }
    // The pane is shown or hidden and the list reaches the pane or the right edge.
    void applyTaskPaneShown() override;
    // The selected tasks, in row order, into the pane.
    void showSelectionInPane() override;
    void commitDraft() override;
    void finishHeldStatusChanges() override { m_hold.finishAll(); }

    // ---- Operations ----
    void reload(bool keepingSelection);
    void select(Tab tab, bool scrollToTop);
    // Opens the find bar and gives it the keyboard.
    void openFind();
    void closeFind();
    bool isFindOpen() const;
    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }
    bool matches(const QHTaskListItem &item) const;
    void toggleFold(const QString &sectionID, bool all);
    void expandSection(const QString &sectionID);
    void openRow(int row);
    void openSelectedTask();
    // The status circle of the task row was clicked.
    void tapStatus(int row);

    // ---- Row commands ----
    // One change of the task's note file; done gets whether the file was written.
    using FileEdit = std::function<void(std::function<void(bool)> done)>;
    // Runs the edit, then the completion; a failure with a reason is reported on the window as
    // "couldn't <title> the note".
    void performEdit(
        const QString &title, const QHTaskListItem &item, std::function<void(bool)> completion, FileEdit edit);
    // Empties the menu and fills it for the task of the clicked row (-1 for none), else for the
    // selected one; a menu left empty has no task.
    void fillRowMenu(QMenu *menu, int clickedRow);
    // The list's context menu as it was last filled.
    QMenu *rowMenu() const { return m_rowMenu; }
    // Asks before deleting the one selected task; beeps without exactly one.
    void deleteSelectedTask();
    void deleteTask(const QHTaskListItem &item);
    void applyDeletionChoice(QHTaskDeletionPrompt::Choice choice, const QHTaskListItem &item);
    // The move panel of the task on the window, held status changes and the pane's edits written
    // first; the move's undo goes to the list's undo manager.
    void moveToNote(const QHTaskListItem &item);
    // The task editor in a popover beside the task's row; nothing while the row is off screen.
    void editTaskInPopover(const QHTaskListItem &item, int row);

    // ---- Rows ----
    const QList<QHTaskLists::Row> &rows() const { return m_rows; }
    const QList<qreal> &rowHeights() const { return m_rowHeights; }
    std::optional<QHTaskListItem> item(int row) const;
    std::optional<int> row(const QUuid &taskID) const;
    qreal indent(int row) const;
    QHTaskLists::Marks marks(const QHTaskListItem &item) const;
    // The held status when the hold has one.
    QHTaskListItem shownItem(const QHTaskListItem &item) const;
    std::optional<QHTaskCardText::MovedOnLine> movedOnLine(const QHTaskListItem &item) const;
    qreal cardHeight(const QHTaskListItem &item, qreal indent, qreal width);
    QList<qreal> heights(const QList<QHTaskLists::Row> &rows, qreal width);
    static QStringList rowKeys(const QList<QHTaskLists::Row> &rows);
    // The removed and the inserted rows, when every surviving row kept its order.
    struct RowChanges {
        QList<int> removed;
        QList<int> inserted;
    };
    static std::optional<RowChanges> rowChanges(const QList<QHTaskLists::Row> &from, const QList<QHTaskLists::Row> &to);
    QString accessibleText(int row) const;
    QString tabLabel(Tab tab) const;
    QString emptyText() const;
    bool isEmptyTextShown() const;

    // ---- What a card shows of its hold ----
    struct HoldDisplay {
        // How full the ring starts, and how long it takes to empty; none without a ring.
        std::optional<double> ringStart;
        double ringSeconds = 0;
        // Where the card's opacity goes.
        double alpha = 1;
    };
    HoldDisplay holdDisplay(const QUuid &taskID) const;
    // The opacity a row is painted with: its fade in or out, its hold, its dimming.
    double rowOpacity(int row) const;
    QHTaskStatusHold &hold() { return m_hold; }
    QListView *listView() const { return m_list; }
    QTabBar *tabBar() const { return m_tabs; }
    QLineEdit *findField() const { return m_findField; }
    QToolButton *boardButton() const { return m_boardButton; }
    QHTaskPaneViewController *pane() const { return m_pane; }
    // The width of the column of tabs and list left of the pane.
    int contentWidth() const;

    // The delegate's painting and clicks.
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, int row) const;
    // True when the click was the row's own (a header, a "more" row, a status circle).
    bool clickRow(int row, const QRectF &rect, const QPointF &at, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void updateBoardButton();
    void updateEmptyLabel(int taskCount);
    void commitHeldStatus(const QHTaskListItem &item, int status, std::function<void(bool)> done);
    void refreshHeldTask(const QUuid &id, bool held);
    void scheduleMovedOnRefresh();
    void refreshMovedOnLines();
    void applyRows(QList<QHTaskLists::Row> rows, QList<qreal> heights);
    QHTaskCardLayout::Content content(const QHTaskListItem &item, qreal textWidth);
    qreal wordsHeight(const QString &words, qreal textWidth);
    qreal commentHeight(const QString &comment, qreal textWidth);
    void startRowAnimation(QHash<QString, QVariantAnimation *> &slot, const QString &key, double from, double to,
        int milliseconds);
    void selectRows(const QList<QUuid> &ids);
    // The current row while it is selected; -1 otherwise.
    int selectedRow() const;
    QHTaskRowMenu::Actions rowActions(const QHTaskListItem &item, int row);
    // A change chosen in the row menu: a held status is written first.
    void performRowEdit(const QHTaskListItem &item, FileEdit edit);
    QList<QUuid> selectedTaskIDs() const;

    Services m_services;
    QHTaskListsModel &m_model;
    QHUserDefaults &m_defaults;
    QHTaskStatusHold m_hold;
    QHUndoManager m_listUndoManager;
    QString m_searchText;
    QString m_foldedNeedle;
    QHTaskLists::Folds m_folds;
    Tab m_tab = Tab::inbox;
    bool m_isTaskPaneShown = true;
    QSet<QString> m_expandedSections;
    QList<QHTaskLists::Section> m_currentSections;
    QList<QHTaskLists::Row> m_rows;
    QList<qreal> m_rowHeights;
    qreal m_heightsWidth = -1;
    QHash<QString, qreal> m_measured;
    // Each card's height with everything it was measured from, so that a reload measures again
    // only the cards whose task, status shown, marks or caption changed.
    struct MeasuredCard {
        QHTaskListItem item;
        QHTaskListItem shown;
        QHTaskLists::Marks marks;
        bool movedOn = false;
        bool showsPlannedDay = false;
        qreal indent = 0;
        qreal width = 0;
        qreal height = 0;
    };
    QHash<QUuid, MeasuredCard> m_measuredCards;
    QSet<QUuid> m_shownTaskIDs;
    std::optional<QHTaskListsModel::Snapshot> m_snapshot;
    bool m_hasSnapshot = false;
    QTimer m_movedOnEnd;

    // Per task: the ring's countdown, the card's opacity, the circle's spring.
    QHash<QUuid, QVariantAnimation *> m_rings;
    QHash<QString, QVariantAnimation *> m_alphas;
    QHash<QString, QVariantAnimation *> m_fades;
    // The rows fading out before a reload that removes them takes effect; while set, the reload
    // waits for them.
    QStringList m_fadingOut;
    QHash<QUuid, QVariantAnimation *> m_springs;

    QTabBar *m_tabs = nullptr;
    QToolButton *m_boardButton = nullptr;
    QWidget *m_findRow = nullptr;
    QLineEdit *m_findField = nullptr;
    QListView *m_list = nullptr;
    QMenu *m_rowMenu = nullptr;
    QHTaskListsRowModel *m_rowModel = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QHTaskPaneViewController *m_pane = nullptr;
    bool m_reloading = false;
    bool m_replacingRows = false;
};
