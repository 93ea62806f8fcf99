/*
 * Runs the note list pane: it connects the filter bar, the list view, its model and the loader,
 * and reports the chosen note to a delegate. Filter, order, search text and outside notifications
 * become reload requests; before rows are applied the selection and top note are saved by id, and
 * afterwards they are restored and waiting selection requests settled. Selection changes made by
 * the code itself are wrapped in a suppress flag, since a reported single selection opens the
 * note. Details for visible rows are read in separate passes after scrolling, resizing or a load.
 */
#include "Quillhive/DocList/QHDocListViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListCommands.h"
#include "Quillhive/DocList/QHDocListView.h"
#include "Quillhive/DocList/QHFilterBar.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Enough of the id to tell notes apart in the trace while keeping the lines short.
QString id8(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).left(8);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QHDocListViewController::Trasher &defaultTrasher()
{
    static QHDocListViewController::Trasher trasher;
    return trasher;
}

} // namespace

// Each controller copies the default when it is constructed, so this has to be set before the
// controllers that should use it; existing ones keep what they have.
void QHDocListViewController::setDefaultTrasher(Trasher trasher)
{
    defaultTrasher() = std::move(trasher);
}

QHDocListViewController::QHDocListViewController(QWidget *parent, StoreProvider storeProvider)
    : QWidget(parent)
    , m_storeProvider(storeProvider ? std::move(storeProvider)
                                    : StoreProvider([] { return QHModelContainer::shared().container(); }))
{
    m_trasher = defaultTrasher();
    m_writable = [] { return QHCollectionStore::shared().isActiveCollectionWritable(); };

    m_filterBar = new QHFilterBar(this);
    m_filterBar->setFixedHeight(28);
    m_view = new QHDocListView(this);
    m_model = new QHDocListModel(this);
    m_view->setModel(m_model);
    m_loader = new QHDocListLoader(m_model, m_storeProvider, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->addWidget(m_filterBar);
    layout->addLayout(barRow);
    layout->addWidget(m_view, 1);

    m_emptyLabel = new QLabel(QStringLiteral("Loading\u2026"), this);
    QFont labelFont = m_emptyLabel->font();
    labelFont.setPixelSize(15);
    labelFont.setWeight(QFont::Medium);
    m_emptyLabel->setFont(labelFont);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    // The label lies over the list, and clicks have to pass through it to the rows.
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new QProgressBar(this);
    // Equal minimum and maximum turn the bar into a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(80, 6);
    m_spinner->hide();
    m_commands = new QHDocListCommands(this);

    QPointer<QHDocListViewController> self(this);
    m_filterBar->onTextChange = [self](const QString &text) {
        if (self)
            self->searchTextChanged(text);
    };
    m_filterBar->onCommit = [self](const QString &text) {
        if (self)
            self->searchCommitted(text);
    };
    // Each keystroke restarts the single-shot timer, so a search starts 600 ms after the last one.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(600);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { m_loader->setSearchText(m_pendingSearch); });

    connect(m_loader, &QHDocListLoader::aboutToApplyRows, this, &QHDocListViewController::beforeRowsApplied);
    connect(m_loader, &QHDocListLoader::rowsApplied, this, &QHDocListViewController::afterRowsApplied);
    connect(m_loader, &QHDocListLoader::collectionLoadFinished, this, [this] {
        m_spinner->hide();
        m_emptyLabel->hide();
    });
    connect(m_loader, &QHDocListLoader::detailsApplied, this, [this] { m_view->viewport()->update(); });
    connect(m_loader, &QHDocListLoader::detailsPassEnded, this, &QHDocListViewController::loadVisibleDetails);
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the former one would hear nothing.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &QHDocListViewController::selectionChanged);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        updateDetailRanges();
        scheduleDetailsLoad();
    });
    // The filter sees the list's key presses first, which is how handleKey can replace the view's
    // own handling.
    m_view->installEventFilter(this);

    auto &center = QHNotificationCenter::defaultCenter();
    const auto later = [this](const QHNotification &) { scheduleChangeDrivenReload(); };
    for (const QString &name :
        { QStringLiteral("com.quillhive.cacheRebuilt"), QStringLiteral("com.quillhive.tagsChanged") })
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread, later);
    // A rename can usually be patched into the one row, so it does not go straight to a reload
    // like the changes above.
    center.addObserver(QStringLiteral("com.quillhive.noteRenamed"), this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &notification) { noteWasRenamed(notification.userInfo); });
    for (const QString &name : { QStringLiteral("qhAttachmentRenamed"), QStringLiteral("qhAttachmentDeleted"),
             QStringLiteral("qhDrawingUpdated") }) {
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            // Thumbnails are cached by reference, and the same reference may now stand for another
            // picture or none.
            QHDocListDelegate::clearThumbnailCache();
            scheduleChangeDrivenReload();
        });
    }
    center.addObserver(
        qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            applyTheme();
            // Drawings' thumbnails follow the theme.
            QHDocListDelegate::clearThumbnailCache();
            m_view->viewport()->update();
        });
    center.addObserver(
        qhEditorSettingsChanged, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            // Row heights depend on the fonts, so a repaint alone would leave rows at their former
            // height.
            if (QHDocListDelegate::refreshMetrics())
                m_view->doItemsLayout();
            const bool newestFirst = QHEditorSettings::shared().dailyNotesNewestFirst();
            // This notification covers other settings as well; the comparison avoids a reload when
            // this one has kept its value.
            if (newestFirst != m_loader->params().dailyNotesNewestFirst)
                m_loader->setDailyNotesNewestFirst(newestFirst);
            if (currentFilter().kind() == QHDocListFilter::Kind::dailyNotes)
                scheduleChangeDrivenReload();
        });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_view->viewport()->update();
    });

    QHDocListDelegate::refreshMetrics();
    applyTheme();
    // The stored order and the daily note direction are set before the first load is requested.
    // The three requests are made before the event loop runs, so they cost one fetch.
    m_loader->setSortOrder(QHDocSort::loadStored(QHUserDefaults::standard()));
    m_loader->setDailyNotesNewestFirst(QHEditorSettings::shared().dailyNotesNewestFirst());
    reload();
}

