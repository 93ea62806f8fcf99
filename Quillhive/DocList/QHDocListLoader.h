#pragma once
// Keeps a list model in step with the list's filter, order and search text: every change asks for
// a reload, reloads run one after another on the thread pool with a connection of their own, and a
// result that no longer matches the list's parameters or store is dropped instead of shown.
// Reloads that follow index changes are spaced by the cost of the last one and wait for a running
// import; a collection switch brackets the loads so that rows of the store being left never show.
// Row details (previews, overdue counts) are read later for the rows a view asks for.

#include "Quillhive/DocList/QHDocListModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

class QHDocListLoader : public QObject {
    Q_OBJECT

public:
    using StoreProvider = std::function<std::shared_ptr<QHModelStore>()>;
    // Receives the number of rows of the applied list.
    using Completion = std::function<void(qsizetype rows)>;
    // Milliseconds of a monotonic clock; tests turn it by hand.
    using Clock = std::function<qint64()>;

    QHDocListLoader(QHDocListModel *model, StoreProvider storeProvider, QObject *parent = nullptr);

    const QHDocListFetchParams &params() const { return m_params; }

    // Each change asks for a reload; changes made before the event loop runs are fetched once. A
    // completion runs only when rows of the parameters it was asked with are shown; a request
    // overtaken by another filter, order or search text never calls it.
    void setFilter(const QHDocListFilter &filter, Completion completion = {});
    void setSortOrder(QHDocSortOrder order);
    // The text as the field shows it: the list searches for the trimmed text, and only from three
    // characters on; shorter text lists the notes unsearched.
    void setSearchText(const QString &text);
    void setDailyNotesNewestFirst(bool newestFirst);
    // Rows near the visible ones that each load reads in detail.
    void setDetailRanges(const QList<QHRowRange> &ranges) { m_detailRanges = ranges; }
    void setDetailRange(QHRowRange range) { m_detailRanges = { range }; }

    // Asks for a reload; see setFilter for when the completion runs.
    void reload(Completion completion = {});

    // A reload because the index changed: while an import runs it waits for its end; otherwise it
    // starts max(1 s, 3 × the last such load's duration) after the last one started, and at least
    // 0.15 s from now. Any number of requests in between cost one reload.
    void scheduleChangeDrivenReload();
    // The wait before a change-driven reload, in seconds.
    static double changeDrivenDelay(double lastCost, double elapsedSinceLast);
    bool isChangeDrivenReloadPending() const { return m_changeTimer.isActive(); }
    bool isReloadDeferredByImport() const { return m_deferredByImport; }
    // The wait of the pending change-driven reload, in milliseconds (-1 without one).
    int pendingChangeDrivenDelay() const { return m_changeTimer.isActive() ? m_changeTimer.interval() : -1; }
    void setClock(Clock clock);
    // Seconds the last applied load took (fetch and apply), and the last change-driven one.
    double lastLoadDuration() const { return m_lastLoadDuration; }
    double lastChangeDrivenReloadCost() const { return m_lastChangeDrivenCost; }

    // A collection switch begins: the current store is being left; its loads are dropped and the
    // first rows of the new store end the wait.
    void prepareForCollectionSwitch();
    // The switch ended: loads again unless one against the new store was already asked for.
    void finishCollectionSwitch();
    bool isAwaitingCollectionLoad() const { return m_awaitingCollectionLoad; }
    bool isNewStoreLoadRequested() const { return m_newStoreLoadRequested; }

    // Reads the details of the ids for the rows shown now; a result that arrives after other rows
    // were applied, or from another store, is dropped. One pass runs at a time.
    void loadDetails(const QList<QUuid> &ids);
    bool isDetailsLoadRunning() const { return m_detailsRunning; }
    // Bumped each time rows are applied.
    quint64 listGeneration() const { return m_listGeneration; }

    bool isLoading() const { return m_running; }
    // How many fetches ran; for tests.
    int fetchCount() const { return m_fetches; }

    // The search text that a field text applies.
    static QString effectiveSearch(const QString &fieldText);

signals:
    // Around each applied list: before the model changes and after it, with the row count.
    void aboutToApplyRows();
    void rowsApplied(qsizetype rows);
    // The first rows of a new store were applied.
    void collectionLoadFinished();
    // Details arrived and were stored in the model (ids whose records changed).
    void detailsApplied(const QList<QUuid> &ids);
    // A details pass ended (applied or dropped); the view may ask for more.
    void detailsPassEnded();

private:
    struct Waiting {
        QHDocListFetchParams params;
        std::weak_ptr<QHModelStore> store;
        Completion completion;
        // The first fetch that started after the request; earlier fetches do not answer it.
        quint64 firstFetch = 0;
    };

    void startIfNeeded();
    void finished(const QHDocListFetchParams &params, const std::shared_ptr<QHModelStore> &store,
        const QHDocListRows &rows, qint64 startedAt, quint64 fetch);
    bool isLeaving(const std::shared_ptr<QHModelStore> &store) const;
    std::shared_ptr<QHModelStore> currentStore() const;
    qint64 now() const;
    static bool sameParams(const QHDocListFetchParams &a, const QHDocListFetchParams &b);

    QPointer<QHDocListModel> m_model;
    StoreProvider m_storeProvider;
    QHDocListFetchParams m_params;
    QList<QHRowRange> m_detailRanges { { 0, 60 } };
    bool m_running = false;
    bool m_pending = false;
    bool m_scheduled = false;
    int m_fetches = 0;
    QList<Waiting> m_completions;

    Clock m_clock;
    QElapsedTimer m_monotonic;
    QTimer m_changeTimer;
    std::optional<qint64> m_lastChangeDrivenStart;
    double m_lastChangeDrivenCost = 0;
    double m_lastLoadDuration = 0;
    bool m_deferredByImport = false;

    std::weak_ptr<QHModelStore> m_leaving;
    bool m_hasLeaving = false;
    bool m_awaitingCollectionLoad = false;
    bool m_newStoreLoadRequested = false;

    quint64 m_listGeneration = 0;
    bool m_detailsRunning = false;
};
