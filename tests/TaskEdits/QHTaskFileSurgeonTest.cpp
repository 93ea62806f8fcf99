// The edit path against real note files and a real index store on disk: the file and the task's
// index row after each edit, edits of one file in turn, another program writing between the read
// and the write, a note of a second collection, and the failures, each of which leaves the file's
// bytes as they were, gives the turn back and ends its pending note change.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Index/QHTaskCacheSync.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHPlatform/QHNetworkStatus.h"
#include "tests/TaskEdits/QHTaskEditsTestSupport.h"
#include "tests/support/QHSyncFakes.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>

using namespace QHTaskEditsTest;
using namespace std::chrono_literals;

namespace {

const QUuid callAnn = QUuid::fromString(QStringLiteral("1A000001-0000-4000-8000-000000000001"));
const QUuid doneAnn = QUuid::fromString(QStringLiteral("1A000002-0000-4000-8000-000000000002"));
const QUuid plants = QUuid::fromString(QStringLiteral("1A000003-0000-4000-8000-000000000003"));
const QUuid report = QUuid::fromString(QStringLiteral("1A000005-0000-4000-8000-000000000005"));
const QUuid trackedNote = QUuid::fromString(QStringLiteral("6F1C2A40-1111-4111-8111-111111111111"));

// The same edit made on a map of the text here: what the file must hold afterwards.
QByteArray expectedAfter(const QByteArray &bytes, const QUuid &task, int status)
{
    QHTaskFileMap map(QString::fromUtf8(bytes));
    const auto line = map.taskLine(task, -1);
    if (!line || !map.setStatus(*line, status, QDateTime::currentDateTimeUtc(), QHCalendar::current()))
        return bytes;
    map.rewriteFrontMatter();
    return map.text().toUtf8();
}

// The line of the file that holds the text.
QString lineWith(const QByteArray &bytes, const QString &text)
{
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.contains(text))
            return line;
    }
    return {};
}

Surgeon::Edit unchangedEdit(const QUuid &task)
{
    return { task, -1, [](QHTaskFileMap &, qsizetype) { return Surgeon::Change::unchanged(); }, {}, false, {} };
}

} // namespace