QHDocListViewController::~QHDocListViewController() = default;

void QHDocListViewController::applyTheme()
{
    QPalette palette = m_view->palette();
    // The list's viewport fills its background with the Base colour.
    palette.setColor(QPalette::Base, QHTheme::shared().color(QHColorRole::tableBackground));
    m_view->setPalette(palette);
}

void QHDocListViewController::trace(const QString &step, const QString &detail) const
{
    pipeLog(step, detail);
}

bool QHDocListViewController::isSpinnerRunning() const
{
    // isHidden() tells whether the spinner itself was hidden. isVisible() would also be false
    // while the whole pane is not on screen.
    return !m_spinner->isHidden();
}

// The detail ranges are refreshed first so that the load reads details for the rows visible now.
// The completion goes only with an immediate reload; a change-driven one does not take it along.
void QHDocListViewController::reload(bool changeDriven, Completion completion)
{
    updateDetailRanges();
    if (changeDriven)
        m_loader->scheduleChangeDrivenReload();
    else
        m_loader->reload(std::move(completion));
}

void QHDocListViewController::setFilter(const QHDocListFilter &filter, Completion completion)
{
    // A search still waiting for its pause belongs to the list being left and would otherwise
    // start in the new one.
    m_searchTimer.stop();
    m_filterBar->textField()->setText(QString());
    // The search text is cleared before the filter is set. The completion is tied to the
    // parameters at the time of its request, so clearing a search afterwards would overtake that
    // request and the completion would never run.
    m_loader->setSearchText(QString());
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    updateDetailRanges();
    m_loader->setFilter(filter, std::move(completion));
}

