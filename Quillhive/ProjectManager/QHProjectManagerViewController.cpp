/*
 * Shows the projects as a filtered, sorted tree beside a detail pane and keeps both current as the
 * store and the notes change. reload() gathers rows in the background, rowsGathered() stores them
 * in m_allRows, and refilter() builds the shown tree from them and m_view. Changes of filter or
 * order enter at refilter() and gather nothing. A rebuild replaces the nodes, so a selection is
 * carried across by name. Both a selection change and refilter() bring the command buttons and the
 * detail pane up to date.
 */
#include "QHProjectManagerViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/ProjectManager/QHProjectDetailPaneViewController.h"
#include "Quillhive/ProjectManager/QHProjectRewriter.h"
#include "Quillhive/ProjectManager/QHProjectTreeItemModel.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using QHProjectTree::FilterMode;
using QHProjectTree::Node;
using QHProjectTree::SortKey;

namespace {

constexpr int rowHeight = 30;

// Rows 30 px high; the selection is drawn by the outline as a rounded band, not per cell.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width still follows the cell's content; only the height is fixed. The outline's
    // setUniformRowHeights(true) relies on the heights being equal.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), rowHeight };
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option is const, so the flags come off a copy. Left in, they would let the style
        // paint its own highlight and focus frame over the band.
        QStyleOptionViewItem plain = option;
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

// Paints one band behind the whole selected row, then lets QTreeView draw the cells on top.
class Outline : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (selectionModel() && selectionModel()->isSelected(index)) {
            QColor fill = QHTheme::shared().accentText();
            fill.setAlphaF(0.15);
            QPainterPath band;
            // The band takes its width from the viewport, so it also runs under the indentation of
            // nested rows. In a viewport 400 px wide, a 30 px row gets a band of 388 by 28.
            band.addRoundedRect(
                QRectF(viewport()->rect().left(), option.rect.top(), viewport()->width(), option.rect.height())
                    .adjusted(6, 1, -6, -1),
                6, 6);
            // Saving and restoring keeps the antialiasing from carrying over to the row contents
            // drawn next.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(band, fill);
            painter->restore();
        }
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_Selected;
        QTreeView::drawRow(painter, plain, index);
    }
};

// The button starts disabled because nothing is selected yet; updateButtons() turns it on. It has
// no parent until the header layout takes it in.
QToolButton *commandButton(const QString &name, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setText(name);
    button->setAccessibleName(name);
    button->setToolTip(toolTip);
    button->setEnabled(false);
    return button;
}

} // namespace

