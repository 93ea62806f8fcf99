/*
 * Shows the task lists as a column of painted rows under tabs and a find field, with a pane for
 * the selected tasks beside it. reload is the centre: from the model's snapshot, the tab, the
 * folds and the search it makes the rows, measures them and swaps them in. m_rows and m_rowHeights
 * run index for index, and the Qt model, painting and hit-testing read them. A tap on a status
 * circle goes to m_hold, which calls back through changed to redraw and through commit to write.
 * After an edit a qhTaskListsChanged notification brings the reload.
 */
#include "QHTaskListsViewController.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/TaskPanes/QHTaskPaneViewController.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

using QHTaskLists::HeaderRow;
using QHTaskLists::MoreRow;
using QHTaskLists::Row;
using QHTaskLists::TaskRow;
namespace Layout = QHTaskCardLayout;

// ---- The list's model and delegate: the controller keeps the rows, they only show them ----

class QHTaskListsRowModel : public QAbstractListModel {
public:
    explicit QHTaskListsRowModel(QHTaskListsViewController *owner) : QAbstractListModel(owner), m_owner(owner) { }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat, so a valid parent has no children.
        return parent.isValid() ? 0 : int(m_owner->rows().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_owner->rows().size())
            return {};
        switch (role) {
        case Qt::AccessibleTextRole:
        case Qt::DisplayRole:
            return m_owner->accessibleText(index.row());
        case Qt::SizeHintRole: {
            const QList<qreal> &heights = m_owner->rowHeights();
            // A row that has no measured height yet gets the header height instead of a read past
            // the end of the list.
            const qreal height = index.row() < heights.size() ? heights[index.row()] : Layout::headerHeight;
            // Rounded up, because cutting 70.4 to 70 would clip the bottom of the card. The width
            // stays 0; RowDelegate puts in the width of the view.
            return QSize(0, int(std::ceil(height)));
        }
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid() || index.row() >= m_owner->rows().size())
            return Qt::NoItemFlags;
        // Only cards can be selected. Headers and "more" rows stay enabled so that clicks on them
        // still reach the delegate.
        if (std::holds_alternative<TaskRow>(m_owner->rows()[index.row()]))
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return Qt::ItemIsEnabled;
    }
    // The rows live in the controller and are already swapped when this runs, so there is nothing
    // to do between the two signals. A reset makes the view forget its selection and current row,
    // which is why reload remembers task ids and selects them again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void heightsChanged(int first, int last)
    {
        // An empty range is let through silently, so a caller may pass 0 and size - 1 for an empty
        // list.
        if (first <= last)
            emit dataChanged(index(first), index(last), { Qt::SizeHintRole });
    }

private:
    QHTaskListsViewController *m_owner;
};

namespace {

constexpr int holdMilliseconds = int(QHTaskStatusHold::duration * 1000);
// A leaving card is fainter than a dimmed one, and where both hold, leaving wins in holdDisplay
// and in rowOpacity.
constexpr double leavingAlpha = 0.4;
constexpr double dimmedAlpha = 0.6;
constexpr int fadeMilliseconds = 300;

// Keeps nothing of its own: painting and clicks go to the controller with the row and its
// rectangle, so that both work out the same card geometry.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(QHTaskListsViewController *owner) : QStyledItemDelegate(owner), m_owner(owner) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_owner->paintRow(*painter, option, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(option.rect.width(), index.data(Qt::SizeHintRole).toSize().height());
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
            && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A right click must not tap a status or fold a section on its way to the context menu.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The press decides; the release and a double click on the same control are taken too.
        if (event->type() == QEvent::MouseButtonPress)
            return m_owner->clickRow(index.row(), option.rect, mouse->position(), mouse->modifiers());
        // The -1 stands for "not a press": clickRow then only answers whether the point belongs to
        // a control and changes nothing. With the real modifiers, the release would fold a section
        // back that the press had just opened.
        return m_owner->clickRow(index.row(), option.rect, mouse->position(), Qt::KeyboardModifier(-1));
    }

private:
    QHTaskListsViewController *m_owner;
};

QString statusName(qint64 status)
{
    static const QString names[] { QStringLiteral("Not started"), QStringLiteral("In progress"),
        QStringLiteral("Done"), QStringLiteral("Cancelled") };
    // The index stays inside the array whatever the note holds: 7 gets the name of 3, and -1 the
    // name of 0.
    return names[std::clamp<qint64>(status, 0, 3)];
}

QString statusSymbol(qint64 status)
{
    switch (status) {
    case 1:
        return QStringLiteral("circle.lefthalf.filled");
    case 2:
        return QStringLiteral("checkmark.circle.fill");
    case 3:
        return QStringLiteral("xmark.circle");
    default:
        return QStringLiteral("circle");
    }
}

QString taskKey(const QString &header, const QUuid &id)
{
    // The section's id is part of the key because one task can be listed under several sections,
    // and each of those rows needs a key of its own for rowChanges.
    return QStringLiteral("t:") + header + u':' + QHUuidText::canonical(id);
}

qreal lineHeight(const QFont &font)
{
    return QFontMetricsF(font).lineSpacing();
}

} // namespace

// ---- Construction ----

QHTaskListsViewController::Services QHTaskListsViewController::Services::standard()
{
    Services services;
    // Neither model nor defaults may be null, since the constructor dereferences both in its
    // initialiser list.
    services.model = &QHTaskListsModel::shared();
    services.defaults = &QHUserDefaults::standard();
    services.hold = QHTaskStatusHold::Services::standard();
    services.writeStatus = [](const QHTaskListItem &item, int status, std::function<void(bool)> done) {
        QHTaskFileSurgeon::setStatus(item.noteID, item.id, item.paragraphIndex, status, std::move(done));
    };
    return services;
}

QHTaskListsViewController::QHTaskListsViewController(QWidget *parent)
    : QHTaskListsViewController(Services::standard(), parent)
{
}

// The other members are initialised from m_services, not from the parameter, which has been moved
// from by then. That needs m_services to be declared before them.
QHTaskListsViewController::QHTaskListsViewController(Services services, QWidget *parent)
    : QHTaskListsView(parent)
    , m_services(std::move(services))
    , m_model(*m_services.model)
    , m_defaults(*m_services.defaults)
    , m_hold(m_services.hold)
{
    // A stored tab that is missing or no longer known falls back to the inbox.
    m_tab = QHTaskLists::tabFromRawValue(m_defaults.stringForKey(tabKey).value_or(QString())).value_or(Tab::inbox);
    m_searchText = m_defaults.stringForKey(searchKey).value_or(QString());
    // Kept beside the text so that matches folds the needle once and not for each task. The two
    // have to change together, as they do in setSearchText.
    m_foldedNeedle = QHUnicode::searchFolded(m_searchText);
    const std::optional<QJsonValue> pane = m_defaults.object(showsTaskPaneKey);
    // The pane is shown unless the stored value is a real false; a missing value or one of another
    // type counts as shown.
    m_isTaskPaneShown = pane && pane->isBool() ? pane->toBool() : true;
    m_folds = QHTaskLists::Folds::load(m_defaults);
    // The stored state has to be in place first: build puts the search text into the find field
    // and lays the pane out by m_isTaskPaneShown.
    build();

    QPointer<QHTaskListsViewController> self(this);
    // done is called without a controller too, with false, so that the one who passed it still
    // hears how the write ended.
    m_hold.commit = [self](const QHTaskListItem &item, int status, std::function<void(bool)> done) {
        if (!self) {
            done(false);
            return;
        }
        self->commitHeldStatus(item, status, std::move(done));
    };
    m_hold.changed = [self](const QUuid &id, bool held) {
        if (self)
            self->refreshHeldTask(id, held);
    };
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.addObserver(qhTaskListsChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { reload(true); });
    center.addObserver(QStringLiteral("QHThemeChanged"), this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) {
            // The label's colour is fixed in its style sheet and has to be set again, while the
            // rows read the theme at each paint and need only a repaint.
            m_emptyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(hexString(QHTheme::shared().lightText())));
            m_list->viewport()->update();
        });
    m_movedOnEnd.setSingleShot(true);
    connect(&m_movedOnEnd, &QTimer::timeout, this, [this] { refreshMovedOnLines(); });

    // Each entry pairs what a command does with the test of whether it can be done now. Undo and
    // redo work on the list's own undo manager, the one moveToNote hands to the move panel.
    QHCommandRouter::registerHandlers(this,
        { { QStringLiteral("performTextFinderAction:"),
              { [this](QAction *item) {
                   if (!item || QHCommandRouter::tag(item) == 1)
                       openFind();
               },
                  [](QAction *item) { return !item || QHCommandRouter::tag(item) == 1; } } },
            { QStringLiteral("undo:"),
                { [this](QAction *) { m_listUndoManager.undo(); },
                    [this](QAction *) { return m_listUndoManager.canUndo(); } } },
            { QStringLiteral("redo:"),
                { [this](QAction *) { m_listUndoManager.redo(); },
                    [this](QAction *) { return m_listUndoManager.canRedo(); } } } });

    m_model.start(true);
    // A search kept from the last time filters the list from the start, so its field is opened to
    // show why tasks are absent.
    if (!m_searchText.isEmpty())
        openFind();
    // The first fill, with no selection or position to keep. Without a snapshot the list stays
    // bare and the empty text hidden until the change notification reloads it.
    reload(false);
}