void QHDocListViewController::setSortOrder(QHDocSortOrder order)
{
    // Stored right away, so the next controller starts with this order.
    QHDocSort::store(QHUserDefaults::standard(), order);
    updateDetailRanges();
    m_loader->setSortOrder(order);
}

void QHDocListViewController::searchTextChanged(const QString &text)
{
    // Stopping comes first in both cases. When "abc" is shortened to "ab" within the pause, the
    // list goes unsearched at once, and the waiting search for "abc" must not follow.
    m_searchTimer.stop();
    // One or two characters list the notes unsearched at once, as an empty field does.
    if (QHDocListLoader::effectiveSearch(text).isEmpty()) {
        m_loader->setSearchText(text);
        return;
    }
    m_pendingSearch = text;
    m_searchTimer.start();
}

// Committing skips the pause; stopping the timer keeps the same text from being applied a second
// time.
void QHDocListViewController::searchCommitted(const QString &text)
{
    m_searchTimer.stop();
    m_loader->setSearchText(text);
}

QList<QUuid> QHDocListViewController::displayedNoteIDs() const
{
    return m_model->ids();
}

QList<QUuid> QHDocListViewController::targetNoteIDs() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model returns rows in the order of its ranges, which depends on how they were
    // selected. Sorting puts the ids in list order, and trashTargetNotes relies on the first one
    // being the topmost.
    std::sort(rows.begin(), rows.end());
    QList<QUuid> ids;
    for (const int row : rows) {
        if (row < m_model->ids().size())
            ids.append(m_model->ids().at(row));
    }
    return ids;
}

