// A task pane's draft saved into a real note file: the task line as each edit of the save finds
// it (so the order of the edits shows), the report of successes and failures, and the note of a
// cloud container that has not downloaded.

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/TaskEdits/QHTaskDraft.h"
#include "QHCore/TaskLists/QHTaskListItem.h"
#include "QHPlatform/QHNetworkStatus.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"
#include "tests/support/QHSyncFakes.h"

#include <gtest/gtest.h>

using namespace QHTaskEditsTest;
using namespace std::chrono_literals;

namespace {

// These ids must be the ones in tracked.md. taskLine looks a task up by its id with no line to
// fall back on, so an id the note lacks would show as "(gone)" in the expected lines.
const QUuid trackedNote = QUuid::fromString(QLatin1String("6F1C2A40-1111-4111-8111-111111111111"));
const QUuid callAnn = QUuid::fromString(QLatin1String("1A000001-0000-4000-8000-000000000001"));
const QUuid doneAnn = QUuid::fromString(QLatin1String("1A000002-0000-4000-8000-000000000002"));
const QUuid plants = QUuid::fromString(QLatin1String("1A000003-0000-4000-8000-000000000003"));

// The text has to be a day QHDateOnly can read, because the optional is dereferenced without a
// check.
QDateTime day(const char *text)
{
    return *QHDateOnly::localDate(QString::fromLatin1(text));
}

// Reads the file from disk on each call, so a call made between two edits shows what the first one
// wrote. The map is thrown away afterwards and nothing is carried from one call to the next.
QString taskLine(const QString &path, const QUuid &id)
{
    const QHTaskFileMap map(QString::fromUtf8(QHTest::readFile(path)));
    const std::optional<qsizetype> line = map.taskLine(id, -1);
    return line ? map.line(*line) : QStringLiteral("(gone)");
}

// The note id and the title "Plans" come back in the save's report, so the expected failures below
// repeat both.
QHTaskListItem item(const QUuid &id, const QString &text, qint64 paragraph)
{
    QHTaskListItem item;
    item.id = id;
    item.noteID = trackedNote;
    item.noteTitle = QStringLiteral("Plans");
    item.text = text;
    item.paragraphIndex = paragraph;
    return item;
}

// What the completion saw, copied while it ran. The pending mark has to be sampled there, since by
// the time save returns it is expected to be gone.
struct Saved {
    int calls = 0;
    bool pendingInCompletion = false;
    QList<QUuid> succeeded;
    QList<QHNoteWriteReport::Failure> failures;
};

// Runs one save to its end and checks the rules that hold for any draft: the completion comes
// later through the event loop, it comes once, and the pending mark lasts from the call until
// after the completion. The shared pointer keeps the result alive for a completion that comes
// after the wait has given up.
Saved save(const QHTaskDraft &draft, const QHTaskListItem &task)
{
    auto saved = std::make_shared<Saved>();
    draft.save(task, [saved](const QHNoteWriteReport &report) {
        ++saved->calls;
        saved->pendingInCompletion = QHPendingNoteChanges::isBusy();
        saved->succeeded = report.succeeded();
        saved->failures = report.failures();
    });
    // These two checks must come before the event loop runs again; afterwards the completion could
    // already have been called and the mark taken away.
    EXPECT_EQ(saved->calls, 0) << "the completion ran inside save";
    EXPECT_TRUE(QHPendingNoteChanges::isBusy()) << "no pending mark while saving";
    EXPECT_TRUE(QHEventWait::until([&] { return saved->calls > 0; }, 20000)) << "the save never finished";
    // The mark may end a little after the completion, so it gets its own wait. The further 20 ms
    // give a second completion time to arrive, which would make the count 2.
    QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    QHEventWait::wait(20);
    EXPECT_EQ(saved->calls, 1);
    EXPECT_TRUE(saved->pendingInCompletion) << "the pending mark ended before the completion";
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
    return *saved;
}

} // namespace

