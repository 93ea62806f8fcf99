/*
 * Drives the presence cache by hand, with no threads, real timers or files. A question for an
 * unknown reference queues a resolution on the work queue, whose result comes back over the
 * delivery queue and reaches the change handler. Missing references are tried again through
 * delayed jobs, which a test runs one at a time while moving a clock. So a test asks, runs the
 * work, runs the deliveries and only then looks at answers, changes and the count of resolutions.
 */
#include "QHCore/Attachments/QHAttachmentPresence.h"

#include <QList>
#include <QMutex>

#include <gtest/gtest.h>

namespace {

using Presence = QHAttachmentPresence<int>;
using Answer = Presence::Answer;

// Queues whose jobs run only when the test says so, and a clock the test moves.
struct ManualQueues {
    struct Timed {
        double delay;
        std::function<void()> job;
    };
    QList<std::function<void()>> work;
    QList<Timed> timed;
    QList<std::function<void()>> delivered;
    double clock = 0;

    // The returned closures hold a pointer to this object, so it must outlive the presence object
    // that uses them and must not be moved or copied in between.
    QHWorkQueue workQueue()
    {
        return { [this](std::function<void()> job) { work.append(std::move(job)); },
            [this](double seconds, std::function<void()> job) {
                timed.append({ seconds, std::move(job) });
            } };
    }
    QHWorkQueue deliveryQueue()
    {
        // Deliveries are expected to be posted at once, so a delayed one fails the test.
        return { [this](std::function<void()> job) { delivered.append(std::move(job)); },
            [](double, std::function<void()>) { FAIL() << "nothing is delayed on the delivery queue"; } };
    }
    void runWork()
    {
        // The job is taken off the list before it runs, so work that it appends is picked up by
        // the same loop.
        while (!work.isEmpty())
            work.takeFirst()();
    }
    void runDelivered()
    {
        while (!delivered.isEmpty())
            delivered.takeFirst()();
    }
    // Moves the clock to the first delayed job and runs it with the work it queues.
    double tick()
    {
        // Returns -1 when no delayed job waits, which no real delay in these tests can equal.
        if (timed.isEmpty())
            return -1;
        // Takes the job that was scheduled first, not the one with the shortest delay. This
        // matches the clock as long as one timer is pending at a time.
        const Timed next = timed.takeFirst();
        // The clock moves before the job runs, so the job sees the time at which it would have
        // fired.
        clock += next.delay;
        next.job();
        runWork();
        return next.delay;
    }
};

// The presence object is declared last because its initialiser and callbacks use the members above
// it. They are built before it and destroyed after it, so the order must stay.
struct PresenceFixture : ::testing::Test {
    ManualQueues queues;
    QSet<QString> present { QStringLiteral("here.png") };
    int resolutions = 0;
    QList<QSet<QString>> changes;
    // Counts its calls, so a test can tell a stored answer from a fresh resolution. The context
    // goes into the path, as in /c1/here.png, which shows for which context an answer was made.
    Presence presence { [this](const QString &reference, const int &context) -> std::optional<QUrl> {
                           ++resolutions;
                           if (!present.contains(reference))
                               return std::nullopt;
                           return QUrl::fromLocalFile(QStringLiteral("/c%1/").arg(context) + reference);
                       },
        queues.deliveryQueue(), queues.workQueue(), { 2, 4, 8, 10 }, 300, [this] { return queues.clock; } };

    PresenceFixture()
    {
        presence.setChangeHandler([this](const QSet<QString> &changed) { changes.append(changed); });
    }
    void settle()
    {
        // Work must run first, since it is what posts the deliveries.
        queues.runWork();
        queues.runDelivered();
    }
};

} // namespace