// Makes the given rows the whole selection; an empty list clears it. With report false,
// selectionChanged ignores the change and no note is opened. Rows must exist in the model.
void QHDocListViewController::selectRows(const QList<qsizetype> &rows, bool scroll, bool report)
{
    // The earlier value is put back at the end instead of false, so a call made while a caller is
    // already suppressing does not lift that caller's flag.
    const bool suppressed = m_suppressSelectionDelegate;
    m_suppressSelectionDelegate = !report;
    QItemSelection selection;
    for (const qsizetype row : rows) {
        const QModelIndex index = m_model->index(int(row));
        selection.select(index, index);
    }
    QItemSelectionModel *model = m_view->selectionModel();
    // NoUpdate moves only the keyboard position. The selection then changes in the single step
    // below, so listeners do not see a state in between.
    if (!rows.isEmpty())
        model->setCurrentIndex(m_model->index(int(rows.first())), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (scroll && !rows.isEmpty())
        m_view->scrollTo(m_model->index(int(rows.first())));
    m_suppressSelectionDelegate = suppressed;
}

// Selects without opening. A note that is not listed is remembered only until the first load has
// completed; after that the request is traced and the selection stays as it is.
void QHDocListViewController::selectNote(const QUuid &id)
{
    const qsizetype row = m_model->row(id);
    if (row >= 0) {
        trace(QStringLiteral("docList.selectNote"), QStringLiteral("row %1 · %2").arg(row).arg(id8(id)));
        selectRows({ row }, true, false);
        return;
    }
    const bool deferred = !m_hasCompletedInitialLoad;
    if (deferred)
        m_pendingSelectNoteID = id;
    trace(QStringLiteral("docList.selectNote"),
        QStringLiteral("row NOT found · deferred=%1 · %2").arg(yesNo(deferred), id8(id)));
}

void QHDocListViewController::selectNoteOrDeselect(const QUuid &id, bool scroll)
{
    const qsizetype row = m_model->row(id);
    // Before the first load a missing row says nothing about the note, so the id waits for
    // afterRowsApplied instead of clearing the selection.
    if (row < 0 && !m_hasCompletedInitialLoad) {
        m_pendingSelectNoteID = id;
        trace(
            QStringLiteral("docList.selectNoteOrDeselect"), QStringLiteral("list not loaded → deferred · ") + id8(id));
        return;
    }
    if (row < 0) {
        trace(QStringLiteral("docList.selectNoteOrDeselect"), QStringLiteral("not in list → deselectAll"));
        // The selection model signals the change during the call, so the flag only needs to be set
        // around it.
        const bool suppressed = std::exchange(m_suppressSelectionDelegate, true);
        m_view->selectionModel()->clearSelection();
        m_suppressSelectionDelegate = suppressed;
        return;
    }
    trace(QStringLiteral("docList.selectNoteOrDeselect"), QStringLiteral("row %1 · %2").arg(row).arg(id8(id)));
    selectRows({ row }, scroll, false);
}

// Takes effect at the next applied list, where it goes before a pending note id and is used up.
void QHDocListViewController::requestAutoSelectFirst()
{
    pipeLogFlagSet(QStringLiteral("docList.requestAutoSelectFirst"));
    m_pendingAutoSelectFirst = true;
}

void QHDocListViewController::selectOpenedNote(const QUuid &id)
{
    // A note that was opened explicitly takes the place of a waiting request for the first row,
    // which would otherwise open another note over it at the next load. The id is kept even if its
    // row can be selected now, since that load may replace the rows.
    if (std::exchange(m_pendingAutoSelectFirst, false))
        m_pendingSelectNoteID = id;
    selectNoteOrDeselect(id, true);
}

void QHDocListViewController::setActiveNoteID(const std::optional<QUuid> &id)
{
    m_activeNoteID = id;
    refreshActiveNoteMarks();
}

void QHDocListViewController::refreshActiveNoteMarks()
{
    m_view->setActiveNoteID(m_activeNoteID);
}

// Blocking the view stops clicks, while the flag makes handleKey swallow keys and selectionChanged
// ignore changes until the note has arrived.
void QHDocListViewController::setNoteIsLoading(bool loading)
{
    m_noteIsLoading = loading;
    m_view->setSelectionBlocked(loading);
}

// Saves the selection and the topmost visible note by id, because row numbers no longer identify
// notes once the model is reset. It has to run while the old rows are still in place, as
// afterRowsApplied compares against them.
void QHDocListViewController::beforeRowsApplied()
{
    m_idsBeforeApply = m_model->ids();
    m_rememberedSelection = targetNoteIDs();
    m_scrollAnchor.reset();
    const QModelIndex top = m_view->indexAt(QPoint(1, 1));
    if (top.isValid() && top.row() < m_idsBeforeApply.size())
        m_scrollAnchor = std::pair { m_idsBeforeApply.at(top.row()), m_view->visualRect(top).top() };
}

// The order matters: first the former selection and scroll position are restored, then waiting
// requests are settled, which may override both, and only then are the detail ranges taken from
// the final scroll position.
void QHDocListViewController::afterRowsApplied(qsizetype rows)
{
    trace(QStringLiteral("docList.applySnapshot"),
        QStringLiteral("notes=%1 pendingAutoFirst=%2 pendingSelectID=%3")
            .arg(rows)
            .arg(yesNo(m_pendingAutoSelectFirst), yesNo(m_pendingSelectNoteID.has_value())));
    // The new records may lack details that were read for the former ones, so each visible row may
    // be asked for again.
    m_detailsRequested.clear();
    const QList<QUuid> &ids = m_model->ids();
    const bool replaced = ids != m_idsBeforeApply;
    if (replaced) {
        // The model was reset: the selection and the top row come back by note id.
        QList<qsizetype> selected;
        for (const QUuid &id : std::as_const(m_rememberedSelection)) {
            const qsizetype row = m_model->row(id);
            // Notes that left the list simply drop out of the restored selection.
            if (row >= 0)
                selected.append(row);
        }
        std::sort(selected.begin(), selected.end());
        if (!selected.isEmpty())
            selectRows(selected, false, false);
        if (m_scrollAnchor) {
            const qsizetype row = m_model->row(m_scrollAnchor->first);
            if (row >= 0)
                m_view->scrollTo(m_model->index(int(row)), QAbstractItemView::PositionAtTop);
        }
    }
    m_idsBeforeApply.clear();
    const bool hadPrevious = !m_rememberedSelection.isEmpty();
    m_rememberedSelection.clear();

    // During a collection switch the label and spinner stay until the loader reports
    // collectionLoadFinished.
    if (!m_loader->isAwaitingCollectionLoad()) {
        m_emptyLabel->hide();
        m_spinner->hide();
    }
    m_view->setHasLoaded(true);

    // Both requests are taken out before they are acted on. They count for one applied list only,
    // and whatever the selection below sets off finds them already cleared.
    const bool autoFirst = std::exchange(m_pendingAutoSelectFirst, false);
    const std::optional<QUuid> pending = std::exchange(m_pendingSelectNoteID, std::nullopt);
    m_hasCompletedInitialLoad = true;
    const QString step = QStringLiteral("docList.applySnapshot resolve");
    const auto selectFirst = [&] {
        if (rows > 0) {
            // Reported, unlike the other selections here, so the first note is also opened.
            selectRows({ 0 }, true, true);
        } else if (m_delegate) {
            m_delegate->showEmptyEditor(QStringLiteral("Start typing to create a note"));
        }
    };
    // The cases below are tried in order: first row, waiting note, trashed note page, open note. A
    // waiting id that the list does not contain falls through to the later cases and is then
    // forgotten.
    const std::optional<QUuid> trashPage = m_delegate ? m_delegate->trashedNotePageNoteID() : std::nullopt;
    if (autoFirst) {
        trace(step,
            rows > 0 ? QStringLiteral("auto-first → row 0") : QStringLiteral("auto-first but EMPTY → clearEditor"));
        selectFirst();
    } else if (pending && m_model->row(*pending) >= 0) {
        const qsizetype row = m_model->row(*pending);
        trace(step, QStringLiteral("pending-id → row %1").arg(row));
        selectRows({ row }, true, false);
    } else if (trashPage && m_model->row(*trashPage) < 0) {
        // The editor shows the page of a trashed note that this list no longer holds, so the first
        // row takes over.
        trace(step, QStringLiteral("trash page left the list → row 0"));
        selectFirst();
    } else if (m_view->selectionModel()->selectedRows().isEmpty() && m_activeNoteID
        && m_model->row(*m_activeNoteID) >= 0) {
        // The open note came into the list after it was opened (a first start lists the notes
        // once the index is built): its row is selected, and nothing is opened again.
        const qsizetype row = m_model->row(*m_activeNoteID);
        trace(step, QStringLiteral("open note → row %1").arg(row));
        selectRows({ row }, true, false);
    } else {
        trace(step,
            QStringLiteral("NO pending selection · previousRestored=%1 · selectedRows=%2")
                .arg(yesNo(hadPrevious))
                .arg(m_view->selectionModel()->selectedRows().size()));
    }
    updateDetailRanges();
    scheduleDetailsLoad();
}

// Opens a note when exactly one row is selected. With several rows or none the editor keeps what
// it shows, so a selection can be extended without loading notes.
void QHDocListViewController::selectionChanged()
{
    if (m_suppressSelectionDelegate || m_noteIsLoading)
        return;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.first().row() >= m_model->ids().size())
        return;
    const std::shared_ptr<QHNote> note = fetchNote(m_model->ids().at(rows.first().row()));
    if (note && m_delegate)
        m_delegate->openSelectedNote(note);
}

