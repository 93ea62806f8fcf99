#pragma once
// Notifications asked for ahead of time: each request waits, under its identifier, for the local
// wall-clock minute it names and is then shown on the desktop once. The desktop keeps no list of
// notifications to come, so the center keeps them: in "notifications/pending.json" of the folder
// it is given (none keeps them in memory), written off the main thread after every change. One
// timer waits for the earliest; the time-zone watch and the computer's waking re-arm it, so that a
// request follows the local clock. Requests whose minute passed while no copy of the program ran
// are not shown by the timer: they are handed out once, for their owner to decide.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

class QHDesktopNotifications;
class QHTimeZoneWatch;

struct QHNotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    QVariantMap userInfo;
    QString categoryIdentifier;
    QString threadIdentifier;
    // The default sound plays when it is shown.
    bool sound = true;
    // The local wall-clock minute to show it at (no time zone of its own); none shows it at once.
    std::optional<QDateTime> fire;

    friend bool operator==(const QHNotificationRequest &, const QHNotificationRequest &) = default;
};

struct QHNotificationAction {
    QString identifier;
    QString title;
};

struct QHNotificationCategory {
    QString identifier;
    QList<QHNotificationAction> actions;
};

class QHUserNotificationCenter : public QObject {
    Q_OBJECT
public:
    // What shows a notification on the desktop.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        // Shows it with the actions of its category, in the place of a shown one (0 for none);
        // shown gets the desktop's id of it, 0 when nothing was shown.
        virtual void present(const QHNotificationRequest &request, const QList<QHNotificationAction> &actions,
            quint32 replacesID, std::function<void(quint32 id)> shown)
            = 0;
        // Whether something on the desktop shows notifications at all.
        virtual void findService(std::function<void(bool found)> found) = 0;
    };
    // The presenter over the session's notification service.
    static std::unique_ptr<Presenter> desktopPresenter(QHDesktopNotifications &notifications);

    using Clock = std::function<QDateTime()>;

    // The application's center: "notifications" in the application-data folder, shown through
    // the session's notification service, following the system time zone and the computer's
    // waking. Made on first use on the main thread.
    static QHUserNotificationCenter &shared();

    // Keeps its requests in folder/pending.json, or only in memory for an empty folder; the
    // presenter stays the caller's. Reads the file on the pool; what is asked meanwhile waits.
    QHUserNotificationCenter(const QString &folder, Presenter *presenter, QObject *parent = nullptr);
    ~QHUserNotificationCenter() override;

    // The present moment, replaceable for tests.
    void setClock(Clock clock);
    void followTimeZone(QHTimeZoneWatch &watch);
    // The computer woke: the timer is armed again from the clock.
    void followSleepAndWake();

    void setNotificationCategories(const QList<QHNotificationCategory> &categories);
    QList<QHNotificationCategory> notificationCategories() const { return m_categories; }

    // Every completion runs later on the main thread.
    // A request for a minute to come waits; one with a pending identifier takes its place. One
    // without a minute, or with a minute that has passed, is shown now: in the place of the shown
    // notification of the same identifier, else of replacing when given.
    void add(const QHNotificationRequest &request, std::function<void(const std::optional<QString> &error)> done = {},
        quint32 replacing = 0);
    // Many at once, as many adds would; failed is told of each that could not be added.
    void add(const QList<QHNotificationRequest> &requests,
        std::function<void(const QHNotificationRequest &request, const QString &error)> failed = {});
    void removePendingRequests(const QStringList &identifiers);
    void getPendingRequests(std::function<void(const QList<QHNotificationRequest> &pending)> done);
    // The requests whose minute passed while no copy ran, oldest first, once; later calls get none.
    void takeMissedRequests(std::function<void(const QList<QHNotificationRequest> &missed)> done);
    // Whether anything shows notifications; false is logged.
    void requestAuthorization(std::function<void(bool granted)> done = {});

    // What a shown notification was shown with, by the desktop's id.
    std::optional<QHNotificationRequest> shownRequest(quint32 id) const;
    // The newest shown notification whose user info holds the value under the key; 0 for none.
    quint32 shownID(const QString &userInfoKey, const QString &value) const;

    // The instant of the earliest pending request, which the timer waits for (looking again at
    // least hourly); none when nothing is pending.
    std::optional<QDateTime> armedFor() const;
    // The file is written and no write waits.
    bool isSaved() const { return !m_writing && !m_dirty && !m_settling && !m_adding; }

signals:
    // A request was handed to the presenter (by the timer or at once).
    void delivered(const QHNotificationRequest &request);
    void saved();

private slots:
    void prepareForSleep(bool sleeping);

private:
    void whenLoaded(std::function<void()> then);
    void runWaiting();
    void addInTurns(const QList<QHNotificationRequest> &requests, qsizetype from);
    void loaded(const QList<QHNotificationRequest> &requests);
    // Puts the request in place of a pending one of its identifier. A batch shares the instants
    // of its minutes, since a local time costs a look at the zone.
    void keep(const QHNotificationRequest &request, QHash<qint64, QDateTime> *instants = nullptr);
    QList<QHNotificationRequest> pendingInOrder() const;
    // Arms the timer and saves once this turn's changes are made.
    void changed();
    void settle();
    void save();
    void arm();
    void fireDue();
    void deliver(const QHNotificationRequest &request, quint32 replacing,
        std::function<void(const std::optional<QString> &)> done);
    QDateTime now() const;
    // The instant of a request's local minute under the zone in force now.
    static QDateTime instantOf(const QDateTime &localMinute);
    static QDateTime instantOf(const QDateTime &localMinute, QHash<qint64, QDateTime> *instants);

    QString m_folder;
    Presenter *m_presenter = nullptr;
    Clock m_clock;
    QList<QHNotificationCategory> m_categories;
    bool m_loaded = false;
    QList<std::function<void()>> m_waiting;
    bool m_adding = false;
    // By identifier, each with its place in the order added and the instant of its minute under
    // the zone of the last arming; the earliest is found when arming.
    struct Pending {
        quint64 order = 0;
        QHNotificationRequest request;
        QDateTime instant;
    };
    QHash<QString, Pending> m_pending;
    quint64 m_lastOrder = 0;
    bool m_settling = false;
    std::optional<QList<QHNotificationRequest>> m_missed;
    struct Shown {
        quint32 id = 0;
        QHNotificationRequest request;
    };
    QList<Shown> m_shown;
    QTimer m_timer;
    std::optional<QDateTime> m_armedFor;
    bool m_writing = false;
    bool m_dirty = false;
};
