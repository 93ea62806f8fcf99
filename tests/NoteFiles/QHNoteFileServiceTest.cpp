/*
 * Checks the operations that create, change, rank, move and delete notes, using real files in
 * temporary folders. Most tests write a file, run an operation and read back the front matter, the
 * body or the raw bytes; some also look at the index. The guard tests run lists of operations that
 * must be refused, then compare the disk with its state before. For concurrent updates, one test
 * starts this same program twice, and the disabled test near the end is what those two processes
 * run.
 */
#include "QHNoteServiceTestSupport.h"

#include "QHCore/Index/QHTask.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHRank.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "tests/support/QHHostileFolder.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

// Reads the file anew on each call, so it shows what is on disk. A file that cannot be opened
// fails the test but does not stop it: the caller then gets the front matter of an empty text.
QHFileFrontMatter frontMatterOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QHFileFrontMatter::parseDocument(QString::fromUtf8(file.readAll())).frontMatter;
}

// Leaves out the block, so ids and dates written there do not disturb a comparison of the text.
QString bodyOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QHFileFrontMatter::parseDocument(QString::fromUtf8(file.readAll())).body;
}

// Passes no note id, so use createNote directly where a test must know the id beforehand. The
// result is the path of the note, which for a daily note can be a file that was already there.
QString create(const QHTestCollection &c, const QString &title, bool untitled = false,
    std::optional<QDateTime> daily = {}, bool nameLocked = false, const QString &body = {})
{
    return QHNoteFileService::createNote(
        title, body, c.folder.path(), daily, {}, untitled, std::nullopt, nameLocked, false);
}

} // namespace

TEST(QHNoteFileServiceCreate, SameTitleTwiceGivesNumberedNameAndCleanedTitle)
{
    QHTestCollection c;
    EXPECT_EQ(QFileInfo(create(c, QStringLiteral("Plan"))).fileName(), QStringLiteral("Plan.md"));
    // The taken name gets a number, starting at 2, instead of replacing the first file.
    EXPECT_EQ(QFileInfo(create(c, QStringLiteral("Plan"))).fileName(), QStringLiteral("Plan 2.md"));

    // The colon and the question mark are dropped, and the cleaned text serves both as the file
    // name and as the stored title.
    const QString path = create(c, QStringLiteral("Re: plan?"), false, {}, true);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Re plan.md"));
    const QHFileFrontMatter fm = frontMatterOf(path);
    EXPECT_EQ(fm.title, QStringLiteral("Re plan"));
    EXPECT_TRUE(fm.nameLocked);
}

