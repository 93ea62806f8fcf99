// The assistant commands over notes, each a real run of quillhive-intents on a temporary
// collection, with the shared privacy switches written by the test.

#include "tests/support/QHIntentsFixture.h"

#include "QHIntents/QHIntentIndex.h"
#include "QHPlatform/QHLocalChannel.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace QHIntentsFixture;

namespace {

// The first id is written into Plan.md by SetUp(); the second belongs to an archived note that
// make() puts in the collection.
const QString kPlanID = QStringLiteral("7B000000-0000-4000-8000-000000000001");
const QString kArchivedID = QStringLiteral("6E1D0000-0000-4000-8000-000000000006");

// A fatal assertion needs a function that returns void, so the check sits here. On failure it
// leaves only this helper, and the test continues with the failure recorded.
void write(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(writeFile(path, bytes));
}

// Output that is not JSON, or has no "value" array, also gives an empty array. A test that expects
// no results therefore checks the exit code as well, and one that takes first() must know the
// array is not empty.
QJsonArray valueOf(const QHIntentsFixture::Run &run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("value")).toArray();
}

// The order of the answer is kept, so callers can check ranking as well as membership. An entity
// without a name adds an empty string.
QStringList namesOf(const QHIntentsFixture::Run &run)
{
    QStringList names;
    for (const QJsonValue &value : valueOf(run))
        names.append(value.toObject().value(QStringLiteral("name")).toString());
    return names;
}

// Each test gets its own temporary directory and a freshly made collection, so notes and switches
// written by one test are not seen by the next. Commands run as separate processes, and the files
// are what carries state from one run to another.
class AssistantNotes : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = make(dir.path());
        plan = home.collection + QStringLiteral("/Plan.md");
        // The text ends in exactly one line break, which the append test relies on when it
        // compares the end of the file.
        write(plan, ("---\nid: " + kPlanID.toUtf8() + "\ncreated: 2024-03-01T09:00:00Z\n---\n# Plan\nSome text.\n"));
    }

    QHIntentsFixture::Run intents(const QStringList &arguments) { return run(home, arguments); }
    // A change takes effect with the next call of intents(), even in the middle of a test, because
    // each call starts a new process.
    void setSwitches(const QByteArray &json)
    {
        write(home.root + QStringLiteral("/home/.local/share/Quillhive/group/group.com.quillhive.shared.json"), json);
    }

    QTemporaryDir dir;
    Home home;
    QString plan;
};

} // namespace

TEST_F(AssistantNotes, CreateTrimsTheNameDropsFolderAndAttachmentsAndPinsInTheFile)
{
    // A name of nothing but white space is trimmed to nothing and treated as no name: the note is
    // shown as "Untitled".
    const QHIntentsFixture::Run untitled = intents({ "notes.createNote", "--name", " \n\t ", "--json" });
    ASSERT_EQ(untitled.exitCode, 0) << untitled.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(untitled.out.toUtf8()).object();
    EXPECT_EQ(answer.value(QStringLiteral("dialog")).toObject().value(QStringLiteral("full")).toString(),
        QStringLiteral("Created a new note."));
    const QJsonObject entity = valueOf(untitled).first().toObject();
    EXPECT_EQ(entity.value(QStringLiteral("name")).toString(), QStringLiteral("Untitled"));
    EXPECT_TRUE(entity.value(QStringLiteral("content")).isNull());
    EXPECT_EQ(entity.value(QStringLiteral("attachments")).toArray(), QJsonArray());
    EXPECT_TRUE(entity.value(QStringLiteral("folder")).isNull());
    const QString id = entity.value(QStringLiteral("id")).toString();
    // The file of an unnamed note is named after its id. The name is also not marked as locked,
    // unlike that of the note created with a name below.
    const QString untitledFile = QString::fromUtf8(readAll(home.collection + u'/' + id + QStringLiteral(".md")));
    EXPECT_TRUE(untitledFile.contains(QStringLiteral("id: ") + id)) << untitledFile.toStdString();
    EXPECT_FALSE(untitledFile.contains(QStringLiteral("qh-name-locked: true")));

    // The folder and the attachment are accepted without an error but have no effect. Only the
    // name is trimmed; the content keeps its spaces at both ends.
    const QHIntentsFixture::Run trip = intents({ "notes.createNote", "--name", " Trip ", "--content", "  Pack light.  ", "--folder", "x",
        "--attachment", "a.png", "--is-pinned" });
    ASSERT_EQ(trip.exitCode, 0) << trip.err.toStdString();
    // Without --json the sentence for the user is the first line of the output.
    EXPECT_EQ(trip.out.section(u'\n', 0, 0), QStringLiteral("Created the note \"Trip\"."));
    const QString tripFile = QString::fromUtf8(readAll(home.collection + QStringLiteral("/Trip.md")));
    // The content follows the closing line of the front matter directly, and no line break is
    // added at its end.
    EXPECT_TRUE(tripFile.endsWith(QStringLiteral("\n---\n  Pack light.  "))) << tripFile.toStdString();
    // Pinning is stored in the note's own front matter, under the key for favourites.
    EXPECT_TRUE(tripFile.contains(QStringLiteral("qh-favourite: true"))) << tripFile.toStdString();
    EXPECT_TRUE(tripFile.contains(QStringLiteral("qh-name-locked: true"))) << tripFile.toStdString();
    EXPECT_FALSE(QDir(home.collection + QStringLiteral("/x")).exists());
    // The pinned note reads back pinned from the files.
    const QHIntentsFixture::Run pinned = intents({ "find", "notes.note", "trip", "--json" });
    // The size is asserted first because first() on an empty array is not allowed.
    ASSERT_EQ(valueOf(pinned).size(), 1);
    EXPECT_TRUE(valueOf(pinned).first().toObject().value(QStringLiteral("isPinned")).toBool());
}

