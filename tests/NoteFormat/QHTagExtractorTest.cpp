/*
 * Checks what QHTagExtractor reads from a note's body: tags, date references, links, tasks with
 * their metadata, and attachment names. Most tests pass Markdown through the extract helper and
 * compare fields of the result. Tests about overdue tasks call the extractor itself with a fixed
 * moment while a QHScopedTimeZone is in force, because the count depends on local time. Line
 * numbers in the results count from 0 in the body as given, even when parts of it are hidden.
 */
#include "QHCore/NoteFormat/QHTagExtractor.h"

#include "QHCore/Days/QHCalendar.h"
#include "tests/support/QHTestSupport.h"
#include "tests/support/QHTestDates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Result = QHTagExtractor::ExtractionResult;

Result extract(const QString &body)
{
    return QHTagExtractor::extract(body);
}

QSet<QString> set(std::initializer_list<QString> items)
{
    return QSet<QString>(items);
}

// The instant of a wall-clock time in the process's zone.
QDateTime localMoment(int y, int m, int d, int hh, int mm, int ss)
{
    // The zone is the one in force at the call, so QHScopedTimeZone must be set up first. The
    // result is dereferenced at once, so the date and time must be ones the calendar can resolve.
    return *QHCalendar::current().moment(QDate(y, m, d), QTime(hh, mm, ss));
}

} // namespace

TEST(QHTagExtractor, EmptyTextGivesNothing)
{
    const Result result = extract(QString());
    EXPECT_TRUE(result.tags.isEmpty());
    EXPECT_TRUE(result.tasks.isEmpty());
    EXPECT_TRUE(result.dateRefs.isEmpty());
    EXPECT_TRUE(result.backlinks.isEmpty());
    EXPECT_TRUE(result.imageAttachments.isEmpty());
    EXPECT_FALSE(result.hasActiveTasks);
    EXPECT_EQ(result.activeTaskCount + result.doneTaskCount + result.overdueTaskCount, 0);
}

TEST(QHTagExtractor, TagsDateRefsAndLinks)
{
    struct Case {
        const char *body;
        QSet<QString> tags;
        QSet<QString> dateRefs;
        QSet<QString> backlinks;
    };
    // Tags keep their letter case, so Work and work are two. A date reference needs exactly eight
    // digits; the runs of seven and nine are not taken even in part. In the sixth case the third
    // fence is never closed, so it hides nothing and #two counts.
    const Case cases[] = {
        { "#Work and #work", set({ "Work", "work" }), {}, {} },
        { "#area/sub nested", set({ "area/sub" }), {}, {} },
        { "on @20240105 and @2024010 and @202401050", {}, set({ "20240105" }), {} },
        { "see [[Other note]] and [[Other note]]", {}, {}, set({ "Other note" }) },
        { "```\n#inside\n```\n#after", set({ "after" }), {}, {} },
        { "```\n#one\n```\n```\n#two", set({ "two" }), {}, {} },
        { "# Heading #intitle\ntext", set({ "intitle" }), {}, {} },
    };
    for (const Case &c : cases) {
        const Result result = extract(QString::fromUtf8(c.body));
        EXPECT_EQ(result.tags, c.tags) << c.body;
        EXPECT_EQ(result.dateRefs, c.dateRefs) << c.body;
        EXPECT_EQ(result.backlinks, c.backlinks) << c.body;
    }
}

TEST(QHTagExtractor, NoIndexRegionsKeepLineNumbers)
{
    // An unclosed region on the second line hides the rest, yet lines before it keep their numbers.
    const Result unclosed = extract("- [ ] first #a\n<!--qh:noindex-->\n#hidden\n- [ ] fourth");
    EXPECT_EQ(unclosed.tags, set({ "a" }));
    ASSERT_EQ(unclosed.tasks.size(), 1);
    EXPECT_EQ(unclosed.tasks[0].paragraphIndex, 0);
    EXPECT_EQ(unclosed.activeTaskCount, 1);

    const Result closed = extract("\t <!--qh:noindex-->\t\n- [ ] gone\n<!--/qh:noindex-->\n- [ ] kept");
    ASSERT_EQ(closed.tasks.size(), 1);
    EXPECT_EQ(closed.tasks[0].text, "kept");
    EXPECT_EQ(closed.tasks[0].paragraphIndex, 3);

    // Other text on the line makes it no marker, so nothing below is hidden.
    const Result notAMarker = extract("<!--qh:noindex--> trailing\n#seen");
    EXPECT_EQ(notAMarker.tags, set({ "seen" }));

    // Each hidden character, markers included, becomes a space and the line breaks stay, so
    // offsets and line numbers still fit the original: the 17 characters of the opening marker
    // become 17 spaces.
    EXPECT_EQ(QHTagExtractor::blankingNoIndexRegions("a\n<!--qh:noindex-->\nxyz\n<!--/qh:noindex-->\nb"),
        QString("a\n                 \n   \n                  \nb"));
}