TEST(QHNoteFileServiceCreate, UntitledNamesFallBackToTheNoteId)
{
    QHTestCollection c;
    struct Case {
        QString title;
        bool untitled;
    };
    // Asked for, empty once cleaned, and a name that would hide the file.
    for (const Case &test : { Case { QStringLiteral("Ignored"), true }, Case { QStringLiteral(" :?# "), false },
             Case { QStringLiteral(".profile"), false } }) {
        // The id is chosen here so that the expected file name, its upper-case form, is known in
        // advance.
        const QUuid id = QUuid::createUuid();
        const QString path = QHNoteFileService::createNote(
            test.title, {}, c.folder.path(), std::nullopt, {}, test.untitled, id, true, false);
        EXPECT_EQ(QFileInfo(path).fileName(), id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md"))
            << test.title.toStdString();
        const QHFileFrontMatter fm = frontMatterOf(path);
        EXPECT_EQ(fm.title, QStringLiteral("Untitled"));
        // The call asked for a locked name, but the lock is not kept when the name falls back to
        // the id.
        EXPECT_FALSE(fm.nameLocked);
        EXPECT_EQ(fm.id, id);
    }
}

TEST(QHNoteFileServiceCreate, LongTitleIsCutToTheFileNameLimitAtACharacterBoundary)
{
    QHTestCollection c;
    // The title takes 600 bytes in UTF-8, so a limit counted in characters would let through twice
    // the bytes it should.
    const QString title = QString(300, QChar(0x00E9)); // two UTF-8 bytes each
    const QString path = create(c, title);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    EXPECT_LE(name.size(), QHNoteFileService::fileNameByteLimit);
    EXPECT_TRUE(QString::fromUtf8(name).endsWith(QStringLiteral(".md")));
    // A cut between the two bytes of a character would decode as the replacement character.
    EXPECT_FALSE(QString::fromUtf8(name).contains(QChar::ReplacementCharacter));
    // The second name is the whole cut base of the first with " 2" added, not a base cut shorter
    // to make space for the number.
    EXPECT_EQ(QFileInfo(create(c, title)).fileName(), QFileInfo(path).completeBaseName() + QStringLiteral(" 2.md"));
}

TEST(QHNoteFileServiceCreate, DailyNoteGoesToDailyFolderAndAnExistingOneIsReused)
{
    QHTestCollection c;
    const QDateTime day(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC);
    const QString path = create(c, QStringLiteral("Anything"), false, day, true, QStringLiteral("first"));
    // The file name comes from the day alone; the title passed in plays no part in it.
    EXPECT_EQ(path, c.path(QStringLiteral(".daily/20240105.md")));
    const QHFileFrontMatter fm = frontMatterOf(path);
    EXPECT_EQ(fm.dailyDate, day);
    // As with untitled notes, the lock asked for is dropped, here because the name is the day's.
    EXPECT_FALSE(fm.nameLocked);

    const QByteArray before = c.bytes(QStringLiteral(".daily/20240105.md"));
    // The existing file is returned untouched, so the body "second" is not written. A caller that
    // wants text added to an existing daily note cannot rely on this call.
    EXPECT_EQ(create(c, QStringLiteral("Anything"), false, day, false, QStringLiteral("second")), path);
    EXPECT_EQ(c.bytes(QStringLiteral(".daily/20240105.md")), before);
}

TEST(QHNoteFileServiceCreate, NewTasksGetIdentitiesDatesAndIndexRows)
{
    QHTestCollection c;
    const QUuid id = QUuid::createUuid();
    // The row carries the same id and file name that createNote is about to use, so the index
    // already knows the note when its tasks are added.
    c.addRow(id, QStringLiteral("Tasks.md"));
    const QString path = QHNoteFileService::createNote(QStringLiteral("Tasks"),
        QStringLiteral("- [ ] one\r\n- [ ] two"), c.folder.path(), std::nullopt, {}, false, id, false, false);
    const QHFileFrontMatter fm = frontMatterOf(path);
    ASSERT_EQ(fm.taskEntries.size(), 2);
    // The task dates are read back from among the preserved properties, under their key in the
    // file.
    EXPECT_TRUE(fm.preservedProperties.contains(QStringLiteral("qh-task-dates")));
    // The CR LF passed in has become a plain line feed in the new file.
    EXPECT_EQ(bodyOf(path), QStringLiteral("- [ ] one\n- [ ] two"));
    auto context = c.context();
    EXPECT_EQ(context->fetchCount<QHTask>(), 2);
}

TEST(QHNoteFileService, NormaliseIndentation)
{
    struct Case {
        QString input;
        QString expected;
    };
    // Each four leading spaces become one tab and a remainder stays: six spaces give a tab and two
    // spaces, eight give two tabs, three are unchanged. A line that starts with a tab is left
    // alone, and so are lines inside a code fence; after the closing fence the rule applies again.
    const QList<Case> cases = {
        { QStringLiteral("a\r\nb\rc"), QStringLiteral("a\nb\nc") },
        { QStringLiteral("    x"), QStringLiteral("\tx") },
        { QStringLiteral("      x"), QStringLiteral("\t  x") },
        { QStringLiteral("        x"), QStringLiteral("\t\tx") },
        { QStringLiteral("   x"), QStringLiteral("   x") },
        { QStringLiteral("\t    x"), QStringLiteral("\t    x") },
        { QStringLiteral("```\n    code\n```\n    y"), QStringLiteral("```\n    code\n```\n\ty") },
    };
    for (const Case &test : cases)
        EXPECT_EQ(QHNoteFileService::normaliseIndentation(test.input), test.expected) << test.input.toStdString();
}

TEST(QHNoteFileServiceUpdate, PropertiesFlagsAndTitleFromFileName)
{
    QHTestCollection c;
    const QUuid id = QUuid::createUuid();
    // The file is named by its own id, which is not taken as a title: the update replaces "Old"
    // with "Untitled".
    const QString name = id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".md");
    c.write(name,
        QHTestCollection::note(
            id, QStringLiteral("body"), QStringLiteral("title: Old\nqh-favourite: TRUE\nstatus: draft\n")));
    // The function gets the body without the block, and its result has its indentation normalised,
    // so the eight spaces end as two tabs. In the property map an empty optional removes a key and
    // a value sets it. The two empty optionals at the end leave the favourite and archived flags
    // as they are in the file.
    QHNoteFileService::updateNote(
        c.path(name), [](const QString &body) { return body + QStringLiteral("\n        more"); },
        { { QStringLiteral("status"), std::nullopt }, { QStringLiteral("owner"), QStringLiteral("me") } }, std::nullopt,
        std::nullopt);
    const QHFileFrontMatter fm = frontMatterOf(c.path(name));
    EXPECT_EQ(fm.title, QStringLiteral("Untitled"));
    EXPECT_EQ(fm.userProperties, (QMap<QString, QString> { { QStringLiteral("owner"), QStringLiteral("me") } }));
    EXPECT_TRUE(fm.isFavourite);
    EXPECT_FALSE(fm.isArchived);
    EXPECT_EQ(bodyOf(c.path(name)), QStringLiteral("body\n\t\tmore"));

    QHNoteFileService::moveNote(c.path(name), c.path(QStringLiteral("Renamed.md")));
    // Without a function the body is kept, but the title is still taken from the file name, which
    // the move has changed. Here the flags are given: false clears the favourite and true archives
    // the note.
    QHNoteFileService::updateNote(c.path(QStringLiteral("Renamed.md")), {}, {}, false, true);
    const QHFileFrontMatter moved = frontMatterOf(c.path(QStringLiteral("Renamed.md")));
    EXPECT_EQ(moved.title, QStringLiteral("Renamed"));
    EXPECT_FALSE(moved.isFavourite);
    EXPECT_TRUE(moved.isArchived);
}

