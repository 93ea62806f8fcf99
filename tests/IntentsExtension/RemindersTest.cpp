// quillhive-intents answering for tasks as reminders and projects as their lists, each case a real
// run of the program over a copy of tests/fixtures/Intents/reminders with no application running.

#include "tests/support/QHIntentsFixture.h"

#include "QHCore/Index/QHModelSchema.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/NoteFiles/QHFileIndex.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace QHIntentsFixture;

namespace {

// Runs the intents program on a private copy of a small collection and checks its exit code, its
// output, its error text and the files it leaves. SetUp builds the home, copies the collection and
// registers it as the active one; a test then starts the program through intents(). With --json
// the output goes through answer, valueOf and fieldOf, otherwise the plain text is compared as it
// stands. Runs within one test share the files on disk, so later expectations often rest on what
// earlier runs wrote, and their order matters.
const QString kErrandsID = QStringLiteral("5E000000-0000-4000-8000-000000000001");

// The fixture's task ids by their number.
QString task(int number)
{
    // The number is written in decimal and padded with zeros to twelve digits, so task(7) ends in
    // 000000000007 and task(50) in 000000000050.
    return QStringLiteral("5E7A0000-0000-4000-8000-%1").arg(number, 12, 10, QChar(u'0'));
}

QJsonObject answer(const Run &run)
{
    // Output that is no JSON parses to a null document, whose object is empty. A failed run
    // therefore looks like an empty answer here, which is why the tests assert the exit code
    // before they read fields.
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

QJsonArray valueOf(const Run &run)
{
    // A missing "value", or one that is no array, gives an empty array, so callers can loop over
    // it without a check.
    return answer(run).value(QStringLiteral("value")).toArray();
}

// One field of each entity of the answer.
QStringList fieldOf(const Run &run, const QString &field)
{
    // One entry for each entity, in the order of the answer. A field that is missing or is no
    // string becomes an empty string, so positions stay aligned, but booleans can't be read this
    // way.
    QStringList fields;
    for (const QJsonValue &value : valueOf(run))
        fields.append(value.toObject().value(field).toString());
    return fields;
}

// GoogleTest makes a new object for each test, and with it a new temporary directory, so edits
// made by one test are not seen by another.
class Reminders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home comes first: writeGroupFile below opens a file inside it, and QFile creates no
        // missing folders.
        home = make(dir.path(), false);
        collection = dir.path() + QStringLiteral("/Reminders");
        copyFolder(QHTest::fixturePath(QStringLiteral("Intents/reminders")), collection);
        // The active id and the id of the single record must be the same, kFirstID. The store test
        // also names its store file by that id.
        const QJsonObject registry { { QStringLiteral("activeCollectionID"), kFirstID },
            { QStringLiteral("collections"), QJsonArray { record(kFirstID, QStringLiteral("Reminders"), collection, true) } } };
        writeGroupFile(QStringLiteral("collections.json"), QJsonDocument(registry).toJson());
        errands = collection + QStringLiteral("/Errands.md");
    }

