/*
 * Turns a scope into a sorted, watched list of files and turns row choices into open requests.
 * load() starts both a listing and a monitor; each listing runs on a pool thread, returns to the
 * main thread with its generation number and is dropped if a newer one has begun. Accepted entries
 * are kept unsorted in m_entries, and a sorted copy goes to the model, which builds each display
 * row on request. Monitor events pass through a debounce timer back into rescan().
 * m_suppressSelectionOpen separates selections made by code from those that should open a file.
 */
#include "QHExternalFileListViewController.h"

#include "QHPlatform/QHFileManager.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHPath.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListFilter.h"
#include "Quillhive/Documents/QHDocumentController.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Adds a slash only where the root lacks one: "/notes" and "a/b.md" give "/notes/a/b.md", while
// "/" and "b.md" give "/b.md". An empty relative path stands for the root itself.
QString joined(const QString &root, const QString &relativePath)
{
    if (relativePath.isEmpty())
        return root;
    return (root.endsWith(u'/') ? root : root + u'/') + relativePath;
}

// The note list's order, but for the two orders files have no data for.
QHDocSortOrder listOrder()
{
    const QHDocSortOrder order = QHDocSort::loadStored(QHUserDefaults::standard());
    if (order == QHDocSortOrder::manual || order == QHDocSortOrder::dueDate)
        return QHDocSortOrder::modifiedDate;
    return order;
}

void sortEntries(QList<QHExternalFileEntry> &entries, QHDocSortOrder order)
{
    // Stable sorting with strict comparisons leaves entries with equal dates in the order the
    // listing gave them, so they don't swap places between reloads.
    const auto byDate = [&](auto date, bool newestFirst) {
        std::stable_sort(
            entries.begin(), entries.end(), [&](const QHExternalFileEntry &a, const QHExternalFileEntry &b) {
                return newestFirst ? date(a) > date(b) : date(a) < date(b);
            });
    };
    const auto modified = [](const QHExternalFileEntry &entry) { return entry.modified; };
    const auto created = [](const QHExternalFileEntry &entry) { return entry.created; };
    switch (order) {
    case QHDocSortOrder::modifiedDateOldest:
        byDate(modified, false);
        break;
    case QHDocSortOrder::creationDate:
        byDate(created, true);
        break;
    case QHDocSortOrder::creationDateOldest:
        byDate(created, false);
        break;
    case QHDocSortOrder::titleAZ:
    case QHDocSortOrder::titleZA: {
        const QCollator collator = QHNameOrder::localizedStandard();
        // Descending order tests for > 0 instead of reversing an ascending result, so names that
        // compare equal keep their listing order both ways.
        const bool ascending = order == QHDocSortOrder::titleAZ;
        std::stable_sort(
            entries.begin(), entries.end(), [&](const QHExternalFileEntry &a, const QHExternalFileEntry &b) {
                const int comparison = collator.compare(a.name, b.name);
                return ascending ? comparison < 0 : comparison > 0;
            });
        break;
    }
    default:
        byDate(modified, true);
        break;
    }
}

} // namespace

// Rows and root are replaced inside one reset because data() joins them; a new list read with the
// old root would look up counts under the wrong paths.
void QHExternalFileListModel::setRows(QList<QHExternalFileEntry> rows, std::optional<QString> root)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_root = std::move(root);
    endResetModel();
}

// Announces a layout change with the rows untouched, which makes the view ask for sizes and data
// again. A model reset would do that too, but would lose the selection.
void QHExternalFileListModel::refreshAll()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int QHExternalFileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QHExternalFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QHExternalFileEntry &entry = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return entry.name;
    if (role != Qt::UserRole)
        return {};
    // Built anew on every request, never cached, so the relative date and the outline counts are
    // current whenever the view asks.
    QHExternalFileCellDelegate::Row row;
    row.name = entry.name;
    row.badge = QHExternalFileCellDelegate::badgeSource(entry.ext);
    row.detail
        = QHExternalFileCellDelegate::detailText(entry.relativePath, entry.modified, QDateTime::currentDateTimeUtc());
    // Without a root or a registered outline source the row still has its name, badge and detail;
    // counts and pictures stay empty.
    if (m_root) {
        if (const std::shared_ptr<QHExternalOutlineInfo> outlines = QHExternalOutlineInfo::registered()) {
            const QString file = joined(*m_root, entry.relativePath);
            row.counts = outlines->count(file);
            row.imageURLs = outlines->materialisedImageAssets(file);
        }
    }
    return QVariant::fromValue(row);
}

