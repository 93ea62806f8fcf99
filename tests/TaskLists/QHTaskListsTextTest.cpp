// The words and metadata tokens of task texts and the place of a task in its note.

#include "QHCore/Properties/QHProjectTerms.h"
#include "tests/TaskLists/QHTaskListsTestItems.h"
#include "tests/support/QHTestDates.h"

#include <gtest/gtest.h>

using namespace QHTaskListsTest;

namespace {

// Terms source that answers load() with the snapshot it was built with, so a test can decide what
// project word the shared QHProjectTerms reports.
class FixedTerms : public QHProjectTermsSource {
public:
    explicit FixedTerms(QHProjectTermsSnapshot terms)
        : m_terms(std::move(terms))
    {
    }
    std::optional<QHProjectTermsSnapshot> load() override { return m_terms; }

private:
    QHProjectTermsSnapshot m_terms;
};

// The user's project word for the length of a test.
class ScopedProjectWord {
public:
    // Installs the word in the shared QHProjectTerms. The plural is the singular plus "s", so
    // "area" is paired with "areas".
    explicit ScopedProjectWord(const QString &singular)
    {
        QHProjectTerms::shared().setSource(
            std::make_shared<FixedTerms>(QHProjectTermsSnapshot(singular, singular + u's')));
    }
    // The terms are shared by the whole process, so the word has to be taken back or it would
    // reach later tests. The source is set to null, not to whatever was there before, so two of
    // these should not be nested.
    ~ScopedProjectWord() { QHProjectTerms::shared().setSource(nullptr); }
};

} // namespace

TEST(TaskListsText, WordsLeaveOutEveryTokenAndOnlyTokens)
{
    // A keyword counts where a word starts: the letters before "due" in "overdue:" keep it text,
    // while the hyphen in "x-due:soon" lets the token go and leaves "x-". Case does not matter,
    // and an unknown keyword such as "idea:" stays.
    const struct {
        const char *text;
        const char *wordsOnly;
    } cases[] = {
        { "Buy milk due:2025-03-01 priority:2", "Buy milk" },
        { "due:2025-03-01", "" },
        { "Call Ann DUE:today", "Call Ann" },
        { "Plan overdue:soon idea:x", "Plan overdue:soon idea:x" },
        { "Fix x-due:soon now", "Fix x- now" },
        { "Write report project:Work context:desk id:7", "Write report" },
        { "\t Trim me  ", "Trim me" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QHTaskLists::wordsOnly(QString::fromUtf8(c.text)), QString::fromUtf8(c.wordsOnly));
    }
    // Where wordsOnly() gives an empty string for a text made of tokens alone, words() gives the
    // text itself, so there is still something to show.
    EXPECT_EQ(QHTaskLists::words(QStringLiteral("due:2025-03-01")), QStringLiteral("due:2025-03-01"));
    // Tokens come back in text order and in their own case. "overdue:2" is passed over, and
    // "x-repeat:daily" yields the part after the hyphen.
    EXPECT_EQ(QHTaskLists::metadataTokens(QStringLiteral("A due:1 b Priority:3 overdue:2 x-repeat:daily")),
        QStringList({ "due:1", "Priority:3", "repeat:daily" }));
}

TEST(TaskListsText, NewWordsKeepTheOldTokensTheyDoNotName)
{
    // The new words name a priority, so the old priority:1 goes. They name no due day, so the old
    // one is carried over and put at the end.
    EXPECT_EQ(QHTaskLists::text(QStringLiteral("Pay rent due:2025-03-01 priority:1"),
                  QStringLiteral("Pay the rent priority:3")),
        QStringLiteral("Pay the rent priority:3 due:2025-03-01"));
    // A task is a single line, so both "\n" and "\r\n" become one space and the space at the end
    // is dropped before the old token is added.
    EXPECT_EQ(QHTaskLists::text(QStringLiteral("Old due:2025-03-01"), QStringLiteral("New\nwords\r\nhere ")),
        QStringLiteral("New words here due:2025-03-01"));
    // With no new words the old token stands alone, without a space in front.
    EXPECT_EQ(QHTaskLists::text(QStringLiteral("Old due:2025-03-01"), QString()), QStringLiteral("due:2025-03-01"));
}

TEST(TaskListsText, AChangedProjectWordIsAKeywordAtOnce)
{
    const QString text = QStringLiteral("Mow the lawn area:Home");
    EXPECT_EQ(QHTaskLists::wordsOnly(text), text);
    {
        ScopedProjectWord area(QStringLiteral("area"));
        // Splitting at the bars looks for "area" as a whole entry, so a longer keyword that merely
        // contains it would not pass.
        EXPECT_TRUE(QHTaskLists::metadataKeywordAlternation().split(u'|').contains(QStringLiteral("area")));
        EXPECT_EQ(QHTaskLists::wordsOnly(text), QStringLiteral("Mow the lawn"));
        EXPECT_EQ(QHTaskLists::text(text, QStringLiteral("Mow it")), QStringLiteral("Mow it area:Home"));
        // The new words bring their own area, so area:Home is not carried over beside area:Garden.
        EXPECT_EQ(QHTaskLists::text(text, QStringLiteral("Mow it area:Garden")), QStringLiteral("Mow it area:Garden"));
    }
    // The scope has ended, and the same text is plain words again. A keyword list kept from inside
    // the scope would fail here.
    EXPECT_EQ(QHTaskLists::wordsOnly(text), text);
}