    // Replaces the whole file, since WriteOnly truncates. The file is closed on return, so the
    // next run of the program finds all the bytes. A failed ASSERT leaves only this helper; called
    // from SetUp it keeps the test body from running.
    void writeGroupFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.path() + QStringLiteral("/home/.local/share/Quillhive/group/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The return type is qualified because testing::Test has a member named Run, which hides the
    // fixture's type inside this class and the test bodies.
    QHIntentsFixture::Run intents(const QStringList &arguments) { return run(home, arguments); }
    QString today() const
    {
        // Worked out on each call from the local date: on 10 March 2025 it gives
        // .daily/20250310.md, the form of the fixture's own daily note used below.
        return collection + QStringLiteral("/.daily/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral(".md");
    }
    // The task's line as its note holds it now.
    QString lineOf(const QString &path, const QString &words) const
    {
        // Reads the file anew and takes the first line holding the words, matching case. With no
        // such line the result is empty, so a check for some part of the line then fails.
        for (const QString &line : QString::fromUtf8(readAll(path)).split(u'\n')) {
            if (line.contains(words))
                return line;
        }
        return {};
    }

    // Deletes the folder with all its content when the test object goes; the paths below point
    // into it.
    QTemporaryDir dir;
    Home home;
    QString collection;
    QString errands;
};

} // namespace

TEST_F(Reminders, ListIdsDesignateWhatTheirFormSaysCaseSensitiveAndUntrimmed)
{
    const QString errandsList = QStringLiteral("note:") + kErrandsID;
    // Thirteen ids go in. Six are dropped: the two misspelt forms of daily, the capital
    // "Project:", and the three "note:" ids that are empty, no UUID, or a UUID without a note.
    const QHIntentsFixture::Run resolved = intents({ "resolve", "reminders.list", "daily", "Daily", " daily", "project:", "Project:Home", "note:",
        "note:xyz", errandsList, "project:Nobody", "daily", "note:5E000000-0000-4000-8000-0000000000FF", "project:Home",
        "note:" + kErrandsID.toLower(), "--json" });
    ASSERT_EQ(resolved.exitCode, 0) << resolved.err.toStdString();
    // The seven left keep the order they were asked in, and a repeated id is answered again. The
    // lower-case UUID comes back in the upper-case form.
    EXPECT_EQ(fieldOf(resolved, QStringLiteral("id")),
        QStringList({ "daily", "project:", errandsList, "project:Nobody", "daily", "project:Home", errandsList }));
    // Project ids are not checked against the known projects: "project:Nobody" gets its name from
    // the id, and a bare "project:" gets an empty one.
    EXPECT_EQ(fieldOf(resolved, QStringLiteral("name")),
        QStringList({ "Daily Note", "", "Errands", "Nobody", "Daily Note", "Home", "Errands" }));
    EXPECT_EQ(fieldOf(resolved, QStringLiteral("type")), QStringList(7, QStringLiteral("standard")));
}

TEST_F(Reminders, ARemindersFieldsComeFromItsTaskAndNote)
{
    // Ids of the trash are answered too; in the order of the index, not of the ids.
    const QHIntentsFixture::Run resolved = intents({ "resolve", "reminders.reminder", task(7), task(1), task(2), task(4), task(5), task(6), task(8),
        task(40), task(21), task(50), task(1), "--json" });
    ASSERT_EQ(resolved.exitCode, 0) << resolved.err.toStdString();
    // Keyed by id because the order of the answer is not the order asked.
    QHash<QString, QJsonObject> byID;
    for (const QJsonValue &value : valueOf(resolved))
        byID.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    ASSERT_EQ(byID.size(), 10);
    // Eleven ids were asked with task 1 twice. The hash alone would hide a repeated entity, so the
    // array's own size shows that the second request for task 1 adds nothing, unlike a repeated
    // list id.
    EXPECT_EQ(valueOf(resolved).size(), 10);

    const QJsonObject errandsList { { "id", QStringLiteral("note:") + kErrandsID }, { "name", "Errands" }, { "type", "standard" } };
    // Compares the whole object, so a field too many fails as well: an open task without a comment
    // must have neither "completionDate" nor "note", while tags and urls are present though empty.
    EXPECT_EQ(byID.value(task(1)),
        QJsonObject({ { "id", task(1) }, { "title", "Buy milk" }, { "tags", QJsonArray() }, { "urls", QJsonArray() },
            { "dueDate", "2025-03-12" }, { "isCompleted", false }, { "isFlagged", true }, { "list", errandsList } }));
    // Priorities below high give no flag at all, not false.
    for (const int number : { 2, 5, 8 })
        EXPECT_FALSE(byID.value(task(number)).contains(QStringLiteral("isFlagged"))) << number;
    EXPECT_EQ(byID.value(task(7)).value(QStringLiteral("note")).toString(), QStringLiteral("Ask about the boiler"));
    EXPECT_FALSE(byID.value(task(8)).contains(QStringLiteral("note")));
    EXPECT_FALSE(byID.value(task(8)).contains(QStringLiteral("dueDate")));
    // Done and cancelled are both completed; only done has a day.
    EXPECT_TRUE(byID.value(task(4)).value(QStringLiteral("isCompleted")).toBool());
    // Only the first ten characters, the day as yyyy-MM-dd, are compared; whatever follows them is
    // left open.
    EXPECT_EQ(byID.value(task(4)).value(QStringLiteral("completionDate")).toString().left(10), QStringLiteral("2025-03-02"));
    EXPECT_TRUE(byID.value(task(6)).value(QStringLiteral("isCompleted")).toBool());
    EXPECT_FALSE(byID.value(task(5)).value(QStringLiteral("isCompleted")).toBool());
    // A daily note's task without a project is in the daily list; a project's in the project's.
    EXPECT_EQ(byID.value(task(40)).value(QStringLiteral("list")).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("daily"));
    EXPECT_EQ(byID.value(task(21)).value(QStringLiteral("list")).toObject().value(QStringLiteral("id")).toString(),
        QStringLiteral("project:Home"));
    EXPECT_TRUE(byID.contains(task(50)));

    // Text: the title, the list's name and the id.
    const QHIntentsFixture::Run text = intents({ "resolve", "reminders.reminder", task(1) });
    EXPECT_EQ(text.out, QStringLiteral("Buy milk\tErrands\t") + task(1) + u'\n');
    // No ids is a valid request with an empty answer.
    EXPECT_EQ(intents({ "resolve", "reminders.reminder" }).out, QString());
}

TEST_F(Reminders, MatchesAreOpenFirstThenByDueDateAndPriorityAndSuggestionsOnlyOpen)
{
    // Trashed and archived notes are left out; a completed match comes last, an undated open one
    // after the dated ones, and the same day by priority.
    const QString milk = QStringLiteral("Buy milk\tErrands\t") + task(1) + QStringLiteral("\nOat MILK\tErrands\t") + task(2)
        + QStringLiteral("\nMilk the cows\tErrands\t") + task(3) + QStringLiteral("\nReturned milk bottles\tErrands\t") + task(4)
        + u'\n';
    // The second form shows that case is ignored and that spaces and tabs around the text are
    // trimmed.
    for (const QString &text : { QStringLiteral("milk"), QStringLiteral(" MILK\t") }) {
        const QHIntentsFixture::Run found = intents({ "find", "reminders.reminder", text });
        EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
        EXPECT_EQ(found.out, milk) << text.toStdString();
    }
    // A line break is not trimmed, and no text holds an empty needle.
    for (const QString &text : { QStringLiteral("milk\n"), QStringLiteral("  \t") })
        EXPECT_EQ(intents({ "find", "reminders.reminder", text }).out, QString()) << text.toStdString();

    const QHIntentsFixture::Run suggested = intents({ "suggest", "reminders.reminder", "--json" });
    ASSERT_EQ(suggested.exitCode, 0) << suggested.err.toStdString();
    const QJsonArray reminders = valueOf(suggested);
    // This count and the last title checked below both rest on the fixture's tasks; another open
    // task added there could change either.
    ASSERT_EQ(reminders.size(), 50);
    QStringList dues;
    for (const QJsonValue &value : reminders) {
        EXPECT_FALSE(value.toObject().value(QStringLiteral("isCompleted")).toBool()) << value.toObject().value("title").toString().toStdString();
        dues.append(value.toObject().value(QStringLiteral("dueDate")).toString());
    }
    // ISO dates sort as text in the order of their days, and a missing due date reads as an empty
    // string, which sorts first. Comparing with the sorted copy thus checks both the order of the
    // days and that undated tasks lead, the reverse of their place among matches.
    QStringList sorted = dues;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(dues, sorted);
    // Undated ones first, the higher priority first.
    EXPECT_EQ(fieldOf(suggested, QStringLiteral("title")).mid(0, 2), QStringList({ "Call the plumber", "Sweep the yard" }));
    EXPECT_EQ(fieldOf(suggested, QStringLiteral("title")).last(), QStringLiteral("Backlog item 38"));
}

TEST_F(Reminders, TheSwitchHidesSuggestionsAndMatchesButNotLookups)
{
    // Written before the first run of this test; each run is a new process, so no earlier setting
    // can linger in memory.
    writeGroupFile(QStringLiteral("group.com.quillhive.shared.json"), "{\"showInSpotlightAndSiri\": false}");
    EXPECT_EQ(intents({ "suggest", "reminders.reminder" }).out, QString());
    EXPECT_EQ(intents({ "find", "reminders.reminder", "milk" }).out, QString());
    // An id that was handed out earlier must still resolve while the switch is off.
    EXPECT_EQ(intents({ "resolve", "reminders.reminder", task(1) }).out, QStringLiteral("Buy milk\tErrands\t") + task(1) + u'\n');
}

TEST_F(Reminders, ListsAreTheKnownProjectsAndTheDailyNotesMatchedByName)
{
    // Old is archived and Old/Sub lies below it, though a task names it.
    const QHIntentsFixture::Run suggested = intents({ "suggest", "reminders.list" });
    // The columns are name, a middle one and id. For lists the middle one is empty, hence the two
    // tabs in a row; for reminders it holds the list's name.
    EXPECT_EQ(suggested.out,
        QStringLiteral("Groceries\t\tproject:Groceries\nHome\t\tproject:Home\nWork\t\tproject:Work\nDaily Note\t\tdaily\n"));

    struct Case {
        QString text;
        QString answer;
    };
    // "groc" finds Groceries by a part of its name in another case. "Holiday Plans" is not among
    // the suggestions above, yet it is answered as a project of that name, trimmed but with its
    // inner space kept. "Errands" is the name of a note, and still the answer is a project and not
    // the note's list. Blank text gives nothing.
    const QList<Case> cases = {
        { QStringLiteral(" groc "), QStringLiteral("Groceries\t\tproject:Groceries\n") },
        { QStringLiteral("daily"), QStringLiteral("Daily Note\t\tdaily\n") },
        { QStringLiteral(" Holiday Plans "), QStringLiteral("Holiday Plans\t\tproject:Holiday Plans\n") },
        { QStringLiteral("Errands"), QStringLiteral("Errands\t\tproject:Errands\n") },
        { QStringLiteral(" \t"), QString() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(intents({ "find", "reminders.list", c.text }).out, c.answer) << c.text.toStdString();

    // These two kinds have nothing to offer: even a text that names a project, or an arbitrary id,
    // gives empty output.
    for (const char *kind : { "reminders.section", "reminders.locationTrigger" }) {
        EXPECT_EQ(intents({ "find", kind, "Home" }).out, QString());
        EXPECT_EQ(intents({ "suggest", kind }).out, QString());
        EXPECT_EQ(intents({ "resolve", kind, "x" }).out, QString());
    }
    const QHIntentsFixture::Run reindexed = intents({ "reindex", "reminders.list" });
    EXPECT_EQ(reindexed.exitCode, 0) << reindexed.err.toStdString();
}

TEST_F(Reminders, CreateReminderWritesOneTaskLineWhereItsListSays)
{
    // Blank words write nothing, not even today's daily note.
    const QHIntentsFixture::Run blank = intents({ "reminders.createReminder", "--title", QStringLiteral(" \n ") });
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_EQ(blank.err, QStringLiteral("Invalid parameter: the task has no text.\n"));
    EXPECT_FALSE(QFile::exists(today()));

    // A project's list goes to today's daily note with the project; a time of day is dropped.
    const QHIntentsFixture::Run roof = intents({ "reminders.createReminder", "--title", "Fix the roof", "--list", "project:Home Renovation",
        "--due-date", "2025-03-07T23:30", "--is-flagged", "true", "--tag", "house", "--section", "x", "--json" });
    ASSERT_EQ(roof.exitCode, 0) << roof.err.toStdString();
    // The line break at the start and the end of file after the match prove a line of its own at
    // the end of the note. The full match also shows what became of the options: the flag is
    // priority:high, the space in the project's name is a hyphen, and the tag and the section
    // leave no trace.
    EXPECT_TRUE(QString::fromUtf8(readAll(today())).endsWith(
        QStringLiteral("\n- [ ] Fix the roof due:2025-03-07 priority:high project:Home-Renovation\n")));
    const QJsonObject dialog = answer(roof).value(QStringLiteral("dialog")).toObject();
    // The wording of the day, between this start and the end checked next, is left open.
    EXPECT_TRUE(dialog.value(QStringLiteral("full")).toString().startsWith(QStringLiteral("Added Fix the roof, due ")));
    EXPECT_TRUE(dialog.value(QStringLiteral("full")).toString().endsWith(QStringLiteral(", to today's daily note.")));
    EXPECT_EQ(dialog.value(QStringLiteral("supporting")).toString(), QStringLiteral("Added to today's daily note."));
    const QJsonObject written = valueOf(roof).first().toObject();
    EXPECT_EQ(written.value(QStringLiteral("dueDate")).toString(), QStringLiteral("2025-03-07"));
    // The list is answered with the hyphenated name that was written, not with the id that was
    // passed in.
    EXPECT_EQ(written.value(QStringLiteral("list")).toObject().value(QStringLiteral("id")).toString(),
        QStringLiteral("project:Home-Renovation"));

    // A "note:" id that is no UUID is no list; a list's name finds its project.
    ASSERT_EQ(intents({ "reminders.createReminder", "--title", "Stray", "--list", "note:xyz" }).exitCode, 0);
    // Each run appends to the same daily note, so endsWith can only be checked right after the run
    // that wrote the line.
    EXPECT_TRUE(QString::fromUtf8(readAll(today())).endsWith(QStringLiteral("\n- [ ] Stray\n")));
    ASSERT_EQ(intents({ "reminders.createReminder", "--title", "Apples", "--list", "groc" }).exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(readAll(today())).endsWith(QStringLiteral("\n- [ ] Apples project:Groceries\n")));

    // A note's list: into that note, a time alone gives no due day, false no priority, and the
    // note text becomes the task's comment.
    const QHIntentsFixture::Run parcel = intents({ "reminders.createReminder", "--title", "Return parcel", "--list", "note:" + kErrandsID,
        "--due-date", "T09:00", "--is-flagged", "false", "--note", "  Bring the receipt \n", "--json" });
    ASSERT_EQ(parcel.exitCode, 0) << parcel.err.toStdString();
    // The note text is trimmed of its spaces and line break and follows its task as a quoted line.
    EXPECT_TRUE(QString::fromUtf8(readAll(errands)).endsWith(QStringLiteral("\n- [ ] Return parcel\n> Bring the receipt\n")))
        << readAll(errands).toStdString();
    EXPECT_EQ(answer(parcel).value(QStringLiteral("dialog")).toObject(),
        QJsonObject({ { "full", "Added Return parcel, to \"Errands\"." }, { "supporting", "Added to \"Errands\"." } }));
    const QJsonObject comment = valueOf(parcel).first().toObject();
    EXPECT_EQ(comment.value(QStringLiteral("note")).toString(), QStringLiteral("Bring the receipt"));
    EXPECT_FALSE(comment.contains(QStringLiteral("dueDate")));
    // A flag passed as false leaves the field out of the answer altogether, just as when no flag
    // was given.
    EXPECT_FALSE(comment.contains(QStringLiteral("isFlagged")));

    // Asked twice, written twice: each answer names its own task.
    const QHIntentsFixture::Run again = intents({ "reminders.createReminder", "--title", "Return parcel", "--list", "note:" + kErrandsID, "--json" });
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Same title and same list, so only the id can tell the two tasks apart.
    EXPECT_NE(valueOf(again).first().toObject().value("id"), comment.value("id"));
    EXPECT_EQ(QString::fromUtf8(readAll(errands)).count(QStringLiteral("- [ ] Return parcel")), 2);

    // A daily note named as a note's list is spoken of by its day; an inner line break is a space.
    const QHIntentsFixture::Run daily = intents({ "reminders.createReminder", "--title", "Feed\nthe cat", "--list",
        "note:5E000000-0000-4000-8000-000000000004", "--json" });
    ASSERT_EQ(daily.exitCode, 0) << daily.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readAll(collection + QStringLiteral("/.daily/20250310.md"))).endsWith(QStringLiteral("\n- [ ] Feed the cat\n")));
    const QString dailyAnswer = answer(daily).value(QStringLiteral("dialog")).toObject().value(QStringLiteral("full")).toString();
    EXPECT_TRUE(dailyAnswer.startsWith(QStringLiteral("Added Feed the cat, to "))) << dailyAnswer.toStdString();
    // Errands was named in quotes above; for a daily note no title may be quoted.
    EXPECT_FALSE(dailyAnswer.contains(u'"')) << dailyAnswer.toStdString();
    // Though the request named the note by its UUID, the answer puts the task in the daily list.
    EXPECT_EQ(valueOf(daily).first().toObject().value(QStringLiteral("list")).toObject().value(QStringLiteral("id")).toString(),
        QStringLiteral("daily"));

    // A well-formed UUID without a note fails the request, whereas "note:xyz" above was taken as
    // no list at all.
    const QHIntentsFixture::Run missing = intents({ "reminders.createReminder", "--title", "Lost", "--list", "note:5E000000-0000-4000-8000-0000000000FF" });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QStringLiteral("No note found with ID 5E000000-0000-4000-8000-0000000000FF.\n"));
    const QHIntentsFixture::Run badDate = intents({ "reminders.createReminder", "--title", "Bad", "--due-date", "tomorrow" });
    // A value that can't be read as a date ends with 2; requests that were understood but could
    // not be carried out end with 1.
    EXPECT_EQ(badDate.exitCode, 2);
}

