#pragma once
// The project manager's outline model: the tree of project nodes in five columns (name, notes,
// tasks, last update, status), the texts, colours and fonts of their cells. Main thread only.

#include "QHCore/Projects/QHProjectTree.h"

#include <QAbstractItemModel>
#include <QHash>

class QHProjectTreeItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { nameColumn, notesColumn, tasksColumn, updatedColumn, statusColumn, columnCount_ };

    using QAbstractItemModel::QAbstractItemModel;

    void setRoots(QList<QHProjectTree::NodePtr> roots);
    const QList<QHProjectTree::NodePtr> &roots() const { return m_roots; }
    const QHProjectTree::Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const QHProjectTree::Node *node) const;

    // "3", or "3 (+5)" when the sub-projects add 5.
    static QString countText(int count, int rollup);
    // "archived", "never used", "orphaned" or nothing.
    static QString statusText(const QHProjectTree::Node &node);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QList<QHProjectTree::NodePtr> &childrenOf(const QHProjectTree::Node *node) const;

    QList<QHProjectTree::NodePtr> m_roots;
    // Each node's parent (none for a root) and its place among its siblings.
    QHash<const QHProjectTree::Node *, std::pair<const QHProjectTree::Node *, int>> m_places;
    QString m_nameTitle;
};
