#pragma once
// The channel on which quillhive-intents asks the running application: which collection is active
// and whether its index is ready to be read (not being built or switched).

#include <QJsonObject>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class QHLocalChannel;

class QHIntentsChannel : public QObject {
    Q_OBJECT

public:
    struct State {
        std::optional<QUuid> collectionID;
        bool indexReady = false;
    };
    using StateSource = std::function<State()>;

    explicit QHIntentsChannel(StateSource state, QObject *parent = nullptr);
    ~QHIntentsChannel() override;

    // Serves the channel at its socket in the user's runtime folder; false when it cannot.
    bool listen();
    bool listen(const QString &socketPath);

    // The reply to one request: {"action": "hello"} answers the collection's id (upper case) and
    // "indexReady"; any other action answers {"error": "unknown action"}.
    static QJsonObject answer(const QJsonObject &request, const State &state);

private:
    StateSource m_state;
    QHLocalChannel *m_channel = nullptr;
};
