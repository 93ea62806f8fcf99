/*
 * Keeps the note list model in step with the filter, sort order, search and store by fetching rows
 * on a thread pool and applying them back on the application object's thread. Setters change the
 * parameters and call reload, which gathers requests until the event loop turns; startIfNeeded
 * then runs one fetch at a time, and finished applies or discards the result and starts the next.
 * Store changes go through a throttling timer, and details of rows load in a separate pass. A
 * collection switch is bracketed by prepareForCollectionSwitch and finishCollectionSwitch, in that
 * order.
 */
#include "Quillhive/DocList/QHDocListLoader.h"

#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cmath>

QHDocListLoader::QHDocListLoader(QHDocListModel *model, StoreProvider storeProvider, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_storeProvider(std::move(storeProvider))
{
    m_monotonic.start();
    m_changeTimer.setSingleShot(true);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        // The start is noted before the reload and the cost once its rows are applied;
        // changeDrivenDelay spaces the next reload by both.
        m_lastChangeDrivenStart = now();
        QPointer<QHDocListLoader> self(this);
        reload([self](qsizetype) {
            if (self)
                self->m_lastChangeDrivenCost = self->m_lastLoadDuration;
        });
    });
    QHNotificationCenter::defaultCenter().addObserver(QHImportActivity::didFinishNotification, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            // An import that held back no reload needs none now; otherwise a single reload covers
            // all the changes held back.
            if (!m_deferredByImport)
                return;
            m_deferredByImport = false;
            scheduleChangeDrivenReload();
        });
}

QString QHDocListLoader::effectiveSearch(const QString &fieldText)
{
    const QString trimmed = fieldText.trimmed();
    // Fewer than three characters after trimming count as no search: " ab " gives an empty text, "
    // abc " gives "abc".
    return trimmed.size() >= 3 ? trimmed : QString();
}

void QHDocListLoader::setFilter(const QHDocListFilter &filter, Completion completion)
{
    m_params.filter = filter;
    reload(std::move(completion));
}

void QHDocListLoader::setSortOrder(QHDocSortOrder order)
{
    m_params.sort = order;
    reload();
}

void QHDocListLoader::setSearchText(const QString &text)
{
    const QString search = effectiveSearch(text);
    // Comparing the effective texts avoids a fetch while the field grows from "a" to "ab", as both
    // mean no search.
    if (search == m_params.searchQuery)
        return;
    m_params.searchQuery = search;
    reload();
}

void QHDocListLoader::setDailyNotesNewestFirst(bool newestFirst)
{
    m_params.dailyNotesNewestFirst = newestFirst;
    reload();
}

void QHDocListLoader::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 QHDocListLoader::now() const
{
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

std::shared_ptr<QHModelStore> QHDocListLoader::currentStore() const
{
    return m_storeProvider ? m_storeProvider() : nullptr;
}

bool QHDocListLoader::isLeaving(const std::shared_ptr<QHModelStore> &store) const
{
    // The store is held weakly, so a switch does not keep it alive. Without a store the answer is
    // false, even if the weak pointer has expired.
    return m_hasLeaving && store && m_leaving.lock() == store;
}

void QHDocListLoader::reload(Completion completion)
{
    const std::shared_ptr<QHModelStore> store = currentStore();
    if (m_awaitingCollectionLoad && !isLeaving(store))
        m_newStoreLoadRequested = true;
    // The number is that of the next fetch to start, as a fetch already running may have read the
    // store before this request. With fetch 4 running, the entry gets 5 and is not completed by
    // fetch 4.
    if (completion)
        m_completions.append({ m_params, store, std::move(completion), quint64(m_fetches) + 1 });
    m_pending = true;
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Changes made in one turn of the event loop share one fetch.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        startIfNeeded();
    });
}

double QHDocListLoader::changeDrivenDelay(double lastCost, double elapsedSinceLast)
{
    // Reloads start at least one second or three times the last cost apart, whichever is longer,
    // and never sooner than 0.15 s from now. A cost of 2 s with 1 s elapsed waits 6 - 1 = 5 s; a
    // cost of 0.2 s with 5 s elapsed waits 0.15 s.
    return std::max(0.15, std::max(3 * lastCost, 1.0) - elapsedSinceLast);
}

void QHDocListLoader::scheduleChangeDrivenReload()
{
    if (QHImportActivity::isActive()) {
        m_deferredByImport = true;
        return;
    }
    // A running timer is left alone rather than restarted, so a steady stream of changes cannot
    // put the reload off forever.
    if (m_changeTimer.isActive())
        return;
    // Before the first change-driven reload the elapsed time is taken as huge, which leaves only
    // the minimum delay.
    const double elapsed = m_lastChangeDrivenStart ? double(now() - *m_lastChangeDrivenStart) / 1000.0 : 1e9;
    const double delay = changeDrivenDelay(m_lastChangeDrivenCost, elapsed);
    m_changeTimer.start(int(std::lround(delay * 1000)));
}

void QHDocListLoader::prepareForCollectionSwitch()
{
    m_leaving = currentStore();
    m_hasLeaving = true;
    m_awaitingCollectionLoad = true;
    m_newStoreLoadRequested = false;
    // A details pass still running for the old list sees another generation and drops its result.
    ++m_listGeneration;
    if (m_model)
        m_model->apply({});
}