// Reads the note through a context of its own on the provider's current store. Callers get null
// for a missing store, an unknown id and a failed read alike, and have to check for it.
std::shared_ptr<QHNote> QHDocListViewController::fetchNote(const QUuid &id) const
{
    const std::shared_ptr<QHModelStore> store = m_storeProvider();
    if (!store)
        return nullptr;
    try {
        QHModelContext context(store);
        const auto notes = context.fetch(
            QHFetchDescriptor<QHNote> { QHPredicate::equal(QStringLiteral("id"), QVariant::fromValue(id)), {}, {} });
        return notes.isEmpty() ? nullptr : notes.first();
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Changes the title of the listed row in place, which spares a reload. The row keeps its position
// even when the list is sorted by title, until a later load sorts it. A null id, an unlisted note
// or a title that is not a string falls back to a reload.
void QHDocListViewController::noteWasRenamed(const QVariantMap &userInfo)
{
    const QUuid id = userInfo.value(QStringLiteral("noteID")).toUuid();
    const QVariant title = userInfo.value(QStringLiteral("newTitle"));
    std::optional<QHNoteCellData> cell = id.isNull() ? std::nullopt : m_model->cell(id);
    if (!cell || title.typeId() != QMetaType::QString) {
        scheduleChangeDrivenReload();
        return;
    }
    cell->displayTitle = QHDocListFetch::displayTitle(title.toString());
    m_model->updateCells({ { id, *cell } });
}

// Trashes one note. The editor is dealt with before the trasher runs, and the row goes only after
// the trasher has reported success.
void QHDocListViewController::trashNotes(const QUuid &id)
{
    if (!m_trasher)
        return;
    // Read before the row is removed, so that the neighbour moving into its place can be selected.
    // An unlisted note gives -1, which becomes 0.
    const qsizetype anchor = std::max<qsizetype>(0, m_model->row(id));
    bool isOpen = false;
    if (m_delegate) {
        const std::optional<QUuid> documentNote = m_delegate->editorNoteID();
        const std::optional<QString> documentFile = m_delegate->editorFileURL();
        std::optional<QString> rowFile;
        if (const std::shared_ptr<QHNote> note = fetchNote(id))
            rowFile = note->fileURL();
        // The editor may hold the note by id or only by its file, so either match counts as open.
        isOpen = (documentNote && *documentNote == id) || (rowFile && documentFile && *rowFile == *documentFile);
        if (isOpen)
            m_delegate->skipAutosaveOnNextDetach();
        m_delegate->closeEditorWindows({ id });
        m_delegate->forgetNavigation(id);
    }
    const QHNoteWriteReport report = m_trasher({ id }, window());
    if (report.succeeded().isEmpty())
        return;
    {
        // Removing a selected row changes the selection. Without the flag that change could open
        // another note before the choice below is made.
        const bool suppressed = std::exchange(m_suppressSelectionDelegate, true);
        m_model->remove(id);
        m_suppressSelectionDelegate = suppressed;
    }
    if (isOpen) {
        selectRow(anchor);
    } else if (m_activeNoteID && m_model->row(*m_activeNoteID) >= 0) {
        // The trashed note was not the open one, so the selection goes back to the open note
        // without loading it again.
        selectRows({ m_model->row(*m_activeNoteID) }, false, false);
    }
}

void QHDocListViewController::trashTargetNotes()
{
    const QList<QUuid> ids = targetNoteIDs();
    if (!m_trasher)
        return;
    if (ids.size() == 1) {
        // A single note takes the path that also recognises the open document by its file; the
        // code below compares ids only.
        trashNotes(ids.first());
        return;
    }
    if (ids.isEmpty())
        return;
    // The topmost selected row. If rows 2, 4 and 5 are trashed, the former row 3 moves up to row 2
    // and is selected next.
    const qsizetype anchor = m_model->row(ids.first());
    const bool openAmong = m_activeNoteID && ids.contains(*m_activeNoteID);
    if (m_delegate) {
        if (openAmong)
            m_delegate->skipAutosaveOnNextDetach();
        m_delegate->closeEditorWindows(ids);
        for (const QUuid &id : ids)
            m_delegate->forgetNavigation(id);
    }
    const QHNoteWriteReport report = m_trasher(ids, window());
    if (report.succeeded().isEmpty())
        return;
    const bool suppressed = std::exchange(m_suppressSelectionDelegate, true);
    // Only notes that were really trashed leave the list; the others keep their rows.
    for (const QUuid &id : report.succeeded())
        m_model->remove(id);
    m_suppressSelectionDelegate = suppressed;
    if (openAmong && report.succeeded().contains(*m_activeNoteID))
        selectRow(anchor);
    else if (m_activeNoteID && m_model->row(*m_activeNoteID) >= 0)
        selectRows({ m_model->row(*m_activeNoteID) }, false, false);
}

// Selects and opens the note that follows a removal. An emptied list has no such note: all notes
// and tag lists then show the prompt, and other kinds switch to all notes.
void QHDocListViewController::selectRow(qsizetype afterRemovalAt)
{
    if (m_model->ids().isEmpty()) {
        if (!m_delegate)
            return;
        using Kind = QHDocListFilter::Kind;
        const Kind kind = currentFilter().kind();
        if (kind == Kind::tag || kind == Kind::tagPrefix || kind == Kind::allNotes)
            m_delegate->showEmptyStatePrompt();
        else
            m_delegate->selectAllNotes();
        return;
    }
    // Past the end the last row is used: after trashing row 4 of five rows, four are left and
    // min(4, 3) gives row 3.
    const qsizetype row = std::min(std::max<qsizetype>(afterRemovalAt, 0), m_model->ids().size() - 1);
    selectRows({ row }, true, false);
    // The selection above was made silently, so the note is opened here. This also works when the
    // row was selected already, in which case no change would have been signalled.
    const std::shared_ptr<QHNote> note = fetchNote(m_model->ids().at(row));
    if (note && m_delegate)
        m_delegate->openSelectedNote(note);
}

// The former store's rows may change or vanish while the loader prepares, and none of that should
// open a note.
void QHDocListViewController::prepareForCollectionSwitch()
{
    const bool suppressed = std::exchange(m_suppressSelectionDelegate, true);
    m_loader->prepareForCollectionSwitch();
    m_suppressSelectionDelegate = suppressed;
    m_detailsRequested.clear();
    // Keeps the view from drawing its empty-list text underneath the loading label.
    m_view->setHasLoaded(false);
    m_emptyLabel->setText(QStringLiteral("Loading notes\u2026"));
    m_emptyLabel->show();
    m_spinner->show();
    // Called after the text was changed, because the label is measured again there.
    placeOverlay();
}

void QHDocListViewController::finishCollectionSwitch()
{
    m_loader->finishCollectionSwitch();
}

std::optional<QRect> QHDocListViewController::visibleRowRect(const QUuid &id) const
{
    const qsizetype row = m_model->row(id);
    if (row < 0)
        return std::nullopt;
    const QRect rect = m_view->visualRect(m_model->index(int(row)));
    // A partly visible row counts as visible, and its full rectangle is returned, which may reach
    // beyond the viewport.
    if (!rect.intersects(m_view->viewport()->rect()))
        return std::nullopt;
    // visualRect() is relative to the viewport, while callers get coordinates of this widget.
    return QRect(m_view->viewport()->mapTo(this, rect.topLeft()), rect.size());
}

// Returns the first visible row and the number of visible rows, with a partly shown row counted in
// full. An empty list gives { 0, 0 }.
std::pair<qsizetype, qsizetype> QHDocListViewController::visibleRows() const
{
    const QModelIndex top = m_view->indexAt(QPoint(1, 1));
    if (!top.isValid())
        return { 0, 0 };
    QModelIndex bottom = m_view->indexAt(QPoint(1, m_view->viewport()->height() - 2));
    // No row at the lower edge means the list ends above it, so the last row of the model is the
    // last visible one.
    const int last = bottom.isValid() ? bottom.row() : m_model->rowCount() - 1;
    return { top.row(), last - top.row() + 1 };
}

void QHDocListViewController::updateDetailRanges()
{
    const auto [first, count] = visibleRows();
    // With 10 rows visible from row 100, the pad is 40 and the ranges are { 0, 40 } and { 60, 150
    // }. The first keeps the top rows covered for a list that is shown from its start. The minimum
    // of 40 also applies when nothing is laid out yet.
    const qsizetype pad = std::max<qsizetype>(count, 40);
    m_loader->setDetailRanges({ { 0, pad }, { std::max<qsizetype>(0, first - pad), first + count + pad } });
}

// Scrolling calls this for each movement; the flag folds the calls made before the event loop runs
// again into one pass.
void QHDocListViewController::scheduleDetailsLoad()
{
    if (m_detailsLoadScheduled)
        return;
    m_detailsLoadScheduled = true;
    QPointer<QHDocListViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_detailsLoadScheduled = false;
        self->loadVisibleDetails();
    });
}