TEST(QHTagExtractor, TaskCountsAndStates)
{
    const Result result = extract("- [ ] open\n- [/] started\n- [x] done\n- [-] cancelled");
    EXPECT_EQ(result.activeTaskCount, 2);
    EXPECT_EQ(result.doneTaskCount, 2);
    EXPECT_TRUE(result.hasActiveTasks);
    ASSERT_EQ(result.tasks.size(), 4);
    // Open, started, done and cancelled, in that order. From 2 upwards a task is complete, which
    // is why the cancelled one counts as done above.
    const int statuses[] = { 0, 1, 2, 3 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.tasks[i].statusRaw, statuses[i]);
        EXPECT_EQ(result.tasks[i].isComplete, statuses[i] >= 2);
        EXPECT_EQ(result.tasks[i].paragraphIndex, i);
    }
    EXPECT_FALSE(extract("- [x] a\n- [-] b").hasActiveTasks);
}

TEST(QHTagExtractor, TaskMetadata)
{
    // The line mixes good and bad values. The empty context and the second home drop out once the
    // names are in lower case, and done:nope gives no date but stays in the text.
    const Result result = extract("- [ ] call #client [[Bob]] priority:high contexts:Home,,office,home "
                                  "project:Acme scheduled:2024-02-01 done:nope [^1]");
    ASSERT_EQ(result.tasks.size(), 1);
    const auto &task = result.tasks[0];
    EXPECT_EQ(task.priority, 3);
    EXPECT_EQ(task.contexts, QStringList({ "home", "office" }));
    EXPECT_EQ(task.project, QString("Acme"));
    EXPECT_EQ(task.scheduledDate, QHCalendar::current().startOfDay(QDate(2024, 2, 1)));
    EXPECT_FALSE(task.doneDate.has_value());
    EXPECT_FALSE(task.detail.has_value());
    EXPECT_TRUE(task.headingPath.isEmpty());
    // The footnote reference never enters the text; everything else keeps its written form.
    EXPECT_EQ(task.text,
        "call #client [[Bob]] priority:high contexts:Home,,office,home project:Acme "
        "scheduled:2024-02-01 done:nope");
}

TEST(QHTagExtractor, OverdueAtFivePmInEachZone)
{
    for (const char *zone : { qhFarEastZone, qhFarWestZone }) {
        QHScopedTimeZone scope(zone);
        const QString body = "- [ ] today due:2024-03-05\n- [/] started due:2024-03-05\n"
                             "- [x] done due:2024-03-01\n- [-] cancelled due:2024-03-01\n- [ ] past due:2024-03-01";
        // One second before 17:00 on the due day, just the open task from March 1 is overdue. At
        // 17:00 the open and the started task of March 5 join it, making 3, while done and
        // cancelled tasks stay out.
        const Result before = QHTagExtractor::extract(body, {}, localMoment(2024, 3, 5, 16, 59, 59));
        EXPECT_EQ(before.overdueTaskCount, 1) << zone;
        const Result at = QHTagExtractor::extract(body, {}, localMoment(2024, 3, 5, 17, 0, 0));
        EXPECT_EQ(at.overdueTaskCount, 3) << zone;
        EXPECT_EQ(at.tasks[0].dueDate, QHCalendar::current().startOfDay(QDate(2024, 3, 5))) << zone;
    }
}

TEST(QHTagExtractor, SecondUnreadableDueKeepsTheFirst)
{
    QHScopedTimeZone scope("Europe/Berlin");
    // due:someday can't be read as a date and doesn't wipe the March 1 found before it, so the
    // task is overdue on March 10.
    const Result result
        = QHTagExtractor::extract("- [ ] t due:2024-03-01 due:someday", {}, localMoment(2024, 3, 10, 9, 0, 0));
    EXPECT_EQ(result.overdueTaskCount, 1);
    EXPECT_EQ(result.tasks[0].dueDate, QHCalendar::current().startOfDay(QDate(2024, 3, 1)));
}

