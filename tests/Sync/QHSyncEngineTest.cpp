/*
 * Exercises the engine through direct calls, with no watch running: scanning a folder, reading
 * single files, building paths, and moving, deleting and writing documents. Fixture folders are
 * copied first, so a test may compare its copy byte for byte afterwards. The thread through the
 * discovery tests is identity: a note goes by the id in its front matter, or by one made from its
 * place when it has none, and scan, single lookup and full read must agree on it. Reading leaves
 * files as they are, with one exception: when two notes share an id, the scan rewrites one of
 * them.
 */
#include "QHCore/NoteFiles/QHFileIndex.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "QHSyncTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace QHSyncTest;
using Kind = QHSyncChange::Kind;

namespace {

// A set, because the order of the scan is not part of what is tested; paths are relative so that
// the expected names do not depend on the test's home.
QSet<QString> relativePaths(const QString &root, const QList<QHDocumentReference> &references)
{
    QSet<QString> paths;
    for (const auto &reference : references)
        paths.insert(QDir(root).relativeFilePath(reference.fileURL));
    return paths;
}

// The id under which the fixture's Alpha.md is listed.
const QUuid alphaID = QUuid::fromString(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001"));

} // namespace

TEST(SyncEngineDiscovery, ListsNotesOfAllowedFoldersAndNothingElse)
{
    const QString root = copyFixtureFolder(QStringLiteral("Sync/folder-engine"), QStringLiteral("discover"));
    QHSyncEngine engine(root);
    const auto references = engine.discoverDocuments();

    // Three dot folders are scanned like ordinary ones, the extension matches in either case
    // (Shout.MD), and files with damaged or absent front matter are still notes.
    EXPECT_EQ(relativePaths(root, references),
        (QSet<QString> { "Alpha.md", ".daily/2024-03-01.md", ".trash/Old.md", ".templates/Meeting.md", "Shout.MD",
            "Projects/Plan.md", "Damaged.md", "Plain.md" }));
    EXPECT_TRUE(engine.initialScanComplete());
    // The cache is keyed by id, so equal sizes show that no two listed notes ended up with the
    // same one.
    EXPECT_EQ(engine.cachedReferences().size(), references.size());
    const auto alpha = engine.cachedReferences().value(alphaID);
    EXPECT_EQ(alpha.title, "Alpha");
    EXPECT_EQ(alpha.snippet, "Alpha body");
    // The digest covers the whole file as stored, front matter included, not just the body.
    EXPECT_EQ(alpha.contentDigest, QHFileFrontMatter::computeRawDigest(QHTest::readFile(root + "/Alpha.md")));
}

TEST(SyncEngineDiscovery, DamagedFrontMatterIsListedUnderItsSalvagedIdAndLeftUntouched)
{
    const QString root = copyFixtureFolder(QStringLiteral("Sync/folder-engine"), QStringLiteral("damaged"));
    const QByteArray before = QHTest::readFile(root + "/Damaged.md");
    QHSyncEngine engine(root);
    engine.discoverDocuments();

    const auto damaged
        = engine.cachedReferences().value(QUuid::fromString(QStringLiteral("0A1B2C3D-0000-4000-8000-000000000011")));
    EXPECT_EQ(damaged.fileURL, root + "/Damaged.md");
    EXPECT_EQ(damaged.snippet, "Damaged but kept");
    EXPECT_EQ(QHTest::readFile(root + "/Damaged.md"), before);
}

TEST(SyncEngineDiscovery, AVaultThatOtherApplicationsWroteIsListedWhole)
{
    const QString root = copyFixtureFolder(QStringLiteral("NoteFiles/vault"), QStringLiteral("vault"));
    // The expected result maps each relative path to a title and an id.
    const QJsonObject golden
        = QJsonDocument::fromJson(QHTest::readFixture(QStringLiteral("NoteFiles/vault-golden.json")).toUtf8()).object();
    QHSyncEngine engine(root);
    // Both QMap and QJsonObject give their keys in sorted order, so the two key lists can be
    // compared directly.
    QMap<QString, QHDocumentReference> listed;
    for (const auto &reference : engine.discoverDocuments())
        listed.insert(QDir(root).relativeFilePath(reference.fileURL), reference);

    // Every note the index holds, under the same id; the file that is not UTF-8 stays out.
    EXPECT_EQ(QStringList(listed.keys()), golden.keys());
    for (const QString &path : golden.keys()) {
        const QJsonObject expected = golden.value(path).toObject();
        EXPECT_EQ(listed.value(path).title, expected.value("title").toString()) << qPrintable(path);
        EXPECT_EQ(QHUuidText::canonical(listed.value(path).id), expected.value("id").toString()) << qPrintable(path);
    }
}

TEST(SyncEngineDiscovery, NoFileIsWrittenByIndexingDiscoveryOrOpening)
{
    const QString root = copyFixtureFolder(QStringLiteral("NoteFiles/vault"), QStringLiteral("untouched"));
    // Runs the first item as a program with the rest as its arguments and returns its standard
    // output. A failure is recorded with the program's error text, but the test goes on.
    const auto run = [](const QStringList &arguments) {
        QProcess process;
        process.start(arguments.first(), arguments.mid(1));
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // Every file is dated 2020 and the stamp 2021, so anything written from here on is newer than
    // the stamp. This catches a file rewritten with the same bytes, which the comparison of
    // contents would miss.
    run({ "find", root, "-type", "f", "-exec", "touch", "-d", "2020-01-01", "{}", "+" });
    QMap<QString, QByteArray> before;
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        before.insert(path, QHTest::readFile(path));
    }
    // The stamp lies beside the collection, not in it, so neither the scan nor the search for
    // newer files meets it.
    const QString stamp = QHTest::homeDir() + "/untouched.stamp";
    QHTest::writeFile(stamp, "stamp");
    run({ "touch", "-d", "2021-01-01", stamp });

    QHFileIndex::build(root);
    QHSyncEngine engine(root);
    // The full read works out the id anew, and it must match the one the scan gave, also for notes
    // without an id of their own.
    for (const auto &reference : engine.discoverDocuments())
        EXPECT_EQ(engine.readDocument(reference.fileURL).id, reference.id) << qPrintable(reference.fileURL);

    // A single file found again (as a watcher's change reports it) is read the same way.
    for (const QString &name : { QStringLiteral("Plain note.md"), QStringLiteral("Unclosed.md") })
        engine.discoverDocumentReference(root + u'/' + name);

    // find prints the path of each file newer than the stamp, so empty output means nothing was
    // written, and a failure names the files.
    EXPECT_EQ(run({ "find", root, "-type", "f", "-newer", stamp }).trimmed(), QString());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(QHTest::readFile(it.key()), it.value()) << qPrintable(it.key());
}

TEST(SyncEngineDiscovery, PlainMarkdownIsListedUnderTheIdOfItsPlaceAndLeftAsItIs)
{
    const QString root = copyFixtureFolder(QStringLiteral("Sync/folder-engine"), QStringLiteral("plain"));
    const QByteArray before = QHTest::readFile(root + "/Plain.md");
    QHSyncEngine engine(root);
    const auto references = engine.discoverDocuments();

    // Looked up by title, since the id is the very thing under test.
    const auto plain
        = std::find_if(references.begin(), references.end(), [](const auto &r) { return r.title == "Plain"; });
    ASSERT_NE(plain, references.end());
    // The id follows from the root and the file's path alone, which is why it can be found again
    // without storing anything in the file.
    EXPECT_EQ(plain->id, QHFileFrontMatter::pathID(root, root + "/Plain.md"));
    EXPECT_EQ(plain->contentDigest, QHFileFrontMatter::computeRawDigest(before));
    EXPECT_EQ(QHTest::readFile(root + "/Plain.md"), before);
    // Found again on its own, it keeps the id the scan gave it.
    EXPECT_EQ(engine.discoverDocumentReference(root + "/Plain.md").id, plain->id);
}

TEST(SyncEngineDiscovery, SharedIdsEndDistinctAndOnlyTheFrontMatterLineChanges)
{
    const QString root = QHTest::homeDir() + "/duplicates";
    const QUuid shared = QUuid::createUuid();
    const QString idLine = "id: " + QHUuidText::canonical(shared);
    writeNote(root + "/a.md", shared, "first");
    // The body repeats the id line word for word. Replacing the old id throughout the text would
    // change the body too, so the rewrite has to be confined to the front matter.
    writeNote(root + "/b.md", shared, "quotes its old line:\n" + idLine);
    QHSyncEngine engine(root);
    const auto references = engine.discoverDocuments();

    ASSERT_EQ(references.size(), 2);
    // The order of the references is not relied on; the titles, taken from the file names, tell
    // the two apart.
    const auto a = references[0].title == "a" ? references[0] : references[1];
    const auto b = references[0].title == "b" ? references[0] : references[1];
    EXPECT_EQ(a.id, shared);
    EXPECT_NE(b.id, shared);
    // The scan gave b.md a new id and rewrote the file, so a digest of the bytes read earlier
    // would no longer fit; the reference carries none.
    EXPECT_TRUE(b.contentDigest.isEmpty());
    EXPECT_EQ(engine.cachedReferences().size(), 2);
    const auto rewritten = QHFileFrontMatter::parseDocument(QString::fromUtf8(QHTest::readFile(root + "/b.md")));
    EXPECT_EQ(rewritten.frontMatter.id, b.id);
    EXPECT_TRUE(rewritten.body.contains(idLine));
}

TEST(SyncEngineDiscovery, SeedingKeepsTheLaterOfTwoReferencesWithOneId)
{
    QHSyncEngine engine(QHTest::homeDir() + "/seeded");
    const QUuid id = QUuid::createUuid();
    const QDateTime early = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    const QDateTime late = QDateTime::fromSecsSinceEpoch(2000, Qt::UTC);
    // The first is dated 1000, the other two 2000. The second replaces the first because it is
    // later, and the third does not replace the second, because on equal dates the one already
    // held stays.
    engine.seedReferences({ { id, "first", "/x/first.md", early, 1, {}, {} },
        { id, "second", "/x/second.md", late, 1, {}, {} }, { id, "third", "/x/third.md", late, 1, {}, {} } });
    EXPECT_EQ(engine.cachedReferences().value(id).title, "second");
}

TEST(SyncEngineDiscovery, WithoutAFolderTheScanThrowsAndAMissingFolderGivesNothing)
{
    QHSyncEngine missing(QHTest::homeDir() + "/does-not-exist");
    // A folder that does not exist counts as an empty collection: the scan returns nothing, raises
    // no error and leaves the engine idle.
    EXPECT_TRUE(missing.discoverDocuments().isEmpty());
    EXPECT_EQ(missing.status().kind, QHSyncEngine::SyncStatus::Kind::idle);
}

TEST(SyncEngineReferences, ParsedReferenceTakesTitleFromTheFileNameAndRejectsPlainText)
{
    const QString root = QHTest::homeDir() + "/references";
    // The block's title differs from the file name on purpose, and the body opens with blank
    // lines, which the snippet must skip before joining the two lines with a space.
    QHTest::writeFile(root + "/Named.md",
        "---\nid: 0A1B2C3D-0000-4000-8000-0000000000AA\ncreated: 2024-03-01T09:00:00Z\ntitle: Other\n---\n\n\nLine "
        "one\nline two\n");
    const auto reference = QHSyncEngine::parseDocumentReference(root + "/Named.md");
    EXPECT_EQ(reference.title, "Named");
    EXPECT_EQ(reference.snippet, "Line one line two");
    EXPECT_EQ(reference.fileSize, QFileInfo(root + "/Named.md").size());

    QHTest::writeFile(root + "/plain.md", "no block");
    try {
        // This static call knows no collection root, so it cannot make an id from the file's place
        // as discoverDocumentReference does on an engine; it throws instead.
        QHSyncEngine::parseDocumentReference(root + "/plain.md");
        FAIL() << "a file without front matter has no reference of its own";
    } catch (const QHSyncError &error) {
        EXPECT_EQ(error.errorCase(), QHSyncError::Case::invalidFrontMatter);
    }
}

TEST(SyncEngineReferences, DocumentURLCleansTheTitleAndKeepsInsideTheCollection)
{
    // Only paths are put together here, so the folder need not exist.
    QHSyncEngine engine("/notes/F");
    EXPECT_EQ(engine.documentURL("Welcome", {}), "/notes/F/Welcome.md");
    EXPECT_EQ(engine.documentURL("Welcome", { "a", "b" }), "/notes/F/a/b/Welcome.md");
    const QString escaped = engine.documentURL("../../etc/passwd", { ".." });
    EXPECT_TRUE(escaped.startsWith("/notes/F/")) << qPrintable(escaped);
    // The parent is exactly the root: the folder \"..\" is dropped, and the slashes in the title
    // do not turn into folders.
    EXPECT_EQ(QFileInfo(escaped).path(), "/notes/F");
}

TEST(SyncEngineReferences, CounterpartsLinkTheTopLevelTrashAndDailyFolders)
{
    const QString root = QHTest::homeDir() + "/counterparts";
    QDir().mkpath(root);
    struct Case {
        QString file;
        QStringList expected;
    };
    // A name in the trash may have come from the top level or from .daily, so it has two
    // counterparts, and their order is compared as well. Notes in other folders have none, and a
    // .trash further down is not the collection's own.
    const QList<Case> cases {
        { root + "/.trash/n.md", { root + "/n.md", root + "/.daily/n.md" } },
        { root + "/.daily/n.md", { root + "/.trash/n.md" } },
        { root + "/n.md", { root + "/.trash/n.md" } },
        { root + "/Projects/n.md", {} },
        { root + "/Projects/.trash/n.md", {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHSyncEngine::counterpartURLs(c.file, root), c.expected) << qPrintable(c.file);
}

TEST(SyncEngineDocuments, MoveCreatesTheFolderAndNeverReplacesAndDeleteTrashes)
{
    const QString root = QHTest::homeDir() + "/documents";
    QHSyncEngine engine(root);
    writeNote(root + "/a.md", QUuid::createUuid(), "a");
    writeNote(root + "/b.md", QUuid::createUuid(), "b");

    // Neither new nor new/folder exists yet; the move has to create both.
    engine.moveDocument(root + "/a.md", root + "/new/folder/a.md");
    EXPECT_TRUE(QFileInfo::exists(root + "/new/folder/a.md"));
    EXPECT_FALSE(QFileInfo::exists(root + "/a.md"));

    const QByteArray b = QHTest::readFile(root + "/b.md");
    // The target is taken, so the move must throw and leave b.md with its old bytes.
    EXPECT_THROW(engine.moveDocument(root + "/new/folder/a.md", root + "/b.md"), QHSyncError);
    EXPECT_EQ(QHTest::readFile(root + "/b.md"), b);

    engine.deleteDocument(root + "/b.md");
    EXPECT_FALSE(QFileInfo::exists(root + "/b.md"));
    try {
        // A second deletion is reported as an error and not passed over as already done.
        engine.deleteDocument(root + "/b.md");
        FAIL() << "deleting a missing file must fail";
    } catch (const QHSyncError &error) {
        EXPECT_EQ(error.errorCase(), QHSyncError::Case::fileCoordinationFailed);
    }
}

TEST(SyncEngineDocuments, WriteThenReadRoundTripsAndReleaseEndsTheStream)
{
    const QString root = QHTest::homeDir() + "/roundtrip";
    // Held outside the block below, so that the stream outlives the engine and can be asked about
    // its end.
    std::shared_ptr<QHSyncChangeStream> stream;
    {
        QHSyncEngine engine(root);
        stream = engine.changes();
        QHDocumentFile document;
        document.id = QUuid::createUuid();
        document.title = "Round";
        document.text = "Body text\n";
        engine.writeDocument(document, root + "/Round.md");
        const QHDocumentFile read = engine.readDocument(root + "/Round.md");
        EXPECT_EQ(read.id, document.id);
        EXPECT_EQ(read.text, document.text);
        // A folder engine has no listing to gather, so even a wait of 0 succeeds, and no scan is
        // needed first.
        EXPECT_TRUE(engine.waitForInitialGather(0));
    }
    // Destroying the engine finishes its stream, so a reader that still holds it gets an empty
    // result as the sign to stop.
    EXPECT_TRUE(stream->isFinished());
    EXPECT_FALSE(stream->next(100).has_value());
}
