// Collection-wide rewrites: the write queue's order and idle handlers, the key-wise put-back, a
// rename over a real collection and index, Cancel giving every file back byte for byte, a file
// changed by another process during the run, the free-space refusal, and a child process killed at
// each point of a run, after which recovery leaves every file and the schema as they were.

#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHCore/Rewrites/QHRewriteRecovery.h"
#include "tests/Rewrites/QHRewriteTestCollection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

using QHPropertyRewriter::WrittenNote;

// Tests the write queue and the put-back rule on their own, then whole runs against a collection
// on disk. A run test usually takes a snapshot, opens a journal, rewrites with an observer or
// option that interferes at a chosen stage, and compares the files with the snapshot. The queue is
// one shared object that needs the event loop to finish its work, so this helper processes events
// until the queue is idle or thirty seconds have passed. The journals' folder is shared as well,
// and the fixture empties it before each test.
void drainQueue()
{
    QElapsedTimer timer;
    timer.start();
    while (QHPropertyWriteQueue::shared().isBusy() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A run keeps a folder here until its journal is removed or recovered, so the entries show which
// runs are still open.
QStringList runFolders()
{
    return QDir(QHRewriteJournal::rewritesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A note's properties as the collection's readers take them, another application's block included.
QMap<QString, QString> propertiesIn(const QByteArray &bytes)
{
    // Only the properties are used, so a null id will do.
    return QHFileFrontMatter::readNote(QString::fromUtf8(bytes), QUuid()).frontMatter.userProperties;
}

QMap<QString, QString> propertiesOf(const QString &file)
{
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return propertiesIn(in.readAll());
}

} // namespace

TEST(WriteQueue, JobsRunInOrderAndIdleHandlersFollowTheLastCompletion)
{
    auto &queue = QHPropertyWriteQueue::shared();
    QStringList events;
    bool ranAtOnce = false;
    // On an idle queue the handler runs inside this call, before it returns.
    queue.whenIdle([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);

    QHTest::PostedNames posted;
    for (int n = 0; n < 3; ++n)
        queue.enqueue<int>([n] { return n; }, [&](int value) { events << QStringLiteral("done %1").arg(value); });
    // No events have been processed yet, so no completion has run and all three jobs still count.
    EXPECT_EQ(queue.jobCount(), 3);
    queue.whenIdle([&] {
        events << QStringLiteral("idle 1");
        // Added while idle: runs at once.
        queue.whenIdle([&] { events << QStringLiteral("idle 3"); });
    });
    queue.whenIdle([&] { events << QStringLiteral("idle 2"); });
    drainQueue();
    // "idle 3" comes before "idle 2" because it is added from inside the first handler and runs
    // there at once, while the second handler is still waiting its turn.
    EXPECT_EQ(events,
        QStringList({ "done 0", "done 1", "done 2", "idle 1", "idle 3", "idle 2" }));
    // Two notifications for each of the three jobs; the idle handlers post none.
    EXPECT_EQ(posted.names.count(QHPropertyWriteQueue::changedNotification), 6);

    // A rewrite queued behind a plain job and cancelled before it starts still completes, and the
    // queue says it is rewriting until then.
    events.clear();
    // Holds the plain job, and with it the rewrite behind it, until the cancellation has been
    // made. Without the gate the rewrite could start first and see no cancellation.
    QSemaphore gate;
    queue.enqueue([&] { gate.acquire(); }, {});
    queue.enqueueRewrite<bool>(
        [](QHPropertyRewriter::Cancellation &cancellation, const QHPropertyRewriter::ProgressReporter &) {
            return cancellation.isCancelled();
        },
        [&](bool cancelled) {
            events << (cancelled ? QStringLiteral("cancelled") : QStringLiteral("ran"));
            // The rewriting state is already cleared when the completion runs, so code there can
            // rely on it.
            EXPECT_FALSE(queue.isRewriting());
        });
    EXPECT_TRUE(queue.isRewriting());
    queue.cancelRewrites();
    gate.release();
    drainQueue();
    EXPECT_EQ(events, QStringList({ "cancelled" }));
    EXPECT_FALSE(queue.rewriteProgress());
}

// Each key the change touched is judged by itself. If its present value, or its absence, is what
// the change left, the old value returns, or the key goes if there was none before; otherwise the
// present state stays.
TEST(PutBack, AKeyIsRestoredOnlyWhileItHoldsWhatTheChangeWrote)
{
    // The change took "status" away and wrote "a" to "stage". If "stage" now holds "b", it no
    // longer matches and stays "b", while "status" is still absent as the change left it and
    // returns as "a".
    const WrittenNote rename { {}, {}, {}, { "status", "stage" }, { { "status", "a" }, { "stage", "old" } },
        { { "stage", "a" } } };
    // There is no earlier value here, so putting back means removing the key, and only while it
    // still holds "x".
    const WrittenNote created { {}, {}, {}, { "stage" }, {}, { { "stage", "x" } } };
    struct Case {
        const char *name;
        WrittenNote note;
        QMap<QString, QString> now;
        QMap<QString, QString> expected;
    };
    const QList<Case> cases = {
        { "untouched since", rename, { { "stage", "a" } }, { { "status", "a" }, { "stage", "old" } } },
        { "target edited since", rename, { { "stage", "b" } }, { { "status", "a" }, { "stage", "b" } } },
        { "source set again since", rename, { { "stage", "a" }, { "status", "z" } },
            { { "status", "z" }, { "stage", "old" } } },
        { "created key still written", created, { { "stage", "x" }, { "other", "1" } }, { { "other", "1" } } },
        { "created key changed", created, { { "stage", "y" } }, { { "stage", "y" } } },
        { "created key removed since", created, {}, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHPropertyRewriter::puttingBack(c.note, c.now), c.expected) << c.name;
    // Equal properties before and after give no record, so an unchanged note has nothing to put
    // back.
    EXPECT_FALSE(QHPropertyRewriter::record({ "a" }, { { "a", "1" } }, { { "a", "1" } }, {}, {}, {}));
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own freshly
// written collection. The journals' folder lies outside that object, and a run left there by an
// earlier test would upset the folder counts.
class Rewrites : public ::testing::Test {
protected:
    void SetUp() override { QDir(QHRewriteJournal::rewritesFolder()).removeRecursively(); }
    QHRewriteTestCollection collection;
    std::unique_ptr<QHRewriteJournal> open()
    {
        return QHRewriteJournal::open(collection.folder.path(), QStringLiteral("Rename"),
            collection.rewriteCollection().schemaPath());
    }
};

TEST_F(Rewrites, ARenameChangesEveryHolderAndKeepsTheRestOfEachFile)
{
    const auto before = collection.snapshot();
    auto journal = open();
    QList<QHPropertyRewriter::Progress> reports;
    const auto outcome = QHPropertyFileRewrite::rewriteFiles(*journal, collection.rewriteCollection(),
        QHRewriteTestCollection::rename("status", "stage"), {}, nullptr,
        [&](const QHPropertyRewriter::Progress &progress) { reports.append(progress); });
    const auto after = collection.snapshot();

    ASSERT_FALSE(outcome.refusal);
    // The read-only note is reported, unless the tests run with the rights to write it anyway.
    const bool readOnly = ::access(QFile::encodeName(collection.path("Read Only.md")).constData(), W_OK) != 0;
    ASSERT_EQ(outcome.report.failures().size(), readOnly ? 1 : 0);
    if (readOnly) {
        EXPECT_EQ(outcome.report.failures().first().title, QStringLiteral("Read Only"));
    }
    int renamed = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString name = QFileInfo(it.key()).fileName();
        const QMap<QString, QString> was = propertiesIn(it.value().bytes);
        // Works out from the old bytes which files the run should have changed. Every other file
        // in the snapshot must be equal in bytes and in time.
        const bool reached = was.contains("status") && name != "Unindexed.md" && (name != "Read Only.md" || !readOnly)
            && !it.key().endsWith("schema.json");
        if (!reached) {
            EXPECT_EQ(after.value(it.key()), it.value()) << name.toStdString();
            continue;
        }
        ++renamed;
        // The contents changed, yet the modification time has to be the one from before the run.
        EXPECT_EQ(after.value(it.key()).mtimeNs, it.value().mtimeNs) << name.toStdString();
        const QMap<QString, QString> now = propertiesOf(it.key());
        EXPECT_FALSE(now.contains("status")) << name.toStdString();
        // This also holds for a note that already had a "stage": the moved value replaces it.
        EXPECT_EQ(now.value("stage"), was.value("status")) << name.toStdString();
        // Lines of another application's block stay, as do CR LF line ends.
        const QByteArray text = after.value(it.key()).bytes;
        if (it.value().bytes.contains("\r\n")) {
            EXPECT_TRUE(text.contains("Lines that end in CR LF.\r\n")) << name.toStdString();
        }
        if (it.value().bytes.contains("\ndate: ")) {
            EXPECT_TRUE(text.contains("\ndate: ")) << name.toStdString();
        }
    }
    // Makes sure the loop really met many renamed notes. The next check ties the report to the
    // same number, so it can neither miss a file nor count one too many.
    EXPECT_GT(renamed, 300);
    EXPECT_EQ(outcome.report.succeeded().size(), renamed);
    // The unindexed trash file is found by the trash scan; the one outside the trash is not.
    EXPECT_TRUE(propertiesOf(collection.path(".trash/Unindexed Trash.md")).contains("stage"));
    // The index rows follow.
    auto context = collection.context();
    for (const auto &row : context->fetch<QHNote>())
        EXPECT_FALSE(row->userProperties().contains("status") && (row->title() != "Read Only" || !readOnly))
            << row->title().toStdString();
    ASSERT_FALSE(reports.isEmpty());
    // The first report comes before any file is done and already carries the final total.
    EXPECT_EQ(reports.first(), (QHPropertyRewriter::Progress { QHPropertyRewriter::Progress::Phase::writing, 0, int(reports.last().total), 0 }));
    EXPECT_EQ(reports.last().done, reports.last().total);
}

TEST_F(Rewrites, CancelAfterFiveHundredGivesEveryFileBackByteForByteAndKeepsALaterEdit)
{
    const auto before = collection.snapshot();
    // A note the user edits after the run changed it keeps the edit; the rest goes back.
    QString edited;
    auto journal = open();
    QHPropertyRewriter::Cancellation cancellation;
    QHRewriteFiles::Options options;
    // The observer is called from within the run, so what it does to the files happens between two
    // steps of the rewrite.
    options.observer = [&](QHRewriteFiles::Stage stage, int batch) {
        // By now the first batch is on disk, so this edit lands on a note the run has already
        // changed. "stage" gets a value the run did not write, and "colour" is a key the rename
        // never touches; both must survive the put-back.
        if (stage == QHRewriteFiles::Stage::batchReplaced && batch == 0) {
            const auto entries = journal->entries();
            edited = entries.first().path;
            QHNoteFileService::setFrontMatter(edited, true, [](const QHFileFrontMatter &frontMatter) {
                QHFileFrontMatter changed = frontMatter;
                changed.userProperties.insert("stage", "edited");
                changed.userProperties.insert("colour", "red");
                return changed;
            });
        }
        // Batches count from 0, so the run is cancelled after the eighth.
        if (stage == QHRewriteFiles::Stage::batchReplaced && batch == 7)
            cancellation.cancel();
    };
    const auto outcome = QHPropertyFileRewrite::rewriteFiles(*journal, collection.rewriteCollection(),
        QHRewriteTestCollection::rename("status", "stage"), {}, &cancellation, {}, options);
    ASSERT_TRUE(outcome.wasCancelled);
    ASSERT_TRUE(outcome.putBack);
    EXPECT_EQ(outcome.putBack->action(), QStringLiteral("put back"));
    // Shows that many files had been changed before the cancellation; otherwise finding them
    // unchanged afterwards would prove nothing.
    EXPECT_GE(outcome.report.succeeded().size(), 400);
    EXPECT_TRUE(outcome.putBack->isClean()) << outcome.putBack->message().value_or(QString()).toStdString();

    auto after = collection.snapshot();
    ASSERT_FALSE(edited.isEmpty());
    const auto kept = propertiesOf(edited);
    EXPECT_EQ(kept.value("stage"), "edited");
    EXPECT_EQ(kept.value("colour"), "red");
    // The edited note rightly differs, so it leaves both sides, and the rest must agree in bytes
    // and in time.
    after.remove(edited);
    auto expected = before;
    expected.remove(edited);
    EXPECT_EQ(differing(expected, after), QStringList());
}

TEST_F(Rewrites, AFileAnotherProcessRewritesDuringTheRunKeepsItsBytesAndIsReported)
{
    const QString victim = collection.path("Windows Lines.md");
    QByteArray theirs;
    auto journal = open();
    QHRewriteFiles::Options options;
    options.observer = [&](QHRewriteFiles::Stage stage, int) {
        // At this stage the batch has been read but not yet replaced, so a write here makes what
        // the run holds out of date. The second condition lets it happen once, in the first batch.
        if (stage != QHRewriteFiles::Stage::batchRead || !theirs.isEmpty())
            return;
        theirs = collection.bytes("Windows Lines.md").replace("status: active", "status: theirs");
        QProcess writer;
        // The argument after the script becomes $0, so the path reaches the shell without being
        // quoted into the command.
        writer.start("/bin/sh", { "-c", "cat > \"$0\"", victim });
        writer.waitForStarted();
        writer.write(theirs);
        // Gives cat its end of input. Without it the process would keep reading, and the wait
        // below would run into its timeout.
        writer.closeWriteChannel();
        writer.waitForFinished();
    };
    const auto change = QHRewriteTestCollection::rename("status", "stage");
    auto targets = QHPropertyFileRewrite::targets(change, {}, collection.rewriteCollection());
    const auto first = std::find_if(targets.begin(), targets.end(), [&](const auto &t) { return t.url == victim; });
    ASSERT_NE(first, targets.end());
    // Moves the note to the front and keeps the order of the others, so it falls in the first
    // batch, the one the observer acts on.
    std::rotate(targets.begin(), first, first + 1);
    const auto outcome = QHRewriteFiles::rewrite(*journal, collection.rewriteCollection(), targets,
        QHPropertyFileRewrite::edit(change, {}), nullptr, {}, options);
    EXPECT_EQ(collection.bytes("Windows Lines.md"), theirs);
    QStringList failed;
    for (const auto &failure : outcome.report.failures())
        failed.append(failure.title);
    // Looks for the one title rather than comparing the whole list, as the read-only note can fail
    // in the same run.
    EXPECT_TRUE(failed.contains("Windows Lines")) << failed.join(", ").toStdString();
}

TEST_F(Rewrites, ARunNeedingOverHalfTheFreeSpaceIsRefusedAndWritesNothing)
{
    const auto before = collection.snapshot();
    auto journal = open();
    QHRewriteFiles::Options options;
    // Replaces the measured free space with 200 KiB, so the outcome does not depend on the disk
    // the tests run on.
    options.freeSpace = [](const QString &) { return qint64(200 * 1024); };
    const auto outcome = QHPropertyFileRewrite::rewriteFiles(*journal, collection.rewriteCollection(),
        QHRewriteTestCollection::rename("status", "stage"), {}, nullptr, {}, options);
    EXPECT_EQ(outcome.refusal, QHRewriteFiles::notEnoughSpaceMessage);
    EXPECT_TRUE(outcome.report.succeeded().isEmpty());
    EXPECT_EQ(differing(before, collection.snapshot()), QStringList());
}

// All four points use the same collection. The first three must leave it as it was, which also
// gives the next child its starting state; "committed" comes last because its rename stays.
TEST_F(Rewrites, AChildKilledAtEachPointIsPutBackAtTheNextStart)
{
    const auto before = collection.snapshot();
    const QString schema = collection.path(".properties/schema.json");
    struct Point {
        const char *name;
        bool renamed;
    };
    for (const Point point : { Point { "beforeSync", false }, Point { "beforeReplacement", false },
             Point { "midPutBack", false }, Point { "committed", true } }) {
        QProcess child;
        child.start(QStringLiteral(QH_REWRITE_CHILD_EXE),
            { collection.folder.path(), collection.record.id.toString(QUuid::WithoutBraces), point.name });
        ASSERT_TRUE(child.waitForStarted());
        // The child prints only on reaching its point, so the output is the signal that it may be
        // killed. Killing it earlier would test some other moment.
        ASSERT_TRUE(child.waitForReadyRead(60000)) << point.name;
        ASSERT_EQ(child.readAllStandardOutput().trimmed(), QByteArray("at ") + point.name);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // The killed child had no chance to remove its journal, so exactly one run is left for
        // recovery.
        ASSERT_EQ(runFolders().size(), 1) << point.name;

        const auto recovered = QHRewriteRecovery::recover(collection.rewriteCollection());
        EXPECT_EQ(runFolders(), QStringList()) << point.name;
        const auto after = collection.snapshot();
        // A run killed before it was committed is put back, the schema included. After a commit,
        // recovery reports nothing and only clears the folder, and the renamed schema and notes
        // remain.
        if (!point.renamed) {
            ASSERT_EQ(recovered.size(), 1) << point.name;
            EXPECT_EQ(recovered.first().failed, 0) << point.name;
            EXPECT_EQ(differing(before, after), QStringList()) << point.name;
            continue;
        }
        EXPECT_TRUE(recovered.isEmpty());
        EXPECT_TRUE(collection.bytes(".properties/schema.json").contains("\"name\": \"Stage\""));
        EXPECT_TRUE(propertiesOf(collection.path("Windows Lines.md")).contains("stage"));
    }
    Q_UNUSED(schema);
}