TEST_F(PresenceFixture, FirstAnswerIsUnknownThenOneChangeCallCarriesTheBatch)
{
    EXPECT_EQ(presence.answer("here.png", 1), Answer::unknown());
    EXPECT_EQ(presence.answer("gone.png", 1), Answer::unknown());
    EXPECT_EQ(presence.answer("here.png", 1), Answer::unknown()) << "still pending";
    settle();
    EXPECT_EQ(resolutions, 2) << "a pending reference is not scheduled twice";
    // The two references come back in separate deliveries, so the handler runs twice and the first
    // call carries here.png alone.
    ASSERT_EQ(changes.size(), 2) << "one call per delivered batch";
    EXPECT_EQ(changes[0], QSet<QString>({ "here.png" }));
    EXPECT_EQ(presence.answer("here.png", 1), Answer::present(QUrl::fromLocalFile("/c1/here.png")));
    EXPECT_EQ(presence.answer("gone.png", 1), Answer::missing());
    EXPECT_TRUE(presence.isKnownMissing("gone.png"));
    EXPECT_FALSE(presence.isKnownMissing("here.png"));
    // A reference nobody has asked about is not reported as missing, because false here also
    // covers "not known yet".
    EXPECT_FALSE(presence.isKnownMissing("never.png"));

    // A recheck that finds nothing new stores the answers but calls nobody.
    changes.clear();
    presence.recheckAll();
    settle();
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(PresenceFixture, MissingReferencesAreRetriedAfterTwoFourEightAndThenEveryTenSeconds)
{
    presence.answer("late.png", 1);
    settle();
    QList<double> delays;
    for (int i = 0; i < 5; ++i) {
        delays.append(queues.tick());
        // Counts as a question about the reference, like answer(), and so keeps it under watch.
        presence.isKnownMissing("late.png");
        queues.runDelivered();
    }
    // The last interval repeats once the list is used up. The five ticks land at 2, 6, 14, 24 and
    // 34 on the clock, well inside the window of 300.
    EXPECT_EQ(delays, QList<double>({ 2, 4, 8, 10, 10 }));

    // The file arrives: the next tick finds it, tells the handler and stops retrying.
    present.insert("late.png");
    // Drops the call from the first settle, so that only the arrival of the file is compared
    // below.
    changes.clear();
    queues.tick();
    queues.runDelivered();
    EXPECT_EQ(changes, QList<QSet<QString>>({ { "late.png" } }));
    EXPECT_TRUE(queues.timed.isEmpty()) << "nothing is watched any more";
}

TEST_F(PresenceFixture, NobodyAskingForLongerThanTheWindowEndsTheRetriesButKeepsTheAnswer)
{
    presence.answer("gone.png", 1);
    settle();
    // The only question was asked at 0. The clock now stands at 301 and the tick adds 2, so the
    // job runs at 303, past the window of 300.
    queues.clock = 301;
    const int before = resolutions;
    queues.tick();
    EXPECT_EQ(resolutions, before) << "the reference left the watch";
    EXPECT_TRUE(queues.timed.isEmpty());
    EXPECT_TRUE(presence.isKnownMissing("gone.png")) << "and asking puts it back under watch";
    // The question on the line above has scheduled a new retry, although the stored answer was
    // still there to return.
    EXPECT_EQ(queues.timed.size(), 1);
}

TEST_F(PresenceFixture, AnotherContextDropsTheAnswersAndDeliveriesStartedForTheOldOne)
{
    presence.answer("here.png", 1);
    settle();
    // Leaves work for context 1 waiting, so that the change of context below happens with a
    // resolution on its way.
    presence.answer("gone.png", 1);
    // The work for context 1 is still queued when the context changes.
    EXPECT_EQ(presence.answer("here.png", 2), Answer::unknown());
    changes.clear();
    queues.runWork();
    queues.runDelivered();
    // Two jobs ran, for gone.png in context 1 and here.png in context 2, but only the second may
    // reach the handler.
    ASSERT_EQ(changes.size(), 1) << "the old context's delivery is dropped";
    EXPECT_EQ(changes[0], QSet<QString>({ "here.png" }));
    EXPECT_EQ(presence.answer("here.png", 2), Answer::present(QUrl::fromLocalFile("/c2/here.png")));
}

TEST_F(PresenceFixture, ForgottenReferencesAreResolvedAgain)
{
    presence.answer("here.png", 1);
    settle();
    presence.forget("here.png");
    EXPECT_EQ(presence.answer("here.png", 1), Answer::unknown());
    settle();
    // Once before forget() and once after it; a kept answer would leave the count at 1.
    EXPECT_EQ(resolutions, 2);
}

TEST(AttachmentPresence, RefusesAnEmptyScheduleAndUsesASingleIntervalForEveryRetry)
{
    ManualQueues queues;
    const auto make = [&](QList<double> intervals) {
        // The resolver finds nothing for any reference, so what is asked about stays under retry.
        // The clock is captured by reference, which is why the queues are declared before the
        // presence object.
        return std::make_unique<Presence>([](const QString &, const int &) { return std::nullopt; },
            queues.deliveryQueue(), queues.workQueue(), intervals, 300, [&] { return queues.clock; });
    };
    // There would be no interval to wait for, so the constructor throws instead of starting
    // without retries.
    EXPECT_THROW(make({}), std::invalid_argument);
    auto presence = make({ 5 });
    presence->answer("a.png", 0);
    queues.runWork();
    EXPECT_EQ(queues.tick(), 5);
    presence->isKnownMissing("a.png");
    EXPECT_EQ(queues.tick(), 5);
}
