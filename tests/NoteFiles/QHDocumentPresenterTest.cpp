/*
 * Runs a QHDocumentPresenter against real files and checks what it tells its delegate about
 * changes, moves, deletions and save requests. RecordingDelegate collects the calls, while spin
 * keeps the event loop turning so that they can arrive. Where a second process is needed,
 * startChild runs this same program filtered to one DocumentPresenterChild test, which gets its
 * path or socket through environment variables. A test sets the delegate before it starts
 * presenting and stops presenting at its end.
 */
#include "QHCore/NoteFiles/QHDocumentPresenter.h"

#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHLocalChannel.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {
class RecordingDelegate : public QHDocumentPresenterDelegate {
public:
    // Milliseconds since this delegate was made, on a clock that starts in the constructor; the
    // tests use the list's length as the number of reports.
    QList<qint64> changes;
    // When each change call came, on the wall clock that file dates use.
    QList<qint64> changeTimes;
    QStringList moves;
    int deletions = 0;
    int saves = 0;
    QElapsedTimer clock;

    RecordingDelegate() { clock.start(); }
    void documentPresenterDidDetectExternalChange(QHDocumentPresenter *, const QString &) override
    {
        changes.append(clock.elapsed());
        changeTimes.append(QDateTime::currentMSecsSinceEpoch());
    }
    void documentPresenterDidMove(QHDocumentPresenter *presenter, const QString &path) override
    {
        // The presenter must already hold the new path when it reports the move, so a delegate may
        // ask it for the path during the call.
        EXPECT_EQ(presenter->presentedItemPath(), path);
        moves.append(path);
    }
    void documentPresenterWillDeleteItem(QHDocumentPresenter *, const QString &) override { ++deletions; }
    void documentPresenterDidGainVersion(QHDocumentPresenter *, const QString &) override { }
    void documentPresenterSaveChanges(QHDocumentPresenter *, SaveCompletion completion) override
    {
        ++saves;
        // Completes before returning and with no error, which stands for a save that succeeded at
        // once.
        completion(std::nullopt);
    }
};

// Processes events for at least the given time. A plain sleep would keep timers, file notices and
// socket traffic of this thread from being handled; the short sleep in each round keeps the loop
// from using a whole core.
void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

QString writeNote(const QString &name, const QByteArray &bytes)
{
    const QString path = QHTest::homeDir() + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    // The QFile closes as it goes out of scope, so the bytes are written out before the caller
    // starts presenting the file.
    return path;
}

// Runs this test program again as another process, doing only the named child test.
QProcess *startChild(const QString &test, const QProcessEnvironment &extra)
{
    // Has no parent, so the caller owns it; the tests put it in a unique_ptr.
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Laid over the inherited environment: the child still finds its libraries and home, and a
    // variable of the same name is replaced.
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + test });
    return process;
}

// Waits up to 20 seconds while still processing this process's events. That matters for the save
// request, where the child is itself waiting for an answer from here; one long blocking wait would
// leave both sides stuck until a timeout.
void waitFor(QProcess *process)
{
    QElapsedTimer timer;
    timer.start();
    while (process->state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process->waitForFinished(10);
    }
}
} // namespace

// The other process of the tests below; does nothing when run directly.
TEST(DocumentPresenterChild, AppendTenTimes)
{
    const QString path = qEnvironmentVariable("QH_CHILD_APPEND");
    if (path.isEmpty())
        GTEST_SKIP();
    // Each round opens, appends and closes on its own, so the file is touched ten separate times,
    // with 40 ms between them: a burst of roughly 400 ms.
    for (int i = 0; i < 10; ++i) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more\n");
        file.close();
        QThread::msleep(40);
    }
}

TEST(DocumentPresenterChild, AskToSave)
{
    const QString socket = qEnvironmentVariable("QH_CHILD_SOCKET");
    if (socket.isEmpty())
        GTEST_SKIP();
    EXPECT_TRUE(QHDocumentPresenter::askToSaveFirst(socket, qEnvironmentVariable("QH_CHILD_NOTE"), 5000));
}

TEST(QHDocumentPresenter, BurstOfOutsideWritesIsOneChangeHalfASecondAfterTheLast)
{
    const QString path = writeNote(QStringLiteral("burst.md"), "start\n");
    auto delegate = std::make_shared<RecordingDelegate>();
    QHDocumentPresenter presenter(path, std::nullopt);
    presenter.setDelegate(delegate);
    // Gives the presenter the digest of what is already in the file, so that only bytes differing
    // from "start\n" count as a change.
    presenter.updateContentDigest(QHFileFrontMatter::computeRawDigest("start\n"));
    presenter.startPresenting();

    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QH_CHILD_APPEND"), path);
    std::unique_ptr<QProcess> child(startChild(QStringLiteral("DocumentPresenterChild.AppendTenTimes"), extra));
    waitFor(child.get());
    // A skipped child test also exits with 0, so this shows only that nothing failed; the change
    // counted below shows that the appends took place.
    ASSERT_EQ(child->exitCode(), 0);
    // The last append is dated by the file itself: on a busy machine this process may learn of
    // the child's end well after the child wrote.
    const std::optional<QHFileTime> appended = qhContentModificationTime(path);
    ASSERT_TRUE(appended);
    // Brought to milliseconds since the epoch to match changeTimes: 12 s and 345678901 ns give
    // 12345.
    const qint64 lastAppend = appended->seconds * 1000 + appended->nanoseconds / 1000000;
    // Waits at least five seconds if no report comes, then one second more, so that a second
    // report for the same burst would still be counted.
    for (int i = 0; i < 100 && delegate->changes.isEmpty(); ++i)
        spin(50);
    spin(1000);
    ASSERT_EQ(delegate->changes.size(), 1);
    // The bounds leave slack around the half second. Less than 350 ms would mean the report did
    // not wait for the writes to settle; the upper bound allows for a slow machine.
    EXPECT_GE(delegate->changeTimes[0] - lastAppend, 350);
    EXPECT_LE(delegate->changeTimes[0] - lastAppend, 3000);

    // The document's own save announces its digest first and is never reported.
    presenter.updateContentDigest(QHFileFrontMatter::computeRawDigest("saved by the document\n"));
    QHFileWrite::atomically("saved by the document\n", path);
    // Much longer than the half second of quiet, so a wrong report would have arrived before the
    // count is checked.
    spin(1500);
    EXPECT_EQ(delegate->changes.size(), 1);
    // Another part of this process writing the file is a change like any other.
    QHFileWrite::atomically("written elsewhere in this process\n", path);
    for (int i = 0; i < 100 && delegate->changes.size() < 2; ++i)
        spin(50);
    EXPECT_EQ(delegate->changes.size(), 2);
    presenter.stopPresenting();
}