TEST(TaskFileSurgeon, StatusEditsReachTheFileAndTheTaskRow)
{
    Notes notes;
    const QString path = notes.place(QStringLiteral("tracked.md"));
    const QByteArray original = QHTest::readFile(path);
    const QHTest::PostedNames posted;

    const Result done = run([&](auto completion) { Surgeon::setStatus(trackedNote, callAnn, -1, 2, completion); });
    EXPECT_TRUE(done.written);
    EXPECT_EQ(done.reason, std::nullopt);
    EXPECT_EQ(QHTest::readFile(path), expectedAfter(original, callAnn, 2));
    auto row = notes.row(callAnn);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->statusRaw(), 2);
    EXPECT_TRUE(row->isComplete());
    EXPECT_TRUE(row->dateCompleted());
    EXPECT_GE(posted.count(qhTasksChanged), 1);
    EXPECT_EQ(posted.count(qhTaskLiveChanged), 1);

    // Open again: the stamp goes, and the file is the one it was, byte for byte.
    EXPECT_TRUE(run([&](auto completion) { Surgeon::setStatus(path, callAnn, -1, 0, completion); }).written);
    EXPECT_EQ(QHTest::readFile(path), original);
    row = notes.row(callAnn);
    EXPECT_EQ(row->statusRaw(), 0);
    EXPECT_FALSE(row->isComplete());
    EXPECT_EQ(row->dateCompleted(), std::nullopt);

    // Closing a repeating task writes its next occurrence, which the index learns as a task row
    // of its own with the next scheduled day.
    const qint64 rowsBefore = notes.taskRows();
    EXPECT_TRUE(run([&](auto completion) { Surgeon::setStatus(path, plants, -1, 2, completion); }).written);
    const QByteArray closed = QHTest::readFile(path);
    EXPECT_EQ(lineWith(closed, QStringLiteral("Water plants scheduled:2024-05-01")),
        QStringLiteral("- [x] Water plants scheduled:2024-05-01 done:")
            + QHDateOnly::localString(QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(notes.taskRows(), rowsBefore + 1);
    EXPECT_EQ(notes.row(plants)->statusRaw(), 2);
    const QHTaskFileMap map(QString::fromUtf8(closed));
    const auto next = std::find_if(map.entries().cbegin(), map.entries().cend(), [&](const auto &entry) {
        return map.line(map.bodyStart() + entry.index).startsWith(QStringLiteral("- [ ] Water plants"));
    });
    ASSERT_NE(next, map.entries().cend());
    const auto nextRow = notes.row(next->id);
    ASSERT_TRUE(nextRow);
    EXPECT_EQ(nextRow->statusRaw(), 0);
    ASSERT_TRUE(nextRow->dateScheduled());
    EXPECT_GT(QHCalendar::current().day(*nextRow->dateScheduled()), QDate(2024, 5, 1));
}

TEST(TaskFileSurgeon, EditsOfOneFileStartedTogetherBothLand)
{
    Notes notes;
    const QString path = notes.place(QStringLiteral("tracked.md"));
    // A link to the note shares the note's turn.
    const QString link = notes.collection.path(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(path, link));
    const QByteArray original = QHTest::readFile(path);

    int finished = 0;
    bool bothWritten = true;
    const auto count = [&](bool written) {
        ++finished;
        bothWritten = bothWritten && written;
    };
    Surgeon::setStatus(path, callAnn, -1, 2, count);
    Surgeon::setStatus(link, report, -1, 2, count);
    ASSERT_TRUE(QHEventWait::until([&] { return finished == 2; }, 20000));
    EXPECT_TRUE(bothWritten);
    EXPECT_EQ(QHTest::readFile(path), expectedAfter(expectedAfter(original, callAnn, 2), report, 2));
    EXPECT_FALSE(QHPendingNoteChanges::isBusy());
}

TEST(TaskFileSurgeon, AnotherProgramsWriteBetweenTheReadAndTheWriteIsKept)
{
    Notes notes;
    const QString path = notes.place(QStringLiteral("tracked.md"));
    const QByteArray original = QHTest::readFile(path);
    // Two versions another program writes, each with a line of its own changed.
    QStringList theirFiles;
    QList<QByteArray> theirs;
    for (const char *words : { "Last line, written by another program", "Last line, written again" }) {
        theirs.append(QByteArray(original).replace("Last line", words));
        theirFiles.append(notes.collection.path(QStringLiteral("theirs-%1.txt").arg(theirFiles.size())));
        QHTest::writeFile(theirFiles.last(), theirs.last());
    }

    // The other program copies its text over the note right after the edit read it: once, or at
    // every read.
    for (const bool everyRead : { false, true }) {
        SCOPED_TRACE(everyRead ? "at every read" : "once");
        QHTest::writeFile(path, original);
        auto copies = std::make_shared<std::atomic_int>(0);
        Surgeon::Edit edit { callAnn, -1,
            [=](QHTaskFileMap &map, qsizetype line) {
                if (everyRead || *copies == 0)
                    QProcess::execute(QStringLiteral("/bin/cp"), { theirFiles.value((*copies)++), path });
                map.setStatus(line, 2, QDateTime::currentDateTimeUtc(), QHCalendar::current());
                return Surgeon::Change::changed();
            },
            {}, false, {} };
        const Result result = run([&](auto completion) { Surgeon::edit(path, edit, completion); });
        if (everyRead) {
            EXPECT_FALSE(result.written);
            EXPECT_EQ(result.reason, QHNoteWriteReport::notWrittenReason);
            EXPECT_EQ(*copies, 2);
            EXPECT_EQ(QHTest::readFile(path), theirs[1]);
        } else {
            EXPECT_TRUE(result.written);
            EXPECT_EQ(QHTest::readFile(path), expectedAfter(theirs[0], callAnn, 2));
        }
    }
}

TEST(TaskFileSurgeon, MarkDoneInAnotherCollectionFollowsThatCollectionsStore)
{
    Notes active;
    Notes other(false);
    const QString path = other.place(QStringLiteral("tracked.md"));
    // The active store holds a row of the same id, which must stay as it is.
    active.place(QStringLiteral("tracked.md"));
    const QByteArray original = QHTest::readFile(path);

    other.collection.setMode(QHCollectionMode::readOnly);
    const Result refused = run(
        [&](auto completion) { Surgeon::markDone(trackedNote, callAnn, other.collection.record.id, completion); });
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.reason, Surgeon::readOnlyReason);
    EXPECT_EQ(QHTest::readFile(path), original);

    other.collection.setMode(QHCollectionMode::quillhive);
    const Result done = run(
        [&](auto completion) { Surgeon::markDone(trackedNote, callAnn, other.collection.record.id, completion); });
    EXPECT_TRUE(done.written);
    EXPECT_EQ(QHTest::readFile(path), expectedAfter(original, callAnn, 2));
    EXPECT_EQ(other.row(callAnn)->statusRaw(), 2);
    EXPECT_TRUE(other.row(callAnn)->dateCompleted());
    EXPECT_EQ(active.row(callAnn)->statusRaw(), 0);
    EXPECT_EQ(active.row(callAnn)->dateCompleted(), std::nullopt);

    // Done already: nothing to change, and no reason.
    const Result again = run(
        [&](auto completion) { Surgeon::markDone(trackedNote, callAnn, other.collection.record.id, completion); });
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.reason, std::nullopt);
}

