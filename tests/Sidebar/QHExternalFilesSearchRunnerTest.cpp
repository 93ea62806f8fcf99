/*
 * Runs searches over folders of real files and checks which files are picked, how matches are
 * ordered, where the limits lie and when a file is read again. A test writes files into a
 * temporary folder, adds that folder to the store and searches through a runner built on the
 * store. The answer comes back to the calling thread through its event loop, so the tests process
 * events until it arrives. File texts are cached by path and modification date, so the tests of
 * the cache set dates by hand and do not rely on the clock.
 */
#include "QHCore/Bike/QHBikeMarkdown.h"
#include "Quillhive/Sidebar/QHExternalFilesSearchRunner.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "tests/support/QHExternalFixture.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

using Runner = QHExternalFilesSearchRunner;

// The order of the members matters: the store needs the folder's path and the runner needs the
// store. Destruction runs the other way, so the runner goes before the store it works on.
struct Searching {
    QTemporaryDir storeDir;
    QHExternalFoldersStore store { storeDir.path() + QStringLiteral("/externalFolders.json") };
    Runner runner { store };

    // Turns the callback into a return value by processing events until it has run. The defaults
    // are all folders, plain text and no options.
    Runner::Result search(
        const QString &query, Runner::Scope scope = Runner::Scope::allFolders(), bool isRegex = false, int options = 0)
    {
        std::optional<Runner::Result> result;
        runner.search(query, options, isRegex, scope, nullptr, [&](const Runner::Result &r) { result = r; });
        // Thirty seconds is the limit for an answer, so that a lost one fails the test instead of
        // hanging the run.
        QElapsedTimer timer;
        timer.start();
        while (!result && timer.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // ASSERT_TRUE cannot be used here, as it returns without a value; the test goes on with an
        // empty result instead.
        EXPECT_TRUE(result.has_value()) << "the search never finished";
        return result.value_or(Runner::Result {});
    }
};

// Gives "folder:path" for each match, such as "First:alpha.md", in the order of the result, so
// comparing the lists checks the order too.
QStringList matchPaths(const Runner::Result &result)
{
    QStringList paths;
    for (const Runner::FileMatch &match : result.matches)
        paths.append(match.folderName + u':' + match.relativePath);
    return paths;
}

// Sets access and modification time to a whole second. Writing a file moves its date to now, so
// this has to follow the write.
void setModified(const QString &path, time_t seconds)
{
    const utimbuf times { seconds, seconds };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

TEST(QHExternalFilesSearchRunner, CandidatesComeLevelByLevelAndOnlyWhatOpens)
{
    QHExternalFixture fixture;
    // One byte over the limit, so it must be missing from the list below.
    fixture.makeFile(QStringLiteral("big.md"), QHExternalFoldersStore::maxFileSize + 1);
    QHTest::writeFile(fixture.path(QStringLiteral("notes/deeper/d.md")), "d");
    Searching s;
    const QHExternalFolder folder = *s.store.addFolder(fixture.root(), QStringLiteral("Ext"));

    const Runner::Gathered gathered = s.runner.candidates(Runner::Scope::folder(folder.id));
    QStringList paths;
    for (const Runner::Candidate &candidate : gathered.candidates)
        paths.append(candidate.relativePath);
    // The files of the folder itself come first, then those one level down, then notes/deeper.
    // Case is ignored within a level: notes comes before Zeta, while byte order would put the
    // capital Z first.
    EXPECT_EQ(paths, QStringList({ "A.md", "b.md", "x.biked", "notes/inner.md", "Zeta/z.txt", "notes/deeper/d.md" }));
    EXPECT_FALSE(gathered.limitReached);
    const Runner::Candidate &package = gathered.candidates.at(2);
    EXPECT_EQ(package.displayName, QStringLiteral("x"));
    EXPECT_EQ(package.ext, QStringLiteral("biked"));
    // Candidates carry the canonical path. The temporary folder may lie behind a symbolic link, so
    // the expected path is resolved as well.
    EXPECT_EQ(package.url, QDir(fixture.root()).canonicalPath() + QStringLiteral("/x.biked"));

    // An id the store does not know yields nothing, and does not widen the search to all folders.
    const Runner::Gathered unknown = s.runner.candidates(Runner::Scope::folder(QUuid::createUuid()));
    EXPECT_TRUE(unknown.candidates.isEmpty());
    EXPECT_FALSE(unknown.limitReached);
}

TEST(QHExternalFilesSearchRunner, MatchesComeByFolderThenByNameIgnoringCase)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QHTest::writeFile(first.path() + QStringLiteral("/Beta.md"), "the needle\n");
    QHTest::writeFile(first.path() + QStringLiteral("/alpha.md"), "needle");
    QHTest::writeFile(first.path() + QStringLiteral("/gamma.txt"), "nothing");
    QHTest::writeFile(second.path() + QStringLiteral("/aardvark.md"), "NEEDLE");
    Searching s;
    s.store.addFolder(first.path(), QStringLiteral("First"));
    const QHExternalFolder secondFolder = *s.store.addFolder(second.path(), QStringLiteral("Second"));

    const Runner::Result result = s.search(QStringLiteral("needle"));
    // Folder order wins over file name: aardvark.md would sort first by name but belongs to the
    // folder added second. Its "NEEDLE" also shows that a plain search ignores case without any
    // option.
    EXPECT_EQ(matchPaths(result), QStringList({ "First:alpha.md", "First:Beta.md", "Second:aardvark.md" }));
    EXPECT_EQ(result.candidateCount, 4);
    EXPECT_FALSE(result.limitReached);
    // Start and length: "needle" begins at 4, after "the ", and is 6 long.
    EXPECT_EQ(result.matches.at(1).result.hits.value(0).matchRanges, QList<QHRange>({ { 4, 6 } }));
    EXPECT_NE(result.matches.at(0).id, result.matches.at(1).id);

    const Runner::Result scoped = s.search(QStringLiteral("needle"), Runner::Scope::folder(secondFolder.id));
    EXPECT_EQ(matchPaths(scoped), QStringList({ "Second:aardvark.md" }));

    const Runner::Result empty = s.search(QString());
    EXPECT_TRUE(empty.matches.isEmpty());
    // An empty query matches nothing, yet the files are still gathered and counted, including
    // gamma.txt, which has no match in the search above either.
    EXPECT_EQ(empty.candidateCount, 4);
    // A pattern that does not compile still has to answer, with an empty result; without the
    // callback the helper would wait until its time is up.
    EXPECT_TRUE(s.search(QStringLiteral("("), Runner::Scope::allFolders(), true).matches.isEmpty());
    // The anchor drops Beta.md, whose line starts with "the". A regular expression needs the
    // option to match "NEEDLE".
    EXPECT_EQ(
        matchPaths(s.search(QStringLiteral("^need"), Runner::Scope::allFolders(), true, QHRegex::CaseInsensitive)),
        QStringList({ "First:alpha.md", "Second:aardvark.md" }));
}

TEST(QHExternalFilesSearchRunner, MatchesOfAFolderRemovedMeanwhileSortLast)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QHTest::writeFile(first.path() + QStringLiteral("/z.md"), "needle");
    QHTest::writeFile(second.path() + QStringLiteral("/a.md"), "needle");
    Searching s;
    const QHExternalFolder firstFolder = *s.store.addFolder(first.path(), QStringLiteral("First"));
    s.store.addFolder(second.path(), QStringLiteral("Second"));