TEST(QHNoteFileServiceFrontMatter, SetFrontMatterUpdatesTheIndexRow)
{
    QHTestCollection c;
    const QUuid id = QUuid::createUuid();
    c.write(QStringLiteral("N.md"), QHTestCollection::note(id, QStringLiteral("text")));
    c.addRow(id, QStringLiteral("N.md"));
    // The function gets the parsed front matter and returns the one to write; the file and the
    // index row both have to follow from it.
    QHNoteFileService::setFrontMatter(c.path(QStringLiteral("N.md")), false, [](QHFileFrontMatter fm) {
        fm.isFavourite = true;
        fm.isArchived = true;
        return fm;
    });
    auto context = c.context();
    const auto rows = context->fetch<QHNote>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->isFavourite());
    // The archived flag of the file appears in the row as the status text "archived".
    EXPECT_EQ(rows[0]->status(), QStringLiteral("archived"));
    // The digest must be that of the bytes now on disk; one taken before the write would differ
    // from the file.
    EXPECT_EQ(rows[0]->fileDigest(), QHFileFrontMatter::computeRawDigest(c.bytes(QStringLiteral("N.md"))));
}

TEST(QHNoteFileServiceFrontMatter, UnchangedRankAndLockedNameWriteNothing)
{
    QHTestCollection c;
    const QUuid id = QUuid::createUuid();
    c.write(QStringLiteral("N.md"),
        QHTestCollection::note(
            id, QStringLiteral("text"), QStringLiteral("qh-name-locked: TRUE\nqh-tag-rank:\n  work: i_0000\n")));
    const QString path = c.path(QStringLiteral("N.md"));
    const QHFileTime old { QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch(), 987654321 };
    // The date is set after the file is written, since writing gives it a new one. Its nanoseconds
    // are compared too, so a rewrite that restored whole seconds only would be noticed.
    qhSetContentModificationTime(path, old);
    const QByteArray before = c.bytes(QStringLiteral("N.md"));

    // None of these three calls has anything to change: the rank is already stored, the rank to
    // remove is absent and the name is already locked. Equal bytes alone would not show a needless
    // rewrite, so the date is checked as well.
    QHNoteFileService::setTagRank(path, QStringLiteral("work"), QStringLiteral("i_0000"), false);
    QHNoteFileService::setTagRank(path, QStringLiteral("absent"), std::nullopt, false);
    QHNoteFileService::lockName(path);
    EXPECT_EQ(c.bytes(QStringLiteral("N.md")), before);
    EXPECT_EQ(qhContentModificationTime(path), old);

    // This call does change the file; its last argument, true, makes the write keep the old
    // modification time.
    QHNoteFileService::setTagRank(path, QStringLiteral("work"), QStringLiteral("r_0000"), true);
    EXPECT_EQ(frontMatterOf(path).tagRanks.value(QStringLiteral("work")), QStringLiteral("r_0000"));
    EXPECT_EQ(qhContentModificationTime(path), old);
}

