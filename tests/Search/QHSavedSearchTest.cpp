/*
 * Takes a saved search from its JSON form to its files on disk, and checks the regular expression
 * help texts beside it. The value tests encode and decode in memory. The store tests put files
 * into a temporary folder, through the store or past it, and read them back. What they find
 * depends on the way in: load goes by the file name made from the id, while loadAll goes through
 * the folder and also finds searches under other names.
 */
#include "QHCore/Search/QHRegexHelp.h"
#include "QHCore/Search/QHSavedSearch.h"
#include "QHCore/Search/QHSavedSearchStore.h"
#include "QHPlatform/QHInternetDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using Kind = QHSavedSearch::Kind;

namespace {

const QString someID = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");

// A complete search except for its options and kind. The members go in right behind the last
// value, so they must start with a comma or be empty.
QByteArray object(const QString &members)
{
    return (QStringLiteral(R"({"id":")") + someID
        + QStringLiteral(R"(","name":"n","pattern":"p","createdDate":"2025-03-04T05:06:07Z",)"
                         R"("modifiedDate":"2025-03-04T05:06:07Z")")
        + members + u'}')
        .toUtf8();
}

// Both dates are fixed and hold whole seconds, since encoding drops fractions and a saved search
// would otherwise not equal the one read back. The default id is made anew on each call, so two
// searches are distinct unless a test passes the same id.
QHSavedSearch made(const QString &name, const QString &pattern, Kind kind, const QUuid &id = QUuid::createUuid())
{
    const QDateTime when = *QHInternetDateTime::parse(u"2025-03-04T05:06:07Z");
    return { id, name, pattern, { true, false, false }, kind, when, when };
}

// Goes past the store, so a test can place files under names or with contents that the store would
// not write. The folder must exist already, as opening a file does not make it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QString options = QStringLiteral(R"(,"options":{"caseInsensitive":true,"multiline":false,"dotMatchesLineSeparators":false})");

} // namespace

TEST(QHSavedSearch, DecodesKindAndOptionsOnlyInTheirStoredForms)
{
    struct Case {
        QString members;
        std::optional<Kind> kind;
    };
    // A kind that is absent or null means regex, but an unknown word, another case or a number
    // makes the whole search fail to decode. All three options must be there as real booleans, so
    // 1 does not pass for true. Extra members are ignored.
    const Case cases[] = {
        { options, Kind::regex },
        { options + R"(,"kind":null)", Kind::regex },
        { options + R"(,"kind":"search")", Kind::search },
        { options + R"(,"kind":"regex","extra":[1])", Kind::regex },
        { options + R"(,"kind":"Search")", std::nullopt },
        { options + R"(,"kind":"text")", std::nullopt },
        { options + R"(,"kind":3)", std::nullopt },
        { R"(,"options":{"caseInsensitive":true,"multiline":false})", std::nullopt },
        { R"(,"options":{"caseInsensitive":true,"dotMatchesLineSeparators":false})", std::nullopt },
        { R"(,"options":{"multiline":true,"dotMatchesLineSeparators":false})", std::nullopt },
        { R"(,"options":{"caseInsensitive":1,"multiline":false,"dotMatchesLineSeparators":false})", std::nullopt },
        { QString(), std::nullopt },
    };
    for (const Case &c : cases) {
        const std::optional<QHSavedSearch> search = QHSavedSearch::decode(object(c.members));
        ASSERT_EQ(search.has_value(), c.kind.has_value()) << c.members.toStdString();
        if (search) {
            EXPECT_EQ(search->kind, *c.kind) << c.members.toStdString();
        }
    }
    // Dates with a fraction of a second, or an id that is no UUID, do not decode either.
    QByteArray fractional = object(options);
    // If the replacement found nothing, the object would still decode and the expectation below
    // would fail, so the test cannot pass by accident.
    fractional.replace("\"modifiedDate\":\"2025-03-04T05:06:07Z\"", "\"modifiedDate\":\"2025-03-04T05:06:07.5Z\"");
    EXPECT_FALSE(QHSavedSearch::decode(fractional));
    QByteArray badID = object(options);
    badID.replace(someID.toUtf8(), "not-a-uuid");
    EXPECT_FALSE(QHSavedSearch::decode(badID));
}

