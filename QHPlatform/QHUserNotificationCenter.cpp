/*
 * Keeps notification requests until their local wall-clock minute comes, then hands them to a
 * presenter. Requests are read from a JSON file off the main thread, and calls that touch the
 * pending list queue in whenLoaded() until that is done. Changes go through changed() to settle(),
 * which arms one timer for the earliest request and writes the list out. The timer runs fireDue(),
 * which removes what is due and passes it to deliver(). Requests whose minute passed before
 * loading are set apart until takeMissedRequests() collects them.
 */
#include "QHUserNotificationCenter.h"

#include "QHPlatform/QHDesktopNotifications.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileTemporary.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHTimeZoneWatch.h"
#include "QHPlatform/QHXdgFolders.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

// No seconds and no zone: a saved "2030-05-04T09:30" means half past nine wherever the machine is
// when it is read.
const QString fireFormat = QStringLiteral("yyyy-MM-ddTHH:mm");
// The timer looks again at least this often, so that a long wait never outlives a clock change.
constexpr qint64 longestWaitMs = 3600 * 1000;
// Shown notifications remembered for their answers.
constexpr qsizetype shownKept = 256;

// The local wall-clock minute of a moment, however it was given.
QDateTime localMinuteOf(const QDateTime &moment)
{
    // Making a local time looks at the zone: one that already is a local minute stays as it is.
    if (moment.timeSpec() == Qt::LocalTime && moment.time().second() == 0 && moment.time().msec() == 0)
        return moment;
    // Seconds are dropped, not rounded: 12:05:42 UTC in a zone two hours ahead becomes 14:05 local
    // time.
    const QDateTime wall = moment.toLocalTime();
    return QDateTime(wall.date(), QTime(wall.time().hour(), wall.time().minute()));
}

QString fileIn(const QString &folder)
{
    return folder + QStringLiteral("/pending.json");
}

QJsonObject toJson(const QHNotificationRequest &request)
{
    return {
        { QStringLiteral("identifier"), request.identifier },
        { QStringLiteral("title"), request.title },
        { QStringLiteral("subtitle"), request.subtitle },
        { QStringLiteral("body"), request.body },
        { QStringLiteral("userInfo"), QJsonObject::fromVariantMap(request.userInfo) },
        { QStringLiteral("categoryIdentifier"), request.categoryIdentifier },
        { QStringLiteral("threadIdentifier"), request.threadIdentifier },
        { QStringLiteral("fire"), request.fire ? request.fire->toString(fireFormat) : QString() },
    };
}

// None for an entry that is no request with a minute.
std::optional<QHNotificationRequest> fromJson(const QJsonValue &value)
{
    // A value that is no object turns into an empty one, which the identifier check below rejects.
    const QJsonObject object = value.toObject();
    QHNotificationRequest request;
    request.identifier = object.value(QStringLiteral("identifier")).toString();
    request.title = object.value(QStringLiteral("title")).toString();
    request.subtitle = object.value(QStringLiteral("subtitle")).toString();
    request.body = object.value(QStringLiteral("body")).toString();
    request.userInfo = object.value(QStringLiteral("userInfo")).toObject().toVariantMap();
    request.categoryIdentifier = object.value(QStringLiteral("categoryIdentifier")).toString();
    request.threadIdentifier = object.value(QStringLiteral("threadIdentifier")).toString();
    const QDateTime fire = QDateTime::fromString(object.value(QStringLiteral("fire")).toString(), fireFormat);
    if (request.identifier.isEmpty() || !fire.isValid())
        return std::nullopt;
    request.fire = fire;
    return request;
}

// The file's requests; none when it is missing or unreadable.
QList<QHNotificationRequest> readRequests(const QString &folder)
{
    QList<QHNotificationRequest> requests;
    if (folder.isEmpty())
        return requests;
    QFile file(fileIn(folder));
    // A missing file is normal before the first save, so it passes without a message.
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) {
        std::fprintf(stdout, "[QHNotifications] Pending notifications unreadable: %s\n",
            qPrintable(QDir::toNativeSeparators(file.fileName())));
        std::fflush(stdout);
        return requests;
    }
    // A bad entry is left out alone; the others still load.
    for (const QJsonValue &value : document.array()) {
        if (std::optional<QHNotificationRequest> request = fromJson(value))
            requests.append(*request);
    }
    return requests;
}

