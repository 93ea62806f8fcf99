/*
 * Exercises the task-id write-back on real files in a temporary folder. Each test stores a text,
 * takes the fingerprint of that text as the state that was read, and passes it with new bytes to
 * the write. The write may replace a file only while the file still matches its fingerprint, so
 * the tests change, delete or block files in between and then check the outcomes, bytes, dates and
 * leftovers. Batch outcomes are matched to their writes by index, so the order of the list
 * matters.
 */
#include "QHCore/NoteFiles/QHTaskIDWriteBack.h"
#include "QHCore/NoteFormat/QHFileDates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

// A failed ASSERT leaves only this helper, not the calling test. The file is closed, and so
// flushed, when it goes out of scope, before the caller looks at it.
void put(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The marker tells a file that cannot be opened from an empty one, so a test can expect a deleted
// note to stay deleted.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(QHTaskIDWriteBack, WritesOnlyWhatWasReadAndKeepsTheDate)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("N.md"));
    const QString read = QStringLiteral("- [ ] task\n");
    // A date with nanoseconds, as file systems keep them: it comes back to the nanosecond.
    const QHFileTime date { QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC).toSecsSinceEpoch(), 123456789 };
    put(path, read.toUtf8());
    qhSetContentModificationTime(path, date);
    EXPECT_EQ(QHTaskIDWriteBack::fingerprint(read).size(), 16);

    EXPECT_EQ(QHTaskIDWriteBack::write("new", path, QHTaskIDWriteBack::fingerprint(read)),
        QHTaskIDWriteBack::Outcome::written);
    EXPECT_EQ(bytes(path), "new");
    // The content is new but the date is the one set before the write, so the write has to carry
    // it over.
    EXPECT_EQ(qhContentModificationTime(path), date);
}

// Each case differs from what was read in one way, down to texts that look alike: é as one
// character and as e with a combining accent have different bytes.
TEST(QHTaskIDWriteBack, ChangedFilesAreLeftAlone)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("N.md"));
    const QString read = QStringLiteral("caf\u00E9\nline");
    struct Case {
        const char *name;
        std::optional<QByteArray> onDisk; // none: the file is gone
        QString fingerprint;
    };
    const QList<Case> cases = {
        { "one character edited", QByteArray("caf\xC3\xA9\nlinE"), QHTaskIDWriteBack::fingerprint(read) },
        { "line endings changed", QByteArray("caf\xC3\xA9\r\nline"), QHTaskIDWriteBack::fingerprint(read) },
        { "other normalisation", QByteArray("cafe\xCC\x81\nline"), QHTaskIDWriteBack::fingerprint(read) },
        { "not UTF-8", QByteArray("caf\xE9\nline"), QHTaskIDWriteBack::fingerprint(read) },
        { "empty fingerprint", read.toUtf8(), QString() },
        { "deleted", std::nullopt, QHTaskIDWriteBack::fingerprint(read) },
    };
    for (const Case &test : cases) {
        QFile::remove(path);
        if (test.onDisk)
            put(path, *test.onDisk);
        // An empty fingerprint counts as a mismatch even though the disk holds exactly the text
        // that was read.
        EXPECT_EQ(QHTaskIDWriteBack::write("new", path, test.fingerprint), QHTaskIDWriteBack::Outcome::fileChanged)
            << test.name;
        // For the deleted case the expected value is the marker from bytes(), so a write that
        // brought the note back would fail here.
        EXPECT_EQ(bytes(path), test.onDisk.value_or("<missing>")) << test.name;
    }
}

TEST(QHTaskIDWriteBack, ManyFilesAreWrittenTogetherEachOnlyOverWhatWasRead)
{
    QTemporaryDir dir;
    const QHFileTime date { QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9), Qt::UTC).toSecsSinceEpoch(), 5 };
    // More files than one round of the steps takes.
    constexpr int count = 150;
    QList<QHTaskIDWriteBack::Write> writes;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("N%1.md").arg(i));
        const QString read = QStringLiteral("- [ ] task %1\n").arg(i);
        put(path, read.toUtf8());
        qhSetContentModificationTime(path, date);
        // The fingerprint is taken now, so the changes made after this loop are unknown to the
        // batch.
        writes.append({ "ids " + QByteArray::number(i), path, QHTaskIDWriteBack::fingerprint(read) });
    }
    // One edited and one deleted after they were read.
    put(writes[70].path, "edited");
    QFile::remove(writes[140].path);

    const QList<QHTaskIDWriteBack::Outcome> outcomes = QHTaskIDWriteBack::write(writes);
    // The loop below indexes outcomes by i, so a wrong size has to stop the test first.
    ASSERT_EQ(outcomes.size(), count);
    for (int i = 0; i < count; ++i) {
        if (i == 70 || i == 140) {
            EXPECT_EQ(outcomes[i], QHTaskIDWriteBack::Outcome::fileChanged) << i;
            continue;
        }
        EXPECT_EQ(outcomes[i], QHTaskIDWriteBack::Outcome::written) << i;
        EXPECT_EQ(bytes(writes[i].path), "ids " + QByteArray::number(i)) << i;
        EXPECT_EQ(qhContentModificationTime(writes[i].path), date) << i;
    }
    EXPECT_EQ(bytes(writes[70].path), "edited");
    EXPECT_EQ(bytes(writes[140].path), "<missing>");
    // 150 files less the deleted one make 149. Hidden files are listed too, so a leftover
    // temporary file with a leading dot would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), count - 1);
}

// A write of a batch that fails part way, on a file larger than the process may write, leaves
// its file as it was and no temporary file; the others of its round and of the next are written.
TEST(QHTaskIDWriteBack, AWriteThatFailsPartWayLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    constexpr int count = 300;
    constexpr int large = 77;
    QList<QHTaskIDWriteBack::Write> writes;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("N%1.md").arg(i));
        const QString read = QStringLiteral("- [ ] task %1\n").arg(i);
        put(path, read.toUtf8());
        // Number 77 gets 65536 bytes, four times the limit set below; the others need a few bytes,
        // such as "ids 299".
        const QByteArray contents = i == large ? QByteArray(64 * 1024, 'x') : "ids " + QByteArray::number(i);
        writes.append({ contents, path, QHTaskIDWriteBack::fingerprint(read) });
    }
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an error
    // that the code under test can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit previous { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit lowered = previous;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    lowered.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const QList<QHTaskIDWriteBack::Outcome> outcomes = QHTaskIDWriteBack::write(writes);
    // The limit holds for the whole process, so it is put back before the checks.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(outcomes.size(), count);
    for (int i = 0; i < count; ++i) {
        if (i == large)
            continue;
        EXPECT_EQ(outcomes[i], QHTaskIDWriteBack::Outcome::written) << i;
        EXPECT_EQ(bytes(writes[i].path), writes[i].contents) << i;
    }
    EXPECT_EQ(outcomes[large], QHTaskIDWriteBack::Outcome::failed);
    EXPECT_EQ(bytes(writes[large].path), QStringLiteral("- [ ] task %1\n").arg(large).toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral(".qh-*") }, QDir::Files | QDir::Hidden), QStringList());
}
