// The sidebar's tree model and tree view.

#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"

#include "Quillhive/Themes/QHTheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <vector>

// One row of the tree, filled on demand. The parent owns its children through unique_ptr, so a
// node's address stays the same while the vector grows, and model indexes can carry it as a raw
// pointer.
struct QHSidebarModel::Node {
    SidebarItem item;
    Node *parent = nullptr;
    // Position within the parent's children, kept here so that parent() can build an index without
    // searching.
    int row = 0;
    // Tells a node that has no children from one whose children have not been asked for yet.
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;
};

QHSidebarModel::QHSidebarModel(QHContainerOutlineViewController &controller, QObject *parent)
    : QAbstractItemModel(parent)
    , m_controller(controller)
    , m_root(std::make_unique<Node>())
{
}

QHSidebarModel::~QHSidebarModel() = default;

QHSidebarModel::Node *QHSidebarModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index is Qt's way of naming the top level, so it leads to the hidden root; so
    // does an index of another model.
    if (!index.isValid() || index.model() != this)
        return m_root.get();
    return static_cast<Node *>(index.internalPointer());
}

void QHSidebarModel::load(Node *node) const
{
    if (node->loaded)
        return;
    node->loaded = true;
    // The root has no item of its own: it passes nullopt, which the controller answers with the
    // section headers.
    const QList<SidebarItem> items
        = m_controller.children(node == m_root.get() ? std::nullopt : std::optional<SidebarItem>(node->item));
    node->children.reserve(items.size());
    for (const SidebarItem &item : items) {
        auto child = std::make_unique<Node>();
        child->item = item;
        child->parent = node;
        // The size before the push is the new row: 0 for the first child, 1 for the second.
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
}

QModelIndex QHSidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    Node *node = nodeOf(parent);
    load(node);
    if (row >= int(node->children.size()))
        return {};
    // The index holds a bare Node pointer and is good only until reload() replaces the tree.
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex QHSidebarModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *parent = nodeOf(child)->parent;
    // Section rows hang from the hidden root, and their parent must be reported as an invalid
    // index.
    if (!parent || parent == m_root.get())
        return {};
    return createIndex(parent->row, 0, parent);
}

int QHSidebarModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    Node *node = nodeOf(parent);
    load(node);
    return int(node->children.size());
}

int QHSidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Asks the controller instead of loading the node, so an arrow can be drawn for a row whose child
// rows have not been made.
bool QHSidebarModel::hasChildren(const QModelIndex &parent) const
{
    Node *node = nodeOf(parent);
    if (node == m_root.get())
        return true;
    return m_controller.isItemExpandable(node->item);
}

QVariant QHSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const SidebarItem &item = nodeOf(index)->item;
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case Qt::DisplayRole:
        return m_controller.cellContent(item).title;
    case CountRole:
        return m_controller.cellContent(item).countText;
    default:
        return {};
    }
}

Qt::ItemFlags QHSidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (m_controller.shouldSelectItem(nodeOf(index)->item))
        flags |= Qt::ItemIsSelectable;
    return flags;
}

// Gives nullopt for an invalid or foreign index, where nodeOf() would hand out the root and its
// blank item.
std::optional<SidebarItem> QHSidebarModel::item(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    return nodeOf(index)->item;
}

// Drops the nodes and starts from an unloaded root. Indexes taken earlier point at freed nodes
// afterwards, so callers look rows up again; the view also forgets which rows were open.
void QHSidebarModel::reload()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    endResetModel();
}

void QHSidebarModel::countsChanged()
{
    // Only rows the view has seen exist; the others read their counts when first shown.
    QList<Node *> pending { m_root.get() };
    while (!pending.isEmpty()) {
        Node *node = pending.takeLast();
        // The range below needs at least one child, and index() would load a node that has not
        // been loaded.
        if (!node->loaded || node->children.empty())
            continue;
        const QModelIndex parent = node == m_root.get() ? QModelIndex() : createIndex(node->row, 0, node);
        emit dataChanged(index(0, 0, parent), index(int(node->children.size()) - 1, 0, parent), { CountRole });
        for (const auto &child : node->children)
            pending.append(child.get());
    }
}

