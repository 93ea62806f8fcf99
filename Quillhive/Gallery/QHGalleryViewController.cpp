/*
 * Drives the gallery pane, which shows the notes matching a filter, sort order and search text as
 * a waterfall of cards with rendered pictures. Changes to those inputs or to the notes lead to
 * refresh(), which fetches rows on a pool thread and posts them to the main thread, where
 * applyRows() swaps in the note cache and the model's ids. The card methods answer from that
 * cache, and the picture methods share the snapshot renderer, whose images are looked up by note
 * id and content hash. Single-shot timers hold back typing, change notifications and mouse
 * selection, so several paths stop or reuse a waiting timer before acting.
 */
#include "Quillhive/Gallery/QHGalleryViewController.h"

#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/NoteFiles/QHNoteDrag.h"
#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHRegex.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListCommands.h"
#include "Quillhive/DocList/QHFilterBar.h"
#include "Quillhive/DocList/QHGallerySnapshotRenderer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/SearchPopover/QHSavedSearchLibraryController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Trace/QHLaunchTrace.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString startTypingPrompt = QStringLiteral("Start typing to create a note");

} // namespace

// The order of the body matters: buildViews() writes the page zoom into the renderer, applyTheme()
// and the handlers need the views, and refresh() reads the filter bar's mode and the running
// clock.
QHGalleryViewController::QHGalleryViewController(QWidget *parent, StoreProvider storeProvider)
    : QHNoteGalleryPane(parent)
    , m_storeProvider(std::move(storeProvider))
    , m_currentSort(QHGallery::storedSortOrder())
{
    setObjectName(QStringLiteral("QHGalleryViewController"));
    m_monotonic.start();
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(searchDebounceMS);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] { applySearchQuery(m_debouncedText); });
    // No interval is set here because scheduleChangeDrivenRefresh() works out a new one for each
    // start.
    m_refreshCoalesce.setSingleShot(true);
    connect(&m_refreshCoalesce, &QTimer::timeout, this, [this] {
        // Stamped before the refresh, so the spacing of change-driven refreshes counts from the
        // start of one to the start of the next.
        m_lastChangeDrivenRefresh = now();
        refresh();
    });
    m_pendingSelection.setSingleShot(true);
    m_pendingSelection.setInterval(selectionHandOffMS);
    connect(&m_pendingSelection, &QTimer::timeout, this, [this] {
        // The id is taken out before the hand-off, so one click cannot be handed off twice.
        if (const std::optional<QUuid> id = std::exchange(m_pendingSelectionID, std::nullopt))
            handOff(*id);
    });
    m_snapshotRenderer = new QHGallerySnapshotRenderer(this);
    buildViews();
    applyTheme();
    observeNotifications();
    refresh();
}

QHGalleryViewController::~QHGalleryViewController() = default;

// ---- Views ----

void QHGalleryViewController::buildViews()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbarBar = new QWidget(this);
    m_toolbarBar->setObjectName(QStringLiteral("galleryToolbarBar"));
    m_toolbarBar->setFixedHeight(36);
    m_toolbarBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_toolbarBar);
    bar->setContentsMargins(12, 0, 16, 0);
    bar->setSpacing(10);
    m_filterBar = new QHFilterBar(m_toolbarBar);
    m_filterBar->setFixedHeight(26);
    m_filterBar->setSupportsRegex(true);
    m_filterBar->setSubstringPlaceholder(filterPlaceholder);
    // The filter bar's callbacks are plain function members and not Qt connections, so nothing
    // disconnects them when the controller goes; the guarded pointer turns a late call into a
    // no-op.
    const QPointer<QHGalleryViewController> self(this);
    m_filterBar->onTextChange = [self](const QString &text) {
        if (self)
            self->scheduleSearch(text);
    };
    // A commit searches at once instead of waiting for the debounce.
    m_filterBar->onCommit = [self](const QString &text) {
        if (self)
            self->applySearchQuery(text);
    };
    m_filterBar->onModeChange = [self](QHFilterBar::Mode) {
        if (self)
            self->searchModeChanged();
    };
    m_filterBar->onLibraryButton = [self] {
        if (self)
            self->showSavedSearchLibrary();
    };
    bar->addWidget(m_filterBar, 1, Qt::AlignVCenter);
    m_sizeMenuButton = new QToolButton(m_toolbarBar);
    m_sizeMenuButton->setObjectName(QStringLiteral("gallerySizeButton"));
    m_sizeMenuButton->setAutoRaise(true);
    m_sizeMenuButton->setIcon(QIcon(QStringLiteral(":/symbols/square.grid.3x3.svg")));
    m_sizeMenuButton->setToolTip(QStringLiteral("Card size"));
    m_sizeMenuButton->setAccessibleName(QStringLiteral("Card size"));
    connect(m_sizeMenuButton, &QToolButton::clicked, this, [this] { showCardSizeMenu(); });
    bar->addWidget(m_sizeMenuButton, 0, Qt::AlignVCenter);
    column->addWidget(m_toolbarBar);

    m_collectionView = new QHGalleryCollectionView(this, this);
    // The scale acts on the smallest column width as well as on the pictures: the regular scale
    // 1.0 gives 260, the scale 0.5 gives 130.
    m_collectionView->waterfall().minimumColumnWidth = QHGallery::baseColumnWidth * cardScale();
    m_snapshotRenderer->pageZoom = cardScale();
    column->addWidget(m_collectionView, 1);

    m_contextMenu = new QMenu(this);

    m_emptyLabel = new QLabel(QStringLiteral("No Notes"), m_collectionView->viewport());
    QFont font = m_emptyLabel->font();
    font.setPointSizeF(16);
    m_emptyLabel->setFont(font);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    // The label fills the viewport through the layout below, so without this it would take the
    // mouse events meant for the gallery itself.
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred over the cards' area, whatever its size.
    auto *overlay = new QVBoxLayout(m_collectionView->viewport());
    overlay->addWidget(m_emptyLabel);
    m_emptyLabel->hide();
}

void QHGalleryViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QHGallery::backgroundColor());
    ground.setColor(QPalette::Base, QHGallery::backgroundColor());
    setAutoFillBackground(true);
    setPalette(ground);
    m_collectionView->setPalette(ground);
    m_collectionView->viewport()->setAutoFillBackground(true);
    m_collectionView->viewport()->setPalette(ground);
    QPalette barPalette = m_toolbarBar->palette();
    barPalette.setColor(QPalette::Window, theme.backgroundText());
    m_toolbarBar->setPalette(barPalette);
    QPalette labelPalette = m_emptyLabel->palette();
    labelPalette.setColor(QPalette::WindowText, theme.lightText());
    m_emptyLabel->setPalette(labelPalette);
}

void QHGalleryViewController::observeNotifications()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // Delivery on the main thread is required, since the handlers touch widgets, timers and the
    // note cache without locks.
    const auto observe = [&](const QString &name, std::function<void()> handler) {
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread,
            [handler = std::move(handler)](const QHNotification &) { handler(); });
    };
    // The image cache is kept here, so renderVisibleSnapshots() asks only for cards whose current
    // key is not in it.
    observe(qhThemeChanged, [this] {
        applyTheme();
        m_snapshotRenderer->cancelAll();
        m_collectionView->viewport()->update();
        renderVisibleSnapshots();
    });
    // A changed drawing leaves the content hashes in the note cache as they are, so the old
    // pictures would still be found under the same keys unless the image cache is emptied.
    observe(QHDrawingAttachment::drawingUpdatedNotification, [this] {
        m_snapshotRenderer->cancelAll();
        m_snapshotRenderer->imageCache.clear();
        m_collectionView->viewport()->update();
        renderVisibleSnapshots();
    });
    observe(qhCacheRebuilt, [this] { scheduleChangeDrivenRefresh(); });
    observe(QHDocument::noteRenamedNotification, [this] { scheduleChangeDrivenRefresh(); });
    observe(QHDocument::tagsChangedNotification, [this] { scheduleChangeDrivenRefresh(); });
    // The one editor setting that goes into the fetch is the daily-notes order, and that counts
    // only under the daily-notes filter; under other filters a refresh would bring the same rows.
    observe(qhEditorSettingsChanged, [this] {
        if (m_currentFilter.kind() == QHDocListFilter::Kind::dailyNotes)
            scheduleChangeDrivenRefresh();
    });
    // However many refreshes were put off during the import, one is scheduled at its end, and none
    // if nothing asked for one.
    observe(QHImportActivity::didFinishNotification, [this] {
        if (std::exchange(m_refreshDeferredByImport, false))
            scheduleChangeDrivenRefresh();
    });
}

// ---- What the main window calls ----

void QHGalleryViewController::setFilter(const QHDocListFilter &filter)
{
    m_currentFilter = filter;
    // The query is emptied before the field: should clearing the field report a text change, the
    // debounced search then finds the query already equal and starts no second refresh.
    m_searchQuery.clear();
    m_filterBar->textField()->clear();
    refresh();
}

