/*
 * Lists the attachments in a filterable table with a reference count for each, and lets the user
 * insert, rename, delete, import and trace them. reload() lists the files on the main thread, then
 * a pool task counts uses in notes and afterwards in boards; both results come back to the main
 * thread and are dropped if a newer reload has raised m_generation. applyFilter() derives
 * m_filtered from m_all, and the table model and the row actions address files by their place in
 * m_filtered. Until the board scan arrives, m_isScanning holds back deletion and the orphaned and
 * referenced filters.
 */
#include "Quillhive/AttachmentBrowser/QHAttachmentBrowserViewController.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"
#include "QHPlatform/QHByteCountFormatter.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHAttachmentThumbnailer.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHSymbolImage.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QTableView>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

Q_LOGGING_CATEGORY(qhAttachmentBrowserLog, "com.quillhive.AttachmentBrowser", QtWarningMsg)

namespace {

// The order is the column order of the table. columnCount stays last, so that it equals the number
// of real columns, 4 here, and follows when one is added before it.
enum Column { thumbnailColumn, filenameColumn, sizeColumn, referencesColumn, columnCount };

// Guards scannerOverride(), which scanBoards() reads on the pool thread. The other hooks do not
// take it: they are read on the widget's own thread and must be set there too.
std::mutex &hooksLock()
{
    static std::mutex lock;
    return lock;
}

// A function-local static is built on the first call, so a hook can be set during start-up
// whatever the order of other static objects. An empty function means that no opener is installed.
QHAttachmentBrowserViewController::DrawingOpener &drawingOpener()
{
    static QHAttachmentBrowserViewController::DrawingOpener opener;
    return opener;
}

QHAttachmentBrowserViewController::BoardOpener &boardOpener()
{
    static QHAttachmentBrowserViewController::BoardOpener opener;
    return opener;
}

// Asked by insertAttachment(): a true answer leaves the reference count as it was. An unset
// function counts as no.
std::function<bool()> &sampleBoardTarget()
{
    static std::function<bool()> isSample;
    return isSample;
}

// None means the real board scan. Reached only with hooksLock() held.
std::optional<QHAttachmentBrowserViewController::BoardScanner> &scannerOverride()
{
    static std::optional<QHAttachmentBrowserViewController::BoardScanner> scanner;
    return scanner;
}

// Copies the override under the lock and calls it after the release, so that a long scan does not
// block the setter, and a scanner that sets a new override does not deadlock.
QHWhiteboardReferences::Scan scanBoards(const QString &folder)
{
    std::optional<QHAttachmentBrowserViewController::BoardScanner> scanner;
    {
        std::lock_guard guard(hooksLock());
        scanner = scannerOverride();
    }
    return scanner ? (*scanner)(folder) : QHWhiteboardReferences::scanBoards(folder);
}

// A menu item's title shown as it is: an ampersand is no mnemonic.
QString plainTitle(const QString &text)
{
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

QStringList filenames(const QList<AttachmentInfo> &files)
{
    QStringList names;
    names.reserve(files.size());
    for (const AttachmentInfo &file : files)
        names.append(file.filename);
    return names;
}

// The table: drops of attachable files import them.
class AttachmentTable : public QTableView {
public:
    explicit AttachmentTable(QHAttachmentBrowserViewController *browser)
        : QTableView(browser)
        , m_browser(browser)
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        // No drop indicator, since a drop anywhere on the table imports the files and no row is
        // its target.
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // The enter event derives from the move event, so one check serves both.
    void dragEnterEvent(QDragEnterEvent *event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { judge(event); }
    void dropEvent(QDropEvent *event) override
    {
        const QStringList files = m_browser->allowsAdding ? m_browser->droppableFiles(event->mimeData()) : QStringList();
        if (files.isEmpty()) {
            event->ignore();
            return;
        }
        // The action is forced to copy: if a move were reported, the source application could
        // delete its originals after the drop.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        m_browser->importFiles(files);
    }

private:
    void judge(QDragMoveEvent *event)
    {
        if (m_browser->allowsAdding && !m_browser->droppableFiles(event->mimeData()).isEmpty()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    QHAttachmentBrowserViewController *m_browser;
};

} // namespace

// Holds no rows of its own: cells are read from the browser's m_filtered and from its maps keyed
// by filename. A change to the rows therefore needs refresh(), and a new picture
// thumbnailArrived(), before the view shows it.
class QHAttachmentBrowserViewController::Model : public QAbstractTableModel {
public:
    explicit Model(QHAttachmentBrowserViewController *browser)
        : QAbstractTableModel(browser)
        , m_browser(browser)
    {
    }

    void refresh()
    {
        // A reset rather than single insertions and removals, since a filter change can replace
        // the whole list. The view forgets its selection with it.
        beginResetModel();
        endResetModel();
    }

    void thumbnailArrived(const QString &filename)
    {
        const QList<AttachmentInfo> &rows = m_browser->m_filtered;
        // Looks the row up by name, because filtering may have moved or hidden the file since its
        // picture was asked for; with no match nothing is emitted.
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).filename == filename)
                emit dataChanged(index(row, thumbnailColumn), index(row, thumbnailColumn), { Qt::DecorationRole });
        }
    }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_browser->m_filtered.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : Column::columnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case filenameColumn:
            return QStringLiteral("Filename");
        case sizeColumn:
            return QStringLiteral("Size");
        case referencesColumn:
            return QStringLiteral("Refs");
        default:
            return QString();
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row check keeps an index from before a change of filter from reading past the end of
        // a shorter m_filtered.
        if (!index.isValid() || index.row() >= m_browser->m_filtered.size())
            return {};
        const AttachmentInfo &file = m_browser->m_filtered.at(index.row());
        const bool drawing = m_browser->m_drawingFilenames.contains(file.filename);
        switch (index.column()) {
        case thumbnailColumn:
            // Painting drives the loading: a missing picture is requested when its cell is drawn,
            // and the cell stays empty until thumbnailArrived() has it drawn again.
            if (role == Qt::DecorationRole) {
                const auto cached = m_browser->m_thumbnailCache.constFind(file.filename);
                if (cached != m_browser->m_thumbnailCache.constEnd())
                    return *cached;
                m_browser->requestThumbnail(file.filename, file.fileURL);
            }
            return {};
        case filenameColumn:
            // The marker is part of the shown text only: actions take the name from m_filtered, so
            // copying and renaming do not see it.
            if (role == Qt::DisplayRole)
                return drawing ? file.filename + QStringLiteral("  Drawing") : file.filename;
            if (role == Qt::ToolTipRole)
                return file.filename;
            return {};
        case sizeColumn:
            // A drawing's hidden companion file is added to its picture: 3000 bytes with a
            // companion of 500 are shown as the size of 3500. Other files get 0 from value().
            if (role == Qt::DisplayRole)
                return QHByteCountFormatter::fileString(file.fileSize + m_browser->m_pairedExtraBytes.value(file.filename));
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case referencesColumn: {
            const int count = m_browser->m_referenceCounts.value(file.filename);
            if (role == Qt::DisplayRole)
                return m_browser->m_isScanning ? QStringLiteral("…") : QString::number(count);
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            if (role == Qt::ForegroundRole) {
                const QPalette palette = m_browser->palette();
                // A count of 0 means unused only once the scan is complete, so this test has to
                // come before the red one.
                if (m_browser->m_isScanning)
                    return palette.color(QPalette::Disabled, QPalette::Text);
                return count == 0 ? QColor(Qt::red) : palette.color(QPalette::Text);
            }
            return {};
        }
        default:
            return {};
        }
    }

private:
    QHAttachmentBrowserViewController *m_browser;
};