TEST(TaskDraft, EditsAreWrittenInOrderWithTheStatusLast)
{
    Notes notes;
    const QString path = notes.place(QStringLiteral("tracked.md"));
    const QByteArray original = QHTest::readFile(path);
    // Every edit takes the file's turn here first: the task line it finds shows what the edits
    // before it wrote.
    QStringList seen;
    QUuid watched;
    // The hook runs before each edit and answer(true) lets that edit go on. With the line added
    // after the save, n edits give n + 1 lines: a case that expects one line expects no edit at
    // all, and one with three lines expects two edits.
    Surgeon::setPrepareForWrite([&](const QString &file, Surgeon::Answer answer) {
        seen << taskLine(file, watched);
        answer(true);
    });

    const QHTaskListItem ann = item(callAnn, QStringLiteral("Call Ann"), 1);
    const QHTaskListItem annDone = item(doneAnn, QStringLiteral("Call Ann  done:2024-05-03 due:2024-05-04"), 2);
    const QHTaskListItem water = item(plants, QStringLiteral("Water plants scheduled:2024-05-01 repeat:weekly"), 3);
    const QHTaskRepeat weekly(1, QHTaskRepeat::Unit::week);
    const QString repeatReason = Surgeon::repeatNeedsScheduledReason;

    // A save can both succeed and fail: the note counts as succeeded once one edit was written,
    // while a refused edit adds its reason. The refused repeat below expects both.
    struct Case {
        const char *name;
        QHTaskListItem task;
        QHTaskDraft draft;
        // The task line as each edit found it, then as the save left it.
        QStringList lines;
        bool succeeded;
        std::optional<QString> failure;
    };
    // Starts from an empty draft, so the fields a case doesn't name stay unchanged ones rather
    // than removed ones.
    const auto draft = [](auto &&change) {
        QHTaskDraft d;
        change(d);
        return d;
    };
    const QList<Case> cases = {
        { "nothing changed", ann, QHTaskDraft(), { "- [ ] Call Ann" }, false, std::nullopt },
        { "blank words only", ann, draft([](QHTaskDraft &d) { d.words = QStringLiteral(" \t "); }),
            { "- [ ] Call Ann" }, false, std::nullopt },
        { "words keep the other tokens, then the due day", water, draft([](QHTaskDraft &d) {
             d.words = QStringLiteral("Water the roses");
             d.due = day("2024-05-09");
         }),
            { "- [ ] Water plants scheduled:2024-05-01 repeat:weekly",
                "- [ ] Water the roses scheduled:2024-05-01 repeat:weekly",
                "- [ ] Water the roses scheduled:2024-05-01 repeat:weekly due:2024-05-09" },
            true, std::nullopt },
        { "blank words are left out, the priority is still written", ann, draft([](QHTaskDraft &d) {
             d.words = QStringLiteral("   ");
             d.priority = 3;
         }),
            { "- [ ] Call Ann", "- [ ] Call Ann priority:high" }, true, std::nullopt },
        { "the project before the status", ann, draft([](QHTaskDraft &d) {
             // The status is assigned first here but written last: the second line already has the
             // project while the box is still open. The order of the edits comes from save, not
             // from the order of assignment.
             d.statusRaw = 2;
             d.project = QStringLiteral("Home");
         }),
            { "- [ ] Call Ann", "- [ ] Call Ann project:Home", "- [x] Call Ann project:Home done:" }, true,
            std::nullopt },
        { "a repeat is dropped when the due day goes", annDone, draft([&](QHTaskDraft &d) {
             // An empty inner optional means "remove the due day", unlike an unset field. Two
             // lines mean one edit: the repeat isn't tried, so it reports no failure although this
             // task has no scheduled day.
             d.repeatRule = weekly;
             d.due = std::optional<QDateTime>();
         }),
            { "- [x] Call Ann  done:2024-05-03 due:2024-05-04", "- [x] Call Ann  done:2024-05-03" }, true,
            std::nullopt },
        { "a new due day, then the repeat", water, draft([&](QHTaskDraft &d) {
             d.repeatRule = QHTaskRepeat(2, QHTaskRepeat::Unit::day);
             d.due = day("2024-05-10");
         }),
            { "- [ ] Water plants scheduled:2024-05-01 repeat:weekly",
                "- [ ] Water plants scheduled:2024-05-01 repeat:weekly due:2024-05-10",
                "- [ ] Water plants scheduled:2024-05-01 due:2024-05-10 repeat:2days" },
            true, std::nullopt },
        { "a repeat needs a scheduled day; the edits around it still run", ann, draft([&](QHTaskDraft &d) {
             // Four lines mean three edits. The second and third find the same line because the
             // repeat was refused and wrote nothing, and the priority, which comes after it, is
             // written all the same.
             d.words = QStringLiteral("Call Ann back");
             d.repeatRule = weekly;
             d.priority = 1;
         }),
            { "- [ ] Call Ann", "- [ ] Call Ann back", "- [ ] Call Ann back", "- [ ] Call Ann back priority:low" },
            true, repeatReason },
        { "scheduled day removed and comments replaced", water, draft([](QHTaskDraft &d) {
             // Taking away the scheduled day takes "repeat:weekly" with it. The last two lines are
             // equal because the comment edit leaves the task's own line alone.
             d.scheduled = std::optional<QDateTime>();
             d.comments = QStringList { QStringLiteral("soil bought") };
         }),
            { "- [ ] Water plants scheduled:2024-05-01 repeat:weekly", "- [ ] Water plants", "- [ ] Water plants" },
            true, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file, so its bytes are put back before each. The watched id has to
        // be set before the save as well, since the hook reads it during the first edit.
        QHTest::writeFile(path, original);
        seen.clear();
        watched = c.task.id;
        const Saved saved = save(c.draft, c.task);
        seen << taskLine(path, c.task.id);
        // A done day is today's: compare up to it.
        QStringList shown = seen;
        for (QString &line : shown) {
            // Cuts the line right after "done:", so "- [x] Call Ann project:Home done:" is left
            // whatever the day of the run. The fixture's own done day, 2024-05-03, is kept and
            // compared in full.
            const qsizetype done = line.indexOf(QStringLiteral("done:20"));
            if (done >= 0 && !line.contains(QStringLiteral("done:2024-05-03")))
                line.truncate(done + 5);
        }
        EXPECT_EQ(shown.join(u'\n').toStdString(), c.lines.join(u'\n').toStdString());
        EXPECT_EQ(saved.succeeded, c.succeeded ? QList<QUuid> { trackedNote } : QList<QUuid>());
        if (c.failure) {
            // Stops the test here when the count is wrong, since the next check reads the first
            // failure.
            ASSERT_EQ(saved.failures.size(), 1);
            EXPECT_EQ(
                saved.failures[0], (QHNoteWriteReport::Failure { trackedNote, QStringLiteral("Plans"), *c.failure }));
        } else {
            EXPECT_TRUE(saved.failures.isEmpty());
        }
    }
    // The hook is shared by the whole process and refers to locals of this test, so it must not
    // outlast them.
    Surgeon::setPrepareForWrite(nullptr);
}

TEST(TaskDraft, ANoteNotDownloadedGetsOneFailureAndNoEdit)
{
    Notes notes;
    const QString path = notes.place(QStringLiteral("tracked.md"));
    const QByteArray original = QHTest::readFile(path);
    auto ubiquity = std::make_shared<FakeUbiquity>(notes.collection.folder.path());
    QHUbiquity::setShared(ubiquity);
    // The wait for the file ends at once with how a wait of the whole limit would end.
    Surgeon::setDownloadWaiterForTesting(
        [](const QString &file, std::chrono::milliseconds) { return QHFileAvailability::waitForDownload(file, 0ms); });
    int edits = 0;
    Surgeon::setPrepareForWrite([&](const QString &, Surgeon::Answer answer) {
        ++edits;
        answer(true);
    });
    {
        // The braces release the lock before a save starts, so it isn't held while the save asks
        // for the file's status.
        QMutexLocker locker(&ubiquity->lock);
        ubiquity->statuses.insert(path, QHDownloadingStatus::notDownloaded);
    }

    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString reason;
    };
    const QList<Case> cases = {
        { "still downloading", [] {}, QHNoteWriteReport::notDownloadedReason },
        { "offline", [] { QHNetworkStatus::shared().setHasNetworkForTesting(false); },
            QHNoteWriteReport::offlineReason },
        { "signed out", [&] { ubiquity->signedIn = false; }, QHNoteWriteReport::signedOutReason },
    };
    // Two changes, so a report made per edit would have two failures. One is expected, because the
    // wait for the file comes before the edits and ends the save for both.
    QHTaskDraft draft;
    draft.words = QStringLiteral("Call Ann today");
    draft.statusRaw = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Saved saved = save(draft, item(callAnn, QStringLiteral("Call Ann"), 1));
        EXPECT_TRUE(saved.succeeded.isEmpty());
        EXPECT_EQ(
            saved.failures, (QList<QHNoteWriteReport::Failure> { { trackedNote, QStringLiteral("Plans"), c.reason } }));
        // The count covers the cases so far: no edit of any of them reached its turn.
        EXPECT_EQ(edits, 0);
        EXPECT_EQ(QHTest::readFile(path), original);
        // Both settings outlast a case. Left in place, the missing network of the second case
        // would still hold in the third, which has to fail for the sign-in alone.
        ubiquity->signedIn = true;
        QHNetworkStatus::shared().setHasNetworkForTesting(std::nullopt);
    }

    // The wait itself: a note named twice and one the index does not know give one entry.
    std::optional<Surgeon::NoteWaits> waits;
    // Three ids go in and one entry comes out: the repeated id is merged, and the random one has
    // no note in the index.
    Surgeon::waitForNotes({ trackedNote, QUuid::createUuid(), trackedNote }, [&](const Surgeon::NoteWaits &answer) {
        EXPECT_TRUE(QHPendingNoteChanges::isBusy());
        waits = answer;
    });
    ASSERT_TRUE(QHEventWait::until([&] { return waits.has_value(); }, 5000));
    EXPECT_EQ(*waits, (Surgeon::NoteWaits { { trackedNote, QHFileAvailability::DownloadWait::timedOut } }));
    QHEventWait::until([] { return !QHPendingNoteChanges::isBusy(); }, 5000);
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());

    Surgeon::setPrepareForWrite(nullptr);
    Surgeon::setDownloadWaiterForTesting(nullptr);
    QHUbiquity::setShared(nullptr);
}

