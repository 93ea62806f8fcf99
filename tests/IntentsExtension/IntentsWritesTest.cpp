// quillhive-intents changing notes and tasks in a temporary collection, each case a real run of
// the program with no application running.

#include "tests/support/QHIntentsFixture.h"

#include "tests/support/QHSearchIndexTitles.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QHIntentsFixture;

namespace {

// SetUp writes these ids into the front matter, so a test can pass --note an id. Titles such as
// "Inbox" are used as well.
const QString kPlanID = QStringLiteral("7A000000-0000-4000-8000-000000000001");
const QString kInboxID = QStringLiteral("7A000000-0000-4000-8000-000000000002");

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the test
// is marked failed, but its next statement still runs.
void write(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(writeFile(path, bytes));
}

// The body: what follows the closing fence of the front matter.
QString bodyOf(const QString &path)
{
    const QString text = QString::fromUtf8(readAll(path));
    // The search starts at 3, just past the opening "---", so even an empty front matter
    // "---\n---\nBody" finds its closing fence. The pattern is 5 characters long, hence fence + 5.
    // A text without a fence is returned whole.
    const qsizetype fence = text.indexOf(QStringLiteral("\n---\n"), 3);
    return fence < 0 ? text : text.mid(fence + 5);
}

// The id in the answer's value (the first entity).
QString answeredID(const QHIntentsFixture::Run &run)
{
    // Output that is not JSON parses to a null document, whose value is an empty array, so a
    // failed run yields an empty id instead of a crash. Tests check for that before using the id.
    const QJsonArray value = QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("value")).toArray();
    return value.isEmpty() ? QString() : value.first().toObject().value(QStringLiteral("id")).toString();
}

// GoogleTest builds a new instance for each test, so every test starts with its own temporary
// collection holding the same Plan and Inbox notes. Tests change it through intents(), which runs
// the real program, and then read the files back from disk. Within one test the runs build on each
// other, so their order matters.
class IntentsWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // make comes first because both note paths are derived from the collection folder it
        // returns.
        home = make(dir.path());
        plan = home.collection + QStringLiteral("/Plan.md");
        inbox = home.collection + QStringLiteral("/Inbox.md");
        write(plan,
            ("---\nid: " + kPlanID.toUtf8()
                + "\ncreated: 2024-03-01T09:00:00Z\n---\n# Plan\n\n## Weekly review\n- [ ] Call the bank\n\n## Later\nSomeday.\n"));
        // This body has no final line break, unlike Plan's. The exact bodies expected after
        // add-task and append-to-note rely on that.
        write(inbox, ("---\nid: " + kInboxID.toUtf8() + "\ncreated: 2024-03-02T09:00:00Z\n---\nInbox without end"));
    }

    QHIntentsFixture::Run intents(const QStringList &arguments) { return run(home, arguments); }
    QString today() const
    {
        // The name comes from the local date at the time of the call: 5 March 2025 gives
        // ".daily/20250305.md".
        return home.collection + QStringLiteral("/.daily/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral(".md");
    }
    // Adds a task to the inbox and answers its id.
    QString addToInbox(const QString &text)
    {
        const QHIntentsFixture::Run added = intents({ "add-task", "--text", text, "--note", kInboxID, "--json" });
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. After a failed run the caller usually sees an empty id.
        EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
        return answeredID(added);
    }

    QTemporaryDir dir;
    Home home;
    QString plan;
    QString inbox;
};

} // namespace

