// The text, token, comment and delete edits against real note files and a real index store:
// each edit of a fixture note against its expected file in tests/fixtures/TaskEdits/edits (every
// other line byte for byte), the task's index row after each edit, the comment readers, and the
// refusals and failures, which leave the file's bytes as they were and give the turn back; and
// edits at the top of a body, after which the index and the file's entries are what a fresh read
// of the file makes of them.

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <gtest/gtest.h>

using namespace QHTaskEditsTest;

namespace {

// QUuid::fromString gives a null id for a text it can't parse, so a mistyped constant would show
// up as a task that isn't found.
QUuid task(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

// The outline fixture's tasks, by their words.
const QUuid planTrip = task("3C000001-0000-4000-8000-000000000001");
const QUuid pack = task("3C000002-0000-4000-8000-000000000002");
const QUuid taskA = task("3C000003-0000-4000-8000-000000000003");
const QUuid sub = task("3C000004-0000-4000-8000-000000000004");
const QUuid taskB = task("3C000005-0000-4000-8000-000000000005");
const QUuid loose = task("3C000006-0000-4000-8000-000000000006");
const QUuid more = task("3C000007-0000-4000-8000-000000000007");
const QUuid callAnn = task("3C000008-0000-4000-8000-000000000008");
const QUuid fixTap = task("3C000009-0000-4000-8000-000000000009");
const QUuid payRent = task("3C00000A-0000-4000-8000-00000000000A");
// The id of the note, not of a task. It goes to the edits that take a note id in place of a path
// and find the file through the index.
const QUuid outlineNote = task("6F1C2A40-3333-4333-8333-333333333333");

const QUuid trackedAnn = task("1A000001-0000-4000-8000-000000000001");
const QUuid trackedPlants = task("1A000003-0000-4000-8000-000000000003");
const QUuid trackedReport = task("1A000005-0000-4000-8000-000000000005");
const QUuid trackedTildes = task("1A000006-0000-4000-8000-000000000006");
const QUuid crlfRent = task("2B000001-0000-4000-8000-000000000001");
const QUuid crlfPlants = task("2B000002-0000-4000-8000-000000000002");
// Stands for a task that can't be found by its id. With a fallback line the edit can still reach a
// task, as in plain.md; with -1 it is refused.
const QUuid unknown = task("FFFFFFFF-0000-4000-8000-000000000000");

// Needs a day QHDateOnly can read, as the optional is dereferenced without a check.
QDateTime day(const char *text)
{
    return *QHDateOnly::localDate(QString::fromLatin1(text));
}

// The user's project word is "project"; "area" is the one used before.
struct EarlierProjectWord : QHProjectTermsSource {
    std::optional<QHProjectTermsSnapshot> load() override
    {
        return QHProjectTermsSnapshot(QStringLiteral("project"), QStringLiteral("projects"), { QStringLiteral("area") },
            { QStringLiteral("areas") });
    }
};

// Sets the project words for as long as it lives. The destructor takes the source away again even
// when an ASSERT leaves the test early, so the tests that follow don't inherit these words.
struct ProjectWords {
    ProjectWords() { QHProjectTerms::shared().setSource(std::make_shared<EarlierProjectWord>()); }
    ~ProjectWords() { QHProjectTerms::shared().setSource(nullptr); }
};

using Start = std::function<void(const QString &path, Surgeon::Completion)>;

} // namespace

// Runs each edit on a freshly placed note and compares the whole file. An edit that changes
// nothing must report that nothing was written and yet give no reason, which is how it differs
// from a refusal.
TEST(TaskFileEdits, FixtureNotesBecomeTheExpectedFiles)
{
    const ProjectWords words;
    struct Case {
        const char *note;
        Start start;
        // The expected file in edits/; "" when the line does not change and the file stays.
        const char *expected;
    };
    // This builder and the ones after it capture by value, because the edit they return is stored
    // in the table and started long after the builder's own arguments are gone.
    const auto text = [](QUuid id, qint64 fallback, const char *remainder) {
        return [=](const QString &path, Surgeon::Completion done) {
            Surgeon::setTaskText(path, id, fallback, QString::fromUtf8(remainder), done);
        };
    };
    // An empty date removes the token. The builder for the scheduled day works the same way.
    const auto due = [](QUuid id, qint64 fallback, std::optional<QDateTime> date) {
        return
            [=](const QString &path, Surgeon::Completion done) { Surgeon::setDueDate(path, id, fallback, date, done); };
    };
    const auto scheduled = [](QUuid id, qint64 fallback, std::optional<QDateTime> date) {
        return [=](const QString &path, Surgeon::Completion done) {
            Surgeon::setScheduledDate(path, id, fallback, date, done);
        };
    };
    // A null rule becomes an empty optional, which asks for the repeat to be removed. On a task
    // that has none the file stays as it is.
    const auto repeat = [](QUuid id, const char *rule) {
        return [=](const QString &path, Surgeon::Completion done) {
            Surgeon::setRepeat(
                path, id, -1, rule ? QHTaskRepeat::fromWritten(QString::fromLatin1(rule)) : std::nullopt, done);
        };
    };
    const auto priority = [](QUuid id, int value) {
        return [=](const QString &path, Surgeon::Completion done) { Surgeon::setPriority(path, id, -1, value, done); };
    };
    const auto project = [](QUuid id, std::optional<QString> value) {
        return [=](const QString &path, Surgeon::Completion done) { Surgeon::setProject(path, id, -1, value, done); };
    };
    // Goes by the outline note's id and ignores the path, so it fits only cases on outline.md. In
    // return it covers the way through the index, which the other builders here leave out.
    const auto comments = [](QUuid id, QStringList lines) {
        return
            [=](const QString &, Surgeon::Completion done) { Surgeon::setComments(outlineNote, id, -1, lines, done); };
    };
    // The offset counts the task's comments from 0. A blank value removes that comment. An offset
    // past the last one changes nothing: Call Ann has the one comment "old", so offset 1 leaves
    // the file alone.
    const auto comment = [](QUuid id, qsizetype offset, const char *value) {
        return [=](const QString &path, Surgeon::Completion done) {
            Surgeon::setComment(path, id, -1, offset, QString::fromUtf8(value), done);
        };
    };
    const auto add = [](QUuid id, const char *value) {
        return [=](const QString &path, Surgeon::Completion done) {
            Surgeon::addComment(path, id, -1, QString::fromUtf8(value), done);
        };
    };
    const auto remove = [](QUuid id, qint64 fallback) {
        return [=](const QString &path, Surgeon::Completion done) { Surgeon::deleteTask(path, id, fallback, done); };
    };

    // Pay rent starts as due 2024-05-01 and scheduled 2024-05-03. A new due day of 2024-05-02 is
    // before the scheduled day and so moves that to 2024-05-02 too. In plain.md the unknown id
    // finds nothing, so the given line decides which task is edited.
    const QList<Case> cases = {
        // The words after the marker; status, indentation and line ends stay, the entry gets the
        // new line's hash, and a line break inside the text becomes a space.
        { "tracked.md", text(trackedReport, -1, "  Write the report due:2024-05-06 \n"), "tracked-text.md" },
        { "tracked.md", text(trackedTildes, -1, "Outside code after all"), "tracked-tildes-text.md" },
        { "tracked.md", text(trackedAnn, -1, "Call Ann"), "" },
        { "outline.md", text(planTrip, -1, "Plan holiday"), "outline-text.md" },
        { "crlf.md", text(crlfRent, -1, "Pay the rent\r\nby card\u2028today due:2024-05-31"), "crlf-text.md" },
        { "plain.md", text(unknown, 1, "Oat milk"), "plain-text.md" },
        // Tokens at the end of the line, one space before them.
        { "tracked.md", due(trackedAnn, -1, day("2024-05-10")), "tracked-due.md" },
        { "outline.md", due(payRent, -1, day("2024-05-02")), "outline-due-pulls-scheduled.md" },
        { "tracked.md", due(task("1A000002-0000-4000-8000-000000000002"), -1, day("2024-05-04")), "" },
        { "foreign.md", due(unknown, 1, day("2024-04-28")), "foreign-due.md" },
        { "crlf.md", scheduled(crlfPlants, -1, std::nullopt), "crlf-unscheduled.md" },
        { "crlf.md", scheduled(crlfRent, -1, day("2024-05-30")), "crlf-scheduled.md" },
        { "tracked.md", repeat(trackedPlants, "monthly"), "tracked-repeat.md" },
        { "tracked.md", repeat(trackedAnn, nullptr), "" },
        { "outline.md", priority(callAnn, 3), "outline-priority-high.md" },
        { "outline.md", priority(callAnn, 0), "outline-priority-none.md" },
        { "outline.md", project(fixTap, QStringLiteral("Home")), "outline-project.md" },
        { "outline.md", project(fixTap, std::nullopt), "outline-project-none.md" },
        { "outline.md", project(callAnn, QStringLiteral("Home\r\nOffice")), "outline-project-one-line.md" },
        // Comments: nesting by tabs, blank ones at the end dropped, and the entries and folds
        // below moving with their lines.
        { "outline.md", comments(planTrip, { "first", "\tsecond", "", "   " }), "outline-comments-nested.md" },
        { "outline.md", comments(planTrip, {}), "outline-comments-none.md" },
        { "outline.md", comments(taskA, { "a", "", "b" }), "outline-comments-blank-between.md" },
        { "outline.md", comments(pack, {}), "" },
        { "outline.md", comment(planTrip, 1, "  "), "outline-comment-removed.md" },
        { "outline.md", comment(callAnn, 0, "new\nwords"), "outline-comment-replaced.md" },
        { "outline.md", comment(callAnn, 0, "old"), "" },
        { "outline.md", comment(callAnn, 1, "beyond"), "" },
        { "outline.md", add(planTrip, "call\r\nthe hotel"), "outline-comment-added.md" },
        { "outline.md", add(pack, "note"), "outline-comment-first.md" },
        // A task goes with everything under it, up to a blank line or a line not deeper.
        { "outline.md", remove(taskA, -1), "outline-delete-block.md" },
        { "outline.md", remove(pack, -1), "outline-delete-before-blank.md" },
        { "outline.md", remove(loose, -1), "outline-delete-loose-comment.md" },
        { "outline.md", remove(more, -1), "outline-delete-spaces.md" },
        { "tracked.md", remove(trackedPlants, -1), "tracked-delete.md" },
        { "crlf.md", remove(crlfPlants, -1), "crlf-delete.md" },
        { "plain.md", remove(unknown, 2), "plain-delete.md" },
    };

    // Declared after the project words and so destroyed before them: its destructor waits for
    // pending changes to end while the words are still set.
    Notes notes;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // The index tells apart the cases that share a note and an expected file, such as the
        // several unchanged ones on outline.md.
        SCOPED_TRACE(std::to_string(i) + ": " + c.note + " to " + (*c.expected ? c.expected : "unchanged"));
        // Writes the fixture's bytes again and indexes them, so a case never starts from what the
        // one before it wrote.
        const QString path = notes.place(QString::fromLatin1(c.note));
        const QByteArray original = QHTest::readFile(path);
        // Planted so that an empty reason afterwards shows that the edit cleared the old one.
        // Without it, an edit that never touched the reason would pass too.
        Surgeon::setLastFailureReason(QStringLiteral("left over"));
        const Result result = run([&](Surgeon::Completion done) { c.start(path, done); });
        EXPECT_FALSE(QHPendingNoteChanges::isBusy());
        // Nothing to change is not a failure: the completion gets false, but the reason is empty
        // and the bytes are the same.
        if (!*c.expected) {
            EXPECT_FALSE(result.written);
            EXPECT_EQ(result.reason, std::nullopt);
            EXPECT_EQ(QHTest::readFile(path), original);
            continue;
        }
        EXPECT_TRUE(result.written);
        EXPECT_EQ(result.reason, std::nullopt);
        EXPECT_EQ(QHTest::readFile(path), fixture(QStringLiteral("edits/") + QString::fromLatin1(c.expected)));
    }
}