void QHGalleryViewController::setSort(QHDocSortOrder order)
{
    m_currentSort = order;
    QHDocSort::store(QHUserDefaults::standard(), order);
    refresh();
}

// The id is remembered even when the note has no card yet; applyRows() selects it once a fetch
// brings its row, though without scrolling to it.
void QHGalleryViewController::selectNote(const QUuid &noteID, bool scroll)
{
    m_selectedNoteID = noteID;
    const int row = m_collectionView->galleryModel()->row(noteID);
    if (row < 0)
        return;
    m_collectionView->selectRowsQuietly({ row }, scroll);
}

// Gives the card's rectangle in the coordinates of the other widget, or nothing when the card is
// outside the visible area. Content coordinates become viewport ones by taking off the scroll
// position, so a card at y 900 with the view scrolled to 700 lies at 200; the corner then goes
// through global coordinates.
std::optional<QRect> QHGalleryViewController::cardFrame(const QUuid &noteID, QWidget *in) const
{
    const std::optional<QRectF> frame = m_collectionView->contentFrame(m_collectionView->galleryModel()->row(noteID));
    if (!frame || !in || !frame->intersects(m_collectionView->visibleContentRect()))
        return std::nullopt;
    const QRect shown = frame->translated(0, -m_collectionView->verticalScrollBar()->value()).toAlignedRect();
    return QRect(in->mapFromGlobal(m_collectionView->viewport()->mapToGlobal(shown.topLeft())), shown.size());
}

// ---- Refresh ----

std::shared_ptr<QHModelStore> QHGalleryViewController::currentStore() const
{
    return m_storeProvider ? m_storeProvider() : QHModelContainer::shared().container();
}

// Milliseconds from an arbitrary start, so only differences between two readings mean anything. A
// clock set in m_clock takes the place of the running timer.
qint64 QHGalleryViewController::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

// Collects the inputs of a fetch as they are at this moment. refresh() calls it twice, at the
// start and when the rows arrive, to notice that something changed in between.
QHGalleryFetchParams QHGalleryViewController::makeFetchParams() const
{
    return { m_currentFilter, m_currentSort, m_searchQuery, m_filterBar->mode() == QHFilterBar::Mode::regex,
        QHEditorSettings::shared().dailyNotesNewestFirst() };
}

// Starts a fetch and returns at once. Overlapping calls are allowed: each raises the generation,
// and only the result carrying the latest one is applied, whatever order the fetches finish in.
void QHGalleryViewController::refresh()
{
    m_snapshotRenderer->pendingRequests.clear();
    const qint64 generation = ++m_refreshGeneration;
    const QHGalleryFetchParams params = makeFetchParams();
    const std::shared_ptr<QHModelStore> store = currentStore();
    const qint64 started = now();
    const QPointer<QHGalleryViewController> self(this);
    QThreadPool::globalInstance()->start([self, params, store, generation, started] {
        const QHGalleryFetch::Result result = QHGalleryFetch::fetchRows(params, store);
        // The application object is the target because it outlives the controller during a fetch.
        // The guarded pointer is tested only inside the posted call, on the main thread where
        // widgets live and die, never on the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, params, store, generation, started, result] {
                // The generation rules out results overtaken by a newer refresh. Comparing the
                // parameters and the store also catches inputs that changed without a new refresh
                // having started yet.
                if (!self || self->m_refreshGeneration != generation || !(self->makeFetchParams() == params)
                    || self->currentStore() != store)
                    return;
                // In seconds, and measured from the call to the arrival of the rows, so waiting
                // for a pool thread and for the event loop counts as well. changeDrivenDelay()
                // spaces later refreshes by it.
                self->m_lastRefreshCost = double(self->now() - started) / 1000.0;
                // Before the first layout there is no computed width, and the renderer keeps the
                // one it has.
                if (self->m_collectionView->waterfall().computedColumnWidth > 0)
                    self->m_snapshotRenderer->snapshotWidth = self->m_collectionView->waterfall().computedColumnWidth;
                self->applyRows(result.rows, result.tagIcons);
                self->renderVisibleSnapshots();
            },
            Qt::QueuedConnection);
    });
}

// All values are seconds. Refreshes are spaced by three times the last cost, at least 1 s, less
// the time already passed, and the wait never drops below 0.5 s. With a cost of 2 and 1 s passed
// the wait is 6 - 1 = 5 s; with a cost of 0.1 and 10 s passed it is 0.5 s.
double QHGalleryViewController::changeDrivenDelay(double lastCost, double sinceLast)
{
    return std::max(std::max(3 * lastCost, 1.0) - sinceLast, 0.5);
}

