/*
 * Makes real changes in folders below the test home and compares the exact events a QHFileWatcher
 * reports for them. A root is added first, then a Recorder is connected, then files are changed,
 * and take runs the event loop and hands back what arrived. Changes made between two takes happen
 * without the loop running, so the checks also show how the watcher folds and orders them. Each
 * take empties the list, so a step whose events do not matter still needs one.
 */
#include "QHPlatform/QHFileWatcher.h"

#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Event = QHFileWatcher::Event;
using Kind = Event::Kind;

// The lambda holds the recorder's address, so a Recorder must stay in place for as long as the
// watcher may emit. The tests declare it after the watcher and run no event loop once it is gone.
struct Recorder {
    explicit Recorder(QHFileWatcher &watcher)
    {
        QObject::connect(&watcher, &QHFileWatcher::eventsReady, [this](const QList<Event> &batch) {
            events.append(batch);
            ++batches;
        });
    }
    // Runs for the full time even when events have already come, so that late or surplus ones end
    // up in the comparison too.
    QList<Event> take(int milliseconds = 300)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return std::exchange(events, {});
    }
    QList<Event> events;
    // Counts signals over the recorder's whole life; take does not reset it.
    int batches = 0;
};

// The file is closed on return, so truncation, write and close have all taken place before the
// caller's next step.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}
} // namespace

TEST(QHFileWatcher, ReportsWritesMovesAndNewFoldersRecursively)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/watched");
    QDir().mkpath(root + QStringLiteral("/a"));
    write(root + QStringLiteral("/a/one.md"), "1");
    QHFileWatcher watcher;
    // The folder and one.md exist before the root is added, so neither is reported as created.
    ASSERT_TRUE(watcher.addRoot(root));
    Recorder recorder(watcher);

    write(root + QStringLiteral("/a/one.md"), "2");
    QFile::rename(root + QStringLiteral("/a/one.md"), root + QStringLiteral("/two.md"));
    // The write went to /a/one.md, but its event carries the new name and follows the move, so a
    // reader of the list finds the file under the path given.
    EXPECT_EQ(recorder.take(),
        (QList<Event> { { Kind::moved, root + "/two.md", root + "/a/one.md", false },
            { Kind::modified, root + "/two.md", {}, false } }));

    // A folder that appears with contents is watched and scanned at once.
    QDir().mkpath(root + QStringLiteral("/b/c"));
    write(root + QStringLiteral("/b/c/three.md"), "3");
    // Only empties the list; what matters here is that b/c is watched afterwards.
    recorder.take();
    EXPECT_TRUE(watcher.watchedFolders().contains(root + QStringLiteral("/b/c")));
    QDir().rename(root + QStringLiteral("/b"), root + QStringLiteral("/renamed"));
    recorder.take();
    // The folder was renamed while watched, so this checks that events below it carry the new path
    // and not /b/c.
    write(root + QStringLiteral("/renamed/c/three.md"), "4");
    EXPECT_EQ(recorder.take(), (QList<Event> { { Kind::modified, root + "/renamed/c/three.md", {}, false } }));

    // A file written under another name and renamed into place is one change of the target.
    write(root + QStringLiteral("/.tmp"), "5");
    QFile::remove(root + QStringLiteral("/two.md"));
    QFile::rename(root + QStringLiteral("/.tmp"), root + QStringLiteral("/two.md"));
    // Removal and arrival stay two events in that order. The arrival counts as modified, not
    // created, and the temporary name is not mentioned.
    EXPECT_EQ(recorder.take(),
        (QList<Event> {
            { Kind::removed, root + "/two.md", {}, false }, { Kind::modified, root + "/two.md", {}, false } }));
}

TEST(QHFileWatcher, OwnWritesAreDroppedAndBurstsShareABatch)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/own");
    QDir().mkpath(root);
    QHFileWatcher watcher;
    // Matches by the end of the path: "/own/mine.md" is dropped, "/own/theirs.md" is reported.
    watcher.setOwnWriteFilter([](const QString &path) { return path.endsWith(u"mine.md"); });
    ASSERT_TRUE(watcher.addRoot(root, false));
    Recorder recorder(watcher);
    write(root + QStringLiteral("/mine.md"), "x");
    // The first pass creates the file and the other four change it; together they are told as one
    // created event.
    for (int i = 0; i < 5; ++i)
        write(root + QStringLiteral("/theirs.md"), QByteArray::number(i));
    const auto events = recorder.take();
    EXPECT_EQ(events, (QList<Event> { { Kind::created, root + "/theirs.md", {}, false } }));
    EXPECT_EQ(recorder.batches, 1);
}

// An item whose name is not UTF-8 is only said to have arrived, marked so, since its path reaches
// nothing: a note renamed to such a name leaves, renamed back it is new, and such a folder is never
// watched, while one moved in has its contents told.
TEST(QHFileWatcher, ItemsWhoseNamesAreNotTextOnlyArrive)
{
    const QString root = QHTest::homeDir() + QStringLiteral("/names");
    const QString away = QHTest::homeDir() + QStringLiteral("/names-away");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QDir().mkpath(away + QStringLiteral("/In")));
    // A QString cannot carry a byte that is not UTF-8, so such names are built as bytes and passed
    // to the system calls directly.
    const QByteArray rootBytes = QFile::encodeName(root);
    const QByteArray awayBytes = QFile::encodeName(away);
    // The byte E9 alone is not valid UTF-8 and appears as U+FFFD in the reported path.
    const QString shown = root + QStringLiteral("/Caf\uFFFD.md");
    write(root + QStringLiteral("/Cafe.md"), "x");
    QHFileWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));
    Recorder recorder(watcher);

    // Told as a removal and an arrival, not as a move. The last false in the arrival marks a name
    // that is not text.
    ASSERT_EQ(::rename((rootBytes + "/Cafe.md").constData(), (rootBytes + "/Caf\xe9.md").constData()), 0);
    EXPECT_EQ(recorder.take(),
        (QList<Event> { { Kind::removed, root + "/Cafe.md", {}, false }, { Kind::created, shown, {}, false, false } }));
    ASSERT_EQ(::rename((rootBytes + "/Caf\xe9.md").constData(), (rootBytes + "/Cafe.md").constData()), 0);
    // No removal is told for the unreadable name, only the arrival of the readable one.
    EXPECT_EQ(recorder.take(), (QList<Event> { { Kind::created, root + "/Cafe.md", {}, false } }));

    ASSERT_EQ(::mkdir((rootBytes + "/Fr\xfchling").constData(), 0755), 0);
    EXPECT_EQ(recorder.take(),
        (QList<Event> { { Kind::created, root + QStringLiteral("/Fr\uFFFDhling"), {}, true, false } }));
    for (const QString &folder : watcher.watchedFolders())
        EXPECT_FALSE(folder.contains(QChar::ReplacementCharacter)) << qPrintable(folder);

    // Created in a folder outside the root, so the watcher first meets the file when its folder is
    // moved in. The folder is then told first and its content after it.
    const int fd = ::open((awayBytes + "/In/Caf\xe9.md").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::rename((awayBytes + "/In").constData(), (rootBytes + "/In").constData()), 0);
    EXPECT_EQ(recorder.take(),
        (QList<Event> { { Kind::created, root + "/In", {}, true },
            { Kind::created, root + QStringLiteral("/In/Caf\uFFFD.md"), {}, false, false } }));

    ::unlink((rootBytes + "/In/Caf\xe9.md").constData());
    ::rmdir((rootBytes + "/Fr\xfchling").constData());
}