// One note goes through a chain of edits, and the row is fetched again after each. The steps build
// on each other, so their order matters: the repeat, for example, is accepted only because the
// earlier steps left a scheduled day.
TEST(TaskFileEdits, TheTaskRowFollowsEachEdit)
{
    const ProjectWords words;
    Notes notes;
    const QString path = notes.place(QStringLiteral("outline.md"));
    const QHTest::PostedNames posted;
    // A reason next to a successful write would also be wrong, so both are checked together.
    const auto written = [](const Result &result) { return result.written && !result.reason; };

    // By note id, as the task views call them.
    EXPECT_TRUE(written(run([&](auto done) {
        Surgeon::setTaskText(outlineNote, planTrip, -1, QStringLiteral(" Plan holiday due:2024-06-01\n"), done);
    })));
    // The space before the text and the line end after it are gone from the row.
    EXPECT_EQ(notes.row(planTrip)->text(), QStringLiteral("Plan holiday due:2024-06-01"));
    EXPECT_EQ(posted.count(qhTaskLiveChanged), 1);
    // The new hash finds the task by its id in the next edit.
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setPriority(path, planTrip, -1, 2, done); })));
    EXPECT_EQ(notes.row(planTrip)->priority(), 2);

    EXPECT_TRUE(
        written(run([&](auto done) { Surgeon::setDueDate(outlineNote, payRent, -1, day("2024-05-02"), done); })));
    auto rent = notes.row(payRent);
    // The fixture schedules this task for 2024-05-03. A due day of 2024-05-02 comes before that,
    // so the scheduled day moves to 2024-05-02 with it.
    EXPECT_EQ(rent->dateDue(), day("2024-05-02"));
    EXPECT_EQ(rent->dateScheduled(), day("2024-05-02"));
    // A due day that leaves the scheduled day alone leaves the row's too.
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setDueDate(path, payRent, -1, day("2024-05-09"), done); })));
    // Fetched again, because the row read before the edit may still have the earlier values. The
    // new due day, 2024-05-09, is after the scheduled 2024-05-02, so only the due day changes.
    rent = notes.row(payRent);
    EXPECT_EQ(rent->dateDue(), day("2024-05-09"));
    EXPECT_EQ(rent->dateScheduled(), day("2024-05-02"));
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setDueDate(path, payRent, -1, std::nullopt, done); })));
    EXPECT_EQ(notes.row(payRent)->dateDue(), std::nullopt);

    const auto weekly = QHTaskRepeat::fromWritten(QStringLiteral("weekly"));
    // Allowed because removing the due day left the scheduled 2024-05-02 in place. A repeat
    // without a scheduled day is refused.
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setRepeat(outlineNote, payRent, -1, weekly, done); })));
    EXPECT_EQ(notes.row(payRent)->text(), QStringLiteral("Pay rent scheduled:2024-05-02 repeat:weekly"));
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setScheduledDate(path, payRent, -1, std::nullopt, done); })));
    rent = notes.row(payRent);
    // The repeat depends on the scheduled day and goes with it, which is why the text is down to
    // the bare words.
    EXPECT_EQ(rent->dateScheduled(), std::nullopt);
    EXPECT_EQ(rent->text(), QStringLiteral("Pay rent"));
    EXPECT_TRUE(
        written(run([&](auto done) { Surgeon::setScheduledDate(path, payRent, -1, day("2024-05-04"), done); })));
    EXPECT_EQ(notes.row(payRent)->dateScheduled(), day("2024-05-04"));

    // 9 is no known priority and ends up as none. The edit still counts as written because the
    // line had a priority token to lose.
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setPriority(outlineNote, callAnn, -1, 9, done); })));
    EXPECT_EQ(notes.row(callAnn)->priority(), 0);
    EXPECT_TRUE(
        written(run([&](auto done) { Surgeon::setProject(outlineNote, fixTap, -1, QStringLiteral("Home"), done); })));
    EXPECT_EQ(notes.row(fixTap)->project(), QStringLiteral("Home"));
    // An empty project removes the token just as an empty optional does, and the row then has no
    // project rather than an empty one.
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setProject(path, fixTap, -1, QString(), done); })));
    EXPECT_EQ(notes.row(fixTap)->project(), std::nullopt);

    // The rows' comments follow a comment edit, and the live change carries them.
    EXPECT_TRUE(
        written(run([&](auto done) { Surgeon::addComment(outlineNote, callAnn, -1, QStringLiteral("later"), done); })));
    // The row keeps the comments joined by line breaks, in the order of the file. Removing comment
    // 0 next therefore leaves "later" alone.
    EXPECT_EQ(notes.row(callAnn)->detail(), QStringLiteral("old\nlater"));
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::setComment(outlineNote, callAnn, -1, 0, QString(), done); })));
    EXPECT_EQ(notes.row(callAnn)->detail(), QStringLiteral("later"));

    // A deleted task takes the rows of the tasks under it; the rows of the others stay.
    const qint64 rows = notes.taskRows();
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::deleteTask(outlineNote, taskA, -1, done); })));
    EXPECT_EQ(notes.row(taskA), nullptr);
    EXPECT_EQ(notes.row(sub), nullptr);
    // Exactly two rows go, taskA and the sub task under it. A larger drop would mean that rows of
    // other tasks were taken as well.
    EXPECT_EQ(notes.taskRows(), rows - 2);
    ASSERT_TRUE(notes.row(taskB));
    // The row has to take the line the task moved up to, since the deleted lines were above it.
    EXPECT_EQ(notes.row(taskB)->paragraphIndex(), 6);
    // A task the index has no row of still leaves the file.
    auto context = notes.collection.context();
    // Takes the row away behind the edit's back. The delete has to find the task through the file,
    // so the check after it reads the file's text instead of the index.
    context->remove(notes.row(taskB));
    context->save();
    EXPECT_TRUE(written(run([&](auto done) { Surgeon::deleteTask(path, taskB, -1, done); })));
    EXPECT_FALSE(QString::fromUtf8(QHTest::readFile(path)).contains(QStringLiteral("- [ ] B\n")));
    EXPECT_GE(posted.count(qhTasksChanged), 16);

    // A note without a "qh-tasks:" line is not read again after the edit: the rows of what was
    // deleted go by themselves.
    const QUuid untracked = QUuid::createUuid();
    const QString body = QStringLiteral("- [ ] Keep\n- [ ] Drop\n\t- [ ] Drop too\n");
    notes.collection.write(QStringLiteral("untracked.md"),
        ("---\nid: " + untracked.toString(QUuid::WithoutBraces) + "\n---\n" + body).toUtf8());
    notes.collection.addRow(untracked, QStringLiteral("untracked.md"));
    // The empty list of entries means the file names no ids for its tasks. Their ids exist in the
    // index alone, which is why the one needed is looked up by the row's text.
    QHTaskCacheSync::syncTasks(untracked, notes.collection.record.id, body, {}, QHTaskCreatedDates());
    QHFetchDescriptor<QHTask> drop;
    drop.predicate = QHPredicate::equal(QStringLiteral("text"), QStringLiteral("Drop"));
    const auto dropped = notes.collection.context()->fetch(drop);
    // The text has to match as a whole, so "Drop too" isn't counted. The check also guards the
    // read of the first row below.
    ASSERT_EQ(dropped.size(), 1);
    const QUuid dropID = dropped.first()->id();
    EXPECT_TRUE(written(run([&](auto done) {
        Surgeon::deleteTask(notes.collection.path(QStringLiteral("untracked.md")), dropID, 1, done);
    })));
    EXPECT_EQ(notes.row(dropID), nullptr);
}

