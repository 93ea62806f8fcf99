/*
 * Runs whiteboard sessions against real files in temporary folders, with time under the tests'
 * control. An edit is committed on the controller, the forwarder passes it to the session, and the
 * session schedules a save on a timer from the fake clock. Advancing the clock fires the timer,
 * and settling lets the shared board thread do the file work and its answers come back before
 * anything is checked. Outside changes, damaged bytes and failed writes are placed between those
 * steps. The board thread, the hook before writes and the user defaults are shared by the whole
 * process, so a test that sets the hook must clear it.
 */
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"

#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

using namespace std::chrono_literals;

namespace {

// A clock that moves only when told; the session's timers fire as it passes them.
class FakeClock {
public:
    // Timers enter themselves in the clock's list and leave it when destroyed, so the clock must
    // outlive the session that owns them.
    class Timer final : public QHWhiteboardSession::Timer {
    public:
        explicit Timer(FakeClock &clock) : m_clock(clock) { m_clock.m_timers.append(this); }
        ~Timer() override { m_clock.m_timers.removeAll(this); }
        void schedule(std::chrono::milliseconds delay, std::function<void()> work) override
        {
            // The due time is absolute on the fake clock, and scheduling again replaces the
            // earlier time and work. That lets a later edit push a waiting save back.
            due = m_clock.now + delay.count();
            m_work = std::move(work);
        }
        void cancel() override
        {
            due.reset();
            m_work = {};
        }
        // The due time is cleared and the work moved out before it runs, so work that schedules
        // this same timer again sets a fresh time and does not overwrite the function being run.
        void fire()
        {
            due.reset();
            std::exchange(m_work, {})();
        }
        std::optional<qint64> due;

    private:
        FakeClock &m_clock;
        std::function<void()> m_work;
    };

    QHWhiteboardSession::TimerFactory factory()
    {
        // The factory keeps a pointer to this clock, so the clock must stay where it is while
        // sessions can still make timers.
        return [this] { return std::make_unique<Timer>(*this); };
    }
    // Moves on by the time, firing each timer as the clock reaches it and letting the board
    // thread and the answers it sends back finish after each.
    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = now + by.count();
        // Work already under way may be about to schedule a timer; settling first makes it count
        // from the present time.
        settle();
        for (;;) {
            // Picks the earliest timer due by the target, the first registered on a tie. The
            // search starts over after each firing because the work may add, move or cancel
            // timers: with a 3 s retry, advancing 7 s can fire the same timer twice.
            Timer *next = nullptr;
            for (Timer *timer : m_timers)
                if (timer->due && *timer->due <= target && (!next || *timer->due < *next->due))
                    next = timer;
            if (!next)
                break;
            // The clock stands at the due time while the work runs, so a delay scheduled from
            // inside counts from there and not from the target.
            now = *next->due;
            next->fire();
            settle();
        }
        now = target;
    }
    // One round waits for the board thread, then delivers what it posted to this thread. An answer
    // may queue more board work, hence several rounds; six bounds the exchange, and a longer chain
    // would need more. The clock does not move, so timers stay unfired.
    static void settle()
    {
        for (int round = 0; round < 6; ++round) {
            QHWhiteboardIO::shared().waitUntilDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    qint64 now = 0;

private:
    // Not owned: each entry is valid because the timer's destructor takes it out.
    QList<Timer *> m_timers;
};

// The window's part: every committed edit goes to the session.
class Forwarder final : public QHWhiteboardControllerDelegate {
public:
    void whiteboardDocumentDidChange(QHWhiteboardController &controller) override
    {
        ++changes;
        // The controller exists before its session does, so a change may arrive with none set.
        if (controller.session)
            controller.session->documentDidChange();
    }
    int changes = 0;
};

QHCanvasNode textNode(const QString &id, const QString &text, double x = 0)
{
    QHCanvasNode node;
    node.id = id;
    node.text = text;
    node.x = x;
    return node;
}

QHCanvasDocument board(const QList<QHCanvasNode> &nodes)
{
    QHCanvasDocument document;
    document.nodes = nodes;
    return document;
}

QHCanvasDocument onDisk(const QString &path)
{
    return QHCanvasDocument::decode(QHTest::readFile(path));
}

std::optional<QString> textOf(const QHCanvasDocument &document, const QString &id)
{
    const QHCanvasNode *node = document.node(id);
    // A missing node and a node without text both give nullopt, so a test that needs the
    // difference has to ask for the node itself.
    return node ? node->text : std::nullopt;
}

// Another program writes the file: a child process, replacing it whole.
void writeFromOutside(const QString &path, const QByteArray &bytes)
{
    QProcess writer;
    // The path is passed as $0, which spares quoting it. The bytes go to a neighbouring file that
    // is then renamed over the board, so a reader sees the old file or the new one and no half of
    // either.
    writer.start("/bin/sh", { "-c", "cat > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", path });
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(bytes);
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished());
    ASSERT_EQ(writer.exitCode(), 0);
}

void edit(QHWhiteboardController &controller, const QString &id, const QString &text)
{
    // Changes the controller's live document in place; the commit is what makes it an edit and
    // tells the delegate. An unknown id leaves the board as it was.
    for (QHCanvasNode &node : controller.document().nodes)
        if (node.id == id)
            node.text = text;
    controller.commit("Edit Text");
}

// Members are destroyed in reverse order, so the session, declared last, goes first while the
// clock, forwarder and folder it uses still exist.
struct OpenBoard {
    explicit OpenBoard(const QHCanvasDocument &initial, const QString &name = "Plan")
    {
        path = dir.path() + "/" + name + ".canvas";
        QHTest::writeFile(path, initial.encoded());
        open();
    }
    // Can be called again to open the same path afresh. The new session is built before the
    // assignment destroys the old one, and is opened only after that.
    void open()
    {
        auto made = std::make_unique<QHWhiteboardController>();
        made->delegate = &forwarder;
        session = std::make_unique<QHWhiteboardSession>(QHWhiteboardFile::at(path), std::move(made), clock.factory());
        session->open();
        clock.settle();
    }
    QHWhiteboardController &controller() { return session->controller(); }

