/*
 * Turns open tasks with a due date into notification requests and edits the center's pending list
 * until it matches them. A reconciliation passes through startReconcile, which gathers and words
 * the requests on the pool, then apply, plan (on the pool again), applyPlan and finishReconcile.
 * The flags and counters that steer this have no lock, as they belong to the scheduler's own
 * thread; pool code works on copies. m_generation marks a gathering as outdated once a removal or
 * a newer run has begun. The answers at the end feed back into the same path: a snooze becomes a
 * pending request under its own prefix, and a task marked done starts another reconciliation.
 */
#include "QHTaskNotificationScheduler.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/Tasks/QHSpokenTask.h"
#include "QHCore/Tasks/QHTaskNotificationReconciler.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <mutex>

namespace {

// Counted in graphemes, not bytes or UTF-16 units, so an emoji or accented letter at the cut is
// kept whole or left out whole.
constexpr qsizetype bodyLength = 150;

// Guards the slot below, which requests being worded on the pool read while another thread may set
// it. Whoever touches decoratorSlot() must hold it.
std::mutex decoratorLock;
QHTaskNotificationScheduler::ContentDecorator &decoratorSlot()
{
    static QHTaskNotificationScheduler::ContentDecorator decorator;
    return decorator;
}

void log(const QString &line)
{
    std::fprintf(stdout, "[QHNotifications] %s\n", qPrintable(line));
    // Flushed at once, since stdout is block buffered when it goes to a file or pipe and the line
    // would otherwise appear late.
    std::fflush(stdout);
}

// Gives the hour only. The day before shares 9 with the morning of the due day; requestFor is what
// moves the date back.
int fireHour(QHTaskNotificationTiming timing)
{
    switch (timing) {
    case QHTaskNotificationTiming::afternoonOf:
        return 14;
    case QHTaskNotificationTiming::eveningOf:
        return 17;
    case QHTaskNotificationTiming::morningOf:
    case QHTaskNotificationTiming::dayBefore:
        break;
    }
    return 9;
}

// The local wall-clock minute of the instant, seconds dropped.
QDateTime localMinute(const QDateTime &instant)
{
    // The result is a local time without an offset of its own. An instant at 10:20:45 local time
    // gives 10:20:00.
    const QDateTime wall = QHCalendar::current().wallClock(instant);
    return QDateTime(wall.date(), QTime(wall.time().hour(), wall.time().minute()));
}

// Forwards the task index's calls to the scheduler while it lives.
class Reconciler final : public QHTaskNotificationReconciler {
public:
    explicit Reconciler(QHTaskNotificationScheduler *scheduler)
        : m_scheduler(scheduler)
    {
    }
    void reconcile() override
    {
        // The pointer is only read here; the scheduler lives for the whole process once installed.
        if (QHTaskNotificationScheduler *scheduler = m_scheduler.data())
            scheduler->reconcile();
    }

private:
    // Becomes null when the scheduler is destroyed, so this object may stay registered after that
    // and its calls then do nothing.
    QPointer<QHTaskNotificationScheduler> m_scheduler;
};

} // namespace

void QHTaskNotificationScheduler::setContentDecorator(ContentDecorator decorator)
{
    std::lock_guard lock(decoratorLock);
    decoratorSlot() = std::move(decorator);
}

// Hands out a copy, so the caller runs the decorator after the lock is released. A decorator may
// thus take its time, or call setContentDecorator, without blocking on this lock.
QHTaskNotificationScheduler::ContentDecorator QHTaskNotificationScheduler::contentDecorator()
{
    std::lock_guard lock(decoratorLock);
    return decoratorSlot();
}

// Made with new and not deleted, so the destructor does not run at process exit. The thread of the
// first call becomes the object's thread, the one reconcile() sends its work to.
QHTaskNotificationScheduler &QHTaskNotificationScheduler::shared()
{
    static QHTaskNotificationScheduler *scheduler = new QHTaskNotificationScheduler(QHUserNotificationCenter::shared());
    return *scheduler;
}