bool writeRequests(const QString &folder, const QByteArray &bytes)
{
    // Both kinds of failure become false, which the caller on the main thread reports.
    try {
        if (!QDir().mkpath(folder))
            return false;
        QHFileTemporary::replaceContents(fileIn(folder), bytes);
        return true;
    } catch (const QHError &) {
        return false;
    }
}

// Turns a request into one call of the desktop notification service. It holds only a reference, so
// the service object must outlive it.
class DesktopPresenter final : public QHUserNotificationCenter::Presenter {
public:
    explicit DesktopPresenter(QHDesktopNotifications &notifications)
        : m_notifications(notifications)
    {
    }

    void present(const QHNotificationRequest &request, const QList<QHNotificationAction> &actions,
        quint32 replacesID, std::function<void(quint32 id)> shown) override
    {
        // The service has no subtitle: it leads the body on a line of its own.
        const QString body = request.subtitle.isEmpty() ? request.body : request.subtitle + u'\n' + request.body;
        // The default action leads the list, and the actions of the request's category follow in
        // their order.
        QList<std::pair<QString, QString>> pairs { { QHDesktopNotifications::defaultAction(),
            QStringLiteral("Open") } };
        for (const QHNotificationAction &action : actions)
            pairs.append({ action.identifier, action.title });
        QHDesktopNotifications::Options options;
        options.replacesID = replacesID;
        if (request.sound)
            options.hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        m_notifications.notify(request.title, body, pairs, request.userInfo, options, std::move(shown));
    }

    void findService(std::function<void(bool found)> found) override
    {
        m_notifications.findService(std::move(found));
    }

private:
    QHDesktopNotifications &m_notifications;
};

} // namespace

std::unique_ptr<QHUserNotificationCenter::Presenter> QHUserNotificationCenter::desktopPresenter(
    QHDesktopNotifications &notifications)
{
    return std::make_unique<DesktopPresenter>(notifications);
}

QHUserNotificationCenter &QHUserNotificationCenter::shared()
{
    static QHUserNotificationCenter *center = [] {
        // The center keeps a plain pointer and does not own its presenter, so the presenter lives
        // in a static of its own.
        static const std::unique_ptr<Presenter> presenter = desktopPresenter(QHDesktopNotifications::shared());
        auto *made = new QHUserNotificationCenter(
            QHXdgFolders::applicationDataDirectory() + QStringLiteral("/notifications"), presenter.get());
        // A center built directly follows neither the zone nor sleep until these are called on it.
        made->followTimeZone(QHTimeZoneWatch::system());
        made->followSleepAndWake();
        return made;
    }();
    return *center;
}

// With an empty folder nothing is read or saved, and requests live in memory only. The presenter
// may be null: requests then still come due and are announced by delivered(), but are not shown.
QHUserNotificationCenter::QHUserNotificationCenter(const QString &folder, Presenter *presenter, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_presenter(presenter)
{
    // Each firing has to arm the timer again, which fireDue() does on both of its ways out.
    m_timer.setSingleShot(true);
    // A coarse timer may be off by five percent, about three minutes on an hour's wait.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &QHUserNotificationCenter::fireDue);
    // The clock is read when the file has been read, so that a test's clock set right after
    // construction decides what was missed.
    qhOffMain(
        this, [folder] { return readRequests(folder); },
        [this](const QList<QHNotificationRequest> &requests) { loaded(requests); });
}

QHUserNotificationCenter::~QHUserNotificationCenter() = default;

void QHUserNotificationCenter::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // The running wait was measured by the old clock. Before loading there is nothing to measure,
    // and loaded() arms the timer itself.
    if (m_loaded)
        arm();
}

