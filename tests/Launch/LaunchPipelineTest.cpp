// The whole program started on a collection in a temporary home, as a child process: the first
// start builds the index cold, the next one starts warm from its rows and reads no note file but
// the one it shows and the one changed meanwhile; an empty collection gets a starter note, and an
// archived one is never replaced by it.

#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "tests/Launch/QHChildCopies.h"
#include "tests/support/QHTestSupport.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>
#include <utime.h>

namespace {

QString collectionFolder()
{
    return QHTest::homeDir() + QStringLiteral("/Documents/Quillhive");
}

// A note with our own block; no tasks, so that indexing writes nothing back.
QByteArray noteText(int number)
{
    return QStringLiteral("---\nid: %1\n---\n# Note %2\nText of note %2 #topic\n")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
        .arg(number)
        .toUtf8();
}

void setModified(const QString &path, qint64 secondsSince1970)
{
    const struct utimbuf times {
        secondsSince1970, secondsSince1970
    };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// The note files a process reads in the watched folders, by name, while the watch lives.
class ReadWatch {
public:
    explicit ReadWatch(const QStringList &folders)
        : m_fd(::inotify_init1(IN_NONBLOCK))
    {
        for (const QString &folder : folders)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_ACCESS);
    }
    ~ReadWatch() { ::close(m_fd); }

    QSet<QString> readNames()
    {
        alignas(struct inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    m_names.insert(QString::fromUtf8(event->name));
                offset += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    QSet<QString> m_names;
};

// The application as a child process, with what it has written to its error output so far.
class AppRun {
public:
    AppRun()
    {
        process.setProcessEnvironment(QHChildCopies::tracedEnvironment());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QHTest::appExe(), {});
    }
    ~AppRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Whether a line holding the text was written within the time.
    bool waitFor(const QString &text, int milliseconds = 60000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!log.contains(text)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(50);
            log += QString::fromUtf8(process.readAllStandardError());
        }
        return true;
    }

    void stop()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(30000));
        log += QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << log.toStdString();
    }

    QProcess process;
    QString log;
};

} // namespace

TEST(LaunchPipeline, FirstStartBuildsColdThenTheNextStartsWarmReadingOnlyWhatChanged)
{
    const QString folder = collectionFolder();
    QDir().mkpath(folder + QStringLiteral("/.trash"));
    const qint64 base = 1'700'000'000;
    for (int number = 1; number <= 25; ++number) {
        const QString path = folder + QStringLiteral("/Note %1.md").arg(number, 2, 10, QLatin1Char('0'));
        QHTest::writeFile(path, noteText(number));
        setModified(path, base + number * 60);
    }
    QHTest::writeFile(folder + QStringLiteral("/.trash/Gone.md"), noteText(26));
    setModified(folder + QStringLiteral("/.trash/Gone.md"), base + 100 * 60);

    {
        AppRun cold;
        ASSERT_TRUE(cold.waitFor(QStringLiteral("Phase 3: enriched 26 of 26 — cold build complete")))
            << cold.log.toStdString();
        ASSERT_TRUE(cold.waitFor(QStringLiteral("cold: gather done"))) << cold.log.toStdString();
        EXPECT_TRUE(cold.log.contains(QStringLiteral("Phase 1: built 26 skeleton rows from filenames")));
        // The newest note outside the trash is the one the launch shows.
        EXPECT_TRUE(cold.waitFor(QStringLiteral("launch: last note downloaded — attaching Note 25.md")))
            << cold.log.toStdString();
        cold.stop();
    }

    // Changed meanwhile, but older than the newest note: the warm start reads it to refresh its
    // row and reads the newest note to show it, and no other file.
    const QString touched = folder + QStringLiteral("/Note 03.md");
    QHTest::writeFile(touched, noteText(3) + "A line added elsewhere.\n");
    setModified(touched, base + 3 * 60 + 1);

    ReadWatch watch({ folder, folder + QStringLiteral("/.trash") });
    AppRun warm;
    ASSERT_TRUE(warm.waitFor(QStringLiteral("warm: ROW seed end — 26 refs seeded"))) << warm.log.toStdString();
    ASSERT_TRUE(warm.waitFor(QStringLiteral("launch hygiene — reconcile done"))) << warm.log.toStdString();
    ASSERT_TRUE(warm.waitFor(QStringLiteral("autoLoadMostRecentNote — candidates=25 chosen=Note 25.md")))
        << warm.log.toStdString();
    // The launch window takes the note into its editor.
    ASSERT_TRUE(warm.waitFor(QStringLiteral("attachDocumentToEditor — Note 25"))) << warm.log.toStdString();
    warm.stop();
    EXPECT_FALSE(warm.log.contains(QStringLiteral("Phase 1:")));
    EXPECT_EQ(watch.readNames(), (QSet<QString> { QStringLiteral("Note 03.md"), QStringLiteral("Note 25.md") }));
}