QHTaskNotificationScheduler::QHTaskNotificationScheduler(QHUserNotificationCenter &center, QObject *parent)
    : QObject(parent)
    , m_center(center)
{
    // The task is marked done through the one edit path of note files, in any collection.
    m_markDone = [](const QUuid &noteID, const QUuid &taskID, const std::optional<QUuid> &collectionID,
                     MarkDoneResult done) {
        // The reason is fetched inside the callback and only on failure, because lastNotDownloaded
        // takes no task: it has to be read before another edit can replace it.
        QHTaskFileSurgeon::markDone(noteID, taskID, collectionID, [done](bool written) {
            done(written, written ? std::nullopt : QHTaskFileSurgeon::lastNotDownloaded());
        });
    };
}

QHTaskNotificationScheduler::~QHTaskNotificationScheduler()
{
    // Withdraws only its own registration: if another scheduler was installed later, that one
    // stays in place.
    if (&QHTaskNotificationScheduling::current() == this)
        QHTaskNotificationScheduling::install(nullptr);
}

void QHTaskNotificationScheduler::install()
{
    // This registration is given a bare pointer, which the destructor takes back. The reconciler's
    // holds a QPointer and needs no taking back.
    QHTaskNotificationScheduling::install(this);
    QHTaskNotificationReconciler::setRegistered(std::make_shared<Reconciler>(this));
}

void QHTaskNotificationScheduler::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void QHTaskNotificationScheduler::setStores(StoreList stores)
{
    m_stores = std::move(stores);
}

void QHTaskNotificationScheduler::setMarkDone(MarkDone markDone)
{
    m_markDone = std::move(markDone);
}

QDateTime QHTaskNotificationScheduler::now() const
{
    // Without a clock set, or with an empty one, the system time in UTC is used.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QList<QHTaskNotificationScheduler::Store> QHTaskNotificationScheduler::stores() const
{
    // An installed list replaces the default entirely, even when it answers with no stores.
    if (m_stores)
        return m_stores();
    QList<Store> list;
    const QList<QHCollectionRecord> collections = QHCollectionStore::shared().collections();
    for (const QHCollectionRecord &collection : collections)
        list.append({ collection.id, QHModelContainer::storePath(collection.id) });
    // With no collection registered there is still the default store, read under the active
    // collection's id.
    if (list.isEmpty()) {
        const QUuid active = QHCollectionStore::shared().activeCollectionID().value_or(QUuid::createUuid());
        list.append({ active, QHModelContainer::defaultStorePath() });
    }
    return list;
}

// ---- Gathering ----

QList<QHTaskNotificationScheduler::TaskInfo> QHTaskNotificationScheduler::dueTasks(const Store &store)
{
    // Uses a connection opened and closed within this call, so that it shares nothing with other
    // threads. That is also why it can be opened without SQLite's own mutex.
    QList<TaskInfo> tasks;
    // Opening a missing file read-only fails rather than creating it; the check keeps the log quiet.
    if (!QFileInfo(store.path).isFile())
        return tasks;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(store.path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
            nullptr)
        != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed all
        // the same; closing a null one does nothing.
        sqlite3_close(db);
        return tasks;
    }
    // Waits up to two seconds for a lock held by a writer before a step reports the store as busy.
    sqlite3_busy_timeout(db, 2000);
    // Every open task with a due date whose note is neither trashed nor archived.
    static const char *const query = "SELECT t.id, t.text, t.dateDue, n.title, n.id FROM tasks t "
                                     "JOIN notes n ON n.pk = t.note_pk "
                                     "WHERE t.dateDue IS NOT NULL AND t.statusRaw NOT IN (2, 3) "
                                     "AND n.isTrashed = 0 AND (n.status IS NULL OR n.status <> 'archived')";
    sqlite3_stmt *statement = nullptr;
    // If the query cannot be prepared, for example because a table is absent, the statement stays
    // null, finalizing it does nothing and the list comes back empty.
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
        // The text must be asked for before its length, since that call may convert the value and
        // the length counts the converted bytes. The view points into SQLite's memory and is gone
        // after the next step; a NULL column gives an empty view.
        const auto bytes = [statement](int column) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            return text ? QByteArrayView(text, sqlite3_column_bytes(statement, column)) : QByteArrayView();
        };
        // The store writes ids as 36 characters; anything else is no id.
        const auto uuid = [](QByteArrayView text) -> std::optional<QUuid> {
            if (text.size() != 36)
                return std::nullopt;
            const QUuid id = QUuid::fromString(QLatin1StringView(text.data(), text.size()));
            return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
        };
        // The tasks of one note come one after another: its id and title are read once.
        QByteArray lastNote;
        // lastNote is a copy because the view it is compared with dies with its row. The query
        // sets no order, and none is needed: if the notes came mixed, they would just be decoded
        // again. An empty note id leaves noteID unset and its rows are skipped.
        std::optional<QUuid> noteID;
        QString noteTitle;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            const QByteArrayView note = bytes(4);
            if (note != QByteArrayView(lastNote)) {
                lastNote = note.toByteArray();
                noteID = uuid(note);
                noteTitle = QString::fromUtf8(bytes(3));
            }
            const std::optional<QUuid> id = uuid(bytes(0));
            // A row with an unreadable id is passed over alone; the rest of the store still
            // counts.
            if (!id || !noteID)
                continue;
            // The due date is stored as milliseconds since the epoch, in UTC.
            tasks.append({ *id, QString::fromUtf8(bytes(1)),
                QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(statement, 2), Qt::UTC), noteTitle, *noteID,
                store.collectionID });
        }
        // A store that fails part way contributes nothing rather than part of its tasks.
        if (step != SQLITE_DONE)
            tasks.clear();
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return tasks;
}