void QHGalleryViewController::scheduleChangeDrivenRefresh()
{
    if (QHImportActivity::isActive()) {
        m_refreshDeferredByImport = true;
        return;
    }
    // A running timer is left alone rather than restarted, so a steady stream of changes cannot
    // postpone the refresh forever. The fetch starts only when the timer fires and so covers the
    // changes that came in meanwhile.
    if (m_refreshCoalesce.isActive())
        return;
    // The first one waits as if the last ran long ago.
    const double since = m_lastChangeDrivenRefresh ? double(now() - *m_lastChangeDrivenRefresh) / 1000.0 : 1e9;
    // For the first one the huge elapsed time makes the difference negative, so the lower limit
    // applies and the timer runs 500 ms.
    m_refreshCoalesce.start(int(std::lround(changeDrivenDelay(m_lastRefreshCost, since) * 1000)));
}

void QHGalleryViewController::applyRows(
    const QList<QHGalleryRow> &rows, const QHash<QString, QHGalleryTagIcon> &tagIcons)
{
    // The memo lives for this call only: a tag shared by many notes is resolved once, and the next
    // refresh takes up changed icons.
    QHash<QString, QHGallery::ResolvedTagIcon> memo;
    QHash<QUuid, GalleryNoteData> cache;
    cache.reserve(rows.size());
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const QHGalleryRow &row : rows) {
        cache.insert(row.id, QHGallery::noteData(row, tagIcons, memo));
        ids.append(row.id);
    }
    // The cache is replaced before the model gets its ids, so whatever the model's change sets off
    // finds data for the new cards; otherwise their heights would fall back to the default one.
    m_noteCache = std::move(cache);
    m_collectionView->galleryModel()->setIDs(ids);
    ++m_appliedCount;
    pipeLog(QStringLiteral("gallery.applyRows"), QStringLiteral("cards=%1").arg(ids.size()));
    m_emptyLabel->setVisible(ids.isEmpty());
    // The request to select the first card is used up by this result, even an empty one. It wins
    // over a remembered selection: the first card is selected and handed to the delegate, or the
    // empty editor is shown and the selection forgotten.
    const bool autoSelect = std::exchange(m_pendingAutoSelectFirst, false);
    if (autoSelect && !ids.isEmpty()) {
        m_selectedNoteID = ids.first();
        m_collectionView->selectRowsQuietly({ 0 }, false);
        if (m_selectionDelegate)
            m_selectionDelegate->noteSelected(ids.first());
    } else if (autoSelect) {
        if (m_selectionDelegate)
            m_selectionDelegate->showEmptyEditor(startTypingPrompt);
        m_selectedNoteID.reset();
    } else if (m_selectedNoteID) {
        // The selection is restored by id because the note may now be in another row. If it has no
        // row the id is kept, so the card is selected again when a later fetch brings it back.
        const int row = m_collectionView->galleryModel()->row(*m_selectedNoteID);
        if (row >= 0)
            m_collectionView->selectRowsQuietly({ row }, false);
    }
    emit rowsApplied(ids.size());
}

// ---- Search ----

void QHGalleryViewController::scheduleSearch(const QString &text)
{
    m_debouncedText = text;
    // Each key press restarts the timer, so the search runs only after a pause and with the last
    // text.
    m_searchDebounce.start();
}

// Stopping the timer keeps a debounced search from following a commit. An unchanged text ends
// here, so a repeated commit costs no fetch.
void QHGalleryViewController::applySearchQuery(const QString &text)
{
    m_searchDebounce.stop();
    if (text == m_searchQuery)
        return;
    m_searchQuery = text;
    validateSearchPattern();
    refresh();
}

// Refreshes although the text is the same, because the mode is part of the fetch parameters and
// gives the same text another meaning.
void QHGalleryViewController::searchModeChanged()
{
    validateSearchPattern();
    refresh();
}

// Only sets the mark in the filter bar; the refresh that follows runs either way. A lone "(" is
// marked in regex mode but is an ordinary character in substring mode, and an empty query is never
// marked.
void QHGalleryViewController::validateSearchPattern()
{
    const bool invalid = m_filterBar->mode() == QHFilterBar::Mode::regex && !m_searchQuery.isEmpty()
        && !QHRegex(m_searchQuery, QHRegex::CaseInsensitive).isValid();
    m_filterBar->setHasInvalidRegex(invalid);
}

