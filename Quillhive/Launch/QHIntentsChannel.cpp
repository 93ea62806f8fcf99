#include "QHIntentsChannel.h"

#include "QHIntents/QHIntentIndex.h"
#include "QHPlatform/QHLocalChannel.h"

QHIntentsChannel::QHIntentsChannel(StateSource state, QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_channel(new QHLocalChannel(this))
{
}

QHIntentsChannel::~QHIntentsChannel() = default;

bool QHIntentsChannel::listen()
{
    return listen(QHLocalChannel::socketPath(QHIntentIndex::channelName()));
}

bool QHIntentsChannel::listen(const QString &socketPath)
{
    return m_channel->listen(socketPath, [this](const QJsonObject &request, const QHLocalChannel::Respond &respond) {
        respond(answer(request, m_state ? m_state() : State {}));
    });
}

QJsonObject QHIntentsChannel::answer(const QJsonObject &request, const State &state)
{
    if (request.value(QStringLiteral("action")).toString() != QLatin1String("hello"))
        return { { QStringLiteral("error"), QStringLiteral("unknown action") } };
    QJsonObject reply { { QStringLiteral("indexReady"), state.collectionID && state.indexReady } };
    if (state.collectionID)
        reply.insert(QStringLiteral("collectionID"), state.collectionID->toString(QUuid::WithoutBraces).toUpper());
    return reply;
}