TEST_F(IntentsWrites, AddTaskWritesOneTaskLineAndNamesWhereItWent)
{
    const QHIntentsFixture::Run added = intents({ "add-task", "--text", "Pay rent", "--note", kPlanID, "--due", "2025-03-04", "--priority",
        "high", "--project", "Home Office" });
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The two checks on the answer leave the wording of the date between them open.
    EXPECT_TRUE(added.out.startsWith(QStringLiteral("Added Pay rent, due ")));
    EXPECT_TRUE(added.out.contains(QStringLiteral(", high priority, project Home Office, to \"Plan\".\n")));
    // The task goes to the end of the note, below the last section's text. The answer says "Home
    // Office", but the file holds "Home-Office", since a space would end the project token.
    EXPECT_EQ(bodyOf(plan),
        "# Plan\n\n## Weekly review\n- [ ] Call the bank\n\n## Later\nSomeday.\n"
        "- [ ] Pay rent due:2025-03-04 priority:high project:Home-Office\n");

    // A body without a final line break gets one; other line terminators split no line, and a
    // project's tab stays inside its token.
    ASSERT_EQ(intents({ "add-task", "--text", QStringLiteral("a\u2028b\r\nc\u0085d"), "--note", "Inbox", "--project",
                  "Home\tOffice" })
                  .exitCode,
        0);
    // U+2028, the CR LF pair and U+0085 each become one space, so the pair does not leave two.
    EXPECT_EQ(bodyOf(inbox), "Inbox without end\n- [ ] a b c d project:Home-Office\n");

    // The same words twice: the answer is the lower line's task.
    const QString first = addToInbox(QStringLiteral("Twice"));
    const QString second = addToInbox(QStringLiteral("Twice"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    const QString text = QString::fromUtf8(readAll(inbox));
    EXPECT_TRUE(text.contains(QStringLiteral("3:") + second)) << text.toStdString();
}

TEST_F(IntentsWrites, AddTaskWithoutANoteGoesToTodaysDailyNoteSeededFromTheSharedSetting)
{
    // Without the file, the run has to create the daily note, and the seed applies to a new note.
    QFile::remove(today());
    const QString group = home.root + QStringLiteral("/home/.local/share/Quillhive/group");
    write(group + QStringLiteral("/group.com.quillhive.shared.json"), "{\"dailyNoteSeed\": 1}");
    const QHIntentsFixture::Run added = intents({ "add-task", "--text", "Water plants" });
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.out.section(u'\n', 0, 0), QStringLiteral("Added Water plants, to today's daily note."));
    const QString body = bodyOf(today());
    // The seed shows as a heading at the top. Its words are left open; only the "# " prefix and
    // the task as last line are checked.
    EXPECT_TRUE(body.startsWith(QStringLiteral("# "))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n- [ ] Water plants\n"))) << body.toStdString();

    // Blank words are refused and touch no file.
    const QByteArray before = readAll(today());
    // The text consists of spaces, a line feed and U+2028, all of which count as white space, so
    // nothing remains to add.
    const QHIntentsFixture::Run blank = intents({ "add-task", "--text", QStringLiteral(" \n\u2028 ") });
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_EQ(blank.err, QStringLiteral("Invalid parameter: the task has no text.\n"));
    EXPECT_EQ(readAll(today()), before);
}

TEST_F(IntentsWrites, AppendsAreTrimmedSeparatedAndRefusedWhenEmpty)
{
    struct Case {
        QStringList arguments;
        QString path;
        QString body;
    };
    // SetUp does not write this note; it comes with the collection that make builds.
    const QString empty = home.collection + QStringLiteral("/Empty body.md");
    // The order matters: the second case appends to what the first one wrote. An empty body gets
    // no blank line before "First", while later text is set off by one. Inbox lacks a final line
    // break, so its last line is ended before the blank line is added.
    const QList<Case> cases = {
        { { "append-to-note", "--note", "Empty body", "--content", "  First  " }, empty, "First\n" },
        { { "append-to-note", "--note", "Empty body", "--content", "Second" }, empty, "First\n\nSecond\n" },
        { { "append-to-note", "--note", kInboxID, "--content", "\n\nLine\n\n" }, inbox, "Inbox without end\n\nLine\n" },
    };
    for (const Case &c : cases) {
        const QHIntentsFixture::Run appended = intents(c.arguments);
        EXPECT_EQ(appended.exitCode, 0) << appended.err.toStdString();
        EXPECT_EQ(bodyOf(c.path), c.body) << c.arguments.join(u' ').toStdString();
    }
    // Comparing the bytes before and after covers the front matter too, which bodyOf would leave
    // out.
    const QByteArray before = readAll(inbox);
    const QHIntentsFixture::Run blank = intents({ "append-to-note", "--note", kInboxID, "--content", "  \n " });
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_EQ(blank.err,
        QStringLiteral("Operation would violate a structural invariant: Content was empty \u2014 nothing to append.\n"));
    EXPECT_EQ(readAll(inbox), before);
}

TEST_F(IntentsWrites, DailyNotesAreWrittenUpToTenYearsAway)
{
    // The dates are derived from the current year, so the test holds in any year. The limit counts
    // calendar years, not days: in 2025, 2035-12-31 is accepted even on 1 January, and 2036-01-01
    // is refused even on 31 December.
    const int year = QDate::currentDate().year();
    const QString tenAhead = QString::number(year + 10) + QStringLiteral("-12-31");
    const QHIntentsFixture::Run accepted = intents({ "append-to-daily-note", "--content", "Far", "--date", tenAhead });
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err.toStdString();
    EXPECT_TRUE(QFile::exists(
        home.collection + QStringLiteral("/.daily/") + QString::number(year + 10) + QStringLiteral("1231.md")));

    const QString elevenAhead = QString::number(year + 11) + QStringLiteral("-01-01");
    const QHIntentsFixture::Run refused = intents({ "append-to-daily-note", "--content", "Too far", "--date", elevenAhead });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("is more than 10 years from today \u2014 refusing to create.")))
        << refused.err.toStdString();
    // The refusal must come before the file is created, so not even an empty note may be left
    // behind.
    EXPECT_FALSE(QFile::exists(
        home.collection + QStringLiteral("/.daily/") + QString::number(year + 11) + QStringLiteral("0101.md")));
}