TEST(TaskListsText, TheTasksLineIsFoundByPlaceThenTextThenWords)
{
    const QStringList lines { QStringLiteral("# Plan"), QStringLiteral("```"), QStringLiteral("- [ ] Buy milk"),
        QStringLiteral("```"), QStringLiteral("- [ ] Call Ann due:2025-03-02"), QStringLiteral("  - [x] Buy milk"),
        QStringLiteral("- [ ] Buy milk due:2025-03-04"), QStringLiteral("- [/] Buy milk") };
    QHTaskListItem item = task(QStringLiteral("Buy milk"));
    const struct {
        qint64 paragraphIndex;
        const char *text;
        std::optional<qsizetype> line;
    } cases[] = {
        // Its own line still holds it.
        { 7, "Buy milk", 7 },
        { 6, "Buy milk", 6 },
        // Stale: the first line with the text, never the one inside the fence.
        { 0, "Buy milk", 5 },
        { 40, "Buy milk", 5 },
        // Then the first line with the same words.
        { 0, "Call Ann due:2025-03-09", 4 },
        { 0, "Call Bob", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        item.paragraphIndex = c.paragraphIndex;
        item.text = QString::fromUtf8(c.text);
        EXPECT_EQ(QHTaskLists::lineIndex(item, lines), c.line);
    }
}

TEST(TaskListsText, ContextShowsTheLinesAroundTheTaskAndItsComments)
{
    QHTaskListItem item = task(QStringLiteral("Task"));
    const auto context = [&](const char *body, int before, int after) {
        const QString text = QString::fromUtf8(body);
        // The task's line number is the number of line breaks before it, so a body with a blank
        // line and a marker above the task gives 2. The body must contain "- [ ] Task".
        item.paragraphIndex = text.left(text.indexOf(QStringLiteral("- [ ] Task"))).count(u'\n');
        return QHTaskLists::context(item, text, before, after);
    };

    // The first line of a note: nothing before it, no heading.
    std::optional<QHTaskLists::Context> first = context("- [ ] Task\nnext", 2, 3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lines, QStringList({ "- [ ] Task", "next" }));
    EXPECT_EQ(first->taskLine, 0);
    EXPECT_FALSE(first->heading);

    // Comments are the task's own and never shown lines; the lines after start below them.
    std::optional<QHTaskLists::Context> commented = context("- [ ] Task\n  > first\n> second\nafter", 2, 3);
    ASSERT_TRUE(commented);
    EXPECT_EQ(commented->comments, QStringList({ "first", "second" }));
    EXPECT_EQ(commented->lines, QStringList({ "- [ ] Task", "after" }));

    // Blank lines at either end go; the no-index markers are passed over without using up a count.
    std::optional<QHTaskLists::Context> trimmed
        = context("\n<!--qh:noindex-->\n- [ ] Task\n  <!--/qh:noindex-->\n\nb\nc", 2, 2);
    ASSERT_TRUE(trimmed);
    // Of the two lines allowed after the task, the blank one and "b" use up the count, so "c" is
    // left out. The closing marker between them costs nothing.
    EXPECT_EQ(trimmed->lines, QStringList({ "- [ ] Task", "", "b" }));
    EXPECT_EQ(trimmed->taskLine, 0);
    std::optional<QHTaskLists::Context> blankTask = context("\n- [ ] Task\n", 2, 2);
    ASSERT_TRUE(blankTask);
    EXPECT_EQ(blankTask->lines, QStringList({ "- [ ] Task" }));

    // A heading two lines up: shown among the lines with two before, reported apart with one.
    const char *headed = "# Top\n## Week\nintro\n- [ ] Task";
    EXPECT_EQ(context(headed, 2, 0)->lines, QStringList({ "## Week", "intro", "- [ ] Task" }));
    EXPECT_FALSE(context(headed, 2, 0)->heading);
    EXPECT_EQ(context(headed, 1, 0)->heading, QStringLiteral("## Week"));
    EXPECT_EQ(context(headed, 0, 0)->heading, QStringLiteral("## Week"));
    // "#Tag" is no heading.
    EXPECT_FALSE(context("#Tag\n- [ ] Task", 0, 0)->heading);

    // The item keeps the place from the last call, but no line has this text or these words, so
    // there is no context to return.
    item.text = QStringLiteral("Gone");
    EXPECT_FALSE(QHTaskLists::context(item, QStringLiteral("- [ ] Task"), 2, 3));
}