// Temporary files that writes killed part way left, however young and in hidden folders too, go
// with every start, cold or warm; one that a write of another process holds stays until it ends.
TEST(LaunchPipeline, EveryStartRemovesTheTemporaryFilesOfWritesThatNeverFinished)
{
    const QString folder = collectionFolder();
    for (int number = 1; number <= 3; ++number)
        QHTest::writeFile(folder + QStringLiteral("/Note %1.md").arg(number), noteText(number));
    const auto allGone = [](const QStringList &paths) {
        const QDeadlineTimer deadline(15000);
        while (std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFileInfo::exists(path); })) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    };
    const QStringList leftBeforeCold
        = { folder + QStringLiteral("/.qh-write-Cold01"), folder + QStringLiteral("/.queries/.qh-create-Cold02") };
    for (const QString &path : leftBeforeCold)
        QHTest::writeFile(path, "left by a killed write");
    const QString held = folder + QStringLiteral("/.qh-write-Held01");
    QHTest::writeFile(held, "a write under way");
    // The shell becomes the sleep that holds the lock: killing it lets go.
    QProcess holder;
    holder.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\" && flock --exclusive 9 && echo held && exec sleep 120"),
            held });
    ASSERT_TRUE(holder.waitForReadyRead(10000));

    {
        AppRun cold;
        ASSERT_TRUE(cold.waitFor(QStringLiteral("cold: gather done"))) << cold.log.toStdString();
        EXPECT_TRUE(allGone(leftBeforeCold));
        cold.stop();
    }
    EXPECT_TRUE(QFileInfo::exists(held));

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    const QStringList leftBeforeWarm = { held, folder + QStringLiteral("/.daily/.qh-write-Warm01") };
    QHTest::writeFile(leftBeforeWarm[1], "left by a killed write");
    AppRun warm;
    ASSERT_TRUE(warm.waitFor(QStringLiteral("warm: ROW seed end — 3 refs seeded"))) << warm.log.toStdString();
    EXPECT_TRUE(allGone(leftBeforeWarm));
    warm.stop();
}

TEST(LaunchPipeline, AnEmptyCollectionGetsAStarterNoteAndAnArchivedOneIsNeverReplaced)
{
    const QString folder = collectionFolder();
    QDir().mkpath(folder);
    const QString welcome = folder + QStringLiteral("/Welcome.md");
    {
        AppRun first;
        ASSERT_TRUE(first.waitFor(QStringLiteral("Phase 1: empty collection — no skeleton rows")))
            << first.log.toStdString();
        ASSERT_TRUE(first.waitFor(QStringLiteral("attachDocumentToEditor — Welcome"))) << first.log.toStdString();
        ASSERT_TRUE(first.waitFor(QStringLiteral("cold: gather done"))) << first.log.toStdString();
        first.stop();
    }
    const QHDocumentFile starter = QHDocumentFile::parse(welcome);
    EXPECT_EQ(starter.text, QStringLiteral("# Welcome to Quillhive\nStart typing here…\n"));
    EXPECT_EQ(starter.text.toUtf8().size(), 44);

    // The starter note was indexed when it was written: the next start is warm from its row.
    {
        AppRun second;
        ASSERT_TRUE(second.waitFor(QStringLiteral("warm: ROW seed end — 1 refs seeded"))) << second.log.toStdString();
        ASSERT_TRUE(second.waitFor(QStringLiteral("launch hygiene — reconcile done"))) << second.log.toStdString();
        second.stop();
        EXPECT_FALSE(second.log.contains(QStringLiteral("Phase 1:"))) << second.log.toStdString();
    }

    // Archived, the only note: the next start shows no note of the collection and writes the
    // starter note beside it, never over it.
    QHDocumentFile archived = starter;
    archived.isArchived = true;
    archived.write(welcome);
    const QByteArray kept = QHTest::readFile(welcome);
    {
        AppRun third;
        ASSERT_TRUE(third.waitFor(QStringLiteral("warm: ROW seed end — 1 refs seeded"))) << third.log.toStdString();
        ASSERT_TRUE(third.waitFor(QStringLiteral("autoLoadMostRecentNote — no notes → starter note")))
            << third.log.toStdString();
        // The starter note is offered to the launch window, which keeps a note it shows already.
        ASSERT_TRUE(third.waitFor(QStringLiteral("attachNoteToLaunchWindow — window FOUND")))
            << third.log.toStdString();
        third.stop();
    }
    EXPECT_EQ(QHTest::readFile(welcome), kept);
    EXPECT_EQ(QHDocumentFile::parse(folder + QStringLiteral("/Welcome 2.md")).text, AppDelegate::starterNoteText());
}

