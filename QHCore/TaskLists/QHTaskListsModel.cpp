/*
 * Keeps the rows and snapshot of the task lists current. Notifications and timers lead to
 * refresh(), which reads the rows, builds a snapshot and matches finished repeating tasks off the
 * main thread, then applies all three together; recount() rebuilds just the snapshot from the rows
 * already held. A generation number, raised by each refresh and by a collection switch, decides
 * whether a result coming back is still wanted. Applying a snapshot posts the change and sets the
 * clock timer for the next recount.
 */
#include "QHTaskListsModel.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/TaskLists/QHTaskRowReader.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"

#include <QGuiApplication>
#include <QTimer>

namespace {

const QString qhTasksChanged = QStringLiteral("com.quillhive.tasksChanged");
const QString qhTaskLiveChanged = QStringLiteral("com.quillhive.taskLiveChanged");

// A failed fetch (a store busy with a rebuild) keeps what was shown and tries again this much later.
constexpr double failedFetchRetrySeconds = 2;

class SingleShot final : public QHTaskListsModel::Timer {
public:
    SingleShot() { m_timer.setSingleShot(true); }
    void schedule(qint64 milliseconds, std::function<void()> work) override
    {
        // Without dropping the old connection, a rescheduled timer would run the earlier work as
        // well as the new.
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(work));
        // QTimer takes an int: a negative delay becomes 0, and one beyond about 24.8 days is cut
        // to the largest int.
        m_timer.start(int(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max())));
    }
    void cancel() override
    {
        m_timer.stop();
        QObject::disconnect(m_connection);
    }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

qint64 milliseconds(double seconds)
{
    return qint64(seconds * 1000 + 0.5);
}

} // namespace

// What one refresh brings back from the pool. While fetched is false the other fields are empty
// and must not be taken in, or a failed read would look like a collection without tasks.
struct QHTaskListsModel::Refreshed {
    bool fetched = false;
    QList<QHTaskListItem> items;
    Snapshot snapshot;
    QHTaskLists::MovedOnResult moved;
};

QHTaskListsModel::Services QHTaskListsModel::Services::standard()
{
    Services services;
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    services.makeTimer = [] { return std::make_unique<SingleShot>(); };
    services.store = [] { return QHModelContainer::shared().container(); };
    services.fetch = [](const QHModelStore &store) { return QHTaskRowReader::read(store); };
    return services;
}

QHTaskListsModel::Snapshot QHTaskListsModel::Snapshot::make(
    const QList<QHTaskListItem> &items, const QDateTime &now, const QHCalendar &calendar)
{
    Snapshot snapshot;
    const QHTaskLists::TitleOrder order(items);
    for (QHTaskLists::Tab tab : QHTaskLists::allTabs) {
        QList<QHTaskLists::Section> sections = QHTaskLists::sections(tab, items, now, calendar, &order);
        // Counted before the next line moves the sections away.
        snapshot.counts[tab] = QHTaskLists::count(sections);
        snapshot.sections[tab] = std::move(sections);
    }
    for (const QHTaskListItem &item : items) {
        const QHTaskLists::Marks marks = QHTaskLists::marks(item, now, calendar);
        if (!marks.isEmpty())
            snapshot.marks.insert(item.id, marks);
    }
    snapshot.made = now;
    snapshot.today = QHTaskLists::todayCount(items, now, calendar);
    return snapshot;
}

QHTaskListsModel &QHTaskListsModel::shared()
{
    // Made on first use and never deleted, so its destructor does not run during static teardown,
    // after the application object may have gone.
    static QHTaskListsModel *model = new QHTaskListsModel(Services::standard());
    return *model;
}

// The timers are made through m_services, since the parameter has been moved from by then; this
// relies on m_services being declared before them in the class.
QHTaskListsModel::QHTaskListsModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_pendingRefresh(m_services.makeTimer())
    , m_clockTimer(m_services.makeTimer())
{
}

