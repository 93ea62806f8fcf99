// A project pass over a real collection folder: the files it walks, a rename with sub-projects, a
// strip and new words against golden files and the registry after each, Cancel half-way giving
// every file back byte for byte, another writer between read and write, notes not downloaded or
// still saving, and a child killed half-way put back at the next start.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectRewriteFiles.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Rewrites/QHRewriteRecovery.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using QHProjectFileRewrite::Result;
using Snapshot = QMap<QString, QByteArray>;

// Built on the first call and kept, so callers can hold the reference and a lambda can use it
// without capturing anything.
const QHProjectTermsSnapshot &areas()
{
    static const QHProjectTermsSnapshot terms(QStringLiteral("area"), QStringLiteral("areas"), { QStringLiteral("project") },
        { QStringLiteral("projects") });
    return terms;
}

// Every file below the folder, hidden ones included, by relative path; a template's modification
// time reads as a fixed one.
Snapshot filesIn(const QString &folder)
{
    // Both sides of a comparison must come from this function, because it evens out what differs
    // from run to run. Raw bytes read elsewhere won't match where an identity was replaced.
    Snapshot files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    static const QRegularExpression modified(QStringLiteral("\"modifiedDate\": \"[^\"]*\""));
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        const QString relative = QDir(folder).relativeFilePath(path);
        // Task identities are new on every run.
        static const QRegularExpression taskIDs(QStringLiteral("(\\d+):[0-9A-F-]{36}:"));
        // Turns "2:", a UUID in capitals and ":" into "2:(id):". The number in front is kept, so a
        // change to it still shows.
        bytes = QString::fromUtf8(bytes).replace(taskIDs, QStringLiteral("\\1:(id):")).toUtf8();
        if (relative.startsWith(QStringLiteral(".templates/")))
            bytes = QString::fromUtf8(bytes).replace(modified, QStringLiteral("\"modifiedDate\": \"(changed)\"")).toUtf8();
        files.insert(relative, bytes);
    }
    return files;
}

// Names the files that are changed or gone, then those found only in the second snapshot, marked "
// (new)". An empty list means the folders match, and a failing test prints the names.
QStringList differing(const Snapshot &expected, const Snapshot &actual)
{
    QStringList names;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (actual.value(it.key()) != it.value())
            names.append(it.key());
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!expected.contains(it.key()))
            names.append(it.key() + QStringLiteral(" (new)"));
    return names;
}

// Gives each test its own copy of the fixture collection, made active, so a pass may rewrite files
// and the registry freely.
class ProjectFileRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Projects/collection")), collection.folder.path());
        QHCollectionStore::shared().setActive(collection.record.id);
        // After the copy and the switch, so that the registry is read from this collection.
        QHProjectStore::shared().invalidateCache();
    }
    void TearDown() override
    {
        // The fake cloud state is shared by the process; left in place it would make files of
        // later tests look not downloaded.
        QHUbiquity::setShared(nullptr);
        QHProjectStore::shared().invalidateCache();
    }

    QString root() const { return collection.folder.path(); }
    QHRewriteFiles::Collection rewriteCollection() const { return { root(), collection.record.id }; }

    // A rename has three parts that must agree on names and words: the note text, the templates
    // and the registry. The lambdas copy the names and the words, because the job outlives this
    // call's arguments.
    QHProjectFileRewrite::Job renameJob(const QString &from, const QString &to, bool subtree,
        const QHProjectTermsSnapshot &terms = QHProjectTermsSnapshot::defaultSnapshot())
    {
        QHProjectFileRewrite::Job job;
        job.collection = rewriteCollection();
        job.transform = [=](const QString &body) { return QHProjectTextRewrite::rename(body, from, to, subtree, terms); };
        job.templates = QHProjectFileRewrite::renamingTemplates(from, to, subtree, terms);
        job.changeRegistry = [=] { QHProjectStore::shared().renameSubtree(from, to); };
        return job;
    }

    // Runs a job as the app would, with a journal that is opened beforehand and removed once the
    // pass has returned, whether it finished or was cancelled.
    Result run(const QHProjectFileRewrite::Job &job, const QHPropertyRewriter::Cancellation *cancellation = nullptr,
        const QHRewriteFiles::Options &options = {})
    {
        auto journal = QHRewriteJournal::open(root(), QStringLiteral("test"), QHProjectStore::fileURL());
        const Result result = QHProjectFileRewrite::run(*journal, job, cancellation, {}, options);
        journal->remove();
        // The pass may have changed the registry file, so registry() must read it afresh.
        QHProjectStore::shared().invalidateCache();
        return result;
    }

    void expectGolden(const QString &name)
    {
        const QString golden = QHTest::fixturePath(QStringLiteral("Projects/") + name);
        // With this variable set, the current result becomes the golden folder and the comparison
        // after it passes by itself. Look through the changed golden files before keeping them.
        // The old folder is removed first, so files no longer produced don't linger there.
        if (qEnvironmentVariableIsSet("QH_WRITE_GOLDEN")) {
            QDir(golden).removeRecursively();
            QHCollectionTest::copyTree(root(), golden);
        }
        EXPECT_EQ(differing(filesIn(golden), filesIn(root())), QStringList()) << name.toStdString();
    }

    QStringList registry() { return QHProjectStore::shared().loadAll().keys(); }

    QHTestCollection collection;
};

