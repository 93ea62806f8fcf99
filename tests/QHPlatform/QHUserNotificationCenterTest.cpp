// The center of requests to come, on a temporary data folder: what a restart keeps, what it hands
// out as missed, the timer that follows the local clock; and its delivery over a private session
// bus to a stand-in for the desktop's notification service.

#include "QHPlatform/QHDesktopNotifications.h"
#include "QHPlatform/QHTimeZoneWatch.h"
#include "QHPlatform/QHUserNotificationCenter.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHFakeNotificationService.h"
#include "tests/support/QHTestDates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop: it records requests instead of showing them and numbers them 1, 2, 3
// in order. The center is handed a plain pointer to it, so the tests declare the presenter first
// and it is destroyed last.
struct CountingPresenter final : QHUserNotificationCenter::Presenter {
    QList<QHNotificationRequest> shown;
    void present(const QHNotificationRequest &request, const QList<QHNotificationAction> &, quint32,
        std::function<void(quint32)> done) override
    {
        shown.append(request);
        const quint32 id = quint32(shown.size());
        // The id is reported from a later turn of the event loop, so a test has to let the loop
        // run before it looks up a shown request. The lambda copies what it needs because
        // present() has returned by then.
        QTimer::singleShot(0, [done, id] { done(id); });
    }
    // Answers at once, and always that there is no service; the authorization test depends on
    // this.
    void findService(std::function<void(bool)> found) override { found(false); }
};

// Fills the texts, user info, category and thread, so that comparing a whole request after a
// restart covers them all. The user info is the same for each request; tests tell them apart by
// identifier.
QHNotificationRequest request(const QString &identifier, const QDateTime &fire)
{
    QHNotificationRequest made;
    made.identifier = identifier;
    made.title = QStringLiteral("Task Due Today");
    made.subtitle = QStringLiteral("Plans");
    made.body = QStringLiteral("Water the plants");
    made.userInfo = { { QStringLiteral("taskID"), QStringLiteral("T") } };
    made.categoryIdentifier = QStringLiteral("qh-task-due");
    made.threadIdentifier = QStringLiteral("qh-tasks");
    made.fire = fire;
    return made;
}

// Turns the callback into a return value by running the event loop until it has answered. After
// five seconds without an answer the result is an empty list.
QList<QHNotificationRequest> pendingOf(QHUserNotificationCenter &center)
{
    std::optional<QList<QHNotificationRequest>> list;
    center.getPendingRequests([&](const QList<QHNotificationRequest> &pending) { list = pending; });
    QHEventWait::until([&] { return list.has_value(); }, 5000);
    return list.value_or(QList<QHNotificationRequest>());
}

// Unlike the pending list, reading this one uses it up: requests handed out here are not handed
// out again, so a second call is itself a check.
QList<QHNotificationRequest> missedOf(QHUserNotificationCenter &center)
{
    std::optional<QList<QHNotificationRequest>> list;
    center.takeMissedRequests([&](const QList<QHNotificationRequest> &missed) { list = missed; });
    QHEventWait::until([&] { return list.has_value(); }, 5000);
    return list.value_or(QList<QHNotificationRequest>());
}

// Waits for the pending list to reach the file, which a test needs before it reads the file or
// starts another center on the folder. The ASSERT leaves only this helper, so the calling test
// goes on after a failure.
void waitSaved(QHUserNotificationCenter &center)
{
    // Lets the event loop run once before the first look, so that work still queued there can
    // start.
    QHEventWait::wait(20);
    ASSERT_TRUE(QHEventWait::until([&] { return center.isSaved(); }, 5000));
}

// On this date New York is already on summer time (UTC-4) while Berlin is still on winter time
// (UTC+1). The time zone test counts on both offsets, so another date may need other expected
// hours.
const QDate today(2024, 3, 13);

} // namespace