QList<QHTaskNotificationScheduler::TaskInfo> QHTaskNotificationScheduler::dueTasks(const QList<Store> &stores)
{
    QList<TaskInfo> tasks;
    // A store that gives nothing does not stop the others. The order of the stores matters where
    // two hold the same task id, as the later request wins in startReconcile.
    for (const Store &store : stores)
        tasks.append(dueTasks(store));
    return tasks;
}

std::optional<QHNotificationRequest> QHTaskNotificationScheduler::request(
    const TaskInfo &task, QHTaskNotificationTiming timing, const QDateTime &now) const
{
    return requestFor(task, timing, now, identifierPrefix);
}

// Static, with the prefix passed in, so that the pool can run it without touching the scheduler. A
// task due on 10 March with the timing set to the day before gets 9 March at 9:00. If it is
// already 9:00 on that day there is no request, as the fire time must lie strictly after now.
std::optional<QHNotificationRequest> QHTaskNotificationScheduler::requestFor(
    const TaskInfo &task, QHTaskNotificationTiming timing, const QDateTime &now, const QString &identifierPrefix)
{
    if (!task.dueDate)
        return std::nullopt;
    const QHCalendar calendar = QHCalendar::current();
    // Only the calendar day of the due date counts; its time of day has no effect on when the
    // notification fires.
    QDate day = calendar.day(*task.dueDate);
    if (timing == QHTaskNotificationTiming::dayBefore)
        day = day.addDays(-1);
    const std::optional<QDateTime> fire = calendar.moment(day, QTime(fireHour(timing), 0));
    if (!fire || *fire <= now)
        return std::nullopt;
    // The day is already moved back here, so makeRequest must use it as it is.
    return makeRequest(task, timing, day, identifierPrefix);
}