TEST(QHSavedSearch, RoundTripKeepsWholeSecondsAndEveryOtherField)
{
    QHSavedSearch search = made("URLs", "https?://\\S+", Kind::search);
    // These options are the reverse of those from made, so a decoder that fell back to fixed
    // values would show.
    search.options = { false, true, true };
    const std::optional<QHSavedSearch> back = QHSavedSearch::decode(QHSavedSearch::encode(search));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, search);
    EXPECT_EQ(qHash(*back), qHash(search));

    // The encoded time has no fraction: 05:06:07.250 comes back as 05:06:07, which is 250
    // milliseconds earlier and makes the two searches unequal.
    search.modifiedDate = search.modifiedDate.addMSecs(250);
    const std::optional<QHSavedSearch> truncated = QHSavedSearch::decode(QHSavedSearch::encode(search));
    ASSERT_TRUE(truncated);
    EXPECT_NE(*truncated, search);
    EXPECT_EQ(truncated->modifiedDate, search.modifiedDate.addMSecs(-250));
    // The spaces around the colon are part of the stored form. A store test below cuts out the
    // kind member by the same spacing.
    EXPECT_TRUE(QHSavedSearch::encode(search).contains("\"createdDate\" : \"2025-03-04T05:06:07Z\""));
}

TEST(QHSavedSearch, ValidityAndCompilingFollowTheKind)
{
    // A name is not needed, but a pattern of white space alone is not valid. An open bracket is
    // fine as plain text and fails only as a regular expression.
    EXPECT_FALSE(made("", " \t ", Kind::search).isValid());
    EXPECT_TRUE(made("", "(", Kind::search).isValid());
    EXPECT_FALSE(made("", "(", Kind::regex).isValid());
    EXPECT_TRUE(made("", "\\b(TODO|FIXME)\\b", Kind::regex).isValid());
    // Compiling looks at the pattern and not at the kind, so even a valid plain search can throw
    // here.
    EXPECT_THROW(made("", "(", Kind::search).compiled(), QHSavedSearchPatternError);

    EXPECT_EQ((QHSavedSearch::Options { true, false, false }.nsOptions()), int(QHRegex::CaseInsensitive));
    EXPECT_EQ((QHSavedSearch::Options { false, true, false }.nsOptions()), int(QHRegex::AnchorsMatchLines));
    EXPECT_EQ((QHSavedSearch::Options { false, false, true }.nsOptions()), int(QHRegex::DotMatchesLineSeparators));
    EXPECT_EQ((QHSavedSearch::Options {}.nsOptions()), int(QHRegex::NoOptions));
    // The options reach the compiled pattern.
    QHSavedSearch lines = made("", "^b$", Kind::regex);
    lines.options = { false, true, false };
    EXPECT_TRUE(lines.compiled().matchesAnywhere("a\nb\nc"));
    lines.options = {};
    EXPECT_FALSE(lines.compiled().matchesAnywhere("a\nb\nc"));
}

TEST(QHSavedSearch, TwoSearchesDifferingOnlyInTheirModifiedDateDiffer)
{
    const QHSavedSearch a = made("a", "x", Kind::regex);
    QHSavedSearch b = a;
    b.modifiedDate = b.modifiedDate.addSecs(1);
    EXPECT_NE(a, b);
}