// Requests hold wall-clock minutes, so only their instants change: 09:00 is 08:00 UTC in a zone
// one hour ahead and 07:00 UTC in one two hours ahead. The file needs no new write, since it holds
// no zone. The table of instants is made afresh, as its entries hold for one zone only.
void QHUserNotificationCenter::followTimeZone(QHTimeZoneWatch &watch)
{
    connect(&watch, &QHTimeZoneWatch::systemTimeZoneChanged, this, [this] {
        QHTimeZoneWatch::resetSystemTimeZone();
        // Each minute is a moment of the new zone now.
        QHash<qint64, QDateTime> instants;
        for (Pending &entry : m_pending)
            entry.instant = instantOf(*entry.request.fire, &instants);
        if (m_loaded)
            arm();
    });
}

void QHUserNotificationCenter::followSleepAndWake()
{
    // logind sends this signal with true before sleep and false after waking. The slot is
    // connected by its text, so its name and bool parameter must stay in step with it.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void QHUserNotificationCenter::prepareForSleep(bool sleeping)
{
    // The timer's clock may stand still during sleep, so the wait is measured again on waking; a
    // request that came due meanwhile gets a wait of zero.
    if (!sleeping && m_loaded)
        arm();
}

void QHUserNotificationCenter::setNotificationCategories(const QList<QHNotificationCategory> &categories)
{
    m_categories = categories;
}

QDateTime QHUserNotificationCenter::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QDateTime QHUserNotificationCenter::instantOf(const QDateTime &localMinute)
{
    // Made afresh from the wall-clock fields, so that the zone in force now decides.
    return QDateTime(localMinute.date(), QTime(localMinute.time().hour(), localMinute.time().minute())).toUTC();
}

// The step may run before this returns. The test for an empty queue keeps a new step from
// overtaking older ones that are still being run.
void QHUserNotificationCenter::whenLoaded(std::function<void()> then)
{
    // In the order asked: what comes while the file is read or a long add is under way waits.
    if (m_loaded && !m_adding && m_waiting.isEmpty())
        then();
    else
        m_waiting.append(std::move(then));
}

void QHUserNotificationCenter::runWaiting()
{
    // The conditions are tested before each step, because a step can start a long add, which holds
    // back the rest until it ends. Each step leaves the queue before it runs, so a nested call
    // cannot run it twice.
    while (m_loaded && !m_adding && !m_waiting.isEmpty())
        m_waiting.takeFirst()();
}

void QHUserNotificationCenter::loaded(const QList<QHNotificationRequest> &requests)
{
    // Read once, so that all entries are judged against the same moment.
    const QDateTime moment = now();
    QList<QHNotificationRequest> missed;
    for (const QHNotificationRequest &request : requests) {
        // A later entry of one identifier takes the earlier one's place, as an add would.
        m_pending.remove(request.identifier);
        missed.removeIf([&](const QHNotificationRequest &p) { return p.identifier == request.identifier; });
        // A minute that is exactly now counts as missed. Missed requests are not delivered here.
        if (instantOf(*request.fire) <= moment)
            missed.append(request);
        else
            keep(request);
    }
    // Oldest first; the stable sort leaves requests of the same minute in the file's order.
    std::stable_sort(missed.begin(), missed.end(), [](const QHNotificationRequest &a, const QHNotificationRequest &b) {
        return instantOf(*a.fire) < instantOf(*b.fire);
    });
    // Must be set before the waiting steps run, since one of them may ask for the missed requests.
    // Nothing is saved here, so the file still lists them until they are taken or removed.
    m_missed = missed;
    m_loaded = true;
    arm();
    runWaiting();
}

QDateTime QHUserNotificationCenter::instantOf(const QDateTime &localMinute, QHash<qint64, QDateTime> *instants)
{
    if (!instants)
        return instantOf(localMinute);
    // Counts minutes, 1440 to a day, so 09:30 is the day's number times 1440 plus 570. Requests
    // that share a minute then share one zone conversion.
    const qint64 key
        = localMinute.date().toJulianDay() * 1440 + localMinute.time().hour() * 60 + localMinute.time().minute();
    auto found = instants->constFind(key);
    if (found == instants->cend())
        found = instants->insert(key, instantOf(localMinute));
    return *found;
}

// The request must have its minute set. An identifier already pending is replaced and gets a new
// order number, so it moves to the end. The timer and the file are left to the caller.
void QHUserNotificationCenter::keep(const QHNotificationRequest &request, QHash<qint64, QDateTime> *instants)
{
    m_pending.insert(request.identifier, { ++m_lastOrder, request, instantOf(*request.fire, instants) });
}

// Sorts by order number, since the map does not keep the order of adding. The file is written in
// this order, so loading it numbers the entries alike again.
QList<QHNotificationRequest> QHUserNotificationCenter::pendingInOrder() const
{
    QList<const Pending *> entries;
    entries.reserve(m_pending.size());
    for (const Pending &entry : m_pending)
        entries.append(&entry);
    std::sort(entries.begin(), entries.end(), [](const Pending *a, const Pending *b) { return a->order < b->order; });
    QList<QHNotificationRequest> list;
    list.reserve(entries.size());
    for (const Pending *entry : entries)
        list.append(entry->request);
    return list;
}

void QHUserNotificationCenter::add(
    const QHNotificationRequest &given, std::function<void(const std::optional<QString> &error)> done, quint32 replacing)
{
    QHNotificationRequest request = given;
    // Fixed before any waiting, so that the zone at the time of the call decides. A minute already
    // past is still accepted and comes due at once.
    if (request.fire)
        request.fire = localMinuteOf(*request.fire);
    whenLoaded([this, request, done = std::move(done), replacing]() mutable {
        if (request.identifier.isEmpty()) {
            if (done)
                done(QStringLiteral("The notification has no identifier."));
            return;
        }
        // Without a minute the request goes straight to the presenter and does not enter the
        // pending list or the file.
        if (!request.fire) {
            deliver(request, replacing, std::move(done));
            return;
        }
        keep(request);
        changed();
        // Success means that the request is pending, not that it is on disk; saved() tells of the
        // writing.
        if (done)
            QTimer::singleShot(0, this, [done] { done(std::nullopt); });
    });
}

void QHUserNotificationCenter::add(const QList<QHNotificationRequest> &requests,
    std::function<void(const QHNotificationRequest &request, const QString &error)> failed)
{
    QList<QHNotificationRequest> waiting;
    for (const QHNotificationRequest &request : requests) {
        // Only requests that can wait are added in bulk. Those without a minute or an identifier
        // take the single add, which shows them or reports the error through failed.
        if (request.fire && !request.identifier.isEmpty()) {
            waiting.append(request);
            continue;
        }
        add(request, [failed, request](const std::optional<QString> &error) {
            if (error && failed)
                failed(request, *error);
        });
    }
    if (waiting.isEmpty())
        return;
    whenLoaded([this, waiting] {
        // Holds back later steps until the last slice is in, so that a removal asked for after
        // this add also finds its late entries.
        m_adding = true;
        addInTurns(waiting, 0);
    });
}

void QHUserNotificationCenter::addInTurns(const QList<QHNotificationRequest> &requests, qsizetype from)
{
    // A slice per turn of the event loop, so that a long list never holds the main thread.
    constexpr qsizetype slice = 500;
    // One table for each slice, so that a zone change between two slices cannot leave stale
    // instants in it.
    QHash<qint64, QDateTime> instants;
    // With 1200 requests the slices are 0 to 499, 500 to 999 and 1000 to 1199.
    const qsizetype end = std::min(requests.size(), from + slice);
    for (qsizetype i = from; i < end; ++i) {
        QHNotificationRequest request = requests[i];
        request.fire = localMinuteOf(*request.fire);
        keep(request, &instants);
    }
    changed();
    if (end < requests.size()) {
        QTimer::singleShot(0, this, [this, requests, end] { addInTurns(requests, end); });
        return;
    }
    // Cleared first, because runWaiting() does nothing while an add is under way.
    m_adding = false;
    runWaiting();
}

void QHUserNotificationCenter::removePendingRequests(const QStringList &identifiers)
{
    if (identifiers.isEmpty())
        return;
    whenLoaded([this, identifiers] {
        qsizetype removed = 0;
        for (const QString &identifier : identifiers)
            removed += m_pending.remove(identifier) ? 1 : 0;
        // Missed requests are still in the file, so they have to go too, or they would turn up
        // again after a restart. Notifications already shown are not touched.
        if (m_missed && !m_missed->isEmpty()) {
            const QSet<QString> listed(identifiers.cbegin(), identifiers.cend());
            removed += m_missed->removeIf([&](const QHNotificationRequest &p) { return listed.contains(p.identifier); });
        }
        // Unknown identifiers alone cause no new write.
        if (removed > 0)
            changed();
    });
}

void QHUserNotificationCenter::getPendingRequests(std::function<void(const QList<QHNotificationRequest> &pending)> done)
{
    whenLoaded([this, done = std::move(done)] {
        // A later turn, as the desktop's answer would come.
        QTimer::singleShot(0, this, [pending = pendingInOrder(), done] { done(pending); });
    });
}

void QHUserNotificationCenter::takeMissedRequests(std::function<void(const QList<QHNotificationRequest> &missed)> done)
{
    whenLoaded([this, done = std::move(done)] {
        // Handed out once: a second call gets an empty list. The change makes the next write leave
        // them out; without it the next start would find them missed again.
        const QList<QHNotificationRequest> missed = m_missed.value_or(QList<QHNotificationRequest>());
        m_missed = QList<QHNotificationRequest>();
        if (!missed.isEmpty())
            changed();
        QTimer::singleShot(0, this, [missed, done] { done(missed); });
    });
}

// Granted means only that a notification service was found. It does not wait for the file to be
// read.
void QHUserNotificationCenter::requestAuthorization(std::function<void(bool granted)> done)
{
    if (!m_presenter) {
        if (done)
            QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    m_presenter->findService([done = std::move(done)](bool found) {
        if (!found) {
            std::fprintf(stdout, "[QHNotifications] No notification service\n");
            std::fflush(stdout);
        }
        if (done)
            done(found);
    });
}

std::optional<QHNotificationRequest> QHUserNotificationCenter::shownRequest(quint32 id) const
{
    // Newest first, as new entries are appended. None also for one that has dropped out of the
    // remembered list.
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (it->id == id)
            return it->request;
    }
    return std::nullopt;
}

// The newest match wins. 0 stands for none, as deliver() does not record a notification with that
// number.
quint32 QHUserNotificationCenter::shownID(const QString &userInfoKey, const QString &value) const
{
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (it->request.userInfo.value(userInfoKey).toString() == value)
            return it->id;
    }
    return 0;
}