void QHGalleryViewController::showSavedSearchLibrary()
{
    const QHSavedSearch::Kind kind
        = m_filterBar->mode() == QHFilterBar::Mode::regex ? QHSavedSearch::Kind::regex : QHSavedSearch::Kind::search;
    const QPointer<QHGalleryViewController> self(this);
    auto *library = new QHSavedSearchLibraryController(
        m_searchQuery, kind, !m_searchQuery.isEmpty(), [self](const QHSavedSearch &search) {
            if (self)
                self->applySavedSearch(search);
        });
    // At most one library popover is open at a time, so an earlier one is closed before the new
    // one is shown.
    if (m_currentLibraryPopover)
        m_currentLibraryPopover->close();
    auto *shown = new QHPopover(window());
    shown->setBehavior(QHPopover::Behavior::transient);
    shown->setContentWidget(library);
    shown->setWindowTitle(QStringLiteral("Saved Searches"));
    library->hostingPopover = shown;
    // Deletion waits for the event loop, since the popover is still emitting its signal at this
    // point.
    connect(shown, &QHPopover::closed, shown, &QObject::deleteLater);
    m_currentLibraryPopover = shown;
    QToolButton *button = m_filterBar->libraryButton();
    shown->showRelativeTo(button->rect(), button, Qt::BottomEdge);
}

void QHGalleryViewController::applySavedSearch(const QHSavedSearch &search)
{
    m_filterBar->setMode(
        search.kind == QHSavedSearch::Kind::regex ? QHFilterBar::Mode::regex : QHFilterBar::Mode::substring);
    m_searchQuery.clear();
    m_filterBar->setTextAndFocus(search.pattern);
    applySearchQuery(search.pattern);
}

// ---- Card size ----

double QHGalleryViewController::cardScale() const
{
    return QHGallery::cardScale();
}

// Built anew each time, so the check mark follows the stored size. The caller has to dispose of
// the menu; until then it stays a child of the controller.
QMenu *QHGalleryViewController::makeCardSizeMenu()
{
    auto *menu = new QMenu(this);
    const int stored = QHGallery::cardScaleIndex();
    for (int index = 0; index < int(QHGallery::cardScales.size()); ++index) {
        QAction *item = menu->addAction(QHGallery::cardSizeTitle(index));
        item->setCheckable(true);
        item->setChecked(index == stored);
        connect(item, &QAction::triggered, this, [this, index] { selectCardSize(index); });
    }
    return menu;
}

void QHGalleryViewController::showCardSizeMenu()
{
    QMenu *menu = makeCardSizeMenu();
    // Without this each opening would leave one more menu behind for as long as the controller
    // lives.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_sizeMenuButton->mapToGlobal(QPoint(0, m_sizeMenuButton->height() + 4)));
}

void QHGalleryViewController::selectCardSize(int index)
{
    // Choosing the current size again would otherwise throw away every cached picture for nothing.
    if (index == QHGallery::cardScaleIndex())
        return;
    // Stored first, because applyCardScale() reads the scale back from the defaults.
    QHUserDefaults::standard().setInteger(QHGallery::cardScaleIndexKey, index);
    applyCardScale();
}

void QHGalleryViewController::applyCardScale()
{
    const double scale = cardScale();
    m_collectionView->waterfall().minimumColumnWidth = QHGallery::baseColumnWidth * scale;
    m_snapshotRenderer->pageZoom = scale;
    m_snapshotRenderer->pendingRequests.clear();
    m_snapshotRenderer->imageCache.clear();
    m_snapshotRenderer->cancelAll();
    m_collectionView->invalidateLayout();
    // Zero makes syncSnapshotWidth() accept the next column width, even one within 4 of the last.
    m_lastRenderedColumnWidth = 0;
    // Runs from the event loop so that the invalidated layout can be computed first; read right
    // away, the column width could still be the old one.
    QTimer::singleShot(0, this, [this] {
        syncSnapshotWidth();
        renderVisibleSnapshots();
    });
}

// ---- Card pictures ----

void QHGalleryViewController::visibleAreaChanged()
{
    const double width = m_collectionView->viewport()->width();
    // Scrolling leaves the width alone and needs only the pictures of newly reached cards; a
    // changed width may also change the columns.
    if (width != m_lastClipWidth) {
        m_lastClipWidth = width;
        syncSnapshotWidth();
    }
    renderVisibleSnapshots();
}