    QTemporaryDir dir;
    QString path;
    FakeClock clock;
    Forwarder forwarder;
    std::unique_ptr<QHWhiteboardSession> session;
};

// Counts the saves logged since the given log began, so a test makes its log before the edits it
// wants counted.
int savesIn(const QHTest::LoggedLines &log)
{
    return int(log.countMentioning({ "whiteboard.save — bytes=" }));
}

} // namespace

TEST(QHWhiteboardSession, ABurstOfEditsSavesOnceAfterTheQuietDelay)
{
    OpenBoard open(board({ textNode("a", "one") }));
    ASSERT_EQ(open.session->state(), QHWhiteboardSession::State::ready);
    EXPECT_EQ(textOf(open.controller().document(), "a"), "one");
    QHTest::LoggedLines log;
    edit(open.controller(), "a", "two");
    open.clock.advance(500ms);
    edit(open.controller(), "a", "three");
    open.clock.advance(500ms);
    edit(open.controller(), "a", "four");
    // The edits fall at 0, 500 and 1000 ms, and each restarts the 800 ms delay. The save is
    // therefore due at 1800 ms: nothing at 1799, one save at 1800.
    open.clock.advance(799ms);
    EXPECT_EQ(savesIn(log), 0);
    EXPECT_EQ(textOf(onDisk(open.path), "a"), "one");
    open.clock.advance(1ms);
    EXPECT_EQ(savesIn(log), 1);
    EXPECT_EQ(textOf(onDisk(open.path), "a"), "four");
    // A longer delay counts for saves scheduled after it is set.
    open.session->saveDelay = 5s;
    edit(open.controller(), "a", "five");
    open.clock.advance(4s);
    EXPECT_EQ(savesIn(log), 1);
    open.clock.advance(1s);
    EXPECT_EQ(savesIn(log), 2);
}

TEST(QHWhiteboardSession, ChangesFromAnotherProgramAndLocalEditsBothSurvive)
{
    OpenBoard open(board({ textNode("a", "one"), textNode("b", "two") }));

    // While idle: the poll finds the change and the board shows it, nothing is written back.
    writeFromOutside(open.path, board({ textNode("a", "one"), textNode("b", "theirs"), textNode("c", "new") }).encoded());
    // Keeps the exact bytes, since a write back of equal content could still change the formatting
    // and would be missed by comparing documents.
    const QByteArray written = QHTest::readFile(open.path);
    open.clock.advance(2s);
    EXPECT_EQ(textOf(open.controller().document(), "b"), "theirs");
    EXPECT_EQ(textOf(open.controller().document(), "c"), "new");
    open.clock.advance(4s);
    EXPECT_EQ(QHTest::readFile(open.path), written);

    // With an edit waiting: the save merges what came meanwhile, and the board takes the merge.
    edit(open.controller(), "a", "mine");
    // The file and the board now differ from their last common state in different nodes, b there
    // and a here, so a merge can keep both.
    writeFromOutside(open.path, board({ textNode("a", "one"), textNode("b", "again"), textNode("c", "new") }).encoded());
    open.clock.advance(800ms);
    const QHCanvasDocument saved = onDisk(open.path);
    EXPECT_EQ(textOf(saved, "a"), "mine");
    EXPECT_EQ(textOf(saved, "b"), "again");
    EXPECT_EQ(open.controller().document(), saved);
}