TEST(ProjectRewriteFiles, TheWalkListsNotesAndDailyNotesOnly)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QDir root(folder.path());
    // Covers the rules by name: .md counts in either case, other endings don't, hidden files are
    // left out. Of the dot folders just a .daily at the top, spelt in lower case, is entered. Text
    // bundles are passed over, while a plain folder called "Folder.md" is walked.
    for (const char *file : { "Note.md", "Upper.MD", "Note.markdown", "Note.txt", ".scratch.md", ".daily/Today.md",
             ".Daily/Other.md", "Sub/.daily/Deep.md", "Sub/Inner.md", ".attachments/a.md", ".templates/t.md",
             ".config/c.md", "Kit.textbundle/text.md", "Pack.TEXTPACK/text.md", "Folder.md/Inside.md" }) {
        // Opening a file for writing doesn't create its folders. The temporary QFile then closes
        // at once and leaves an empty file.
        QDir().mkpath(QFileInfo(root.filePath(file)).absolutePath());
        QFile(root.filePath(file)).open(QIODevice::WriteOnly);
    }
    QFile(QDir(outside.path()).filePath("Away.md")).open(QIODevice::WriteOnly);
    // A link to a file outside the collection and a linked folder must not lead the pass out of
    // it. "Link In.md" stays inside and is listed beside its target.
    QFile::link(QDir(outside.path()).filePath("Away.md"), root.filePath("Link Out.md"));
    QFile::link(outside.path(), root.filePath("Linked Folder"));
    QFile::link(root.filePath("Note.md"), root.filePath("Link In.md"));

    QStringList listed;
    for (const QString &path : QHProjectRewriteFiles::noteURLs(folder.path()))
        listed.append(root.relativeFilePath(path));
    // Sorted, so the test doesn't depend on the order of the walk.
    listed.sort();
    EXPECT_EQ(listed,
        QStringList({ ".daily/Today.md", "Folder.md/Inside.md", "Link In.md", "Note.md", "Sub/Inner.md", "Upper.MD" }));
    EXPECT_TRUE(QHProjectRewriteFiles::noteURLs(root.filePath("Missing")).isEmpty());
}

TEST_F(ProjectFileRewrite, ARenameWithSubProjectsReachesNotesDailyNotesTemplatesAndTheRegistry)
{
    // "Workshop" begins with the same letters as "work" but is another project, so it must stay in
    // the registry, while work/a moves along and becomes job/a.
    const Result result = run(renameJob(QStringLiteral("work"), QStringLiteral("job"), true));
    expectGolden(QStringLiteral("after-rename"));
    EXPECT_EQ(result.filesModified, 4);
    EXPECT_EQ(result.bodyTagHits, 4);
    EXPECT_EQ(result.taskMetaHits, 5);
    EXPECT_EQ(result.templatesModified, 1);
    EXPECT_TRUE(result.skippedFiles.isEmpty());
    EXPECT_EQ(registry(), QStringList({ "Workshop", "job", "job/a" }));
}