// Re-renders the pictures only when the column width has moved by 4 or more: from 260, a width of
// 263 keeps them and 264 replaces them. The comparison is with the last width accepted here, so
// small steps add up, and 260, 263, 265 triggers at 265.
void QHGalleryViewController::syncSnapshotWidth()
{
    const double width = m_collectionView->waterfall().computedColumnWidth;
    if (width <= 0 || std::abs(width - m_lastRenderedColumnWidth) < 4)
        return;
    m_lastRenderedColumnWidth = width;
    m_snapshotRenderer->snapshotWidth = width;
    m_snapshotRenderer->pendingRequests.clear();
    m_snapshotRenderer->imageCache.clear();
    m_snapshotRenderer->cancelAll();
    renderVisibleSnapshots();
}

void QHGalleryViewController::renderVisibleSnapshots()
{
    if (!m_rendersSnapshots)
        return;
    const QRectF visible = m_collectionView->visibleContentRect();
    // Cards up to one viewport height above and below are rendered ahead of scrolling: with 1000
    // to 1800 visible, the reach is 200 to 2600.
    const QRectF reach = visible.adjusted(0, -visible.height(), 0, visible.height());
    for (const int row : m_collectionView->rowsIn(reach)) {
        const std::optional<QUuid> id = m_collectionView->galleryModel()->noteID(row);
        // An id without cached data is skipped, since both the key and the text to draw come from
        // the cache.
        const auto found = id ? m_noteCache.constFind(*id) : m_noteCache.cend();
        if (found == m_noteCache.cend())
            continue;
        const QString key = m_snapshotRenderer->cacheKey(*id, found->contentHash).text();
        if (m_snapshotRenderer->imageCache.contains(key))
            continue;
        const QPointer<QHGalleryViewController> self(this);
        const QUuid noteID = *id;
        // The callback keeps the note id and looks the row up again, because a refresh may have
        // moved or removed the card by the time the picture is ready. Only that card is repainted.
        m_snapshotRenderer->snapshot(noteID, found->contentHash, found->textPreview, [self, noteID](const QImage &) {
            // The picture is in the renderer's cache now; the card draws it from there.
            if (!self)
                return;
            const int shownRow = self->m_collectionView->galleryModel()->row(noteID);
            if (shownRow >= 0)
                self->m_collectionView->viewport()->update(
                    self->m_collectionView->visualRect(self->m_collectionView->galleryModel()->index(shownRow)));
        });
    }
}

// The pointer leads into the note cache and is valid only until applyRows() replaces it, so
// callers must not keep it. Null for a note without a card.
const GalleryNoteData *QHGalleryViewController::cardData(const QUuid &noteID) const
{
    const auto found = m_noteCache.constFind(noteID);
    return found == m_noteCache.cend() ? nullptr : &*found;
}

// A null image means that no picture is ready for the current content hash. The picture is copied
// out, so the result does not depend on the entry staying in the cache.
QImage QHGalleryViewController::cardImage(const QUuid &noteID) const
{
    const GalleryNoteData *data = cardData(noteID);
    if (!data)
        return {};
    const QImage *picture
        = m_snapshotRenderer->imageCache.object(m_snapshotRenderer->cacheKey(noteID, data->contentHash).text());
    return picture ? *picture : QImage();
}

// An estimate from the text rather than the picture, so the layout needs no rendering. A note
// without cached data gets the layout's default height.
double QHGalleryViewController::cardHeight(const QUuid &noteID, double columnWidth) const
{
    const GalleryNoteData *data = cardData(noteID);
    return data ? QHGallery::estimatedCardHeight(*data, columnWidth, cardScale())
                : QHWaterfallLayout::heightWithoutDelegate;
}

// ---- Selection ----

void QHGalleryViewController::handOff(const QUuid &noteID)
{
    if (m_selectionDelegate)
        m_selectionDelegate->noteSelected(noteID);
}

void QHGalleryViewController::selectionMadeByUser(
    const QList<int> &rows, bool arrowKeys, Qt::KeyboardModifiers modifiers)
{
    const std::optional<QUuid> id
        = rows.isEmpty() ? std::nullopt : m_collectionView->galleryModel()->noteID(rows.first());
    if (!id)
        return;
    m_selectedNoteID = id;
    if (arrowKeys) {
        handOff(*id);
        return;
    }
    // Extending a selection opens nothing.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier))
        return;
    // A mouse selection waits before it opens the note, which gives dragStarted(), openNote() or
    // openSelectedNote() time to cancel it. A further click replaces the id and restarts the wait.
    m_pendingSelectionID = id;
    m_pendingSelection.start();
}

