#pragma once
// The detail pane's rows: a list model over the pane's items, the list view that shows them, and
// the delegate that paints each kind (note header, task, comment, message), hit-tests a task's
// status circle and opens a one-line editor on a task's or a comment's text. Main thread.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Projects/QHProjectReferences.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>

class QHProjectDetailPaneViewController;

namespace QHProjectDetailPaneRows {

// One row per item of the pane; task and comment rows are editable.
class Model : public QAbstractListModel {
public:
    explicit Model(const QList<QHProjectReferences::Item> *items, QObject *parent);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The items changed as a whole.
    void reset(const std::function<void()> &change);

private:
    const QList<QHProjectReferences::Item> *m_items;
};

// Never selects; the end of an edit moves to no other row.
class View : public QListView {
public:
    using QListView::QListView;

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};

// Where a task row puts its parts.
struct TaskLayout {
    QRect circle;
    QRect text;
    QRect priority;
    QRect due;
};

// What a row shows, in which colours and fonts, for the theme and the moment given.
struct TaskLook {
    QString symbol;
    QColor circle;
    QColor text;
    QString priority;
    QColor priorityColour;
    QString due;
    QColor dueColour;
    QFont::Weight dueWeight = QFont::Normal;
};
TaskLook taskLook(
    const QHProjectReferences::TaskRef &task, const QDateTime &now, const QHCalendar &calendar, bool dark);
TaskLayout taskLayout(const QRect &row, const TaskLook &look, const QFont &base);
// The count words of a note header: "1 task", "3 tasks", nothing for none.
QString taskCountWords(int count);

class Delegate : public QStyledItemDelegate {
public:
    Delegate(QHProjectDetailPaneViewController *pane, QObject *parent);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    QFont font(int points, QFont::Weight weight = QFont::Normal) const;
    QHProjectDetailPaneViewController *m_pane;
};

} // namespace QHProjectDetailPaneRows