    std::optional<Runner::Result> result;
    // Calls the runner directly, because the helper would wait for the answer and leave no moment
    // to remove the folder.
    s.runner.search(QStringLiteral("needle"), 0, false, Runner::Scope::allFolders(), nullptr,
        [&](const Runner::Result &r) { result = r; });
    s.store.removeFolder(firstFolder.id); // before the answer comes back to this thread
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The files were already picked when the folder went, so its match still arrives under its old
    // name. With no place left in the store's order, it comes after Second.
    EXPECT_EQ(matchPaths(*result), QStringList({ "Second:a.md", "First:z.md" }));
}

TEST(QHExternalFilesSearchRunner, ExactlyTwoThousandFilesSetTheLimitFlag)
{
    QTemporaryDir dir;
    // Makes n0000.md to n2000.md. The zero padding makes name order equal number order, so the one
    // file beyond the limit is known to be n2000.md.
    for (int i = 0; i < 2001; ++i)
        QHTest::writeFile(dir.path() + QStringLiteral("/n%1.md").arg(i, 4, 10, QLatin1Char('0')), "needle");
    Searching s;
    s.store.addFolder(dir.path());

    const Runner::Result all = s.search(QStringLiteral("needle"));
    EXPECT_EQ(all.candidateCount, 2000);
    EXPECT_TRUE(all.limitReached);
    EXPECT_EQ(all.matches.size(), 2000);
    EXPECT_FALSE(matchPaths(all).contains(QStringLiteral("%1:n2000.md").arg(QFileInfo(dir.path()).fileName())));

    QFile::remove(dir.path() + QStringLiteral("/n2000.md"));
    // The files are gathered anew for each search, so the removed one is gone and 2000 are left.
    // The flag therefore says that the limit was reached, not that something was cut off.
    const Runner::Result exact = s.search(QStringLiteral("needle"));
    EXPECT_EQ(exact.candidateCount, 2000);
    EXPECT_TRUE(exact.limitReached) << "the limit is reached although no file was left out";
}