TEST(QHUserNotificationCenter, ARestartKeepsPendingRequestsAndHandsOutMissedOnesOnce)
{
    QHScopedTimeZone zone("Europe/Berlin");
    QTemporaryDir folder;
    // The clock lambdas hold this variable by reference, so assigning to it later moves the time
    // for the centers that follow.
    QDateTime now = QDateTime(today, QTime(8, 0)).toUTC();
    CountingPresenter presenter;
    {
        QHUserNotificationCenter center(folder.path(), &presenter);
        center.setClock([&] { return now; });
        center.add(request(QStringLiteral("early"), QDateTime(today, QTime(9, 0))));
        center.add(request(QStringLiteral("late"), QDateTime(today, QTime(17, 0))));
        center.add(request(QStringLiteral("replaced"), QDateTime(today, QTime(12, 0))));
        QHNotificationRequest again = request(QStringLiteral("replaced"), QDateTime(today, QTime(14, 0)));
        again.body = QStringLiteral("New words");
        // A request with a known identifier replaces the earlier one. Four identifiers are added
        // in five calls and one is removed, which leaves the three entries expected in the file.
        center.add(again);
        center.add(request(QStringLiteral("gone"), QDateTime(today, QTime(15, 0))));
        center.removePendingRequests({ QStringLiteral("gone") });
        waitSaved(center);
        EXPECT_TRUE(missedOf(center).isEmpty());
    }
    // The file is the decided format.
    QFile file(folder.path() + QStringLiteral("/pending.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray stored = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(stored.size(), 3);
    const QJsonObject first = stored.first().toObject();
    // The time is stored as local wall time to the minute, with no offset, so nine o'clock stays
    // nine o'clock wherever the file is read.
    EXPECT_EQ(first.value("fire").toString(), QStringLiteral("2024-03-13T09:00"));
    EXPECT_EQ(first.value("userInfo").toObject().value("taskID").toString(), QStringLiteral("T"));
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order of writing.
    EXPECT_EQ(QStringList(first.keys()),
        QStringList({ "body", "categoryIdentifier", "fire", "identifier", "subtitle", "threadIdentifier", "title",
            "userInfo" }));

    // Started again at noon: 9:00 passed while nothing ran, the rest still waits.
    now = QDateTime(today, QTime(12, 0)).toUTC();
    {
        QHUserNotificationCenter center(folder.path(), &presenter);
        // Set before anything is asked, since by the real date all three requests are long past
        // and would count as missed.
        center.setClock([&] { return now; });
        QStringList waiting;
        for (const QHNotificationRequest &p : pendingOf(center))
            waiting.append(p.identifier + u'@' + p.fire->toString(QStringLiteral("HH:mm")) + u'=' + p.body);
        // The list is not sorted by time, as 17:00 stands before 14:00. The new body shows that
        // the replacement was saved and not the first version.
        EXPECT_EQ(waiting, QStringList({ "late@17:00=Water the plants", "replaced@14:00=New words" }));
        const QList<QHNotificationRequest> missed = missedOf(center);
        ASSERT_EQ(missed.size(), 1);
        EXPECT_EQ(missed.first(), request(QStringLiteral("early"), QDateTime(today, QTime(9, 0))));
        EXPECT_TRUE(missedOf(center).isEmpty()) << "handed out twice";
        // The removal of the missed request has to be on disk before this center goes away, or the
        // next one would find it in the file again.
        waitSaved(center);
        EXPECT_TRUE(presenter.shown.isEmpty()) << "the timer showed a missed request by itself";
    }
    {
        QHUserNotificationCenter center(folder.path(), &presenter);
        center.setClock([&] { return now; });
        EXPECT_TRUE(missedOf(center).isEmpty()) << "a missed request taken once came back after a restart";
        // Taking the missed request left the two that still wait untouched.
        EXPECT_EQ(pendingOf(center).size(), 2);
    }
}

TEST(QHUserNotificationCenter, AnUnreadableFileLosesNothingElse)
{
    QTemporaryDir folder;
    QFile file(folder.path() + QStringLiteral("/pending.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first entry is usable: the second has no time and the third is no object. The far
    // year keeps the first one pending under the real clock, which this test does not replace.
    file.write("[{\"identifier\": \"ok\", \"fire\": \"2099-01-01T09:00\"}, {\"identifier\": \"no-fire\"}, 7]");
    file.close();
    CountingPresenter presenter;
    QHUserNotificationCenter center(folder.path(), &presenter);
    const QList<QHNotificationRequest> pending = pendingOf(center);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().identifier, QStringLiteral("ok"));

    QTemporaryDir other;
    QFile broken(other.path() + QStringLiteral("/pending.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not json");
    broken.close();
    QHUserNotificationCenter reading(other.path(), &presenter);
    // A file that does not parse counts as an empty list, and the callback still answers.
    EXPECT_TRUE(pendingOf(reading).isEmpty());
}

TEST(QHUserNotificationCenter, TheTimerShowsARequestAtItsLocalMinute)
{
    CountingPresenter presenter;
    QHUserNotificationCenter center(QString(), &presenter);
    // A clock 150 ms before a minute begins.
    const QDateTime minute = QDateTime(today, QTime(10, 15));
    // The distance between the real time and 150 ms before the minute. Added to the real time it
    // gives a clock that starts at 10:14:59.850 and keeps running, which the timer needs; a fixed
    // time would never reach the minute.
    const qint64 offset = QDateTime::currentDateTimeUtc().msecsTo(minute.toUTC()) - 150;
    center.setClock([offset] { return QDateTime::currentDateTimeUtc().addMSecs(offset); });
    center.add(request(QStringLiteral("soon"), minute));
    // Fifty of the 150 milliseconds pass, so a request shown by now came too early.
    QHEventWait::wait(50);
    EXPECT_TRUE(presenter.shown.isEmpty());
    ASSERT_TRUE(QHEventWait::until([&] { return presenter.shown.size() == 1; }, 3000));
    EXPECT_EQ(presenter.shown.first().identifier, QStringLiteral("soon"));
    // Gives the presenter's queued callback time to report the id, without which the lookups by id
    // below would find nothing.
    QHEventWait::wait(50);
    EXPECT_TRUE(pendingOf(center).isEmpty());
    // With nothing left to wait for, the timer is not armed at all.
    EXPECT_FALSE(center.armedFor().has_value());
    // The presenter's first id is 1. The empty request as a substitute makes a failed lookup show
    // up as a wrong identifier instead of an exception.
    EXPECT_EQ(center.shownRequest(1).value_or(QHNotificationRequest()).identifier, QStringLiteral("soon"));
    // The same record can be found the other way round, from a user info key and value to the id
    // on screen.
    EXPECT_EQ(center.shownID(QStringLiteral("taskID"), QStringLiteral("T")), 1u);
}

TEST(QHUserNotificationCenter, ATimeZoneChangeReArmsTheTimer)
{
    QTemporaryDir folder;
    QFile zoneFile(folder.path() + QStringLiteral("/localtime"));
    // The watch is given an existing file, but the test never changes it; the signal is emitted by
    // hand below.
    ASSERT_TRUE(zoneFile.open(QIODevice::WriteOnly));
    zoneFile.close();
    QHTimeZoneWatch watch(zoneFile.fileName());
    CountingPresenter presenter;
    QHUserNotificationCenter center(QString(), &presenter);
    center.followTimeZone(watch);
    // Six o'clock UTC lies before noon in both zones, so the request is still to come after the
    // change.
    const QDateTime now = QDateTime(today, QTime(6, 0), Qt::UTC);
    center.setClock([now] { return now; });
    {
        QHScopedTimeZone berlin("Europe/Berlin");
        // The time carries no fixed zone, so the same request means another moment once the local
        // zone changes.
        center.add(request(QStringLiteral("noon"), QDateTime(today, QTime(12, 0))));
        QHEventWait::wait(20);
        // Noon in Berlin is 11:00 UTC; after the move to New York the same noon is 16:00 UTC.
        EXPECT_EQ(center.armedFor(), QDateTime(today, QTime(11, 0), Qt::UTC));
        // Laid over the Berlin zone in the same scope, so it is undone first and the zones unwind
        // in the right order.
        QHScopedTimeZone newYork("America/New_York");
        emit watch.systemTimeZoneChanged();
        // No event loop runs in between, so the timer has to be set again within the signal
        // itself.
        EXPECT_EQ(center.armedFor(), QDateTime(today, QTime(16, 0), Qt::UTC)) << "the timer kept the old zone's noon";
    }
}

// Delivery to a stand-in notification service on a private bus.
TEST(QHUserNotificationCenter, DeliveryOverTheSessionBus)
{
    QHFakeNotificationService fake;
    if (!fake.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection bus = fake.connection(QStringLiteral("client"));
    QHDesktopNotifications notifications(bus);
    // The center gets only a raw pointer and the presenter is made from a reference to the
    // notifications, so the order of these declarations keeps each alive as long as it is used.
    const std::unique_ptr<QHUserNotificationCenter::Presenter> presenter
        = QHUserNotificationCenter::desktopPresenter(notifications);
    QHUserNotificationCenter center(QString(), presenter.get());
    // The actions are registered under the category name that the request carries; that name alone
    // links the two.
    center.setNotificationCategories({ { QStringLiteral("qh-task-due"),
        { { QStringLiteral("qh-action-mark-done"), QStringLiteral("Mark Done") },
            { QStringLiteral("qh-action-snooze-1h"), QStringLiteral("Snooze 1 Hour") } } } });
    QList<QHDesktopNotifications::Response> answers;
    notifications.setReceiver([&](const QHDesktopNotifications::Response &response, std::function<void()> completion) {
        answers.append(response);
        completion();
    });

    QHNotificationRequest due = request(QStringLiteral("qh-task-due-T"), QDateTime());
    // An invalid date would still be a value in the optional. Only an empty one means that the
    // request is delivered now and not held for later.
    due.fire.reset();
    due.body = QStringLiteral("Fix <a href=\"x\">this</a> & that");
    center.add(due);
    ASSERT_TRUE(QHEventWait::until([&] { return fake.notified.size() == 1; }, 5000));
    const QHFakeNotificationService::Notified shown = fake.notified.first();
    EXPECT_EQ(shown.appName, QStringLiteral("Quillhive"));
    // Zero tells the service that this is a new notification and replaces none.
    EXPECT_EQ(shown.replacesID, 0u);
    EXPECT_EQ(shown.summary, QStringLiteral("Task Due Today"));
    // No markup service: the text goes as it is, under the note's title.
    EXPECT_EQ(shown.body, QStringLiteral("Plans\nFix <a href=\"x\">this</a> & that"));
    // The protocol lists actions as pairs of key and label in one flat list. The key "default" is
    // the click on the notification itself and comes before the category's two actions.
    EXPECT_EQ(shown.actions,
        QStringList({ "default", "Open", "qh-action-mark-done", "Mark Done", "qh-action-snooze-1h", "Snooze 1 Hour" }));
    EXPECT_EQ(shown.hints.value("sound-name").toString(), QStringLiteral("message-new-instant"));
    EXPECT_EQ(shown.hints.value("desktop-entry").toString(), QStringLiteral("quillhive"));
    // Minus one leaves it to the service how long the notification stays.
    EXPECT_EQ(shown.timeout, -1);
    // The fake has seen the call, but its reply with the id still has to travel back before the
    // center can know the request by that id.
    QHEventWait::wait(50);
    EXPECT_EQ(center.shownRequest(shown.id).value_or(QHNotificationRequest()).identifier, due.identifier);

    // An answer forged by another connection is ignored; the service's is taken with the user info.
    QDBusConnection stranger = fake.connection(QStringLiteral("stranger"));
    fake.forge(stranger, bus.baseService(), shown.id, QStringLiteral("qh-action-mark-done"));
    // The absence of an answer cannot be waited for, so the test allows a fixed time in which a
    // wrongly accepted one would arrive.
    QHEventWait::wait(200);
    EXPECT_TRUE(answers.isEmpty());
    fake.invoke(shown.id, QStringLiteral("qh-action-snooze-1h"));
    ASSERT_TRUE(QHEventWait::until([&] { return answers.size() == 1; }, 5000));
    EXPECT_EQ(answers.first().actionIdentifier, QStringLiteral("qh-action-snooze-1h"));
    // The service's signal carries only the id and the action key, so the user info has to come
    // from what was kept for that id.
    EXPECT_EQ(answers.first().userInfo.value("taskID").toString(), QStringLiteral("T"));

    // A notice in the place of a shown one, no sound, no category: only the click.
    QHNotificationRequest notice;
    notice.identifier = QStringLiteral("qh-markdone-failed-T");
    notice.title = QStringLiteral("Couldn't Complete Task");
    notice.body = QStringLiteral("Open the note");
    notice.sound = false;
    center.add(notice, {}, shown.id);
    ASSERT_TRUE(QHEventWait::until([&] { return fake.notified.size() == 2; }, 5000));
    // The id given to add() reaches the service, which can then put the notice where the first one
    // stood.
    EXPECT_EQ(fake.notified[1].replacesID, shown.id);
    // Without a subtitle the body starts with its own text, not with an empty line.
    EXPECT_EQ(fake.notified[1].body, QStringLiteral("Open the note"));
    EXPECT_EQ(fake.notified[1].actions, QStringList({ "default", "Open" }));
    EXPECT_FALSE(fake.notified[1].hints.contains("sound-name"));

    // A service that reads markup gets the text escaped.
    QHFakeNotificationService markup;
    if (!markup.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    // Added before the client connects, so that it is already there when the client asks what the
    // service can do.
    markup.capabilities.append(QStringLiteral("body-markup"));
    QDBusConnection markupBus = markup.connection(QStringLiteral("client"));
    QHDesktopNotifications escaping(markupBus);
    const std::unique_ptr<QHUserNotificationCenter::Presenter> escapingPresenter
        = QHUserNotificationCenter::desktopPresenter(escaping);
    QHUserNotificationCenter escapingCenter(QString(), escapingPresenter.get());
    escapingCenter.add(due);
    ASSERT_TRUE(QHEventWait::until([&] { return markup.notified.size() == 1; }, 5000));
    // The markup characters and the ampersand become entities, while the quotes and the line break
    // stay as they are.
    EXPECT_EQ(markup.notified.first().body,
        QStringLiteral("Plans\nFix &lt;a href=\"x\"&gt;this&lt;/a&gt; &amp; that"));
}

TEST(QHUserNotificationCenter, NoServiceIsLogged)
{
    QHFakeNotificationService fake;
    if (!fake.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection bus = fake.connection(QStringLiteral("client"));
    QHDesktopNotifications notifications(bus);
    std::optional<bool> found;
    notifications.findService([&](bool answer) { found = answer; });
    ASSERT_TRUE(QHEventWait::until([&] { return found.has_value(); }, 5000));
    // The counterpart to the case below: with a service on the bus the same question is answered
    // with yes.
    EXPECT_TRUE(*found);

    CountingPresenter none;
    QHUserNotificationCenter center(QString(), &none);
    std::optional<bool> granted;
    ::testing::internal::CaptureStdout();
    center.requestAuthorization([&](bool answer) { granted = answer; });
    // The result is not asserted here, because leaving the test now would skip the call that ends
    // the capture of stdout.
    QHEventWait::until([&] { return granted.has_value(); }, 5000);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // An optional without a value does not equal false, so this also fails when no answer came in
    // time.
    EXPECT_EQ(granted, false);
    EXPECT_NE(out.find("[QHNotifications] No notification service"), std::string::npos);
}