QHTaskListsModel::~QHTaskListsModel() = default;

void QHTaskListsModel::launchSyncFinished()
{
    // Set before the call, because start(false) tests it.
    s_launchSyncDone = true;
    shared().start(false);
}

void QHTaskListsModel::start(bool evenBeforeLaunchSync)
{
    if (m_isStarted || (!evenBeforeLaunchSync && !s_launchSyncDone))
        return;
    m_isStarted = true;
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const auto observe = [&](const QString &name, std::function<void()> react) {
        center.addObserver(name, this, QHNotificationCenter::Delivery::mainThread,
            [react = std::move(react)](const QHNotification &) { react(); });
    };
    for (const QString &name : QStringList { qhTasksChanged } + cacheNotifications)
        observe(name, [this] { scheduleRefresh(0.5); });
    observe(qhTaskLiveChanged, [this] { scheduleRefresh(0.3); });
    // Whatever is still on its way from the collection being left is never taken in.
    observe(qhCollectionDidSwitch, [this] {
        // Raised at once and not left to the refresh half a second later, so a result arriving in
        // between is dropped too.
        ++m_generation;
        scheduleRefresh(0.5);
    });
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                recount();
        });
    }
    refresh();
}

void QHTaskListsModel::scheduleRefresh(double seconds)
{
    // Every delay shares this one timer, so the latest call decides: a live change at 0 s (0.3 s
    // delay) followed by a cache change at 0.2 s (0.5 s delay) refreshes at 0.7 s.
    m_pendingRefresh->schedule(milliseconds(seconds), [self = QPointer(this)] {
        if (self)
            self->refresh();
    });
}

QString QHTaskListsModel::storeKey(const std::shared_ptr<QHModelStore> &store)
{
    if (!store)
        return {};
    // A store on disk is known by its path, so the same file opened again as a new object still
    // counts as the same store; one in memory is known by its address.
    return store->isInMemory() ? QString::number(quintptr(store.get())) : store->path();
}

void QHTaskListsModel::refresh()
{
    const quint64 generation = ++m_generation;
    const QDateTime now = m_services.now();
    const qint64 waitLimit = milliseconds(QHTaskLists::movedOnWaitSeconds);
    // Tasks that have waited too long are given up before the matching, so they cannot be paired
    // with a much later task.
    m_waitingForNext.removeIf([&](const Waiting &entry) { return entry.since.msecsTo(now) > waitLimit; });
    QList<QHTaskListItem> waiting;
    for (const Waiting &entry : std::as_const(m_waitingForNext))
        waiting.append(entry.item);
    const std::shared_ptr<QHModelStore> store = m_services.store();
    const QString fromStore = storeKey(store);

    // The first function runs on the pool and therefore captures plain values and never the model;
    // the second may use the members.
    qhOffMain(
        this,
        [fetch = m_services.fetch, store, before = m_items, waiting, now, calendar = QHCalendar::current()] {
            Refreshed result;
            // Having no store is handled like a failed read: the result stays unfetched and
            // another refresh is scheduled.
            if (!store)
                return result;
            try {
                result.items = fetch(*store);
            } catch (const std::exception &error) {
                qWarning("task lists: the tasks could not be read: %s", error.what());
                return result;
            }
            result.fetched = true;
            result.snapshot = Snapshot::make(result.items, now, calendar);
            result.moved = QHTaskLists::movedOn(before, result.items, waiting);
            return result;
        },
        [this, generation, fromStore](Refreshed result) {
            // The number catches a newer refresh or an announced switch; the key catches a store
            // that has changed before its notification arrived.
            if (generation != m_generation || fromStore != storeKey(m_services.store()))
                return;
            if (!result.fetched) {
                scheduleRefresh(failedFetchRetrySeconds);
                return;
            }
            // Rows and moves go in before the snapshot, because applySnapshot() posts the
            // notification and readers may then ask for items() or movedOn().
            m_items = std::move(result.items);
            applyMoves(result.moved.moves, result.moved.waiting);
            applySnapshot(std::move(result.snapshot));
        });
}

