#pragma once
// A private session bus (a dbus-daemon child process) with a stand-in for the desktop portal's
// appearance setting, so the appearance code can be tested against a real bus.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <functional>
#include <memory>

// Runs the event loop until the condition holds or the time is up; whether it holds.
inline bool qhWaitFor(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

inline void qhWait(int milliseconds)
{
    qhWaitFor([] { return false; }, milliseconds);
}

class QHFakeDesktopPortal final : public QDBusVirtualObject {
public:
    // Starts the bus; isRunning() tells whether it came up.
    QHFakeDesktopPortal()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork") });
        if (!m_daemon.waitForStarted(10000) || !m_daemon.waitForReadyRead(10000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~QHFakeDesktopPortal() override
    {
        if (m_registered) {
            service().unregisterObject(path());
            service().unregisterService(serviceName());
        }
        QDBusConnection::disconnectFromBus(m_serviceConnection);
        for (const QString &name : m_clientConnections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool isRunning() const { return !m_address.isEmpty(); }

    // Puts the portal on the bus, answering the given color-scheme (1 dark, 2 light, 0 none).
    bool publish(uint colorScheme)
    {
        m_colorScheme = colorScheme;
        m_serviceConnection = QStringLiteral("qh-fake-portal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_serviceConnection);
        m_registered = bus.registerVirtualObject(path(), this) && bus.registerService(serviceName());
        return m_registered;
    }

    // A separate connection for the code under test, as another process would have.
    QDBusConnection clientConnection()
    {
        const QString name = QStringLiteral("qh-portal-client-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_clientConnections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

    // Changes the answer and announces it as the desktop does.
    void announce(uint colorScheme)
    {
        m_colorScheme = colorScheme;
        QDBusMessage signal = QDBusMessage::createSignal(path(), interfaceName(), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(colorScheme));
        service().send(signal);
    }

    int readCount() const { return m_reads; }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != interfaceName() || message.member() != u"Read")
            return false;
        ++m_reads;
        const QVariantList arguments = message.arguments();
        if (arguments.size() != 2 || arguments[0].toString() != u"org.freedesktop.appearance"
            || arguments[1].toString() != u"color-scheme") {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return true;
        }
        // Read answers the value wrapped twice.
        const QDBusVariant inner(m_colorScheme);
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

private:
    static QString serviceName() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString path() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
    static QString interfaceName() { return QStringLiteral("org.freedesktop.portal.Settings"); }
    QDBusConnection service() const { return QDBusConnection(m_serviceConnection); }

    QProcess m_daemon;
    QString m_address;
    QString m_serviceConnection;
    QStringList m_clientConnections;
    bool m_registered = false;
    uint m_colorScheme = 0;
    int m_reads = 0;
};