TEST(QHNoteFileServiceFrontMatter, SeedTagRanksWritesIncreasingRanksInListOrder)
{
    QHTestCollection c;
    EXPECT_TRUE(QHNoteFileService::seedTagRanks({}, QStringLiteral("work")).isEmpty());
    QList<QHNoteFileService::QHTagRankSeed> seeds;
    // The names are out of alphabetical order, so ranks given by name instead of by list position
    // would fail the comparisons below.
    for (const QString &name : { QStringLiteral("C.md"), QStringLiteral("A.md"), QStringLiteral("B.md") }) {
        const QUuid id = QUuid::createUuid();
        c.write(name, QHTestCollection::note(id, name));
        seeds.append({ c.path(name), id });
    }
    const auto ranks = QHNoteFileService::seedTagRanks(seeds, QStringLiteral("work"));
    ASSERT_EQ(ranks.size(), 3);
    EXPECT_LT(QHRank::compare(ranks[seeds[0].noteID], ranks[seeds[1].noteID]), 0);
    EXPECT_LT(QHRank::compare(ranks[seeds[1].noteID], ranks[seeds[2].noteID]), 0);
    // The ranks returned must be the ones stored in the files, since a caller may go on with them
    // without reading the files again.
    for (const auto &seed : seeds)
        EXPECT_EQ(frontMatterOf(seed.url).tagRanks.value(QStringLiteral("work")), ranks[seed.noteID]);
}

TEST(QHNoteFileServiceMove, MoveOntoAnExistingFileFailsAndKeepsBothFiles)
{
    QHTestCollection c;
    // The files have no block, which shows that a move does not depend on front matter.
    c.write(QStringLiteral("A.md"), "alpha");
    c.write(QStringLiteral("B.md"), "beta");
    // A plain POSIX rename would replace the target silently, so the existing file has to be
    // detected and reported as an error.
    EXPECT_THROW(
        QHNoteFileService::moveNote(c.path(QStringLiteral("A.md")), c.path(QStringLiteral("B.md"))), QHSystemError);
    EXPECT_EQ(c.bytes(QStringLiteral("A.md")), "alpha");
    EXPECT_EQ(c.bytes(QStringLiteral("B.md")), "beta");

    QHNoteFileService::moveNote(c.path(QStringLiteral("A.md")), c.path(QStringLiteral("C.md")));
    EXPECT_FALSE(QFileInfo::exists(c.path(QStringLiteral("A.md"))));
    EXPECT_EQ(c.bytes(QStringLiteral("C.md")), "alpha");

    QHNoteFileService::deleteNotePermanently(c.path(QStringLiteral("C.md")));
    EXPECT_FALSE(QFileInfo::exists(c.path(QStringLiteral("C.md"))));
    // Deleting a file that is already gone is an error, not a silent success.
    EXPECT_THROW(QHNoteFileService::deleteNotePermanently(c.path(QStringLiteral("C.md"))), QHSystemError);
}