QHExternalFileListViewController::QHExternalFileListViewController(QWidget *parent)
    : QHExternalFileListViewController(QHExternalFoldersStore::shared(), parent)
{
}

// The widgets, model, delegate and timer are children of this object and go with it. The store is
// only referenced and must outlive it.
QHExternalFileListViewController::QHExternalFileListViewController(QHExternalFoldersStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new QHExternalFileListModel(this))
    , m_delegate(new QHExternalFileCellDelegate(this))
    , m_table(new QListView(this))
    , m_statusLabel(new QLabel(this))
    , m_menu(new QMenu(this))
    , m_refreshDebounce(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Heights differ between rows with pictures (102) and without (44), so the view must not apply
    // the first row's size to all.
    m_table->setUniformItemSizes(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    // The message lies centred over the list.
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setForegroundRole(QPalette::PlaceholderText);
    m_statusLabel->hide();
    // This layout belongs to the viewport, not to the outer layout, which is what puts the label
    // on top of the rows instead of below them.
    auto *overlay = new QVBoxLayout(m_table->viewport());
    overlay->setContentsMargins(16, 0, 16, 0);
    overlay->addWidget(m_statusLabel, 0, Qt::AlignCenter);

    m_menu->addAction(QStringLiteral("Open"), this, &QHExternalFileListViewController::openClickedRow);
    m_menu->addAction(
        QStringLiteral("Open in New Window"), this, &QHExternalFileListViewController::openClickedRowInNewWindow);
    m_menu->addAction(
        QStringLiteral("Show in File Manager"), this, &QHExternalFileListViewController::revealClickedRow);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = m_table->indexAt(position);
        // Set before exec(), because the menu's actions read it. A click below the last row stores
        // -1, which each action's range check turns into no action.
        m_clickedRow = index.isValid() ? index.row() : -1;
        m_menu->exec(m_table->viewport()->mapToGlobal(position));
    });

    // Connected after setModel(), which gives the view a new selection model. Mouse and keyboard
    // choices both arrive here and open the row, unless the guard is up.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_suppressSelectionOpen)
            return;
        const QModelIndexList selected = m_table->selectionModel()->selectedRows();
        if (!selected.isEmpty())
            openEntry(selected.first().row());
    });
    // The delegate has no view of its own to repaint, so an arriving thumbnail updates the whole
    // viewport.
    connect(
        m_delegate, &QHExternalFileCellDelegate::thumbnailArrived, m_table->viewport(), qOverload<>(&QWidget::update));

    m_refreshDebounce->setSingleShot(true);
    m_refreshDebounce->setInterval(refreshDebounceMilliseconds);
    connect(m_refreshDebounce, &QTimer::timeout, this, &QHExternalFileListViewController::rescan);
}

QHExternalFileListViewController::~QHExternalFileListViewController() = default;

void QHExternalFileListViewController::load(const Scope &scope)
{
    // The display name counts too, so the same folder under another name is treated as a new scope
    // and its rows are cleared.
    const bool differs = !m_scope || !(*m_scope == scope);
    m_scope = scope;
    if (differs) {
        m_entries.clear();
        m_suppressSelectionOpen = true;
        m_model->setRows({}, m_currentRoot);
        m_suppressSelectionOpen = false;
        showStatus(scanningText());
    }
    // May finish at once: if the folder can't be resolved, the scanning message is replaced by the
    // unavailable one before this call returns.
    rescan();
    startMonitoring();
}

