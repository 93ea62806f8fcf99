/*
 * Checks the JSON records of registered folders, the store that keeps them, and the file listing
 * beneath a folder. The store tests work on a private JSON file in a temporary folder, register
 * folders of a fixture tree, and in several cases open a second store on the same file to see what
 * really reached the disk. The listing tests call the static listing directly or ask a store for
 * one level. Expected absolute paths in the fixture are built on its canonical root, because the
 * temporary folder may itself be reached through a link.
 */
#include "QHPlatform/QHFolderBookmark.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "tests/support/QHExternalFixture.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a missing file
// shows up as a failed comparison with the expected bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A store of its own over a file in a temporary folder.
struct StoreFile {
    // Deletes the folder and its contents on destruction. The tests declare the StoreFile before
    // the store, so the store goes first.
    QTemporaryDir dir;
    // Only names the file. Nothing exists there until a test writes it or a store saves.
    QString path() const { return dir.path() + QStringLiteral("/externalFolders.json"); }
};

// Keeps the order of the nodes, so a comparison also checks how a level is sorted.
QStringList names(const QList<QHExternalNode> &nodes)
{
    QStringList result;
    for (const QHExternalNode &node : nodes)
        result.append(node.name);
    return result;
}

// Sorts the paths so that a comparison does not depend on the listing order. The sort goes by
// character code, so capitals come first: README.MD stands before sub/inner/file.md.
QStringList relativePaths(const QList<QHExternalFileEntry> &entries)
{
    QStringList result;
    for (const QHExternalFileEntry &entry : entries)
        result.append(entry.relativePath);
    result.sort();
    return result;
}

} // namespace

TEST(QHExternalFolderFile, GoldenFileReadsAndWritesBackUnchanged)
{
    const QByteArray golden = readAll(QHTest::fixturePath(QStringLiteral("ExternalFolders/externalFolders.json")));
    const auto folders = QHExternalFolder::decodeList(golden);
    ASSERT_TRUE(folders.has_value());
    ASSERT_EQ(folders->size(), 2);
    EXPECT_EQ(folders->at(0).id, QUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ(folders->at(0).bookmarkData, QByteArray("/home/someone/Notes/Plain text?"));
    // The milliseconds are compared too, so a reader that dropped the fraction of the second would
    // fail here.
    EXPECT_EQ(folders->at(0).dateAdded, QDateTime(QDate(2025, 12, 17), QTime(8, 52, 1, 125), Qt::UTC));
    EXPECT_EQ(folders->at(1).displayName, QStringLiteral("Outlines \"summer\" été"));
    EXPECT_EQ(folders->at(1).dateAdded, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 47, 500), Qt::UTC));
    // Equality is by bytes, so key order, spacing, escapes and number format have to come back as
    // they were.
    EXPECT_EQ(QHExternalFolder::encodeList(*folders), golden);

    // The store rewrites the same bytes.
    StoreFile file;
    QHTest::writeFile(file.path(), golden);
    QHExternalFoldersStore store(file.path());
    EXPECT_EQ(store.folders(), *folders);
    store.save();
    EXPECT_EQ(readAll(file.path()), golden);
}

TEST(QHExternalFolderFile, ReadingIsStrictPerObjectAndLenientOnExtraKeys)
{
    // The id is in lower case and colour is an extra key. Both are accepted, and the id equals its
    // upper-case form because QUuid compares the value, not the spelling.
    const QByteArray good = R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","bookmarkData":"L3g=","displayName":"x",
        "dateAdded":1,"colour":"red"}])";
    const auto read = QHExternalFolder::decodeList(good);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->at(0).id, QUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));

    // In turn: text that is not JSON, an object where an array is expected, a record without
    // dateAdded, an id that is no UUID, a date given as a string instead of a number, and bookmark
    // text that is not Base64. Each must refuse the list as a whole instead of giving a partly
    // filled record.
    const QList<QByteArray> bad {
        "not json",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
        R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","bookmarkData":"L3g=","displayName":"x"}])",
        R"([{"id":"nope","bookmarkData":"L3g=","displayName":"x","dateAdded":1}])",
        R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","bookmarkData":"L3g=","displayName":"x","dateAdded":"1"}])",
        R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","bookmarkData":"***","displayName":"x","dateAdded":1}])",
    };
    for (const QByteArray &bytes : bad)
        EXPECT_FALSE(QHExternalFolder::decodeList(bytes).has_value()) << bytes.constData();
}