TEST_F(ProjectFileRewrite, AStripTakesTheProjectOutOfEveryNoteAndTemplate)
{
    QHProjectFileRewrite::Job job;
    job.collection = rewriteCollection();
    const QHProjectTermsSnapshot &terms = QHProjectTermsSnapshot::defaultSnapshot();
    // Takes out "work" by its exact name. The sub-project is not in the list, and work/a is still
    // in the registry at the end.
    job.transform = [&](const QString &body) {
        return QHProjectTextRewrite::stripBody(body, { "work" }, QHProjectTextRewrite::StripScope::all(), terms);
    };
    job.templates = QHProjectFileRewrite::strippingTemplates({ "work" }, terms);
    job.changeRegistry = [] { QHProjectStore::shared().remove(QStringLiteral("work")); };
    const Result result = run(job);
    expectGolden(QStringLiteral("after-strip"));
    EXPECT_EQ(result.filesModified, 3);
    EXPECT_EQ(result.templatesModified, 1);
    EXPECT_EQ(registry(), QStringList({ "Workshop", "work/a" }));
}

TEST_F(ProjectFileRewrite, NewWordsRewriteEveryProjectTagAndToken)
{
    // No registry change is set: new words alter how notes name a project, not the projects
    // themselves. The registry file is therefore compared by its raw bytes with those read before
    // the pass.
    QHProjectFileRewrite::Job job;
    job.collection = rewriteCollection();
    job.transform = [](const QString &body) { return QHProjectTextRewrite::reterm(body, areas()); };
    job.templates = QHProjectFileRewrite::retermingTemplates(areas());
    const Snapshot registryBefore = { { "projects.json", collection.bytes(".config/projects.json") } };
    run(job);
    expectGolden(QStringLiteral("after-reterm"));
    EXPECT_EQ(collection.bytes(".config/projects.json"), registryBefore.value("projects.json"));
}

// Enough notes for several batches, each naming the project.
void addNotes(QHTestCollection &collection, int count)
{
    // Each note names the project twice, as a tag in the text and as a token on a task, so both
    // kinds of rewrite are at work in it.
    for (int i = 0; i < count; ++i)
        collection.write(QStringLiteral("Many/Note %1.md").arg(i),
            QStringLiteral("Note %1 of #projects/work\n- [ ] step project:work\n").arg(i).toUtf8());
}

TEST_F(ProjectFileRewrite, CancelHalfWayGivesEveryFileAndTheRegistryBackByteForByte)
{
    addNotes(collection, 300);
    // Taken after the extra notes are written and with the registry file included, which lets one
    // comparison cover notes, templates and registry.
    const Snapshot before = filesIn(root());
    QHPropertyRewriter::Cancellation cancellation;
    QHRewriteFiles::Options options;
    // Cancels once batch 2 has been replaced on disk. Cancelling before a replacement would leave
    // nothing to put back, and with too few notes this batch would not come.
    options.observer = [&](QHRewriteFiles::Stage stage, int batch) {
        if (stage == QHRewriteFiles::Stage::batchReplaced && batch == 2)
            cancellation.cancel();
    };
    const Result result = run(renameJob(QStringLiteral("work"), QStringLiteral("job"), true), &cancellation, options);
    EXPECT_TRUE(result.cancelled);
    ASSERT_TRUE(result.putBack);
    EXPECT_TRUE(result.putBack->isClean());
    // Also catches leftovers: a file the pass had left in the folder would be listed as new.
    EXPECT_EQ(differing(before, filesIn(root())), QStringList());
}

