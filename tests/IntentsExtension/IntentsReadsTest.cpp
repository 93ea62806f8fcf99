// quillhive-intents over a fixture collection, each case a real run of the program.

#include "tests/support/QHIntentsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QHIntentsFixture;

namespace {

// A file that cannot be opened is recorded as a failure and gives an empty string, so the
// comparison in the calling test goes on with that.
QString golden(const QString &name)
{
    QFile file(QHTest::fixturePath(QStringLiteral("Intents/golden/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The two homes are built once and shared by every test in the suite, since the commands run here
// only read. A test that changed a note would alter the counts and orders that the others expect.
class IntentsReads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The temporary directory comes first because both homes lie inside it. The second home is
        // made with false, which leaves its collection unregistered.
        s_dir = new QTemporaryDir;
        s_home = new Home(make(s_dir->path() + QStringLiteral("/registered")));
        s_empty = new Home(make(s_dir->path() + QStringLiteral("/unregistered"), false));
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        delete s_empty;
        // The directory goes last, as deleting it also removes the files that the two homes refer
        // to.
        delete s_dir;
    }
    static QTemporaryDir *s_dir;
    static Home *s_home;
    static Home *s_empty;
};

// Static members that are not inline need a definition outside the class. They stay null until
// SetUpTestSuite() fills them.
QTemporaryDir *IntentsReads::s_dir = nullptr;
Home *IntentsReads::s_home = nullptr;
Home *IntentsReads::s_empty = nullptr;

} // namespace

TEST_F(IntentsReads, AnswersMatchTheirGoldenText)
{
    // A case with a golden file is compared with that file and its output is ignored. A case with
    // neither expects the program to print nothing at all.
    struct Case {
        QStringList arguments;
        int exitCode;
        // A file under golden/, or the whole expected output.
        QString goldenFile;
        QString output;
    };
    // The archived note can be listed and resolved by id, while the trashed one is left out even
    // when its id is given.
    const QString archived = QStringLiteral("6E1D0000-0000-4000-8000-000000000006");
    const QString trashed = QStringLiteral("6E1D0000-0000-4000-8000-000000000007");
    const QList<Case> cases = {
        { { "list-notes" }, 0, "list-notes.txt", {} },
        { { "list-notes", "--favourites-only" }, 0, {},
            "Groceries\tMilk, eggs and bread. #errands\t6E1D0000-0000-4000-8000-000000000000\n"
            "Work plan\tGoals for the quarter. #work\t6E1D0000-0000-4000-8000-000000000003\n" },
        // Exact takes the tag in any case and nothing below it; subtree adds work/meetings, never
        // workshop or homework/a; the archived note is listed, the trashed one never.
        { { "list-notes", "--tag", "WORK" }, 0, {},
            "Work plan\tGoals for the quarter. #work\t6E1D0000-0000-4000-8000-000000000003\n"
            "Archived plan\tAn old plan. #work\t6E1D0000-0000-4000-8000-000000000006\n" },
        { { "list-notes", "--tag", "work", "--tag-match", "subtree" }, 0, {},
            "Weekly meeting\tAgenda for the week. #work/meetings\t6E1D0000-0000-4000-8000-000000000002\n"
            "Work plan\tGoals for the quarter. #work\t6E1D0000-0000-4000-8000-000000000003\n"
            "Archived plan\tAn old plan. #work\t6E1D0000-0000-4000-8000-000000000006\n" },
        { { "list-notes", "--tag", "   " }, 0, {}, {} },
        { { "list-notes", "--tag", "errands", "--limit", "1" }, 0, {},
            "Groceries\tMilk, eggs and bread. #errands\t6E1D0000-0000-4000-8000-000000000000\n" },
        { { "search-notes", "--query", "budget" }, 0, "search-notes-budget.txt", {} },
        { { "search-notes", "--query", "  SATURDAY " }, 0, {},
            "One match: Grocery run.\nGrocery run\tSaturday market.\t6E1D0000-0000-4000-8000-000000000001\n" },
        { { "search-notes", "--query", "nothing like this" }, 0, {}, "No notes match \"nothing like this\".\n" },
        { { "find", "note", "GROC" }, 0, {},
            "Groceries\tMilk, eggs and bread. #errands\t6E1D0000-0000-4000-8000-000000000000\n"
            "Grocery run\tSaturday market.\t6E1D0000-0000-4000-8000-000000000001\n" },
        // A leading space is part of the text: "Grocery run" holds " run", no title begins with it.
        { { "find", "note", " groc" }, 0, {}, {} },
        { { "find", "note", "escape" }, 0, {},
            "Escape \\u001B[31mred\tColour codes.\t6E1D0000-0000-4000-8000-0000000000EE\n" },
        { { "find", "note", "foreign" }, 0, {},
            "Foreign block\tWritten by another program.\t83740F2C-9604-5706-932A-691C3AA494E8\n" },
        { { "find", "note", "windows" }, 0, {},
            "Windows note\tFirst line. Second line.\t6E1D0000-0000-4000-8000-00000000000A\n" },
        { { "suggest", "note" }, 0, "suggest-note.txt", {} },
        { { "suggest", "collection" }, 0, {},
            "Notes\tDefault \u00B7 quillhive\t" + kFirstID + "\nSecond Shelf\tquillhive\t" + kSecondID + "\n" },
        { { "find", "collection", "SHELF" }, 0, {}, "Second Shelf\tquillhive\t" + kSecondID + "\n" },
        { { "find", "collection", "" }, 0, {}, {} },
        { { "resolve", "note", trashed, archived, archived }, 0, {},
            "Archived plan\tAn old plan. #work\t" + archived + "\n" },
        { { "resolve", "collection", "AAAAAAAA-0000-4000-8000-0000000000FF", kFirstID, kSecondID, kFirstID }, 0, {},
            "Second Shelf\tquillhive\t" + kSecondID + "\nNotes\tDefault \u00B7 quillhive\t" + kFirstID + "\n" },
        { { "list-notes", "--collection", "Second Shelf" }, 0, {},
            "Second note\tIn the second collection.\t6E1D0000-0000-4000-8000-000000000064\n" },
        { { "list-notes", "--collection", kSecondID, "--limit", "1" }, 0, {},
            "Second note\tIn the second collection.\t6E1D0000-0000-4000-8000-000000000064\n" },
    };
    for (const Case &c : cases) {
        // The trace adds the command line to any failure, as all the cases share the same checks.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const QHIntentsFixture::Run result = run(*s_home, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // The whole output is compared, so an extra line or a changed order fails as well.
        EXPECT_EQ(result.out, c.goldenFile.isEmpty() ? c.output : golden(c.goldenFile));
    }
}

TEST_F(IntentsReads, UsageErrorsExitTwoAndNameTheProblem)
{
    struct Case {
        QStringList arguments;
        QString message;
    };
    // The limits are tried just outside their ranges: 0 is below the lowest value, and 201 is one
    // above the highest for a search, though a list may go to 500. "Last 7 days" fails because the
    // option takes last7Days. A collection may be given by id or by part of its name, and a part
    // that fits several is refused instead of picking one.
    const QList<Case> cases = {
        { { "list-notes", "--limit", "0" }, "--limit takes a whole number from 1 to 500." },
        { { "search-notes", "--query", "x", "--limit", "201" }, "--limit takes a whole number from 1 to 200." },
        { { "search-notes" }, "--query is required" },
        { { "list-notes", "--recency", "Last 7 days" }, "--recency takes one of: any, today, last7Days, last30Days." },
        { { "list-notes", "--collection", "AAAAAAAA-0000-4000-8000-0000000000FF" },
            "No collection has the id AAAAAAAA-0000-4000-8000-0000000000FF." },
        // "e" is in both names: the candidates are named.
        { { "list-notes", "--collection", "e" }, "Several collections match \u201C" "e\u201D: Second Shelf (" + kSecondID },
        { { "list-notes", "--collection", "nowhere" }, "No collection matches \u201Cnowhere\u201D." },
        { { "list-notes", "--frobnicate" }, "unknown option --frobnicate" },
        { { "resolve", "note", "not-an-id" }, "\u201Cnot-an-id\u201D is not an id" },
        { { "find", "board", "x" }, "find takes an entity: collection|note|task" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const QHIntentsFixture::Run result = run(*s_home, c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        // Nothing is printed to standard output on a usage error, so a caller cannot take the
        // message for a result.
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    }
}

TEST_F(IntentsReads, WithoutACollectionTheActionFailsButABlankSearchStillAnswers)
{
    // The arguments are valid here and the action itself fails, which gives 1; 2 is kept for
    // arguments that cannot be used.
    const QHIntentsFixture::Run list = run(*s_empty, { "list-notes" });
    EXPECT_EQ(list.exitCode, 1);
    // Only the end of the error output is compared, so text in front of the message does not
    // matter.
    EXPECT_TRUE(list.err.endsWith(
        "Operation would violate a structural invariant: No Quillhive collection is registered. Open the app once to "
        "set one up.\n"))
        << list.err.toStdString();
    // With --json the error is an object on standard output, so a caller that parses the answer
    // finds it in the same place as a result. The exit code is still 1.
    const QHIntentsFixture::Run json = run(*s_empty, { "find", "note", "x", "--json" });
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(json.out.toUtf8()).object().value("error").toString().startsWith(
        "Operation would violate a structural invariant: No Quillhive collection"));
    // An empty list of ids needs no collection.
    EXPECT_EQ(run(*s_empty, { "resolve", "note" }).exitCode, 0);
    // A blank query is answered with a request for text before a collection is needed, so it
    // succeeds even here.
    const QHIntentsFixture::Run blank = run(*s_empty, { "search-notes", "--query", "   " });
    EXPECT_EQ(blank.exitCode, 0);
    EXPECT_EQ(blank.out, "Please give me something to search for.\n");
}

TEST_F(IntentsReads, LimitsAndWindowsCountTheRightNotes)
{
    // Each note takes one line, so counting the lines that are not empty counts the notes.
    const auto lines = [](const QString &out) { return out.split(u'\n', Qt::SkipEmptyParts); };
    // 61 note files, one in the trash: the newest 50 by default, all 60 when asked.
    EXPECT_EQ(lines(run(*s_home, { "list-notes" }).out).size(), 50);
    // The 60 include the archived note; only the one in the trash is missing from the 61 files.
    EXPECT_EQ(lines(run(*s_home, { "list-notes", "--limit", "500" }).out).size(), 60);
    // The last week: the notes aged under 150 hours, less the trashed one.
    const QStringList week = lines(run(*s_home, { "list-notes", "--recency", "last7Days", "--limit", "500" }).out);
    // 150 hours are 6.25 days, which leaves these notes well inside the seven-day window while the
    // tests run.
    EXPECT_EQ(week.size(), 49);
    EXPECT_FALSE(week.join(u'\n').contains("Escape"));
    // The longer window takes in one note more than the week. Ten of the 60 are older still, so
    // the filter is seen to leave notes out here too.
    EXPECT_EQ(lines(run(*s_home, { "list-notes", "--recency", "last30Days", "--limit", "500" }).out).size(), 50);
    // With a filter the limit counts the matches, not the newest notes.
    EXPECT_EQ(lines(run(*s_home, { "list-notes", "--tag", "work", "--tag-match", "subtree", "--limit", "2" }).out).size(), 2);
    // The empty note shows when it was changed.
    const QString empty = run(*s_home, { "find", "note", "empty body" }).out;
    // The date depends on when the fixture was made, so only its form is checked: a month of three
    // letters, a day of one or two digits and a year of four. It stands where other notes show
    // their summary.
    EXPECT_TRUE(QRegularExpression("^Empty body\tModified [A-Z][a-z]{2} \\d{1,2}, \\d{4}\t6E1D0000-0000-4000-8000-00000000000C\n$")
                    .match(empty)
                    .hasMatch())
        << empty.toStdString();
}

TEST_F(IntentsReads, JSONCarriesEveryFieldOfTheEntities)
{
    const QHIntentsFixture::Run result = run(*s_home, { "search-notes", "--query", "budget", "--limit", "2", "--json" });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(result.out.toUtf8()).object();
    // Only the beginning is compared, up to where the titles of the matches follow.
    EXPECT_TRUE(answer.value("dialog").toObject().value("full").toString().startsWith("2 notes match \"budget\": "));
    EXPECT_EQ(answer.value("dialog").toObject().value("supporting").toString(),
        "2 matches for \"budget\". First: Meeting notes 01.");
    const QJsonArray notes = answer.value("value").toArray();
    // The test stops here if the number is wrong, since the checks below take the first element.
    ASSERT_EQ(notes.size(), 2);
    const QJsonObject first = notes.first().toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. It is compared as
    // a whole: a field that is added, renamed or dropped must be changed here too.
    EXPECT_EQ(first.keys(),
        QStringList({ "activeTaskCount", "body", "createdDate", "doneTaskCount", "id", "isDailyNote", "isFavourite",
            "modifiedDate", "overdueTaskCount", "summary", "tagPaths", "title", "wordCount" }));
    EXPECT_EQ(first.value("id").toString(), "6E1D0000-0000-4000-8000-00000000000E");
    EXPECT_EQ(first.value("createdDate").toString(), "2024-01-15T09:00:00Z");
    // The time of the last change varies with the run, so only the mark for UTC is checked. The
    // creation date is fixed and is compared in full above.
    EXPECT_TRUE(first.value("modifiedDate").toString().endsWith(u'Z'));
    // The body keeps its final line break and leaves out the front matter.
    EXPECT_EQ(first.value("body").toString(), "Discussed the budget, item 1.\n");

    const QJsonObject tags = QJsonDocument::fromJson(run(*s_home, { "find", "note", "tag order", "--json" }).out.toUtf8())
                                 .object()
                                 .value("value")
                                 .toArray()
                                 .first()
                                 .toObject();
    // Tags that differ only in case remain separate, and the capital letter sorts before the small
    // one.
    EXPECT_EQ(tags.value("tagPaths").toArray(), QJsonArray({ "Alpha", "alpha", "beta" }));
    const QJsonObject daily = QJsonDocument::fromJson(run(*s_home, { "find", "note", "2025-01-06", "--json" }).out.toUtf8())
                                  .object()
                                  .value("value")
                                  .toArray()
                                  .first()
                                  .toObject();
    EXPECT_TRUE(daily.value("isDailyNote").toBool());
    const QJsonObject longBody = QJsonDocument::fromJson(run(*s_home, { "find", "note", "long body", "--json" }).out.toUtf8())
                                     .object()
                                     .value("value")
                                     .toArray()
                                     .first()
                                     .toObject();
    // The summary of a long note is cut to exactly 200 characters and kept on one line, so it
    // cannot break the output of one line for each note.
    EXPECT_EQ(longBody.value("summary").toString().size(), 200);
    EXPECT_FALSE(longBody.value("summary").toString().contains(u'\n'));
}

TEST_F(IntentsReads, TaskActionsAndTheReadyMadePhrases)
{
    // The fixture's notes hold no task.
    const QHIntentsFixture::Run today = run(*s_home, { "todays-tasks", "--json" });
    EXPECT_EQ(today.exitCode, 0) << today.err.toStdString();
    // The whole answer is compared, so the test also fails if a key is added. An empty result
    // still has its sentence, and its value is an empty array rather than null.
    EXPECT_EQ(QJsonDocument::fromJson(today.out.toUtf8()).object(),
        QJsonObject({ { "dialog", QJsonObject({ { "full", "Nothing due today." }, { "supporting", "Nothing due today." } }) },
            { "value", QJsonArray() } }));
    // A phrase is matched without regard to case or to doubled spaces, and the name of the
    // application may come first or, as in the next line, last.
    EXPECT_EQ(run(*s_home, { "shortcut", "quillhive  WHAT'S OVERDUE" }).out, "You have no overdue tasks. Nice work.\n");
    EXPECT_EQ(run(*s_home, { "shortcut", "What's due soon in Quillhive" }).out, "Nothing due in the next 3 days.\n");
    // These two commands print no sentence when they find nothing, unlike the phrases above, so
    // their text output is empty.
    EXPECT_EQ(run(*s_home, { "get-tasks", "--filter", "done" }).out, QString());
    EXPECT_EQ(run(*s_home, { "suggest", "task" }).out, QString());

    // Only the shortcuts whose action this build offers are listed.
    const QString listed = run(*s_home, { "shortcuts" }).out;
    // A shortcut is listed as its title, icon and action separated by tabs, with its phrases
    // below, indented by four spaces.
    EXPECT_TRUE(listed.startsWith("Today's Tasks\tchecklist\ttodays-tasks\n    Quillhive today's tasks\n")) << listed.toStdString();
    // The parameter in the phrase is printed by its name, not filled in with a value.
    EXPECT_TRUE(listed.contains("Tasks Due\tcalendar\tget-tasks-due\n    Quillhive tasks due ${window}\n"));
    EXPECT_TRUE(listed.contains("Search Notes\tmagnifyingglass\tsearch-notes\n"));

    struct Case {
        QStringList arguments;
        QString message;
    };
    // Both numbers are one above their highest value. The values of an option are matched exactly,
    // so "Done" is refused although done is accepted, while the phrases of shortcuts ignore case.
    const QList<Case> cases = {
        { { "get-tasks-due", "--window", "nextDays", "--days", "61" }, "--days takes a whole number from 1 to 60." },
        { { "get-tasks", "--filter", "Done" }, "--filter takes one of: all, open, overdue, dueToday, dueThisWeek, done." },
        { { "overdue-tasks", "--limit", "501" }, "--limit takes a whole number from 1 to 500." },
        { { "shortcut", "Quillhive, make me a sandwich" }, "no shortcut has the phrase" },
        // A phrase whose action needs a value asks for it.
        { { "shortcut", "Search Quillhive" }, "--query is required" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const QHIntentsFixture::Run result = run(*s_home, c.arguments);
        // A shortcut fails in the same way as the action behind it: an unknown phrase and a phrase
        // whose action lacks a required value both count as usage errors.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    }
}
