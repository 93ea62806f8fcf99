#pragma once
// Keeps a list model in step with the list's filter, order and search text: every change asks for
// a reload, reloads run one after another on the thread pool with a connection of their own, and a
// result that no longer matches the list's parameters or store is dropped instead of shown.

#include "Quillhive/DocList/QHDocListModel.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QHDocListLoader : public QObject {
    Q_OBJECT

public:
    using StoreProvider = std::function<std::shared_ptr<QHModelStore>()>;

    QHDocListLoader(QHDocListModel *model, StoreProvider storeProvider, QObject *parent = nullptr);

    const QHDocListFetchParams &params() const { return m_params; }

    // Each change asks for a reload; changes made before the event loop runs are fetched once.
    void setFilter(const QHDocListFilter &filter, std::function<void()> completion = {});
    void setSortOrder(QHDocSortOrder order);
    // The text as the field shows it: the list searches for the trimmed text, and only from three
    // characters on; shorter text lists the notes unsearched.
    void setSearchText(const QString &text);
    void setDailyNotesNewestFirst(bool newestFirst);
    // Rows near the visible ones that each load reads in detail.
    void setDetailRange(QHRowRange range) { m_detailRange = range; }

    // Asks for a reload; the completion runs once rows for the current parameters are shown (or
    // the request was dropped for newer ones).
    void reload(std::function<void()> completion = {});

    bool isLoading() const { return m_running; }
    // How many fetches ran; for tests.
    int fetchCount() const { return m_fetches; }

    // The search text that a field text applies.
    static QString effectiveSearch(const QString &fieldText);

signals:
    void rowsApplied();

private:
    void startIfNeeded();
    void finished(quint64 generation, const QHDocListFetchParams &params,
        const std::shared_ptr<QHModelStore> &store, const QHDocListRows &rows);
    static bool sameParams(const QHDocListFetchParams &a, const QHDocListFetchParams &b);

    QPointer<QHDocListModel> m_model;
    StoreProvider m_storeProvider;
    QHDocListFetchParams m_params;
    QHRowRange m_detailRange { 0, 60 };
    bool m_running = false;
    bool m_pending = false;
    bool m_scheduled = false;
    quint64 m_generation = 0;
    int m_fetches = 0;
    QList<std::function<void()>> m_completions;
};