QHProjectManagerViewController::QHProjectManagerViewController(QWidget *parent)
    : QWidget(parent)
    , m_model(new QHProjectTreeItemModel(this))
    , m_outline(new Outline)
    , m_detail(new QHProjectDetailPaneViewController)
    , m_split(new QSplitter(Qt::Horizontal))
    , m_filterField(new QLineEdit)
    , m_countLabel(new QLabel)
{
    const QString term = QHProjectDisplay::termTitle().toLower();
    // The header: filter segment, filter field, count, then the commands at the far end.
    auto *header = new QWidget;
    header->setFixedHeight(46);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 0, 16, 0);
    headerLayout->setSpacing(10);
    auto *segment = new QButtonGroup(this);
    segment->setExclusive(true);
    const QStringList labels { QStringLiteral("All"), QStringLiteral("Active"), QStringLiteral("Orphaned"),
        QStringLiteral("Archived") };
    // The position in the list serves as button id, as index into m_filterButtons and as
    // FilterMode value, so the labels and the enum must keep one order: "Orphaned" at 2 becomes
    // FilterMode(2).
    for (int i = 0; i < labels.size(); ++i) {
        auto *button = new QToolButton;
        button->setText(labels[i]);
        button->setCheckable(true);
        button->setChecked(i == 0);
        segment->addButton(button, i);
        m_filterButtons.append(button);
        headerLayout->addWidget(button);
    }
    // idClicked comes from clicks only, so the setChecked() call in setFilterMode() does not lead
    // back here.
    connect(segment, &QButtonGroup::idClicked, this,
        [this](int id) { setFilterMode(id >= 0 && id <= 3 ? FilterMode(id) : FilterMode::all); });
    m_filterField->setPlaceholderText(QStringLiteral("Filter ") + QHProjectDisplay::termsTitle().toLower());
    m_filterField->setMinimumWidth(180);
    m_filterField->setFixedHeight(26);
    m_filterField->setClearButtonEnabled(true);
    // Typing filters without looking the selection up again; Return also selects it again.
    connect(m_filterField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_view.text = text.trimmed();
        refilter(std::nullopt);
    });
    connect(m_filterField, &QLineEdit::returnPressed, this, [this] { setFilterText(m_filterField->text()); });
    headerLayout->addWidget(m_filterField);
    headerLayout->addWidget(m_countLabel);
    headerLayout->addStretch(1);
    m_renameButton = commandButton(QStringLiteral("Rename"),
        QStringLiteral("Rename ") + term + QStringLiteral(" (updates body tags and task metadata in every note)"));
    m_archiveButton = commandButton(QStringLiteral("Archive"), QStringLiteral("Archive / unarchive project"));
    m_deleteButton = commandButton(QStringLiteral("Delete"),
        QStringLiteral("Delete ") + term
            + QStringLiteral(" \u2014 removes every reference from every note, then the registry entry"));
    connect(m_renameButton, &QToolButton::clicked, this, &QHProjectManagerViewController::renameSelected);
    connect(m_archiveButton, &QToolButton::clicked, this, &QHProjectManagerViewController::toggleArchive);
    connect(m_deleteButton, &QToolButton::clicked, this, &QHProjectManagerViewController::deleteSelected);
    headerLayout->addWidget(m_renameButton);
    headerLayout->addWidget(m_archiveButton);
    headerLayout->addWidget(m_deleteButton);

    // The outline, always expanded.
    m_outline->setModel(m_model);
    m_outline->setItemDelegate(new RowDelegate(m_outline));
    m_outline->setUniformRowHeights(true);
    m_outline->setIndentation(14);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Together with expandAll() in refilter() this keeps the children in view: the user cannot
    // collapse a branch, and a double click is left free for renaming.
    m_outline->setItemsExpandable(false);
    m_outline->setExpandsOnDoubleClick(false);
    m_outline->setFrameShape(QFrame::NoFrame);
    QHeaderView *columns = m_outline->header();
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(true);
    // The outline's own sorting stays off. The header only shows the order and reports clicks to
    // columnClicked(), and the rows are put in order before the tree is built.
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(QHProjectTreeItemModel::nameColumn, Qt::AscendingOrder);
    columns->setSectionResizeMode(QHProjectTreeItemModel::nameColumn, QHeaderView::Stretch);
    // The stretch mode overrides the name column's entry, so just the other widths take effect.
    const int widths[] = { 160, 48, 48, 76, 66 };
    for (int column = 0; column < QHProjectTreeItemModel::columnCount_; ++column)
        columns->resizeSection(column, widths[column]);
    columns->setMinimumSectionSize(44);
    connect(columns, &QHeaderView::sectionClicked, this, &QHProjectManagerViewController::columnClicked);
    connect(m_outline, &QTreeView::doubleClicked, this, [this](const QModelIndex &) { renameSelected(); });
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outline, &QWidget::customContextMenuRequested, this, &QHProjectManagerViewController::showContextMenu);
    // setModel() creates the selection model, so this connection has to come after it.
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateButtons();
        m_detail->showProject(selectedNode() ? std::optional(selectedNode()->row) : std::nullopt);
    });

    m_detail->onStripEverywhere = [this](const QString &name) { stripEverywhere(name); };
    m_detail->onDrillToProject = [this](const QString &name) { revealProject(name); };
    m_detail->onReferencesChanged = [this] { scheduleReload(); };

    auto *leftPane = new QWidget;
    leftPane->setMinimumWidth(380);
    auto *leftLayout = new QVBoxLayout(leftPane);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_outline);
    m_split->addWidget(leftPane);
    m_split->addWidget(m_detail);
    m_split->setChildrenCollapsible(false);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // Moving the handle is what emits this signal, so data under splitKey means the divider has
    // been placed by hand. placeDividerOnce() relies on that.
    connect(m_split, &QSplitter::splitterMoved, this,
        [this] { QHUserDefaults::standard().setData(splitKey, m_split->saveState()); });
    if (const std::optional<QByteArray> state = QHUserDefaults::standard().dataForKey(splitKey))
        m_split->restoreState(*state);

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(separator);
    layout->addWidget(m_split, 1);

    m_reloadLater.setSingleShot(true);
    m_reloadLater.setInterval(250);
    connect(&m_reloadLater, &QTimer::timeout, this, &QHProjectManagerViewController::reload);
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // The content of the notification is ignored: whatever changed, all rows are gathered again
    // after the delay.
    for (const QString &name :
        { qhProjectsChanged, QHDocument::tagsChangedNotification, qhTasksChanged, qhCacheRebuilt })
        center.addObserver(
            name, this, QHNotificationCenter::Delivery::mainThread, [this](const auto &) { scheduleReload(); });
    center.addObserver(QHProjectRewriter::busyChangedNotification, this, QHNotificationCenter::Delivery::mainThread,
        [this](const auto &) { updateButtons(); });
    center.addObserver(qhCollectionDidSwitch, this, QHNotificationCenter::Delivery::mainThread,
        [this](const auto &) { collectionDidSwitch(); });
    // The band's colour is looked up in the theme on each paint, so a repaint is enough.
    center.addObserver(qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const auto &) { m_outline->viewport()->update(); });
}