// Each case must fail without a trace: same bytes, no pending mark, and the file's turn given
// back. The reason also shows how far an edit came, since one that stops before it starts leaves
// the planted text in place.
TEST(TaskFileEdits, RefusalsAndFailuresLeaveTheFileAsItWas)
{
    Notes notes;
    const QString outline = notes.place(QStringLiteral("outline.md"));
    const QString tracked = notes.place(QStringLiteral("tracked.md"));
    const QString generic = QHNoteWriteReport::notWrittenReason;
    const QString leftOver = QStringLiteral("left over");
    const auto weekly = QHTaskRepeat::fromWritten(QStringLiteral("weekly"));

    // The path is the file that has to stay unchanged. For the edits by an unknown note id it is
    // simply the outline note, which such an edit must not reach.
    struct Case {
        const char *name;
        QString path;
        std::function<void(Surgeon::Completion)> start;
        std::optional<QString> reason;
    };
    // The reason for an empty text depends on the way in. By path the earlier reason is left as it
    // was, by note id it becomes the general one. An empty comment leaves it alone even by note
    // id.
    const QList<Case> cases = {
        { "text of a task not found", outline,
            [&](auto done) { Surgeon::setTaskText(outline, unknown, -1, QStringLiteral("x"), done); }, generic },
        { "due day of a task in fenced code", tracked,
            [&](auto done) { Surgeon::setDueDate(tracked, unknown, 9, day("2024-05-01"), done); }, generic },
        { "comment of a task not found", outline,
            [&](auto done) { Surgeon::addComment(outline, unknown, -1, QStringLiteral("x"), done); }, generic },
        { "delete of a task not found", outline, [&](auto done) { Surgeon::deleteTask(outline, unknown, 40, done); },
            generic },
        { "delete by an unknown note id", outline,
            [&](auto done) { Surgeon::deleteTask(QUuid::createUuid(), taskA, -1, done); }, generic },
        { "project by an unknown note id", outline,
            [&](auto done) { Surgeon::setProject(QUuid::createUuid(), fixTap, -1, QStringLiteral("Home"), done); },
            generic },
        { "a repeat without a scheduled day", outline,
            [&](auto done) { Surgeon::setRepeat(outline, callAnn, -1, weekly, done); },
            Surgeon::repeatNeedsScheduledReason },
        // An empty text is no edit: nothing is read, and the reports stay as they were.
        { "an empty text", outline,
            [&](auto done) { Surgeon::setTaskText(outline, planTrip, -1, QStringLiteral(" \n\t"), done); }, leftOver },
        { "an empty text by note id", outline,
            [&](auto done) { Surgeon::setTaskText(outlineNote, planTrip, -1, QStringLiteral("  "), done); }, generic },
        { "an empty comment", outline,
            [&](auto done) { Surgeon::addComment(outlineNote, planTrip, -1, QStringLiteral("\r\n"), done); },
            leftOver },
    };
    // The last step of each round starts another edit on the same file, which has only to
    // complete, written or not: outline.md doesn't even have that task. A turn still held would
    // keep its completion from coming.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = QHTest::readFile(c.path);
        // Set before each case, so a reason equal to this text means the edit reported nothing,
        // and the general reason can't be left from the case before.
        Surgeon::setLastFailureReason(leftOver);
        const Result result = run(c.start);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_FALSE(result.notDownloaded);
        EXPECT_EQ(QHTest::readFile(c.path), before);
        EXPECT_FALSE(QHPendingNoteChanges::isBusy());
        // The turn is free again.
        EXPECT_TRUE(run([&](auto done) { Surgeon::setPriority(c.path, trackedAnn, -1, 0, done); }).calls == 1);
    }

    // A scheduled day after the due day is refused with the due day in the user's words.
    const QByteArray before = QHTest::readFile(outline);
    // The task is due 2024-05-01, so 2024-05-02 is one day too late. Unlike a new due day, which
    // moves the scheduled day along, a new scheduled day never moves the due day.
    const Result late
        = run([&](auto done) { Surgeon::setScheduledDate(outline, payRent, -1, day("2024-05-02"), done); });
    EXPECT_FALSE(late.written);
    // Has to stop the test when there is no reason, as the checks below dereference it.
    ASSERT_TRUE(late.reason);
    EXPECT_EQ(*late.reason, QHTaskScheduling::message(QHTaskScheduling::Refusal::afterDue(day("2024-05-01"))));
    EXPECT_TRUE(late.reason->startsWith(QStringLiteral("Due ")));
    EXPECT_TRUE(late.reason->endsWith(QStringLiteral(". Move the due date first.")));
    EXPECT_EQ(QHTest::readFile(outline), before);
    // Still the fixture's day. That it is itself after the due day doesn't matter, as the refusal
    // is about the new day alone.
    EXPECT_EQ(notes.row(payRent)->dateScheduled(), day("2024-05-03"));
}

