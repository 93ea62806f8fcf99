// The due-task scheduler over a center that keeps its requests in memory, a clock of the test's
// own and real index stores: which tasks get a request, when and with what, what is removed, the
// snoozes and the answers to mark-done.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskNotifications/QHTaskNotificationScheduler.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Scheduler = QHTaskNotificationScheduler;
using Wait = QHFileAvailability::DownloadWait;

// Shows what it is given under ids of its own (or the one it replaces).
struct RecordingPresenter final : QHUserNotificationCenter::Presenter {
    struct Shown {
        quint32 id = 0;
        QHNotificationRequest request;
        QStringList actions;
        // The id of the notification whose place this one takes, or 0 when it is a new one.
        quint32 replaces = 0;
    };
    QList<Shown> shown;
    quint32 lastID = 0;

    // Records the request and reports its id from the event loop, after present() has returned.
    // Callers therefore have to let events run before the center knows the id. The lambda holds
    // copies because the locals are gone by then.
    void present(const QHNotificationRequest &request, const QList<QHNotificationAction> &actions, quint32 replaces,
        std::function<void(quint32)> done) override
    {
        QStringList names;
        for (const QHNotificationAction &action : actions)
            names.append(action.identifier);
        // A replacement keeps the id it replaces and does not advance lastID, so the ids of new
        // notifications stay consecutive.
        const quint32 id = replaces != 0 ? replaces : ++lastID;
        shown.append({ id, request, names, replaces });
        QTimer::singleShot(0, [done, id] { done(id); });
    }
    void findService(std::function<void(bool)> found) override { found(true); }
};

// Turns a wall-clock time of the current zone into UTC. Under the fixture's Berlin zone, 10:00 on
// 13 March becomes 09:00 UTC.
QDateTime local(QDate day, QTime time)
{
    return QDateTime(day, time).toUTC();
}

// Wednesday 13 March 2024.
const QDate today(2024, 3, 13);

// Ties a scheduler to a recording presenter and a clock the test moves by hand. The order of the
// members matters: center is given the presenter's address and scheduler is given center, so each
// is built after what it uses and destroyed before it.
struct QHTaskNotificationSchedulerTest : ::testing::Test {
    // Has to come before now, whose initial value is worked out through local() and so depends on
    // the zone in force.
    QHScopedTimeZone zone { "Europe/Berlin" };
    QDateTime now = local(today, QTime(10, 0));
    RecordingPresenter presenter;
    QHUserNotificationCenter center { QString(), &presenter };
    Scheduler scheduler { center };
    QUuid collection = QUuid::createUuid();
    QList<Scheduler::Store> stores;
    // Counts the calls of the stores function, which shows how many gatherings a test caused.
    int gathers = 0;

    // Both clocks read now at the moment they are asked, so assigning to it moves the time for the
    // center and the scheduler together. If one kept another clock, a request could be due for one
    // and still ahead for the other.
    void SetUp() override
    {
        center.setClock([this] { return now; });
        scheduler.setClock([this] { return now; });
        scheduler.setStores([this] {
            ++gathers;
            return stores;
        });
        stores = { { collection, QHModelContainer::storePath(collection) } };
        setSettings(true, 0);
    }
    // The settings live in the standard defaults, outside the fixture, so they are switched off
    // again for whatever test runs next.
    void TearDown() override { setSettings(false, 0); }

    // The timings are 0 for 9:00 on the due day, 1 for 14:00, 2 for 17:00 and 3 for 9:00 on the
    // day before.
    static void setSettings(bool enabled, qint64 timing)
    {
        QHUserDefaults::standard().setBool(QHNotificationSettingsKeys::enabled, enabled);
        QHUserDefaults::standard().setInteger(QHNotificationSettingsKeys::timing, timing);
    }

