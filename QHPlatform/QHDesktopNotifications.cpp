/*
 * Shows notifications over D-Bus and passes the user's answers to one receiver. notify() first
 * learns the service's capabilities, since they decide how the body is written, then sends the
 * call and enters the returned id in m_shown. Signals from the service are matched against that
 * table, and an id missing from it is ignored. The completion given to the receiver removes the
 * entry and asks the service to close the notification.
 */
#include "QHDesktopNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

QHDesktopNotifications &QHDesktopNotifications::shared()
{
    // Never deleted, so it is not torn down with other statics at exit.
    static QHDesktopNotifications *notifications = new QHDesktopNotifications(QDBusConnection::sessionBus());
    return *notifications;
}

QHDesktopNotifications::QHDesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // The slots are matched by these signature strings at run time, so they must change together
    // with the declarations. The extra QDBusMessage argument receives the signal message itself,
    // which isFromService() needs for the sender.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(notificationClosed(uint, uint, QDBusMessage)));
    // Another program that takes the service over may read bodies differently.
    auto *owner = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { m_capabilities.reset(); });
}

void QHDesktopNotifications::notify(const QString &title, const QString &body,
    const QList<std::pair<QString, QString>> &actions, const QVariantMap &userInfo,
    std::function<void(quint32 id)> shown)
{
    notify(title, body, actions, userInfo, Options {}, std::move(shown));
}

void QHDesktopNotifications::notify(const QString &title, const QString &body,
    const QList<std::pair<QString, QString>> &actions, const QVariantMap &userInfo, const Options &options,
    std::function<void(quint32 id)> shown)
{
    QStringList flatActions;
    // The service expects one flat list with identifiers and labels in turn: the pair "open",
    // "Open task" becomes two neighbouring entries.
    for (const auto &[identifier, label] : actions)
        flatActions << identifier << label;
    QVariantMap hints = options.hints;
    // Inserted after the caller's hints, so it replaces a "desktop-entry" given there.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillhive"));
    // All values are captured by copy or move because this may run long after notify() has
    // returned. It moves the callback onward, so it is good for one run only.
    withCapabilities([this, title, body, flatActions, hints, userInfo, replacesID = options.replacesID,
                         shown = std::move(shown)](const QStringList &capabilities) mutable {
        // A service that reads markup would take a task's "<a href=…>" for a link.
        const QString shownBody
            = capabilities.contains(QStringLiteral("body-markup")) ? escapedForMarkup(body) : body;
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
        // The final -1 leaves the display time to the service.
        call << QStringLiteral("Quillhive") << uint(replacesID) << QStringLiteral("quillhive") << title << shownBody
             << flatActions << hints << int(-1);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, userInfo, shown = std::move(shown)](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                // The service does not use 0 as an id, so 0 can stand for an error or for no
                // answer within five seconds.
                const quint32 id = reply.isValid() ? reply.value() : 0;
                // A replacement normally comes back under the same id and overwrites the entry,
                // with a higher serial: id 7 with serial 3 becomes id 7 with serial 4.
                if (id != 0)
                    m_shown.insert(id, Shown { userInfo, ++m_lastSerial });
                if (shown)
                    shown(id);
            });
    });
}

void QHDesktopNotifications::withCapabilities(std::function<void(const QStringList &capabilities)> then)
{
    // With the answer at hand the function runs before this method returns, otherwise later from
    // the event loop; callers must cope with both.
    if (m_capabilities) {
        then(*m_capabilities);
        return;
    }
    m_waitingForCapabilities.append(std::move(then));
    // Only the first waiter sends the question; those that join meanwhile are served in order by
    // the same reply.
    if (m_waitingForCapabilities.size() > 1)
        return;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        const QStringList capabilities = reply.isValid() ? reply.value() : QStringList();
        // Without an answer nothing is kept, so that the next notification asks again.
        if (reply.isValid())
            m_capabilities = capabilities;
        // The list is emptied before the waiters run, so one that shows another notification
        // cannot change the list being walked. They run even after a failed reply, with an empty
        // capability list.
        for (const auto &waiting : std::exchange(m_waitingForCapabilities, {}))
            waiting(capabilities);
    });
}

void QHDesktopNotifications::findService(std::function<void(bool found)> found)
{
    // The question goes to the bus itself, which answers without starting the service. An error or
    // a timeout counts as not found.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << service;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [found = std::move(found)](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<bool> reply = *call;
            found(reply.isValid() && reply.value());
        });
}

QString QHDesktopNotifications::escapedForMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the source text means the "&" of an added entity is not escaped again: "a<b"
    // becomes "a&lt;b".
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void QHDesktopNotifications::setReceiver(Receiver receiver)
{
    m_receiver = std::move(receiver);
}

bool QHDesktopNotifications::isFromService(const QDBusMessage &message) const
{
    // The bus names the sender by its unique name; only the owner of the service's name counts.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(service);
    // A failed owner lookup or a name without an owner gives false, so the signal is dropped.
    return owner.isValid() && !owner.value().isEmpty() && message.service() == owner.value();
}

void QHDesktopNotifications::actionInvoked(uint id, const QString &action, const QDBusMessage &message)
{
    // The service tells every client about every notification: answer only our own.
    if (!m_shown.contains(id) || !isFromService(message))
        return;
    // Copied out of the table, since the receiver may run the completion at once, which erases the
    // entry.
    const Shown shown = m_shown.value(id);
    const Response response { id, action, shown.userInfo };
    // The receiver may keep this and call it later, but not after this object is gone, as it holds
    // a plain pointer to it. A second call finds no entry and does nothing.
    const auto completion = [this, id, serial = shown.serial] {
        // A notification shown since in this one's place stays.
        const auto found = m_shown.constFind(id);
        // If id 7 was answered with serial 3 and then replaced as serial 4, the old completion
        // leaves the new notification open.
        if (found == m_shown.cend() || found->serial != serial)
            return;
        m_shown.erase(found);
        QDBusMessage close
            = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
        close << id;
        m_bus.send(close);
    };
    // With no receiver set, the answer counts as handled and the notification is withdrawn at
    // once.
    if (m_receiver)
        m_receiver(response, completion);
    else
        completion();
}

void QHDesktopNotifications::notificationClosed(uint id, uint, const QDBusMessage &message)
{
    // Once the entry is gone, a completion still held by the receiver sends no close request. Ids
    // of other programs are not in the table, so removing them changes nothing.
    if (isFromService(message))
        m_shown.remove(id);
}