TEST_F(AssistantNotes, AppendNamesTheNoteAndPassesTheWritersRefusals)
{
    const QHIntentsFixture::Run planned = intents({ "notes.appendText", "--target", kPlanID, "--content", "From the assistant" });
    EXPECT_EQ(planned.exitCode, 0) << planned.err.toStdString();
    EXPECT_EQ(planned.out.section(u'\n', 0, 0), QStringLiteral("Added to \"Plan\"."));
    // One empty line separates the old text from the new, and the file ends with a single line
    // break again.
    EXPECT_TRUE(readAll(plan).endsWith("Some text.\n\nFrom the assistant\n"));

    // Another command creates today's note first, and its id is taken from the JSON answer.
    // Appending by that id shows that the sentence depends on what the target is, not on which
    // command was used.
    const QHIntentsFixture::Run daily = intents({ "append-to-daily-note", "--content", "Morning", "--json" });
    ASSERT_EQ(daily.exitCode, 0) << daily.err.toStdString();
    const QString dailyID = valueOf(daily).first().toObject().value(QStringLiteral("id")).toString();
    const QHIntentsFixture::Run toDaily = intents({ "notes.appendText", "--target", dailyID, "--content", "Evening" });
    EXPECT_EQ(toDaily.exitCode, 0) << toDaily.err.toStdString();
    EXPECT_EQ(toDaily.out.section(u'\n', 0, 0), QStringLiteral("Added to today's daily note."));

    // The bytes are kept so that the refusal can be shown to leave the file exactly as it was, not
    // merely without the new text.
    const QByteArray before = readAll(plan);
    const QHIntentsFixture::Run empty = intents({ "notes.appendText", "--target", kPlanID, "--content", " \n " });
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, QStringLiteral("Operation would violate a structural invariant: Content was empty \u2014 nothing to append.\n"));
    EXPECT_EQ(readAll(plan), before);
}

TEST_F(AssistantNotes, TheSwitchOffHandsOutNoNote)
{
    setSwitches("{\"showInSpotlightAndSiri\": false}");
    // With the switch off the queries still succeed and answer with an empty list, so the caller
    // gets no error. Even an exact id finds nothing.
    for (const QStringList &query : { QStringList { "find", "notes.note", "groceries" }, QStringList { "suggest", "notes.note" },
             QStringList { "resolve", "notes.note", kPlanID } }) {
        const QHIntentsFixture::Run answered = intents(query + QStringList { "--json" });
        EXPECT_EQ(answered.exitCode, 0) << answered.err.toStdString();
        EXPECT_EQ(valueOf(answered), QJsonArray()) << query.join(u' ').toStdString();
    }
    // Nor can a command name one.
    const QHIntentsFixture::Run append = intents({ "notes.appendText", "--target", kPlanID, "--content", "Hidden" });
    // The hidden note's id is handled as a bad argument, which gives 2, where the refusal of empty
    // content gives 1.
    EXPECT_EQ(append.exitCode, 2);
    EXPECT_FALSE(readAll(plan).contains("Hidden"));
}