TEST(TaskFileEdits, CommentReadersTakeTheTasksQuotedLines)
{
    // The lines count from 0: Plan trip is 0 with its quotes on 1 to 4, Bare is 5, Spaced is 6 and
    // its quote is 7.
    const QHTaskFileMap map(QStringLiteral("\t- [ ] Plan trip\n\t> book hotel\n\t>\n\t\t> detail\n>  ask Ann\n- [ ] "
                                           "Bare\n    - [ ] Spaced\n\t> tabbed\n"));
    // One space after ">" belongs to the quote mark, so ">  ask Ann" keeps the second one. A bare
    // ">" is an empty comment, not the end of the list.
    EXPECT_EQ(map.comments(0), (QStringList { "book hotel", "", "detail", " ask Ann" }));
    // Only tabs beyond the task's own are kept: detail has two and the task one, so one stays.
    // "ask Ann" has none, fewer than the task, and counts as not nested.
    EXPECT_EQ(map.commentLinesPreservingIndent(0), (QStringList { "book hotel", "", "\tdetail", " ask Ann" }));
    EXPECT_EQ(map.comments(5), QStringList());
    // A task indented with spaces counts no tabs.
    EXPECT_EQ(map.commentLinesPreservingIndent(6), QStringList { "\ttabbed" });

    Notes notes;
    const QString path = notes.place(QStringLiteral("outline.md"));
    // The outer optional tells whether the answer has come, the inner one whether the task was
    // found. With a single optional, a task not found would look like an answer still awaited.
    std::optional<std::optional<QStringList>> lines;
    Surgeon::commentLinesPreservingIndent(outlineNote, planTrip, -1, [&](const auto &read) { lines = read; });
    ASSERT_TRUE(QHEventWait::until([&] { return lines.has_value(); }, 20000));
    EXPECT_EQ(*lines, (QStringList { "book hotel", "", "ask Ann" }));
    // Without this the wait below would end at once on the answer to the first read.
    lines.reset();
    Surgeon::commentLinesPreservingIndent(path, unknown, -1, [&](const auto &read) { lines = read; });
    ASSERT_TRUE(QHEventWait::until([&] { return lines.has_value(); }, 20000));
    EXPECT_EQ(*lines, std::nullopt);

    std::optional<QHash<QUuid, QStringList>> map2;
    Surgeon::commentMap(path, [&](const auto &read) { map2 = read; });
    ASSERT_TRUE(QHEventWait::until([&] { return map2.has_value(); }, 20000));
    // A quote less indented than its task is still its comment, right under it.
    const QHash<QUuid, QStringList> expected = { { planTrip, { "book hotel", "", "ask Ann" } }, { taskA, { "note" } },
        { loose, { "loose" } }, { callAnn, { "old" } } };
    // Tasks without comments are missing from the map rather than present with an empty list: Pack
    // has none and isn't expected here.
    EXPECT_EQ(*map2, expected);

    std::optional<QStringList> one;
    Surgeon::comments(outlineNote, taskA, [&](const QStringList &read) { one = read; });
    ASSERT_TRUE(QHEventWait::until([&] { return one.has_value(); }, 20000));
    EXPECT_EQ(*one, QStringList { "note" });

    // The comment map of a note still downloading does not wait for it.
    std::optional<std::chrono::milliseconds> waited;
    // Answers for the file in place of a real wait and notes the limit it was given, so the test
    // can tell a read that doesn't wait from one that gave up.
    Surgeon::setDownloadWaiterForTesting([&](const QString &, std::chrono::milliseconds limit) {
        waited = limit;
        return QHFileAvailability::DownloadWait::timedOut;
    });
    // Cleared so that the wait below sees the new answer and not the full map from before.
    map2.reset();
    Surgeon::commentMap(path, [&](const auto &read) { map2 = read; });
    ASSERT_TRUE(QHEventWait::until([&] { return map2.has_value(); }, 20000));
    // Taken away before the checks, since it refers to a local and is shared by the tests that
    // follow.
    Surgeon::setDownloadWaiterForTesting(nullptr);
    // The reader still answers, with an empty map, and only the flag checked below tells this from
    // a note that has no comments.
    EXPECT_TRUE(map2->isEmpty());
    EXPECT_EQ(waited, std::chrono::milliseconds(0));
    EXPECT_TRUE(Surgeon::lastStopWasNotDownloaded());
}