TEST_F(ProjectFileRewrite, AFileAnotherWriterChangesIsReadAgainOnceThenLeftWithTheirBytes)
{
    const QString victim = collection.path(QStringLiteral("Work Plan.md"));
    // One foreign write is absorbed by reading the file again; a second one, during that new read,
    // makes the pass give up on the file.
    for (const int writes : { 1, 2 }) {
        SCOPED_TRACE(writes);
        QFile fixture(QHTest::fixturePath(QStringLiteral("Projects/collection/Work Plan.md")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        // Puts the fixture's text back, since the round before has changed the file.
        collection.write(QStringLiteral("Work Plan.md"), fixture.readAll());
        QByteArray theirs;
        int written = 0;
        QHRewriteFiles::Options options;
        options.observer = [&](QHRewriteFiles::Stage stage, int) {
            // Acts between the pass's read and its write, and stops after the planned number of
            // writes; otherwise no read would ever be left undisturbed.
            if (stage != QHRewriteFiles::Stage::batchRead || written == writes)
                return;
            ++written;
            // Built on what is in the file now, so after two writes it holds both lines and can be
            // compared with the whole file.
            theirs = collection.bytes(QStringLiteral("Work Plan.md")) + QByteArray("Their line ") + QByteArray::number(written) + '\n';
            QProcess writer;
            // A separate process writes into the existing file. The path travels as $0, which
            // spares quoting the space in its name.
            writer.start("/bin/sh", { "-c", "cat > \"$0\"", victim });
            writer.waitForStarted();
            writer.write(theirs);
            // Ends the input; cat would otherwise go on waiting for more. The wait after it makes
            // sure the bytes are in place before the pass goes on.
            writer.closeWriteChannel();
            writer.waitForFinished();
        };
        QHProjectFileRewrite::Job job = renameJob(QStringLiteral("work"), QStringLiteral("job"), true);
        job.files = { victim };
        // Leaves the registry alone, so that the second round meets the same projects as the
        // first.
        job.changeRegistry = {};
        const Result result = run(job, nullptr, options);
        const QByteArray now = collection.bytes(QStringLiteral("Work Plan.md"));
        if (writes == 1) {
            // Their line and the new name stand together, which shows that the rename was done on
            // the text read the second time.
            EXPECT_TRUE(now.contains("Their line 1")) << now.toStdString();
            EXPECT_TRUE(now.contains("#projects/job/a"));
            EXPECT_EQ(result.filesModified, 1);
            EXPECT_TRUE(result.skippedFiles.isEmpty());
        } else {
            EXPECT_EQ(now, theirs);
            EXPECT_EQ(result.filesModified, 0);
            EXPECT_EQ(result.skippedFiles, QStringList({ victim }));
        }
    }
}

TEST_F(ProjectFileRewrite, NotesAwayOrStillSavingAreNamedAndLeftAlone)
{
    auto ubiquity = std::make_shared<FakeUbiquity>(root());
    const QString away = collection.path(QStringLiteral("Notes/Plain.md"));
    const QString quiet = collection.path(QStringLiteral("Workshop.md"));
    // Both files are away, but only one gets reported. Nothing is known about "Plain.md", so it
    // has to be named; the indexed text of "Workshop.md" shows that the rename has no business
    // there.
    ubiquity->statuses.insert(away, QHDownloadingStatus::notDownloaded);
    ubiquity->statuses.insert(quiet, QHDownloadingStatus::notDownloaded);
    QHUbiquity::setShared(ubiquity);
    // The index knows the quiet note's text, which names nothing the rename changes.
    {
        auto context = collection.context();
        auto note = QHNote::create(QStringLiteral("Workshop"));
        note->setId(QUuid::createUuid());
        note->setFileURL(quiet);
        note->setText(QStringLiteral("Only #projects/Workshop here"));
        context->insert(note);
        context->save();
    }
    const Snapshot before = filesIn(root());
    QHProjectFileRewrite::Job job = renameJob(QStringLiteral("work"), QStringLiteral("job"), true);
    // The fake keeps the file away, so the pass has to give up by itself. A short limit keeps the
    // test quick, and the result gives timedOut as the reason.
    job.downloadLimit = std::chrono::milliseconds(200);
    // Stands for a note that is still being saved. It is reported as skipped, apart from those not
    // downloaded.
    job.held = { collection.path(QStringLiteral("Notes/Windows Lines.md")) };
    const Result result = run(job);
    EXPECT_EQ(result.notDownloaded, QStringList({ away }));
    EXPECT_EQ(result.notDownloadedWait, QHFileAvailability::DownloadWait::timedOut);
    EXPECT_EQ(result.skippedFiles, QStringList({ collection.path(QStringLiteral("Notes/Windows Lines.md")) }));
    EXPECT_EQ(result.filesScanned, 5);
    const Snapshot after = filesIn(root());
    for (const char *kept : { "Notes/Plain.md", "Workshop.md", "Notes/Windows Lines.md" })
        EXPECT_EQ(after.value(kept), before.value(kept)) << kept;
    // The other notes are still rewritten; files that can't be touched don't stop the pass.
    EXPECT_NE(after.value("Work Plan.md"), before.value("Work Plan.md"));
}

TEST(ProjectRewriteReport, FilesNotDownloadedAreNamedWithWhyTheyAreAway)
{
    using Wait = QHFileAvailability::DownloadWait;
    // No files, no message, whatever the reason given.
    EXPECT_EQ(QHProjectFileRewrite::describeNotDownloaded({}, Wait::offline), std::nullopt);
    // A file named by a bare UUID has no title to show and reads "Untitled"; other files are named
    // without folder and ending.
    EXPECT_EQ(QHProjectFileRewrite::describeNotDownloaded({ "/c/1A2B3C4D-0000-4000-8000-000000000001.md" }, Wait::offline),
        QStringLiteral("Not changed, not downloaded from the cloud: Untitled. It can't download without a network "
                       "connection: run it again once you're online."));
    EXPECT_EQ(QHProjectFileRewrite::describeNotDownloaded({ "/c/A.md", "/c/B.md" }, Wait::signedOut),
        QStringLiteral("Not changed, not downloaded from the cloud: A, B. They can't download while this computer is "
                       "signed out of its cloud account."));
    // Without a known reason the text says that the download is still going on.
    EXPECT_EQ(QHProjectFileRewrite::describeNotDownloaded({ "/c/A.md" }, std::nullopt),
        QStringLiteral("Not changed, not downloaded from the cloud: A. It's still downloading: run it again once it has."));
}

TEST_F(ProjectFileRewrite, AChildKilledHalfWayIsPutBackAtTheNextStart)
{
    addNotes(collection, 300);
    // Taken once for both rounds. The second starts from what the first recovery left, so that one
    // must have restored the folder completely.
    const Snapshot before = filesIn(root());
    for (const char *point : { "midNotes", "afterRegistry" }) {
        QProcess child;
        // The child is a program of its own, because a SIGKILL can't be survived in this process.
        // It runs the pass as far as the named point, reports "at" and that point, and waits there
        // to be killed.
        child.start(QStringLiteral(QH_PROJECT_REWRITE_CHILD_EXE),
            { root(), collection.record.id.toString(QUuid::WithoutBraces), QString::fromLatin1(point) });
        ASSERT_TRUE(child.waitForStarted());
        // Blocks until the child has reported, so the kill hits it at the chosen point and not
        // while it is starting.
        ASSERT_TRUE(child.waitForReadyRead(60000)) << point;
        ASSERT_EQ(child.readAllStandardOutput().trimmed(), QByteArray("at ") + point);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // Makes sure the killed pass had really changed files; without this the recovery could
        // pass by doing nothing.
        EXPECT_NE(differing(before, filesIn(root())), QStringList()) << point;

        // The single entry is the pass the child left unfinished. None of its files may have
        // failed to go back, and the comparison after it confirms this on disk.
        const auto recovered = QHRewriteRecovery::recover(rewriteCollection());
        ASSERT_EQ(recovered.size(), 1) << point;
        EXPECT_EQ(recovered.first().failed, 0) << point;
        EXPECT_EQ(differing(before, filesIn(root())), QStringList()) << point;
    }
}

} // namespace
