#pragma once
// Desktop notifications over the freedesktop notification service ("org.freedesktop.
// Notifications" on the session bus): shown with actions, and the user's answers (an action
// chosen, or the notification itself clicked) handed to one receiver. Only answers about this
// process's own notifications, sent by the service's current owner, are taken.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <utility>

class QDBusMessage;

class QHDesktopNotifications : public QObject {
    Q_OBJECT
public:
    // The action the service reports when the notification itself was clicked.
    static QString defaultAction() { return QStringLiteral("default"); }

    struct Response {
        quint32 id = 0;
        QString actionIdentifier;
        // What the notification was shown with.
        QVariantMap userInfo;
    };
    // Gets each answer on the main thread, with a completion to call once the answer is handled;
    // the completion withdraws the notification.
    using Receiver = std::function<void(const Response &response, std::function<void()> completion)>;

    // The notifications of the user's session bus, made on first use on the main thread.
    static QHDesktopNotifications &shared();
    explicit QHDesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    // Shows a notification with its actions (identifier and label, in order) without waiting for
    // the service; shown gets its id once the service took it, 0 when it did not.
    void notify(const QString &title, const QString &body, const QList<std::pair<QString, QString>> &actions,
        const QVariantMap &userInfo, std::function<void(quint32 id)> shown = {});
    void setReceiver(Receiver receiver);

private slots:
    void actionInvoked(uint id, const QString &action, const QDBusMessage &message);
    void notificationClosed(uint id, uint reason, const QDBusMessage &message);

private:
    bool isFromService(const QDBusMessage &message) const;

    QDBusConnection m_bus;
    Receiver m_receiver;
    QHash<quint32, QVariantMap> m_shown;
};