void QHGalleryViewController::openSelectedNote()
{
    const QList<int> rows = m_collectionView->selectedRows();
    const std::optional<QUuid> id
        = rows.isEmpty() ? std::nullopt : m_collectionView->galleryModel()->noteID(rows.first());
    if (!id)
        return;
    // The waiting hand-off is dropped, or the note would be handed over a second time when the
    // timer fires.
    m_pendingSelection.stop();
    m_pendingSelectionID.reset();
    m_selectedNoteID = id;
    handOff(*id);
}

void QHGalleryViewController::openNote(int row)
{
    const std::optional<QUuid> id = m_collectionView->galleryModel()->noteID(row);
    if (!id)
        return;
    m_selectedNoteID = id;
    // The click that came before may still be waiting; without this its hand-off would follow the
    // one below.
    m_pendingSelection.stop();
    m_pendingSelectionID.reset();
    handOff(*id);
}

void QHGalleryViewController::leaveLeft()
{
    if (!m_selectionDelegate)
        return;
    if (m_selectionDelegate->isSidebarCollapsed())
        QApplication::beep();
    else
        m_selectionDelegate->focusSidebar();
}

// Moves to the editor only with exactly one card selected; none or several give a beep, as does a
// missing delegate.
void QHGalleryViewController::leaveRight()
{
    if (m_collectionView->selectedRows().size() == 1 && m_selectionDelegate)
        m_selectionDelegate->focusEditor();
    else
        QApplication::beep();
}

// ---- Drag and drop ----

void QHGalleryViewController::dragStarted()
{
    // The press that begins a drag may also have selected the card, and the waiting hand-off would
    // open the note in the middle of the drag.
    m_pendingSelection.stop();
    m_pendingSelectionID.reset();
}

void QHGalleryViewController::dragEnded()
{
    dropLeft();
}

// Clears the hint in the layout and the drawn indicator together. It serves the end of a drag, a
// refused drop and a drop without an anchor card.
void QHGalleryViewController::dropLeft()
{
    m_collectionView->waterfall().dropHint.reset();
    m_collectionView->setDropIndicator(std::nullopt);
}

std::optional<QByteArray> QHGalleryViewController::dragData(int row) const
{
    const std::optional<QUuid> id = m_collectionView->galleryModel()->noteID(row);
    if (!id)
        return std::nullopt;
    // Every selected card goes along when the pressed one is among them, the pressed one first.
    QList<int> rows = m_collectionView->selectedRows();
    std::sort(rows.begin(), rows.end());
    QHNoteDrag::Payload payload;
    // The pressed note has to come first because dropPlacement() moves only the first one. With
    // rows 2, 5 and 7 selected and 5 pressed, the order is 5, 2, 7; if the pressed card is not
    // selected, it travels alone.
    payload.noteIDs = { *id };
    if (rows.contains(row)) {
        for (const int other : rows) {
            if (other != row)
                payload.noteIDs.append(*m_collectionView->galleryModel()->noteID(other));
        }
    }
    using Kind = QHDocListFilter::Kind;
    if (m_currentFilter.kind() == Kind::tag || m_currentFilter.kind() == Kind::tagPrefix) {
        payload.sourceTagPath = m_currentFilter.text();
        payload.isTagPrefix = m_currentFilter.kind() == Kind::tagPrefix;
    }
    return QHNoteDrag::encode(payload);
}

// A position can be dropped on only where the order is manual and belongs to one exact tag. A tag
// prefix filter can therefore be dragged from but not dropped on.
bool QHGalleryViewController::canDrop(const QMimeData *data, bool fromThisProcess) const
{
    return data && fromThisProcess && data->hasFormat(QHNoteDrag::mimeType)
        && m_currentFilter.kind() == QHDocListFilter::Kind::tag && m_currentSort == QHDocSortOrder::manual;
}

bool QHGalleryViewController::validateDrop(const QMimeData *data, bool fromThisProcess, const QPoint &viewportPoint)
{
    if (!canDrop(data, fromThisProcess)) {
        dropLeft();
        return false;
    }
    QHGalleryCollectionView *view = m_collectionView;
    // Near the top or bottom edge the cards scroll.
    const int height = view->viewport()->height();
    // The two edge zones of 40 would overlap in a lower view. Each call scrolls by 24, held
    // between 0 and the bar's maximum.
    if (height > 80) {
        QScrollBar *bar = view->verticalScrollBar();
        if (viewportPoint.y() < 40)
            bar->setValue(std::max(bar->value() - 24, 0));
        else if (viewportPoint.y() > height - 40)
            bar->setValue(std::min(bar->value() + 24, bar->maximum()));
    }
    // Worked out after the scrolling, so the target fits the cards now under the pointer.
    const DropTarget target = dropTarget(viewportPoint);
    if (!target.anchor) {
        dropLeft();
        // Without an anchor the drop is still accepted and goes last; there is just no place to
        // mark.
        return true;
    }
    view->waterfall().dropHint = QHWaterfallDropHint { { 0, *target.anchor },
        target.after ? QHWaterfallDropEdge::after : QHWaterfallDropEdge::before };
    const std::optional<QHWaterfallAttributes> bar = view->waterfall().dropIndicatorBefore({ 0, *target.anchor });
    view->setDropIndicator(bar ? std::optional<QRectF>(bar->frame) : std::nullopt);
    return true;
}