namespace {

// The collection's task rows, a line each ("note task: body line, words"), sorted.
std::string taskRowsOf(const Notes &notes)
{
    // Two of these texts are compared, one from before and one from after a fresh read. The rows
    // are fetched in no stated order, so without the sort equal rows could still differ as text.
    QStringList rows;
    const auto context = notes.collection.context();
    for (const auto &row : context->fetch(QHFetchDescriptor<QHTask>())) {
        const auto note = row->note();
        rows.append(QStringLiteral("%1 %2: %3, %4")
                        .arg(note ? note->id().toString(QUuid::WithoutBraces) : QStringLiteral("none"),
                            row->id().toString(QUuid::WithoutBraces), QString::number(row->paragraphIndex()),
                            row->text()));
    }
    rows.sort();
    return rows.join(u'\n').toStdString();
}

// Task entries as "body line:id" pieces.
std::string entryLines(const QList<QHFileFrontMatter::TaskEntry> &entries)
{
    // The hash is left out, so two lists are equal when the same ids stand on the same lines in
    // the same order.
    QStringList pieces;
    for (const auto &entry : entries)
        pieces.append(QString::number(entry.paragraphIndex) + u':' + entry.id.toString(QUuid::WithoutBraces));
    return pieces.join(u',').toStdString();
}

// The note's task rows made again from its file as a rebuild of the index reads it.
void readAfresh(const Notes &notes, const QString &relative)
{
    // Takes the bytes now on disk, works out the tasks' lines from the body with the ids of the
    // stored entries, and replaces the note's rows with the result. Whatever the edit had put in
    // the rows is gone afterwards, so it must be recorded first.
    const QHFileFrontMatter::NoteText note
        = QHFileFrontMatter::readNote(QString::fromUtf8(notes.collection.bytes(relative)), QUuid());
    const auto entries = QHFileFrontMatter::deriveTaskEntries(note.body, note.frontMatter.taskEntries);
    QHTaskCacheSync::syncTasks(
        note.frontMatter.id, notes.collection.record.id, note.body, entries, note.frontMatter.taskCreatedDates());
}

} // namespace

