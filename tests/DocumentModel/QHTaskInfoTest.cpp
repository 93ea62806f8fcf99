// The tasks of the open note as the panels show them, and their identities from save to save.

#include "QHDocumentModelTestSupport.h"

#include "QHPlatform/QHUuidText.h"
#include "tests/support/QHLogRecorder.h"

#include <gtest/gtest.h>

namespace {

using namespace QHDocumentModelTest;

// Checks what the core reports about the tasks of a note and how task ids come back after a save.
// Each test builds an Editor from plain text and asks its core for the tasks. The first two
// compare the reported text, dates, row index and range, with and without folds. The last two hand
// saved entries to restoreTaskIdentities and then read both the row ids and the log, since an
// entry that does not fit its saved index shows up there as a warning.
TEST(TaskInfo, DisplayTextAndMetadataWords)
{
    // The optionals keep two cases apart: std::nullopt means the word is not in the line, while an
    // empty string means it is there without a value, as in "priority:".
    struct Case {
        const char *line;
        const char *text;
        std::optional<QString> due;
        std::optional<QString> done;
        std::optional<QString> priority;
        std::optional<QString> scheduled;
        TaskStatus status;
    };
    // When a word is repeated the last one wins: the second line has due:2025-01-01 and
    // due:2025-01-04 and reports the latter, though both leave the text. Words are matched by
    // case, so "Due:soon" stays as ordinary text.
    const Case cases[] = {
        // The scheduled word stays in the text: one rule for every reader of task words.
        { "- [ ] buy milk due:2025-01-03 priority:1 scheduled:2025-01-02", "buy milk scheduled:2025-01-02",
            QStringLiteral("2025-01-03"), std::nullopt, QStringLiteral("1"), QStringLiteral("2025-01-02"),
            TaskStatus::notStarted },
        { "- [x] call  due:2025-01-01 Bob due:2025-01-04 done:2025-01-02", "call Bob", QStringLiteral("2025-01-04"),
            QStringLiteral("2025-01-02"), std::nullopt, std::nullopt, TaskStatus::done },
        { "\t\t- [/] deep priority:", "deep", std::nullopt, std::nullopt, QString(), std::nullopt,
            TaskStatus::inProgress },
        // The six characters of the marker are user-perceived: an accent on the blank goes with it.
        { "- [-] \u0301x Due:soon", "x Due:soon", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            TaskStatus::cancelled },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The plain second line must not be reported, which is why exactly one entry is expected
        // below.
        Editor editor(QString::fromUtf8(c.line) + QStringLiteral("\nafter\n"));
        const QList<TaskDisplayInfo> infos = editor.core().collectTaskInfo();
        ASSERT_EQ(infos.size(), 1);
        const TaskDisplayInfo &info = infos.first();
        EXPECT_EQ(info.text, QString::fromUtf8(c.text));
        EXPECT_EQ(info.dueDate, c.due);
        EXPECT_EQ(info.doneDate, c.done);
        EXPECT_EQ(info.priority, c.priority);
        EXPECT_EQ(info.scheduledDate, c.scheduled);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.paragraphIndex, 0);
        EXPECT_EQ(info.range, editor.rows().at(0).range);
        const std::optional<TaskDisplayInfo> one = editor.core().taskDisplayInfo(info.id);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->text, info.text);
    }
    // Removing "due:1" also closes the gap around it and trims the ends. The tab does not separate
    // words here, so "b\tdone:2" survives whole.
    EXPECT_EQ(
        QHDocumentCore::stripTaskMetadata(QStringLiteral("  a  due:1 b\tdone:2 ")), QStringLiteral("a b\tdone:2"));
    EXPECT_EQ(QHDocumentCore::parseTaskMetadata(QStringLiteral("a")), QHDocumentCore::TaskMetadataValues());
}

TEST(TaskInfo, FoldedTasksNameTheirVisibleParent)
{
    Editor editor(QStringLiteral("- [ ] first\n# Errands\n- [ ] a\n- [x] b\n\t- [ ] c\n# Done\n"));
    const QUuid hidden = editor.idOf(QStringLiteral("- [x] b"));
    // Id and range are taken before the fold, because afterwards the row is no longer among
    // rows(). The row starts at 30, after lines of 12, 10 and 8 characters.
    const QHRange hiddenRange = editor.rows().at(editor.indexOf(QStringLiteral("- [x] b"))).range;
    ASSERT_GT(editor.core().fold(1), 0);
    const QList<TaskDisplayInfo> infos = editor.core().collectTaskInfo();
    ASSERT_EQ(infos.size(), 4);
    EXPECT_EQ(infos.at(0).paragraphIndex, 0);
    // The three tasks under the heading all report row 1, the folded heading, including "c", which
    // is nested one level deeper.
    for (qsizetype i = 1; i < infos.size(); ++i)
        EXPECT_EQ(infos.at(i).paragraphIndex, 1);
    EXPECT_EQ(infos.at(2).id, hidden);
    // A hidden task keeps the range it had before the fold.
    EXPECT_EQ(infos.at(2).range, hiddenRange);
    EXPECT_EQ(infos.at(3).text, QStringLiteral("c"));
    // Only visible rows are looked up by id.
    EXPECT_EQ(editor.core().taskDisplayInfo(hidden), std::nullopt);
    // Row 1 is visible but is a heading, so an id lookup gives nothing for it either.
    EXPECT_EQ(editor.core().taskDisplayInfo(editor.rows().at(1).id), std::nullopt);
    EXPECT_TRUE(editor.core().taskDisplayInfo(editor.rows().at(0).id).has_value());
}