// The instant of the earliest request, not the timer's next look: for one due in five hours it
// gives that moment, though the timer looks again after one.
std::optional<QDateTime> QHUserNotificationCenter::armedFor() const
{
    return m_timer.isActive() ? m_armedFor : std::nullopt;
}

void QHUserNotificationCenter::changed()
{
    // However many changes fall in one turn of the event loop, they lead to one settle, so adding
    // a slice of 500 arms and saves once.
    if (m_settling)
        return;
    m_settling = true;
    QTimer::singleShot(0, this, &QHUserNotificationCenter::settle);
}

void QHUserNotificationCenter::settle()
{
    // Cleared first, so that a change from here on schedules a settle of its own.
    m_settling = false;
    arm();
    save();
}

void QHUserNotificationCenter::save()
{
    if (m_folder.isEmpty())
        return;
    // One write runs at a time, so an older list cannot land on top of a newer one. Three changes
    // during a write lead to a single further write.
    m_dirty = true;
    if (m_writing)
        return;
    m_dirty = false;
    m_writing = true;
    // Written out on the pool: a long list takes a while to encode.
    qhOffMain(
        this,
        [folder = m_folder, pending = pendingInOrder(), missed = m_missed.value_or(QList<QHNotificationRequest>())] {
            // Runs on copies away from the main thread, so it must not touch the members. Missed
            // requests follow the pending ones with no mark; their past minutes sort them out
            // again on loading.
            QJsonArray array;
            for (const QHNotificationRequest &request : pending)
                array.append(toJson(request));
            for (const QHNotificationRequest &request : missed)
                array.append(toJson(request));
            return writeRequests(folder, QJsonDocument(array).toJson(QJsonDocument::Indented));
        },
        [this](bool written) {
            // A failed write is not repeated by itself, but the next change writes the whole list
            // again.
            if (!written) {
                std::fprintf(stdout, "[QHNotifications] Pending notifications not saved: %s\n",
                    qPrintable(QDir::toNativeSeparators(fileIn(m_folder))));
                std::fflush(stdout);
            }
            m_writing = false;
            // Changes made while this was written go out in one more write of the newest state.
            if (m_dirty)
                save();
            else
                emit saved();
        });
}