TEST_F(Reminders, UpdateReminderEditsOnlyWhatChangesAndAnswersInOneSentence)
{
    struct Case {
        QStringList arguments;
        // The first line of the output; left empty where the wording is not compared, as in the
        // last case, whose title and due day both change.
        QString answer;
        QString path;
        // Finds the line as it reads after the run, so a case that renames the task gives the new
        // title here.
        QString words;
        // What the task's line holds after the run; none: the file is unchanged.
        QStringList line;
    };
    const QString homeJobs = collection + QStringLiteral("/Home Jobs.md");
    const QString workPlan = collection + QStringLiteral("/Work Plan.md");
    // The cases run in turn on the same files. Values the task already has leave the file as it
    // was and are still answered as done: the first title differs only by outer spaces, task 4 is
    // done already, and task 5 has no flag to lose. A time without a day clears the due day but
    // keeps priority, project and contexts. When several things change, one sentence is chosen:
    // the flag wins over the list, and completion over the due day. A target may also be a title,
    // as "Cancelled errand" shows.
    const QList<Case> cases = {
        { { "--target", task(1), "--title", " Buy milk " }, "Updated Buy milk.", errands, "Buy milk", {} },
        { { "--target", task(1), "--title", "Buy Milk" }, "Updated Buy Milk.", errands, "Buy Milk",
            { "- [ ] Buy Milk due:2025-03-12 priority:high" } },
        { { "--target", task(4), "--is-completed", "true" }, "Marked Returned milk bottles done.", errands, "Returned", {} },
        { { "--target", task(5), "--is-flagged", "false" }, "Unflagged Fix the tap.", errands, "Fix the tap", {} },
        { { "--target", task(20), "--due-date", "T10:00" }, "Paint the fence has no due date now.", homeJobs, "Paint the fence",
            { "- [ ] Paint the fence priority:medium project:Home context:errands context:phone" } },
        { { "--target", task(8), "--list", "project:Home", "--is-flagged", "true", "--url", "https://x.org" },
            "Flagged Sweep the yard.", errands, "Sweep the yard", { "- [ ] Sweep the yard ", " priority:high", " project:Home" } },
        { { "--target", task(3), "--is-completed", "true", "--due-date", "2025-03-15", "--tag", "farm" },
            "Marked Milk the cows done.", errands, "Milk the cows", { "- [x] Milk the cows", " due:2025-03-15" } },
        { { "--target", "Cancelled errand", "--is-completed", "false" }, "Reopened Cancelled errand.", errands, "Cancelled errand",
            { "- [ ] Cancelled errand due:2025-03-05" } },
        // The new words keep the due day set in the same request.
        { { "--target", task(30), "--title", "Write the report", "--due-date", "2025-03-21" }, {}, workPlan, "Write the report",
            { "- [ ] Write the report due:2025-03-21 project:Work" } },
    };
    for (const Case &c : cases) {
        // Read again for each case, so it is compared with the state the previous case left and
        // not with the fixture.
        const QByteArray before = readAll(c.path);
        const QHIntentsFixture::Run updated = intents(QStringList { "reminders.updateReminder" } + c.arguments);
        const std::string label = c.arguments.join(u' ').toStdString();
        ASSERT_EQ(updated.exitCode, 0) << label << ": " << updated.err.toStdString();
        if (!c.answer.isEmpty()) {
            // More output may follow the sentence, so only the first line is compared.
            EXPECT_EQ(updated.out.section(u'\n', 0, 0), c.answer) << label;
        }
        if (c.line.isEmpty()) {
            // Byte for byte, so even a rewrite that changed nothing but line breaks would fail.
            EXPECT_EQ(readAll(c.path), before) << label;
        }
        for (const QString &part : c.line)
            EXPECT_TRUE(lineOf(c.path, c.words).contains(part)) << label << ": " << lineOf(c.path, c.words).toStdString();
    }
    // Rests on the last case above, which gave task 30 this title. With the due day as the only
    // change, the sentence speaks of the day.
    EXPECT_TRUE(intents({ "reminders.updateReminder", "--target", task(30), "--due-date", "2025-03-22" })
                    .out.startsWith(QStringLiteral("Write the report is now due ")));
}

