#include "QHDesktopNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

QHDesktopNotifications &QHDesktopNotifications::shared()
{
    static QHDesktopNotifications *notifications = new QHDesktopNotifications(QDBusConnection::sessionBus());
    return *notifications;
}

QHDesktopNotifications::QHDesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint, QDBusMessage)));
}

void QHDesktopNotifications::notify(const QString &title, const QString &body,
    const QList<std::pair<QString, QString>> &actions, const QVariantMap &userInfo,
    std::function<void(quint32 id)> shown)
{
    QStringList flatActions;
    for (const auto &[identifier, label] : actions)
        flatActions << identifier << label;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QStringLiteral("Quillhive") << uint(0) << QStringLiteral("quillhive") << title << body << flatActions
         << QVariantMap { { QStringLiteral("desktop-entry"), QStringLiteral("quillhive") } } << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, userInfo, shown = std::move(shown)](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            const quint32 id = reply.isValid() ? reply.value() : 0;
            if (id != 0)
                m_shown.insert(id, userInfo);
            if (shown)
                shown(id);
        });
}

void QHDesktopNotifications::setReceiver(Receiver receiver)
{
    m_receiver = std::move(receiver);
}

bool QHDesktopNotifications::isFromService(const QDBusMessage &message) const
{
    // The bus names the sender by its unique name; only the owner of the service's name counts.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(service);
    return owner.isValid() && !owner.value().isEmpty() && message.service() == owner.value();
}

void QHDesktopNotifications::actionInvoked(uint id, const QString &action, const QDBusMessage &message)
{
    // The service tells every client about every notification: answer only our own.
    if (!m_shown.contains(id) || !isFromService(message))
        return;
    const Response response { id, action, m_shown.value(id) };
    const auto completion = [this, id] {
        if (!m_shown.remove(id))
            return;
        QDBusMessage close
            = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
        close << id;
        m_bus.send(close);
    };
    if (m_receiver)
        m_receiver(response, completion);
    else
        completion();
}

void QHDesktopNotifications::notificationClosed(uint id, uint, const QDBusMessage &message)
{
    if (isFromService(message))
        m_shown.remove(id);
}
