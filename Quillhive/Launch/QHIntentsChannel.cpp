/*
 * Sorts each JSON request that arrives on a local socket by its "action" text and hands it to
 * whatever can answer it. Searches and reindexing are posted to the notification center, save and
 * reload go to the path handlers, and the rest gets a status reply or an error. The respond
 * callback travels with the request, because a search may be answered later from a timer. State is
 * asked of the state source whenever it is needed, so no copy can go stale here. Until
 * setPathHandlers() has supplied the handlers, save and reload are refused.
 */
#include "QHIntentsChannel.h"

#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHSiriIntegration.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QDir>
#include <QTimer>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(qhIntentsRequestLog, "com.quillhive.intents")

} // namespace

QHIntentsChannel::QHIntentsChannel(StateSource state, QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_channel(new QHLocalChannel(this))
{
}

QHIntentsChannel::~QHIntentsChannel() = default;

void QHIntentsChannel::setPathHandlers(PathCheck inCollection, PathHandler save, PathHandler reload)
{
    m_inCollection = std::move(inCollection);
    m_save = std::move(save);
    m_reload = std::move(reload);
}

bool QHIntentsChannel::listen()
{
    return listen(QHLocalChannel::socketPath(QHIntentIndex::channelName()));
}

bool QHIntentsChannel::listen(const QString &socketPath)
{
    return m_channel->listen(socketPath, [this](const QJsonObject &request, const QHLocalChannel::Respond &respond) {
        handle(request, respond);
    });
}

void QHIntentsChannel::handle(const QJsonObject &request, const QHLocalChannel::Respond &respond)
{
    const QString action = request.value(QStringLiteral("action")).toString();
    // The assistant commands' two requests of the window: its search over all notes on a text,
    // and every note of the active collection indexed again for search.
    if (action == QLatin1String("searchInApp")) {
        const QJsonValue query = request.value(QStringLiteral("query"));
        // A missing query is refused here as well, since an absent key is not a string; an empty
        // text passes.
        if (!query.isString()) {
            respond({ { QStringLiteral("error"), QStringLiteral("The search needs a text.") } });
            return;
        }
        qCInfo(qhIntentsRequestLog).noquote() << QStringLiteral("intents.request \u2014 searchInApp");
        postSearchWhenReady(query.toString(), respond, 0);
        return;
    }
    if (action == QLatin1String("reindex")) {
        qCInfo(qhIntentsRequestLog).noquote() << QStringLiteral("intents.request \u2014 reindex");
        QHNotificationCenter::defaultCenter().post(QHSiriIntegration::reindexRequested);
        respond({ { QStringLiteral("reindexing"), true } });
        return;
    }
    if (action != QLatin1String("save") && action != QLatin1String("reload")) {
        // "hello" and unknown actions both end up here. Without a state source the default State
        // stands in: no collection, index not ready.
        respond(answer(request, m_state ? m_state() : State {}));
        return;
    }
    // Only absolute paths inside a collection the user registered: the channel never saves or
    // reads anything else on a helper's word.
    const QString given = request.value(QStringLiteral("path")).toString();
    // Cleaning comes before the check, so "/notes/../other/a.md" is judged as "/other/a.md". The
    // handler later receives this same cleaned path.
    const QString path = QDir::cleanPath(given);
    const PathHandler &handler = action == QLatin1String("save") ? m_save : m_reload;
    if (given.isEmpty() || !QDir::isAbsolutePath(path) || !m_inCollection || !m_inCollection(path) || !handler) {
        qCInfo(qhIntentsRequestLog).noquote() << QStringLiteral("intents.request \u2014 %1 refused").arg(action);
        respond({ { QStringLiteral("error"), QStringLiteral("The path is not in a Quillhive collection.") } });
        return;
    }
    qCInfo(qhIntentsRequestLog).noquote() << QStringLiteral("intents.request \u2014 %1 %2").arg(action, path);
    handler(path, respond);
}

// Calls itself through a timer until the index is ready or the limit is reached. waitedMs adds up
// the planned delays: 0, 100, 200 and so on, so after 150 rounds it is 15000 and the search is
// posted even if the index is still not ready. Without a state source it is posted at once.
void QHIntentsChannel::postSearchWhenReady(const QString &query, const QHLocalChannel::Respond &respond, int waitedMs)
{
    // A search asked for while the application starts waits for the index to be read, so that
    // it finds what the notes hold.
    if (waitedMs < searchWaitLimitMs && m_state && !m_state().indexReady) {
        // Query and respond are captured by value, as the references end with this call. With this
        // as the timer's context, a pending retry is dropped when the channel object is destroyed.
        QTimer::singleShot(100, this, [this, query, respond, waitedMs] { postSearchWhenReady(query, respond, waitedMs + 100); });
        return;
    }
    QHNotificationCenter::defaultCenter().post(
        QHSiriIntegration::searchInAppRequested, nullptr, { { QStringLiteral("query"), query } });
    respond({ { QStringLiteral("searched"), true } });
}

QJsonObject QHIntentsChannel::answer(const QJsonObject &request, const State &state)
{
    if (request.value(QStringLiteral("action")).toString() != QLatin1String("hello"))
        return { { QStringLiteral("error"), QStringLiteral("unknown action") } };
    // Ready is reported only together with a collection: a state with indexReady set but no id
    // still answers false and leaves out "collectionID".
    QJsonObject reply { { QStringLiteral("indexReady"), state.collectionID && state.indexReady } };
    if (state.collectionID)
        reply.insert(QStringLiteral("collectionID"), state.collectionID->toString(QUuid::WithoutBraces).toUpper());
    return reply;
}