QHNotificationRequest QHTaskNotificationScheduler::makeRequest(
    const TaskInfo &task, QHTaskNotificationTiming timing, QDate day, const QString &identifierPrefix)
{
    QHNotificationRequest request;
    // Built from the task id alone, so every gathering gives a task the same identifier. That is
    // how plan finds the pending request to compare with.
    request.identifier = identifierPrefix + QHUuidText::canonical(task.id);
    request.title = timing == QHTaskNotificationTiming::dayBefore ? QStringLiteral("Task Due Tomorrow")
                                                                  : QStringLiteral("Task Due Today");
    request.subtitle = task.noteTitle;
    request.body = QHUnicode::leftGraphemes(QHSpokenTask::words(task.text), bodyLength);
    request.sound = true;
    request.threadIdentifier = threadIdentifier;
    request.categoryIdentifier = taskCategoryIdentifier;
    request.userInfo = {
        { QStringLiteral("noteID"), QHUuidText::canonical(task.noteID) },
        { QStringLiteral("taskID"), QHUuidText::canonical(task.id) },
        { QStringLiteral("collectionID"), QHUuidText::canonical(task.collectionID) },
    };
    // The same day and hour that requestFor has tested against now, kept as local wall-clock time.
    request.fire = QDateTime(day, QTime(fireHour(timing), 0));
    // Runs last, so that it sees the finished content. During a reconciliation this is on a pool
    // thread, and its changes are part of what plan compares: a text that differed from call to
    // call would be scheduled anew each time.
    if (const ContentDecorator decorator = contentDecorator())
        decorator(request, task.id, task.noteID);
    return request;
}

// ---- Reconciling ----

void QHTaskNotificationScheduler::registerCategories()
{
    // The category id must equal the one makeRequest puts in its requests, as it ties these
    // buttons to them. handleAction answers the two snoozes and returns false for Mark Done.
    m_center.setNotificationCategories({ { taskCategoryIdentifier,
        { { markDoneActionID, QStringLiteral("Mark Done") }, { snoozeHourActionID, QStringLiteral("Snooze 1 Hour") },
            { snoozeTomorrowActionID, QStringLiteral("Snooze Until Tomorrow (9 AM)") } } } });
}

void QHTaskNotificationScheduler::requestAuthorization()
{
    registerCategories();
    m_center.requestAuthorization();
}

void QHTaskNotificationScheduler::reconcile()
{
    // Moves to the scheduler's thread, so that the flags below need no lock. The queued call is
    // dropped if the scheduler is destroyed first.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { reconcile(); }, Qt::QueuedConnection);
        return;
    }
    // However many calls arrive during a run, they leave one flag: ten of them cause one more run,
    // not ten.
    if (m_busy) {
        m_again = true;
        return;
    }
    startReconcile();
}

void QHTaskNotificationScheduler::deliverMissedThenReconcile()
{
    // Set without changing threads, so this must be called on the scheduler's thread. If a run is
    // under way, the flag waits for the one that follows.
    m_deliverMissed = true;
    reconcile();
}

// Entered only when no run is under way. With notifications turned off it leaves m_busy false, and
// removeAllTaskNotifications reports the end instead.
void QHTaskNotificationScheduler::startReconcile()
{
    registerCategories();
    m_again = false;
    QHUserDefaults &defaults = QHUserDefaults::standard();
    if (!defaults.boolForKey(QHNotificationSettingsKeys::enabled)) {
        m_deliverMissed = false;
        removeAllTaskNotifications();
        return;
    }
    const QHTaskNotificationTiming timing
        = QHTaskNotificationTimings::fromRawValue(defaults.integerForKey(QHNotificationSettingsKeys::timing))
              .value_or(QHTaskNotificationTiming::morningOf);
    // Taken and cleared in one step, so that later runs do not ask for the missed requests again.
    const bool missed = std::exchange(m_deliverMissed, false);
    m_busy = true;
    const quint64 generation = ++m_generation;
    // The requests are worded on the pool too: a long list of tasks takes a while to lex.
    qhOffMain(
        this,
        [stores = stores(), timing, moment = now(), prefix = identifierPrefix] {
            // The stores, the time and the prefix were evaluated for the captures before this left
            // the scheduler's thread; no member is read here.
            Gathered gathered;
            gathered.tasks = dueTasks(stores);
            for (const TaskInfo &task : std::as_const(gathered.tasks)) {
                // Noted whether or not a request follows. At noon a task of this morning has no
                // wanted request any more, but its snooze must stay and its missed notification
                // may still be shown.
                gathered.open.insert(QHUuidText::canonical(task.id));
                // A later task of the same identifier takes the earlier one's place.
                if (std::optional<QHNotificationRequest> made = requestFor(task, timing, moment, prefix))
                    gathered.wanted.insert(made->identifier, *made);
            }
            return gathered;
        },
        [this, generation, missed](const Gathered &gathered) { apply(generation, gathered, missed); });
}