void QHExternalFileListViewController::rescan()
{
    if (!m_scope)
        return;
    const std::optional<QHExternalFolder> folder = m_store.folder(m_scope->folderID);
    const std::optional<QString> root = folder ? m_store.resolvedURL(*folder) : std::nullopt;
    if (!root) {
        m_shownGeneration = ++m_scanGeneration; // a listing still under way is no longer wanted
        m_entries.clear();
        resortAndReload();
        // Must follow resortAndReload(), which sets the empty-folder message when a scope has no
        // rows and would otherwise overwrite this one.
        showStatus(unavailableText());
        return;
    }
    m_currentRoot = *root;
    // rescan() runs for every refresh, so the flag keeps it from adding a second observer.
    if (!m_observingTaskCounts) {
        m_observingTaskCounts = true;
        QHNotificationCenter::defaultCenter().addObserver(QHExternalOutlineInfo::bikeOutlineIndexChangedNotification(),
            this, QHNotificationCenter::Delivery::mainThread,
            [this](const QHNotification &) { bikeTaskCountsChanged(); });
    }
    if (const std::shared_ptr<QHExternalOutlineInfo> outlines = QHExternalOutlineInfo::registered()) {
        outlines->refresh({ *root });
        outlines->applyPendingBikeRenames();
    }

    // The number ties a result to its request. If listings 5, 6 and 7 are started in quick
    // succession, only the result of 7 matches m_scanGeneration on return, whichever finishes
    // first.
    const quint64 generation = ++m_scanGeneration;
    const QUuid folderID = m_scope->folderID;
    const QString relativePath = m_scope->relativePath;
    const QPointer<QHExternalFileListViewController> self(this);
    const QString folderRoot = *root;
    // The worker gets copies of all it needs and doesn't touch this object; it merely carries the
    // QPointer along.
    QThreadPool::globalInstance()->start([self, generation, folderRoot, folderID, relativePath] {
        QList<QHExternalFileEntry> listed
            = QHExternalFoldersStore::listFiles(folderRoot, folderID, relativePath, false);
        // Posted to the application object because this widget may be destroyed while the folder
        // is being listed. The QPointer is then tested on the main thread, where widgets are
        // deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, listed = std::move(listed)]() mutable {
                if (!self || self->m_scanGeneration != generation)
                    return;
                // Makes isScanning() false again, before the rows are shown.
                self->m_shownGeneration = generation;
                self->m_entries = std::move(listed);
                self->resortAndReload();
            },
            Qt::QueuedConnection);
    });
}

void QHExternalFileListViewController::resortAndReload()
{
    // Sorts a copy, so m_entries keeps the listing's own order and a changed sort setting can be
    // applied by calling this again without reading the disk.
    QList<QHExternalFileEntry> rows = m_entries;
    sortEntries(rows, listOrder());
    // The chosen file stays chosen across a listing that still holds it.
    const QModelIndex current = m_table->selectionModel()->selectedRows().value(0);
    // Read before setRows(), since sorted() is the model's current list and the same row number
    // may hold another file afterwards. The relative path identifies the file across both lists.
    const std::optional<QString> chosen
        = current.isValid() ? std::optional(sorted().at(current.row()).relativePath) : std::nullopt;
    // Restoring the selection below would otherwise count as a choice and open the file again
    // after every refresh.
    m_suppressSelectionOpen = true;
    m_model->setRows(std::move(rows), m_currentRoot);
    if (chosen) {
        const auto found = std::find_if(sorted().cbegin(), sorted().cend(),
            [&](const QHExternalFileEntry &entry) { return entry.relativePath == *chosen; });
        // A file that has gone from the listing leaves nothing selected.
        if (found != sorted().cend())
            m_table->setCurrentIndex(m_model->index(int(found - sorted().cbegin())));
    }
    m_suppressSelectionOpen = false;
    if (!sorted().isEmpty() || !m_scope)
        showStatus(QString());
    else
        showStatus(emptyText());
    // Comes after the guard is lowered, because an automatic choice of the first row is meant to
    // open it.
    revealAndAutoSelect();
}

// A listing already under way isn't cancelled; its result is still shown if no newer one starts.
void QHExternalFileListViewController::stopMonitoring()
{
    m_monitor.reset();
    m_refreshDebounce->stop();
}

void QHExternalFileListViewController::startMonitoring()
{
    // Leaves at most one monitor, however often the scope is loaded.
    stopMonitoring();
    if (!m_scope)
        return;
    const std::optional<QHExternalFolder> folder = m_store.folder(m_scope->folderID);
    const std::optional<QString> root = folder ? m_store.resolvedURL(*folder) : std::nullopt;
    if (!root)
        return;
    const QPointer<QHExternalFileListViewController> self(this);
    // Watches the scope's own sub-folder: root "/notes" with "work" watches "/notes/work", and an
    // empty relative path watches the root.
    m_monitor = std::make_unique<QHFileSystemMonitor>(joined(*root, m_scope->relativePath),
        QHExternalFoldersStore::supportedExtensions(), QHFileSystemMonitor::noteHiddenDirs(),
        [self](const QList<QHFileSystemMonitor::FileChange> &) {
            if (self)
                self->scheduleRefresh();
        });
    m_monitor->start();
}

