// Answers to due-task notifications over a real (private) session bus with a stand-in for the
// desktop's notification service: "mark done" reaches the scheduler and withdraws the
// notification once; a click opens the note; answers from anyone but the service are ignored.

#include "QHEventWait.h"

#include "QHPlatform/QHDesktopNotifications.h"
#include "tests/support/QHFakeNotificationService.h"
#include "Quillhive/Launch/AppDelegate.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Shows a notification and waits for its id (0 when the service did not take it).
quint32 show(
    QHDesktopNotifications &notifications, const QList<std::pair<QString, QString>> &actions, const QVariantMap &info)
{
    std::optional<quint32> id;
    notifications.notify(
        QStringLiteral("Due"), QStringLiteral("Water the plants"), actions, info, [&](quint32 shown) { id = shown; });
    QHEventWait::until([&] { return id.has_value(); }, 10000);
    return id.value_or(0);
}

using FakeNotificationService = QHFakeNotificationService;

} // namespace

TEST(Notifications, MarkDoneAndClickFromTheServiceOnly)
{
    FakeNotificationService fake;
    if (!fake.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection clientBus = fake.connection(QStringLiteral("client"));
    QHDesktopNotifications notifications(clientBus);

    AppDelegate delegate;
    delegate.hooks = {};
    QList<QStringList> markDone;
    std::function<void()> markDoneFinished;
    delegate.hooks.performMarkDone = [&](const std::optional<QString> &note, const std::optional<QString> &task,
                                         const std::optional<QString> &collection, std::function<void()> done) {
        markDone.append({ note.value_or("-"), task.value_or("-"), collection.value_or("-") });
        markDoneFinished = std::move(done);
    };
    QList<QUuid> opened;
    delegate.hooks.openLinkedNote
        = [&](const QUuid &note, const std::optional<QUuid> &, const std::optional<QUuid> &) { opened.append(note); };
    notifications.setReceiver([&](const QHDesktopNotifications::Response &response, std::function<void()> completion) {
        delegate.handleNotificationResponse(response, std::move(completion));
    });

    const QUuid note = QUuid::createUuid();
    const QVariantMap info { { "noteID", note.toString(QUuid::WithoutBraces) }, { "taskID", QStringLiteral("T-1") } };
    const uint due = show(notifications, { { AppDelegate::markDoneActionID(), QStringLiteral("Mark Done") } }, info);
    ASSERT_NE(due, 0u);

    // Mark done: the scheduler once with the texts; withdrawn once the scheduler is done.
    fake.invoke(due, AppDelegate::markDoneActionID());
    ASSERT_TRUE(QHEventWait::until([&] { return markDone.size() == 1; }, 5000));
    EXPECT_EQ(markDone.first(), QStringList({ note.toString(QUuid::WithoutBraces), QStringLiteral("T-1"), "-" }));
    QHEventWait::wait(100);
    EXPECT_TRUE(fake.closed.isEmpty()) << "withdrawn before the scheduler was done";
    markDoneFinished();
    markDoneFinished();
    ASSERT_TRUE(QHEventWait::until([&] { return !fake.closed.isEmpty(); }, 5000));
    QHEventWait::wait(100);
    EXPECT_EQ(fake.closed, QList<uint>({ due }));
    EXPECT_TRUE(opened.isEmpty()) << "mark done opened a window";

    // A click: forged by another connection it is ignored, from the service it opens the note.
    const uint clicked = show(notifications, {}, info);
    ASSERT_NE(clicked, 0u);
    QDBusConnection stranger = fake.connection(QStringLiteral("stranger"));
    fake.forge(stranger, clientBus.baseService(), clicked, QHDesktopNotifications::defaultAction());
    fake.invoke(4242, QHDesktopNotifications::defaultAction());
    QHEventWait::wait(300);
    EXPECT_TRUE(opened.isEmpty()) << "an answer from another connection or about another notification was taken";
    fake.invoke(clicked, QHDesktopNotifications::defaultAction());
    ASSERT_TRUE(QHEventWait::until([&] { return opened.size() == 1; }, 5000));
    EXPECT_EQ(opened.first(), note);
    EXPECT_EQ(markDone.size(), 1);
}

// Without a note id that reads as a UUID the click opens nothing, and still completes.
TEST(Notifications, ClickWithoutANoteOpensNothing)
{
    AppDelegate delegate;
    delegate.hooks = {};
    int opened = 0;
    delegate.hooks.openLinkedNote
        = [&](const QUuid &, const std::optional<QUuid> &, const std::optional<QUuid> &) { ++opened; };
    for (const QVariantMap &info :
        { QVariantMap {}, QVariantMap { { "noteID", "not-a-uuid" } }, QVariantMap { { "noteID", 7 } } }) {
        int completed = 0;
        delegate.handleNotificationResponse({ 1, QHDesktopNotifications::defaultAction(), info }, [&] { ++completed; });
        EXPECT_EQ(completed, 1);
    }
    int completed = 0;
    delegate.handleNotificationResponse({ 1, AppDelegate::markDoneActionID(), {} }, [&] { ++completed; });
    EXPECT_EQ(completed, 1) << "mark done without a scheduler never completed";
    QHEventWait::wait(50);
    EXPECT_EQ(opened, 0);
}