// Requests details for the visible rows and half a screen on either side. While a pass is running
// it does nothing, since the end of that pass calls it again and the rows visible by then are
// picked up.
void QHDocListViewController::loadVisibleDetails()
{
    if (m_loader->isDetailsLoadRunning())
        return;
    const auto [first, count] = visibleRows();
    if (count < 1)
        return;
    // With 10 rows visible from row 20, half is 5 and rows 15 to 34 are looked at; the upper end
    // is capped at the list size.
    const qsizetype half = count / 2;
    const qsizetype lo = std::max<qsizetype>(0, first - half);
    const qsizetype hi = std::min<qsizetype>(first + count + half, m_model->ids().size());
    QList<QUuid> wanted;
    for (qsizetype row = lo; row < hi; ++row) {
        const QUuid &id = m_model->ids().at(row);
        const std::optional<QHNoteCellData> cell = m_model->cell(id);
        // Ids asked for once are skipped even if their details did not come. Since each ended pass
        // leads back here, they would otherwise be requested over and over until the next applied
        // list clears the set.
        if (!cell || cell->hasDetails || m_detailsRequested.contains(id))
            continue;
        m_detailsRequested.insert(id);
        wanted.append(id);
    }
    m_loader->loadDetails(wanted);
}

// Returning true consumes the key, false leaves it to the list view, which handles moves up and
// down. While a note is loading all keys are consumed.
bool QHDocListViewController::handleKey(QKeyEvent *event)
{
    if (m_noteIsLoading)
        return true;
    // Keys on the numeric pad carry an extra modifier; without masking it out, Enter there would
    // not count as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int selected = int(m_view->selectionModel()->selectedRows().size());
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Right:
            if (selected == 1 && m_delegate)
                m_delegate->focusEditor();
            else
                QApplication::beep();
            return true;
        case Qt::Key_Left:
            if (!m_delegate || m_delegate->isSidebarCollapsed())
                QApplication::beep();
            else
                m_delegate->focusSidebar();
            return true;
        default:
            break;
        }
    }
    const bool trashKey = (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Backspace)
        || (modifiers == Qt::NoModifier && event->key() == Qt::Key_Delete);
    if (trashKey) {
        // Notes already in the trash, a read-only collection or an empty selection end in a beep.
        // The key is consumed either way.
        if (currentFilter().kind() != QHDocListFilter::Kind::trash && m_writable() && selected > 0)
            trashTargetNotes();
        else
            QApplication::beep();
        return true;
    }
    return false;
}

bool QHDocListViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    // The event is passed on, and the details load is deferred, so it runs after the view has
    // taken its new size.
    if (watched == m_view && event->type() == QEvent::Resize) {
        updateDetailRanges();
        scheduleDetailsLoad();
    }
    return QWidget::eventFilter(watched, event);
}

void QHDocListViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

// The label and spinner belong to no layout, so they are placed by hand after each resize or
// change of text. The label is centred and the spinner sits 10 pixels above it, which is why the
// label has to be sized and moved first.
void QHDocListViewController::placeOverlay()
{
    m_emptyLabel->adjustSize();
    const QPoint centre = rect().center();
    m_emptyLabel->move(centre.x() - m_emptyLabel->width() / 2, centre.y() - m_emptyLabel->height() / 2);
    m_spinner->move(centre.x() - m_spinner->width() / 2, m_emptyLabel->y() - 10 - m_spinner->height());
    m_emptyLabel->raise();
    m_spinner->raise();
}
