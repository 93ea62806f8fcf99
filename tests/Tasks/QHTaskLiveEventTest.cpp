/*
 * Checks how a task's raw line becomes a small state value, and how that value travels in a
 * notification. Priority texts are first mapped to 0 to 3; then whole lines are parsed into
 * status, due date, priority and scheduled date, with dates compared as the UTC instant of local
 * midnight. The parsing tests set the time zone before they build expected dates, because both
 * sides depend on the zone in force. The last test posts a change through the default notification
 * centre and compares what an observer gets back.
 */
#include "QHCore/Tasks/QHTaskLiveEvent.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "tests/support/QHTestDates.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Reads the system zone at each call, so a scoped zone must be in place before an expected value
// is built.
std::optional<QDateTime> localStart(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::systemTimeZone()).toUTC();
}

} // namespace

TEST(TaskPriority, ReadsNumbersAndWords)
{
    // Numbers are clamped to 0 to 3, so 7 gives 3 and -1 gives 0. A space on either side, a
    // decimal, a lone sign or a digit outside ASCII gives 0. The largest signed 64-bit number
    // still clamps to 3, but a larger one gives 0, not 3.
    const std::pair<const char *, int> cases[] = { { "HIGH", 3 }, { "high", 3 }, { "Medium", 2 }, { "low", 1 },
        { "2", 2 }, { "7", 3 }, { "-1", 0 }, { "+1", 1 }, { "0", 0 }, { "urgent", 0 }, { "none", 0 }, { "", 0 },
        { "+", 0 }, { " 2", 0 }, { "2 ", 0 }, { "1.5", 0 }, { "٣", 0 }, { "9223372036854775807", 3 },
        { "-9223372036854775808", 0 }, { "12345678901234567890", 0 }, { "99999999999999999999", 0 } };
    for (const auto &[text, priority] : cases)
        EXPECT_EQ(QHTaskPriority::rawValue(QString::fromUtf8(text)), priority) << text;
}

TEST(TaskDiscreteState, ReadsStatusDatesAndPriorityFromTheRawLine)
{
    struct Case {
        const char *line;
        std::optional<QHTaskDiscreteState> state;
    };
    // Has to stand before the table, whose localStart calls take the zone that is current while
    // the rows are built.
    QHScopedTimeZone zone(qhFarWestZone);
    // Braces hold status, due date, priority and scheduled date. A due key is read after a bracket
    // or a hash but not after a letter, while a scheduled key after a bracket is not read. The
    // first of two equal keys counts. No state at all means the line is no task: "- [ ]" needs the
    // space after it.
    const Case cases[] = {
        { "\t\t- [x] Pay rent due:2024-05-01 priority:high", QHTaskDiscreteState { 2, localStart(2024, 5, 1), 3, {} } },
        { "- [ ] ", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "- [/] Started", QHTaskDiscreteState { 1, {}, 0, {} } },
        { "- [-] Dropped", QHTaskDiscreteState { 3, {}, 0, {} } },
        { "* [ ] Star", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "* [/] Star", QHTaskDiscreteState { 1, {}, 0, {} } },
        { "* [x] Star", QHTaskDiscreteState { 2, {}, 0, {} } },
        { "* [-] Star", QHTaskDiscreteState { 3, {}, 0, {} } },
        { "- [ ] a scheduled:2024-05-03 priority:2", QHTaskDiscreteState { 0, {}, 2, localStart(2024, 5, 3) } },
        { "- [ ] a xdue:2024-05-01", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "- [ ] a (due:2024-05-01)", QHTaskDiscreteState { 0, localStart(2024, 5, 1), 0, {} } },
        { "- [ ] a #due:2024-05-01", QHTaskDiscreteState { 0, localStart(2024, 5, 1), 0, {} } },
        { "- [ ] a (scheduled:2024-05-01)", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "- [ ] a due:2024-13-45", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "- [ ] a due:2024-05-01 due:2024-06-01", QHTaskDiscreteState { 0, localStart(2024, 5, 1), 0, {} } },
        { "- [ ] a priority: high", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "- [ ] a priority:7 priority:1", QHTaskDiscreteState { 0, {}, 3, {} } },
        { "- [ ] a Priority:high", QHTaskDiscreteState { 0, {}, 0, {} } },
        { "  - [ ] indented with spaces", std::nullopt },
        { "- [X] upper-case", std::nullopt },
        { "-\t[ ] tab after dash", std::nullopt },
        { "+ [ ] plus bullet", std::nullopt },
        { "1. [ ] numbered", std::nullopt },
        { "- [ ]", std::nullopt },
        { "- [?] unknown", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(QHTaskDiscreteState::parse(QString::fromUtf8(c.line)), c.state);
    }
}

TEST(TaskDiscreteState, DaysAreReadInTheCurrentZone)
{
    // A parse that took midnight in UTC would miss the expected instant in both zones.
    for (const char *name : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone zone(name);
        const auto state = QHTaskDiscreteState::parse(QStringLiteral("- [ ] a due:2024-03-10"));
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->dueDate, QDateTime(QDate(2024, 3, 10), QTime(0, 0), QTimeZone(name)).toUTC()) << name;
    }
}

TEST(TaskDiscreteState, EqualityLooksAtAllFourFields)
{
    const QHTaskDiscreteState plain { 0, {}, 1, {} };
    EXPECT_EQ(plain, (QHTaskDiscreteState { 0, {}, 1, {} }));
    EXPECT_NE(plain, (QHTaskDiscreteState { 0, {}, 1, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC) }));
    EXPECT_NE(plain, (QHTaskDiscreteState { 1, {}, 1, {} }));
    EXPECT_NE(plain, (QHTaskDiscreteState { 0, {}, 2, {} }));
}

TEST(TaskLiveChange, PostReachesObserversSynchronouslyWithTheWholeChange)
{
    QObject context;
    std::optional<QHNotification> heard;
    QHNotificationCenter::defaultCenter().addObserver(qhTaskLiveChanged, &context,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &n) { heard = n; });

    QHTaskLiveChange change;
    change.taskID = QUuid::createUuid();
    change.noteID = QUuid::createUuid();
    change.state = QHTaskDiscreteState { 2, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC), 3, {} };
    change.text = QStringLiteral("Pay rent");
    change.comments = QStringList { QStringLiteral("> paid by card") };
    change.origin = QHTaskLiveChange::Origin::typing;
    change.post();

    // No event loop runs after post(), so a queued delivery would leave this empty.
    ASSERT_TRUE(heard.has_value());
    // The observer registered through the constant; the literal pins the text behind it.
    EXPECT_EQ(heard->name, QStringLiteral("com.quillhive.taskLiveChanged"));
    EXPECT_EQ(heard->object, nullptr);
    ASSERT_TRUE(heard->userInfo.value(QStringLiteral("change")).canConvert<QHTaskLiveChange>());
    const auto got = heard->userInfo.value(QStringLiteral("change")).value<QHTaskLiveChange>();
    EXPECT_EQ(got.taskID, change.taskID);
    EXPECT_EQ(got.noteID, change.noteID);
    EXPECT_EQ(got.state, change.state);
    EXPECT_EQ(got.text, change.text);
    EXPECT_EQ(got.comments, change.comments);
    EXPECT_EQ(got.origin, QHTaskLiveChange::Origin::typing);
}
