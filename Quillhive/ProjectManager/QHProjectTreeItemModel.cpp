/*
 * Presents a tree of project nodes to Qt's views. Each index carries a raw pointer to its node,
 * and m_places maps that pointer to the parent and row, so going upwards needs no search.
 * setRoots() replaces the tree and that map together inside a model reset, which makes the views
 * drop their old indexes before the old nodes can be reached again. The cell texts, colours and
 * fonts are worked out from the node and the current theme on each call to data().
 */
#include "QHProjectTreeItemModel.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "Quillhive/Themes/QHRelativeDateText.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QFont>
#include <QFontDatabase>

using QHProjectTree::Node;
using QHProjectTree::NodePtr;

void QHProjectTreeItemModel::setRoots(QList<NodePtr> roots)
{
    beginResetModel();
    m_roots = std::move(roots);
    // The map's keys are raw pointers into the old tree, so they must go with it; a new node could
    // otherwise meet a stale entry at the same address.
    m_places.clear();
    // Walks the tree depth first. The lambda is handed to itself as self because it cannot name
    // itself while it is being defined.
    const auto enter = [this](const QList<NodePtr> &nodes, const Node *parent, const auto &self) -> void {
        for (int i = 0; i < nodes.size(); ++i) {
            m_places.insert(nodes[i].get(), { parent, i });
            self(nodes[i]->children, nodes[i].get(), self);
        }
    };
    enter(m_roots, nullptr, enter);
    // Kept with the tree, so the heading stays the same until the next setRoots().
    m_nameTitle = QHProjectDisplay::termTitle();
    endResetModel();
}

const Node *QHProjectTreeItemModel::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<const Node *>(index.internalPointer()) : nullptr;
}

// Gives the index in the name column, or an invalid one for a pointer that is not in the present
// tree.
QModelIndex QHProjectTreeItemModel::indexOf(const Node *node) const
{
    const auto place = m_places.constFind(node);
    if (place == m_places.cend())
        return {};
    // createIndex() takes a non-const pointer; node() gives it back as const, so the node is not
    // changed through it.
    return createIndex(place->second, 0, const_cast<Node *>(node));
}

// Null stands for the invisible root, which is how an invalid parent index leads to the top-level
// projects.
const QList<NodePtr> &QHProjectTreeItemModel::childrenOf(const Node *node) const
{
    return node ? node->children : m_roots;
}

QModelIndex QHProjectTreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    const QList<NodePtr> &children = childrenOf(node(parent));
    if (row < 0 || row >= children.size() || column < 0 || column >= columnCount_)
        return {};
    return createIndex(row, column, children[row].get());
}

QModelIndex QHProjectTreeItemModel::parent(const QModelIndex &child) const
{
    const Node *of = node(child);
    if (!of)
        return {};
    // An unknown node yields a null parent from the map's default value, the same as a root.
    const Node *parentNode = m_places.value(of).first;
    return parentNode ? indexOf(parentNode) : QModelIndex();
}

int QHProjectTreeItemModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention for trees, children hang from the first column alone; the other cells of
    // a row report none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(node(parent)).size());
}

int QHProjectTreeItemModel::columnCount(const QModelIndex &) const
{
    return columnCount_;
}

// Own count first, then the sub-projects' share: 0 and 5 give "0 (+5)", while 3 and 0 give plain
// "3".
QString QHProjectTreeItemModel::countText(int count, int rollup)
{
    QString text = QString::number(count);
    if (rollup > 0)
        text += QStringLiteral(" (+") + QString::number(rollup) + u')';
    return text;
}

// The order decides: a synthesized node has no status, and an archived project reads "archived"
// even when its counts are zero. Of the unused rest, manual entries are "never used" and others
// "orphaned".
QString QHProjectTreeItemModel::statusText(const Node &node)
{
    if (node.isSynthesized)
        return {};
    if (node.row.isArchived)
        return QStringLiteral("archived");
    if (node.row.counts.total() == 0)
        return node.row.origin == QHProjectEntry::Origin::manual ? QStringLiteral("never used")
                                                                 : QStringLiteral("orphaned");
    return {};
}

QVariant QHProjectTreeItemModel::data(const QModelIndex &index, int role) const
{
    const Node *item = node(index);
    if (!item)
        return {};
    const QHProjectTree::Row &row = item->row;
    const QHTheme &theme = QHTheme::shared();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case nameColumn:
            return QHProjectDisplay::leaf(row.name);
        case notesColumn:
            return countText(row.counts.notes, item->rollupNotes);
        case tasksColumn:
            return countText(row.counts.tasks, item->rollupTasks);
        case updatedColumn:
            return row.lastUpdated.isValid()
                ? dayAndMonthText(row.lastUpdated, QDateTime::currentDateTimeUtc(), QHCalendar::current())
                : QStringLiteral("\u2014");
        case statusColumn:
            return statusText(*item);
        }
        return {};
    case Qt::ForegroundRole:
        switch (index.column()) {
        case nameColumn:
            return row.isArchived || item->isSynthesized ? theme.lightText() : theme.bodyText();
        case notesColumn:
            // The row's own count sets the colour, not the rollup, so "0 (+5)" is drawn light.
            return row.counts.notes ? theme.bodyText() : theme.lightText();
        case tasksColumn:
            return row.counts.tasks ? theme.bodyText() : theme.lightText();
        case statusColumn:
            return statusText(*item) == QStringLiteral("archived") || statusText(*item).isEmpty() ? theme.lightText()
                                                                                                  : QColor(255, 149, 0);
        default:
            return theme.lightText();
        }
    case Qt::FontRole: {
        // Figures use the fixed-width font so that their digits line up down the column.
        QFont font = index.column() == notesColumn || index.column() == tasksColumn
            ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
            : QFont();
        // Relies on the column order: updated and status get 11 pixels, the columns before them
        // 12.
        font.setPixelSize(index.column() >= updatedColumn ? 11 : 12);
        if (index.column() == nameColumn && row.counts.total() > 0 && !item->isSynthesized)
            font.setWeight(QFont::Medium);
        if (index.column() == statusColumn)
            font.setWeight(QFont::Medium);
        return font;
    }
    case Qt::TextAlignmentRole:
        if (index.column() == notesColumn || index.column() == tasksColumn || index.column() == updatedColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant QHProjectTreeItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn:
        // Before the first setRoots() there is no kept title, so the present term is asked for.
        return m_nameTitle.isEmpty() ? QHProjectDisplay::termTitle() : m_nameTitle;
    case notesColumn:
        return QStringLiteral("Notes");
    case tasksColumn:
        return QStringLiteral("Tasks");
    case updatedColumn:
        return QStringLiteral("Updated");
    default:
        return QString();
    }
}