// The right pane gets what is left beside the handle: a 1000 px splitter with a 5 px handle leaves
// 555 next to the 440 of firstDivider. qMax keeps that size from going negative in a narrow
// splitter. The width must be final by now, so the window calls this after it is shown.
void QHProjectManagerViewController::placeDividerOnce()
{
    if (QHUserDefaults::standard().dataForKey(splitKey))
        return;
    const int total = m_split->width();
    m_split->setSizes({ firstDivider, qMax(0, total - firstDivider - m_split->handleWidth()) });
}

void QHProjectManagerViewController::reload()
{
    // A delayed reload still waiting would only gather the same rows again, so it is dropped.
    m_reloadLater.stop();
    const int generation = ++m_generation;
    m_gathering = true;
    qhOffMain(
        this, [] { return QHProjectTree::gatherRows(QHProjectStore::shared()); },
        [this, generation](QList<QHProjectTree::Row> rows) { rowsGathered(generation, std::move(rows)); });
}

// With reload 4 running and 5 started, the rows of 4 arrive with a number other than m_generation
// and are dropped. m_gathering stays true until the rows of 5 come.
void QHProjectManagerViewController::rowsGathered(int generation, QList<QHProjectTree::Row> rows)
{
    // A newer reload is under way: its rows will come.
    if (generation != m_generation)
        return;
    m_gathering = false;
    // The name is read now, not when the reload began, so a selection made while the rows were
    // being gathered is kept. It is a copy because refilter() replaces the node.
    const std::optional<QString> selected = selectedNode() ? std::optional(selectedNode()->name) : std::nullopt;
    m_allRows = std::move(rows);
    refilter(selected);
    emit reloaded();
}

// Starting a running timer restarts it: calls at 0, 100 and 200 ms give one reload at 450 ms.
void QHProjectManagerViewController::scheduleReload()
{
    m_reloadLater.start();
}

// The selection is cleared ahead of the reload so that a project with the same name in the new
// collection is not selected in its place.
void QHProjectManagerViewController::collectionDidSwitch()
{
    m_outline->clearSelection();
    m_detail->showProject(std::nullopt);
    scheduleReload();
}