TEST(QHWhiteboardSession, ASaveLandingBetweenDecisionAndWriteIsKept)
{
    OpenBoard open(board({ textNode("a", "one"), textNode("b", "two") }));
    int landed = 0;
    const QString path = open.path;
    // The hook runs just before a write, after the session has read the file and decided what to
    // write. Only its first call changes the file; doing so each time would make every new attempt
    // find another change.
    QHWhiteboardStore::setBeforeWriteForTesting([&landed, path](const QString &) {
        if (landed++ == 0)
            writeFromOutside(path, board({ textNode("a", "one"), textNode("b", "theirs") }).encoded());
    });
    edit(open.controller(), "a", "mine");
    open.clock.advance(800ms);
    QHWhiteboardStore::setBeforeWriteForTesting({});
    // The first attempt finds the file changed and gives way; the second writes the merge. One
    // call would mean the other program's text was overwritten.
    EXPECT_EQ(landed, 2);
    const QHCanvasDocument saved = onDisk(open.path);
    EXPECT_EQ(textOf(saved, "a"), "mine");
    EXPECT_EQ(textOf(saved, "b"), "theirs");
    EXPECT_EQ(textOf(open.controller().document(), "b"), "theirs");
}

TEST(QHWhiteboardSession, OutsideChangesTheBoardCouldNotTakeDuringAnEditReachItLater)
{
    OpenBoard open(board({ textNode("a", "one"), textNode("b", "two") }));
    // Committed before the text edit opens, so a save is already waiting when the board becomes
    // unable to take changes.
    edit(open.controller(), "a", "mine");
    writeFromOutside(open.path, board({ textNode("a", "one"), textNode("b", "two"), textNode("c", "theirs") }).encoded());
    // The save merges while a text edit is open: the board cannot take the merge now.
    ASSERT_TRUE(open.controller().beginTextEditing("b"));
    open.clock.advance(800ms);
    EXPECT_EQ(textOf(onDisk(open.path), "c"), "theirs");
    // Disk and board differ here: c is in the file but not on the board. The next save must not
    // read that absence as the user deleting c.
    EXPECT_FALSE(open.controller().document().node("c"));
    open.controller().endEditing("edited");
    // Long enough for the save of the finished text and for later looks at the file, through which
    // c reaches the board.
    open.clock.advance(6s);
    const QHCanvasDocument saved = onDisk(open.path);
    EXPECT_EQ(textOf(saved, "a"), "mine");
    EXPECT_EQ(textOf(saved, "b"), "edited");
    EXPECT_EQ(textOf(saved, "c"), "theirs");
    EXPECT_EQ(open.controller().document(), saved);
}

TEST(QHWhiteboardSession, ABoardDamagedAtSaveTimeKeepsItsBytesAndTheEditsGoBesideItAtClose)
{
    OpenBoard open(board({ textNode("a", "one") }));
    QHTest::LoggedLines log;
    edit(open.controller(), "a", "mine");
    const QByteArray damaged = "{\"nodes\": [ {\"id\": \"a\", half written";
    // Written after the edit and before its save, so the session meets the damage only when it
    // reads the file in order to merge.
    QHTest::writeFile(open.path, damaged);
    open.clock.advance(800ms);
    EXPECT_EQ(QHTest::readFile(open.path), damaged);
    EXPECT_GE(log.countMentioning({ "whiteboard.damaged — left unchanged" }), 1);
    // Retried every 3 s, never written over.
    open.clock.advance(7s);
    // The first try was at 0.8 s; retries at 3.8 s and 6.8 s fall within the 7.8 s reached, which
    // makes three.
    EXPECT_GE(log.countMentioning({ "whiteboard.damaged — left unchanged" }), 3);
    EXPECT_EQ(QHTest::readFile(open.path), damaged);
    EXPECT_FALSE(QFileInfo::exists(open.dir.path() + "/Plan 2.canvas"));
    // Closing is the last chance to keep the edit. It goes to a new file under the next free name,
    // and the unreadable bytes stay for whoever can mend them.
    open.session->close();
    FakeClock::settle();
    EXPECT_EQ(QHTest::readFile(open.path), damaged);
    ASSERT_TRUE(QFileInfo::exists(open.dir.path() + "/Plan 2.canvas"));
    EXPECT_EQ(textOf(onDisk(open.dir.path() + "/Plan 2.canvas"), "a"), "mine");
}