TEST(QHNoteFileServiceGuard, ReadOnlyCollectionRefusesEveryChangeEvenWhenAnotherIsActive)
{
    QHTestCollection writable;
    // With a writable collection active, a check of the active collection instead of the one that
    // holds the path would let the changes through.
    QHCollectionStore::shared().setActive(writable.record.id);
    QHTestCollection c(QHCollectionMode::readOnly);
    const QUuid id = QUuid::createUuid();
    c.write(QStringLiteral("N.md"), QHTestCollection::note(id, QStringLiteral("text")));
    const QString path = c.path(QStringLiteral("N.md"));
    const QByteArray before = c.bytes(QStringLiteral("N.md"));

    // The list includes calls that would change little or nothing, such as a function that returns
    // its input, because the refusal must not depend on there being a change. Moving a note out to
    // the writable collection is refused too, as it would take the file away from the read-only
    // one.
    const QList<std::function<void()>> operations = {
        [&] { create(c, QStringLiteral("New")); },
        [&] { QHNoteFileService::updateNote(path, {}, {}, true, std::nullopt); },
        [&] { QHNoteFileService::setFrontMatter(path, false, [](QHFileFrontMatter fm) { return fm; }); },
        [&] { QHNoteFileService::lockName(path); },
        [&] { QHNoteFileService::setTagRank(path, QStringLiteral("t"), QStringLiteral("i"), false); },
        [&] {
            QHNoteFileService::seedTagRanks({ { path, id } }, QStringLiteral("t"));
        },
        [&] { QHNoteFileService::moveNote(path, c.path(QStringLiteral("M.md"))); },
        [&] { QHNoteFileService::moveNote(path, writable.path(QStringLiteral("M.md"))); },
        [&] { QHNoteFileService::deleteNotePermanently(path); },
    };
    for (qsizetype i = 0; i < operations.size(); ++i) {
        // A call that returns normally reaches ADD_FAILURE, so each operation has to throw, and
        // the index tells which one did not.
        try {
            operations[i]();
            ADD_FAILURE() << "operation " << i << " was not refused";
        } catch (const QHNoteFileError &error) {
            EXPECT_EQ(error.errorCase(), QHNoteFileError::Case::collectionReadOnly) << i;
        }
    }
    EXPECT_EQ(c.bytes(QStringLiteral("N.md")), before);
    // Hidden files are listed as well, so a leftover temporary file would show up along with a new
    // or moved note.
    EXPECT_EQ(QDir(c.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("N.md") });
}