TEST_F(Reminders, UpdateReminderRefusesBeforeAnyEdit)
{
    struct Case {
        QStringList arguments;
        QString error;
    };
    const QString move = QStringLiteral(
        "Operation would violate a structural invariant: Quillhive can't move a task to another note by voice yet \u2014 its list "
        "can be a project.\n");
    // The first two and the third pair a forbidden request with an edit that would be allowed
    // elsewhere, so the edit must not slip through before the refusal. The second even names the
    // note the task is already in: any "note:" list is refused here, while a project's list was
    // accepted in the test before.
    const QList<Case> cases = {
        { { "--target", task(1), "--title", "Other", "--list", "daily" }, move },
        { { "--target", task(1), "--is-flagged", "false", "--list", "note:" + kErrandsID }, move },
        { { "--target", task(50), "--title", "Back" },
            "Operation would violate a structural invariant: \"Old Errands\" is in the Trash \u2014 restore it first.\n" },
        { { "--target", "5E7A0000-0000-4000-8000-0000000009FF", "--title", "x" },
            "No task found with ID 5E7A0000-0000-4000-8000-0000000009FF.\n" },
    };
    // Taken once, before all the cases, since none of them may write; the comparison after the
    // loop covers them together.
    const QByteArray errandsBefore = readAll(errands);
    const QByteArray trashedBefore = readAll(collection + QStringLiteral("/.trash/Old Errands.md"));
    for (const Case &c : cases) {
        const QHIntentsFixture::Run refused = intents(QStringList { "reminders.updateReminder" } + c.arguments);
        EXPECT_EQ(refused.exitCode, 1) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(refused.err, c.error);
    }
    EXPECT_EQ(readAll(errands), errandsBefore);
    EXPECT_EQ(readAll(collection + QStringLiteral("/.trash/Old Errands.md")), trashedBefore);
}