// Compares two ways to the same index: the rows as an edit left them, and the rows read anew from
// the file it wrote. The edits are at the top of the body because there each line below moves, and
// a blank line can end up first.
TEST(TaskFileEdits, AfterAnEditAtTheTopTheIndexIsWhatAFreshReadGives)
{
    const QUuid sourceNote = task("5E000000-0000-4000-8000-000000000000");
    const QUuid otherNote = task("5E0000FF-0000-4000-8000-000000000000");
    const QUuid first = task("5E000001-0000-4000-8000-000000000001");
    const QUuid second = task("5E000002-0000-4000-8000-000000000002");
    const QUuid third = task("5E000003-0000-4000-8000-000000000003");
    const QUuid elsewhere = task("5E000004-0000-4000-8000-000000000004");
    // One entry of the "qh-tasks:" line, as line, id and hash with colons between. The hash is
    // taken from the whole task line, checkbox included.
    const auto entry = [](qint64 line, const QUuid &id, const QString &text) {
        return QString::number(line) + u':' + id.toString(QUuid::WithoutBraces) + u':'
            + QHFileFrontMatter::taskHash(text);
    };
    // The body's first line is a task with a blank line under it; the third task is folded.
    const QByteArray source = QHTestCollection::note(sourceNote,
        QStringLiteral("- [ ] First\n\n- [ ] Second\n- [ ] Third\n\tdetail\n"),
        "qh-tasks: " + entry(0, first, "- [ ] First") + u',' + entry(2, second, "- [ ] Second") + u','
            + entry(3, third, "- [ ] Third") + "\nqh-folded: 3\n");
    // Only the move writes to this note. It is checked in the other cases too, where its rows and
    // entries must stay as they are.
    const QByteArray other = QHTestCollection::note(
        otherNote, QStringLiteral("- [ ] Elsewhere\n"), "qh-tasks: " + entry(0, elsewhere, "- [ ] Elsewhere") + u'\n');

    using Finished = std::function<void()>;
    // The three edits hand back different types, so each start drops the result and only says that
    // it has finished. Whether it went well is read from the last failure reason.
    struct Case {
        const char *name;
        std::function<void(const QString &source, const QString &other, Finished)> start;
        // The folded line of the source as read afresh.
        qint64 fold;
    };
    const Case cases[] = {
        { "delete the first task",
            [&](const QString &path, const QString &, Finished finished) {
                Surgeon::deleteTask(path, first, -1, [finished](bool) { finished(); });
            },
            1 },
        { "move the first task to another note",
            [&](const QString &path, const QString &to, Finished finished) {
                Surgeon::moveTask(path, first, -1, to, QHTaskMovePlace::end(),
                    [finished](const std::optional<Surgeon::MoveResult> &) { finished(); });
            },
            1 },
        { "add a task at the top",
            [&](const QString &path, const QString &, Finished finished) {
                Surgeon::addTask(QStringLiteral("- [ ] Zeroth"), path, QHTaskMovePlace::bodyLine(0),
                    [finished](const std::optional<QUuid> &) { finished(); });
            },
            4 },
    };
    // The collection is made anew for each case, so neither files nor rows carry over from the one
    // before.
    for (const Case &c : cases) {
        Notes notes;
        for (const auto &[relative, bytes, id] : { std::tuple(QStringLiteral("source.md"), source, sourceNote),
                 std::tuple(QStringLiteral("other.md"), other, otherNote) }) {
            notes.collection.write(relative, bytes);
            notes.collection.addRow(id, relative);
            readAfresh(notes, relative);
        }
        bool finished = false;
        c.start(notes.collection.path(QStringLiteral("source.md")), notes.collection.path(QStringLiteral("other.md")),
            [&] { finished = true; });
        ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 20000)) << c.name;
        // The result itself was dropped, so this is the check that the edit wasn't refused.
        EXPECT_EQ(Surgeon::lastFailureReason(), std::nullopt) << c.name;

        // Has to be taken before the loop below, which replaces the rows it is compared with.
        const std::string afterEdit = taskRowsOf(notes);
        for (const QString &relative : { QStringLiteral("source.md"), QStringLiteral("other.md") }) {
            readAfresh(notes, relative);
            // The file's own entries already name the lines its reader finds the tasks on.
            const QHFileFrontMatter::NoteText note
                = QHFileFrontMatter::readNote(QString::fromUtf8(notes.collection.bytes(relative)), QUuid());
            // The stored entries go in on one side, and on the other the same entries matched
            // again to the body. They are equal only if the edit wrote line numbers that need no
            // correction.
            EXPECT_EQ(entryLines(note.frontMatter.taskEntries),
                entryLines(QHFileFrontMatter::deriveTaskEntries(note.body, note.frontMatter.taskEntries)))
                << c.name << ", " << relative.toStdString();
            // Only the source note has a fold. The second check makes sure that the number names
            // Third's line and hasn't merely changed to the expected value; value() gives an empty
            // string if the body is too short.
            if (relative == u"source.md") {
                EXPECT_EQ(note.frontMatter.foldedIndices, QList<qint64> { c.fold }) << c.name;
                EXPECT_EQ(note.body.split(u'\n').value(c.fold), QStringLiteral("- [ ] Third")) << c.name;
            }
        }
        // Compared after the loop, when both notes have been read again, because the rows of the
        // whole collection are in the text.
        EXPECT_EQ(afterEdit, taskRowsOf(notes)) << c.name;
        ASSERT_TRUE(notes.row(second)) << c.name;
        EXPECT_EQ(notes.row(second)->paragraphIndex(), c.fold - 1) << c.name;
    }
}