QHTaskListsViewController::~QHTaskListsViewController()
{
    // m_hold is destroyed after this body, and self is not yet null then, because a QPointer is
    // cleared only in the base classes' destructors. A change reported at that point would reach a
    // controller whose members are already going.
    m_hold.changed = {};
}

void QHTaskListsViewController::registerMaker()
{
    QHTaskListsView::setMaker([] { return new QHTaskListsViewController; });
    QHMainToolbar::setTaskListsFind([](QHRootSplitViewController *splitView) {
        // The split view may be null, hold another view in that place or show something other than
        // tasks. False then tells the toolbar that the find was not taken here.
        auto *lists = qobject_cast<QHTaskListsViewController *>(splitView ? splitView->tasksVC() : nullptr);
        if (!lists || !splitView->isShowingTasks())
            return false;
        lists->openFind();
        return true;
    });
}

void QHTaskListsViewController::build()
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QHTheme::shared().tableBackground());
    setPalette(palette);

    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setAccessibleName(QStringLiteral("Task lists"));
    for (const Tab tab : QHTaskLists::allTabs)
        m_tabs->addTab(QHTaskLists::title(tab));
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // reload sets the current tab itself, with m_reloading on. Without this test that would
        // call select, which calls reload again from inside reload.
        if (!m_reloading && index >= 0 && index < int(QHTaskLists::allTabs.size()))
            select(QHTaskLists::allTabs[size_t(index)], true);
    });

    m_boardButton = new QToolButton(this);
    m_boardButton->setText(QStringLiteral("Task Board"));
    m_boardButton->setIcon(QIcon(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(QStringLiteral("rectangle.split.3x1"), 16, devicePixelRatioF()),
        QHTheme::shared().bodyText())));
    m_boardButton->setToolTip(QStringLiteral("Open the Task Board in its own window (Ctrl+Shift+B)"));
    m_boardButton->setAccessibleName(QStringLiteral("Task Board"));
    m_boardButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Until the board's window is registered its button stays disabled.
    m_boardButton->setEnabled(QHTaskWindows::canShowTaskBoard());
    connect(m_boardButton, &QToolButton::clicked, this, [] { QHTaskWindows::showTaskBoard(); });

    m_findRow = new QWidget(this);
    m_findField = new QLineEdit(m_findRow);
    m_findField->setPlaceholderText(QStringLiteral("Find in tasks"));
    m_findField->setAccessibleName(QStringLiteral("Find in tasks"));
    m_findField->setClearButtonEnabled(true);
    m_findField->setText(m_searchText);
    m_findField->installEventFilter(this);
    connect(m_findField, &QLineEdit::textChanged, this, [this](const QString &text) { setSearchText(text); });
    connect(m_findField, &QLineEdit::editingFinished, this, [this] {
        if (m_searchText.isEmpty() && !m_findField->hasFocus())
            closeFind();
    });
    // The closed row has height 0 instead of being hidden: resizeEvent puts the list directly
    // below it by that height, and isFindOpen reads the state from it.
    m_findRow->setFixedHeight(0);
    m_findField->hide();

    m_rowModel = new QHTaskListsRowModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_rowModel);
    m_list->setItemDelegate(new RowDelegate(this));
    m_list->setAccessibleName(QStringLiteral("Tasks"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Both are watched because Qt delivers keys to the list but mouse events to its viewport;
    // eventFilter tells them apart by the object.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_rowMenu = new QMenu(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Below the last row indexAt gives row -1, for which fillRowMenu turns to the selected
        // card. On a header or a "more" row the menu stays empty and is not shown.
        fillRowMenu(m_rowMenu, m_list->indexAt(at).row());
        if (!m_rowMenu->isEmpty())
            m_rowMenu->popup(m_list->viewport()->mapToGlobal(at));
    });

    m_emptyLabel = new QLabel(this);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = m_emptyLabel->font();
    font.setPointSizeF(13);
    m_emptyLabel->setFont(font);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(hexString(QHTheme::shared().lightText())));
    m_emptyLabel->hide();

    m_pane = new QHTaskPaneViewController(this);
    m_pane->onOpenNote = [this](const QHTaskListItem &task) {
        if (delegate)
            delegate->openTaskNote(task);
    };
    m_pane->onDone = [this] { m_list->setFocus(Qt::OtherFocusReason); };
    m_pane->onDelete = [this](const QHTaskListItem &task) { deleteTask(task); };
    m_pane->onMove = [this](const QHTaskListItem &task) { moveToNote(task); };
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While reload swaps the rows the selection goes away and comes back. Passing that on
        // would make the pane drop its tasks and take them up again, so reload shows the selection
        // once at the end.
        if (!m_replacingRows)
            showSelectionInPane();
    });
    applyTaskPaneShown();
}

int QHTaskListsViewController::contentWidth() const
{
    if (!m_isTaskPaneShown)
        return width();
    // The pane takes 0.4 of the width, never less than 280, while the list keeps 320 when it can.
    const int pane = std::max(280, std::min(int(width() * 0.4), width() - 320));
    // At 1000 the pane gets 400 and the list 600; at 600 the pane takes its 280 and leaves 320; at
    // 500 the list is down to 220. Below 280 the list's width stops at 0 instead of going
    // negative.
    return std::max(width() - pane, 0);
}

void QHTaskListsViewController::applyTaskPaneShown()
{
    m_pane->setVisible(m_isTaskPaneShown);
    resizeEvent(nullptr);
}

void QHTaskListsViewController::showSelectionInPane()
{
    if (!m_isTaskPaneShown)
        return;
    QList<int> selected;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        selected.append(index.row());
    // The selection model returns indexes in no promised order. The pane is to get the tasks from
    // top to bottom.
    std::sort(selected.begin(), selected.end());
    QList<QHTaskListItem> items;
    for (const int row : std::as_const(selected)) {
        if (const std::optional<QHTaskListItem> task = item(row))
            items.append(*task);
    }
    m_pane->show(items);
}

void QHTaskListsViewController::commitDraft()
{
    m_pane->commitDraft();
}

void QHTaskListsViewController::resizeEvent(QResizeEvent *event)
{
    // Also called with null, by applyTaskPaneShown, openFind and closeFind, to lay everything out
    // again at the same size. The base class is given real events only.
    if (event)
        QHTaskListsView::resizeEvent(event);
    const int width = contentWidth();
    m_pane->setGeometry(width, 0, this->width() - width, height());
    const QSize tabs = m_tabs->sizeHint();
    // 76 pixels stay free for the margins, the gap and the board button, so at a width of 400 the
    // bar gets at most 324 however many it asks for.
    m_tabs->setGeometry(16, 12, std::min(tabs.width(), std::max(width - 16 - 12 - 16 - 32, 0)), tabs.height());
    updateBoardButton();
    // QRect::bottom lies one short of the edge, hence the + 1: a bar of height 30 from 12 has its
    // bottom at 41, and the find row starts 10 below the edge at 52.
    const int findTop = m_tabs->geometry().bottom() + 1 + 10;
    m_findRow->setGeometry(0, findTop, width, m_findRow->height());
    m_findField->setGeometry(16, 0, std::max(width - 32, 0), 30);
    const int listTop = findTop + m_findRow->height();
    m_list->setGeometry(0, listTop, width, std::max(height() - listTop, 0));
    const int labelWidth = std::min(380, std::max(width - 32, 0));
    m_emptyLabel->setGeometry((width - labelWidth) / 2, listTop + 50, labelWidth, m_emptyLabel->heightForWidth(labelWidth));
    const qreal listWidth = m_list->viewport()->width();
    // Text wraps anew only when the width changes, so a change of height alone measures nothing.
    // heights stores the new width in m_heightsWidth, which ends the condition.
    if (listWidth > 0 && listWidth != m_heightsWidth && !m_rows.isEmpty()) {
        m_rowHeights = heights(m_rows, listWidth);
        m_rowModel->heightsChanged(0, int(m_rows.size()) - 1);
    }
}