TEST_F(Reminders, CreateListAddsTheProjectOnceAndAnswersTheNameGiven)
{
    const QString projects = collection + QStringLiteral("/.config/projects.json");
    const QHIntentsFixture::Run blank = intents({ "reminders.createList", "--name", QStringLiteral(" \t\n") });
    EXPECT_EQ(blank.exitCode, 1);
    EXPECT_EQ(blank.err, QStringLiteral("Invalid parameter: the list has no name.\n"));

    const QHIntentsFixture::Run made = intents({ "reminders.createList", "--name", "  Home Repairs ", "--type", "standard", "--json" });
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The name is trimmed and its inner space becomes a hyphen, in both the id and the name
    // answered.
    EXPECT_EQ(valueOf(made),
        QJsonArray({ QJsonObject({ { "id", "project:Home-Repairs" }, { "name", "Home-Repairs" }, { "type", "standard" } }) }));
    const QJsonObject registry = QJsonDocument::fromJson(readAll(projects)).object();
    EXPECT_TRUE(registry.contains(QStringLiteral("Home-Repairs")));
    // Six entries in all; a further one, such as a second under the name with the space, would
    // fail here.
    EXPECT_EQ(registry.size(), 6);

    const QByteArray before = readAll(projects);
    // Differs from the existing project only in case. It counts as the same one, so the file stays
    // untouched, yet the answer repeats the spelling just given.
    const QHIntentsFixture::Run again = intents({ "reminders.createList", "--name", "home-repairs" });
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, QStringLiteral("home-repairs\t\tproject:home-repairs\n"));
    EXPECT_EQ(readAll(projects), before);
    // The suggestions, by contrast, show the spelling in the registry, which is still the first
    // one.
    EXPECT_TRUE(intents({ "suggest", "reminders.list" }).out.contains(QStringLiteral("Home-Repairs\t\tproject:Home-Repairs\n")));
}