QHGalleryViewController::DropTarget QHGalleryViewController::dropTarget(const QPoint &viewportPoint) const
{
    QHGalleryCollectionView *view = m_collectionView;
    const QPointF point(viewportPoint.x(), viewportPoint.y() + view->verticalScrollBar()->value());
    std::optional<int> anchor = view->rowAt(viewportPoint);
    // Between cards the nearest one is the anchor; far from every card the drop goes last.
    if (!anchor) {
        // The limit shrinks to the nearest distance found so far. The search square reaches about
        // 34 at its corners, so the distance check is what keeps the limit at 24.
        double nearest = 24;
        for (const int row : view->rowsIn(QRectF(point.x() - 24, point.y() - 24, 48, 48))) {
            const QRectF frame = *view->contentFrame(row);
            // The distance to the card's edge, zero when the pointer is within its span: for a
            // card from 100 to 300, x = 310 gives 10 and x = 200 gives 0.
            const double dx = std::max({ frame.left() - point.x(), 0.0, point.x() - frame.right() });
            const double dy = std::max({ frame.top() - point.y(), 0.0, point.y() - frame.bottom() });
            if (std::hypot(dx, dy) <= nearest) {
                nearest = std::hypot(dx, dy);
                anchor = row;
            }
        }
    }
    DropTarget target;
    // The row is an insertion position from 0 to the number of cards, and this default appends.
    target.row = view->galleryModel()->rowCount();
    if (!anchor)
        return target;
    const QRectF frame = *view->contentFrame(*anchor);
    // A card across the full width has neighbours only above and below, so its vertical half
    // decides; otherwise the horizontal half does.
    const bool full = view->waterfall().spansFullWidth(frame);
    // A pointer exactly on the middle goes before.
    target.after = full ? frame.center().y() < point.y() : frame.center().x() < point.x();
    target.anchor = anchor;
    // Over the second half of card 3 the drop goes to position 4, over the first half to position
    // 3.
    target.row = target.after ? *anchor + 1 : *anchor;
    return target;
}

// Turns the dragged data and an insertion row into a place in the manual order. Data that cannot
// be decoded or holds no note gives nothing, and acceptDrop() then refuses the drop.
std::optional<QHManualSortDrop::Placement> QHGalleryViewController::dropPlacement(const QByteArray &data, int row) const
{
    const std::optional<QList<QUuid>> dropped = QHNoteDrag::decodeNoteIDs(data);
    if (!dropped || dropped->isEmpty())
        return std::nullopt;
    // Only the first dragged note moves; the others keep their places in the order.
    return QHDocListCommands::dropPlacement(QHNoteDrag::encode({ { dropped->first() }, {}, false }),
        m_collectionView->galleryModel()->ids(), row, m_currentFilter, m_currentSort);
}

// True means that the move was started, not that it is done. The target is worked out again from
// the pointer, independent of the last validateDrop(), and the cards change places only through
// the refresh after a successful move.
bool QHGalleryViewController::acceptDrop(const QMimeData *data, bool fromThisProcess, const QPoint &viewportPoint)
{
    if (!canDrop(data, fromThisProcess))
        return false;
    const std::optional<QHManualSortDrop::Placement> placement
        = dropPlacement(data->data(QHNoteDrag::mimeType), dropTarget(viewportPoint).row);
    if (!placement)
        return false;
    // Taken on the main thread before the work starts, so the move goes to the store that was
    // shown at the drop even if the current one changes meanwhile.
    const std::shared_ptr<QHModelStore> store = currentStore();
    const QPointer<QHGalleryViewController> self(this);
    QThreadPool::globalInstance()->start([self, placement = *placement, store] {
        const bool done = QHManualSortDrop::perform(placement, store);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done] {
                if (self && done)
                    self->refresh();
            },
            Qt::QueuedConnection);
    });
    return true;
}