// A note of the collection that is a link to a file elsewhere is never written: each change
// fails with a clear error and the file keeps its bytes and its date. A link to a file of the
// collection is written at its target.
TEST(QHNoteFileServiceGuard, ChangesThroughALinkOutOfTheCollectionAreRefused)
{
    QHTestCollection c;
    QTemporaryDir elsewhere;
    const QUuid id = QUuid::createUuid();
    const QString outside = elsewhere.filePath(QStringLiteral("Outside.md"));
    QHTest::writeFile(outside, QHTestCollection::note(id, QStringLiteral("outside")));
    const QHTest::FileState before = QHTest::fileState(outside);
    const QString link = c.path(QStringLiteral("Link.md"));
    ASSERT_TRUE(QFile::link(outside, link));

    // The last entry does nothing in its callback, so the error has to come from the check on the
    // path and not from a failed write.
    const QList<std::function<void()>> operations = {
        [&] { QHNoteFileService::updateNote(link, {}, {}, true, std::nullopt); },
        [&] { QHNoteFileService::setFrontMatter(link, false, [](QHFileFrontMatter fm) { return fm; }); },
        [&] { QHNoteFileService::lockName(link); },
        [&] { QHNoteFileService::setTagRank(link, QStringLiteral("t"), QStringLiteral("i"), false); },
        [&] {
            QHNoteFileService::seedTagRanks({ { link, id } }, QStringLiteral("t"));
        },
        [&] { QHNoteFileService::coordinateWrite(link, [](const QString &) {}); },
    };
    for (qsizetype i = 0; i < operations.size(); ++i) {
        try {
            operations[i]();
            ADD_FAILURE() << "operation " << i << " was not refused";
        } catch (const QHSyncError &error) {
            EXPECT_EQ(error.errorCase(), QHSyncError::Case::writeFailed) << i;
            // The match is case-sensitive, so the file name "Outside.md" in a message would not
            // satisfy it.
            EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("outside"))) << i;
        }
    }
    EXPECT_EQ(QHTest::fileState(outside), before);

    // Nor is a note made in a ".daily" that is a link to a folder elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere.path(), c.path(QStringLiteral(".daily"))));
    const QDateTime day(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC);
    EXPECT_THROW(
        QHNoteFileService::createNote(QString(), QString(), c.folder.path(), day, {}, true, std::nullopt, false, false),
        QHSyncError);
    EXPECT_THROW(
        QHDailyNoteService::appendText(QStringLiteral("line"), day, c.folder.path(), std::nullopt, false), QHSyncError);
    // The listing would show a daily note, a folder or a hidden temporary file made through the
    // link; only the file from the start may be there.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Outside.md") });

    c.write(QStringLiteral("Real.md"), QHTestCollection::note(QUuid::createUuid(), QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(c.path(QStringLiteral("Real.md")), c.path(QStringLiteral("Alias.md"))));
    // The target lies in the collection, so the change reaches "Real.md". The alias must still be
    // a link afterwards: renaming a new file onto the link's own path would have replaced it with
    // a separate copy.
    QHNoteFileService::updateNote(c.path(QStringLiteral("Alias.md")), {}, {}, true, std::nullopt);
    EXPECT_TRUE(frontMatterOf(c.path(QStringLiteral("Real.md"))).isFavourite);
    EXPECT_TRUE(QFileInfo(c.path(QStringLiteral("Alias.md"))).isSymLink());
}