TEST(QHDocumentPresenter, ChecksCompareDigests)
{
    const QString path = writeNote(QStringLiteral("check.md"), "one\n");
    auto delegate = std::make_shared<RecordingDelegate>();
    QHDocumentPresenter presenter(path, std::nullopt);
    presenter.setDelegate(delegate);
    std::optional<bool> answer;
    // Asks for a check and spins until the callback has run. It returns nullopt if no answer came
    // after 400 rounds, which equals neither true nor false, so a lost callback fails the
    // comparison.
    const auto recheck = [&] {
        answer.reset();
        presenter.recheckNow([&](bool changed) { answer = changed; });
        for (int i = 0; i < 400 && !answer; ++i)
            spin(5);
        return answer;
    };
    // No digest was announced, so the first check finds content it does not know and answers true.
    // It also remembers the digest, which is why the same file gives false the next time.
    EXPECT_EQ(recheck(), true);
    EXPECT_EQ(presenter.lastKnownContentDigest(), QHFileFrontMatter::computeRawDigest("one\n"));
    EXPECT_EQ(recheck(), false);
    EXPECT_TRUE(presenter.lastKnownModification());
    QFile::remove(path);
    // A file that is gone, and below a presenter without a path, count as unchanged rather than as
    // an error.
    EXPECT_EQ(recheck(), false);
    presenter.setPresentedItemPath(std::nullopt);
    EXPECT_EQ(recheck(), false);
    spin(50);
    // Only the first check answered true, and it also told the delegate; the four others must not
    // have.
    EXPECT_EQ(delegate->changes.size(), 1);
}

TEST(QHDocumentPresenter, MovesDeletionAndStop)
{
    const QString path = writeNote(QStringLiteral("move.md"), "x\n");
    auto delegate = std::make_shared<RecordingDelegate>();
    QHDocumentPresenter presenter(path, std::nullopt);
    presenter.setDelegate(delegate);
    presenter.startPresenting();
    const QString moved = QHTest::homeDir() + QStringLiteral("/moved.md");
    ASSERT_TRUE(QFile::rename(path, moved));
    spin(300);
    // A rename is reported once as a move and not as a content change, and the lookup by path must
    // follow to the new name.
    EXPECT_EQ(delegate->moves, QStringList { moved });
    EXPECT_EQ(QHDocumentPresenter::presenterFor(moved), &presenter);
    EXPECT_TRUE(delegate->changes.isEmpty());

    // Leaves a check waiting so that stopping has something to cancel. Stopping also takes the
    // presenter out of the lookup by path.
    presenter.presentedItemDidChange();
    EXPECT_TRUE(presenter.hasPendingCheck());
    presenter.stopPresenting();
    EXPECT_FALSE(presenter.hasPendingCheck());
    EXPECT_EQ(QHDocumentPresenter::presenterFor(moved), nullptr);

    // Starts again on the moved path, which the presenter kept while stopped, and then sees that
    // file's deletion exactly once.
    presenter.startPresenting();
    QFile::remove(moved);
    spin(300);
    EXPECT_EQ(delegate->deletions, 1);
    presenter.stopPresenting();
}

TEST(QHDocumentPresenter, SaveRequestFromAnotherProcessReachesTheDelegate)
{
    const QString path = writeNote(QStringLiteral("save.md"), "x\n");
    auto delegate = std::make_shared<RecordingDelegate>();
    QHDocumentPresenter presenter(path, std::nullopt);
    presenter.setDelegate(delegate);
    presenter.startPresenting();
    QHLocalChannel channel;
    const QString socket = QHLocalChannel::socketPath(QStringLiteral("test-save"));
    // Must be listening before the child starts, since the child connects to this socket path.
    QHDocumentPresenter::serveSaveRequests(channel, socket);
    // Users other than the owner and group may neither read nor write the socket.
    EXPECT_EQ(QFile::permissions(socket) & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QH_CHILD_SOCKET"), socket);
    extra.insert(QStringLiteral("QH_CHILD_NOTE"), path);
    std::unique_ptr<QProcess> child(startChild(QStringLiteral("DocumentPresenterChild.AskToSave"), extra));
    waitFor(child.get());
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
    EXPECT_EQ(delegate->saves, 1);

    // Without a delegate the request is answered at once with no error.
    presenter.setDelegate({});
    // The outer optional tells whether the callback ran, the inner one holds the error.
    // ASSERT_TRUE therefore checks that an answer came, and EXPECT_FALSE that it carried no error.
    std::optional<std::optional<QString>> answered;
    presenter.savePresentedItemChanges([&](const std::optional<QString> &error) { answered = error; });
    spin(50);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(*answered);
    presenter.stopPresenting();
}