TEST_F(IntentsWrites, ReadOnlyCollectionsAreNotWritten)
{
    // The new registry keeps the same id and folder and changes the access to readOnly. The files
    // themselves stay writable, so only the program's own check can stop the write.
    const QJsonObject registry { { QStringLiteral("activeCollectionID"), kFirstID },
        { QStringLiteral("collections"),
            QJsonArray { record(kFirstID, QStringLiteral("Notes"), home.collection, true, QStringLiteral("readOnly")) } } };
    write(home.root + QStringLiteral("/home/.local/share/Quillhive/group/collections.json"), QJsonDocument(registry).toJson());
    const QByteArray before = readAll(inbox);
    const QHIntentsFixture::Run note = intents({ "append-to-note", "--note", kInboxID, "--content", "x" });
    EXPECT_EQ(note.exitCode, 1);
    EXPECT_TRUE(note.err.contains(QStringLiteral("The note's collection is read-only"))) << note.err.toStdString();
    EXPECT_EQ(readAll(inbox), before);
    // A daily note is refused with a different message from a named note, because here the
    // destination is the collection and no note was given.
    const QHIntentsFixture::Run daily = intents({ "append-to-daily-note", "--content", "x" });
    EXPECT_EQ(daily.exitCode, 1);
    EXPECT_EQ(daily.err,
        QStringLiteral("Operation would violate a structural invariant: The destination collection is read-only \u2014 "
                       "daily notes cannot be modified from quillhive-intents.\n"));
}