TEST(QHWhiteboardSession, AnUneditedBoardKeepsItsBytesAndDate)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Foreign.canvas";
    const QByteArray foreign = QHTest::readFile(QHTest::fixturePath("Canvas/foreign.canvas"));
    // A date well in the past, so that any rewrite, even of the same bytes, would show as a newer
    // one.
    QHTest::writeFile(path, foreign, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    const std::optional<QHFileTime> modified = qhContentModificationTime(path);
    FakeClock clock;
    Forwarder forwarder;
    auto controller = std::make_unique<QHWhiteboardController>();
    controller->delegate = &forwarder;
    {
        QHWhiteboardSession session(QHWhiteboardFile::at(path), std::move(controller), clock.factory());
        session.open();
        clock.advance(10s);
        EXPECT_EQ(session.state(), QHWhiteboardSession::State::ready);
        // A commit that changes nothing asks for no save.
        session.controller().commit("Move");
        session.flushForQuit();
        session.close();
        clock.settle();
    }
    clock.settle();
    // Opening, polling and the empty commit must not be announced as edits, because each
    // announcement asks for a save.
    EXPECT_EQ(forwarder.changes, 0);
    EXPECT_EQ(QHTest::readFile(path), foreign);
    EXPECT_EQ(qhContentModificationTime(path), modified);
}

TEST(QHWhiteboardSession, QuitDuringASlowWriteStillWrites)
{
    OpenBoard open(board({ textNode("a", "one") }));
    edit(open.controller(), "a", "mine");
    // The board thread is busy for 3 s with an earlier write.
    QHWhiteboardIO::shared().enqueue([] { QThread::msleep(3000); });
    QElapsedTimer waited;
    waited.start();
    open.session->flushForQuit();
    // The session alone waits 2 s, then the process would go on to end.
    EXPECT_GE(waited.elapsed(), 1900);
    EXPECT_EQ(textOf(onDisk(open.path), "a"), "one");
    // Called last at quit, this must not return before the waiting edit is on disk, however long
    // the thread was busy.
    QHWhiteboardSession::flushOpenSessionsForQuit();
    EXPECT_EQ(textOf(onDisk(open.path), "a"), "mine");
}

TEST(QHWhiteboardSession, AFailedSaveIsRetriedAndCloseTriesOnceMore)
{
    OpenBoard open(board({ textNode("a", "one") }));
    QHTest::LoggedLines log;
    // The disk refuses the write while failing is set.
    std::atomic<bool> failing = true;
    QHWhiteboardStore::setBeforeWriteForTesting([&failing](const QString &) {
        if (failing)
            throw QHSystemError::fromErrno(ENOSPC);
    });
    edit(open.controller(), "a", "mine");
    open.clock.advance(800ms);
    EXPECT_EQ(log.countMentioning({ "whiteboard.save — failed" }), 1);
    // The retry comes 3 s after the failure with no new edit to prompt it.
    open.clock.advance(3s);
    EXPECT_EQ(log.countMentioning({ "whiteboard.save — failed" }), 2);
    EXPECT_EQ(textOf(onDisk(open.path), "a"), "one");
    failing = false;
    // No time passes on the clock, so the write that follows comes from closing and not from the
    // next retry.
    open.session->close();
    FakeClock::settle();
    // The hook refers to a local of this test and would outlive it.
    QHWhiteboardStore::setBeforeWriteForTesting({});
    EXPECT_EQ(textOf(onDisk(open.path), "a"), "mine");
    // Well past another retry: a timer left running after the close would show as a second save.
    open.clock.advance(10s);
    EXPECT_EQ(savesIn(log), 1);
}