TEST_F(Reminders, TheApplicationsStoreIsReadButNeverWritten)
{
    // The store the application keeps for the collection, as its rebuild leaves it.
    const std::shared_ptr<QHModelStore> built = QHFileIndex::build(collection);
    ASSERT_TRUE(built);
    const QString caches = dir.path() + QStringLiteral("/home/.local/share/Quillhive/caches");
    QDir().mkpath(caches);
    const QString store = caches + u'/' + kFirstID + QStringLiteral(".store");
    // VACUUM INTO writes the whole database to a new single file. The folder must exist by now,
    // and the target must not already hold data.
    built->connect()->exec("VACUUM INTO '" + store.toStdString() + "'");
    {
        // The inner scope closes this connection before the digest is taken and before the program
        // opens the file.
        SQLite::Database marked(store.toStdString(), SQLite::OPEN_READWRITE);
        marked.exec("PRAGMA application_id = " + std::to_string(QHModelSchema::applicationID));
        marked.exec("PRAGMA user_version = " + std::to_string(QHModelSchema::fingerprint()));
    }
    const auto digest = [&] { return QCryptographicHash::hash(readAll(store), QCryptographicHash::Sha256); };
    const QByteArray before = digest();

    const QHIntentsFixture::Run updated = intents({ "reminders.updateReminder", "--target", task(8), "--is-flagged", "true",
        "--is-completed", "true", "--note", "Done early", "--title", "Sweep the whole yard" });
    ASSERT_EQ(updated.exitCode, 0) << updated.err.toStdString();
    // Title, flag, comment and completion all change in one request; completion gives the
    // sentence, and it uses the new title.
    EXPECT_EQ(updated.out.section(u'\n', 0, 0), QStringLiteral("Marked Sweep the whole yard done."));
    EXPECT_TRUE(lineOf(errands, QStringLiteral("Sweep the whole yard")).startsWith(QStringLiteral("- [x] Sweep the whole yard ")));
    // The note was edited, but the store must keep the same bytes and so still describe the note
    // as it was.
    EXPECT_EQ(digest(), before);
    // With write-ahead logging, changes would first go to this file beside the store and leave the
    // digest as it was. So it must be missing or empty too.
    EXPECT_FALSE(QFile::exists(store + QStringLiteral("-wal")) && QFileInfo(store + QStringLiteral("-wal")).size() > 0);
}