TEST(QHExternalFilesSearchRunner, AnUnchangedFileIsReadOnceAndASavedOneAgain)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/note.md");
    QHTest::writeFile(path, "old needle");
    setModified(path, 1'700'000'000);
    Searching s;
    s.store.addFolder(dir.path());
    EXPECT_EQ(s.search(QStringLiteral("old")).matches.size(), 1);

    // New bytes under the same date: the text read before is searched.
    QHTest::writeFile(path, "new needle");
    // The write has just moved the date, so it is put back. Both texts are ten bytes long, which
    // leaves the size unchanged too.
    setModified(path, 1'700'000'000);
    EXPECT_EQ(s.search(QStringLiteral("old")).matches.size(), 1);
    EXPECT_TRUE(s.search(QStringLiteral("new")).matches.isEmpty());

    // Saved again with a new date: read again.
    setModified(path, 1'700'000'100);
    EXPECT_TRUE(s.search(QStringLiteral("old")).matches.isEmpty());
    EXPECT_EQ(s.search(QStringLiteral("new")).matches.size(), 1);
}

TEST(QHExternalFilesSearchRunner, LargeFilesAreNotSearchedAndBadBytesStillAre)
{
    QTemporaryDir dir;
    QByteArray big(QHExternalFoldersStore::maxFileSize + 1, 'a');
    // Replaces six bytes with six, so the length stays exactly one byte over the limit.
    big.replace(0, 6, "needle");
    QHTest::writeFile(dir.path() + QStringLiteral("/big.md"), big);
    // Exactly at the limit, which still counts as searchable.
    QByteArray limit(QHExternalFoldersStore::maxFileSize, 'a');
    limit.replace(0, 6, "needle");
    QHTest::writeFile(dir.path() + QStringLiteral("/limit.md"), limit);
    QHTest::writeFile(dir.path() + QStringLiteral("/latin1.txt"), "caf\xe9 needle");
    Searching s;
    const QString name = s.store.addFolder(dir.path())->displayName;

    const Runner::Result result = s.search(QStringLiteral("needle"));
    EXPECT_EQ(matchPaths(result), QStringList({ name + ":latin1.txt", name + ":limit.md" }));
    // The byte E9 followed by a space is not valid UTF-8. It becomes one replacement character,
    // and the rest of the line stays searchable.
    EXPECT_EQ(result.matches.at(0).result.hits.value(0).line, QStringLiteral("caf\uFFFD needle"));
}

TEST(QHExternalFilesSearchRunner, OutlinesAreSearchedAsMarkdownOnceAReaderExists)
{
    QHExternalFixture fixture;
    Searching s;
    const QString name = s.store.addFolder(fixture.root())->displayName;
    // Without a reader the outline gives no match. The same runner searches again below, so this
    // attempt must not leave an empty text in the cache for the unchanged file.
    EXPECT_TRUE(s.search(QStringLiteral("packaged")).matches.isEmpty());

    // The reader is shared by the whole process. This one strips the tags and puts a heading line
    // in front, which shifts the text down by one line.
    QHBikeMarkdown::setReader([](const QByteArray &data) -> std::optional<QString> {
        return QStringLiteral("# outline\n")
            + QString::fromUtf8(data).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    });
    const Runner::Result result = s.search(QStringLiteral("packaged"));
    // Cleared before the first ASSERT, which would otherwise return early and leave the reader set
    // for later tests.
    QHBikeMarkdown::setReader(nullptr);
    ASSERT_EQ(matchPaths(result), QStringList({ name + ":x.biked" }));
    EXPECT_EQ(result.matches.at(0).fileURL, QDir(fixture.root()).canonicalPath() + QStringLiteral("/x.biked"));
    EXPECT_EQ(result.matches.at(0).result.hits.value(0).lineNumber, 2);
}

TEST(QHExternalSearchTextCache, AFullCacheLetsGoOfTheTextUsedLeastRecently)
{
    QHExternalSearchTextCache cache;
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto name = [](int i) { return QStringLiteral("/f%1").arg(i); };
    // Stored in rising order, so name(0) is the oldest entry and name(1) the next.
    for (int i = 0; i < QHExternalSearchTextCache::maxEntries; ++i)
        cache.store(QHExternalSearchText(name(i)), name(i), date);
    EXPECT_EQ(cache.count(), 600);
    // If such a miss counted as a use, name(2) and not name(1) would be pushed out by the store
    // below.
    EXPECT_FALSE(cache.text(name(1), date.addSecs(1)).has_value()) << "another date is another text";
    // The oldest entry was just used: the next oldest goes in its place.
    ASSERT_TRUE(cache.text(name(0), date).has_value());
    cache.store(QHExternalSearchText(QStringLiteral("last")), QStringLiteral("/last"), date);
    EXPECT_EQ(cache.count(), 600);
    EXPECT_EQ(cache.text(name(0), date), QHExternalSearchText(name(0)));
    EXPECT_FALSE(cache.text(name(1), date).has_value());
    EXPECT_EQ(cache.text(name(2), date), QHExternalSearchText(name(2)));
    EXPECT_EQ(cache.text(QStringLiteral("/last"), date), QHExternalSearchText(QStringLiteral("last")));
    // A new text for a path replaces the old one without pushing anything out.
    cache.store(QHExternalSearchText(QStringLiteral("again")), name(2), date.addSecs(5));
    EXPECT_EQ(cache.count(), 600);
    EXPECT_EQ(cache.text(name(2), date.addSecs(5)), QHExternalSearchText(QStringLiteral("again")));
    // After the lookups above, name(3) is the entry unused for longest, so it would be the one
    // missing had the replacement counted as an additional entry.
    EXPECT_EQ(cache.text(name(3), date), QHExternalSearchText(name(3)));
}

// A folder with more files than the cache holds: the second search finds as many texts warm as the
// cache keeps. The files are rewritten under their old dates, so a text the search took from the
// cache still says "before".
TEST(QHExternalFilesSearchRunner, AFolderLargerThanTheCacheSearchesMostlyWarm)
{
    QTemporaryDir folder;
    // With 600 entries in the cache this makes 650 files, 50 more than it can hold.
    const int files = int(QHExternalSearchTextCache::maxEntries) + 50;
    const auto path = [&](int i) { return folder.filePath(QStringLiteral("note %1.md").arg(i, 4, 10, QChar(u'0'))); };
    for (int i = 0; i < files; ++i) {
        QHTest::writeFile(path(i), "before");
        setModified(path(i), 1'700'000'000);
    }
    Searching s;
    ASSERT_TRUE(s.store.addFolder(folder.path()));
    ASSERT_EQ(s.search(QStringLiteral("before")).matches.size(), files);

    for (int i = 0; i < files; ++i) {
        QHTest::writeFile(path(i), "after_");
        setModified(path(i), 1'700'000'000);
    }
    const Runner::Result second = s.search(QStringLiteral("before"));
    // Dropping the oldest text at each miss would not give this: with files 50 to 649 cached,
    // reading file 0 would drop 50, whose own miss would drop 51, and so on until nothing was
    // found warm. The texts a search can still use have to outlast the files it reads anew.
    EXPECT_EQ(second.matches.size(), QHExternalSearchTextCache::maxEntries);
    // The second search read 50 files as "after_" and kept those texts, which pushed out 50 of the
    // 600 old ones. That leaves 550 texts that still say "before".
    EXPECT_EQ(s.search(QStringLiteral("before")).matches.size(), QHExternalSearchTextCache::maxEntries - 50)
        << "each search reads the files the cache lost, and keeps the texts it used";
}