TEST(QHRegexHelp, MessageAndExample)
{
    // The sizes count UTF-8 bytes and not characters, so any change of wording that alters the
    // length must change these numbers too.
    EXPECT_EQ(QHRegexHelp::alertMessage().toUtf8().size(), 185);
    EXPECT_EQ(QHRegexHelp::explanation().toUtf8().size(), 140);
    const QHRegex example(QHRegexHelp::example());
    const std::optional<QHRegex::Match> match = example.firstMatch("a TODO b");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->captured("a TODO b"), "TODO");
    EXPECT_FALSE(example.matchesAnywhere("TODOS"));
}

TEST(QHRegexHelp, TheGuideIsASecureAddressOnABareHostOnly)
{
    const std::optional<QUrl> url = QHRegexHelp::docsURL("docs.example.org");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), "https://docs.example.org/features/search/#regex-search");
    // Each of these is more or less than a bare host: empty, or with a path, a user part, a port,
    // a scheme or a space. None of them may reach the address.
    for (const QString host : { "", "evil.org/x?", "a@b.org", "host:8080", "javascript:alert(1)", "a b" })
        EXPECT_FALSE(QHRegexHelp::docsURL(host)) << host.toStdString();
}

// Google Test builds this anew for each test, so no files carry over. The root is declared before
// the store because the store's path comes from it. The searches folder itself does not exist
// until a save or a test makes it.
class QHSavedSearchStoreTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString folder() const { return root.filePath(".searches"); }
    QHSavedSearchStore store { root.filePath(".searches") };
};

TEST_F(QHSavedSearchStoreTest, NoFolderListsNothingAndTheFirstSaveMakesIt)
{
    EXPECT_TRUE(store.loadAll().isEmpty());
    const QHSavedSearch search = made("todo", "TODO", Kind::search);
    store.save(search);
    EXPECT_TRUE(QFileInfo::exists(folder() + "/" + search.id.toString(QUuid::WithoutBraces).toUpper() + ".qhsearch"));
    ASSERT_EQ(store.loadAll().size(), 1);
    EXPECT_EQ(store.loadAll().first(), search);
}

TEST_F(QHSavedSearchStoreTest, ListsOnlyTheTwoExtensionsAndTheQhsearchExtensionMakesAPlainSearch)
{
    QDir().mkpath(folder());
    const QHSavedSearch capitals = made("capitals", "x", Kind::regex);
    // The extension is compared with its case, so ".JSON" is not listed although the contents are
    // sound.
    write(folder() + "/" + capitals.id.toString(QUuid::WithoutBraces).toUpper() + ".JSON", QHSavedSearch::encode(capitals));
    write(folder() + "/note.txt", QHSavedSearch::encode(made("txt", "x", Kind::regex)));
    write(folder() + "/broken.json", "{");
    const QHSavedSearch forced = made("forced", "a.b", Kind::regex);
    // The file name says search and the contents say regex. A listing goes by the extension, while
    // load gives back the stored kind.
    write(store.fileURL(forced.id, Kind::search), QHSavedSearch::encode(forced));
    QByteArray noKind = QHSavedSearch::encode(made("plain json", "y", Kind::search));
    // Without its kind the search must decode as regex. Had the replacement missed, it would come
    // back as a plain search and the last check on the list would fail.
    noKind.replace("\"kind\" : \"search\",", "");
    write(folder() + "/elsewhere.json", noKind);

    const QList<QHSavedSearch> all = store.loadAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, "forced");
    EXPECT_EQ(all[0].kind, Kind::search);
    EXPECT_EQ(all[1].name, "plain json");
    EXPECT_EQ(all[1].kind, Kind::regex);
    ASSERT_TRUE(store.load(forced.id));
    EXPECT_EQ(store.load(forced.id)->kind, Kind::regex);
}