TEST(TaskFileSurgeon, FailuresLeaveTheFileAsItWasAndReleaseTheTurn)
{
    Notes notes;
    const QString path = notes.place(QStringLiteral("tracked.md"));
    const QByteArray original = QHTest::readFile(path);

    // A cloud container over the collection, and a download wait that runs on a fake clock in
    // steps of half a second.
    auto ubiquity = std::make_shared<FakeUbiquity>(notes.collection.folder.path());
    QHUbiquity::setShared(ubiquity);
    std::atomic<qint64> clock { 0 };
    std::optional<qint64> arrivesAt;
    Surgeon::setDownloadWaiterForTesting([&](const QString &file, std::chrono::milliseconds limit) {
        for (qint64 t = 0;; t += 500) {
            clock = t;
            if (arrivesAt && t >= *arrivesAt) {
                QMutexLocker locker(&ubiquity->lock);
                ubiquity->statuses.insert(file, QHDownloadingStatus::current);
            }
            const auto wait = QHFileAvailability::waitForDownload(file, 0ms);
            if (wait != QHFileAvailability::DownloadWait::timedOut || t >= limit.count())
                return wait;
        }
    });

    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<void(Surgeon::Completion)> start;
        std::optional<QString> reason;
        bool notDownloaded = false;
        // Where the fake clock stands when the wait ends.
        qint64 waited = 0;
    };
    const auto setStatus = [&](const QUuid &task, int status) {
        return [&, task, status](Surgeon::Completion done) { Surgeon::setStatus(path, task, -1, status, done); };
    };
    const auto placeholder = [&] {
        QMutexLocker locker(&ubiquity->lock);
        ubiquity->statuses.insert(path, QHDownloadingStatus::notDownloaded);
    };
    const QList<Case> cases = {
        { "unknown note id", [] {},
            [&](Surgeon::Completion done) { Surgeon::setStatus(QUuid::createUuid(), callAnn, -1, 2, done); },
            QHNoteWriteReport::notWrittenReason },
        { "placeholder that never arrives", placeholder, setStatus(callAnn, 2), QHNoteWriteReport::notDownloadedReason,
            true, 10000 },
        { "offline",
            [&] {
                placeholder();
                QHNetworkStatus::shared().setHasNetworkForTesting(false);
            },
            setStatus(callAnn, 2), QHNoteWriteReport::offlineReason, true },
        { "signed out",
            [&] {
                placeholder();
                ubiquity->signedIn = false;
            },
            setStatus(callAnn, 2), QHNoteWriteReport::signedOutReason, true },
        { "not UTF-8", [&] { QHTest::writeFile(path, QByteArray(original).append("\xff\xfe")); }, setStatus(callAnn, 2),
            QHNoteWriteReport::notWrittenReason },
        { "task not found", [] {}, setStatus(QUuid::createUuid(), 2), QHNoteWriteReport::notWrittenReason },
        { "nothing to change", [] {}, setStatus(doneAnn, 2), std::nullopt },
        { "read-only collection", [&] { notes.collection.setMode(QHCollectionMode::readOnly); }, setStatus(callAnn, 2),
            Surgeon::readOnlyReason },
        { "the open note may not be written",
            [] { Surgeon::setPrepareForWrite([](const QString &, Surgeon::Answer answer) { answer(false); }); },
            setStatus(callAnn, 2), QHNoteWriteReport::notWrittenReason },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QHTest::writeFile(path, original);
        c.arrange();
        const QByteArray before = QHTest::readFile(path);
        clock = 0;
        const Result result = run(c.start);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.notDownloaded, c.notDownloaded);
        EXPECT_EQ(QHTest::readFile(path), before);
        EXPECT_FALSE(QHPendingNoteChanges::isBusy());
        EXPECT_EQ(clock, c.waited);

        ubiquity->statuses.clear();
        ubiquity->signedIn = true;
        QHNetworkStatus::shared().setHasNetworkForTesting(std::nullopt);
        notes.collection.setMode(QHCollectionMode::quillhive);
        Surgeon::setPrepareForWrite(nullptr);
        // The turn is free again: the next edit of the file runs.
        EXPECT_EQ(run([&](auto done) { Surgeon::edit(path, unchangedEdit(callAnn), done); }).calls, 1);
    }

    // A placeholder that arrives within the wait is edited.
    QHTest::writeFile(path, original);
    placeholder();
    arrivesAt = 3000;
    EXPECT_TRUE(run(setStatus(callAnn, 2)).written);
    EXPECT_EQ(clock, 3000);
    EXPECT_EQ(QHTest::readFile(path), expectedAfter(original, callAnn, 2));

    Surgeon::setDownloadWaiterForTesting(nullptr);
    QHUbiquity::setShared(nullptr);
}