void QHTaskNotificationScheduler::apply(quint64 generation, const Gathered &gathered, bool missed)
{
    // Only the newest gathering may decide: an older one would bring back what has changed since.
    if (generation != m_generation) {
        // An outdated result must still end the run: with m_busy left set, later calls would only
        // set m_again and nothing would start.
        finishReconcile();
        return;
    }
    // Holds a plain this, so it may be called only where the scheduler is known to live; the
    // callback for missed requests tests self before it does so.
    const auto compare = [this, generation, gathered] {
        m_center.getPendingRequests([self = QPointer<QHTaskNotificationScheduler>(this), generation, gathered](
                                        const QList<QHNotificationRequest> &pending) {
            if (!self)
                return;
            // Compared on the pool: a long list takes a while.
            qhOffMain(
                self.data(),
                [gathered, pending, due = self->identifierPrefix, snoozed = self->snoozePrefix] {
                    return plan(gathered, pending, due, snoozed);
                },
                [self, generation](const Plan &plan) {
                    // Turned off meanwhile: the removal of everything stands.
                    if (generation == self->m_generation)
                        self->applyPlan(plan);
                    // Runs for a discarded plan as well, to release m_busy.
                    self->finishReconcile();
                });
        });
    };
    if (!missed) {
        compare();
        return;
    }
    // Must come before the comparison. A request whose time has passed is no longer wanted, so
    // plan would list it for removal if it were still pending.
    m_center.takeMissedRequests(
        [self = QPointer<QHTaskNotificationScheduler>(this), open = gathered.open, compare](
            const QList<QHNotificationRequest> &due) {
            if (!self)
                return;
            self->showMissed(due, open);
            compare();
        });
}

void QHTaskNotificationScheduler::showMissed(const QList<QHNotificationRequest> &missed, const QSet<QString> &open)
{
    for (QHNotificationRequest request : missed) {
        const bool due = request.identifier.startsWith(identifierPrefix);
        const bool snoozed = request.identifier.startsWith(snoozePrefix);
        if (!due && !snoozed)
            continue;
        QString taskID = request.userInfo.value(QStringLiteral("taskID")).toString();
        // Falls back on the part of the identifier after the prefix, where makeRequest puts the
        // task id.
        if (taskID.isEmpty())
            taskID = request.identifier.mid((due ? identifierPrefix : snoozePrefix).size());
        const std::optional<QUuid> id = QHUuidText::parse(taskID);
        // Parsed and written again in canonical form, since the open set holds that form and a
        // plain string comparison would miss another spelling.
        if (!id || !open.contains(QHUuidText::canonical(*id)))
            continue;
        // Shown now, in the order they fell due.
        request.fire.reset();
        m_center.add(request);
    }
}

