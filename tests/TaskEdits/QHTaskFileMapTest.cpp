// The note file map: what it reads of the front matter, how it finds a task, how removed and
// inserted lines keep the entries and folds on their text, and that it writes back every line it
// does not rewrite exactly as read, line ends included.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/TaskEdits/QHTaskFileMap.h"
#include "QHPlatform/QHUuidText.h"
#include "tests/support/QHTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QUuid first = QUuid::fromString(QStringLiteral("9B2C4A1E-0000-4000-8000-000000000001"));
const QUuid second = QUuid::fromString(QStringLiteral("9B2C4A1E-0000-4000-8000-000000000002"));

QString id(const QUuid &uuid)
{
    return QHUuidText::canonical(uuid);
}

QString hash(const QString &line)
{
    return QHFileFrontMatter::taskHash(line);
}

using Entry = QHTaskFileMap::Entry;

} // namespace

TEST(TaskFileMap, ReadsTheFrontMatterItKnows)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype bodyStart;
        QList<Entry> entries;
        QList<qint64> folded;
    };
    const QList<Case> cases = {
        { "an unclosed fence is body", "---\nqh-tasks: 0:" + id(first) + "\n- [ ] a\n", 0, {}, {} },
        { "two fences and nothing between", "---\n---\n- [ ] a\n", 2, {}, {} },
        { "pieces that are no entry are skipped",
            "---\nqh-tasks: 2:" + id(first) + ":ab12, x:" + id(first) + ",5:not-a-uuid , 3:" + id(second)
                + ":\nqh-folded: 2, 9,x\n---\nbody\n",
            4, { { 2, first, QStringLiteral("ab12") }, { 3, second, std::nullopt } }, { 2, 9 } },
        { "the body begins after the blank lines below the fence", "---\nid: x\n---\n\n \t\n# Title\n", 5, {}, {} },
        { "several qh-tasks lines add up, the last folds win",
            "---\nqh-folded: 1\nqh-tasks: 0:" + id(first) + "\nqh-tasks: 1:" + id(second) + "\nqh-folded: 4\n---\nx", 6,
            { { 0, first, std::nullopt }, { 1, second, std::nullopt } }, { 4 } },
        { "CR LF fences are fences and values carry no CR",
            "---\r\nqh-tasks: 0:" + id(first) + ":ab12\r\nqh-folded: 3\r\n---\r\n- [ ] a\r\n", 4,
            { { 0, first, QStringLiteral("ab12") } }, { 3 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHTaskFileMap map(c.text);
        EXPECT_EQ(map.bodyStart(), c.bodyStart);
        EXPECT_EQ(map.entries(), c.entries);
        EXPECT_EQ(map.foldedIndices(), c.folded);
        EXPECT_EQ(map.text(), c.text);
    }
    EXPECT_EQ(QHTaskFileMap("---\r\nid: " + id(first) + "\r\n---\r\n").noteID(), first);
}

TEST(TaskFileMap, FindsATaskByItsEntryItsHashOrItsFallbackLine)
{
    const QString task = QStringLiteral("- [ ] Call Ann");
    const QString tracked = "---\nqh-tasks: 4:" + id(first) + ':' + hash(task) + "\n---\n";
    const QString body = QStringLiteral("a\nb\nc\nd\n") + task + u'\n';
    EXPECT_EQ(QHTaskFileMap(tracked + body).taskLine(first, -1), 7);
    // Another program added lines above: the hash finds the task where it is now.
    EXPECT_EQ(QHTaskFileMap(tracked + "new\nnew\n" + body).taskLine(first, -1), 9);
    // Its words changed as well: a known id never falls back to a line.
    const QString changed = QStringLiteral("new\na\nb\nc\nd\n- [ ] Call Bob\n");
    EXPECT_EQ(QHTaskFileMap(tracked + changed).taskLine(first, 5), std::nullopt);
    // An entry without a hash is taken at its line while that is a task line.
    const QString unhashed = "---\nqh-tasks: 1:" + id(first) + "\n---\n";
    EXPECT_EQ(QHTaskFileMap(unhashed + "a\n- [x] b\n").taskLine(first, -1), 4);
    EXPECT_EQ(QHTaskFileMap(unhashed + "a\nb\n- [ ] c\n").taskLine(first, 2), std::nullopt);

    // Without an entry the fallback line counts only when it is a task line outside fenced code.
    const QString noEntries = QStringLiteral("---\nid: x\n---\nzero\n- [ ] one\n```\n- [ ] three\n```\n");
    const QHTaskFileMap map(noEntries);
    EXPECT_EQ(map.taskLine(first, 1), 4);
    EXPECT_EQ(map.taskLine(first, 3), std::nullopt);
    EXPECT_EQ(map.taskLine(first, 0), std::nullopt);
    EXPECT_EQ(map.taskLine(first, 99), std::nullopt);
    EXPECT_EQ(map.taskLine(first, -1), std::nullopt);
}

TEST(TaskFileMap, RemovedAndInsertedLinesKeepEntriesAndFoldsOnTheirText)
{
    const QString text = "---\nqh-tasks: 1:" + id(first) + ",7:" + id(second)
        + "\nqh-folded: 2,9\nqh-task-dates: 9B2C4A1E:2024-05-01\n---\n"
          "0\n- [ ] one\n2\n3\n4\n5\n6\n- [ ] seven\n8\n9\n";
    QHTaskFileMap map(text);
    const qsizetype body = map.bodyStart();
    EXPECT_EQ(map.removeLines(body + 3, body + 6), QList<QUuid>());
    EXPECT_EQ(map.foldedIndices(), (QList<qint64> { 2, 6 }));
    EXPECT_EQ(map.entries().value(1).index, 4);
    EXPECT_TRUE(map.taskLinesChanged());

    map.insertLine(body + 1, QStringLiteral("inserted"));
    EXPECT_EQ(map.entries().value(0).index, 2);
    EXPECT_EQ(map.foldedIndices(), (QList<qint64> { 3, 7 }));
    EXPECT_EQ(map.line(body + 2), QStringLiteral("- [ ] one"));

    // Ranges in the front matter or past the end change nothing.
    EXPECT_EQ(map.removeLines(0, 2), QList<QUuid>());
    EXPECT_EQ(map.removeLines(body, map.lineCount() + 1), QList<QUuid>());
    EXPECT_EQ(map.entries().size(), 2);

    EXPECT_EQ(map.removeLines(body + 2, body + 3), QList<QUuid> { first });
    EXPECT_EQ(map.removeLines(body + 4, body + 5), QList<QUuid> { second });
    map.rewriteFrontMatter();
    const QStringList lines = map.text().split(u'\n');
    // The last task gone, the line stays with its trailing space; the dates line keeps what it
    // had, as no entry is left to write a day for.
    EXPECT_EQ(lines[1], QStringLiteral("qh-tasks: "));
    EXPECT_EQ(lines[2], QStringLiteral("qh-folded: 2,5"));
    EXPECT_EQ(lines[3], QStringLiteral("qh-task-dates: 9B2C4A1E:2024-05-01"));
}

TEST(TaskFileMap, ANoteGainsAQhTasksLineOnlyWhenItHasAFrontMatter)
{
    const QString task = QStringLiteral("- [ ] Call Ann");
    const QDateTime today = QDateTime(QDate(2024, 5, 3), QTime(12, 0), Qt::UTC);
    const auto track = [&](const QString &text) {
        QHTaskFileMap map(text);
        map.appendEntry({ 0, first, hash(task) });
        if (map.taskDates().stampNew({ { 0, first, std::nullopt } }, today))
            map.markTaskDatesDirty();
        map.rewriteFrontMatter();
        return map.text();
    };
    EXPECT_EQ(track("---\r\ntitle: Plan\r\n---\r\n" + task + "\r\n"),
        "---\r\ntitle: Plan\r\nqh-tasks: 0:" + id(first) + ':' + hash(task)
            + "\r\nqh-task-dates: 9B2C4A1E:2024-05-03\r\n---\r\n" + task + "\r\n");
    EXPECT_EQ(track(task + u'\n'), task + u'\n');
    // A note with the tasks line gets the dates line right after it.
    EXPECT_EQ(track("---\nqh-tasks: \n---\n" + task),
        "---\nqh-tasks: 0:" + id(first) + ':' + hash(task) + "\nqh-task-dates: 9B2C4A1E:2024-05-03\n---\n" + task);
}

TEST(TaskFileMap, LinesAddedToACarriageReturnFileTakeItsLineEnds)
{
    QHTaskFileMap crlf(QStringLiteral("a\r\nb\r\nlast"));
    crlf.insertLine(1, QStringLiteral("new"));
    crlf.insertLine(crlf.lineCount(), QStringLiteral("end"));
    crlf.setLine(0, QStringLiteral("A"));
    EXPECT_EQ(crlf.text(), QStringLiteral("A\r\nnew\r\nb\r\nlast\r\nend"));

    QHTaskFileMap mixed(QStringLiteral("a\nb\r\nc\n"));
    mixed.insertLine(1, QStringLiteral("new"));
    EXPECT_EQ(mixed.text(), QStringLiteral("a\nnew\nb\r\nc\n"));
}

TEST(TaskFileMap, LinesRemovedFromTheEndLeaveTheTextEndingAsItDid)
{
    struct Case {
        const char *text;
        qsizetype from;
        qsizetype to;
        const char *expected;
    };
    for (const Case &c : { Case { "a\r\nb\r\nlast", 2, 3, "a\r\nb" }, Case { "a\nb\nlast", 2, 3, "a\nb" },
             Case { "a\r\nb\r\nlast\r\n", 2, 4, "a\r\nb" }, Case { "a\r\nb\r\nlast\r\n", 2, 3, "a\r\nb\r\n" } }) {
        SCOPED_TRACE(c.text);
        QHTaskFileMap map(QString::fromLatin1(c.text));
        map.removeLines(c.from, c.to);
        EXPECT_EQ(map.text(), QString::fromLatin1(c.expected));
    }
}

TEST(TaskFileMap, CommentLinesAreTheRunOfQuotesUnderATask)
{
    const QHTaskFileMap map(QStringLiteral("- [ ] a\n\t> one\n\t>\n  > two\n>three\n> four\n"));
    EXPECT_EQ(map.commentLines(0), (QList<qsizetype> { 1, 2, 3 }));
    EXPECT_EQ(map.commentLines(5), QList<qsizetype>());
}

TEST(TaskFileMap, EveryFixtureNoteComesBackByteForByte)
{
    for (const char *name : { "tracked.md", "plain.md", "foreign.md", "crlf.md", "outline.md" }) {
        SCOPED_TRACE(name);
        const QByteArray bytes = QHTest::readFile(QHTest::fixturePath(QStringLiteral("TaskEdits/") + name));
        ASSERT_FALSE(bytes.isEmpty());
        QHTaskFileMap map(QString::fromUtf8(bytes));
        map.rewriteFrontMatter();
        EXPECT_EQ(map.text().toUtf8(), bytes);
    }
}