void QHUserNotificationCenter::arm()
{
    m_timer.stop();
    m_armedFor.reset();
    if (m_pending.isEmpty())
        return;
    QDateTime earliest;
    for (const Pending &entry : std::as_const(m_pending)) {
        if (!earliest.isValid() || entry.instant < earliest)
            earliest = entry.instant;
    }
    // An overdue request gives 0 and fires on the next turn. One due in five hours waits one hour,
    // finds nothing due and is armed again with four left. The cap also keeps the value within an
    // int, which 30 days in milliseconds would exceed.
    const qint64 wait = std::clamp<qint64>(now().msecsTo(earliest), 0, longestWaitMs);
    m_armedFor = earliest;
    m_timer.start(int(wait));
}

void QHUserNotificationCenter::fireDue()
{
    const QDateTime moment = now();
    QList<const Pending *> due;
    for (const Pending &entry : std::as_const(m_pending)) {
        if (entry.instant <= moment)
            due.append(&entry);
    }
    // After a long sleep several may be due: the one for 07:30 goes before the one for 08:00, and
    // equal instants go in the order of adding.
    std::sort(due.begin(), due.end(), [](const Pending *a, const Pending *b) {
        return a->instant != b->instant ? a->instant < b->instant : a->order < b->order;
    });
    // Copied first, because the pointers lead into the map and die with the removals. All are
    // removed before the first delivery, so a request that a delivered() handler adds under the
    // same identifier survives.
    QList<QHNotificationRequest> shown;
    for (const Pending *entry : due)
        shown.append(entry->request);
    for (const QHNotificationRequest &request : shown)
        m_pending.remove(request.identifier);
    for (const QHNotificationRequest &request : shown)
        deliver(request, 0, {});
    // An early look changed nothing, so there is nothing to save.
    if (shown.isEmpty())
        arm();
    else
        settle();
}