TEST(TaskInfo, RestoreTaskIdentitiesLogsEveryEntryThatMoved)
{
    Editor editor(QStringLiteral("- [ ] a\n- [ ] b\n"));
    const QUuid moved = QUuid::createUuid();
    const QUuid orphan = QUuid::createUuid();
    const QUuid legacy = QUuid::createUuid();
    // The hash is taken over the whole line, marker and line break included.
    const QString movedHash = QHFileFrontMatter::taskHash(QStringLiteral("- [ ] b\n"));
    const QString goneHash = QHFileFrontMatter::taskHash(QStringLiteral("- [ ] gone\n"));
    QHLogRecorder log({ QStringLiteral("com.quillhive.TaskIdentity") });
    // Three ways for an entry to miss its index: row 0 holds another task but the hash matches row
    // 1; the hash matches no row; there is no hash to search by and index 7 lies past the end of
    // this short note.
    editor.core().restoreTaskIdentities({
        { 0, moved, movedHash },
        { 5, orphan, goneHash },
        { 7, legacy, std::nullopt },
    });
    EXPECT_EQ(editor.rows().at(1).id, moved);
    EXPECT_EQ(log.messages(),
        (QStringList {
            QStringLiteral("task UUID %1 recovered: saved at index 0, found at index 1 via hash %2")
                .arg(QHUuidText::canonical(moved), movedHash),
            QStringLiteral("task UUID %1 ORPHANED: saved hash %2 not found in current document (saved index was 5)")
                .arg(QHUuidText::canonical(orphan), goneHash),
            QStringLiteral("task UUID %1 at saved index 7 has no destination: paragraph type does not match (legacy "
                           "entry, no hash for recovery)")
                .arg(QHUuidText::canonical(legacy)),
        }));
    for (const QHLogRecorder::Line &line : log.lines())
        EXPECT_EQ(line.type, QtWarningMsg);
}

TEST(TaskInfo, IdentitiesSurviveSaveAndLoadWithFoldsAndHoist)
{
    Editor editor(
        QStringLiteral("# A\n- [ ] a1\n\t- [ ] a2\n# B\n- [ ] b1\n## B2\n- [x] b2\n\t- [-] b3\n# C\n- [ ] c1\n"));
    const auto taskIDs = [](const QList<Paragraph> &rows) {
        QList<QUuid> ids;
        for (const Paragraph &row : rows) {
            if (row.type.isTaskState())
                ids.append(row.id);
        }
        return ids;
    };
    // Ids are read while nothing is folded or hoisted, as the order to compare with at the end.
    const QList<QUuid> before = taskIDs(editor.core().virtualFullParagraphs());
    ASSERT_EQ(before.size(), 6);
    ASSERT_GT(editor.core().fold(editor.indexOf(QStringLiteral("- [ ] a1"))), 0);
    // Indices are looked up again before each step, since the fold above has already taken a row
    // out of the visible list.
    ASSERT_TRUE(editor.core().hoist(editor.indexOf(QStringLiteral("# B"))));
    ASSERT_GT(editor.core().fold(editor.indexOf(QStringLiteral("- [x] b2"))), 0);

    const QHDocumentCore::SavableState saved = editor.core().savableState(std::nullopt);
    // Still six: a2 and b3 are hidden by folds, and a1, a2 and c1 lie outside the hoisted section.
    ASSERT_EQ(saved.taskEntries.size(), 6);
    QHLogRecorder log({ QStringLiteral("com.quillhive.TaskIdentity") });
    Editor reloaded(saved.body);
    reloaded.core().restoreTaskIdentities(saved.taskEntries);
    EXPECT_EQ(taskIDs(reloaded.rows().toList()), before);
    // An empty log shows that no entry had to be recovered by its hash; the saved indices fitted
    // the saved body directly.
    EXPECT_TRUE(log.messages().isEmpty());
}

} // namespace