// ---- Hooks ----

void QHAttachmentBrowserViewController::setDrawingOpener(DrawingOpener opener)
{
    drawingOpener() = std::move(opener);
}

bool QHAttachmentBrowserViewController::hasDrawingOpener()
{
    return bool(drawingOpener());
}

void QHAttachmentBrowserViewController::setBoardOpener(BoardOpener opener)
{
    boardOpener() = std::move(opener);
}

bool QHAttachmentBrowserViewController::hasBoardOpener()
{
    return bool(boardOpener());
}

void QHAttachmentBrowserViewController::setSampleBoardTarget(std::function<bool()> isSample)
{
    sampleBoardTarget() = std::move(isSample);
}

void QHAttachmentBrowserViewController::setBoardScannerForTesting(std::optional<BoardScanner> scanner)
{
    // A scan may be running on the pool at this moment; one that has already copied its scanner
    // finishes with the old one.
    std::lock_guard guard(hooksLock());
    scannerOverride() = std::move(scanner);
}

// ---- View ----

QHAttachmentBrowserViewController::QHAttachmentBrowserViewController(QWidget *parent)
    : QWidget(parent)
{
    resize(600, 500);
    // The table, label and buttons must exist before reload(), which calls applyFilter() and so
    // touches them all.
    buildView();
    m_pendingReload.setSingleShot(true);
    // Each notification restarts this single-shot timer, so a burst leads to one reload 300 ms
    // after its last one: changes at 0, 100 and 250 ms reload at 550 ms.
    m_pendingReload.setInterval(300);
    connect(&m_pendingReload, &QTimer::timeout, this, &QHAttachmentBrowserViewController::reload);
    for (const QString &name : { QStringLiteral("com.quillhive.tagsChanged"), QStringLiteral("com.quillhive.cacheRebuilt") }) {
        QHNotificationCenter::defaultCenter().addObserver(name, this, QHNotificationCenter::Delivery::mainThread,
            [this](const QHNotification &) { notesChangedExternally(); });
    }
    reload();
}

QHAttachmentBrowserViewController::~QHAttachmentBrowserViewController() = default;

QAbstractItemModel *QHAttachmentBrowserViewController::model() const
{
    return m_model;
}

