#pragma once
// A web server on the loopback interface for tests of what fetches pictures: each path answers
// with a fixed reply, and the requests served are counted by path. Lives on the main thread.

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace QHTest {

// A picture's PNG bytes, as a server would send them.
inline QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback web server answering each path with a fixed reply; counts the requests it served.
class LoopbackServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        // Sent as Content-Length unless told not to (the body then ends with the connection).
        bool declareLength = true;
        std::optional<qint64> declaredLength;
    };

    LoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QHash<QString, Reply> replies;
    QHash<QString, int> hits;

private:
    void answer(QTcpSocket *socket)
    {
        m_pending[socket] += socket->readAll();
        if (!m_pending[socket].contains("\r\n\r\n"))
            return;
        const QByteArray path = m_pending.take(socket).split(' ').value(1);
        ++hits[QString::fromLatin1(path)];
        const Reply reply = replies.value(QString::fromLatin1(path), Reply { 404, "no", true, std::nullopt });
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        head += "Content-Type: image/png\r\nCache-Control: max-age=3600\r\nConnection: close\r\n";
        if (reply.declareLength)
            head += "Content-Length: " + QByteArray::number(reply.declaredLength.value_or(reply.body.size())) + "\r\n";
        socket->write(head + "\r\n");
        socket->write(reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace QHTest