void QHTaskListsViewController::updateBoardButton()
{
    // The size hint depends on the style, so the full style is set first to measure the button
    // with its text. Otherwise a button once shrunk to its icon would report that width and never
    // find its room too small.
    m_boardButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int full = m_boardButton->sizeHint().width();
    // With 700 for the list and tabs of 400 the button has 700 - 400 - 44 = 256 pixels; when its
    // text needs more, only the icon is shown.
    const int room = contentWidth() - m_tabs->sizeHint().width() - 16 - 12 - 16;
    const Qt::ToolButtonStyle style = room >= full ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    m_boardButton->setToolButtonStyle(style);
    const QSize size = m_boardButton->sizeHint();
    m_boardButton->setGeometry(contentWidth() - 16 - size.width(), m_tabs->geometry().center().y() - size.height() / 2,
        size.width(), size.height());
}

bool QHTaskListsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_findField) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                focusList();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Clearing the field runs setSearchText through its signal, which takes the filter
                // off and reloads the list before the row closes.
                if (!m_findField->text().isEmpty())
                    m_findField->clear();
                closeFind();
                focusList();
                return true;
            }
        } else if (watched == m_list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            openSelectedTask();
            return true;
        } else if (watched == m_list && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
            deleteSelectedTask();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_list->viewport()) {
        // A double click on a card, away from its circle, opens its task.
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The filter sees the event before the view and the delegate do. With -1 clickRow only
        // says whether the point is on the status circle; if it is, the event goes on and no note
        // is opened.
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && item(index.row())
            && !clickRow(index.row(), m_list->visualRect(index), mouse->position(), Qt::KeyboardModifier(-1))) {
            openRow(index.row());
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_findField && m_searchText.isEmpty()) {
        // An empty find row closes when the focus leaves it. With text in it the row stays, since
        // the list is still filtered.
        closeFind();
    }
    return QHTaskListsView::eventFilter(watched, event);
}

// ---- Reload ----

void QHTaskListsViewController::reload(bool keep)
{
    const std::optional<QHTaskListsModel::Snapshot> &snapshot = m_model.snapshot();
    m_snapshot = snapshot;
    // Ids are remembered, not row numbers, because the rows may move. select and setSearchText
    // pass false, as another tab or filter starts with no selection of its own.
    const QList<QUuid> remembered = keep ? selectedTaskIDs() : QList<QUuid>();
    const int scrolled = m_list->verticalScrollBar()->value();
    const bool finding = !m_searchText.isEmpty();

    m_reloading = true;
    for (size_t i = 0; i < QHTaskLists::allTabs.size(); ++i)
        m_tabs->setTabText(int(i), tabLabel(QHTaskLists::allTabs[i]));
    const auto position = std::find(QHTaskLists::allTabs.begin(), QHTaskLists::allTabs.end(), m_tab);
    m_tabs->setCurrentIndex(position == QHTaskLists::allTabs.end() ? 0 : int(position - QHTaskLists::allTabs.begin()));
    m_reloading = false;

    // Stays empty without a snapshot, and also when the snapshot has no sections for this tab.
    m_currentSections.clear();
    if (m_snapshot) {
        const auto found = m_snapshot->sections.find(m_tab);
        if (found != m_snapshot->sections.end())
            m_currentSections = found->second;
    }
    const QHTaskLists::Folds folds = m_folds;
    const Tab tab = m_tab;
    QHTaskLists::Rows made = QHTaskLists::rows(
        m_currentSections,
        [&](const QHTaskLists::Section &section) { return folds.isFolded(section, tab, finding); },
        finding ? std::function<bool(const QHTaskListItem &)>([this](const QHTaskListItem &item) { return matches(item); })
                : std::function<bool(const QHTaskListItem &)>(),
        m_expandedSections);
    // Collected before the heights are measured: movedOnLine looks in here for the row of the
    // following task. With the old set a card would be measured with a caption it does not show,
    // or without one it does.
    m_shownTaskIDs.clear();
    for (const Row &row : std::as_const(made.rows)) {
        if (const auto *task = std::get_if<TaskRow>(&row))
            m_shownTaskIDs.insert(task->task.id);
    }
    QList<qreal> newHeights = heights(made.rows, m_list->viewport()->width());
    const QList<QUuid> settled = m_hold.settle(m_model.items());

    // A reload that follows the fade of the rows it removes shows the change as the fade began it.
    const bool afterFadeOut = !m_fadingOut.isEmpty();
    // The list is emptied as it is read, so a reload that comes before the timer does its work,
    // and the timer then finds nothing to do. The animations are deleted so that a row coming back
    // under the same key does not start faded out.
    for (const QString &key : std::exchange(m_fadingOut, {}))
        delete m_fades.take(key);
    std::optional<RowChanges> changes;
    // Changes are worked out only for a visible list and only when a held status has settled or a
    // fade has just ended. Any other reload swaps the rows at once, without animation.
    if (keep && (afterFadeOut || !settled.isEmpty()) && isVisible())
        changes = rowChanges(m_rows, made.rows);
    if (changes && !afterFadeOut && !changes->removed.isEmpty()) {
        // The rows that go fade out first, in place; the new rows come once they have.
        const QStringList oldKeys = rowKeys(m_rows);
        for (const int removed : std::as_const(changes->removed)) {
            startRowAnimation(m_fades, oldKeys[removed], 1, 0, fadeMilliseconds);
            m_fadingOut.append(oldKeys[removed]);
        }
        QTimer::singleShot(fadeMilliseconds, this, [self = QPointer<QHTaskListsViewController>(this)] {
            if (self && !self->m_fadingOut.isEmpty())
                self->reload(true);
        });
        // Until the timer's reload, m_rows and m_rowHeights are still the old ones and keep
        // matching what the view shows, so painting and clicks go on working. The snapshot, the
        // sections and the shown ids are already the new ones.
        return;
    }
    // Made before applyRows moves the rows out of made; afterwards there would be nothing left to
    // make keys from.
    const QStringList newKeys = changes ? rowKeys(made.rows) : QStringList();
    // The pane hears of the selection once it is back, not of the rows going and coming.
    const QScopedValueRollback replacingRows(m_replacingRows, true);
    applyRows(std::move(made.rows), std::move(newHeights));
    if (changes) {
        // The rows that came fade in.
        for (const int inserted : std::as_const(changes->inserted))
            startRowAnimation(m_fades, newKeys[inserted], 0, 1, fadeMilliseconds);
    }
    updateEmptyLabel(made.taskCount);
    // The selection comes before the scroll position, because making a row current can scroll the
    // list to it.
    if (!remembered.isEmpty())
        selectRows(remembered);
    if (keep)
        m_list->verticalScrollBar()->setValue(scrolled);
    m_replacingRows = false;
    // Called even when no row is selected any more, so that the pane does not keep a task that has
    // left the list.
    showSelectionInPane();
    scheduleMovedOnRefresh();
}

void QHTaskListsViewController::applyRows(QList<Row> rows, QList<qreal> heights)
{
    // Rows and heights are in place before the reset is announced, because the view asks for
    // counts and sizes as soon as it hears of it. The two lists have to be of the same length.
    m_rows = std::move(rows);
    m_rowHeights = std::move(heights);
    m_rowModel->reset();
}

void QHTaskListsViewController::updateEmptyLabel(int taskCount)
{
    m_emptyLabel->setText(emptyText());
    // Without a snapshot the text stays hidden: nothing has been read yet, which does not mean
    // that there are no tasks.
    m_emptyLabel->setVisible(taskCount == 0 && m_snapshot.has_value());
    // The new text may wrap to another number of lines at the same width. Before the first layout
    // there is no width to wrap at.
    const int labelWidth = m_emptyLabel->width();
    if (labelWidth > 0)
        m_emptyLabel->resize(labelWidth, m_emptyLabel->heightForWidth(labelWidth));
}

QString QHTaskListsViewController::emptyText() const
{
    if (!m_searchText.isEmpty())
        return QStringLiteral("No tasks here match \u201C") + m_searchText + QStringLiteral("\u201D.");
    return QHTaskLists::emptyText(m_tab);
}

bool QHTaskListsViewController::isEmptyTextShown() const
{
    return !m_emptyLabel->isHidden();
}