void QHAttachmentBrowserViewController::buildView()
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(0, 0, 0, 0);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    const QStringList labels { QStringLiteral("All"), QStringLiteral("Orphaned"), QStringLiteral("Referenced") };
    // The loop index is what m_segment holds and applyFilter() tests: 0 all, 1 orphaned, 2
    // referenced. Reordering the labels without changing that test would swap the filters.
    for (int segment = 0; segment < labels.size(); ++segment) {
        auto *button = new QToolButton(this);
        button->setText(labels.at(segment));
        button->setCheckable(true);
        // Exclusive among the auto-exclusive buttons of the same parent: another one placed on
        // this widget would join the group.
        button->setAutoExclusive(true);
        button->setChecked(segment == 0);
        connect(button, &QToolButton::clicked, this, [this, segment] {
            m_segment = segment;
            applyFilter();
        });
        segments->addWidget(button);
        m_segments.append(button);
    }
    bar->addLayout(segments);
    auto *filterLabel = new QLabel(QStringLiteral("Filter:"), this);
    filterLabel->setTextFormat(Qt::PlainText);
    bar->addWidget(filterLabel);
    m_filterField = new QLineEdit(this);
    m_filterField->setPlaceholderText(QStringLiteral("filename..."));
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filterText = text;
        applyFilter();
    });
    bar->addWidget(m_filterField, 1);
    m_countLabel = new QLabel(this);
    m_countLabel->setTextFormat(Qt::PlainText);
    m_countLabel->setForegroundRole(QPalette::PlaceholderText);
    bar->addWidget(m_countLabel);
    const auto button = [this, bar](const QString &symbol, const QString &name, const QString &tip) {
        auto *tool = new QToolButton(this);
        tool->setIcon(QHSymbolImage::icon(symbol));
        tool->setText(name);
        tool->setAccessibleName(name);
        tool->setToolTip(tip);
        tool->setAutoRaise(true);
        bar->addWidget(tool);
        return tool;
    };
    m_insertButton = button(QStringLiteral("text.insert"), QStringLiteral("Insert"),
        QStringLiteral("Insert selected attachment into current note"));
    // Falls back to a second symbol when the first has no image, so that the button is not left
    // without an icon.
    if (m_insertButton->icon().isNull())
        m_insertButton->setIcon(QHSymbolImage::icon(QStringLiteral("photo.badge.plus")));
    m_insertButton->setEnabled(false);
    // Inserts the topmost selected file only, even when several are selected.
    connect(m_insertButton, &QToolButton::clicked, this, [this] {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty())
            insertAttachment(m_filtered.at(rows.first()).filename);
    });
    m_deleteButton = button(QStringLiteral("trash"), QStringLiteral("Delete"),
        QStringLiteral("Delete selected attachment — available when it has no references"));
    m_deleteButton->setEnabled(false);
    // -1 stands for no clicked row, so the deletion works on the selection alone.
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { deleteAttachments(-1); });
    m_addButton = button(QStringLiteral("plus"), QStringLiteral("Add"), QStringLiteral("Import attachments"));
    connect(m_addButton, &QToolButton::clicked, this, &QHAttachmentBrowserViewController::addAttachments);

    m_table = new AttachmentTable(this);
    m_model = new Model(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setIconSize(QSize(44, 44));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // The fixed height of 48 fits the 44-pixel icon with 2 to spare above and below, and rows do
    // not change height when a thumbnail arrives.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(48);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(thumbnailColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(thumbnailColumn, 48);
    m_table->setColumnWidth(filenameColumn, 250);
    m_table->setColumnWidth(sizeColumn, 80);
    m_table->setColumnWidth(referencesColumn, 50);
    // The filename column takes the spare width; a stretching last section would widen the narrow
    // count column as well.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(filenameColumn, QHeaderView::Stretch);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &QHAttachmentBrowserViewController::showContextMenu);
    connect(m_table, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex &index) { doubleClickedRow(index.row()); });
    // Connected after setModel(), which installs the selection model this listens to.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QHAttachmentBrowserViewController::updateButtons);
    m_table->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(8);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);
}

void QHAttachmentBrowserViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus goes to the table, so that Return reaches eventFilter() without a click first.
    m_table->setFocus();
}