TEST(QHTagExtractor, HeadingPaths)
{
    struct Case {
        const char *body;
        QStringList path;
    };
    // A heading replaces those of its own or a deeper level: C takes the place of B, and E that of
    // the level 3 heading D. A tag in a heading stays part of the path.
    const Case cases[] = {
        { "# A\n## B\n## C\n- [ ] t", { "A", "C" } },
        { "# A\n### D\n## E\n- [ ] t", { "A", "E" } },
        { "# A\n## B\n# \n- [ ] t", { "A", "B" } }, // "# " alone is no heading to the lexer
        { "## B\n# A #x\n- [ ] t", { "A #x" } },
        { "- [ ] t", {} },
    };
    for (const Case &c : cases) {
        const Result result = extract(QString::fromUtf8(c.body));
        ASSERT_EQ(result.tasks.size(), 1) << c.body;
        EXPECT_EQ(result.tasks[0].headingPath, c.path) << c.body;
    }
}

TEST(QHTagExtractor, CommentLinesBecomeDetail)
{
    // Indentation beyond the task's own is kept, so the first line begins with a tab. The plain
    // line ends the detail, and the quote after it no longer belongs to the task.
    const Result result = extract("- [ ] t\n\t> first\n> second\nplain\n> not part");
    ASSERT_EQ(result.tasks.size(), 1);
    EXPECT_EQ(result.tasks[0].detail, QString("\tfirst\nsecond"));

    // A lone > gives a detail that is present but empty, unlike a task with no comment line, which
    // has none.
    const Result bare = extract("- [ ] t\n>");
    EXPECT_EQ(bare.tasks[0].detail, QString(""));

    const Result indented = extract("\t- [ ] t\n\t> same level\n\t\t\t> two deeper");
    EXPECT_EQ(indented.tasks[0].detail, QString("same level\n\t\ttwo deeper"));

    // Three lines of 90 characters: the walk stops after the third, and the join is cut at 200.
    const QString line(90, u'x');
    // Two lines with their breaks take 182 characters, so 18 of the third line fit.
    const Result longDetail = extract("- [ ] t\n> " + line + "\n> " + line + "\n> " + line + "\n> " + line);
    ASSERT_TRUE(longDetail.tasks[0].detail.has_value());
    EXPECT_EQ(longDetail.tasks[0].detail->size(), 200);
    EXPECT_EQ(*longDetail.tasks[0].detail, (line + "\n" + line + "\n" + line).left(200));

    // The cut counts user-perceived characters: an accent built of two code points is one.
    const QString accented = QString("e\u0301").repeated(150);
    // 150 accented letters, a line break and 49 more letters make 200, though the QString holds
    // 399 units.
    const Result graphemes = extract("- [ ] t\n> " + accented + "\n> " + accented);
    EXPECT_EQ(*graphemes.tasks[0].detail, accented + "\n" + QString("e\u0301").repeated(49));
}

TEST(QHTagExtractor, AttachmentNames)
{
    struct Case {
        const char *body;
        QStringList names;
    };
    // An image link needs no known extension, while the plain link to notes is left out for having
    // none. Web addresses are skipped whatever the case of the scheme, folders and the part from #
    // are cut off, and repeats stay.
    const Case cases[] = {
        { "![](photo.unknownext)", { "photo.unknownext" } },
        { "[doc](report.PDF) [page](notes)", { "report.PDF" } },
        { "![](https://example.com/a.png) [x](HTTP://example.com/b.pdf)", {} },
        { "![](.attachments/pic.png#frag) ![](a.png) ![](a.png)", { "pic.png", "a.png", "a.png" } },
        { "[x](file.pdf#page=2)", { "file.pdf" } },
        { "![](#only)", {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(extract(QString::fromUtf8(c.body)).imageAttachments, c.names) << c.body;

    QTemporaryDir folder;
    QFile present(QDir(folder.path()).filePath("here.png"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    // Given a folder, the extractor leaves out names with no file there. The cases above pass no
    // folder, so their files need not exist.
    const Result withFolder = QHTagExtractor::extract("![](here.png) ![](missing.png)", folder.path());
    EXPECT_EQ(withFolder.imageAttachments, QStringList({ "here.png" }));
}