QString QHTaskListsViewController::tabLabel(Tab tab) const
{
    const QString title = QHTaskLists::title(tab);
    // Only these two tabs carry a number, and none does before there is a snapshot.
    if (!m_snapshot || (tab != Tab::inbox && tab != Tab::today))
        return title;
    std::optional<int> count;
    if (!m_searchText.isEmpty()) {
        // During a search the number has to agree with the filtered list, so the ready counts are
        // of no use and the matching tasks are counted. Tasks in folded sections count too.
        const auto found = m_snapshot->sections.find(tab);
        if (found != m_snapshot->sections.end()) {
            int matching = 0;
            for (const QHTaskLists::Section &section : found->second) {
                // Tasks in dimmed sections are listed but do not add to the number on the tab.
                if (section.isDimmed)
                    continue;
                for (const QHTaskListItem &item : section.items)
                    matching += matches(item) ? 1 : 0;
            }
            count = matching;
        }
    } else {
        const auto found = m_snapshot->counts.find(tab);
        if (found != m_snapshot->counts.end())
            count = found->second;
    }
    return count && *count >= 1 ? title + QStringLiteral("  ") + QString::number(*count) : title;
}

void QHTaskListsViewController::select(Tab tab, bool scrollToTop)
{
    // The pane's draft and the held statuses belong to cards of the old tab, so both are brought
    // to an end while that tab is still the current one.
    commitDraft();
    m_hold.finishAll();
    m_tab = tab;
    m_defaults.setString(tabKey, QHTaskLists::rawValue(tab));
    reload(false);
    if (scrollToTop)
        m_list->verticalScrollBar()->setValue(0);
}

QList<QUuid> QHTaskListsViewController::selectedTaskIDs() const
{
    QList<int> selected;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        selected.append(index.row());
    std::sort(selected.begin(), selected.end());
    QList<QUuid> ids;
    for (const int row : std::as_const(selected)) {
        if (const std::optional<QHTaskListItem> task = item(row))
            ids.append(task->id);
    }
    return ids;
}

void QHTaskListsViewController::selectRows(const QList<QUuid> &ids)
{
    QItemSelection selection;
    // A task may have left the list since its id was remembered; such ids are passed over. When
    // none is left, the selection stays as it is.
    for (const QUuid &id : ids) {
        if (const std::optional<int> found = row(id))
            selection.select(m_rowModel->index(*found), m_rowModel->index(*found));
    }
    if (selection.isEmpty())
        return;
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate, since any other flag would alter the selection of several cards that has just been
    // made.
    m_list->selectionModel()->setCurrentIndex(selection.indexes().first(), QItemSelectionModel::NoUpdate);
}

// ---- State ----

QHTaskListsView::State QHTaskListsViewController::currentState() const
{
    State state;
    state.tab = m_tab;
    state.scrollY = m_list->verticalScrollBar()->value();
    const QModelIndex current = m_list->currentIndex();
    // The current row can be one that a Ctrl-click has deselected, so it counts only while it is
    // selected as well.
    if (current.isValid() && m_list->selectionModel()->isSelected(current)) {
        if (const std::optional<QHTaskListItem> task = item(current.row()))
            state.selectedTaskID = task->id;
    }
    return state;
}

void QHTaskListsViewController::restore(const State &state)
{
    select(state.tab, false);
    if (state.selectedTaskID)
        selectRows({ *state.selectedTaskID });
    // Set last, after the reload has changed the rows and the selection may have moved the view.
    m_list->verticalScrollBar()->setValue(int(state.scrollY));
}

