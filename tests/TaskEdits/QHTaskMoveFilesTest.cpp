// Moving tasks between real note files and adding tasks to them, with a real index store: the
// moved block against the expected files in tests/fixtures/TaskEdits/move (every other line byte
// for byte), the destination given back its text when the source cannot be written, two moves in
// opposite directions, and the quick add to the daily note beside a status change of that note.

#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskQuickAdd.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace QHTaskEditsTest;

namespace {

using Place = QHTaskMovePlace;

// Malformed text gives a null id instead of an error, so a mistyped constant shows up as a task
// that is not found.
QUuid id(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

// These ids must agree with the ones written in the from.md fixture. The first two tasks belong to
// one block: moving the first takes the second along.
const QUuid bookFlights = id("7A000001-0000-4000-8000-000000000001");
const QUuid comparePrices = id("7A000002-0000-4000-8000-000000000002");
const QUuid fromNote = id("7A000000-0000-4000-8000-000000000000");
// The first number is the heading's level: the destinations have "# Trip", and asking for the same
// words at level 2 is refused in the adding test.
const Place trip = Place::section(1, QStringLiteral("Trip"), 0);

// Calls are counted, not just flagged, so that a completion that runs twice is noticed. An empty
// result means the move was refused or failed, and the reason then says why.
struct Moved {
    int calls = 0;
    std::optional<Surgeon::MoveResult> result;
    std::optional<QString> reason;
};

// Starts a move and runs the event loop until its completion ran.
std::shared_ptr<Moved> startMove(
    const QString &source, const QUuid &task, const QString &destination, const Place &place)
{
    // The completion holds a share of this object, so it can still write to it after a caller has
    // stopped waiting. The waiting itself is left to the caller, which lets a test have two moves
    // under way at once.
    auto moved = std::make_shared<Moved>();
    Surgeon::moveTask(source, task, -1, destination, place, [moved](const std::optional<Surgeon::MoveResult> &result) {
        ++moved->calls;
        moved->result = result;
        // The failure reason is not tied to a particular move, so it is copied inside the
        // completion, before later work can replace it.
        moved->reason = Surgeon::lastFailureReason();
    });
    return moved;
}

// Checks the contract of the completion as well as returning its outcome: it must not run before
// the call returns, must come within 20 seconds, and must not come again in the short wait that
// follows.
Moved move(const QString &source, const QUuid &task, const QString &destination, const Place &place)
{
    const auto moved = startMove(source, task, destination, place);
    EXPECT_EQ(moved->calls, 0) << "the completion ran before the move returned";
    EXPECT_TRUE(QHEventWait::until([&] { return moved->calls > 0; }, 20000)) << "the move never finished";
    QHEventWait::wait(20);
    EXPECT_EQ(moved->calls, 1);
    return *moved;
}

// The notes whose task rows hold the task, by id or by words (the context stays while the rows'
// notes are read).
QSet<QUuid> notesOfTasks(const Notes &notes, const QHPredicate &predicate)
{
    const auto context = notes.collection.context();
    QHFetchDescriptor<QHTask> descriptor;
    descriptor.predicate = predicate;
    QSet<QUuid> found;
    for (const auto &row : context->fetch(descriptor)) {
        // A row without a note is passed over. Since ids go into a set, two matching rows in one
        // note count as one note.
        if (const auto note = row->note())
            found.insert(note->id());
    }
    return found;
}

// Gives an answer only if exactly one note holds the task. A task indexed in no note or in two
// gives nullopt, so comparing with the expected note fails in both cases.
std::optional<QUuid> noteOfTask(const Notes &notes, const QUuid &task)
{
    const QSet<QUuid> found = notesOfTasks(notes, QHPredicate::equal(QStringLiteral("id"), task));
    if (found.size() != 1)
        return std::nullopt;
    return *found.begin();
}

QHTaskQuickAdd::Outcome quickAdd(const QString &words, const QDateTime &day, const QString &root)
{
    QHTaskQuickAdd::Fields fields;
    fields.words = words;
    std::optional<QHTaskQuickAdd::Outcome> outcome;
    // The text with two line breaks is the suffix that a newly made daily note gets after its
    // heading; a note that already exists does not receive it.
    QHTaskQuickAdd::addToDailyNote(fields, day, root, QStringLiteral("project"), QStringLiteral("\n\n"),
        [&](const QHTaskQuickAdd::Outcome &answer) { outcome = answer; });
    EXPECT_FALSE(outcome) << "the answer came before the call returned";
    EXPECT_TRUE(QHEventWait::until([&] { return outcome.has_value(); }, 20000));
    return outcome.value_or(QHTaskQuickAdd::Outcome::stopped(QStringLiteral("no answer")));
}

} // namespace

TEST(TaskMoveFiles, ABlockMovesWithItsCommentsSubtaskFoldAndDays)
{
    struct Case {
        const char *destination;
        const char *expected;
    };
    for (const Case c : { Case { "to-folds.md", "to-folds-moved.md" }, Case { "to-plain.md", "to-plain-moved.md" } }) {
        // A new collection for each destination, because the first move changes from.md and the
        // second has to start from the untouched fixture.
        Notes notes;
        const QString source = notes.place(QStringLiteral("move/from.md"), QStringLiteral("from.md"));
        const QString destination
            = notes.place(QStringLiteral("move/") + QLatin1String(c.destination), QLatin1String(c.destination));
        // The destination's id is read from its fixture, so the table need not repeat it. The
        // fixture must carry a note id, as the optional is read unchecked.
        const QUuid destinationNote
            = *QHTaskFileMap(QString::fromUtf8(fixture(QStringLiteral("move/") + QLatin1String(c.destination))))
                   .noteID();
        // Establishes that the index knew the task under its old note; without this, the checks
        // after the move would not prove that the rows changed hands.
        ASSERT_EQ(noteOfTask(notes, bookFlights), fromNote);

        const Moved moved = move(source, bookFlights, destination, trip);
        ASSERT_TRUE(moved.result) << c.destination << ": " << moved.reason.value_or(QString()).toStdString();
        // The ids list the task that was asked for first, then the one that went along in its
        // block.
        EXPECT_EQ(*moved.result, (Surgeon::MoveResult { source, 1, { bookFlights, comparePrices } })) << c.destination;
        EXPECT_EQ(moved.reason, std::nullopt);
        EXPECT_EQ(QHTest::readFile(source), fixture(QStringLiteral("move/from-moved.md"))) << c.destination;
        EXPECT_EQ(QHTest::readFile(destination), fixture(QStringLiteral("move/") + QLatin1String(c.expected)))
            << c.destination;
        // The index follows both notes: the moved tasks are the destination's, the rest stay.
        EXPECT_EQ(noteOfTask(notes, bookFlights), destinationNote) << c.destination;
        EXPECT_EQ(noteOfTask(notes, comparePrices), destinationNote) << c.destination;
        EXPECT_EQ(noteOfTask(notes, id("7A000003-0000-4000-8000-000000000003")), fromNote) << c.destination;
    }
}

TEST(TaskMoveFiles, TheSameFileByAnotherPathIsRefusedUntouched)
{
    Notes notes;
    const QString source = notes.place(QStringLiteral("move/from.md"), QStringLiteral("sub/from.md"));
    // Once "." and ".." are resolved this is sub/from.md again, but as text the two paths differ.
    // A plain string comparison would let the move go ahead and write one file as both source and
    // destination.
    const QString samePath = notes.collection.path(QStringLiteral("sub/./../sub/from.md"));
    const qint64 rows = notes.taskRows();

    const Moved moved = move(source, bookFlights, samePath, Place::end());
    EXPECT_FALSE(moved.result);
    EXPECT_EQ(moved.reason, Surgeon::alreadyInNoteReason);
    EXPECT_EQ(QHTest::readFile(source), fixture(QStringLiteral("move/from.md")));
    EXPECT_EQ(notes.taskRows(), rows);
    EXPECT_EQ(noteOfTask(notes, bookFlights), fromNote);
    // The variant that works on files alone reports a refusal by throwing, while the one above
    // hands its completion an empty result. Both must give the same reason.
    try {
        Surgeon::moveTaskInFiles(source, bookFlights, -1, samePath, Place::end());
        ADD_FAILURE() << "the move in files went through";
    } catch (const Surgeon::MoveRefusal &refusal) {
        EXPECT_EQ(refusal.reason, Surgeon::alreadyInNoteReason);
    }
    EXPECT_EQ(QHTest::readFile(source), fixture(QStringLiteral("move/from.md")));
}

// Another program saves the source after the destination was written, so the source is no longer
// what was read and is not written: the destination gets its text back, unless that program saved
// the destination too, when the task stays in both notes and the index says so.
TEST(TaskMoveFiles, ASourceThatCannotBeWrittenGivesTheDestinationItsTextBack)
{
    struct Case {
        const char *name;
        bool destinationSavedToo;
    };
    for (const Case c : { Case { "source saved elsewhere", false }, Case { "both saved elsewhere", true } }) {
        Notes notes;
        const QString source = notes.place(QStringLiteral("move/from.md"), QStringLiteral("from.md"));
        const QString destination = notes.place(QStringLiteral("move/to-folds.md"), QStringLiteral("to.md"));
        // One extra line is enough to make the source differ from the bytes the move read, which
        // is what stops its second write.
        const QByteArray otherSource = fixture(QStringLiteral("move/from.md")) + "Added elsewhere\n";
        QByteArray otherDestination;
        // Called after the destination is written and before the source is. It refers to locals of
        // this loop pass, so it has to be taken out before they go, which happens right after the
        // move.
        Surgeon::setBetweenMoveWritesForTesting([&](const QString &from, const QString &to) {
            QHTest::writeFile(from, otherSource);
            if (c.destinationSavedToo) {
                // The destination is read with the moved block already in it, so the other
                // program's version keeps the block and adds a line. Putting the old text back
                // would now lose that line, so the file must stay as it is.
                otherDestination = QHTest::readFile(to) + "Added elsewhere\n";
                QHTest::writeFile(to, otherDestination);
            }
        });
        const Moved moved = move(source, bookFlights, destination, trip);
        Surgeon::setBetweenMoveWritesForTesting(nullptr);

        EXPECT_FALSE(moved.result) << c.name;
        // Holds in both cases: the other program's version of the source is never overwritten by
        // the failed move.
        EXPECT_EQ(QHTest::readFile(source), otherSource) << c.name;
        if (!c.destinationSavedToo) {
            EXPECT_EQ(moved.reason, QHNoteWriteReport::notWrittenReason) << c.name;
            EXPECT_EQ(QHTest::readFile(destination), fixture(QStringLiteral("move/to-folds.md"))) << c.name;
            EXPECT_EQ(noteOfTask(notes, bookFlights), fromNote) << c.name;
            continue;
        }
        EXPECT_EQ(moved.reason, QStringLiteral("the task is now in both notes; remove one of them.")) << c.name;
        EXPECT_EQ(QHTest::readFile(destination), otherDestination) << c.name;
        // Shows that the hook really ran after the block had reached the destination, without
        // which the case would prove nothing.
        EXPECT_TRUE(otherDestination.contains("- [ ] Book flights")) << c.name;
        // Both notes' task rows are read again from what their files hold.
        EXPECT_EQ(notesOfTasks(notes, QHPredicate::equal(QStringLiteral("text"), QStringLiteral("Book flights"))),
            QSet<QUuid>({ fromNote, id("7B000000-0000-4000-8000-000000000000") }))
            << c.name;
    }
}

// Each note is held by a status change while the open note saves, and the two moves queue behind
// them: once both changes end, the moves must not hold one note each while waiting for the other.
TEST(TaskMoveFiles, MovesInOppositeDirectionsStartedTogetherBothFinish)
{
    Notes notes;
    const QString from = notes.place(QStringLiteral("move/from.md"), QStringLiteral("from.md"));
    const QString to = notes.place(QStringLiteral("move/to-folds.md"), QStringLiteral("to.md"));
    const QUuid visa = id("7B000002-0000-4000-8000-000000000002");
    QList<Surgeon::Answer> held;
    bool holding = true;
    // A write goes on only when its answer is called. While holding is set the answers are kept,
    // which stops each status change in the middle of its turn; afterwards they are given at once,
    // so the moves need no help.
    Surgeon::setPrepareForWrite([&](const QString &, Surgeon::Answer answer) {
        if (holding)
            held.append(std::move(answer));
        else
            answer(true);
    });
    int statusChanges = 0;
    // The status 2 is the one written as "[x]", as the last check of this test shows.
    Surgeon::setStatus(from, id("7A000003-0000-4000-8000-000000000003"), -1, 2, [&](bool) { ++statusChanges; });
    Surgeon::setStatus(to, id("7B000001-0000-4000-8000-000000000001"), -1, 2, [&](bool) { ++statusChanges; });
    // Both notes must be taken by their status changes before the moves start; otherwise a move
    // could get through early and the two would never compete.
    ASSERT_TRUE(QHEventWait::until([&] { return held.size() == 2; }, 5000));
    const auto there = startMove(from, bookFlights, to, Place::end());
    const auto back = startMove(to, visa, from, Place::end());
    // Gives both moves time to queue behind the status changes before anything is released.
    QHEventWait::wait(100);
    // Cleared before the answers are given, because answering may let further writes ask at once,
    // and those would then be added to the list while it is being walked.
    holding = false;
    for (const Surgeon::Answer &answer : std::as_const(held))
        answer(true);
    const bool finished = QHEventWait::until([&] { return there->calls && back->calls && statusChanges == 2; }, 10000);
    // Taken out before the assertion, which leaves the test when it fails: the hook refers to
    // locals and must not stay behind.
    Surgeon::setPrepareForWrite(nullptr);
    ASSERT_TRUE(finished) << "the moves wait on each other";
    EXPECT_TRUE(there->result) << there->reason.value_or(QString()).toStdString();
    EXPECT_TRUE(back->result) << back->reason.value_or(QString()).toStdString();
    const QByteArray fromBytes = QHTest::readFile(from);
    const QByteArray toBytes = QHTest::readFile(to);
    // The comment line goes with its task each way, and neither task may remain in the note it
    // left.
    EXPECT_TRUE(toBytes.contains("- [ ] Book flights\n> window seat") && !fromBytes.contains("Book flights"));
    EXPECT_TRUE(fromBytes.contains("- [ ] Visa\n\t> note") && !toBytes.contains("Visa"));
    EXPECT_TRUE(fromBytes.contains("- [x] Pack") && toBytes.contains("- [x] Renew passport"));
}

TEST(TaskMoveFiles, AddingATaskToANote)
{
    Notes notes;
    const QString destination = notes.place(QStringLiteral("move/to-plain.md"), QStringLiteral("to.md"));
    const QString bare = notes.collection.path(QStringLiteral("bare.md"));
    // A task line with no front matter above it, so the file has no note id and the add has to be
    // refused.
    QHTest::writeFile(bare, "- [ ] x\n");
    struct Case {
        const char *name;
        QString text;
        QString path;
        Place place;
        QString reason;
    };
    // Each case fails for a reason of its own: the text is not a task line, the file has no front
    // matter, or the heading exists only at another level ("# Trip" is level 1, and level 2 is
    // asked for).
    const Case refusals[] = {
        { "no checkbox", QStringLiteral("Call Ann"), destination, Place::end(), QHNoteWriteReport::notWrittenReason },
        { "no front matter", QStringLiteral("- [ ] Call Ann"), bare, Place::end(), Surgeon::notSavedByUsAddReason },
        { "no such heading", QStringLiteral("- [ ] Call Ann"), destination,
            Place::section(2, QStringLiteral("Trip"), 0), Surgeon::headingGoneReason },
    };
    const auto add = [](const QString &text, const QString &path, const Place &place) {
        // Two layers of optional keep two things apart: the outer one is empty until the
        // completion runs, the inner one when it ran without adding a task.
        std::optional<std::optional<QUuid>> answer;
        std::optional<QString> reason;
        Surgeon::addTask(text, path, place, [&](const std::optional<QUuid> &added) {
            answer = added;
            reason = Surgeon::lastFailureReason();
        });
        EXPECT_TRUE(QHEventWait::until([&] { return answer.has_value(); }, 20000));
        return std::pair(answer.value_or(std::nullopt), reason);
    };
    for (const Case &c : refusals) {
        // The bytes are taken before each refused add and compared afterwards, since a refusal
        // must leave the file exactly as it was.
        const QByteArray before = QHTest::readFile(c.path);
        const auto [added, reason] = add(c.text, c.path, c.place);
        EXPECT_FALSE(added) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(QHTest::readFile(c.path), before) << c.name;
    }

    // The second line is a comment of the task and has to stay directly below it in the note.
    const auto [added, reason] = add(QStringLiteral("- [ ] Call Ann\n> bring the form"), destination, trip);
    ASSERT_TRUE(added) << reason.value_or(QString()).toStdString();
    const QHTaskFileMap map(QString::fromUtf8(QHTest::readFile(destination)));
    // Entry positions count from the start of the body, not of the file, so the body is cut out to
    // compare with them.
    const QStringList body = map.lines().mid(map.bodyStart());
    EXPECT_EQ(body.mid(0, 4), QStringList({ "# Trip", "- [ ] Renew passport", "- [ ] Call Ann", "> bring the form" }));
    QList<std::pair<qint64, QUuid>> entries;
    for (const auto &entry : map.entries())
        entries.append({ entry.index, entry.id });
    // Heading 0, Renew passport 1, the new task 2 and its comment 3. The two inserted lines push
    // the later task down, and its entry has to follow to 6; an entry left at the old position
    // would point at another line.
    EXPECT_EQ(entries,
        (QList<std::pair<qint64, QUuid>> { { 1, id("7C000001-0000-4000-8000-000000000001") }, { 2, *added },
            { 6, id("7C000002-0000-4000-8000-000000000002") } }));
    // The file also records the day the task was created, as its key, a colon and the local date.
    const QString today = QHDateOnly::localString(QDateTime::currentDateTime());
    EXPECT_TRUE(map.lines().join(u'\n').contains(QHTaskCreatedDates::key(*added) + u':' + today));
    // Asserted first because the next line reads through the result. The indexed words leave out
    // both the checkbox and the comment line.
    ASSERT_TRUE(notes.row(*added));
    EXPECT_EQ(notes.row(*added)->text(), QStringLiteral("Call Ann"));
}

TEST(TaskMoveFiles, TheMoveInFilesAloneMovesWithoutTheIndex)
{
    Notes notes;
    const QString source = notes.place(QStringLiteral("move/from.md"), QStringLiteral("from.md"));
    const QString destination = notes.place(QStringLiteral("move/to-folds.md"), QStringLiteral("to.md"));
    try {
        Surgeon::moveTaskInFiles(source, std::nullopt, 0, destination, Place::end());
        ADD_FAILURE() << "a line that is no task moved";
    } catch (const Surgeon::MoveRefusal &refusal) {
        EXPECT_EQ(refusal.reason, QHNoteWriteReport::notWrittenReason);
    }
    EXPECT_EQ(Surgeon::moveTaskInFiles(source, bookFlights, -1, destination, trip),
        QList<QUuid>({ bookFlights, comparePrices }));
    EXPECT_EQ(QHTest::readFile(source), fixture(QStringLiteral("move/from-moved.md")));
    EXPECT_EQ(QHTest::readFile(destination), fixture(QStringLiteral("move/to-folds-moved.md")));
    // The files have changed but the index still names the old note: this variant does not update
    // the rows, so its caller cannot expect them to follow.
    EXPECT_EQ(noteOfTask(notes, bookFlights), fromNote);
}

TEST(TaskMoveFiles, QuickAddsLandAtTheEndOfTheDailyNote)
{
    Notes notes;
    const QString root = notes.collection.folder.path();
    const QDateTime day = *QHDateOnly::localDate(QStringLiteral("2025-03-04"));
    const QString daily = QHDailyNoteService::dailyNoteURL(day, root);
    ASSERT_TRUE(daily.endsWith(QStringLiteral("/.daily/20250304.md")));

    // Words made up only of blanks and line breaks count as nothing, and the check comes before
    // the daily note is made, so no empty file is left.
    EXPECT_EQ(quickAdd(QStringLiteral(" \n "), day, root), QHTaskQuickAdd::Outcome::nothingToAdd());
    EXPECT_FALSE(QFileInfo::exists(daily));

    // A missing daily note is made with its heading and the blank suffix, the task at its end.
    EXPECT_EQ(quickAdd(QStringLiteral("Buy stamps"), day, root), QHTaskQuickAdd::Outcome::added(daily));
    QString text = QString::fromUtf8(QHTest::readFile(daily));
    EXPECT_TRUE(text.endsWith(QHDailyNoteService::headingText(day) + QStringLiteral("\n\n- [ ] Buy stamps\n")))
        << text.toStdString();

    // A note that does not end with a line break gets one before the task.
    QHTest::writeFile(daily, QHTest::readFile(daily) + "last words");
    EXPECT_EQ(quickAdd(QStringLiteral("Post letter"), day, root), QHTaskQuickAdd::Outcome::added(daily));
    text = QString::fromUtf8(QHTest::readFile(daily));
    EXPECT_TRUE(text.endsWith(QStringLiteral("- [ ] Buy stamps\nlast words\n- [ ] Post letter\n")))
        << text.toStdString();

    // Answering false refuses the write, as when the open note cannot be saved. The quick add then
    // has to stop with a message instead of writing.
    Surgeon::setPrepareForWrite([](const QString &, Surgeon::Answer answer) { answer(false); });
    EXPECT_EQ(quickAdd(QStringLiteral("Later"), day, root),
        QHTaskQuickAdd::Outcome::stopped(QStringLiteral("Today's daily note is still saving. Try again in a moment.")));
    // Taken out before the collection is made read-only, so that the next stop can only come from
    // the mode.
    Surgeon::setPrepareForWrite(nullptr);
    notes.collection.setMode(QHCollectionMode::readOnly);
    EXPECT_EQ(quickAdd(QStringLiteral("Later"), day, root),
        QHTaskQuickAdd::Outcome::stopped(QStringLiteral("This collection is read-only, so the task can't be added.")));
    notes.collection.setMode(QHCollectionMode::quillhive);
    // Neither of the two stopped adds may have left its words in the file.
    EXPECT_FALSE(QHTest::readFile(daily).contains("Later"));
}

// A status change of a task in the daily note holds the note's turn while the open note saves;
// a quick add started meanwhile waits for it, counts as a pending change, and neither is lost.
TEST(TaskMoveFiles, AQuickAddWaitsForAStatusChangeOfTheDailyNote)
{
    Notes notes;
    const QString root = notes.collection.folder.path();
    const QDateTime day = *QHDateOnly::localDate(QStringLiteral("2025-03-04"));
    const QUuid milk = id("7D000001-0000-4000-8000-000000000001");
    QHTest::writeFile(QHDailyNoteService::dailyNoteURL(day, root),
        QHTestCollection::note(id("7D000000-0000-4000-8000-000000000000"), QStringLiteral("- [ ] Milk\n"),
            QStringLiteral("qh-tasks: 0:7D000001-0000-4000-8000-000000000001\n")));
    const QString daily = QHDailyNoteService::dailyNoteURL(day, root);
    const QByteArray before = QHTest::readFile(daily);

    QList<Surgeon::Answer> held;
    // Unlike the hook in the test of the two moves, this one never answers by itself; every write
    // waits until the test lets it go, so the order of the two changes is fixed.
    Surgeon::setPrepareForWrite([&](const QString &, Surgeon::Answer answer) { held.append(std::move(answer)); });
    std::optional<bool> statusWritten;
    Surgeon::setStatus(daily, milk, -1, 2, [&](bool written) { statusWritten = written; });
    ASSERT_TRUE(QHEventWait::until([&] { return held.size() == 1; }, 5000));
    std::optional<QHTaskQuickAdd::Outcome> added;
    QHTaskQuickAdd::Fields fields;
    fields.words = QStringLiteral("Buy stamps");
    QHTaskQuickAdd::addToDailyNote(fields, day, root, QStringLiteral("project"), QString(),
        [&](const QHTaskQuickAdd::Outcome &outcome) { added = outcome; });

    // Time enough for a quick add that ignored the turn to ask for its write. One held answer
    // means that so far only the status change has asked.
    QHEventWait::wait(300);
    EXPECT_EQ(held.size(), 1) << "the quick add did not wait for the note's turn";
    EXPECT_FALSE(added);
    EXPECT_EQ(QHTest::readFile(daily), before);
    // Lets the status change finish and give up its turn. Only then may the quick add ask, which
    // adds the second held answer.
    held.first()(true);
    ASSERT_TRUE(QHEventWait::until([&] { return held.size() == 2; }, 5000));
    // The quick add is still unanswered at this point, so it has to be reported as a pending
    // change.
    EXPECT_TRUE(QHPendingNoteChanges::isBusy());
    held.last()(true);
    ASSERT_TRUE(QHEventWait::until([&] { return added && statusWritten; }, 20000));
    // Taken out once both changes have ended, as the hook refers to the local list of answers.
    Surgeon::setPrepareForWrite(nullptr);

    EXPECT_TRUE(*statusWritten);
    EXPECT_EQ(*added, QHTaskQuickAdd::Outcome::added(daily));
    const QString text = QString::fromUtf8(QHTest::readFile(daily));
    // Both changes must be in the one file. Had the quick add worked from text read before the
    // status was written, its own write would have brought back the unchecked Milk.
    EXPECT_TRUE(text.contains(QStringLiteral("- [x] Milk"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("- [ ] Buy stamps\n"))) << text.toStdString();
}