void QHDocListLoader::finishCollectionSwitch()
{
    m_leaving.reset();
    m_hasLeaving = false;
    // A reload requested for the new store during the switch already brings its rows, so a second
    // one is skipped. The leaving store must be cleared first, or a reload could still be taken
    // for one of the old store.
    if (m_awaitingCollectionLoad && !m_newStoreLoadRequested)
        reload();
}

void QHDocListLoader::startIfNeeded()
{
    // While a fetch runs the pending flag stays set, and finished calls this again to serve it.
    if (m_running || !m_pending)
        return;
    const std::shared_ptr<QHModelStore> store = currentStore();
    m_pending = false;
    // The store being left is never read again; the switch's end asks for the new store's rows.
    if (isLeaving(store))
        return;
    m_running = true;
    const quint64 fetch = quint64(++m_fetches);
    // The worker gets copies, so setters may change the members while it reads.
    const QHDocListFetchParams params = m_params;
    const QList<QHRowRange> detail = m_detailRanges;
    const qint64 startedAt = m_monotonic.elapsed();
    QPointer<QHDocListLoader> self(this);
    QThreadPool::globalInstance()->start([self, params, store, detail, startedAt, fetch] {
        const QHDocListRows rows = QHDocListFetch::fetchRows(params, store, detail);
        // The result is posted to the application object because the loader may be gone by then;
        // the guarded pointer is checked on that object's thread, not on the worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, params, store, rows, startedAt, fetch] {
                if (self)
                    self->finished(params, store, rows, startedAt, fetch);
            },
            Qt::QueuedConnection);
    });
}

bool QHDocListLoader::sameParams(const QHDocListFetchParams &a, const QHDocListFetchParams &b)
{
    // The daily order counts only under the daily notes filter, so flipping it does not make a
    // running fetch of another filter stale.
    const bool dailyMatters = a.filter.kind() == QHDocListFilter::Kind::dailyNotes;
    return a.filter == b.filter && a.sort == b.sort && a.searchQuery == b.searchQuery
        && (!dailyMatters || a.dailyNotesNewestFirst == b.dailyNotesNewestFirst);
}

void QHDocListLoader::finished(const QHDocListFetchParams &params, const std::shared_ptr<QHModelStore> &store,
    const QHDocListRows &rows, qint64 startedAt, quint64 fetch)
{
    m_running = false;
    const std::shared_ptr<QHModelStore> current = currentStore();
    // Rows of other parameters or of a store the list has left are never shown.
    const bool fresh = sameParams(params, m_params) && store == current && !isLeaving(store);
    if (fresh && m_model) {
        emit aboutToApplyRows();
        m_model->apply(rows);
        ++m_listGeneration;
        // Measured from the start of the fetch until the model has the rows, and set before the
        // completions run, since the change timer's completion reads it.
        m_lastLoadDuration = double(m_monotonic.elapsed() - startedAt) / 1000.0;
        emit rowsApplied(rows.ids.size());
        if (m_awaitingCollectionLoad) {
            m_awaitingCollectionLoad = false;
            emit collectionLoadFinished();
        }
        // Completions of these parameters and store run; those asked with others never will.
        // Requests made while this fetch ran wait for the next one.
        QList<Waiting> due;
        QList<Waiting> waiting;
        for (Waiting &entry : m_completions) {
            if (!sameParams(entry.params, m_params) || entry.store.lock() != store)
                continue;
            if (entry.firstFetch <= fetch)
                due.append(std::move(entry));
            else
                waiting.append(std::move(entry));
        }
        // The list is replaced before any completion runs, so a completion may call reload and add
        // a new entry without disturbing the loop.
        m_completions = std::move(waiting);
        const qsizetype count = rows.ids.size();
        for (const Waiting &entry : due)
            entry.completion(count);
    } else if (!fresh && !m_pending && store != current && !isLeaving(current)) {
        // The store changed under this load without asking for another: load again.
        m_pending = true;
    }
    // Serves whatever was requested during the fetch, whether its rows were applied or discarded.
    startIfNeeded();
}

void QHDocListLoader::loadDetails(const QList<QUuid> &ids)
{
    // A call during a running pass is dropped, not queued; detailsPassEnded tells listeners when a
    // new call can be accepted.
    if (m_detailsRunning || ids.isEmpty())
        return;
    m_detailsRunning = true;
    const quint64 generation = m_listGeneration;
    const std::shared_ptr<QHModelStore> store = currentStore();
    const QHDocSortOrder sort = m_params.sort;
    QPointer<QHDocListLoader> self(this);
    QThreadPool::globalInstance()->start([self, ids, store, sort, generation] {
        const QHash<QUuid, QHNoteCellData> details = QHDocListFetch::fetchCellDetails(ids, store, sort);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, details, store, generation] {
                if (!self)
                    return;
                // Cleared before the signals, so a directly connected slot can start the next pass
                // at once.
                self->m_detailsRunning = false;
                // Details are applied only if no rows were applied and no switch began since the
                // pass started, and the store is still the same.
                if (generation == self->m_listGeneration && store == self->currentStore() && self->m_model) {
                    self->m_model->updateCells(details);
                    emit self->detailsApplied(details.keys());
                }
                emit self->detailsPassEnded();
            },
            Qt::QueuedConnection);
    });
}