// Two processes, one with its own XDG_RUNTIME_DIR and one started without any (as cron starts a
// command), update one note 500 times each. Each update either lands or fails as changed on
// disk; none is lost while reported done.
TEST(QHNoteFileServiceUpdate, TwoProcessesWithDifferentRuntimeFoldersLoseNoUpdate)
{
    constexpr int updates = 500;
    QTemporaryDir folder;
    const QString note = folder.filePath(QStringLiteral("Shared.md"));
    QHTest::writeFile(note, QHTestCollection::note(QUuid::createUuid(), QStringLiteral("start\n")));

    // The child gets its settings through the environment, as its arguments only select the test
    // to run. An ASSERT in a lambda leaves just the lambda, so after a failed start the outer test
    // goes on until a later check.
    const auto startChild = [&](QProcess &child, const QString &name, bool withRuntimeFolder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QH_UPDATE_CHILD_NOTE"), note);
        environment.insert(QStringLiteral("QH_UPDATE_CHILD_NAME"), name);
        environment.insert(QStringLiteral("QH_UPDATE_CHILD_COUNT"), QString::number(updates));
        // An empty value tells the child to remove XDG_RUNTIME_DIR; the other child keeps the one
        // it inherits.
        environment.insert(
            QStringLiteral("QH_UPDATE_CHILD_RUNTIME"), withRuntimeFolder ? QStringLiteral("own") : QString());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=QHNoteFileServiceUpdateChild.DISABLED_UpdatesOneNote"),
                QStringLiteral("--gtest_also_run_disabled_tests") });
        ASSERT_TRUE(child.waitForStarted());
    };
    QProcess first;
    QProcess second;
    startChild(first, QStringLiteral("first"), true);
    startChild(second, QStringLiteral("second"), false);
    // Waits up to 3000 times 10 ms, about 30 seconds, until both children have reported ready. The
    // "go" file then releases them together, so that their updates overlap instead of running one
    // after the other.
    for (int wait = 0; wait < 3000
         && !(QFileInfo::exists(note + QStringLiteral(".first-ready"))
             && QFileInfo::exists(note + QStringLiteral(".second-ready")));
         ++wait)
        QThread::msleep(10);
    QHTest::writeFile(note + QStringLiteral(".go"), "go");
    ASSERT_TRUE(first.waitForFinished(240000));
    ASSERT_TRUE(second.waitForFinished(240000));

    const QString body = bodyOf(note);
    qsizetype landed = 0;
    for (QProcess *child : { &first, &second }) {
        const QByteArray output = child->readAllStandardOutput();
        ASSERT_EQ(child->exitCode(), 0) << output.toStdString();
        // The exit code alone is not enough: a filter that matches no test can also end with 0.
        ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        const QString name = child == &first ? QStringLiteral("first") : QStringLiteral("second");
        qsizetype done = 0;
        for (const QByteArray &line : output.split('\n')) {
            if (!line.startsWith("done "))
                continue;
            ++done;
            // For "done 12" from the first child this looks for "first 12" and a line break. The
            // break keeps "first 1" from being counted inside "first 12", and a count of exactly 1
            // rules out both a lost and a doubled line.
            const QString written = name + u' ' + QString::fromLatin1(line.mid(5)) + u'\n';
            EXPECT_EQ(body.count(written), 1) << "lost: " << qPrintable(written);
        }
        // A child whose updates were all refused would pass the loop above without a single line
        // being checked.
        EXPECT_GT(done, 0) << qPrintable(name);
        landed += done;
    }
    // Nothing landed that was reported as refused.
    EXPECT_EQ(body.count(u'\n'), landed + 1);
}