    // Saves the note through a context of its own. Callers use the returned object for its id, and
    // addTask() fetches the note again by that id.
    std::shared_ptr<QHNote> addNote(const QUuid &in, const QString &title, bool trashed = false,
        const std::optional<QString> &status = std::nullopt)
    {
        auto context = QHModelContainer::shared().newContext(in);
        auto note = QHNote::create(title);
        note->setIsTrashed(trashed);
        note->setStatus(status);
        context->insert(note);
        context->save();
        return note;
    }
    // Fetches the note in the same context that the task is inserted in, so that both ends of the
    // link belong to one context. The note has to be saved already, because value(0) gives a null
    // pointer when nothing is found.
    QUuid addTask(const QUuid &in, const QUuid &noteID, const QString &text, std::optional<QDate> due, int status = 0)
    {
        auto context = QHModelContainer::shared().newContext(in);
        QHFetchDescriptor<QHNote> byID;
        byID.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        auto note = context->fetch(byID).value(0);
        const QUuid id = QUuid::createUuid();
        auto task = QHTask::create(id, text, 0);
        task->setStatusRaw(status);
        // A due day is stored as local midnight. 14 March in Berlin is therefore 23:00 UTC on 13
        // March, and reading the day back in UTC would be one day off.
        if (due)
            task->setDateDue(local(*due, QTime(0, 0)));
        task->setNote(note);
        context->insert(task);
        context->save();
        return id;
    }
    QUuid addTask(const QString &text, std::optional<QDate> due, int status = 0)
    {
        return addTask(collection, addNote(collection, QStringLiteral("Plans"))->id(), text, due, status);
    }
    // Changes a saved task behind the scheduler's back, so nothing happens to its requests until
    // the next reconcile. Status 0 is open, 1 started, 2 done and 3 cancelled. An empty text
    // leaves the words as they are.
    void setStatus(const QUuid &in, const QUuid &taskID, int status, const QString &text = {})
    {
        auto context = QHModelContainer::shared().newContext(in);
        QHFetchDescriptor<QHTask> byID;
        byID.predicate = QHPredicate::equal(QStringLiteral("id"), taskID);
        auto task = context->fetch(byID).value(0);
        ASSERT_TRUE(task);
        task->setStatusRaw(status);
        if (!text.isEmpty())
            task->setText(text);
        context->save();
    }

    // Waits until the scheduler is idle, then runs events a little longer so that callbacks posted
    // to the event loop, such as the presenter's, have arrived too.
    void settle()
    {
        ASSERT_TRUE(QHEventWait::until([&] { return scheduler.isIdle(); }, 10000));
        QHEventWait::wait(20);
    }
    void reconcile()
    {
        scheduler.reconcile();
        settle();
    }
    // Asks the center and waits for its answer. The map is sorted by identifier, so keys() and
    // first() do not depend on the order in which the requests were added.
    QMap<QString, QHNotificationRequest> pending()
    {
        std::optional<QList<QHNotificationRequest>> list;
        center.getPendingRequests([&](const QList<QHNotificationRequest> &requests) { list = requests; });
        QHEventWait::until([&] { return list.has_value(); }, 5000);
        QMap<QString, QHNotificationRequest> byIdentifier;
        for (const QHNotificationRequest &request : list.value_or(QList<QHNotificationRequest>()))
            byIdentifier.insert(request.identifier, request);
        return byIdentifier;
    }
    // Spells out the identifier the scheduler gives a task's request. It depends on the task id
    // alone, which is why a later pass can replace or remove that request.
    static QString due(const QUuid &task) { return QStringLiteral("qh-task-due-") + QHUuidText::canonical(task); }
    static QString snooze(const QUuid &task) { return QStringLiteral("qh-task-snooze-") + QHUuidText::canonical(task); }
    // Puts a request straight into the center, as if an earlier pass or a snooze had left it
    // there. The fire time should be later than now for it to stay pending.
    void addPending(const QString &identifier, QDateTime fire, const QVariantMap &info = {})
    {
        QHNotificationRequest request;
        request.identifier = identifier;
        request.title = QStringLiteral("Old");
        request.userInfo = info;
        request.fire = fire;
        center.add(request);
    }
    // Shows a request at once, as the timer would; its id on the desktop.
    quint32 show(const QHNotificationRequest &request)
    {
        // This copy hides the fixture's clock of the same name inside the function.
        QHNotificationRequest now = request;
        // Without a fire time the center presents the request at once and does not keep it
        // waiting.
        now.fire.reset();
        // The count before the call is also the index of the entry about to be added.
        const qsizetype before = presenter.shown.size();
        center.add(now);
        QHEventWait::until([&] { return presenter.shown.size() > before; }, 5000);
        // Gives the presenter's callback time to hand the id to the center. handleAction() is
        // given nothing but that id to find the request by.
        QHEventWait::wait(20);
        return presenter.shown.value(before).id;
    }
};

} // namespace

