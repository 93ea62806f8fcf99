#pragma once
// Desktop notifications over the freedesktop notification service ("org.freedesktop.
// Notifications" on the session bus): shown with actions, and the user's answers (an action
// chosen, or the notification itself clicked) handed to one receiver. Only answers about this
// process's own notifications, sent by the service's current owner, are taken. Bodies are plain
// text: for a service that reads markup in bodies, their "&", "<" and ">" are escaped.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>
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

    struct Options {
        // The shown notification this one takes the place of; 0 for a new one.
        quint32 replacesID = 0;
        // Hints beyond "desktop-entry", which every notification carries.
        QVariantMap hints;
    };

    // Shows a notification with its actions (identifier and label, in order) without waiting for
    // the service; shown gets its id once the service took it, 0 when it did not.
    void notify(const QString &title, const QString &body, const QList<std::pair<QString, QString>> &actions,
        const QVariantMap &userInfo, std::function<void(quint32 id)> shown = {});
    void notify(const QString &title, const QString &body, const QList<std::pair<QString, QString>> &actions,
        const QVariantMap &userInfo, const Options &options, std::function<void(quint32 id)> shown = {});
    void setReceiver(Receiver receiver);
    // Whether some program owns the service's name now; answered later on this thread.
    void findService(std::function<void(bool found)> found);

    // "&", "<" and ">" as markup entities.
    static QString escapedForMarkup(const QString &text);

private slots:
    void actionInvoked(uint id, const QString &action, const QDBusMessage &message);
    void notificationClosed(uint id, uint reason, const QDBusMessage &message);

private:
    bool isFromService(const QDBusMessage &message) const;
    // Runs once the service's capabilities are known (asked once per owner of its name).
    void withCapabilities(std::function<void(const QStringList &capabilities)> then);

    struct Shown {
        QVariantMap userInfo;
        // Tells a notification from a later one the service showed under the same id.
        quint64 serial = 0;
    };

    QDBusConnection m_bus;
    Receiver m_receiver;
    QHash<quint32, Shown> m_shown;
    quint64 m_lastSerial = 0;
    std::optional<QStringList> m_capabilities;
    QList<std::function<void(const QStringList &)>> m_waitingForCapabilities;
};