TEST_F(IntentsWrites, CreateNoteNamesUntitledNotesByTheirIdAndNeverReplacesAFile)
{
    const QHIntentsFixture::Run untitled = intents({ "create-note", "--title", "   ", "--json" });
    ASSERT_EQ(untitled.exitCode, 0) << untitled.err.toStdString();
    EXPECT_TRUE(untitled.out.contains(QStringLiteral("Created an untitled note.")));
    // An untitled note has no title to name its file after, so the id from the JSON answer is the
    // way to find it. The file name and the id in the front matter must agree.
    const QString id = answeredID(untitled);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(readAll(home.collection + u'/' + id + QStringLiteral(".md"))).contains(QStringLiteral("id: ") + id));

    // The spaces around the title are dropped, so this note and the next one compete for the same
    // file name, Trip.md.
    const QHIntentsFixture::Run first = intents({ "create-note", "--title", " Trip ", "--body", "Pack." });
    EXPECT_EQ(first.out.section(u'\n', 0, 0), QStringLiteral("Created note \"Trip\"."));
    ASSERT_EQ(intents({ "create-note", "--title", "Trip" }).exitCode, 0);
    // The first note keeps its body, and the second goes to "Trip 2.md". The body is stored as
    // given, without an added line break.
    EXPECT_EQ(bodyOf(home.collection + QStringLiteral("/Trip.md")), QStringLiteral("Pack."));
    EXPECT_TRUE(QFile::exists(home.collection + QStringLiteral("/Trip 2.md")));
}

TEST_F(IntentsWrites, CompleteTaskMarksItDoneOnceAndCancelledTasksToo)
{
    const QString task = addToInbox(QStringLiteral("Renew passport"));
    ASSERT_FALSE(task.isEmpty());
    const QHIntentsFixture::Run done = intents({ "complete-task", "--task", task });
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_EQ(done.out, QStringLiteral("Done: Renew passport\n"));
    EXPECT_TRUE(bodyOf(inbox).contains(QStringLiteral("- [x] Renew passport")));

    // The second run must not write at all: the byte comparison would reveal even a changed line
    // of front matter.
    const QByteArray before = readAll(inbox);
    const QHIntentsFixture::Run again = intents({ "complete-task", "--task", task });
    EXPECT_EQ(again.out, QStringLiteral("That task is already done.\n"));
    EXPECT_EQ(readAll(inbox), before);

    // A cancelled task is marked done.
    const QString cancelled = addToInbox(QStringLiteral("Old errand"));
    QString text = QString::fromUtf8(readAll(inbox));
    // The mark is edited directly in the file. The line keeps its position and words, so the id
    // obtained before the edit still leads to the task.
    text.replace(QStringLiteral("- [ ] Old errand"), QStringLiteral("- [-] Old errand"));
    write(inbox, text.toUtf8());
    const QHIntentsFixture::Run marked = intents({ "complete-task", "--task", cancelled });
    EXPECT_EQ(marked.exitCode, 0) << marked.err.toStdString();
    EXPECT_TRUE(bodyOf(inbox).contains(QStringLiteral("- [x] Old errand")));
}

TEST_F(IntentsWrites, MoveTaskFindsTheHeadingByItsWordsAndRefusesWhatItCannotDo)
{
    const QString task = addToInbox(QStringLiteral("Check statements"));
    ASSERT_FALSE(task.isEmpty());

    // Inbox has no heading "Later", yet the answer is not an error: a task already in the target
    // note is recognised before the heading is looked up.
    const QHIntentsFixture::Run own = intents({ "move-task-to-note", "--task", task, "--note", kInboxID, "--heading", "Later" });
    EXPECT_EQ(own.out, QStringLiteral("Check statements is already in Inbox.\n"));

    // Both notes are captured, because a refused move must neither add the line to the target nor
    // take it from the source.
    const QByteArray planBefore = readAll(plan);
    const QByteArray inboxBefore = readAll(inbox);
    const QHIntentsFixture::Run missing = intents({ "move-task-to-note", "--task", task, "--note", kPlanID, "--heading", "x" });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
        QStringLiteral("Operation would violate a structural invariant: \u201CPlan\u201D has no heading \u201Cx\u201D.\n"));
    EXPECT_EQ(readAll(plan), planBefore);
    EXPECT_EQ(readAll(inbox), inboxBefore);

    // The heading is found despite the surrounding white space and different case, and the answer
    // uses the note's own spelling.
    const QHIntentsFixture::Run moved = intents({ "move-task-to-note", "--task", task, "--note", kPlanID, "--heading", " weekly REVIEW\n" });
    EXPECT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_EQ(moved.out, QStringLiteral("Moved Check statements to Plan, under Weekly review.\n"));
    // The task joins the end of the section's list, before the blank line that separates it from
    // "## Later".
    EXPECT_EQ(bodyOf(plan),
        "# Plan\n\n## Weekly review\n- [ ] Call the bank\n- [ ] Check statements\n\n## Later\nSomeday.\n");
    EXPECT_FALSE(bodyOf(inbox).contains(QStringLiteral("Check statements")));
    // The id moves with the task, so references to it stay valid. It is looked for in the whole
    // file because the body, compared exactly above, does not contain it.
    EXPECT_TRUE(QString::fromUtf8(readAll(plan)).contains(task));
}

