#pragma once
// The inspector's Tasks tab: the task lines of the editor's note grouped by status, priority or
// due date under a header counting the finished ones. Edits of the note rebuild the list 0.3 s
// after the last one; a click on a task puts the caret at the start of its line. It reads the
// tasks from the editor's document core and changes nothing. Main thread only.

#include "Quillhive/Inspector/QHInspectorTab.h"
#include "Quillhive/Inspector/QHTaskGroups.h"

#include <QMetaObject>

#include <functional>

class QComboBox;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class QHTasksViewController : public QHInspectorTabController {
    Q_OBJECT

public:
    static constexpr int reloadDelayMilliseconds = 300;

    explicit QHTasksViewController(QWidget *parent = nullptr);
    ~QHTasksViewController() override;

    void startObserving() override;
    void stopObserving() override;
    // Follows the editor's present note: a note of an outside file is always grouped by status.
    void refresh() override;
    void reloadTasks();

    QHTaskGrouping grouping() const { return m_grouping; }
    void setGrouping(QHTaskGrouping grouping);
    const QList<QHTaskGroup> &groups() const { return m_groups; }
    QLabel *headerLabel() const { return m_header; }
    QComboBox *groupingPopUp() const { return m_groupingPopUp; }
    QTreeWidget *outlineView() const { return m_outline; }
    bool reloadPending() const;
    // The day the due-date buckets count from; today unless a test fixes it.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    // A click on the row of the tree; group rows do nothing.
    void rowClicked(QTreeWidgetItem *item);

private:
    void applyTheme();
    QWidget *makeTaskCell(const TaskDisplayInfo &task) const;

    QLabel *m_header = nullptr;
    QComboBox *m_groupingPopUp = nullptr;
    QTreeWidget *m_outline = nullptr;
    QTimer *m_reloadTimer = nullptr;
    QHTaskGrouping m_grouping = QHTaskGrouping::byStatus;
    QList<QHTaskGroup> m_groups;
    QMetaObject::Connection m_textObserver;
    std::function<QDate()> m_today;
};