// Filters m_allRows without changing it, so a wider filter brings rows back with no new gathering.
void QHProjectManagerViewController::refilter(const std::optional<QString> &reselecting)
{
    const QList<QHProjectTree::Row> shown = QHProjectTree::filtered(m_allRows, m_view);
    // Otherwise selectionChanged could fire while the tree is being swapped, and its handler would
    // update the buttons and the detail pane halfway through. With the signals held back, the
    // buttons, the pane and the viewport are updated by hand at the end.
    const QSignalBlocker quiet(m_outline->selectionModel());
    m_model->setRoots(QHProjectTree::buildTree(shown));
    m_outline->expandAll();
    m_countLabel->setText(QHProjectTree::countSummary(m_allRows, int(shown.size()), m_view));
    if (reselecting) {
        // A project that is filtered out or gone is not found, and nothing is selected for it.
        if (const QHProjectTree::NodePtr found = QHProjectTree::find(m_model->roots(), *reselecting))
            m_outline->selectionModel()->select(
                m_model->indexOf(found.get()), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateButtons();
    m_detail->showProject(selectedNode() ? std::optional(selectedNode()->row) : std::nullopt);
    m_outline->viewport()->update();
}

void QHProjectManagerViewController::setFilterMode(FilterMode mode)
{
    m_view.mode = mode;
    // value() gives null for a mode without a button. Checking the button matters when the mode is
    // set from code; after a click it is checked already.
    if (QToolButton *button = m_filterButtons.value(int(mode)))
        button->setChecked(true);
    refilter(selectedNode() ? std::optional(selectedNode()->name) : std::nullopt);
}

// Keeps the selection, unlike typing. The field is not written, so a caller's text shows only in
// its effect on the list.
void QHProjectManagerViewController::setFilterText(const QString &text)
{
    m_view.text = text.trimmed();
    refilter(selectedNode() ? std::optional(selectedNode()->name) : std::nullopt);
}

void QHProjectManagerViewController::setSort(SortKey key, bool ascending)
{
    m_view.key = key;
    m_view.ascending = ascending;
    refilter(selectedNode() ? std::optional(selectedNode()->name) : std::nullopt);
}

// Columns and SortKey values must share one order, since keys is indexed by column and
// int(m_view.key) is used as a column. Starting from notes descending, a click on notes gives
// ascending, one on name ascending, and one on updated descending.
void QHProjectManagerViewController::columnClicked(int column)
{
    static const SortKey keys[] = { SortKey::name, SortKey::notes, SortKey::tasks, SortKey::updated };
    QHeaderView *columns = m_outline->header();
    if (column < 0 || column >= QHProjectTreeItemModel::statusColumn) {
        // The status column has no order: the indicator goes back to the current one.
        columns->setSortIndicator(int(m_view.key), m_view.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    const SortKey key = keys[column];
    // A new column starts in its own direction (names up, counts and dates down); the same one turns.
    const bool ascending = key == m_view.key ? !m_view.ascending : key == SortKey::name;
    columns->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    setSort(key, ascending);
}

// The node belongs to the tree that refilter() replaces, so callers copy what they need before
// anything rebuilds it. The result is null when nothing is selected.
const Node *QHProjectManagerViewController::selectedNode() const
{
    const QModelIndexList rows = m_outline->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->node(rows.first());
}

// Searches the shown tree, not m_allRows. The selection is made with signals on, so the detail
// pane and the buttons follow by themselves.
void QHProjectManagerViewController::revealProject(const QString &name)
{
    const QHProjectTree::NodePtr found = QHProjectTree::find(m_model->roots(), name);
    if (!found)
        return;
    const QModelIndex index = m_model->indexOf(found.get());
    m_outline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_outline->scrollTo(index);
}

// Runs after selection changes, refilters and the rewriter's busy notifications. The tooltip
// depends on the row alone and is set even while a pass runs.
void QHProjectManagerViewController::updateButtons()
{
    const Node *node = selectedNode();
    // One pass over the notes at a time: the commands wait for the running one.
    const bool available = node && !QHProjectRewriter::isBusy();
    m_renameButton->setEnabled(available);
    m_archiveButton->setEnabled(available);
    m_deleteButton->setEnabled(available);
    if (!node)
        m_archiveButton->setToolTip(QStringLiteral("Archive / unarchive project"));
    else if (node->row.isArchived)
        m_archiveButton->setToolTip(QStringLiteral("Unarchive \u2014 put this project back in the pickers"));
    else
        m_archiveButton->setToolTip(QStringLiteral(
            "Archive \u2014 take this project out of the pickers; its notes and tasks keep their labels"));
}