TEST_F(IntentsWrites, GetNoteTextWritesTheFilesBodyAsItIsToAPipe)
{
    // The body contains terminal escape sequences for bold text. The run's output is captured
    // rather than shown on a terminal, and there they must arrive unchanged.
    write(inbox, ("---\nid: " + kInboxID.toUtf8() + "\ncreated: 2024-03-02T09:00:00Z\n---\nNow \x1b[1mbold\x1b[0m\n"));
    const QHIntentsFixture::Run read = intents({ "get-note-text", "--note", kInboxID });
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, QStringLiteral("Now \x1b[1mbold\x1b[0m\n"));
}

TEST_F(IntentsWrites, ATaskOfANoteInTheTrashIsStillCompleted)
{
    const QString task = addToInbox(QStringLiteral("Return the library book"));
    ASSERT_FALSE(task.isEmpty());
    const QString trashed = home.collection + QStringLiteral("/.trash/Inbox.md");
    // QFile::rename creates no folders and replaces no existing file, so .trash must already exist
    // and hold no Inbox.md. The task's id was issued while the note was still in its old place.
    ASSERT_TRUE(QFile::rename(inbox, trashed));
    const QHIntentsFixture::Run done = intents({ "complete-task", "--task", task });
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(bodyOf(trashed).contains(QStringLiteral("- [x] Return the library book"))) << bodyOf(trashed).toStdString();
}

TEST_F(IntentsWrites, WithoutTheApplicationWrittenNotesReachTheSearchIndex)
{
    // The test opens the index folder inside the data home that the runs use. It does so before
    // the first run, so each query below must see what another process wrote in the meantime.
    QHSpotlightIndexer indexer(home.root + QStringLiteral("/home/.local/share/Quillhive/caches/search"));
    // Limits the search to the test collection and returns the titles of the notes found.
    const auto titles = [&](const QString &text) { return qhSearchIndexTitles(indexer, text, QUuid::fromString(kFirstID)); };
    // The run has to end successfully before the query, since the program itself updates the index
    // here. The lower-case query finds "Zebra", so case does not matter.
    ASSERT_EQ(intents({ "append-to-note", "--note", kPlanID, "--content", "Zebra crossing" }).exitCode, 0);
    EXPECT_EQ(titles(QStringLiteral("zebra")), QStringList({ "Plan" }));
    ASSERT_EQ(intents({ "create-note", "--title", "Okapi", "--body", "Striped legs." }).exitCode, 0);
    // The word stands only in the body, so the new note is indexed by its text and not just by its
    // title.
    EXPECT_EQ(titles(QStringLiteral("striped")), QStringList({ "Okapi" }));
    ASSERT_EQ(intents({ "add-task", "--text", "Feed the quokka", "--note", kInboxID }).exitCode, 0);
    // A task line is found as part of its note: the result is the title "Inbox", not the task.
    EXPECT_EQ(titles(QStringLiteral("quokka")), QStringList({ "Inbox" }));
}