void QHTaskListsViewController::focusList()
{
    if (window())
        m_list->setFocus(Qt::OtherFocusReason);
    // A selection that is already there is kept. Otherwise the first card is selected, passing
    // over headers, so that Return and Delete have a task to work on.
    if (m_list->selectionModel()->hasSelection())
        return;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (std::holds_alternative<TaskRow>(m_rows[i])) {
            m_list->selectionModel()->setCurrentIndex(m_rowModel->index(i), QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

// ---- Find and folds ----

void QHTaskListsViewController::openFind()
{
    m_findRow->setFixedHeight(30);
    m_findField->show();
    resizeEvent(nullptr);
    if (window())
        m_findField->setFocus(Qt::ShortcutFocusReason);
}

void QHTaskListsViewController::closeFind()
{
    m_findRow->setFixedHeight(0);
    m_findField->hide();
    resizeEvent(nullptr);
}

bool QHTaskListsViewController::isFindOpen() const
{
    return m_findRow->height() > 0;
}

void QHTaskListsViewController::setSearchText(const QString &text)
{
    const QString trimmed = QHUnicode::trimmedWhitespaceAndNewlines(text);
    // Spaces at the ends make no new search: going from "milk" to "milk " ends here, with no
    // reload and nothing stored.
    if (trimmed == m_searchText)
        return;
    m_searchText = trimmed;
    m_foldedNeedle = QHUnicode::searchFolded(trimmed);
    if (trimmed.isEmpty()) {
        m_folds.endFind();
        m_defaults.removeObject(searchKey);
    } else {
        m_defaults.setString(searchKey, trimmed);
    }
    // While the user types, the field already holds this text and is left alone, so a space just
    // typed before the next word is not taken away. For a text from elsewhere the field is filled
    // in, and the signal this sends ends at the comparison above.
    if (m_findField->text() != text)
        m_findField->setText(trimmed);
    reload(false);
    m_list->verticalScrollBar()->setValue(0);
}

bool QHTaskListsViewController::matches(const QHTaskListItem &item) const
{
    // Without a search everything matches. Otherwise the folded needle may stand anywhere in the
    // words or in the comment, but not across the two.
    if (m_foldedNeedle.isEmpty())
        return true;
    if (QHUnicode::searchFolded(item.words()).contains(m_foldedNeedle))
        return true;
    return item.comment && QHUnicode::searchFolded(*item.comment).contains(m_foldedNeedle);
}

void QHTaskListsViewController::toggleFold(const QString &sectionID, bool all)
{
    const bool finding = !m_searchText.isEmpty();
    if (all) {
        // A mixed state folds everything first; only when all sections are folded already does the
        // click open them all.
        const bool allFolded = m_folds.allFolded(m_currentSections, m_tab, finding);
        m_folds.setAll(!allFolded, m_tab, finding, m_currentSections);
    } else {
        // Folding needs the section itself, not just its id, as whether it is folded now depends
        // on the section, the tab and the search. An unknown id changes nothing.
        for (const QHTaskLists::Section &section : std::as_const(m_currentSections)) {
            if (section.id == sectionID) {
                m_folds.toggle(section, m_tab, finding, m_currentSections);
                break;
            }
        }
    }
    m_folds.save(m_defaults);
    reload(true);
}

void QHTaskListsViewController::expandSection(const QString &sectionID)
{
    // The id stays in the set over later reloads, so the section does not shrink again when a task
    // in it changes.
    m_expandedSections.insert(sectionID);
    reload(true);
}

// ---- Opening ----

void QHTaskListsViewController::openRow(int row)
{
    if (const std::optional<QHTaskListItem> task = item(row); task && delegate)
        delegate->openTaskNote(*task);
}

int QHTaskListsViewController::selectedRow() const
{
    const QModelIndex current = m_list->currentIndex();
    // -1 when no row counts as selected, which item answers with none, so callers can pass the
    // result straight on.
    return current.isValid() && m_list->selectionModel()->isSelected(current) ? current.row() : -1;
}

void QHTaskListsViewController::openSelectedTask()
{
    const std::optional<QHTaskListItem> task = item(selectedRow());
    if (!task) {
        QApplication::beep();
        return;
    }
    if (delegate)
        delegate->openTaskNote(*task);
}

// ---- Rows ----

std::optional<QHTaskListItem> QHTaskListsViewController::item(int row) const
{
    // Accepts any number, also the -1 of an invalid index. Headers and "more" rows give none as
    // well, which lets callers use this as the test for a card.
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    if (const auto *task = std::get_if<TaskRow>(&m_rows[row]))
        return task->task;
    return std::nullopt;
}

std::optional<int> QHTaskListsViewController::row(const QUuid &taskID) const
{
    // Finds the first row of the task. A task listed under two sections has a second row that this
    // does not return.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (const auto *task = std::get_if<TaskRow>(&m_rows[i]); task && task->task.id == taskID)
            return i;
    }
    return std::nullopt;
}

qreal QHTaskListsViewController::indent(int row) const
{
    // A card is indented by the depth of the nearest header above it. heights carries the same
    // value along as it walks down, and the two have to agree or the text is measured at another
    // width than it is painted at.
    for (int i = std::min<int>(row, int(m_rows.size()) - 1); i >= 0; --i) {
        if (const auto *header = std::get_if<HeaderRow>(&m_rows[i]))
            return header->section.depth * Layout::indentPerDepth;
    }
    return 0;
}

QHTaskListItem QHTaskListsViewController::shownItem(const QHTaskListItem &item) const
{
    // During the hold the file still has the old status, so the card is drawn from a copy that
    // carries the tapped one.
    if (const std::optional<int> held = m_hold.status(item.id))
        return item.withStatus(*held);
    return item;
}

QHTaskLists::Marks QHTaskListsViewController::marks(const QHTaskListItem &item) const
{
    // The snapshot's marks were made for the stored status and serve as long as nothing is held.
    // For a held card they are worked out again from the item as shown.
    if (!m_hold.status(item.id))
        return m_snapshot ? m_snapshot->marks.value(item.id) : QHTaskLists::Marks {};
    return QHTaskLists::marks(shownItem(item), m_hold.now(), QHCalendar::current());
}

std::optional<QHTaskCardText::MovedOnLine> QHTaskListsViewController::movedOnLine(const QHTaskListItem &item) const
{
    const QDateTime now = m_hold.now();
    const std::optional<QHTaskListsModel::TakenMove> taken = m_model.movedOn(item.id, now);
    if (!taken)
        return std::nullopt;
    // When the following task has a row of its own in this list, the caption would only repeat it
    // and is left out. An item that is its own successor keeps the caption.
    if (taken->move.nextID != item.id && m_shownTaskIDs.contains(taken->move.nextID))
        return std::nullopt;
    return QHTaskCardText::movedOnLine(taken->move, now);
}

qreal QHTaskListsViewController::wordsHeight(const QString &words, qreal width)
{
    // The leading letter keeps words and comments apart in the one cache: the same text has
    // different heights in the two fonts.
    const QString key = u'w' + QString::number(width) + u'|' + words;
    const auto found = m_measured.constFind(key);
    if (found != m_measured.cend())
        return *found;
    // At least one line, so that a task without words keeps room for its status circle.
    const qreal height = std::max(std::ceil(QHTaskCardStyle::wrappedHeight(words, QHTaskCardStyle::wordsFont(), width)),
        std::ceil(lineHeight(QHTaskCardStyle::wordsFont())));
    m_measured.insert(key, height);
    return height;
}

qreal QHTaskListsViewController::commentHeight(const QString &comment, qreal width)
{
    const QString key = u'c' + QString::number(width) + u'|' + comment;
    const auto found = m_measured.constFind(key);
    if (found != m_measured.cend())
        return *found;
    // Never more than two lines, the same limit that paintRow passes when it draws the comment.
    const qreal height = std::min(std::ceil(2 * lineHeight(QHTaskCardStyle::commentFont())),
        std::ceil(QHTaskCardStyle::wrappedHeight(comment, QHTaskCardStyle::commentFont(), width, 2)));
    m_measured.insert(key, height);
    return height;
}

QHTaskCardLayout::Content QHTaskListsViewController::content(const QHTaskListItem &item, qreal width)
{
    Layout::Content content;
    content.wordsHeight = wordsHeight(item.words(), width);
    content.showsMovedOn = movedOnLine(item).has_value();
    // Pills follow the held status, so a tap can add or remove some and change the height.
    // refreshHeldTask measures the card again for that reason.
    const QHTaskListItem shown = shownItem(item);
    const QHTaskLists::Marks itemMarks = marks(item);
    const bool showsPlannedDay = m_tab != Tab::upcoming;
    if (QHTaskCardText::hasPills(shown, itemMarks, showsPlannedDay)) {
        QList<int> widths;
        for (const QHTaskCardStyle::Pill &pill : QHTaskCardStyle::pills(shown, itemMarks, showsPlannedDay))
            widths.append(QHTaskCardStyle::pillWidth(pill));
        // Pills that flow onto two rows add 26 pixels over a single row, so the widths have to be
        // those that are painted.
        content.pillRows = Layout::pillLineCount(widths, width);
    }
    if (const std::optional<QString> comment = QHTaskCardText::firstCommentLine(item))
        content.commentHeight = commentHeight(*comment, width);
    return content;
}

qreal QHTaskListsViewController::cardHeight(const QHTaskListItem &item, qreal indent, qreal width)
{
    // Gathers everything the height depends on, so that the comparison below can tell whether the
    // last measurement still holds.
    MeasuredCard card { item, shownItem(item), marks(item), movedOnLine(item).has_value(), m_tab != Tab::upcoming,
        indent, width, 0 };
    if (const auto known = m_measuredCards.constFind(item.id); known != m_measuredCards.cend()) {
        const MeasuredCard &was = *known;
        // The cache is keyed by task id alone, so each input is compared, down to the item's own
        // content. A task shown at two indents replaces its entry each time and is measured again,
        // which costs time but never gives a wrong height.
        if (was.indent == indent && was.width == width && was.marks == card.marks && was.movedOn == card.movedOn
            && was.showsPlannedDay == card.showsPlannedDay && was.item == item && was.shown == card.shown)
            return was.height;
    }
    // The content is wrapped at the width of the text column, not of the row. paintRow and
    // clickRow ask Layout::textWidth in the same way; a different width there would give parts
    // that do not fit the row's height.
    card.height = Layout::height(content(item, Layout::textWidth(width, indent)));
    const qreal height = card.height;
    m_measuredCards.insert(item.id, std::move(card));
    return height;
}

QList<qreal> QHTaskListsViewController::heights(const QList<Row> &rows, qreal width)
{
    // No measured text is valid at another width, so both caches go together. The width is kept
    // for later measurements of single cards, in refreshHeldTask and refreshMovedOnLines.
    if (width != m_heightsWidth) {
        m_heightsWidth = width;
        m_measured.clear();
        m_measuredCards.clear();
    }
    QList<qreal> result;
    result.reserve(rows.size());
    qreal rowIndent = 0;
    for (const Row &row : rows) {
        if (const auto *header = std::get_if<HeaderRow>(&row)) {
            rowIndent = header->section.depth * Layout::indentPerDepth;
            result.append(Layout::headerHeight);
        } else if (const auto *task = std::get_if<TaskRow>(&row)) {
            result.append(cardHeight(task->task, rowIndent, width));
        } else {
            result.append(Layout::moreHeight);
        }
    }
    return result;
}

QStringList QHTaskListsViewController::rowKeys(const QList<Row> &rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    QString header;
    for (const Row &row : rows) {
        if (const auto *head = std::get_if<HeaderRow>(&row)) {
            header = head->section.id;
            keys.append(QStringLiteral("h:") + header);
        } else if (const auto *task = std::get_if<TaskRow>(&row)) {
            keys.append(taskKey(header, task->task.id));
        } else {
            keys.append(QStringLiteral("m:") + std::get<MoreRow>(row).sectionID);
        }
    }
    return keys;
}

std::optional<QHTaskListsViewController::RowChanges> QHTaskListsViewController::rowChanges(
    const QList<Row> &from, const QList<Row> &to)
{
    const QStringList oldKeys = rowKeys(from);
    const QStringList newKeys = rowKeys(to);
    const QSet<QString> oldSet(oldKeys.begin(), oldKeys.end());
    const QSet<QString> newSet(newKeys.begin(), newKeys.end());
    // A key that appears twice cannot say which of its rows stayed, so there is no answer and the
    // caller swaps the rows without animation.
    if (oldSet.size() != oldKeys.size() || newSet.size() != newKeys.size())
        return std::nullopt;
    QStringList oldSurvivors;
    QStringList newSurvivors;
    RowChanges changes;
    for (int i = 0; i < oldKeys.size(); ++i) {
        if (newSet.contains(oldKeys[i]))
            oldSurvivors.append(oldKeys[i]);
        else
            changes.removed.append(i);
    }
    for (int i = 0; i < newKeys.size(); ++i) {
        if (oldSet.contains(newKeys[i]))
            newSurvivors.append(newKeys[i]);
        else
            changes.inserted.append(i);
    }
    // Rows that stay must also keep their order. From a, b, c to a, c, d the survivors are a, c on
    // both sides, with 1 removed and 2 inserted; from a, b to b, a they differ and there is no
    // answer.
    if (oldSurvivors != newSurvivors)
        return std::nullopt;
    return changes;
}

QString QHTaskListsViewController::accessibleText(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    if (const auto *header = std::get_if<HeaderRow>(&m_rows[row])) {
        const QHTaskLists::Section &section = header->section;
        // A header with no tasks to show is read as its title alone, without count or fold state.
        if (header->shown <= 0)
            return section.title;
        QStringList parts;
        parts.append(section.isFavourite ? QStringLiteral("Favourite, ") + section.title : section.title);
        parts.append(header->shown == 1 ? QStringLiteral("1 task") : QStringLiteral("%1 tasks").arg(header->shown));
        if (section.overdueCount > 0)
            parts.append(QStringLiteral("%1 overdue").arg(section.overdueCount));
        if (section.dueTodayCount > 0)
            parts.append(QStringLiteral("%1 due today").arg(section.dueTodayCount));
        parts.append(header->folded ? QStringLiteral("folded") : QStringLiteral("open"));
        return parts.join(QStringLiteral(", "));
    }
    if (const auto *more = std::get_if<MoreRow>(&m_rows[row]))
        return QStringLiteral("Show ")
            + (more->hidden == 1 ? QStringLiteral("1 more task") : QStringLiteral("%1 more tasks").arg(more->hidden));
    const auto &task = std::get<TaskRow>(m_rows[row]);
    // Read from the item as shown, so that a held status is spoken as it is drawn.
    const QHTaskListItem shown = shownItem(task.task);
    QStringList parts { shown.words() };
    if (const std::optional<QHTaskCardText::MovedOnLine> caption = movedOnLine(task.task))
        parts.append(caption->text);
    for (const QHTaskCardStyle::Pill &pill :
        QHTaskCardStyle::pills(shown, marks(task.task), m_tab != Tab::upcoming))
        parts.append(pill.text);
    parts.append(QHTaskCardText::place(shown, m_tab == Tab::all));
    if (const std::optional<QString> comment = QHTaskCardText::firstCommentLine(shown))
        parts.append(*comment);
    const qint64 status = std::clamp<qint64>(shown.statusRaw, 0, 3);
    parts.append(QStringLiteral("Status: ") + statusName(status));
    return parts.join(QStringLiteral(", "));
}

// ---- The hold on the cards ----

QHTaskListsViewController::HoldDisplay QHTaskListsViewController::holdDisplay(const QUuid &id) const
{
    HoldDisplay display;
    const std::optional<int> shownRow = row(id);
    // row finds cards only, so the get cannot meet a header.
    const bool dimmed = shownRow && std::get<TaskRow>(m_rows[*shownRow]).dimmed;
    display.alpha = m_hold.isLeaving(id) ? leavingAlpha : dimmed ? dimmedAlpha : 1;
    // With 0.05 seconds or less to go a ring would only flicker and is not started. Otherwise it
    // starts at the share of the hold that is left, at 0.5 when half of the time has passed, and
    // runs for the rest of it.
    if (const std::optional<double> left = m_hold.remaining(id, m_hold.now()); left && *left > 0.05) {
        display.ringStart = *left / QHTaskStatusHold::duration;
        display.ringSeconds = *left;
    }
    return display;
}

void QHTaskListsViewController::tapStatus(int row)
{
    if (const std::optional<QHTaskListItem> task = item(row))
        m_hold.tap(*task);
}

void QHTaskListsViewController::startRowAnimation(
    QHash<QString, QVariantAnimation *> &slot, const QString &key, double from, double to, int milliseconds)
{
    // A reference into the hash: a missing key is inserted as null and filled just below. The one
    // animation is then used again for every later change under that key, so its connection is
    // made once.
    QVariantAnimation *&animation = slot[key];
    if (!animation) {
        animation = new QVariantAnimation(this);
        connect(animation, &QVariantAnimation::valueChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    }
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(std::max(milliseconds, 1));
    animation->start();
}

void QHTaskListsViewController::refreshHeldTask(const QUuid &id, bool held)
{
    const std::optional<int> shownRow = row(id);
    // The card may be folded away, filtered out or on another tab; there is nothing to draw then.
    if (!shownRow)
        return;
    const HoldDisplay display = holdDisplay(id);
    QVariantAnimation *&ring = m_rings[id];
    if (!ring) {
        ring = new QVariantAnimation(this);
        connect(ring, &QVariantAnimation::valueChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    }
    ring->stop();
    // Without a countdown the ring is left stopped at 0, and paintRow draws rings only while they
    // run.
    if (display.ringStart) {
        ring->setStartValue(*display.ringStart);
        ring->setEndValue(0.0);
        ring->setDuration(int(display.ringSeconds * 1000));
        ring->start();
    } else {
        ring->setStartValue(0.0);
        ring->setEndValue(0.0);
    }
    // The list of one row has no header in it, so the key carries the task's id without a section.
    // rowOpacity makes its key for m_alphas in the same way, and the two have to stay alike.
    const QString key = rowKeys({ m_rows[*shownRow] }).first();
    const QVariantAnimation *alpha = m_alphas.value(key);
    // Starts from the opacity the card has at this moment, so that a second tap during the fade
    // does not make it jump back to full.
    const double from = alpha ? alpha->currentValue().toDouble() : (std::get<TaskRow>(m_rows[*shownRow]).dimmed ? dimmedAlpha : 1);
    startRowAnimation(m_alphas, key, from, display.alpha, fadeMilliseconds);
    if (held) {
        QVariantAnimation *&spring = m_springs[id];
        if (!spring) {
            // The circle's symbol starts at 0.6 of its size, overshoots to 1.18 after 180 ms, dips
            // to 0.94 at 300 ms and rests at 1 after 400 ms. The keys never change, so they are
            // set once.
            spring = new QVariantAnimation(this);
            spring->setStartValue(0.6);
            spring->setKeyValueAt(0.45, 1.18);
            spring->setKeyValueAt(0.75, 0.94);
            spring->setEndValue(1.0);
            spring->setDuration(400);
            connect(spring, &QVariantAnimation::valueChanged, m_list->viewport(), qOverload<>(&QWidget::update));
        }
        spring->stop();
        spring->start();
    }
    // The card shows the held status: its pills and height follow.
    const qreal height = cardHeight(std::get<TaskRow>(m_rows[*shownRow]).task, indent(*shownRow), m_heightsWidth);
    // Telling the view of a new height makes it lay the rows out again, so that is done only when
    // the height really differs.
    if (*shownRow < m_rowHeights.size() && m_rowHeights[*shownRow] != height) {
        m_rowHeights[*shownRow] = height;
        m_rowModel->heightsChanged(*shownRow, *shownRow);
    }
    m_list->viewport()->update();
}

void QHTaskListsViewController::commitHeldStatus(const QHTaskListItem &item, int status, std::function<void(bool)> done)
{
    m_hold.finish(item.id);
    performEdit(QStringLiteral("change"), item, std::move(done),
        [write = m_services.writeStatus, item, status](std::function<void(bool)> written) {
            write(item, status, std::move(written));
        });
}

// ---- Row commands ----

void QHTaskListsViewController::performEdit(
    const QString &title, const QHTaskListItem &item, std::function<void(bool)> completion, FileEdit edit)
{
    // The write may end after the controller is gone. The callback therefore uses only copies and
    // this pointer, and a report then comes up without a window.
    QPointer<QHTaskListsViewController> self(this);
    edit([self, title, item, completion = std::move(completion)](bool ok) {
        // The caller hears of the result first, failed or not; the report to the user comes after
        // that.
        if (completion)
            completion(ok);
        if (ok)
            return;
        // Fetched right in the callback, as it is the reason of the last failure and not one tied
        // to this edit. Without a reason the failure brings up no report.
        const std::optional<QString> reason = QHTaskFileSurgeon::lastFailureReason();
        if (!reason)
            return;
        QHNoteWriteReport report(title);
        report.fail(item.noteID, item.noteTitle, *reason);
        if (const auto &show = QHDocumentServices::shared().showReport)
            show(report, self ? self->window() : nullptr);
    });
}

void QHTaskListsViewController::performRowEdit(const QHTaskListItem &item, FileEdit edit)
{
    // A status still held for this task is finished before the new edit starts, so the two are not
    // left pending side by side.
    m_hold.finish(item.id);
    performEdit(QStringLiteral("change"), item, {}, std::move(edit));
}

void QHTaskListsViewController::moveToNote(const QHTaskListItem &item)
{
    if (!window() || !QHTaskWindows::canShowTaskMovePanel())
        return;
    // Held statuses and the pane's draft are dealt with before the panel opens, while the task is
    // still in its old note.
    m_hold.finishAll();
    commitDraft();
    QHTaskWindows::showTaskMovePanel(item, window(), &m_listUndoManager);
}

QHTaskRowMenu::Actions QHTaskListsViewController::rowActions(const QHTaskListItem &item, int row)
{
    using Surgeon = QHTaskFileSurgeon;
    using Done = std::function<void(bool)>;
    // The actions work on a copy of the item and a guarded pointer: the list can reload, or the
    // controller go, while the menu is open.
    QPointer<QHTaskListsViewController> self(this);
    QHTaskRowMenu::Actions actions;
    actions.openInNote = [self, item] {
        if (self && self->delegate)
            self->delegate->openTaskNote(item);
    };
    // Left unset when no editor is available, as is the move below without its panel. The row only
    // places the popover; the task edited is the copied item.
    if (QHTaskWindows::canShowTaskEditor()) {
        actions.editTask = [self, item, row] {
            if (self)
                self->editTaskInPopover(item, row);
        };
    }
    if (QHTaskWindows::canShowTaskMovePanel()) {
        actions.moveToNote = [self, item] {
            if (self)
                self->moveToNote(item);
        };
    }
    actions.schedule = [self, item](const std::optional<QDateTime> &day) {
        if (self)
            self->performRowEdit(item, [item, day](Done done) {
                Surgeon::setScheduledDate(item.noteID, item.id, item.paragraphIndex, day, std::move(done));
            });
    };
    actions.setDue = [self, item](const std::optional<QDateTime> &day) {
        if (self)
            self->performRowEdit(item, [item, day](Done done) {
                Surgeon::setDueDate(item.noteID, item.id, item.paragraphIndex, day, std::move(done));
            });
    };
    actions.setPriority = [self, item](int priority) {
        if (self)
            self->performRowEdit(item, [item, priority](Done done) {
                Surgeon::setPriority(item.noteID, item.id, item.paragraphIndex, priority, std::move(done));
            });
    };
    actions.setStatus = [self, item](int status) {
        if (self)
            self->performRowEdit(item, [write = self->m_services.writeStatus, item, status](Done done) {
                write(item, status, std::move(done));
            });
    };
    actions.deleteTask = [self, item] {
        if (self)
            self->deleteTask(item);
    };
    return actions;
}

void QHTaskListsViewController::fillRowMenu(QMenu *menu, int clickedRow)
{
    // The one menu is filled anew each time, and the old actions hold copies of an earlier task.
    // Callers rely on it staying empty when there is no card.
    menu->clear();
    const int row = clickedRow >= 0 ? clickedRow : selectedRow();
    if (const std::optional<QHTaskListItem> task = item(row))
        QHTaskRowMenu::menu(menu, *task, true, rowActions(*task, row));
}

void QHTaskListsViewController::editTaskInPopover(const QHTaskListItem &item, int row)
{
    const QRect rowRect = m_list->visualRect(m_rowModel->index(row));
    // The popover needs a visible row to point at; when the row has been scrolled out of sight,
    // nothing opens.
    if (rowRect.isEmpty() || !m_list->viewport()->rect().intersects(rowRect))
        return;
    QPointer<QHTaskListsViewController> self(this);
    QHTaskWindows::showTaskEditor(item, rowRect, m_list->viewport(), [self, item] {
        if (self && self->delegate)
            self->delegate->openTaskNote(item);
    });
}

void QHTaskListsViewController::deleteSelectedTask()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // Exactly one selected card is deleted. With several selected, or none, the key only beeps.
    const std::optional<QHTaskListItem> task
        = selected.size() == 1 ? item(selected.first().row()) : std::optional<QHTaskListItem>();
    if (!task) {
        QApplication::beep();
        return;
    }
    deleteTask(*task);
}

void QHTaskListsViewController::deleteTask(const QHTaskListItem &item)
{
    QPointer<QHTaskListsViewController> self(this);
    QHTaskDeletionPrompt::ask(item, window(), [self, item](QHTaskDeletionPrompt::Choice choice) {
        // The answer can come long after the question, when the controller may have been closed;
        // the choice is then dropped.
        if (self)
            self->applyDeletionChoice(choice, item);
    });
}

void QHTaskListsViewController::applyDeletionChoice(QHTaskDeletionPrompt::Choice choice, const QHTaskListItem &item)
{
    using Choice = QHTaskDeletionPrompt::Choice;
    if (choice == Choice::keep)
        return;
    // The pane's edits of the task are not written after it changed or went.
    if (m_pane->items().size() == 1 && m_pane->items().first().id == item.id)
        m_pane->discardDraft();
    m_hold.finish(item.id);
    if (choice == Choice::skip) {
        // Skipping leaves the line in the note and writes status 3, the one statusName calls
        // cancelled.
        performEdit(QStringLiteral("change"), item, {},
            [write = m_services.writeStatus, item](std::function<void(bool)> done) { write(item, 3, std::move(done)); });
        return;
    }
    performEdit(QStringLiteral("delete a task in"), item, {}, [item](std::function<void(bool)> done) {
        QHTaskFileSurgeon::deleteTask(item.noteID, item.id, item.paragraphIndex, std::move(done));
    });
}

double QHTaskListsViewController::rowOpacity(int row) const
{
    const QString key = rowKeys({ m_rows[row] }).first();
    double opacity = 1;
    if (const QVariantAnimation *fade = m_fades.value(key)) {
        // A row that has faded out stays out until the reload removes it.
        if (fade->state() == QAbstractAnimation::Running || fade->endValue().toDouble() == 0)
            opacity *= fade->currentValue().toDouble();
    }
    // This animation already ends at the leaving or dimmed value, so the plain value below must
    // not be applied as well: 0.4 taken twice would leave 0.16.
    if (const QVariantAnimation *alpha = m_alphas.value(key))
        return opacity * alpha->currentValue().toDouble();
    const auto *task = std::get_if<TaskRow>(&m_rows[row]);
    if (task)
        opacity *= m_hold.isLeaving(task->task.id) ? leavingAlpha : task->dimmed ? dimmedAlpha : 1;
    return opacity;
}

// ---- Moved-on captions ----

void QHTaskListsViewController::scheduleMovedOnRefresh()
{
    m_movedOnEnd.stop();
    const QDateTime now = m_hold.now();
    const std::optional<QDateTime> end = m_model.nextMovedOnEnd(now);
    if (!end)
        return;
    // The 50 ms put the timer safely past the end, so that the caption is really over when the
    // lines are looked at again. An end already past is treated as due now.
    m_movedOnEnd.start(int(std::max<qint64>(0, now.msecsTo(*end)) + 50));
}

void QHTaskListsViewController::refreshMovedOnLines()
{
    const QModelIndex first = m_list->indexAt(QPoint(0, 0));
    // Below the last row there is no index, so a list shorter than the viewport runs to its last
    // row. A card whose caption has ended becomes lower, and the rows below it move up.
    const QModelIndex last = m_list->indexAt(QPoint(0, m_list->viewport()->height() - 1));
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : int(m_rows.size()) - 1;
    for (int i = from; i <= to && i < m_rows.size(); ++i) {
        const auto *task = std::get_if<TaskRow>(&m_rows[i]);
        if (!task || i >= m_rowHeights.size())
            continue;
        const qreal height = cardHeight(task->task, indent(i), m_heightsWidth);
        if (height != m_rowHeights[i]) {
            m_rowHeights[i] = height;
            m_rowModel->heightsChanged(i, i);
        }
    }
    m_list->viewport()->update();
    scheduleMovedOnRefresh();
}

// ---- Painting ----

void QHTaskListsViewController::paintRow(QPainter &painter, const QStyleOptionViewItem &option, int row) const
{
    if (row < 0 || row >= m_rows.size())
        return;
    QHTheme &theme = QHTheme::shared();
    const bool dark = QHTaskCardStyle::isDark();
    const QRectF rect = option.rect;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn for the row. The painter goes on to the next rows, so each way
    // out below has to restore it.
    painter.setOpacity(rowOpacity(row));

    if (const auto *header = std::get_if<HeaderRow>(&m_rows[row])) {
        painter.fillRect(rect, theme.tableBackground());
        const QHTaskLists::Section &section = header->section;
        const qreal leading = rect.left() + section.depth * Layout::indentPerDepth + 18;
        const qreal middle = rect.center().y() + 2;
        QHTaskCardStyle::paintSymbol(painter,
            header->folded ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
            QRectF(leading, middle - 7, 14, 14), theme.lightText());
        QFont title;
        title.setPointSizeF(15);
        title.setWeight(QFont::DemiBold);
        qreal x = leading + 14 + 6;
        const QFontMetricsF metrics(title);
        // Puts the middle of the letters, not the baseline, at the row's middle: with an ascent of
        // 14 and a descent of 4 the baseline lies 5 below it.
        const qreal baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
        painter.setFont(title);
        if (section.isFavourite) {
            const QString star = QStringLiteral("\u2605 ");
            painter.setPen(QHEditorColors::systemYellow());
            painter.drawText(QPointF(x, baseline), star);
            x += metrics.horizontalAdvance(star);
        }
        // The title gets all the width up to the margin and is cut with an ellipsis there. The
        // count and the badges take what it leaves.
        const qreal room = std::max<qreal>(rect.right() - 16 - x, 0);
        const QString titleText = metrics.elidedText(section.title, Qt::ElideRight, room);
        painter.setPen(theme.headingText());
        painter.drawText(QPointF(x, baseline), titleText);
        x += metrics.horizontalAdvance(titleText) + 8;
        if (header->shown > 0) {
            QFont count;
            count.setPointSizeF(12);
            painter.setFont(count);
            painter.setPen(theme.lightText());
            const QString text = QString::number(header->shown);
            painter.drawText(QPointF(x, baseline), text);
            x += QFontMetricsF(count).horizontalAdvance(text) + 8;
        }
        QList<QHTaskCardStyle::Pill> badges;
        if (section.overdueCount > 0)
            badges.append({ QStringLiteral("%1 overdue").arg(section.overdueCount), std::nullopt,
                QHTaskCardText::Tone::red });
        if (section.dueTodayCount > 0)
            badges.append({ QStringLiteral("%1 due today").arg(section.dueTodayCount), std::nullopt,
                QHTaskCardText::Tone::yellow });
        for (const QHTaskCardStyle::Pill &badge : std::as_const(badges)) {
            const int width = QHTaskCardStyle::pillWidth(badge);
            // A badge that does not fit is left out whole, and with it those after it. Overdue
            // comes first and so is the last to go.
            if (x + width > rect.right() - 16)
                break;
            QHTaskCardStyle::paintPill(painter, QRectF(x, middle - 11, width, 22), badge, dark);
            x += width + 6;
        }
        painter.restore();
        return;
    }
    if (const auto *more = std::get_if<MoreRow>(&m_rows[row])) {
        QFont font;
        font.setPointSizeF(12);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(theme.accentText());
        painter.drawText(rect.adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
            more->hidden == 1 ? QStringLiteral("1 more task") : QStringLiteral("%1 more tasks").arg(more->hidden));
        painter.restore();
        return;
    }

    const auto &task = std::get<TaskRow>(m_rows[row]);
    const QHTaskListItem shown = shownItem(task.task);
    const qreal rowIndent = indent(row);
    const qreal textWidth = Layout::textWidth(rect.width(), rowIndent);
    // Measuring fills the text caches, which is the only thing that painting changes in the
    // controller.
    auto *self = const_cast<QHTaskListsViewController *>(this);
    const Layout::Content content = self->content(task.task, textWidth);
    // Built from the same content and line height as in clickRow, so that the circle is hit
    // exactly where it is drawn.
    const Layout::Geometry g = Layout::geometry(rect, rowIndent, content, lineHeight(QHTaskCardStyle::wordsFont()));
    if (g.card.width() <= 0) {
        painter.restore();
        return;
    }
    // The card, outlined in the accent while it is selected in the focused list.
    QPainterPath card;
    // Moved in by half a pixel so that a line one pixel wide falls on whole pixels and is not
    // smeared over two.
    card.addRoundedRect(g.card.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, theme.backgroundText());
    const bool selected = option.state & QStyle::State_Selected;
    if (selected && m_list->hasFocus())
        painter.setPen(QPen(QHEditorColors::accent(), 2));
    else if (selected)
        painter.setPen(QPen(QHEditorColors::secondaryLabel(), 2));
    else
        painter.setPen(QPen(m_list->palette().color(QPalette::Mid), 1));
    painter.drawPath(card);

    // The status circle, its spring and its countdown ring.
    const qint64 status = shown.statusRaw;
    const QColor tint = QHTaskCardStyle::toneTextColor(QHTaskCardText::stateTone(status), dark);
    qreal scale = 1;
    if (const QVariantAnimation *spring = m_springs.value(task.task.id);
        spring && spring->state() == QAbstractAnimation::Running)
        scale = spring->currentValue().toDouble();
    // At the spring's largest scale, 1.18, the symbol measures 25.96 and still stays inside the 26
    // of its square.
    const qreal symbolSide = 22 * scale;
    QHTaskCardStyle::paintSymbol(painter, statusSymbol(status),
        QRectF(g.status.center().x() - symbolSide / 2, g.status.center().y() - symbolSide / 2, symbolSide, symbolSide),
        tint);
    if (const QVariantAnimation *ring = m_rings.value(task.task.id);
        ring && ring->state() == QAbstractAnimation::Running) {
        const double fraction = ring->currentValue().toDouble();
        painter.setPen(QPen(tint, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF circle(g.status.center().x() - 13, g.status.center().y() - 13, 26, 26);
        // Qt counts arcs in sixteenths of a degree: the ring starts at the top, at 90 * 16, and
        // the minus sign runs it clockwise. With half of the time left the span is -2880, half a
        // circle.
        painter.drawArc(circle, 90 * 16, -int(fraction * 360 * 16));
    }

    // Words, struck once finished.
    QFont words = QHTaskCardStyle::wordsFont();
    // Statuses 2 and 3 are struck through, and so is any higher number a note may hold.
    const bool struck = status > 1;
    words.setStrikeOut(struck);
    painter.setPen(QHTaskCardStyle::wordsColor(struck, task.dimmed));
    QHTaskCardStyle::paintWrapped(painter, shown.words(), words, g.words);

    if (content.showsMovedOn) {
        if (const std::optional<QHTaskCardText::MovedOnLine> caption = movedOnLine(task.task)) {
            const QColor colour = QHTaskCardStyle::toneTextColor(caption->tone, dark);
            QFont font;
            font.setPointSizeF(12);
            font.setWeight(QFont::DemiBold);
            qreal x = g.movedOn.left();
            // Without a known symbol the text starts at the left edge instead of behind an empty
            // space.
            if (QHSymbolImage::exists(caption->symbol)) {
                QHTaskCardStyle::paintSymbol(painter, caption->symbol, QRectF(x, g.movedOn.top() + 2, 12, 12), colour);
                x += 12 + QFontMetricsF(font).horizontalAdvance(u' ');
            }
            painter.setFont(font);
            painter.setPen(colour);
            const QRectF textRect(x, g.movedOn.top(), std::max<qreal>(g.movedOn.right() - x, 0), g.movedOn.height());
            painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(font).elidedText(caption->text, Qt::ElideRight, textRect.width()));
        }
    }

    if (content.pillRows > 0) {
        // Made from the same item, marks and tab as in content, so the pills flow into the number
        // of rows the height was measured for.
        const QList<QHTaskCardStyle::Pill> pills = QHTaskCardStyle::pills(shown, marks(task.task), m_tab != Tab::upcoming);
        QList<int> widths;
        for (const QHTaskCardStyle::Pill &pill : pills)
            widths.append(QHTaskCardStyle::pillWidth(pill));
        // There is one frame for each pill, in the same order, placed from (0, 0); the offset of
        // the pill area is added when painting.
        const QList<QRectF> frames = Layout::pillFrames(widths, g.pills.width());
        for (qsizetype i = 0; i < pills.size(); ++i)
            QHTaskCardStyle::paintPill(painter, frames[i].translated(g.pills.topLeft()), pills[i], dark);
    }

    const QColor subtitle = theme.cellSubTitle();
    QHTaskCardStyle::paintSymbol(painter, QStringLiteral("doc.text"), g.whereIcon.adjusted(0, 2, 0, -3), subtitle);
    painter.setFont(QHTaskCardStyle::whereFont());
    painter.setPen(subtitle);
    painter.drawText(g.where, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(QHTaskCardStyle::whereFont())
            .elidedText(QHTaskCardText::place(shown, m_tab == Tab::all), Qt::ElideRight, g.where.width()));

    if (content.commentHeight > 0) {
        painter.setPen(theme.lightText());
        QHTaskCardStyle::paintWrapped(painter, QHTaskCardText::firstCommentLine(task.task).value_or(QString()),
            QHTaskCardStyle::commentFont(), g.comment, 2);
    }
    painter.restore();
}

bool QHTaskListsViewController::clickRow(int row, const QRectF &rect, const QPointF &at, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // A release or double click: taken when the press was the row's own.
    const bool press = modifiers != Qt::KeyboardModifier(-1);
    if (const auto *header = std::get_if<HeaderRow>(&m_rows[row])) {
        // With Alt held the click folds or opens all the sections of the tab, not just this one.
        if (press)
            toggleFold(header->section.id, modifiers & Qt::AltModifier);
        return true;
    }
    if (const auto *more = std::get_if<MoreRow>(&m_rows[row])) {
        if (press)
            expandSection(more->sectionID);
        return true;
    }
    const Layout::Geometry g = Layout::geometry(rect, indent(row), content(std::get<TaskRow>(m_rows[row]).task,
        Layout::textWidth(rect.width(), indent(row))), lineHeight(QHTaskCardStyle::wordsFont()));
    // Anywhere else on the card the click is left to the view, which selects the row. eventFilter
    // reads the same false as leave to open the note on a double click.
    if (!g.status.contains(at))
        return false;
    if (press)
        tapStatus(row);
    return true;
}