TEST(QHExternalFoldersStore, DamagedFileGivesNoFoldersAndStaysUntilTheNextSave)
{
    StoreFile file;
    const QByteArray damaged = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","bookmarkData":"L3g=")";
    QHTest::writeFile(file.path(), damaged);
    QHExternalFixture fixture;
    {
        // The inner scope ends this store before the next one opens, so what is reloaded can only
        // come from the file.
        QHExternalFoldersStore store(file.path());
        EXPECT_TRUE(store.folders().isEmpty());
        EXPECT_FALSE(store.folder(QUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"))).has_value());
        // Opening the store and looking up an id must not write, so the damaged bytes are still in
        // place.
        EXPECT_EQ(readAll(file.path()), damaged);
        // Adding saves by itself: the new list replaces the damaged text, and the reload below
        // finds this one record.
        ASSERT_TRUE(store.addFolder(fixture.root()).has_value());
    }
    QHExternalFoldersStore reloaded(file.path());
    ASSERT_EQ(reloaded.folders().size(), 1);
    EXPECT_EQ(reloaded.folders().at(0).displayName, QStringLiteral("External"));
}

TEST(QHExternalFoldersStore, AddingTheSameFolderTwiceKeepsTheFirstRecord)
{
    StoreFile file;
    QHExternalFixture fixture;
    QHExternalFoldersStore store(file.path());
    // The name is trimmed at both ends, the newline included, while the space inside it stays.
    const auto first = store.addFolder(fixture.root(), QStringLiteral("  My notes \n"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->displayName, QStringLiteral("My notes"));
    // The path steps into notes and back out, so it names the root by another spelling. The match
    // has to be made on the resolved path, and the second name is dropped.
    const auto second = store.addFolder(fixture.root() + QStringLiteral("/notes/../"), QStringLiteral("Other"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(store.folders().size(), 1);

    // A name of blanks counts as no name, so the record takes the name of the folder itself.
    const auto blank = store.addFolder(fixture.path(QStringLiteral("Zeta")), QStringLiteral("   "));
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(blank->displayName, QStringLiteral("Zeta"));
    EXPECT_FALSE(store.addFolder(fixture.path(QStringLiteral("missing"))).has_value());
    EXPECT_EQ(QHExternalFoldersStore(file.path()).folders(), store.folders());
}

TEST(QHExternalFoldersStore, RenameSavesOnlyAChangeAndRemoveAlwaysSaves)
{
    StoreFile file;
    QHExternalFixture fixture;
    QHExternalFoldersStore store(file.path());
    const QHExternalFolder folder = *store.addFolder(fixture.root());

    // With the file deleted, a later save shows as the file coming back. That tells a skipped save
    // from one that wrote the same content.
    QFile::remove(file.path());
    // Two renames that change nothing: a name that is empty after trimming, and an id the store
    // does not hold.
    store.renameFolder(folder.id, QStringLiteral(" \t "));
    store.renameFolder(QUuid::createUuid(), QStringLiteral("Nobody"));
    EXPECT_FALSE(QFile::exists(file.path())) << "nothing to save";
    store.renameFolder(folder.id, QStringLiteral(" Renamed "));
    EXPECT_EQ(QHExternalFoldersStore(file.path()).folders().at(0).displayName, QStringLiteral("Renamed"));

    // The rename above wrote the file again, so it has to go once more before the removal is
    // tested.
    QFile::remove(file.path());
    store.removeFolder(QUuid::createUuid());
    EXPECT_TRUE(QFile::exists(file.path())) << "removing an unknown id still saves";
    EXPECT_EQ(store.folders().size(), 1);
    store.removeFolder(folder.id);
    EXPECT_TRUE(store.folders().isEmpty());
    EXPECT_TRUE(QHExternalFoldersStore(file.path()).folders().isEmpty());
}

TEST(QHExternalFoldersStore, StaleBookmarkIsMadeAgainAndSaved)
{
    StoreFile file;
    QHExternalFixture fixture;
    // The bookmark names the folder through a link: it resolves, but to another path.
    const QString link = fixture.root() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(fixture.root(), link));
    // The bookmark is written here as the plain UTF-8 path of the link. It has to be in the file
    // before the store opens.
    QHExternalFolder folder { QUuid::createUuid(), link.toUtf8(), QStringLiteral("Linked"),
        QDateTime::currentDateTimeUtc() };
    QHTest::writeFile(file.path(), QHExternalFolder::encodeList({ folder }));
    QHExternalFoldersStore store(file.path());
    // The folder passed in is the test's own copy, so the new bookmark has to reach the store's
    // record, which the last check reads back from the file.
    const auto resolved = store.resolvedURL(folder);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(*resolved, QDir(fixture.root()).canonicalPath());
    EXPECT_EQ(QHExternalFoldersStore(file.path()).folders().at(0).bookmarkData,
        QDir(fixture.root()).canonicalPath().toUtf8());
}

TEST(QHExternalFoldersStore, FileURLRefusesWhatLiesOutsideOrCannotBeOpened)
{
    StoreFile file;
    QHExternalFixture fixture;
    // One byte over the limit and exactly at the limit: the first is refused below and the second
    // accepted, so maxFileSize itself is still allowed.
    fixture.makeFile(QStringLiteral("big.md"), QHExternalFoldersStore::maxFileSize + 1);
    fixture.makeFile(QStringLiteral("limit.md"), QHExternalFoldersStore::maxFileSize);
    QHTest::writeFile(fixture.path(QStringLiteral("CAPS.MD")), "x");
    QHTest::writeFile(fixture.path(QStringLiteral("a.markdown")), "x");
    QHTest::writeFile(fixture.path(QStringLiteral("a.rtf")), "x");
    // A .biked item can be a folder with files in it. This one holds only info.json and is refused
    // below.
    QHTest::writeFile(fixture.path(QStringLiteral("empty.biked/info.json")), "{}");
    // The target of the link is relative, so it is resolved from the folder that holds alias.md.
    ASSERT_TRUE(QFile::link(QStringLiteral("notes/inner.md"), fixture.path(QStringLiteral("alias.md"))));
    QHExternalFoldersStore store(file.path());
    const QHExternalFolder folder = *store.addFolder(fixture.root());
    const QString root = QDir(fixture.root()).canonicalPath();

    // An empty expected value means that fileURL must refuse the path.
    struct Case {
        const char *relativePath;
        std::optional<QString> expected;
    };
    // The extension is matched without regard to case, yet CAPS.MD keeps its spelling in the
    // result. A path with dots is judged by where it ends: notes/../../ExternalOutside/outside.md
    // goes from notes up to the root, then out of it into a sibling folder. A plain folder such as
    // notes is no file to open.
    const QList<Case> cases {
        { "A.md", root + "/A.md" },
        { "notes/inner.md", root + "/notes/inner.md" },
        { "Zeta/z.txt", root + "/Zeta/z.txt" },
        { "CAPS.MD", root + "/CAPS.MD" },
        { "a.markdown", root + "/a.markdown" },
        { "limit.md", root + "/limit.md" },
        { "x.biked", root + "/x.biked" },
        { "alias.md", root + "/alias.md" }, // a link to a place inside: the link's own path
        { "big.md", std::nullopt },
        { "a.rtf", std::nullopt },
        { "image.png", std::nullopt },
        { "empty.biked", std::nullopt },
        { "outside.md", std::nullopt },
        { "../ExternalOutside/outside.md", std::nullopt },
        { "notes/../../ExternalOutside/outside.md", std::nullopt },
        { "missing.md", std::nullopt },
        { "notes", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(store.fileURL(folder, QString::fromUtf8(c.relativePath)), c.expected) << c.relativePath;
}

TEST(QHExternalFoldersStore, FolderAndRelativePathTakesTheFirstFolderByExactPrefix)
{
    StoreFile file;
    QHExternalFixture fixture;
    QHExternalFoldersStore store(file.path());
    // The outer folder is registered first and the inner one lies within it, so both contain
    // inner.md. The order of registration decides, not the longer match.
    const QHExternalFolder outer = *store.addFolder(fixture.root());
    const QHExternalFolder inner = *store.addFolder(fixture.path(QStringLiteral("notes")));
    const QString root = QDir(fixture.root()).canonicalPath();

    const auto found = store.folderAndRelativePath(root + QStringLiteral("/notes/inner.md"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->folder.id, outer.id);
    EXPECT_EQ(found->relativePath, QStringLiteral("notes/inner.md"));
    // This path starts with the same characters as the root, but the next one is 2 and not a
    // slash, so it belongs to a sibling folder.
    EXPECT_FALSE(store.folderAndRelativePath(root + QStringLiteral("2/x.md")).has_value());
    // The root itself is not a file in the folder and has no relative path to give.
    EXPECT_FALSE(store.folderAndRelativePath(root).has_value());

    // With the outer folder gone the same file falls to the inner one, and its relative path
    // shrinks from notes/inner.md to inner.md.
    store.removeFolder(outer.id);
    const auto innerFound = store.folderAndRelativePath(root + QStringLiteral("/notes/inner.md"));
    ASSERT_TRUE(innerFound.has_value());
    EXPECT_EQ(innerFound->folder.id, inner.id);
    EXPECT_EQ(innerFound->relativePath, QStringLiteral("inner.md"));
}

TEST(QHExternalFoldersStore, IsInsideComparesWholeComponents)
{
    // A folder counts as inside itself, and a slash at the end makes no difference.
    EXPECT_TRUE(QHExternalFoldersStore::isInside(QStringLiteral("/a/Notes"), QStringLiteral("/a/Notes/")));
    EXPECT_TRUE(QHExternalFoldersStore::isInside(QStringLiteral("/a/Notes/x.md"), QStringLiteral("/a/Notes")));
    EXPECT_FALSE(QHExternalFoldersStore::isInside(QStringLiteral("/a/Notes2/x.md"), QStringLiteral("/a/Notes")));
    // The root already ends in a slash. Adding another before comparing would look for two slashes
    // and find nothing inside it.
    EXPECT_TRUE(QHExternalFoldersStore::isInside(QStringLiteral("/anything"), QStringLiteral("/")));
}

TEST(QHExternalFoldersStore, FeatureSwitchesAreOnUntilWrittenOff)
{
    // The defaults are shared by the whole process, so both keys are cleared first to keep earlier
    // values from deciding the result.
    QHUserDefaults &defaults = QHUserDefaults::standard();
    defaults.removeObject(QHExternalFoldersStore::featureEnabledKey());
    defaults.removeObject(QHExternalFoldersStore::experimentalFeaturesKey());
    EXPECT_TRUE(QHExternalFoldersStore::isFeatureEnabled());
    EXPECT_TRUE(QHExternalFoldersStore::experimentalFeaturesEnabled());
    defaults.setBool(QHExternalFoldersStore::featureEnabledKey(), false);
    EXPECT_FALSE(QHExternalFoldersStore::isFeatureEnabled());
    EXPECT_TRUE(QHExternalFoldersStore::experimentalFeaturesEnabled());
    // Puts the key back to unset, or later tests in this process would find the feature switched
    // off.
    defaults.removeObject(QHExternalFoldersStore::featureEnabledKey());
}

TEST(QHExternalFolderListing, OneLevelListsFoldersThenOpenableFilesByName)
{
    StoreFile file;
    QHExternalFixture fixture;
    // The listing does not apply the size limit: big.md appears in the level below, although
    // fileURL refuses a file of this size.
    fixture.makeFile(QStringLiteral("big.md"), QHExternalFoldersStore::maxFileSize + 1);
    // Tool.app holds a file that could be opened, yet the folder must not appear in the level.
    QHTest::writeFile(fixture.path(QStringLiteral("Tool.app/Contents/x.md")), "x");
    QHExternalFoldersStore store(file.path());
    const QHExternalFolder folder = *store.addFolder(fixture.root());

    const QList<QHExternalNode> level = store.children(folder, QString());
    // Folders come before files, and within each group case is ignored: notes before Zeta, A.md
    // before b.md. The .biked item is listed among the files.
    EXPECT_EQ(names(level), QStringList({ "notes", "Zeta", "A.md", "b.md", "big.md", "x.biked" }));
    EXPECT_EQ(level.at(0), (QHExternalNode { QHExternalNode::Kind::directory, "notes", "notes", "" }));
    EXPECT_EQ(level.at(5), (QHExternalNode { QHExternalNode::Kind::file, "x.biked", "x.biked", "biked" }));
    // The path of a node stays relative to the registered folder, not to the level that was asked
    // for.
    EXPECT_EQ(store.children(folder, QStringLiteral("notes")),
        QList<QHExternalNode>({ { QHExternalNode::Kind::file, "notes/inner.md", "inner.md", "md" } }));
    EXPECT_TRUE(store.children(folder, QStringLiteral("../ExternalOutside")).isEmpty());
    EXPECT_TRUE(store.children(folder, QStringLiteral("missing")).isEmpty());
}

TEST(QHExternalFolderListing, NamesAndPlaceholders)
{
    QTemporaryDir dir;
    // Untitled.bike and Untitled 3.bike are placeholders and are left out. Other words after
    // Untitled, or another extension, keep a file in the list. Hidden folders are skipped, and
    // x.biked is one entry whose contents are not listed on their own.
    for (const char *name : { "Untitled.bike", "Untitled 3.bike", "Untitled notes.bike", "Untitled 3.md", "README.MD",
             "sub/inner/file.md", ".hidden/secret.md", "x.biked/text.bike", "x.biked/deep.md" })
        QHTest::writeFile(dir.path() + u'/' + QString::fromLatin1(name), "x");
    const QUuid id = QUuid::createUuid();

    // The last argument asks for subfolders as well. It is false here, so sub/inner/file.md is
    // absent until the recursive call below.
    const QList<QHExternalFileEntry> level = QHExternalFoldersStore::listFiles(dir.path(), id, QString(), false);
    EXPECT_EQ(relativePaths(level), QStringList({ "README.MD", "Untitled 3.md", "Untitled notes.bike", "x.biked" }));
    for (const QHExternalFileEntry &entry : level) {
        EXPECT_EQ(entry.folderID, id);
        if (entry.name == u"README.MD") {
            // The extension is given in lower case while the name keeps its capitals.
            EXPECT_EQ(entry.ext, QStringLiteral("md"));
        }
        EXPECT_GT(entry.modified, QHExternalFoldersStore::distantPast());
    }
    EXPECT_EQ(relativePaths(QHExternalFoldersStore::listFiles(dir.path(), id, QString(), true)),
        QStringList({ "README.MD", "Untitled 3.md", "Untitled notes.bike", "sub/inner/file.md", "x.biked" }));
    // Starting in sub limits what is listed, but the paths still begin at the top folder.
    EXPECT_EQ(relativePaths(QHExternalFoldersStore::listFiles(dir.path(), id, QStringLiteral("sub"), true)),
        QStringList({ "sub/inner/file.md" }));
    EXPECT_TRUE(QHExternalFoldersStore::listFiles(dir.path(), id, QStringLiteral(".."), true).isEmpty());
}

TEST(QHExternalFolderListing, LinksOutAreNotListedAndALinkedFolderListsTheSame)
{
    StoreFile file;
    QHExternalFixture fixture;
    const QString link = fixture.root() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(fixture.root(), link));
    const QUuid id = QUuid::createUuid();

    const auto direct = QHExternalFoldersStore::listFiles(fixture.root(), id, QString(), true);
    EXPECT_EQ(relativePaths(direct), QStringList({ "A.md", "Zeta/z.txt", "b.md", "notes/inner.md", "x.biked" }));
    // Compares whole entries in their listed order, which is why both calls are given the same id.
    EXPECT_EQ(QHExternalFoldersStore::listFiles(link, id, QString(), true), direct);
    EXPECT_EQ(relativePaths(QHExternalFoldersStore::listFiles(link, id, QStringLiteral("notes"), false)),
        QStringList({ "notes/inner.md" }));

    // A folder registered through the link lists as the folder itself does.
    QHExternalFoldersStore store(file.path());
    const QHExternalFolder viaLink = *store.addFolder(link);
    EXPECT_EQ(names(store.children(viaLink, QString())), QStringList({ "notes", "Zeta", "A.md", "b.md", "x.biked" }));
}

TEST(QHExternalFolderListing, ListingStopsAtFiftyThousandFiles)
{
    QTemporaryDir dir;
    // Six folders of 10,000 files make 60,000, more than the cap. Spreading them out also shows
    // that the count runs on across folders instead of starting again in each.
    for (int d = 0; d < 6; ++d) {
        const QString folder = dir.path() + QStringLiteral("/d%1").arg(d);
        QDir().mkpath(folder);
        for (int i = 0; i < 10'000; ++i) {
            // Opening for writing creates an empty file, and the QFile closes it at the end of
            // each pass, so open handles do not pile up.
            QFile file(folder + QStringLiteral("/n%1.md").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    const auto entries = QHExternalFoldersStore::listFiles(dir.path(), QUuid::createUuid(), QString(), true);
    EXPECT_EQ(entries.size(), QHExternalFoldersStore::maxListedFiles);
}
