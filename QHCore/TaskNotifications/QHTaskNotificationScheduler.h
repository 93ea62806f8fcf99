#pragma once
// Keeps the due-task notifications in step with the open tasks that have a due date in every
// registered collection: one notification per task at a fixed hour of its due day (or of the day
// before), with "Mark Done" and two snoozes, and carries out those answers. The center's pending
// requests are the only record of what is scheduled; every reconciliation gathers the wanted set
// again from the index stores (on the pool, read-only) and compares it on the main thread. Calls
// that come while a gathering runs are folded into one more, so the set applied is always the
// newest one gathered.

#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/Tasks/QHTaskNotificationScheduling.h"
#include "QHCore/Tasks/QHTaskNotificationTiming.h"
#include "QHPlatform/QHUserNotificationCenter.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHTaskNotificationScheduler : public QObject, public QHTaskNotificationScheduling {
    Q_OBJECT
public:
    const QString identifierPrefix = QStringLiteral("qh-task-due-");
    const QString snoozePrefix = QStringLiteral("qh-task-snooze-");
    static inline const QString taskCategoryIdentifier = QStringLiteral("qh-task-due");
    static inline const QString markDoneActionID = QStringLiteral("qh-action-mark-done");
    static inline const QString snoozeHourActionID = QStringLiteral("qh-action-snooze-1h");
    static inline const QString snoozeTomorrowActionID = QStringLiteral("qh-action-snooze-tomorrow");
    static inline const QString threadIdentifier = QStringLiteral("qh-tasks");
    static inline const QString markDoneFailedPrefix = QStringLiteral("qh-markdone-failed-");

    // May change a request's content once it is complete; set once at start, read from any thread.
    using ContentDecorator = std::function<void(QHNotificationRequest &content, const QUuid &taskID, const QUuid &noteID)>;
    static void setContentDecorator(ContentDecorator decorator);
    static ContentDecorator contentDecorator();

    // One open, due task of a live note, as gathered from a collection's index store.
    struct TaskInfo {
        QUuid id;
        QString text;
        std::optional<QDateTime> dueDate;
        QString noteTitle;
        QUuid noteID;
        QUuid collectionID;
    };
    // An index store to gather from and the collection it belongs to.
    struct Store {
        QUuid collectionID;
        QString path;
    };

    // The application's scheduler over the shared center, made on first use on the main thread.
    static QHTaskNotificationScheduler &shared();
    explicit QHTaskNotificationScheduler(QHUserNotificationCenter &center, QObject *parent = nullptr);
    ~QHTaskNotificationScheduler() override;

    // Puts this scheduler behind the settings' and the task index's calls.
    void install();

    // ---- What a test or the application replaces ----
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);
    // The stores to gather from, asked on the main thread; by default every registered
    // collection's, or the one store when none is registered.
    using StoreList = std::function<QList<Store>()>;
    void setStores(StoreList stores);
    // Marks a task done in its note file (by default through the task file edits): written or
    // not, and when not, how the wait for the file's download ended when that is what stopped it.
    using MarkDoneResult = std::function<void(bool written, std::optional<QHFileAvailability::DownloadWait> wait)>;
    using MarkDone = std::function<void(
        const QUuid &noteID, const QUuid &taskID, const std::optional<QUuid> &collectionID, MarkDoneResult done)>;
    void setMarkDone(MarkDone markDone);

    // ---- Scheduling ----
    void registerCategories();
    void requestAuthorization() override;
    // Any thread; the work happens on the main thread.
    void reconcile() override;
    void removeAllTaskNotifications() override;
    // At start, once the index is in step: the requests that fell due while no copy ran are shown
    // once, oldest first, when their task is still open, due and in a live note; then a reconcile.
    void deliverMissedThenReconcile();

    // The open due tasks of one store, in the store's order; none when it cannot be read. Opens
    // the file read-only and never creates, migrates or replaces it. Any thread.
    static QList<TaskInfo> dueTasks(const Store &store);
    static QList<TaskInfo> dueTasks(const QList<Store> &stores);
    // The request for a gathered task, none when its fire time is not after now.
    std::optional<QHNotificationRequest> request(
        const TaskInfo &task, QHTaskNotificationTiming timing, const QDateTime &now) const;

    // ---- Answers (main thread) ----
    // The two snoozes of the shown notification: true for them, false for every other action.
    bool handleAction(const QString &actionIdentifier, quint32 shownID);
    // Marks the task done through its note file; done runs once it is finished.
    void performMarkDone(const std::optional<QString> &noteIDString, const std::optional<QString> &taskIDString,
        const std::optional<QString> &collectionIDString, std::function<void()> done = {});
    // The body of "Couldn't Complete Task" for how the download wait ended (none: not a download).
    static QString markDoneFailureBody(const std::optional<QHFileAvailability::DownloadWait> &wait);

    // No gathering and no applying under way.
    bool isIdle() const { return !m_busy && !m_again && m_removals == 0; }

signals:
    // A reconciliation (or a removal of everything) was applied to the center.
    void reconciled();

private:
    void startReconcile();
    // What one gathering found: the tasks and the requests wanted for them, made on the pool.
    struct Gathered {
        QList<TaskInfo> tasks;
        // The canonical ids of the tasks.
        QSet<QString> open;
        QHash<QString, QHNotificationRequest> wanted;
    };
    static QHNotificationRequest makeRequest(const TaskInfo &task, QHTaskNotificationTiming timing, QDate day,
        const QString &identifierPrefix);
    static std::optional<QHNotificationRequest> requestFor(
        const TaskInfo &task, QHTaskNotificationTiming timing, const QDateTime &now, const QString &identifierPrefix);
    void apply(quint64 generation, const Gathered &gathered, bool missed);
    // What the center is to be told to bring its pending requests in step.
    struct Plan {
        QStringList unwanted;
        QList<QHNotificationRequest> added;
        QStringList changed;
        QList<QHNotificationRequest> again;
        QStringList snoozesToDrop;
    };
    static Plan plan(const Gathered &gathered, const QList<QHNotificationRequest> &pending,
        const QString &identifierPrefix, const QString &snoozePrefix);
    void applyPlan(const Plan &plan);
    void finishReconcile();
    void showMissed(const QList<QHNotificationRequest> &missed, const QSet<QString> &open);
    QDateTime now() const;
    QList<Store> stores() const;

    QHUserNotificationCenter &m_center;
    Clock m_clock;
    StoreList m_stores;
    MarkDone m_markDone;
    bool m_busy = false;
    bool m_again = false;
    bool m_deliverMissed = false;
    int m_removals = 0;
    quint64 m_generation = 0;
};