TEST_F(AssistantNotes, TitlesAreMatchedPlainlyWithTheNoteSuffixDroppedAndArchivedNotesOnlyByID)
{
    // The body has no heading, so the title that the queries match is the file's name.
    write(home.collection + QStringLiteral("/Weekly groceries.md"),
        "---\nid: 7B000000-0000-4000-8000-0000000000A1\ncreated: 2024-03-01T09:00:00Z\n---\nMilk.\n");
    // Every query here runs with --json, since namesOf() reads the JSON answer.
    const auto names = [&](const QStringList &arguments) { return namesOf(intents(arguments + QStringList { "--json" })); };
    // The collection may hold other notes that match this word, so only membership is checked. The
    // longer queries below must give exactly one note.
    EXPECT_TRUE(names({ "find", "notes.note", "Groceries" }).contains(QStringLiteral("Weekly groceries")));
    EXPECT_EQ(names({ "find", "notes.note", " \tweekly groceries " }), QStringList({ "Weekly groceries" }));
    // The last word is dropped before matching: "weekly groceries note" is looked up as "weekly
    // groceries", and the plural works the same way.
    EXPECT_EQ(names({ "find", "notes.note", "weekly groceries note" }), QStringList({ "Weekly groceries" }));
    EXPECT_EQ(names({ "find", "notes.note", "weekly groceries notes" }), QStringList({ "Weekly groceries" }));
    // A note whose title holds the suffix is found by it whole.
    EXPECT_EQ(names({ "find", "notes.note", "meeting notes 01" }), QStringList({ "Meeting notes 01" }));
    // A blank query finds nothing instead of matching every title.
    EXPECT_TRUE(names({ "find", "notes.note", "   " }).isEmpty());

    EXPECT_TRUE(names({ "find", "notes.note", "archived" }).isEmpty());
    EXPECT_FALSE(names({ "suggest", "notes.note" }).contains(QStringLiteral("Archived plan")));
    // An id names one note on purpose, so it reaches the archived note that both searching and
    // suggesting leave out.
    EXPECT_EQ(names({ "resolve", "notes.note", kArchivedID }), QStringList({ "Archived plan" }));
    // Folders and accounts are never found.
    EXPECT_TRUE(names({ "find", "notes.folder", "plan" }).isEmpty());
    EXPECT_TRUE(names({ "suggest", "notes.account" }).isEmpty());
    // The folder entity is known to the program, so asking for one is no usage error: the run
    // succeeds with an empty list.
    const QHIntentsFixture::Run folder = intents({ "resolve", "notes.folder", "Inbox", "--json" });
    EXPECT_EQ(folder.exitCode, 0) << folder.err.toStdString();
    EXPECT_EQ(valueOf(folder), QJsonArray());
}

TEST_F(AssistantNotes, SixtyMatchesAnswerTheFiftyNewest)
{
    // The time is taken once, so the ages of all the files are measured from the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each file is one minute newer than the one before: number 1 is dated 3600 seconds ago and
    // number 60 just 60 seconds ago.
    for (int i = 1; i <= 60; ++i) {
        // The number is padded to two digits, so 1 becomes "01". In the ids below this also keeps
        // the last group at its twelve digits.
        const QString path = home.collection + QStringLiteral("/Trip log %1.md").arg(i, 2, 10, QLatin1Char('0'));
        write(path, QStringLiteral("---\nid: 7C000000-0000-4000-8000-0000000000%1\ncreated: 2024-03-01T09:00:00Z\n---\nDay.\n")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .toUtf8());
        // Trip log 60 is the newest.
        qhSetContentModificationTime(path, QHFileTime { now - (61 - i) * 60, 0 });
    }
    // The last argument is a logging rule that turns on the category whose line is read from the
    // error output below. The call is qualified because the variable being declared hides the
    // function of the same name.
    const QHIntentsFixture::Run run = QHIntentsFixture::run(home, { "find", "notes.note", "trip log", "--json" },
        QStringLiteral("com.quillhive.Siri.info=true"));
    const QStringList found = namesOf(run);
    // The line counts every match, and the live notes neither in the trash nor archived.
    EXPECT_TRUE(run.err.contains(QStringLiteral("NoteQuery: matching trip log \u2192 60 of 120"))) << run.err.toStdString();
    // The limit cuts the answer to 50 while the logged line still says 60. Newest first, that
    // leaves numbers 60 down to 11.
    ASSERT_EQ(found.size(), 50);
    EXPECT_EQ(found.first(), QStringLiteral("Trip log 60"));
    EXPECT_EQ(found.last(), QStringLiteral("Trip log 11"));
}