TEST(TaskDraft, BlankWordsAndEqualityFollowTheFields)
{
    struct Case {
        std::optional<QString> words;
        bool empty;
    };
    // Unset words mean "leave the words alone" and so don't count as empty, while a set but blank
    // text does. " a " shows that surrounding spaces don't make a text blank.
    for (const Case &c : { Case { std::nullopt, false }, Case { QString(), true }, Case { QStringLiteral(" \t"), true },
             Case { QStringLiteral(" a "), false } }) {
        QHTaskDraft draft;
        draft.words = c.words;
        EXPECT_EQ(draft.hasEmptyWords(), c.empty) << c.words.value_or(QStringLiteral("(unchanged)")).toStdString();
    }
    // The field holds an optional inside an optional. Assigning an empty inner one sets the field
    // to "remove", which is a change; assigning a plain std::nullopt would unset the field and
    // leave the draft empty.
    QHTaskDraft removesDue;
    removesDue.due = std::optional<QDateTime>();
    EXPECT_FALSE(removesDue.isEmpty());
    EXPECT_NE(removesDue, QHTaskDraft());
    QHTaskDraft removesProject;
    removesProject.project = std::optional<QString>();
    // Both drafts remove something, but from different fields, so they have to differ.
    EXPECT_NE(removesProject, removesDue);
    EXPECT_TRUE(QHTaskDraft().isEmpty());
}