void QHTaskListsModel::recount()
{
    if (!m_snapshot)
        return;
    // Read and not raised: a recount must not cancel a refresh under way, while a refresh begun
    // after it makes the recount's rows outdated.
    const quint64 generation = m_generation;
    qhOffMain(
        this,
        [items = m_items, now = m_services.now(), calendar = QHCalendar::current()] {
            return Snapshot::make(items, now, calendar);
        },
        [this, generation](Snapshot snapshot) {
            if (generation == m_generation)
                applySnapshot(std::move(snapshot));
        });
}

void QHTaskListsModel::applyMoves(const QList<QHTaskLists::MovedOn> &moves, const QList<QHTaskListItem> &waiting)
{
    const QDateTime now = m_services.now();
    const qint64 fresh = milliseconds(QHTaskLists::movedOnSeconds);
    // A record exactly at the age limit is dropped, the same bound that movedOn() and
    // nextMovedOnEnd() use.
    m_moves.removeIf([&](const auto &entry) { return entry.value().at.msecsTo(now) >= fresh; });
    for (const QHTaskLists::MovedOn &move : moves) {
        // Stored under both ids so either task finds it. A newer record replaces an older one: if
        // A was followed by B and B then by C, the entry of B now tells of B and C.
        m_moves.insert(move.finishedID, { move, now });
        m_moves.insert(move.nextID, { move, now });
    }
    // Carries over the moment each task began to wait; starting again at every refresh would keep
    // it from ever reaching the wait limit.
    QHash<QUuid, QDateTime> since;
    for (const Waiting &entry : std::as_const(m_waitingForNext)) {
        if (!since.contains(entry.item.id))
            since.insert(entry.item.id, entry.since);
    }
    m_waitingForNext.clear();
    for (const QHTaskListItem &item : waiting)
        m_waitingForNext.append({ item, since.value(item.id, now) });
}

void QHTaskListsModel::applySnapshot(Snapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    QHNotificationCenter::defaultCenter().post(qhTaskListsChanged);

    // Next: one second after today's 5 PM cutoff while it is ahead, else a second after midnight.
    const QHCalendar calendar = QHCalendar::current();
    const QDateTime now = m_services.now();
    const QDate today = calendar.day(now);
    // At 16:00 the timer is set for 17:00:01, at 18:00 for 00:00:01 the next day. If the calendar
    // gives no such evening moment, now stands in, fails the later comparison and leaves the
    // choice to midnight.
    const QDateTime evening = calendar.moment(today, QTime(17, 0, 1)).value_or(now);
    QDateTime tomorrow = calendar.startOfDay(today.addDays(1));
    if (!tomorrow.isValid())
        tomorrow = now;
    const QDateTime fire = evening > now ? evening : tomorrow.addSecs(1);
    m_clockTimer->schedule(now.msecsTo(fire), [self = QPointer(this)] {
        if (self)
            self->recount();
    });
}

std::optional<QHTaskListsModel::TakenMove> QHTaskListsModel::movedOn(const QUuid &taskID, const QDateTime &now) const
{
    const auto found = m_moves.constFind(taskID);
    // Age is tested here as well, since applyMoves() clears old records only when a refresh is
    // taken in.
    if (found == m_moves.constEnd() || found->at.msecsTo(now) >= milliseconds(QHTaskLists::movedOnSeconds))
        return std::nullopt;
    return *found;
}

std::optional<QDateTime> QHTaskListsModel::nextMovedOnEnd(const QDateTime &now) const
{
    std::optional<QDateTime> next;
    for (const TakenMove &taken : m_moves) {
        const QDateTime end = taken.at.addMSecs(milliseconds(QHTaskLists::movedOnSeconds));
        if (end > now && (!next || end < *next))
            next = end;
    }
    return next;
}