// Works on its arguments alone, which lets it run on the pool. With A and B pending and B (new
// title) and C wanted, A is unwanted, B is in both changed and again, and C is added. Requests
// with neither prefix are left alone.
QHTaskNotificationScheduler::Plan QHTaskNotificationScheduler::plan(const Gathered &gathered,
    const QList<QHNotificationRequest> &pending, const QString &identifierPrefix, const QString &snoozePrefix)
{
    Plan plan;
    const QHash<QString, QHNotificationRequest> &wanted = gathered.wanted;
    // Points into pending, which must stay unchanged until the comparison is over.
    QHash<QString, const QHNotificationRequest *> existing;
    for (const QHNotificationRequest &request : pending) {
        if (request.identifier.startsWith(identifierPrefix)) {
            existing.insert(request.identifier, &request);
            if (!wanted.contains(request.identifier))
                plan.unwanted.append(request.identifier);
        } else if (request.identifier.startsWith(snoozePrefix)) {
            // A snooze stays while its task is open, due and in a live note, its time passed or not.
            const std::optional<QUuid> id = QHUuidText::parse(request.identifier.mid(snoozePrefix.size()));
            if (!id || !gathered.open.contains(QHUuidText::canonical(*id)))
                plan.snoozesToDrop.append(request.identifier);
        }
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QHNotificationRequest *old = existing.value(it.key());
        if (!old) {
            plan.added.append(*it);
        } else if (!(*old == *it)) {
            // Added again, so that a changed text, title or time takes the old one's place; one
            // that is the same already stands as it would be added.
            plan.changed.append(it.key());
            plan.again.append(*it);
        }
    }
    return plan;
}

void QHTaskNotificationScheduler::applyPlan(const Plan &plan)
{
    m_center.removePendingRequests(plan.unwanted);
    // A failure is only logged. If the request is still absent from the pending list at the next
    // reconciliation, it is added again.
    m_center.add(plan.added, [](const QHNotificationRequest &, const QString &error) {
        log(QStringLiteral("Failed to schedule: ") + error);
    });
    // Must come before the adding below: both lists carry the same identifiers, and the other way
    // round the new requests would be the ones removed.
    m_center.removePendingRequests(plan.changed);
    m_center.add(plan.again, [](const QHNotificationRequest &, const QString &error) {
        log(QStringLiteral("Failed to reschedule: ") + error);
    });
    m_center.removePendingRequests(plan.snoozesToDrop);
}

void QHTaskNotificationScheduler::finishReconcile()
{
    // Cleared before a waiting run starts, because that run may find notifications turned off and
    // return without touching it. The signal is held back until no further run is waiting.
    m_busy = false;
    if (m_again) {
        startReconcile();
        return;
    }
    emit reconciled();
}

void QHTaskNotificationScheduler::removeAllTaskNotifications()
{
    // A gathering under way would bring its requests back.
    ++m_generation;
    // A count and not a flag, as several removals may await the center's answer at once; isIdle is
    // false until the last has come. Unlike reconcile, this does not change threads and must be
    // called on the scheduler's own.
    ++m_removals;
    m_center.getPendingRequests(
        [self = QPointer<QHTaskNotificationScheduler>(this)](const QList<QHNotificationRequest> &pending) {
            if (!self)
                return;
            QStringList identifiers;
            for (const QHNotificationRequest &request : pending) {
                if (request.identifier.startsWith(self->identifierPrefix)
                    || request.identifier.startsWith(self->snoozePrefix))
                    identifiers.append(request.identifier);
            }
            // Limited to the two prefixes, so that pending requests of other kinds survive.
            self->m_center.removePendingRequests(identifiers);
            --self->m_removals;
            emit self->reconciled();
        });
}

// ---- Answers ----