TEST_F(QHTaskNotificationSchedulerTest, OffRemovesEveryTaskRequestAndSchedulesNothing)
{
    addTask(QStringLiteral("Water the plants"), today.addDays(1));
    addPending(due(QUuid::createUuid()), local(today.addDays(2), QTime(9, 0)));
    addPending(snooze(QUuid::createUuid()), local(today, QTime(11, 0)));
    // An identifier without the scheduler's prefixes belongs to someone else and has to survive
    // the clean-up.
    addPending(QStringLiteral("someone-else"), local(today, QTime(11, 0)));
    setSettings(false, 0);
    reconcile();
    EXPECT_EQ(pending().keys(), QStringList { QStringLiteral("someone-else") });
}

TEST_F(QHTaskNotificationSchedulerTest, TimingsDecideTheFireTimeAndTitle)
{
    struct Case {
        const char *name;
        QTime now;
        int dueInDays;
        qint64 timing;
        // No value means that no request may be pending for the case.
        std::optional<QDateTime> fire;
        const char *title;
    };
    // The fire time must lie after now: at exactly 17:00 the evening request is already too late.
    // The title follows the timing, so the day-before request says "Tomorrow". The times are built
    // inside the test because QDateTime takes the local zone, which the fixture sets.
    const Case cases[] = {
        { "morning, already past", QTime(10, 0), 0, 0, std::nullopt, "" },
        { "afternoon", QTime(10, 0), 0, 1, QDateTime(today, QTime(14, 0)), "Task Due Today" },
        { "evening at noon", QTime(12, 0), 0, 2, QDateTime(today, QTime(17, 0)), "Task Due Today" },
        { "evening exactly now", QTime(17, 0), 0, 2, std::nullopt, "" },
        { "day before, due tomorrow", QTime(8, 0), 1, 3, QDateTime(today, QTime(9, 0)), "Task Due Tomorrow" },
        { "day before, due today", QTime(8, 0), 0, 3, std::nullopt, "" },
        { "timing 7 reads as morning", QTime(10, 0), 1, 7, QDateTime(today.addDays(1), QTime(9, 0)), "Task Due Today" },
        { "timing -1 reads as morning", QTime(10, 0), 1, -1, QDateTime(today.addDays(1), QTime(9, 0)),
            "Task Due Today" },
        { "two years ahead", QTime(10, 0), 730, 0, QDateTime(today.addDays(730), QTime(9, 0)), "Task Due Today" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new collection for each case keeps the tasks of earlier cases out of the gathering.
        // Their requests go as well, since the reconcile no longer finds the tasks behind them.
        collection = QUuid::createUuid();
        stores = { { collection, QHModelContainer::storePath(collection) } };
        const QUuid task = addTask(QStringLiteral("Water the plants"), today.addDays(c.dueInDays));
        now = local(today, c.now);
        setSettings(true, c.timing);
        reconcile();
        const auto requests = pending();
        if (!c.fire) {
            EXPECT_TRUE(requests.isEmpty());
            continue;
        }
        ASSERT_EQ(requests.keys(), QStringList { due(task) });
        const QHNotificationRequest &request = requests.first();
        EXPECT_EQ(request.fire, c.fire);
        EXPECT_EQ(request.title, QString::fromUtf8(c.title));
    }
}

TEST_F(QHTaskNotificationSchedulerTest, ARequestCarriesTheNoteTheWordsAndTheAnswers)
{
    const auto note = addNote(collection, QStringLiteral("Garden"));
    // The tag loses its "#" and its slash becomes a space, the address is reduced to "link", and
    // the due token is left out of the body.
    const QUuid task = addTask(collection, note->id(), QStringLiteral("Water #garden/roses see https://x.org/a due:2024-03-14"),
        today.addDays(1));
    // The link shows its label, so the 17 characters of "[[Chores|Sweep]] " shrink to the 6 of
    // "Sweep ".
    const QString longText = QStringLiteral("[[Chores|Sweep]] ") + QString(200, u'a');
    const QUuid untitled = addTask(collection, addNote(collection, QString())->id(), longText, today.addDays(1));
    reconcile();
    const auto requests = pending();
    ASSERT_EQ(requests.size(), 2);
    const QHNotificationRequest request = requests.value(due(task));
    EXPECT_EQ(request.title, QStringLiteral("Task Due Today"));
    EXPECT_EQ(request.subtitle, QStringLiteral("Garden"));
    EXPECT_EQ(request.body, QStringLiteral("Water garden roses see link"));
    EXPECT_EQ(request.categoryIdentifier, QStringLiteral("qh-task-due"));
    EXPECT_EQ(request.threadIdentifier, QStringLiteral("qh-tasks"));
    EXPECT_TRUE(request.sound);
    // The ids travel as text, the form in which performMarkDone() takes them. The collection is
    // included so that the note can be looked for in the right store.
    EXPECT_EQ(request.userInfo,
        QVariantMap({ { "noteID", QHUuidText::canonical(note->id()) }, { "taskID", QHUuidText::canonical(task) },
            { "collectionID", QHUuidText::canonical(collection) } }));
    // The cut comes after the Markdown has become words.
    const QHNotificationRequest cut = requests.value(due(untitled));
    // A note without a title gives no subtitle.
    EXPECT_TRUE(cut.subtitle.isEmpty());
    // The body is 150 characters long, "Sweep " and 144 letters. Cutting the Markdown first would
    // leave 133 letters and a body of 139.
    EXPECT_EQ(cut.body, (QStringLiteral("Sweep ") + QString(200, u'a')).left(150));
    // The category's three answers, in order.
    ASSERT_EQ(center.notificationCategories().size(), 1);
    const QHNotificationCategory category = center.notificationCategories().first();
    EXPECT_EQ(category.identifier, QStringLiteral("qh-task-due"));
    QStringList titles;
    for (const QHNotificationAction &action : category.actions)
        titles.append(action.identifier + u'=' + action.title);
    EXPECT_EQ(titles,
        QStringList({ "qh-action-mark-done=Mark Done", "qh-action-snooze-1h=Snooze 1 Hour",
            "qh-action-snooze-tomorrow=Snooze Until Tomorrow (9 AM)" }));
}

TEST_F(QHTaskNotificationSchedulerTest, OnlyOpenTasksOfLiveNotesKeepTheirRequests)
{
    const QUuid open = addTask(QStringLiteral("Open"), today.addDays(1));
    // A started task is still open and keeps its reminder.
    const QUuid started = addTask(QStringLiteral("Started"), today.addDays(1), 1);
    const QUuid done = addTask(QStringLiteral("Done"), today.addDays(1));
    const QUuid cancelled = addTask(QStringLiteral("Cancelled"), today.addDays(1));
    const QUuid trashed
        = addTask(collection, addNote(collection, QStringLiteral("T"), true)->id(), QStringLiteral("In trash"), today.addDays(1));
    const QUuid archived = addTask(collection,
        addNote(collection, QStringLiteral("A"), false, QStringLiteral("archived"))->id(), QStringLiteral("Archived"),
        today.addDays(1));
    addTask(QStringLiteral("No due day"), std::nullopt);
    // Earlier requests of the tasks that no longer qualify.
    for (const QUuid &id : { done, cancelled, trashed, archived })
        addPending(due(id), local(today.addDays(1), QTime(9, 0)));
    // The requests are already in place when the tasks are closed, so the reconcile has to remove
    // them and not merely refrain from adding them.
    setStatus(collection, done, 2);
    setStatus(collection, cancelled, 3);
    reconcile();
    const auto requests = pending();
    // Compared as sets, because the ids are random and the sorted order of the keys differs from
    // run to run.
    EXPECT_EQ(QSet<QString>(requests.keyBegin(), requests.keyEnd()), QSet<QString>({ due(open), due(started) }));
}

TEST_F(QHTaskNotificationSchedulerTest, AChangedTaskKeepsItsIdentifierWithTheNewWords)
{
    const QUuid task = addTask(QStringLiteral("Old words"), today.addDays(1));
    reconcile();
    setStatus(collection, task, 0, QStringLiteral("New words"));
    reconcile();
    const auto requests = pending();
    // A single key shows that the second pass replaced the request. An identifier that depended on
    // the words would have left the old one beside it.
    ASSERT_EQ(requests.keys(), QStringList { due(task) });
    EXPECT_EQ(requests.first().body, QStringLiteral("New words"));
}

TEST_F(QHTaskNotificationSchedulerTest, SnoozesStayWhileTheirTaskIsOpenAndDue)
{
    const QUuid open = addTask(QStringLiteral("Open"), today);
    const QUuid finished = addTask(QStringLiteral("Finished"), today);
    addPending(snooze(open), local(today, QTime(11, 0)));
    addPending(snooze(finished), local(today, QTime(11, 0)));
    // Both snoozes have the same fire time, so the status of the task is the one thing that can
    // tell them apart.
    setStatus(collection, finished, 2);
    reconcile();
    // The open task's own request has passed (9:00), its snooze has not.
    EXPECT_EQ(pending().keys(), QStringList { snooze(open) });
}

TEST_F(QHTaskNotificationSchedulerTest, NoTasksRemovesEveryRequestAndSnooze)
{
    addPending(due(QUuid::createUuid()), local(today.addDays(1), QTime(9, 0)));
    addPending(snooze(QUuid::createUuid()), local(today, QTime(11, 0)));
    // Nothing has been saved to the collection, and that has to count as having no tasks, not as a
    // reason to leave the old requests alone.
    reconcile();
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(QHTaskNotificationSchedulerTest, EveryRegisteredCollectionWithAStoreIsGathered)
{
    // With an empty function the scheduler takes its stores from the registered collections, so
    // this test does not use the fixture's list.
    scheduler.setStores({});
    QHCollectionStore &registry = QHCollectionStore::shared();
    QList<QUuid> ids;
    for (const char *name : { "one", "two", "three" }) {
        const QString folder = QHTest::homeDir() + QStringLiteral("/collections/") + QString::fromLatin1(name);
        QDir().mkpath(folder);
        ids.append(registry.registerCollection(QString::fromLatin1(name), std::nullopt, folder, false,
                               QHCollectionMode::quillhive, std::nullopt, false, false)
                .id);
    }
    const QUuid first = addTask(ids[0], addNote(ids[0], QStringLiteral("N1"))->id(), QStringLiteral("A"), today.addDays(1));
    const QUuid third = addTask(ids[2], addNote(ids[2], QStringLiteral("N3"))->id(), QStringLiteral("C"), today.addDays(1));
    // The second collection is registered but nothing was saved to it. Its missing store must not
    // keep the other two from being gathered.
    ASSERT_FALSE(QFile::exists(QHModelContainer::storePath(ids[1])));
    reconcile();
    const auto requests = pending();
    EXPECT_EQ(QSet<QString>(requests.keyBegin(), requests.keyEnd()), QSet<QString>({ due(first), due(third) }));
    EXPECT_EQ(requests.value(due(third)).userInfo.value("collectionID").toString(), QHUuidText::canonical(ids[2]));
    // The registry is shared, so the collections would otherwise still be registered in later
    // tests.
    for (const QUuid &id : ids)
        registry.remove(id);
}

// Calls while a gathering runs fold into one more, and what the last gathering found is applied.
TEST_F(QHTaskNotificationSchedulerTest, OverlappingReconcilesApplyTheNewestTasks)
{
    const QUuid task = addTask(QStringLiteral("Water the plants"), today.addDays(1));
    scheduler.reconcile();
    // The task is closed after the first reconcile has begun, so that gathering may still have
    // seen it open.
    setStatus(collection, task, 2);
    scheduler.reconcile();
    scheduler.reconcile();
    settle();
    // Three calls make two gatherings: the first call starts one, and the other two share the one
    // that follows it.
    EXPECT_EQ(gathers, 2);
    EXPECT_TRUE(pending().isEmpty()) << "an older gathering brought back the request of a task marked done";
}

TEST_F(QHTaskNotificationSchedulerTest, MissedRequestsAreShownOnceWhenTheirTaskIsStillOpen)
{
    QTemporaryDir folder;
    const QUuid open = addTask(QStringLiteral("Still open"), today);
    const QUuid finished = addTask(QStringLiteral("Finished meanwhile"), today);
    setStatus(collection, finished, 2);
    // What an earlier run left: two requests whose time passed while nothing ran, the later first.
    QJsonArray stored;
    // The fire times are local wall-clock times without a zone. The oldest one stands last, so the
    // order of the file cannot pass for the order of time.
    for (const auto &[id, fire] : { std::pair { finished, QStringLiteral("2024-03-13T08:30") },
             std::pair { open, QStringLiteral("2024-03-13T09:00") }, std::pair { open, QStringLiteral("2024-03-12T09:00") } }) {
        // The request dated 12 March is stored as a snooze and the two of 13 March as due
        // requests, which gives the open task one of each kind.
        stored.append(QJsonObject { { "identifier", (fire.endsWith("12T09:00") ? snooze(id) : due(id)) },
            { "title", "Task Due Today" }, { "subtitle", "Plans" }, { "body", "words" },
            { "userInfo", QJsonObject { { "taskID", QHUuidText::canonical(id) } } }, { "categoryIdentifier", "qh-task-due" },
            { "threadIdentifier", "qh-tasks" }, { "fire", fire } });
    }
    QFile file(folder.path() + QStringLiteral("/pending.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(stored).toJson());
    // Closing writes out what is buffered, which has to happen before the new center reads the
    // folder.
    file.close();

    // A presenter, a center and a scheduler of their own play the restarted program, so nothing
    // held by the fixture's objects can help them.
    RecordingPresenter shown;
    QHUserNotificationCenter restarted(folder.path(), &shown);
    restarted.setClock([this] { return now; });
    Scheduler afterStart(restarted);
    afterStart.setClock([this] { return now; });
    afterStart.setStores([this] { return stores; });
    afterStart.deliverMissedThenReconcile();
    // Being idle is not enough to go by, because the notifications have to reach the presenter as
    // well.
    ASSERT_TRUE(QHEventWait::until([&] { return afterStart.isIdle() && shown.shown.size() >= 2; }, 10000));
    // Leaves time for a third notification to turn up, so the exact count that follows means
    // something.
    QHEventWait::wait(50);
    ASSERT_EQ(shown.shown.size(), 2);
    EXPECT_EQ(shown.shown[0].request.identifier, snooze(open)) << "oldest first";
    EXPECT_EQ(shown.shown[1].request.identifier, due(open));
    // The file holds the category identifier and no actions, so the answers come from the category
    // that the new scheduler registered.
    EXPECT_EQ(shown.shown[1].actions,
        QStringList({ "qh-action-mark-done", "qh-action-snooze-1h", "qh-action-snooze-tomorrow" }));
    // Once: a second pass shows nothing more.
    afterStart.deliverMissedThenReconcile();
    ASSERT_TRUE(QHEventWait::until([&] { return afterStart.isIdle(); }, 10000));
    QHEventWait::wait(50);
    EXPECT_EQ(shown.shown.size(), 2);
}

TEST_F(QHTaskNotificationSchedulerTest, SnoozesRepeatTheShownNotificationLater)
{
    const QUuid task = addTask(QStringLiteral("Water the plants"), today.addDays(1));
    reconcile();
    const QHNotificationRequest delivered = pending().value(due(task));
    // The desktop id is what an answer from the user refers to, so it serves for the answers
    // below.
    const quint32 id = show(delivered);

    now = local(today, QTime(10, 15, 40));
    EXPECT_TRUE(scheduler.handleAction(Scheduler::snoozeHourActionID, id));
    QHEventWait::wait(20);
    QHNotificationRequest snoozed = pending().value(snooze(task));
    // One hour after 10:15:40 would be 11:15:40. The seconds are dropped and the snooze falls on
    // the full minute.
    EXPECT_EQ(snoozed.fire, QDateTime(today, QTime(11, 15)));
    EXPECT_EQ(snoozed.title, delivered.title);
    EXPECT_EQ(snoozed.subtitle, delivered.subtitle);
    EXPECT_EQ(snoozed.body, delivered.body);
    EXPECT_EQ(snoozed.userInfo, delivered.userInfo);
    EXPECT_EQ(snoozed.categoryIdentifier, QStringLiteral("qh-task-due"));

    // Again, until tomorrow from late evening: the one snooze moves to 9:00 of the next day.
    now = local(today, QTime(23, 30));
    EXPECT_TRUE(scheduler.handleAction(Scheduler::snoozeTomorrowActionID, id));
    QHEventWait::wait(20);
    const auto requests = pending();
    EXPECT_EQ(requests.value(snooze(task)).fire, QDateTime(today.addDays(1), QTime(9, 0)));
    // The task's own request and one snooze. The second snooze has the same identifier as the
    // first and took its place, so they do not pile up.
    EXPECT_EQ(requests.size(), 2);

    // Without a task id the delivered identifier names the snooze.
    QHNotificationRequest bare = delivered;
    bare.identifier = QStringLiteral("something");
    bare.userInfo.clear();
    EXPECT_TRUE(scheduler.handleAction(Scheduler::snoozeHourActionID, show(bare)));
    QHEventWait::wait(20);
    EXPECT_TRUE(pending().contains(QStringLiteral("qh-task-snooze-something")));

    // A click and mark done are not snoozes.
    EXPECT_FALSE(scheduler.handleAction(QStringLiteral("default"), id));
    // The false result tells the caller that the action was not handled here. Marking done goes
    // through performMarkDone().
    EXPECT_FALSE(scheduler.handleAction(Scheduler::markDoneActionID, id));
}

TEST_F(QHTaskNotificationSchedulerTest, MarkDoneWritesThroughTheNoteFileAndSaysWhyWhenItCannot)
{
    const QUuid task = addTask(QStringLiteral("Water the plants"), today);
    const QString noteID = QHUuidText::canonical(QUuid::createUuid());
    struct Call {
        QUuid note, task;
        std::optional<QUuid> collection;
    };
    QList<Call> calls;
    // The answer the next write will give. The lambda below reads both variables when its timer
    // fires, so they have to be set before markDone() is called.
    bool written = false;
    std::optional<Wait> wait;
    // Notes the call and answers from the event loop, so the scheduler has to cope with a result
    // that arrives after the function has returned.
    scheduler.setMarkDone([&](const QUuid &note, const QUuid &taskID, const std::optional<QUuid> &in,
                              Scheduler::MarkDoneResult done) {
        calls.append({ note, taskID, in });
        QTimer::singleShot(0, [done, &written, &wait] { done(written, wait); });
    });
    // Passes the ids on as text and waits until the scheduler reports that it has finished,
    // whatever the outcome.
    const auto markDone = [&](const std::optional<QString> &n, const std::optional<QString> &t,
                              const std::optional<QString> &c) {
        bool finished = false;
        scheduler.performMarkDone(n, t, c, [&] { finished = true; });
        EXPECT_TRUE(QHEventWait::until([&] { return finished; }, 5000));
        QHEventWait::wait(20);
    };

    // Ids that are no UUIDs: nothing is written or shown.
    for (const auto &[n, t] : { std::pair<std::optional<QString>, std::optional<QString>> { std::nullopt, QHUuidText::canonical(task) },
             { noteID, std::nullopt }, { noteID, QStringLiteral("T-1") }, { QStringLiteral("x"), QHUuidText::canonical(task) } })
        markDone(n, t, std::nullopt);
    // The ids are checked before anything is tried, so a missing or malformed note or task id ends
    // without a call and without a notice.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(presenter.shown.isEmpty());

    // Failures: "Couldn't Complete Task" with the reason, each in the place of the last.
    const std::pair<std::optional<Wait>, QString> failures[] = {
        { Wait::offline, "The note hasn't downloaded from the cloud, and it can't without a network connection. Mark "
                         "the task done once you're online." },
        { Wait::signedOut, QHNoteWriteReport::sentence(Wait::signedOut) },
        { std::nullopt, QStringLiteral("Open the note to mark it done \u2014 the task may have changed.") },
        { Wait::timedOut, "The note is still downloading from the cloud. Open it to mark the task done once it has "
                          "downloaded." },
    };
    for (const auto &[reason, body] : failures) {
        wait = reason;
        // Unlike the other two ids, a collection id that cannot be read does not stop the write.
        // It is passed on as no collection.
        markDone(noteID, QHUuidText::canonical(task), QStringLiteral("not-a-collection"));
        ASSERT_FALSE(presenter.shown.isEmpty());
        const RecordingPresenter::Shown &notice = presenter.shown.last();
        EXPECT_EQ(notice.request.title, QStringLiteral("Couldn't Complete Task"));
        EXPECT_EQ(notice.request.body, body);
        // The identifier is built from the task id, so a later failure of the same task can take
        // the place of the earlier notice.
        EXPECT_EQ(notice.request.identifier, QStringLiteral("qh-markdone-failed-") + QHUuidText::canonical(task));
        // Without a category the notice has no answers, and without user info it leads to no task.
        EXPECT_TRUE(notice.request.subtitle.isEmpty() && notice.request.userInfo.isEmpty()
            && notice.request.categoryIdentifier.isEmpty() && notice.request.threadIdentifier.isEmpty());
        EXPECT_TRUE(notice.actions.isEmpty());
    }
    EXPECT_EQ(presenter.shown.size(), 4);
    // A replacement keeps its id, so the fourth notice still names the id of the first.
    EXPECT_EQ(presenter.shown[3].replaces, presenter.shown[0].id) << "a second failure for the task replaces the first";
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].task, task);
    EXPECT_FALSE(calls[0].collection.has_value());

    // Success: the reconcile that follows drops the task's request and its snooze.
    addPending(due(task), local(today, QTime(17, 0)));
    addPending(snooze(task), local(today, QTime(11, 0)));
    // The function set above writes nothing, so the test makes the change to the store that a real
    // write would lead to.
    setStatus(collection, task, 2);
    written = true;
    markDone(noteID, QHUuidText::canonical(task), QHUuidText::canonical(collection));
    // The end of performMarkDone() does not have to be the end of the reconcile it sets off, so
    // the test waits for that too.
    settle();
    EXPECT_EQ(calls.last().collection, collection);
    EXPECT_TRUE(pending().isEmpty());
    // Still the four failures: success is silent.
    EXPECT_EQ(presenter.shown.size(), 4);
}
