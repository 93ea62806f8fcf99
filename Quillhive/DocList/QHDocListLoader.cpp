#include "Quillhive/DocList/QHDocListLoader.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

QHDocListLoader::QHDocListLoader(QHDocListModel *model, StoreProvider storeProvider, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_storeProvider(std::move(storeProvider))
{
}

QString QHDocListLoader::effectiveSearch(const QString &fieldText)
{
    const QString trimmed = fieldText.trimmed();
    return trimmed.size() >= 3 ? trimmed : QString();
}

void QHDocListLoader::setFilter(const QHDocListFilter &filter, std::function<void()> completion)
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

void QHDocListLoader::reload(std::function<void()> completion)
{
    if (completion)
        m_completions.append(std::move(completion));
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

void QHDocListLoader::startIfNeeded()
{
    if (m_running || !m_pending)
        return;
    m_pending = false;
    m_running = true;
    ++m_fetches;
    const quint64 generation = ++m_generation;
    const QHDocListFetchParams params = m_params;
    const std::shared_ptr<QHModelStore> store = m_storeProvider ? m_storeProvider() : nullptr;
    const QHRowRange detail = m_detailRange;
    QPointer<QHDocListLoader> self(this);
    QThreadPool::globalInstance()->start([self, generation, params, store, detail] {
        const QHDocListRows rows = QHDocListFetch::fetchRows(params, store, { detail });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, params, store, rows] {
                if (self)
                    self->finished(generation, params, store, rows);
            },
            Qt::QueuedConnection);
    });
}

bool QHDocListLoader::sameParams(const QHDocListFetchParams &a, const QHDocListFetchParams &b)
{
    return a.filter == b.filter && a.sort == b.sort && a.searchQuery == b.searchQuery
        && a.dailyNotesNewestFirst == b.dailyNotesNewestFirst;
}

void QHDocListLoader::finished(quint64 generation, const QHDocListFetchParams &params,
    const std::shared_ptr<QHModelStore> &store, const QHDocListRows &rows)
{
    m_running = false;
    const std::shared_ptr<QHModelStore> current = m_storeProvider ? m_storeProvider() : nullptr;
    // Rows of other parameters or of a store the list has left are never shown.
    const bool current_ = generation == m_generation && sameParams(params, m_params) && store == current;
    if (current_ && m_model) {
        m_model->apply(rows);
        emit rowsApplied();
    }
    if (m_pending) {
        startIfNeeded();
        return;
    }
    if (!current_) {
        // The parameters changed while this load ran without asking for another: load again.
        m_pending = true;
        startIfNeeded();
        return;
    }
    const QList<std::function<void()>> completions = std::exchange(m_completions, {});
    for (const auto &completion : completions)
        completion();
}