// Starting a running timer begins its interval anew: events at 0, 300 and 600 ms give one rescan
// at about 1000 ms.
void QHExternalFileListViewController::scheduleRefresh()
{
    // A burst of events leads to one listing, a moment after the last of them.
    m_refreshDebounce->start();
}

void QHExternalFileListViewController::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
    m_statusLabel->setVisible(!text.isEmpty());
}

QString QHExternalFileListViewController::statusText() const
{
    // Asks isHidden(), not isVisible(), so the text is also reported while the surrounding window
    // isn't on screen.
    return m_statusLabel->isHidden() ? QString() : m_statusLabel->text();
}

// The selection signal is delivered during setCurrentIndex(), so the guard needs to be up only for
// that call.
void QHExternalFileListViewController::selectRowSilently(int row)
{
    m_suppressSelectionOpen = true;
    m_table->setCurrentIndex(m_model->index(row));
    m_suppressSelectionOpen = false;
    m_table->scrollTo(m_model->index(row));
}

void QHExternalFileListViewController::revealAndAutoSelect()
{
    // Both paths are standardized so that different spellings of one file match. A file not found
    // stays pending for a later listing.
    if (pendingRevealURL && m_currentRoot) {
        const QString wanted = QHPath::standardized(*pendingRevealURL);
        for (int row = 0; row < sorted().size(); ++row) {
            if (QHPath::standardized(joined(*m_currentRoot, sorted().at(row).relativePath)) == wanted) {
                pendingRevealURL.reset();
                selectRowSilently(row);
                break;
            }
        }
    }
    // A reveal still pending holds the automatic choice back until a listing contains that file.
    if (autoSelectFirstPending && !pendingRevealURL) {
        // Cleared before selecting, because opening the row can lead to rescan() and, with the
        // folder unavailable, straight back into this method.
        autoSelectFirstPending = false;
        if (!sorted().isEmpty()) {
            // Not suppressed: choosing the first row opens it.
            m_table->setCurrentIndex(m_model->index(0));
            m_table->scrollTo(m_model->index(0));
        } else if (onScanFoundNothing) {
            onScanFoundNothing();
        }
    }
}

// The row must be in range; callers check it. The optional flag tells a folder missing from the
// store apart from a file the store returns no path for.
std::optional<QString> QHExternalFileListViewController::fileURLOfRow(int row, bool *folderGone)
{
    const QHExternalFileEntry &entry = sorted().at(row);
    const std::optional<QHExternalFolder> folder = m_store.folder(entry.folderID);
    if (folderGone)
        *folderGone = !folder;
    if (!folder)
        return std::nullopt;
    return m_store.fileURL(*folder, entry.relativePath);
}

void QHExternalFileListViewController::openEntry(int row)
{
    if (row < 0 || row >= sorted().size())
        return;
    const std::optional<QString> file = fileURLOfRow(row);
    // No path means the row is out of date, so the folder is listed again instead of posting a
    // request.
    if (!file) {
        rescan();
        return;
    }
    QHNotificationCenter::defaultCenter().post(
        openExternalFileRequestedNotification(), nullptr, { { QStringLiteral("url"), *file } });
}

void QHExternalFileListViewController::openClickedRow()
{
    openEntry(m_clickedRow);
}

void QHExternalFileListViewController::openClickedRowInNewWindow()
{
    if (m_clickedRow < 0 || m_clickedRow >= sorted().size())
        return;
    const std::optional<QString> file = fileURLOfRow(m_clickedRow);
    if (!file) {
        QApplication::beep();
        return;
    }
    // An outside file opens in a stand-alone editor window of its own.
    if (QHDocumentController *documents = QHDocumentController::shared())
        documents->openDocument(*file, true, [](QHBaseDocument *, bool, const std::shared_ptr<const QHError> &) {});
}

void QHExternalFileListViewController::revealClickedRow()
{
    if (m_clickedRow < 0 || m_clickedRow >= sorted().size())
        return;
    const QHExternalFileEntry &entry = sorted().at(m_clickedRow);
    const std::optional<QHExternalFolder> folder = m_store.folder(entry.folderID);
    const std::optional<QString> root = folder ? m_store.resolvedURL(*folder) : std::nullopt;
    if (!root)
        return;
    // The path is joined from the resolved root here, without the store's fileURL() step used for
    // opening.
    QHFileManager::showItems({ joined(*root, entry.relativePath) });
}

// Counts don't affect the order, so the rows are only redrawn, with no new sort or listing.
void QHExternalFileListViewController::bikeTaskCountsChanged()
{
    m_model->refreshAll();
}