TEST_F(AssistantNotes, CommentsKeptPrivateLeaveANoteOfCommentsWithoutContent)
{
    write(home.collection + QStringLiteral("/Remarks.md"),
        "---\nid: 7B000000-0000-4000-8000-0000000000C1\ncreated: 2024-03-01T09:00:00Z\n---\n<!-- only mine -->\n");
    // A note that is not found gives the text "missing", which is not null, so the check for null
    // content below cannot pass just because the search came back empty.
    const auto content = [&] {
        const QJsonArray found = valueOf(intents({ "find", "notes.note", "remarks", "--json" }));
        return found.isEmpty() ? QJsonValue(QStringLiteral("missing")) : found.first().toObject().value(QStringLiteral("content"));
    };
    // No switch has been written yet, so this is the behaviour without a choice by the user: the
    // note is found, but its content is null.
    EXPECT_TRUE(content().isNull());
    setSwitches("{\"keepCommentsPrivate\": false}");
    EXPECT_EQ(content().toString(), QStringLiteral("<!-- only mine -->\n"));
}

TEST_F(AssistantNotes, SearchAndReindexGoToTheRunningApplicationAndOpenHandsTheLinkToQuillhive)
{
    // The list is declared before the channel, so it outlives the handler that adds to it.
    QList<QJsonObject> asked;
    QHLocalChannel channel;
    // The test itself listens where the command expects the running application, and records what
    // it is asked.
    ASSERT_TRUE(channel.listen(QHLocalChannel::socketPath(QHIntentIndex::channelName()),
        [&](const QJsonObject &request, const QHLocalChannel::Respond &respond) {
            asked.append(request);
            const QString action = request.value(QStringLiteral("action")).toString();
            // The key of the reply depends on the action: "searched" for a search and "reindexing"
            // for the other request.
            respond({ { action == QLatin1String("searchInApp") ? QStringLiteral("searched") : QStringLiteral("reindexing"), true } });
        }));
    const QHIntentsFixture::Run searched = runBeside(home, { "system.searchInApp", "--criteria", "  x " });
    EXPECT_EQ(searched.exitCode, 0) << searched.err.toStdString();
    EXPECT_EQ(searched.out, QString());
    const QHIntentsFixture::Run reindexed = runBeside(home, { "reindex", "notes.note" });
    EXPECT_EQ(reindexed.exitCode, 0) << reindexed.err.toStdString();
    ASSERT_EQ(asked.size(), 2);
    // The search text is passed on untrimmed. The reindex request below carries the action alone,
    // without the entity named on the command line.
    EXPECT_EQ(asked[0], QJsonObject({ { QStringLiteral("action"), QStringLiteral("searchInApp") }, { QStringLiteral("query"), QStringLiteral("  x ") } }));
    EXPECT_EQ(asked[1], QJsonObject({ { QStringLiteral("action"), QStringLiteral("reindex") } }));

    // A stand-in quillhive records the link it is given.
    const QString stub = home.root + QStringLiteral("/bin");
    const QString given = home.root + QStringLiteral("/given.txt");
    write(stub + QStringLiteral("/quillhive"), ("#!/bin/sh\necho \"$@\" > '" + given + "'\n").toUtf8());
    // A script can only be started with the execute permission. The call sets the permissions
    // anew, without write access, so the script has to be written before it.
    QFile::setPermissions(stub + QStringLiteral("/quillhive"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QHIntentsFixture::Run opened = runBeside(home, { "system.open", "--target", kPlanID }, stub);
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    QElapsedTimer clock;
    clock.start();
    // The command may return before the script has written its file, so the test looks for it
    // every 50 ms for up to ten seconds.
    while (!QFile::exists(given) && clock.elapsed() < 10000)
        QThread::msleep(50);
    // The line break at the end comes from echo, not from the link.
    EXPECT_EQ(readAll(given), "quillhive://open?id=" + kPlanID.toUtf8() + "\n");
}
