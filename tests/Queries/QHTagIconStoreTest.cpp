// The tag icon file of a collection folder standing in for the active one.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TagIconStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is switched before the cache is dropped, so the next read goes to this test's
        // folder. The store is shared by the whole process and could otherwise answer with an
        // earlier test's icons.
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        store.invalidateCache();
    }
    void TearDown() override
    {
        // TearDown runs before root is destroyed, so the shared store lets go of the temporary
        // folder while it still exists.
        store.invalidateCache();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }

    QJsonObject fileObject() const
    {
        return QJsonDocument::fromJson(QHTest::readFile(QHTagIconStore::fileURL())).object();
    }

    QTemporaryDir root;
    QHTagIconStore &store = QHTagIconStore::shared();
};

} // namespace

TEST_F(TagIconStore, ChangesAreSavedAndAnnouncedOnlyWhenSomethingChanged)
{
    QHTest::PostedNames posted;
    store.set(QStringLiteral("work/plans"), QStringLiteral("star"), std::nullopt);
    // Repeating the same icon and removing an unknown tag change nothing, so just the first set is
    // counted.
    store.set(QStringLiteral("work/plans"), QStringLiteral("star"), std::nullopt);
    store.remove(QStringLiteral("nothing"));
    EXPECT_EQ(posted.count(qhTagIconsChanged), 1);
    // Only the name given is written; the solidus is escaped as the file's other writers do.
    EXPECT_EQ(fileObject(), QJsonObject({ { "work/plans", QJsonObject { { "symbolName", "star" } } } }));
    EXPECT_TRUE(QHTest::readFile(QHTagIconStore::fileURL()).contains("work\\/plans"));

    // Without its cache the store has to read the file again, which shows that the entry was saved
    // and not merely remembered.
    store.invalidateCache();
    const std::optional<QHTagIconEntry> entry = store.entry(QStringLiteral("work/plans"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->symbolName, QStringLiteral("star"));
    EXPECT_FALSE(entry->tintColorName);
    EXPECT_FALSE(store.entry(QStringLiteral("Work/plans")));
}

TEST_F(TagIconStore, RenamesMoveATagAndEverythingBelowIt)
{
    for (const char *tag : { "a", "a/x", "ab", "b/y" })
        store.set(QString::fromLatin1(tag), QString::fromLatin1(tag), QStringLiteral("red"));
    store.set(QStringLiteral("c"), QStringLiteral("own"), std::nullopt);
    // "a" becomes "b" and "a/x" becomes "b/x", while "ab" stays, being no child of "a". "b/y" was
    // already there and survives.
    store.renamePrefix(QStringLiteral("a"), QStringLiteral("b"));
    // The moved icon replaces the one "c" had: its symbol is "ab" afterwards, not "own".
    store.rename(QStringLiteral("ab"), QStringLiteral("c"));
    QStringList keys = store.loadAll().keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({ "b", "b/x", "b/y", "c" }));
    EXPECT_EQ(store.entry(QStringLiteral("b/x"))->symbolName, QStringLiteral("a/x"));
    EXPECT_EQ(store.entry(QStringLiteral("c"))->symbolName, QStringLiteral("ab"));

    QHTest::PostedNames posted;
    // "c" is missing from the list of tags in use, so it is dropped, without an announcement. The
    // reload below shows that the removal reached the file.
    store.pruneOrphans({ "b", "b/x", "b/y" });
    EXPECT_EQ(posted.count(qhTagIconsChanged), 0);
    store.invalidateCache();
    EXPECT_FALSE(store.entry(QStringLiteral("c")));
}

TEST_F(TagIconStore, ATopLevelFileMovesIntoConfigAndADamagedFileIsNeverOverwritten)
{
    QHTest::writeFile(root.filePath(QStringLiteral(".tag-icons.json")), R"({"home": {"symbolName": "house"}})");
    // The lookup itself triggers the move, so it has to come before the two file checks.
    EXPECT_EQ(store.entry(QStringLiteral("home"))->symbolName, QStringLiteral("house"));
    EXPECT_TRUE(QFileInfo::exists(QHTagIconStore::fileURL()));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral(".tag-icons.json"))));

    // One number where a string belongs is enough for the file to load as no icons at all.
    const QByteArray damaged = R"({"home": {"symbolName": 7}})";
    QHTest::writeFile(QHTagIconStore::fileURL(), damaged);
    store.invalidateCache();
    EXPECT_TRUE(store.loadAll().isEmpty());
    // A change still reaches the views, but the user's file keeps every icon it holds.
    QHTest::PostedNames posted;
    store.set(QStringLiteral("new"), QStringLiteral("star"), std::nullopt);
    EXPECT_EQ(posted.count(qhTagIconsChanged), 1);
    EXPECT_EQ(QHTest::readFile(QHTagIconStore::fileURL()), damaged);
}