// A vault that other applications wrote: blocks of theirs, hand-made blocks with our id and task
// ids but no body digest, notes without any block in sub-folders, nested lists under two and four
// spaces, callouts, CR LF and mixed line ends, a last line without its end. Started cold, started
// warm and every note opened in the running window: not one byte and not one modification time of
// any file changes.
TEST(LaunchPipeline, AVaultOtherApplicationsWroteIsIndexedAndOpenedWithoutAWrite)
{
    const QString folder = collectionFolder();
    QDir().mkpath(folder);
    const QString fixture = QHTest::fixturePath(QStringLiteral("Launch/foreign-vault"));
    QStringList notes;
    for (QDirIterator it(fixture, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString source = it.next();
        const QString relative = QDir(fixture).relativeFilePath(source);
        QHTest::writeFile(folder + u'/' + relative, QHTest::readFile(source));
        setModified(folder + u'/' + relative, 1'600'000'000);
        notes.append(folder + u'/' + relative);
    }
    notes.sort();
    ASSERT_EQ(notes.size(), 7);
    // Every note file of the folder, hidden ones too, with a digest of its bytes and its time.
    const auto state = [&] {
        QStringList files;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral(".md")))
                continue;
            files.append(QDir(folder).relativeFilePath(path) + u' '
                + QString::fromLatin1(
                    QCryptographicHash::hash(QHTest::readFile(path), QCryptographicHash::Sha256).toHex().left(16))
                + u' ' + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
        }
        files.sort();
        return files.join(u'\n').toStdString();
    };
    const auto before = state();

    {
        AppRun cold;
        ASSERT_TRUE(cold.waitFor(QStringLiteral("Phase 3: enriched 7 of 7 — cold build complete")))
            << cold.log.toStdString();
        ASSERT_TRUE(cold.waitFor(QStringLiteral("cold: gather done"))) << cold.log.toStdString();
        cold.stop();
    }
    EXPECT_EQ(state(), before) << "the cold start wrote a note";

    AppRun warm;
    ASSERT_TRUE(warm.waitFor(QStringLiteral("warm: ROW seed end — 7 refs seeded"))) << warm.log.toStdString();
    ASSERT_TRUE(warm.waitFor(QStringLiteral("launch hygiene — reconcile done"))) << warm.log.toStdString();
    for (const QString &note : std::as_const(notes)) {
        // A second copy hands the file over to the running one and exits.
        QProcess opener;
        opener.start(QHTest::appExe(), { note });
        ASSERT_TRUE(opener.waitForFinished(30000));
        ASSERT_TRUE(warm.waitFor(QStringLiteral("attachDocumentToEditor — ") + QFileInfo(note).completeBaseName()))
            << warm.log.toStdString();
    }
    // Longer than the autosave's wait after an edit.
    QThread::msleep(3000);
    warm.stop();
    EXPECT_EQ(state(), before) << "opening the notes wrote one";
}