TEST(QHWhiteboardSession, ViewStatesAreKeptPerBoardAndBadOnesFitTheBoard)
{
    OpenBoard open(board({ textNode("a", "one", 40) }));
    open.controller().setViewSize(QSizeF(1000, 800));
    open.controller().setView(2, QPointF(10, 20), true);
    open.session->close();
    const QJsonObject states = QHUserDefaults::standard().object(QHWhiteboardSession::viewStatesKey)->toObject();
    // Stored under the board's path as scale, then x and y of the offset.
    EXPECT_EQ(states.value(open.path).toArray(), (QJsonArray { 2, 10, 20 }));
    open.open();
    EXPECT_EQ(open.controller().scale(), 2);
    EXPECT_EQ(open.controller().offset(), QPointF(10, 20));

    // A scale of zero or less, and lists one short or one too long, are each ignored as a whole:
    // the board opens at scale 1, as if its view had never been moved.
    for (const QJsonArray &stored : { QJsonArray { 0, 1, 1 }, QJsonArray { -1, 1, 1 }, QJsonArray { 2, 1 }, QJsonArray { 2, 1, 1, 1 } }) {
        QHUserDefaults::standard().setObject(QHWhiteboardSession::viewStatesKey, QJsonObject { { open.path, stored } });
        open.open();
        EXPECT_EQ(open.controller().scale(), 1) << QJsonValue(stored).toVariant().toString().toStdString();
        EXPECT_FALSE(open.controller().viewWasMoved());
    }
}

TEST(QHWhiteboardSession, BoardsByNameAndRenames)
{
    OpenBoard open(board({ textNode("a", "[[Plan.canvas]] and [[Other]]") }));
    QHTest::writeFile(open.dir.path() + "/Other.canvas", board({ textNode("o", "back to [[Plan.canvas]]") }).encoded());
    open.session->refreshBoards();
    FakeClock::settle();
    ASSERT_EQ(open.session->otherBoards().size(), 1);
    // Known names are held in lower case with their extension, and include the open board itself,
    // which the list of other boards leaves out.
    EXPECT_TRUE(open.controller().knownBoards()->contains("plan.canvas"));

    // A lookup ignores case, any folders before the name and the extension. The open board does
    // not find itself, under either form of its name.
    const std::pair<QString, std::optional<QString>> cases[] = {
        { "other", "Other" },
        { "OTHER.CANVAS", "Other" },
        { "Some/Folders/Other", "Other" },
        { "plan", std::nullopt },
        { "Plan.Canvas", std::nullopt },
        { "Nothing", std::nullopt },
    };
    for (const auto &[name, expected] : cases) {
        const auto found = open.session->board(name);
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, expected) << name.toStdString();
    }
    int asked = 0;
    // A link with the extension names a board outright, so the callback is not asked. Without it
    // the name is ambiguous, and a yes from the callback means the link is not for a board. The
    // comma expression counts the call and then answers yes.
    EXPECT_TRUE(open.session->boardForLink("Other.canvas", [&asked](const QString &) { return ++asked, true; }));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(open.session->boardForLink("Other", [&asked](const QString &) { return ++asked, true; }));
    EXPECT_EQ(asked, 1);

    // A rename waits for the edits queued before it, and the other board's link follows.
    edit(open.controller(), "a", "[[Plan.canvas]] and [[Other]] edited");
    std::optional<bool> renamed;
    QHWhiteboardFile announced;
    open.session->onFileRenamed = [&announced](const QHWhiteboardFile &file) { announced = file; };
    open.session->rename("Roadmap", [&renamed](bool done) { renamed = done; });
    FakeClock::settle();
    ASSERT_EQ(renamed, true);
    EXPECT_EQ(announced.name, "Roadmap");
    EXPECT_EQ(open.session->file().name, "Roadmap");
    EXPECT_FALSE(QFileInfo::exists(open.path));
    // Only the link to the renamed board changes; the link to Other and the edited words stay as
    // typed.
    EXPECT_EQ(textOf(onDisk(open.dir.path() + "/Roadmap.canvas"), "a"), "[[Roadmap.canvas]] and [[Other]] edited");
    EXPECT_EQ(textOf(onDisk(open.dir.path() + "/Other.canvas"), "o"), "back to [[Roadmap.canvas]]");
    // The board follows its own link's rewrite on the next look at the file.
    open.clock.advance(2s);
    EXPECT_EQ(textOf(open.controller().document(), "a"), "[[Roadmap.canvas]] and [[Other]] edited");
}