bool QHTaskNotificationScheduler::handleAction(const QString &actionIdentifier, quint32 shownID)
{
    const bool hour = actionIdentifier == snoozeHourActionID;
    if (!hour && actionIdentifier != snoozeTomorrowActionID)
        return false;
    const QDateTime moment = now();
    QDateTime fire;
    if (hour) {
        fire = localMinute(moment.addSecs(3600));
    } else {
        // Tomorrow is counted from the calendar day, not from the hours passed: a snooze at 0:30
        // on 5 May fires at 9:00 on 6 May, over 32 hours later.
        const QDate tomorrow = QHCalendar::current().day(moment).addDays(1);
        if (!tomorrow.isValid())
            return true;
        fire = QDateTime(tomorrow, QTime(9, 0));
    }
    // The snooze repeats what was shown, its answers included.
    std::optional<QHNotificationRequest> content = m_center.shownRequest(shownID);
    // With nothing known under that id there is no content to repeat. The answer is still true,
    // since the action was a snooze.
    if (!content)
        return true;
    const QString taskID = content->userInfo.value(QStringLiteral("taskID")).toString();
    // Named after the task, so that plan can read the id back from the identifier and drop the
    // snooze once the task is no longer open.
    content->identifier = snoozePrefix + (taskID.isEmpty() ? content->identifier : taskID);
    content->fire = fire;
    m_center.add(*content, [](const std::optional<QString> &error) {
        if (error)
            log(QStringLiteral("Failed to snooze: ") + *error);
    });
    return true;
}

QString QHTaskNotificationScheduler::markDoneFailureBody(const std::optional<QHFileAvailability::DownloadWait> &wait)
{
    using Wait = QHFileAvailability::DownloadWait;
    // No wait means that something other than a download stopped the edit.
    if (!wait)
        return QStringLiteral("Open the note to mark it done \u2014 the task may have changed.");
    switch (*wait) {
    case Wait::offline:
        return QStringLiteral("The note hasn't downloaded from the cloud, and it can't without a network connection. "
                              "Mark the task done once you're online.");
    case Wait::signedOut:
        return QHNoteWriteReport::sentence(Wait::signedOut);
    case Wait::here:
    case Wait::timedOut:
        break;
    }
    return QStringLiteral(
        "The note is still downloading from the cloud. Open it to mark the task done once it has downloaded.");
}

void QHTaskNotificationScheduler::performMarkDone(const std::optional<QString> &noteIDString,
    const std::optional<QString> &taskIDString, const std::optional<QString> &collectionIDString,
    std::function<void()> done)
{
    // Each way out of this method leads here, failures included, so a caller waiting on done is
    // not left hanging. The callback is copied because the edit may end after this method has
    // returned.
    const auto finish = [done] {
        if (done)
            done();
    };
    const std::optional<QUuid> noteID = noteIDString ? QHUuidText::parse(*noteIDString) : std::nullopt;
    const std::optional<QUuid> taskID = taskIDString ? QHUuidText::parse(*taskIDString) : std::nullopt;
    if (!noteID || !taskID || !m_markDone) {
        finish();
        return;
    }
    // Unlike the other two ids this one may be absent or unreadable; the edit then goes ahead
    // without a collection.
    const std::optional<QUuid> collectionID
        = collectionIDString ? QHUuidText::parse(*collectionIDString) : std::nullopt;
    m_markDone(*noteID, *taskID, collectionID,
        [self = QPointer<QHTaskNotificationScheduler>(this), taskID = *taskID, finish](
            bool written, std::optional<QHFileAvailability::DownloadWait> wait) {
            if (!self) {
                finish();
                return;
            }
            if (written) {
                // Takes the finished task's requests and snooze away. done does not wait for that
                // run.
                self->reconcile();
                finish();
                return;
            }
            QHNotificationRequest notice;
            // This prefix matches neither the due nor the snooze prefix, so reconciliations and
            // the removal of everything pass the notice by.
            notice.identifier = markDoneFailedPrefix + QHUuidText::canonical(taskID);
            notice.title = QStringLiteral("Couldn't Complete Task");
            notice.body = markDoneFailureBody(wait);
            notice.sound = true;
            // In the place of the task's notification that was answered.
            const quint32 shown = self->m_center.shownID(QStringLiteral("taskID"), QHUuidText::canonical(taskID));
            // done runs once the center has answered, whether or not the notice could be shown.
            self->m_center.add(notice, [finish](const std::optional<QString> &) { finish(); }, shown);
        });
}