TEST_F(QHSavedSearchStoreTest, BothFilesOfOneIdKeepTheJsonOne)
{
    QDir().mkpath(folder());
    const QUuid id = QUuid::createUuid();
    write(store.fileURL(id, Kind::regex), QHSavedSearch::encode(made("from json", "j", Kind::regex, id)));
    write(store.fileURL(id, Kind::search), QHSavedSearch::encode(made("from qhsearch", "q", Kind::search, id)));
    ASSERT_TRUE(store.load(id));
    EXPECT_EQ(store.load(id)->name, "from json");
    const QList<QHSavedSearch> all = store.loadAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].name, "from json");
    EXPECT_EQ(all[0].kind, Kind::regex);
    // Reading has a side effect: once the id has been loaded and listed, only its JSON file is
    // left.
    EXPECT_FALSE(QFileInfo::exists(store.fileURL(id, Kind::search)));
}

TEST_F(QHSavedSearchStoreTest, SortsByNameIgnoringCase)
{
    // Saved in the reverse of the expected order, so the order of writing cannot give the right
    // list.
    for (const char *name : { "gamma", "beta", "Alpha" })
        store.save(made(name, name, Kind::regex));
    QStringList names;
    for (const QHSavedSearch &search : store.loadAll())
        names.append(search.name);
    EXPECT_EQ(names, QStringList({ "Alpha", "beta", "gamma" }));
}

TEST_F(QHSavedSearchStoreTest, ChangingTheKindWritesTheOtherFileAndLeavesTheFirst)
{
    QHSavedSearch search = made("s", "x", Kind::search);
    store.save(search);
    search.kind = Kind::regex;
    // The extension follows the kind, so this save goes to a second path and does not clear the
    // first. Removing by id has to take both files.
    store.save(search);
    EXPECT_TRUE(QFileInfo::exists(store.fileURL(search.id, Kind::search)));
    EXPECT_TRUE(QFileInfo::exists(store.fileURL(search.id, Kind::regex)));
    store.remove(search.id);
    EXPECT_FALSE(QFileInfo::exists(store.fileURL(search.id, Kind::search)));
    EXPECT_FALSE(QFileInfo::exists(store.fileURL(search.id, Kind::regex)));
}

TEST_F(QHSavedSearchStoreTest, RemovingFindsAFileNamedOtherwiseAndAMissingIdIsNoError)
{
    EXPECT_NO_THROW(store.remove(QUuid::createUuid()));
    QDir().mkpath(folder());
    const QHSavedSearch stray = made("stray", "x", Kind::regex);
    const QHSavedSearch other = made("other", "y", Kind::regex);
    write(folder() + "/copied.json", QHSavedSearch::encode(stray));
    store.save(other);
    ASSERT_EQ(store.loadAll().size(), 2);
    // The id is inside copied.json but not in its name, so load misses it. Listing and removing
    // still find it by its contents.
    EXPECT_FALSE(store.load(stray.id));
    EXPECT_NO_THROW(store.remove(QUuid::createUuid()));
    store.remove(stray.id);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/copied.json"));
    ASSERT_EQ(store.loadAll().size(), 1);
    EXPECT_EQ(store.loadAll().first(), other);
}

TEST_F(QHSavedSearchStoreTest, ASaveThatCannotWriteThrowsAndKeepsTheOldFile)
{
    const QHSavedSearch search = made("kept", "x", Kind::regex);
    store.save(search);
    // Without write permission on the folder no new file can be made in it. Root is not bound by
    // permissions, so the check is left out for that user.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    QHSavedSearch renamed = search;
    renamed.name = "lost";
    if (::geteuid() != 0) {
        EXPECT_THROW(store.save(renamed), QHSystemError);
    }
    // The permission has to come back before the steps below can remove the file and make a folder
    // in its place.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Something other than a file in the search's place is never replaced, whoever runs this.
    const QString path = store.fileURL(search.id, search.kind);
    ASSERT_TRUE(QFile::remove(path));
    // The child keeps the folder from being empty, so it could not simply be removed to make room
    // for the file.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    EXPECT_THROW(store.save(renamed), QHSystemError);
    EXPECT_TRUE(QFileInfo(path).isDir());
}