void QHUserNotificationCenter::deliver(
    const QHNotificationRequest &request, quint32 replacing, std::function<void(const std::optional<QString> &)> done)
{
    // Announced before the presenter is asked, so it does not tell whether anything appeared on
    // the desktop.
    emit delivered(request);
    if (!m_presenter) {
        if (done)
            QTimer::singleShot(0, this, [done] { done(QStringLiteral("Notifications cannot be shown.")); });
        return;
    }
    QList<QHNotificationAction> actions;
    // Should two categories share an identifier, the later one's actions are used; with no match
    // there are none.
    for (const QHNotificationCategory &category : std::as_const(m_categories)) {
        if (category.identifier == request.categoryIdentifier)
            actions = category.actions;
    }
    // The same identifier shown before is replaced, as a pending one would be.
    quint32 replaces = replacing;
    // A notification remembered under this identifier takes precedence over the number the caller
    // gave.
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it) {
        if (it->request.identifier == request.identifier) {
            replaces = it->id;
            break;
        }
    }
    // The answer may come after the center is gone, so it holds a guarded pointer. The caller's
    // done is called even then.
    m_presenter->present(request, actions, replaces,
        [self = QPointer<QHUserNotificationCenter>(this), request, done = std::move(done)](quint32 id) {
            if (self && id != 0) {
                // A replacement can come back with the number it replaced, so the old entry goes
                // first. Each number is then listed once, and the entry counts as the newest.
                self->m_shown.removeIf([id](const Shown &shown) { return shown.id == id; });
                self->m_shown.append({ id, request });
                while (self->m_shown.size() > shownKept)
                    self->m_shown.removeFirst();
            }
            // The number 0 means that the notification was not shown and is passed on as an error.
            if (done)
                done(id != 0 ? std::nullopt : std::optional<QString>(QStringLiteral("The notification was not shown.")));
        });
}