// Runs only as one of the processes of the test above.
TEST(QHNoteFileServiceUpdateChild, DISABLED_UpdatesOneNote)
{
    const QString note = qEnvironmentVariable("QH_UPDATE_CHILD_NOTE");
    const QString name = qEnvironmentVariable("QH_UPDATE_CHILD_NAME");
    // Without the environment set by the parent test there is no note to update, so the test stops
    // here.
    ASSERT_FALSE(note.isEmpty());
    if (qEnvironmentVariable("QH_UPDATE_CHILD_RUNTIME").isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    const int updates = qEnvironmentVariableIntValue("QH_UPDATE_CHILD_COUNT");
    // Written only after the environment is settled, this tells the parent that the child is about
    // to wait.
    QHTest::writeFile(note + u'.' + name + QStringLiteral("-ready"), "ready");
    // The short pause of 200 microseconds lets both children leave the wait at nearly the same
    // moment.
    for (int wait = 0; wait < 30000 && !QFileInfo::exists(note + QStringLiteral(".go")); ++wait)
        QThread::usleep(200);
    for (int i = 0; i < updates; ++i) {
        const QString line = name + u' ' + QString::number(i) + u'\n';
        try {
            // The line is added to the body handed in by this very call. Text kept from an earlier
            // round would drop the lines the other process has written since.
            QHNoteFileService::updateNote(
                note, [&](const QString &body) { return body + line; }, {}, std::nullopt, std::nullopt);
            // Printed only once updateNote has returned, so a "done" line stands for a reported
            // success and the parent may demand its text in the file.
            std::printf("done %d\n", i);
        } catch (const QHSyncError &error) {
            // The one error allowed here is that the file changed meanwhile. The update is not
            // tried again, so its number is simply missing from both the output and the note.
            ASSERT_EQ(error.errorCase(), QHSyncError::Case::changedOnDisk) << qPrintable(error.errorDescription());
        }
    }
    std::fflush(stdout);
}

TEST(QHNoteFileServiceUpdate, ABlockAnotherApplicationWroteKeepsItsLines)
{
    QHTestCollection c;
    // Saved once by the application: our id and date added, nothing else of ours.
    const QByteArray text = "---\n"
                            "id: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\n"
                            "created: 2023-06-01T08:00:00Z\n"
                            "title: \"1.4.7\"\n"
                            "tags: [release]\n"
                            "# reviewed\n"
                            "status: draft\n"
                            "---\n"
                            "\n"
                            "Body\n";
    c.write(QStringLiteral("Release.md"), text);
    QHNoteFileService::updateNote(c.path(QStringLiteral("Release.md")), {},
        { { QStringLiteral("status"), QStringLiteral("done") } }, true, std::nullopt);
    QByteArray expected = text;
    // The whole file is compared: the status changes within its line and the favourite flag is
    // added right after it. The quoted title stays "1.4.7" although the file is called "Release",
    // and the comment line and the tag list keep their form.
    expected.replace("status: draft\n", "status: done\nqh-favourite: true\n");
    EXPECT_EQ(c.bytes(QStringLiteral("Release.md")), expected);
}

// A note another application wrote with CR LF, saved once by us: a task ticked through the service
// changes that line, and adds only our own block lines, with the file's line breaks.
TEST(QHNoteFileServiceUpdate, ATaskTickedInACRLFNoteChangesOnlyItsLine)
{
    QHTestCollection c;
    const QByteArray text = "---\r\n"
                            "id: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\r\n"
                            "created: 2023-06-01T08:00:00Z\r\n"
                            "tags: [shop]\r\n"
                            "---\r\n"
                            "- [ ] Milk\r\n"
                            "  - two litres\r\n"
                            "- [ ] Eggs\r\n";
    c.write(QStringLiteral("Shop.md"), text);
    // The function takes the body by value because replace() changes the string in place.
    QHNoteFileService::updateNote(
        c.path(QStringLiteral("Shop.md")),
        [](QString body) { return body.replace(QStringLiteral("- [ ] Eggs"), QStringLiteral("- [x] Eggs")); }, {},
        std::nullopt, std::nullopt);

    const QByteArray written = c.bytes(QStringLiteral("Shop.md"));
    // Equal counts mean that no line feed stands without a carriage return, in the added block
    // lines as well as in the body.
    EXPECT_EQ(written.count("\r\n"), written.count('\n')) << written.constData();
    // This finds the line that closes the block; the opening one has no line break before it and
    // cannot match.
    const qsizetype closing = written.indexOf("\r\n---\r\n");
    ASSERT_GT(closing, 0);
    EXPECT_EQ(written.mid(closing), "\r\n---\r\n- [ ] Milk\r\n  - two litres\r\n- [x] Eggs\r\n");
    // Every line of the block stays; what the write adds is ours.
    QList<QByteArray> added = written.left(closing).split('\n');
    // Splitting at the line feed leaves a carriage return at the end of the lines, which trimming
    // removes.
    for (QByteArray &line : added)
        line = line.trimmed();
    // Each original line takes one equal line out of the list, so a missing line fails here and
    // what remains is what the write added. The order of the lines is not checked.
    for (const QByteArray &line : text.left(text.indexOf("\r\n---\r\n")).split('\n'))
        EXPECT_TRUE(added.removeOne(line.trimmed())) << line.constData();
    for (const QByteArray &line : added)
        EXPECT_TRUE(line.startsWith("qh-")) << line.constData();
}