TEST(QHWhiteboardSession, StatesOfMissingDamagedAndAbandonedBoards)
{
    QTemporaryDir dir;
    FakeClock clock;
    Forwarder forwarder;
    // Returns the session already opened and settled. It uses the folder, clock and forwarder by
    // reference, and they are declared earlier so that they outlive it.
    const auto sessionFor = [&](const QString &name) {
        auto controller = std::make_unique<QHWhiteboardController>();
        controller->delegate = &forwarder;
        auto session = std::make_unique<QHWhiteboardSession>(
            QHWhiteboardFile::at(dir.path() + "/" + name + ".canvas"), std::move(controller), clock.factory());
        session->open();
        clock.settle();
        return session;
    };
    using State = QHWhiteboardSession::State;

    // A missing board loads once a poll finds it.
    const auto missing = sessionFor("Later");
    QList<State> seen;
    // Set after opening, so the list leaves out the first state and shows just the one step from
    // missing to ready.
    missing->onStateChange = [&seen](State state) { seen.append(state); };
    EXPECT_EQ(missing->state(), State::missing);
    QHTest::writeFile(dir.path() + "/Later.canvas", board({ textNode("a", "here") }).encoded());
    clock.advance(2s);
    EXPECT_EQ(seen, QList<State> { State::ready });
    EXPECT_EQ(textOf(missing->controller().document(), "a"), "here");

    // A damaged board stays damaged while it is mended elsewhere, until it is opened again.
    QHTest::writeFile(dir.path() + "/Broken.canvas", "{ \"nodes\": [");
    const auto damaged = sessionFor("Broken");
    EXPECT_EQ(damaged->state(), State::damaged);
    QHTest::writeFile(dir.path() + "/Broken.canvas", board({ textNode("b", "mended") }).encoded());
    // Enough for two polls at 2 s each; unlike a missing board, a damaged one is not loaded by
    // them.
    clock.advance(4s);
    EXPECT_EQ(damaged->state(), State::damaged);
    damaged->open();
    clock.settle();
    EXPECT_EQ(damaged->state(), State::ready);

    // A board that goes to the Trash writes none of its edits.
    const QByteArray before = QHTest::readFile(dir.path() + "/Later.canvas");
    edit(missing->controller(), "a", "dropped");
    // Drops the waiting save. The 5 s that follow are far more than the 800 ms the edit would have
    // needed.
    missing->abandon();
    clock.advance(5s);
    EXPECT_EQ(QHTest::readFile(dir.path() + "/Later.canvas"), before);

    // Sessions hear that the set of boards changed and list theirs again.
    int changes = 0;
    // This session was damaged and has been opened again, so it is ready and lists its neighbours.
    damaged->onBoardsChanged = [&changes] { ++changes; };
    QHTest::writeFile(dir.path() + "/New.canvas", QHCanvasDocument().encoded());
    QHNotificationCenter::defaultCenter().post(QHWhiteboardReferences::whiteboardsChanged);
    clock.settle();
    EXPECT_EQ(changes, 1);
    QStringList names;
    for (const QHWhiteboardFile &other : damaged->otherBoards())
        names.append(other.name);
    // Its own board, Broken, is left out. Later is listed although its session was abandoned,
    // because the file is still in the folder.
    EXPECT_EQ(names, (QStringList { "Later", "New" }));
}

TEST(QHWhiteboardSession, AnOrdinaryBoardFillsItsTaskListsAndClosingWritesTheHeldClicks)
{
    QHCanvasTaskList today;
    today.tab = "today";
    QHCanvasDocument document;
    // The id returned is also the key under which the card's content is looked up below.
    const QString card = document.addTaskList(today, QPointF(0, 0));
    OpenBoard open(document);
    QHWhiteboardTaskListSource *source = open.session->taskListSource();
    ASSERT_TRUE(source);
    // Loading the board announced its card: the source observes the Tasks model now.
    EXPECT_TRUE(source->isObserving());
    EXPECT_TRUE(open.controller().taskListContent().contains(card));

    QHTaskListItem task;
    // Fresh random ids, so the click belongs to no existing task or note.
    task.id = QUuid::createUuid();
    task.noteID = QUuid::createUuid();
    // A tap is held for a while before it is written. The hold is measured against the real time
    // passed in, not the fake clock, so advancing that clock would not end it.
    open.controller().taskActions().hold().tap(task);
    ASSERT_TRUE(open.controller().taskActions().hold().remaining(task.id, QDateTime::currentDateTime()));
    open.session->close();
    // Nothing left to wait for right after the close, though its time had not run out: closing
    // ended the hold early. The source must also stop observing, since its board is gone.
    EXPECT_EQ(open.controller().taskActions().hold().remaining(task.id, QDateTime::currentDateTime()), std::nullopt);
    EXPECT_FALSE(source->isObserving());
}
