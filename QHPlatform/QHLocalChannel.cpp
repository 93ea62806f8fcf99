/*
 * Carries one-line JSON requests over a local socket, with the serving and the asking side in one
 * class. listen sets up the socket and, for each connection, checks the peer's user, waits for a
 * full line, decodes it and passes it to m_handler with a callback that writes the reply and
 * disconnects. request is the blocking counterpart, and both sides share encoded, decoded and the
 * kMaxMessage limit. The serving side is driven by signals, so its thread needs a running event
 * loop.
 */
#include "QHLocalChannel.h"

#include "QHXdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <unistd.h>

namespace {
std::optional<unsigned> acceptedUserOverride;

// The user of the process at the other end; none when the system does not say.
std::optional<unsigned> peerUser(const QLocalSocket *socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return unsigned(credentials.uid);
}

// Larger requests are refused rather than buffered without end.
constexpr qint64 kMaxMessage = 1 << 20;

// Compact JSON escapes line breaks inside strings, so the newline added here is the only one and
// can mark the message's end.
QByteArray encoded(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Valid JSON that is not an object, such as an array, is refused like broken JSON.
std::optional<QJsonObject> decoded(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
} // namespace

QHLocalChannel::QHLocalChannel(QObject *parent)
    : QObject(parent)
{
}

QHLocalChannel::~QHLocalChannel() = default;

QString QHLocalChannel::socketPath(const QString &name)
{
    return QHXdgFolders::runtimeDirectory() + QStringLiteral("/Quillhive/") + name + QStringLiteral(".socket");
}

bool QHLocalChannel::listen(const QString &path, Handler handler)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Listening again drops the earlier server, and with it the sockets it owns as children.
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_handler = std::move(handler);
    if (!m_server->listen(path)) {
        // A socket file without a listener is what a crashed process leaves behind.
        QLocalSocket probe;
        probe.connectToServer(path);
        // An answer means a live server owns the path, so its socket file is left alone; only an
        // unanswered one is removed before the second try.
        if (probe.waitForConnected(200))
            return false;
        QLocalServer::removeServer(path);
        if (!m_server->listen(path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            const std::optional<unsigned> user = peerUser(socket);
            // A peer whose user cannot be read is refused like a foreign one.
            if (!user || !acceptsPeerUser(*user)) {
                qWarning("Local channel: refused a connection from another user (uid %d)", user ? int(*user) : -1);
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces. Until its newline is there the bytes stay
                // buffered in the socket, and more than 1048576 of them without one ends the
                // connection.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxMessage)
                        socket->abort();
                    return;
                }
                const auto request = decoded(socket->readLine(kMaxMessage));
                // The handler may answer long after the peer has gone and the socket was deleted;
                // the pointer is then null and the reply is dropped.
                QPointer<QLocalSocket> guarded(socket);
                Respond respond = [guarded](const QJsonObject &reply) {
                    if (!guarded)
                        return;
                    guarded->write(encoded(reply));
                    guarded->flush();
                    guarded->disconnectFromServer();
                };
                if (!request) {
                    respond({ { QStringLiteral("error"), QStringLiteral("The request could not be read.") } });
                    return;
                }
                m_handler(*request, std::move(respond));
            });
        }
    });
    return true;
}

void QHLocalChannel::setAcceptedPeerUserForTesting(std::optional<unsigned> user)
{
    acceptedUserOverride = user;
}

bool QHLocalChannel::acceptsPeerUser(unsigned user)
{
    // The override replaces this process's own user rather than adding to it, which is how a test
    // gets its own connections refused; an empty override restores the normal check.
    return user == acceptedUserOverride.value_or(unsigned(::getuid()));
}

QString QHLocalChannel::listeningPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

// Connects and hangs up without sending a request, so the server's handler is not called.
bool QHLocalChannel::isServed(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // A socket without a server refuses at once; a busy server still accepts within this.
    return socket.waitForConnected(1000);
}

// The timeout applies to each wait on its own: connecting, writing and every read. A reply that
// arrives in several pieces can therefore take longer in total than timeoutMs.
std::optional<QJsonObject> QHLocalChannel::request(const QString &path, const QJsonObject &request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    socket.write(encoded(request));
    if (!socket.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
        reply += socket.readAll();
        if (reply.size() > kMaxMessage)
            return std::nullopt;
    }
    // Anything after the first newline is ignored.
    return decoded(reply.left(reply.indexOf('\n')));
}
