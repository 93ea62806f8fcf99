// Status edits of the fixture notes against the expected files in tests/fixtures/TaskEdits/status:
// the checkbox, the done stamp, the next occurrence of a repeating task with its entry and created
// day, and every other line byte for byte, CR LF ends included.

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/TaskEdits/QHTaskFileMap.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHUuidText.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

using QHTaskEditsTest::fixture;

namespace {

QUuid task(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

// Closing a repeating task makes a random id for the next occurrence; the expected files name it
// NEW00000-0000-4000-8000-000000000000.
QString withNewIDsNamed(const QString &text, const QHTaskFileMap &before, const QHTaskFileMap &after)
{
    QSet<QUuid> known;
    for (const auto &entry : before.entries())
        known.insert(entry.id);
    QString named = text;
    for (const auto &entry : after.entries()) {
        if (known.contains(entry.id))
            continue;
        const QString canonical = QHUuidText::canonical(entry.id);
        named.replace(canonical, QStringLiteral("NEW00000-0000-4000-8000-000000000000"));
        named.replace(canonical.left(8), QStringLiteral("NEW00000"));
    }
    return named;
}

} // namespace

TEST(TaskStatusEdits, FixtureNotesBecomeTheExpectedFiles)
{
    struct Case {
        const char *note;
        const char *taskID;
        qint64 fallback;
        int status;
        // The expected file; none when the task is not found, "" when the line does not change.
        std::optional<const char *> expected;
    };
    const QList<Case> cases = {
        { "tracked.md", "1A000001-0000-4000-8000-000000000001", -1, 2, "tracked-done.md" },
        { "tracked.md", "1A000002-0000-4000-8000-000000000002", -1, 2, "" },
        { "tracked.md", "1A000002-0000-4000-8000-000000000002", -1, 0, "tracked-reopened.md" },
        { "tracked.md", "1A000002-0000-4000-8000-000000000002", -1, 3, "tracked-cancelled-done.md" },
        { "tracked.md", "1A000003-0000-4000-8000-000000000003", -1, 2, "tracked-repeat-closed.md" },
        { "tracked.md", "1A000005-0000-4000-8000-000000000005", -1, 2, "tracked-report-done.md" },
        { "tracked.md", "1A000006-0000-4000-8000-000000000006", -1, 1, "tracked-tildes-started.md" },
        { "tracked.md", "1A000005-0000-4000-8000-000000000005", -1, 4, "" },
        // Fenced code holds no task; an unknown id is found by its fallback line only.
        { "tracked.md", "FFFFFFFF-0000-4000-8000-000000000000", 9, 2, std::nullopt },
        { "tracked.md", "FFFFFFFF-0000-4000-8000-000000000000", 1, 1, "tracked-fallback-started.md" },
        { "plain.md", "FFFFFFFF-0000-4000-8000-000000000000", 1, 2, "plain-done.md" },
        { "plain.md", "FFFFFFFF-0000-4000-8000-000000000000", 2, 3, "plain-repeat-cancelled.md" },
        { "plain.md", "FFFFFFFF-0000-4000-8000-000000000000", 3, 2, std::nullopt },
        { "foreign.md", "FFFFFFFF-0000-4000-8000-000000000000", 1, 2, "foreign-repeat-closed.md" },
        { "crlf.md", "2B000001-0000-4000-8000-000000000001", -1, 2, "crlf-done.md" },
        { "crlf.md", "2B000002-0000-4000-8000-000000000002", -1, 2, "crlf-repeat-closed.md" },
    };
    const QDateTime now(QDate(2024, 5, 3), QTime(12, 0), Qt::UTC);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.note) + " " + c.taskID + " to " + std::to_string(c.status));
        const QByteArray input = fixture(QString::fromLatin1(c.note));
        ASSERT_FALSE(input.isEmpty());
        const QHTaskFileMap before(QString::fromUtf8(input));
        QHTaskFileMap map = before;
        const std::optional<qsizetype> line = map.taskLine(task(c.taskID), c.fallback);
        if (!c.expected) {
            EXPECT_EQ(line, std::nullopt);
            continue;
        }
        ASSERT_TRUE(line);
        const bool changed = map.setStatus(*line, c.status, now, QHCalendar::current());
        map.rewriteFrontMatter();
        const QString written = withNewIDsNamed(map.text(), before, map);
        if (QString::fromLatin1(*c.expected).isEmpty()) {
            EXPECT_FALSE(changed);
            EXPECT_EQ(written.toUtf8(), input);
            continue;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(written.toUtf8(), fixture(QStringLiteral("status/") + QString::fromLatin1(*c.expected)));
    }
}

TEST(TaskStatusEdits, ACheckboxOutsideTheFourIsLeftAsItIs)
{
    const QDateTime now(QDate(2024, 5, 3), QTime(12, 0), Qt::UTC);
    for (const char *line : { "- [X] Upper case", "- [?] Asked", "no box at all", "ends with [" }) {
        SCOPED_TRACE(line);
        QHTaskFileMap map(QString::fromLatin1(line));
        EXPECT_FALSE(map.setStatus(0, 2, now, QHCalendar::current()));
        EXPECT_EQ(map.text(), QString::fromLatin1(line));
    }
}