void QHSidebarModel::rowChanged(const QModelIndex &index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

QHContainerOutlineView::QHContainerOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(14);
    setUniformRowHeights(false);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // Notes dragged from the note list drop on tags, Untagged, Archived and Trash.
    setAcceptDrops(true);
}

// Walks the rows from top to bottom, scrolled out of sight or not, but leaves out those inside
// closed parents. The controller's row numbers are positions in this list.
QList<QModelIndex> QHContainerOutlineView::visibleRows() const
{
    QList<QModelIndex> rows;
    if (!model())
        return rows;
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index))
        rows.append(index);
    return rows;
}

QRect QHContainerOutlineView::addButtonRect(const QModelIndex &index) const
{
    const QRect row = visualRect(index);
    // With a viewport 240 wide the button covers x 214 to 233, leaving 6 pixels at the right edge.
    const int right = viewport()->width() - 6;
    return QRect(right - 20, row.center().y() - 10, 20, 20);
}

void QHContainerOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QPointer<QHContainerOutlineViewController> controller = containerVC;
    const std::optional<SidebarItem> item
        = controller ? controller->model()->item(index) : std::optional<SidebarItem>();
    if (event->button() == Qt::LeftButton && item && controller) {
        const QHSidebarCellContent content = controller->cellContent(*item);
        const QRect button = addButtonRect(index);
        if (!content.addButtonTitle.isEmpty() && button.contains(event->position().toPoint())) {
            // Returning before the base class sees the press keeps the row from being selected and
            // its group from being toggled.
            controller->addButtonClicked(*item, button);
            event->accept();
            return;
        }
    }
    // These are read before the base class handles the press, because that changes the selection
    // and the current row.
    const bool windowWasActive = window() && window()->isActiveWindow();
    const QModelIndex selectedBefore = currentIndex();
    const bool wasSelected = selectionModel() && selectionModel()->isSelected(index);
    // Left of the row's own rectangle lies its open-and-close arrow.
    const bool onDisclosure = index.isValid() && event->position().x() < visualRect(index).left();
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !controller || !index.isValid())
        return;
    controller->outlineViewClicked(index, onDisclosure);
    // The click may have ended the controller's life, so the pointer is tested again.
    if (!controller || windowWasActive || wasSelected || index == selectedBefore)
        return;
    if (!controller->shouldSelectItem(*item))
        return;
    // The click that brings the window forward acts on its row at once.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    controller->activateSelectedRow();
}

void QHContainerOutlineView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Keys on the number pad carry KeypadModifier, so its Enter counts as unmodified.
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier;
    if (!plain) {
        QTreeView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Right) {
        const QModelIndex selected = currentIndex();
        if (selected.isValid() && selectionModel()->isSelected(selected)) {
            // On a closed row with children the right arrow opens it; on an open row or a leaf it
            // moves on to the note list.
            if (model()->hasChildren(selected) && !isExpanded(selected)) {
                QTreeView::keyPressEvent(event);
                return;
            }
            if (containerVC && containerVC->delegate)
                containerVC->delegate->focusNoteList();
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (containerVC)
            containerVC->activateSelectedRow();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void QHContainerOutlineView::drawRow(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (selectionModel() && selectionModel()->isSelected(index)) {
        // The theme's rounded fill across the whole row in place of the platform's highlight.
        const QRectF row(option.rect.left(), option.rect.top(), viewport()->width(), option.rect.height());
        QPainterPath path;
        // The fill ignores the row's indentation. A row at top 56 with height 28 is filled from 57
        // to 83, so neighbouring rows keep a gap.
        path.addRoundedRect(QRectF(0, row.top(), viewport()->width(), row.height()).adjusted(2, 1, -2, -1), 6, 6);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, QHTheme::shared().containerCellSelectedBackground());
        painter->restore();
    }
    QTreeView::drawRow(painter, option, index);
}