bool QHAttachmentBrowserViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the key before the table does. In insert mode Return inserts the topmost
    // selected file and is swallowed; with nothing selected it goes on to the table.
    if (watched == m_table && event->type() == QEvent::KeyPress && isInsertMode) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QList<int> rows = selectedRows();
            if (!rows.isEmpty()) {
                insertAttachment(m_filtered.at(rows.first()).filename);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Reload and filter ----

void QHAttachmentBrowserViewController::reload()
{
    // This reload covers whatever the waiting one was for, so that one is cancelled.
    m_pendingReload.stop();
    const QList<AttachmentInfo> listed = QHAttachmentManager::shared().listAttachments();
    const QSet<QString> hidden = QHDrawingAttachment::hiddenSidecars(filenames(listed));
    m_pairedExtraBytes.clear();
    m_drawingFilenames.clear();
    m_all.clear();
    for (const AttachmentInfo &file : listed) {
        // A drawing's companion file gets no row. Its size and the drawing mark are booked under
        // the picture's name, which renderedName() derives, and data() and isDrawing() look them
        // up there.
        if (hidden.contains(file.filename)) {
            const QString picture = QHDrawingAttachment::renderedName(file.filename);
            m_pairedExtraBytes[picture] += file.fileSize;
            m_drawingFilenames.insert(picture);
        } else {
            m_all.append(file);
        }
    }
    // These are keyed by filename, and a name may now stand for another file or for none, so they
    // are emptied and filled anew.
    m_thumbnailCache.clear();
    m_thumbnailsAsked.clear();
    m_referenceCounts.clear();
    m_noteUses.clear();
    m_boardScan.reset();
    // Set before applyFilter(), so that the emptied counts do not make the files look orphaned and
    // deletable.
    m_isScanning = true;
    applyFilter();
    qCDebug(qhAttachmentBrowserLog) << "listed" << m_all.size() << "files";

    // Raised by each reload; results that carry an older number are dropped by applyNoteUses(),
    // applyBoardScan() and the thumbnail callbacks.
    const quint64 generation = ++m_generation;
    // Names and folder are captured here, so the task stays with the collection that was listed
    // even if another becomes active meanwhile.
    const QStringList names = filenames(m_all);
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    // The worker only carries this pointer. It is tested on the main thread, where the widget
    // lives and dies, so the browser cannot vanish between the test and the use.
    const QPointer<QHAttachmentBrowserViewController> self(this);
    QThreadPool::globalInstance()->start([self, generation, names, folder] {
        QMap<QString, int> counts;
        QMap<QString, QList<QHAttachmentUses::Note>> uses;
        bool fetched = false;
        try {
            // A context for this task alone; only plain values copied from the notes leave it.
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            for (const std::shared_ptr<QHNote> &note : context->fetch<QHNote>()) {
                const QUuid id = note->id();
                const QString title = note->title();
                const bool trashed = note->isTrashed();
                for (const QString &name : note->imageAttachments()) {
                    // A name that occurs twice in one note raises its count by 2 and adds two
                    // entries of one use each. Notes in the trash count too, so a file used by one
                    // of them is not offered for deletion.
                    ++counts[name];
                    uses[name].append({ id, title, trashed, 1 });
                }
            }
            fetched = true;
        } catch (const std::exception &) {
            counts.clear();
            uses.clear();
        }
        if (fetched)
            counts = QHDrawingAttachment::propagatingSidecarCounts(counts, names);
        // Sent to the application object, because the browser may be gone by now. The note uses go
        // ahead of the board scan, so that the Used In menu can name notes while boards are still
        // being read.
        QMetaObject::invokeMethod(qApp, [self, generation, counts, uses] {
            if (self)
                self->applyNoteUses(generation, counts, uses);
        });
        const QHWhiteboardReferences::Scan scan = scanBoards(folder);
        // Queued to the same receiver as the note uses, so it is delivered after them.
        QMetaObject::invokeMethod(qApp, [self, generation, counts, names, scan] {
            if (self)
                self->applyBoardScan(generation, counts, names, scan);
        });
    });
}

void QHAttachmentBrowserViewController::applyNoteUses(
    quint64 generation, const QMap<QString, int> &counts, const QMap<QString, QList<QHAttachmentUses::Note>> &uses)
{
    // Late results are ignored: those of an older reload, and any that come after the board scan,
    // whose combined counts they would replace with the counts from notes alone.
    if (generation != m_generation || !m_isScanning)
        return;
    m_noteUses = uses;
    // No refresh is needed here: while the scan runs, the table shows a placeholder for the count
    // and the filter leaves counts out.
    m_referenceCounts = counts;
}

void QHAttachmentBrowserViewController::applyBoardScan(quint64 generation, const QMap<QString, int> &noteCounts,
    const QStringList &names, const QHWhiteboardReferences::Scan &scan)
{
    if (generation != m_generation)
        return;
    // Boards are added to the note counts first and the companion-file step runs over the sum, so
    // that uses found on a board go through it too.
    m_referenceCounts = QHDrawingAttachment::propagatingSidecarCounts(
        QHWhiteboardReferences::addingBoards(scan, noteCounts, names), names);
    m_boardScan = scan;
    // Cleared before applyFilter(), which reads the flag: from here on the segment filter applies,
    // the counts are shown and unused files can be deleted.
    m_isScanning = false;
    applyFilter();
}

void QHAttachmentBrowserViewController::notesChangedExternally()
{
    m_pendingReload.start();
}

void QHAttachmentBrowserViewController::applyFilter()
{
    QList<AttachmentInfo> rows;
    for (const AttachmentInfo &file : m_all) {
        // Counts are unknown during a scan, so the chosen segment is left out of account and files
        // of both kinds stay listed.
        if (!m_isScanning && m_segment != 0) {
            const bool referenced = m_referenceCounts.value(file.filename) > 0;
            // Skips what does not belong: in Orphaned (1) a file with 3 uses gives true == true
            // and is left out; in Referenced (2) a file with 0 gives false == false and is left
            // out too.
            if ((m_segment == 1) == referenced)
                continue;
        }
        if (!m_filterText.isEmpty() && !file.filename.contains(m_filterText, Qt::CaseInsensitive))
            continue;
        // The suffix is lowered and has no dot, "photo.PNG" giving "png", so onlyTypes must hold
        // its entries in that form. Without a set, the type does not matter.
        if (onlyTypes && !onlyTypes->contains(QFileInfo(file.filename).suffix().toLower()))
            continue;
        rows.append(file);
    }
    m_filtered = rows;
    m_model->refresh();
    updateCountLabel();
    // The model reset empties the selection without sending selectionChanged, so the buttons have
    // to be brought up to date by this call.
    updateButtons();
}

void QHAttachmentBrowserViewController::updateCountLabel()
{
    const qsizetype all = m_all.size();
    const qsizetype shown = m_filtered.size();
    // With 12 files the label reads "12 items", and "3 of 12" when the filters leave 3.
    QString text = shown == all ? QStringLiteral("%1 items").arg(all) : QStringLiteral("%1 of %2").arg(shown).arg(all);
    if (m_isScanning)
        text += QStringLiteral(" (scanning…)");
    m_countLabel->setText(text);
}

void QHAttachmentBrowserViewController::updateButtons()
{
    m_insertButton->setEnabled(!selectedRows().isEmpty());
    m_deleteButton->setEnabled(canDeleteSelection());
    // A change of allowsAdding shows on the button only at the next call of this method;
    // addAttachments() and the table's drop handling read the flag themselves.
    m_addButton->setEnabled(allowsAdding);
}

QList<int> QHAttachmentBrowserViewController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order. Once sorted, first() is the topmost row, which the
    // insert button and the Return key rely on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// All or nothing: one row that is out of range or still in use refuses the whole set. An empty set
// is refused too, and so is any set during a scan, when the counts are incomplete.
bool QHAttachmentBrowserViewController::canDeleteRows(const QList<int> &rows) const
{
    if (rows.isEmpty() || m_isScanning)
        return false;
    for (const int row : rows) {
        if (row < 0 || row >= m_filtered.size() || m_referenceCounts.value(m_filtered.at(row).filename) != 0)
            return false;
    }
    return true;
}

bool QHAttachmentBrowserViewController::canDeleteSelection() const
{
    return canDeleteRows(selectedRows());
}

bool QHAttachmentBrowserViewController::isDrawing(int row) const
{
    return row >= 0 && row < m_filtered.size() && m_drawingFilenames.contains(m_filtered.at(row).filename);
}

void QHAttachmentBrowserViewController::requestThumbnail(const QString &filename, const QString &path)
{
    // The table asks at every repaint, and a name is let through once per reload. It stays listed
    // even when no picture comes back, so a file that yields none is not tried over and over.
    if (m_thumbnailsAsked.contains(filename))
        return;
    m_thumbnailsAsked.insert(filename);
    const QPointer<QHAttachmentBrowserViewController> self(this);
    // Compared on the next turn and again when the picture arrives: without that, a reload in
    // between could leave an old picture under a name that now belongs to another file.
    const quint64 generation = m_generation;
    // Asked while the table paints: the request goes out on the next turn.
    QTimer::singleShot(0, this, [self, generation, filename, path] {
        if (!self || self->m_generation != generation)
            return;
        QHAttachmentThumbnailer::thumbnail(
            path, 44,
            [self, generation, filename](const QImage &image) {
                if (!self || image.isNull() || self->m_generation != generation)
                    return;
                self->m_thumbnailCache.insert(filename, image);
                self->m_model->thumbnailArrived(filename);
            },
            self);
    });
}

// ---- Menus ----

void QHAttachmentBrowserViewController::showContextMenu(const QPoint &position)
{
    const QModelIndex index = m_table->indexAt(position);
    QMenu menu(this);
    // -1 stands for a click beside the rows; the menu can then still offer to delete a multiple
    // selection.
    fillContextMenu(&menu, index.isValid() ? index.row() : -1);
    if (!menu.isEmpty())
        menu.exec(m_table->viewport()->mapToGlobal(position));
}

void QHAttachmentBrowserViewController::fillContextMenu(QMenu *menu, int clickedRow)
{
    menu->clear();
    const QList<int> selected = selectedRows();
    // With two or more rows selected the menu is about the selection, wherever the click fell, and
    // offers deletion alone. If one of them is in use the menu stays empty, and showContextMenu()
    // does not open it.
    if (selected.size() >= 2) {
        if (canDeleteRows(selected)) {
            menu->addAction(QStringLiteral("Delete %1 Attachments…").arg(selected.size()), this,
                [this] { deleteAttachments(-1); });
        }
        return;
    }
    if (clickedRow < 0 || clickedRow >= m_filtered.size())
        return;
    const QString filename = m_filtered.at(clickedRow).filename;
    const bool inCell = std::any_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
        [](const QWidget *window) { return window->isVisible() && window->inherits("QHTableEditorSheet"); });
    menu->addAction(inCell ? QStringLiteral("Insert into Cell") : QStringLiteral("Insert into Note"), this,
        [this, filename] { insertAttachment(filename); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Rename…"), this, [this, clickedRow] { renameAttachment(clickedRow); });
    if (isDrawing(clickedRow)) {
        QAction *edit = menu->addAction(QStringLiteral("Edit Drawing…"), this, [this, clickedRow] { editDrawing(clickedRow); });
        edit->setEnabled(hasDrawingOpener());
    }
    if (canDeleteRows({ clickedRow }))
        menu->addAction(QStringLiteral("Delete…"), this, [this, clickedRow] { deleteAttachments(clickedRow); });
    menu->addSeparator();
    QMenu *uses = usesMenu(filename, menu);
    menu->addMenu(uses);
    // Rebuilt each time it opens, so that a scan finished meanwhile shows.
    connect(uses, &QMenu::aboutToShow, this, [this, uses, filename] {
        // An action made by a menu is its child and dies with it. So the fresh actions are added
        // to the opening menu and then reparented to it before the temporary menu is deleted;
        // without the second loop they would vanish again at once.
        QMenu *fresh = usesMenu(filename, nullptr);
        uses->clear();
        for (QAction *action : fresh->actions())
            uses->addAction(action);
        for (QAction *action : uses->actions())
            action->setParent(uses);
        delete fresh;
    });
    menu->addAction(QStringLiteral("Copy Filename"), this, [this, clickedRow] { copyFilename(clickedRow); });
}

// Builds the submenu from what is known so far: m_noteUses is filled before m_boardScan, and while
// there is no scan a status line says so. With a null parent the caller has to delete the menu.
QMenu *QHAttachmentBrowserViewController::usesMenu(const QString &filename, QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Used In"), parent);
    const QHAttachmentUses uses = QHAttachmentUses::of(filename, m_noteUses, m_boardScan);
    if (!uses.notes.isEmpty()) {
        menu->addSection(QStringLiteral("Notes"));
        for (const QHAttachmentUses::Note &note : uses.notes) {
            // A note in the trash with 2 uses reads "Title (used 2 times, in the Trash)"; a single
            // use is not mentioned.
            QStringList details;
            if (note.times >= 2)
                details.append(QStringLiteral("used %1 times").arg(note.times));
            if (note.isTrashed)
                details.append(QStringLiteral("in the Trash"));
            QString title = note.title.isEmpty() ? QStringLiteral("Untitled") : note.title;
            if (!details.isEmpty())
                title += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
            QAction *item = menu->addAction(QHSymbolImage::icon(QStringLiteral("doc.text")), plainTitle(title));
            item->setData(note.id);
            // A note in the trash is listed, since its use keeps the file from being deleted, but
            // it cannot be opened from here.
            if (note.isTrashed) {
                item->setEnabled(false);
            } else {
                const QUuid id = note.id;
                connect(item, &QAction::triggered, this, [this, id] { openUsingNote(id); });
            }
        }
    }
    // Board items carry only an index, so the list they point into is kept here and replaced at
    // each build. Rebuilding the menu as it opens renews the items and the list together.
    m_usesMenuBoards = uses.boards;
    if (!uses.boards.isEmpty()) {
        menu->addSection(QStringLiteral("Boards"));
        for (int index = 0; index < uses.boards.size(); ++index) {
            QAction *item = menu->addAction(
                QHSymbolImage::icon(QStringLiteral("rectangle.connected.to.line.below")), plainTitle(uses.boards.at(index).name));
            item->setData(index);
            item->setEnabled(hasBoardOpener());
            connect(item, &QAction::triggered, this, [this, index] { openUsingBoard(index); });
        }
    }
    QStringList status;
    // This line and the next can appear together: before the board scan is in, a file without note
    // uses is shown as not used and the boards as still being looked through.
    if (uses.isEmpty())
        status.append(QStringLiteral("Not used in any note or board"));
    if (!m_boardScan)
        status.append(QStringLiteral("Still looking through boards"));
    else if (m_boardScan->unreadBoards >= 1)
        status.append(QStringLiteral("%1 board%2 couldn't be read yet")
                          .arg(m_boardScan->unreadBoards)
                          .arg(m_boardScan->unreadBoards == 1 ? QString() : QStringLiteral("s")));
    // The separator is added only when uses stand above the status lines, so the menu does not
    // begin with one.
    if (!status.isEmpty() && !menu->isEmpty())
        menu->addSeparator();
    for (const QString &line : status)
        menu->addAction(line)->setEnabled(false);
    return menu;
}

// ---- Actions ----

void QHAttachmentBrowserViewController::renameAttachment(int row)
{
    if (row < 0 || row >= m_filtered.size())
        return;
    const QString oldName = m_filtered.at(row).filename;
    // Only the part after the last dot is kept out of the edit: "scan.tar.gz" gives the extension
    // "gz" and 11 - 2 - 1 = 8 characters of base, "scan.tar". A name without a dot is edited as a
    // whole.
    const QString extension = oldName.contains(u'.') ? oldName.section(u'.', -1) : QString();
    const QString base = extension.isEmpty() ? oldName : oldName.left(oldName.size() - extension.size() - 1);
    QHTextPrompt prompt;
    prompt.alert.messageText = QStringLiteral("Rename Attachment");
    prompt.alert.informativeText = QStringLiteral("All referencing notes will be updated.");
    prompt.alert.buttons = { QStringLiteral("Rename"), QStringLiteral("Cancel") };
    prompt.text = base;
    prompt.placeholder = extension.isEmpty() ? QString() : u'.' + extension;
    prompt.fieldSize = QSize(250, 24);
    // The result is the index of a button: 0 is Rename, and anything else leaves the file as it
    // is.
    if (prompt.run() != 0)
        return;
    // Trimmed before the comparison, so that added spaces at the ends or an emptied field count as
    // no change.
    const QString newBase = QHUnicode::trimmedWhitespaceAndNewlines(prompt.text);
    if (newBase.isEmpty() || newBase == base)
        return;
    if (const std::optional<QString> invalid = QHAttachmentManager::invalidCharacters(newBase)) {
        QHAlert alert;
        alert.messageText = QStringLiteral("Invalid Characters");
        alert.informativeText = QStringLiteral("The name contains %1. These break markdown attachment references or "
                                               "are illegal in file names.")
                                    .arg(*invalid);
        alert.runModal();
        return;
    }
    const QString newName = extension.isEmpty() ? newBase : newBase + u'.' + extension;
    bool renamed = false;
    try {
        // Failure comes in two forms: an exception brings its own text, while false is reported as
        // a name already taken.
        renamed = QHAttachmentManager::shared().renameAttachment(oldName, newName);
    } catch (const QHError &error) {
        QHAlert alert;
        alert.messageText = QStringLiteral("Rename Failed");
        alert.informativeText = error.errorDescription();
        alert.runModal();
        return;
    }
    if (!renamed) {
        QHAlert alert;
        alert.messageText = QStringLiteral("Name Already Exists");
        alert.informativeText = QStringLiteral("An attachment named \"%1\" already exists.").arg(newName);
        alert.runModal();
        return;
    }
    // References are rewritten only after the file has its new name; the other way round, a failed
    // rename would leave notes pointing at a file that does not exist.
    QHAttachmentManager::shared().updateReferences(oldName, newName);
    reload();
}

void QHAttachmentBrowserViewController::deleteAttachments(int clickedRow)
{
    QList<int> rows = selectedRows();
    // The clicked row wins over a selection of one row or none, since the click may have fallen on
    // another row; with several selected, the selection wins.
    if (rows.size() <= 1 && clickedRow >= 0)
        rows = { clickedRow };
    // Tested again here, because the selection or the counts may have changed since the button or
    // menu item was offered.
    if (!canDeleteRows(rows))
        return;
    // Copied before the question is asked, so that the deletion goes by filename and not by row
    // numbers, which a reload would change.
    QList<AttachmentInfo> files;
    for (const int row : rows)
        files.append(m_filtered.at(row));
    if (files.isEmpty())
        return;
    QHAlert confirm;
    confirm.style = QHAlert::Style::warning;
    confirm.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    if (files.size() == 1) {
        confirm.messageText = QStringLiteral("Delete Attachment?");
        confirm.informativeText = QStringLiteral("\"%1\" isn't used in any note or board.").arg(files.first().filename);
    } else {
        confirm.messageText = QStringLiteral("Delete %1 Attachments?").arg(files.size());
        confirm.informativeText = QStringLiteral("None of the selected attachments are used in a note or on a board.");
    }
    if (confirm.runModal() != 0)
        return;
    QStringList deleted;
    QStringList failures;
    // One failure does not stop the rest. Failures are shown together at the end, and the
    // notification names only the files whose deletion succeeded.
    for (const AttachmentInfo &file : files) {
        try {
            QHAttachmentManager::shared().deleteAttachment(file.filename);
            deleted.append(file.filename);
        } catch (const QHError &error) {
            failures.append(file.filename + QStringLiteral(": ") + error.errorDescription());
        }
    }
    reload();
    if (!deleted.isEmpty())
        QHNotificationCenter::defaultCenter().post(attachmentDeletedNotification, nullptr, { { QStringLiteral("deleted"), deleted } });
    if (!failures.isEmpty()) {
        QHAlert alert;
        alert.messageText = QStringLiteral("Some Deletions Failed");
        alert.informativeText = failures.join(u'\n');
        alert.runModal();
    }
}

void QHAttachmentBrowserViewController::copyFilename(int row)
{
    if (row < 0 || row >= m_filtered.size())
        return;
    QApplication::clipboard()->setText(m_filtered.at(row).filename);
}

void QHAttachmentBrowserViewController::openUsingNote(const QUuid &id)
{
    if (id.isNull())
        return;
    const QList<QHDocumentWindowController *> windows = QHDocumentWindowController::mainWindows();
    // The window is raised first and the request follows on the next turn. The pointer turns null
    // if the window is destroyed in between, and the request then names no window.
    QPointer<QWidget> main = windows.isEmpty() ? nullptr : windows.first();
    if (main) {
        main->raise();
        main->activateWindow();
    }
    QTimer::singleShot(0, qApp, [main, id] {
        QVariantMap info { { QStringLiteral("noteID"), id },
            { QStringLiteral("presentation"), QVariant::fromValue(QHPresentationValue { NotePresentation::restoreLastPosition() }) },
            { QStringLiteral("editMode"), false } };
        // The browser may still be the active window: the request names the one meant.
        if (main)
            info.insert(QStringLiteral("window"), QVariant::fromValue(static_cast<QObject *>(main.data())));
        QHNotificationCenter::defaultCenter().post(qhOpenNoteRequested, nullptr, info);
    });
}

void QHAttachmentBrowserViewController::openUsingBoard(int index)
{
    if (index < 0 || index >= m_usesMenuBoards.size() || !hasBoardOpener())
        return;
    boardOpener()(m_usesMenuBoards.at(index).url.toLocalFile());
}

void QHAttachmentBrowserViewController::editDrawing(int row)
{
    if (!isDrawing(row) || !hasDrawingOpener() || !window() || !isVisible())
        return;
    const QPointer<QHAttachmentBrowserViewController> self(this);
    // The callback may come after the browser is gone, hence the guarded pointer. The reload
    // empties the thumbnail cache and lists sizes anew, so an edited drawing shows its new
    // picture.
    drawingOpener()(window(), m_filtered.at(row).filename, [self] {
        if (self)
            self->reload();
    });
}

void QHAttachmentBrowserViewController::insertAttachment(const QString &filename)
{
    // The browser only announces the choice; the insertion itself is left to an observer of the
    // notification.
    QHNotificationCenter::defaultCenter().post(insertAttachmentNotification, nullptr, { { QStringLiteral("filename"), filename } });
    // Inside another window, that whole window is hidden; as a window of its own, the browser
    // hides itself. Hiding does not destroy the object, so the lines below can go on using it.
    if (closesAfterInsert && window() != this)
        window()->hide();
    else if (closesAfterInsert)
        hide();
    if (sampleBoardTarget() && sampleBoardTarget()())
        return;
    // Raised ahead of the next recount: with the scan done, a file that had 0 uses now has 1, can
    // no longer be deleted and leaves the Orphaned list.
    m_referenceCounts[filename] += 1;
    applyFilter();
}

// Insert mode is tested first, so a drawing is inserted there rather than opened. A drawing falls
// through to renaming when no opener is installed.
void QHAttachmentBrowserViewController::doubleClickedRow(int row)
{
    if (row < 0 || row >= m_filtered.size())
        return;
    if (isInsertMode)
        insertAttachment(m_filtered.at(row).filename);
    else if (isDrawing(row) && hasDrawingOpener())
        editDrawing(row);
    else
        renameAttachment(row);
}

void QHAttachmentBrowserViewController::addAttachments()
{
    if (!allowsAdding)
        return;
    QStringList patterns;
    for (const QString &extension : QHAttachmentTypes::all())
        patterns.append(QStringLiteral("*.") + extension);
    // The types come from a set, whose order can differ from run to run; sorting keeps the filter
    // text stable.
    patterns.sort();
    auto *dialog = new QFileDialog(window(), QStringLiteral("Select attachments to import."));
    // open() returns at once, so the dialog must outlive this method; it deletes itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Attachments (%1)").arg(patterns.join(u' ')));
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<QHAttachmentBrowserViewController> self(this);
    connect(dialog, &QFileDialog::filesSelected, this, [self](const QStringList &files) {
        if (self)
            self->importFiles(files);
    });
    dialog->open();
}

// Serves both drops and the file dialog. It reloads once after the last file and before the alert,
// so that the files that went in are already listed while the message about the others is shown.
void QHAttachmentBrowserViewController::importFiles(const QStringList &paths)
{
    QStringList failures;
    for (const QString &path : paths) {
        try {
            QHAttachmentManager::shared().importFile(path);
        } catch (const QHError &error) {
            failures.append(QFileInfo(path).fileName() + QStringLiteral(": ") + error.errorDescription());
        }
    }
    reload();
    if (!failures.isEmpty()) {
        QHAlert alert;
        alert.messageText = QStringLiteral("Some Imports Failed");
        alert.informativeText = failures.join(u'\n');
        alert.runModal();
    }
}

// Runs on each drag move as well as on the drop, so it should stay cheap and without side effects.
// Null data, data without URLs and data without an attachable file give an empty list, which the
// table takes as a refusal.
QStringList QHAttachmentBrowserViewController::droppableFiles(const QMimeData *data) const
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QMimeDatabase types;
    const QSet<QString> &attachable = QHAttachmentTypes::all();
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        // Goes by the type Qt finds for the file rather than by the ending of its name: a PNG
        // picture saved without a suffix passes if "png" is attachable. One attachable suffix
        // among those of the type is enough.
        const QStringList suffixes = types.mimeTypeForFile(info).suffixes();
        const bool known = std::any_of(suffixes.cbegin(), suffixes.cend(),
            [&attachable](const QString &suffix) { return attachable.contains(suffix.toLower()); });
        if (known)
            files.append(path);
    }
    return files;
}
