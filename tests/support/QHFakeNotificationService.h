/*
 * The constructor starts the daemon, reads the address it prints and claims the service name on
 * the first connection it opens; further connections join the same bus. Calls from a client arrive
 * in handleMessage, which stores them in the public lists and replies. Signals go the other way,
 * through invoke from the service's own connection and forge from one the test supplies. Check
 * isRunning() before the rest, since invoke needs that first connection to exist.
 */
#pragma once
// A private session bus (its own dbus-daemon, a child process) with a stand-in for the desktop's
// notification service: it numbers what it is shown, records each Notify call and each close,
// answers GetCapabilities with what a test sets, and can announce the user's answers, or have
// another connection forge them.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

class QHFakeNotificationService final : public QDBusVirtualObject {
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    struct Notified {
        uint id = 0;
        QString appName;
        uint replacesID = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    QHFakeNotificationService()
    {
        // Without forking, the daemon stays this QProcess's own child, so the destructor's
        // terminate() reaches it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork") });
        // Returning here leaves m_published false and m_connections empty.
        if (!m_daemon.waitForStarted(10000) || !m_daemon.waitForReadyRead(10000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // This has to be the first connection opened, because service() takes the first name in
        // m_connections.
        QDBusConnection bus = connection(QStringLiteral("service"));
        // The object goes up before the name is claimed, so a client that sees the name finds the
        // object already there.
        m_published = bus.registerVirtualObject(objectPath, this) && bus.registerService(serviceName);
    }
    ~QHFakeNotificationService() override
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool isRunning() const { return m_published; }

    // A connection of its own, as another process would have.
    QDBusConnection connection(const QString &role)
    {
        // Connection names are shared by the whole process; the UUID keeps two with the same role
        // apart.
        const QString name = QStringLiteral("qh-notifications-") + role + QUuid::createUuid().toString();
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

    // The user chose an action: announced by the service, or forged by another connection sent
    // straight to the client.
    void invoke(uint id, const QString &action) { service().send(actionSignal(id, action)); }
    void forge(QDBusConnection &from, const QString &client, uint id, const QString &action)
    {
        // The arguments match those of actionSignal, but the bus stamps the message with the
        // sender's unique name, so only the sender tells a client the two apart.
        QDBusMessage message
            = QDBusMessage::createTargetedSignal(client, objectPath, serviceName, QStringLiteral("ActionInvoked"));
        message << id << action;
        from.send(message);
    }

    QStringList capabilities { QStringLiteral("actions"), QStringLiteral("body") };
    QList<Notified> notified;
    QList<uint> closed;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &bus) override
    {
        if (message.member() == u"Notify") {
            const QList<QVariant> a = message.arguments();
            Notified call;
            call.appName = a.value(0).toString();
            call.replacesID = a.value(1).toUInt();
            call.icon = a.value(2).toString();
            call.summary = a.value(3).toString();
            call.body = a.value(4).toString();
            call.actions = a.value(5).toStringList();
            // A map inside a D-Bus message arrives still marshalled as a QDBusArgument and has to
            // be cast; the plain types convert directly.
            call.hints = qdbus_cast<QVariantMap>(a.value(6).value<QDBusArgument>());
            call.timeout = a.value(7).toInt();
            // A replacement keeps its number: two new notifications get 1 and 2, one replacing 1
            // gets 1 again, and the next new one gets 3. Each call still adds its own entry to the
            // list.
            call.id = call.replacesID != 0 ? call.replacesID : ++m_lastID;
            notified.append(call);
            bus.send(message.createReply(call.id));
            return true;
        }
        if (message.member() == u"GetCapabilities") {
            bus.send(message.createReply(capabilities));
            return true;
        }
        if (message.member() == u"CloseNotification") {
            closed.append(message.arguments().value(0).toUInt());
            bus.send(message.createReply());
            return true;
        }
        // False makes Qt answer the caller with an error for an unknown method.
        return false;
    }

private:
    static QDBusMessage actionSignal(uint id, const QString &action)
    {
        QDBusMessage message = QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("ActionInvoked"));
        message << id << action;
        return message;
    }
    QDBusConnection service() const { return QDBusConnection(m_connections.first()); }

    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    bool m_published = false;
    uint m_lastID = 0;
};
