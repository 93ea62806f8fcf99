#pragma once
// Requests between our own processes over a local socket in the user's runtime folder (owner-only,
// so no other user reaches it): a running application answers, a helper asks and waits for the
// reply.
// One request and one reply per connection, each a single line of compact JSON.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;

class QHLocalChannel : public QObject {
    Q_OBJECT

public:
    // Hands the reply back; callable later and from the main thread only, at most once.
    using Respond = std::function<void(const QJsonObject &reply)>;
    using Handler = std::function<void(const QJsonObject &request, Respond respond)>;

    explicit QHLocalChannel(QObject *parent = nullptr);
    ~QHLocalChannel() override;

    // The socket of a named channel: "<runtime dir>/Quillhive/<name>.socket".
    static QString socketPath(const QString &name);

    // Serves requests at the path (a stale socket left by a dead process is replaced); false when
    // the socket cannot be made.
    bool listen(const QString &path, Handler handler);
    QString listeningPath() const;

    // Sends a request and waits for the reply; none when nobody listens, the reply does not come
    // within the timeout, or it is not a JSON object. Blocks: use it off the main thread of a
    // program with a window.
    static std::optional<QJsonObject> request(const QString &path, const QJsonObject &request, int timeoutMs);
    // Whether a server takes connections at the path now (no socket, or nobody behind it: false).
    static bool isServed(const QString &path);

    // A server takes connections only from processes of its own user, as the socket's peer
    // credentials tell; a test may name another user, so that its own connections are refused.
    static void setAcceptedPeerUserForTesting(std::optional<unsigned> user);
    // Whether a process of the user may talk to a server of this process.
    static bool acceptsPeerUser(unsigned user);

private:
    QLocalServer *m_server = nullptr;
    Handler m_handler;
};
