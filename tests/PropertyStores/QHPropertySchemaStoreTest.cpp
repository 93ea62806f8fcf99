// The schema file of a collection folder standing in for the active one.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHSyncListing.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHJsonText.h"
#include "tests/support/QHSyncFakes.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using Error = QHPropertySchemaError;
using Case = QHPropertySchemaError::Case;

// The minute sets the creation date, by which loadAll() orders the definitions. Definitions made
// with the same minute keep the order they have in the file.
QHPropertyDefinition made(const QString &name, int minute = 0, QHPropertyType type = QHPropertyType::text)
{
    return { .id = QUuid::createUuid(), .name = name, .type = type,
        .createdDate = QDateTime(QDate(2024, 6, 1), QTime(10, minute), Qt::UTC) };
}

// The error a call throws; none when it throws nothing.
std::optional<Error> schemaError(const std::function<void()> &call)
{
    try {
        // Only schema errors are caught; an exception of another type passes through and fails the
        // test.
        call();
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

// Each test gets a temporary folder of its own, but the store is the one shared by the whole
// process. Whatever a test sets on it, or on the other process-wide settings, has to be undone
// before the next test.
class PropertySchemaStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema path follows this override, so it has to be in place before a test touches
        // the file.
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        QHPropertySchemaSource::setRegistered(QHPropertySchemaStore::sharedPointer());
        // The store asks this clock for the time, which lets a test age the cache without
        // sleeping.
        store.setClockForTesting([this] { return clock; });
        // The shared store may still hold what an earlier test loaded.
        store.invalidateCache();
    }
    void TearDown() override
    {
        // The clock set in SetUp captures this fixture and would point at a destroyed object if it
        // stayed in the shared store.
        store.setClockForTesting({});
        store.invalidateCache();
        QHPropertySchemaSource::setRegistered(nullptr);
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }

    // Writes the file behind the store's back. A test that has already loaded the schema has to
    // drop the cache, or move the clock on, before the store is sure to see it.
    void place(const QString &fixture) const
    {
        QHTest::writeFile(QHPropertySchemaStore::fileURL(), fixtureBytes(fixture));
    }
    static QByteArray fixtureBytes(const QString &fixture)
    {
        return QHTest::readFile(QHTest::fixturePath(QStringLiteral("Properties/") + fixture));
    }
    // Reads the disk directly, while names() goes through the store and so may answer from the
    // cache and includes the built-in property.
    QByteArray bytes() const { return QHTest::readFile(QHPropertySchemaStore::fileURL()); }
    QStringList names() { return namesOf(store.loadAll()); }
    static QStringList namesOf(const QList<QHPropertyDefinition> &definitions)
    {
        QStringList list;
        for (const QHPropertyDefinition &definition : definitions)
            list.append(definition.name);
        return list;
    }

    QTemporaryDir root;
    QHPropertySchemaStore &store = QHPropertySchemaStore::shared();
    // Stands still unless a test moves it, so a cache never ages by itself during a slow run.
    QDateTime clock = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
};

} // namespace

TEST_F(PropertySchemaStore, TheFixtureOfEveryKindLoadsAndSavesToTheSameBytes)
{
    place(QStringLiteral("schema.json"));
    const QList<QHPropertyDefinition> all = store.loadAll();
    // The file holds 23 definitions, and the built-in one is put in front of them.
    ASSERT_EQ(all.size(), 24);
    EXPECT_EQ(all.first(), QHBuiltInProperties::manuscriptRole());
    QSet<QHPropertyType> kinds;
    for (const QHPropertyDefinition &definition : all)
        kinds.insert(definition.type);
    EXPECT_EQ(kinds.size(), 13);
    EXPECT_EQ(QHMultiSelectValue::multiSelectPropertyNames(), QSet<QString>({ "topics" }));

    QHTest::PostedNames posted;
    // The list passed in includes the built-in property. That the bytes come out equal shows it is
    // left out of the file, and that encoding keeps order and formatting.
    store.saveAll(all);
    EXPECT_EQ(bytes(), fixtureBytes(QStringLiteral("schema.json")));
    EXPECT_EQ(posted.count(qhPropertySchemaChanged), 1);
}

TEST_F(PropertySchemaStore, ADamagedFileShowsTheBuiltInsAndRefusesEveryChange)
{
    place(QStringLiteral("schema.json"));
    // Taken while the good file is loaded. Index 0 is the built-in property, so index 1 is the
    // first one from the file, which update and remove can name by id.
    const QHPropertyDefinition summary = store.loadAll().at(1);
    for (const QString &fixture : { QStringLiteral("type-capitalised.json"), QStringLiteral("fractional-date.json"),
             QStringLiteral("no-options.json"), QStringLiteral("top-level-object.json") }) {
        place(fixture);
        // The clock does not move, so without this the store would go on trusting what it read
        // before.
        store.invalidateCache();
        EXPECT_EQ(store.loadAll(), QHBuiltInProperties::all()) << qPrintable(fixture);
        QHTest::PostedNames posted;
        // All three changes have to be refused. A change built on the built-ins shown in place of
        // the damaged file would overwrite the user's own definitions, which is why the bytes are
        // compared afterwards.
        for (const std::function<void()> &change : std::initializer_list<std::function<void()>> {
                 [&] { store.add(made(QStringLiteral("New"))); }, [&] { store.update(summary); },
                 [&] { store.remove(summary.id); } })
            EXPECT_EQ(schemaError(change), Error(Case::schemaUnreadable)) << qPrintable(fixture);
        EXPECT_EQ(bytes(), fixtureBytes(fixture)) << qPrintable(fixture);
        EXPECT_EQ(posted.count(qhPropertySchemaChanged), 0);
    }
}

TEST_F(PropertySchemaStore, WithoutAFileOnlyTheBuiltInIsDefinedAndAnAddMakesTheFile)
{
    // A missing file counts as an empty schema, unlike a damaged one, so the add below is allowed.
    EXPECT_EQ(store.loadAll(), QHBuiltInProperties::all());
    QHTest::PostedNames posted;
    const QHPropertyDefinition topics = made(QStringLiteral("Topics"), 1, QHPropertyType::multiSelect);
    store.add(topics);
    // Decoding the file directly shows that only the new property was written; the built-in one is
    // added on loading.
    EXPECT_EQ(QHPropertySchemaStore::decode(bytes()), QList<QHPropertyDefinition>({ topics }));
    EXPECT_EQ(posted.count(qhPropertySchemaChanged), 1);
    EXPECT_EQ(names(), QStringList({ "manuscript-role", "Topics" }));
    // The names are held in lower case: Topics is found as topics.
    EXPECT_EQ(QHMultiSelectValue::multiSelectPropertyNames(), QSet<QString>({ "topics" }));
}

TEST_F(PropertySchemaStore, AddingChecksTheNameRulesInOrder)
{
    // Gives the duplicate check something to hit: "Due-Date" matches "due date", as case and the
    // hyphen do not count, and the error carries the name already there instead of the one asked
    // for.
    store.add(made(QStringLiteral("due date")));
    const struct {
        QString name;
        std::optional<Error> error;
    } cases[] = {
        { QStringLiteral("Title"), Error(Case::protectedKeyCollision, QStringLiteral("Title")) },
        { QStringLiteral("CREATED"), Error(Case::protectedKeyCollision, QStringLiteral("CREATED")) },
        { QStringLiteral("id"), Error(Case::protectedKeyCollision, QStringLiteral("id")) },
        { QStringLiteral("QH-Tasks"), Error(Case::protectedKeyCollision, QStringLiteral("QH-Tasks")) },
        { QStringLiteral("manuscript-role"), Error(Case::protectedKeyCollision, QStringLiteral("manuscript-role")) },
        { QStringLiteral("Due-Date"), Error(Case::duplicateName, QStringLiteral("due date")) },
        { QStringLiteral("a:b"), Error(Case::unusableName, QStringLiteral("a:b")) },
        { QStringLiteral("a\u2028b"), Error(Case::unusableName, QStringLiteral("a\u2028b")) },
        { QStringLiteral("-x"), Error(Case::unusableName, QStringLiteral("-x")) },
        { QStringLiteral("-title"), Error(Case::unusableName, QStringLiteral("-title")) },
        { QStringLiteral("ends-"), std::nullopt },
        { QStringLiteral("snake_case"), std::nullopt },
    };
    // The cases share one store, so a name accepted by one row is there for the rows after it. A
    // leading hyphen is refused, and "-title" is reported as unusable, not as reserved; a trailing
    // hyphen or an underscore is accepted.
    for (const auto &c : cases)
        EXPECT_EQ(schemaError([&] { store.add(made(c.name)); }), c.error) << qPrintable(c.name);
    EXPECT_EQ(names(), QStringList({ "manuscript-role", "due date", "ends-", "snake_case" }));

    EXPECT_EQ(Error(Case::duplicateName, QStringLiteral("due date")).errorDescription(),
        QStringLiteral("A property named 'due date' already exists."));
    EXPECT_EQ(Error(Case::protectedKeyCollision, QStringLiteral("Title")).errorDescription(),
        QStringLiteral("'Title' is a reserved system property and cannot be used."));
}

TEST_F(PropertySchemaStore, UpdatingAppliesTheNameRulesOnlyToARealRename)
{
    QHPropertyDefinition status = made(QStringLiteral("status"), 1);
    const QHPropertyDefinition owner = made(QStringLiteral("Owner Name"), 2);
    store.add(status);
    store.add(owner);

    // The new name differs from the stored one only in case, so the property must not be taken for
    // a duplicate of itself.
    status.name = QStringLiteral("STATUS");
    EXPECT_EQ(schemaError([&] { store.update(status); }), std::nullopt);
    const struct {
        QString name;
        Error error;
    } refused[] = {
        { QStringLiteral("manuscript-role"), Error(Case::builtInNotMutable, QStringLiteral("manuscript-role")) },
        { QStringLiteral("owner_name"), Error(Case::duplicateName, QStringLiteral("Owner Name")) },
        { QStringLiteral("qh-status"), Error(Case::protectedKeyCollision, QStringLiteral("qh-status")) },
        { QStringLiteral("state\n"), Error(Case::unusableName, QStringLiteral("state\n")) },
    };
    for (const auto &c : refused) {
        // Each attempt starts from a copy of status and keeps its id, so the store finds the
        // stored property and only the name can be the reason for refusal.
        QHPropertyDefinition renamed = status;
        renamed.name = c.name;
        EXPECT_EQ(schemaError([&] { store.update(renamed); }), c.error) << qPrintable(c.name);
    }
    EXPECT_EQ(names(), QStringList({ "manuscript-role", "STATUS", "Owner Name" }));

    // Never added, so its id is unknown to the store. The message has to end with that id in upper
    // case and without braces.
    const QHPropertyDefinition stranger = made(QStringLiteral("Stranger"));
    const std::optional<Error> missing = schemaError([&] { store.update(stranger); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorCase(), Case::notFound);
    EXPECT_TRUE(missing->errorDescription().endsWith(
        u' ' + stranger.id.toString(QUuid::WithoutBraces).toUpper() + u'.'))
        << qPrintable(missing->errorDescription());
    EXPECT_EQ(schemaError([&] { store.update(QHBuiltInProperties::manuscriptRole()); }),
        Error(Case::builtInNotMutable, QStringLiteral("manuscript-role")));
}

TEST_F(PropertySchemaStore, DeletingTheBuiltInNamesNoPropertyAndAnUnknownIdRewritesTheFile)
{
    const std::optional<Error> builtIn = schemaError([&] { store.remove(QHBuiltInProperties::manuscriptRoleID()); });
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->errorDescription(), QStringLiteral("Built-in property cannot be modified or deleted."));

    place(QStringLiteral("schema.json"));
    // The file is dated back a day because the rewrite below produces the same bytes. Only a
    // changed modification time can show that it was written, and two writes close together might
    // share one.
    QHTest::writeFile(QHPropertySchemaStore::fileURL(), bytes(), QDateTime::currentDateTime().addDays(-1));
    const QDateTime before = QFileInfo(QHPropertySchemaStore::fileURL()).lastModified();
    QHTest::PostedNames posted;
    // An unknown id is not an error: the file is written again with the same content and the
    // change is announced.
    store.remove(QUuid::createUuid());
    EXPECT_EQ(bytes(), fixtureBytes(QStringLiteral("schema.json")));
    EXPECT_NE(QFileInfo(QHPropertySchemaStore::fileURL()).lastModified(), before);
    EXPECT_EQ(posted.count(qhPropertySchemaChanged), 1);

    // The lookup ignores case, so STAGE finds Stage. Of the 24 loaded before, 23 remain.
    store.remove(store.definition(QStringLiteral("STAGE"))->id);
    EXPECT_FALSE(names().contains(QStringLiteral("Stage")));
    EXPECT_EQ(names().size(), 23);
}

TEST_F(PropertySchemaStore, LoadingDropsBuiltInNamesAndKeepsTheFileOrderOfEqualDates)
{
    QHPropertyDefinition role = made(QStringLiteral("Manuscript-Role"), 0);
    // Encoded and written directly, since add() would refuse the reserved name. The role is
    // dropped on loading despite its capitals, and the others sort by minute 0, 1, 1, 5: first, b,
    // a, later. As b and a share a date, the sort has to be stable to keep b ahead.
    const QList<QHPropertyDefinition> file { made(QStringLiteral("later"), 5), made(QStringLiteral("b"), 1),
        role, made(QStringLiteral("a"), 1), made(QStringLiteral("first"), 0) };
    QHTest::writeFile(QHPropertySchemaStore::fileURL(), QHPropertySchemaStore::encode(file));
    EXPECT_EQ(names(), QStringList({ "manuscript-role", "first", "b", "a", "later" }));
}

TEST_F(PropertySchemaStore, TheCacheIsTrustedForTwoSecondsAndBelongsToItsCollection)
{
    store.add(made(QStringLiteral("one"), 1));
    EXPECT_EQ(names().size(), 2);
    const QByteArray grown = QHPropertySchemaStore::encode(
        { made(QStringLiteral("one"), 1), made(QStringLiteral("two"), 2) });
    // Written past the store, which can notice the second property only by reading the file again.
    QHTest::writeFile(QHPropertySchemaStore::fileURL(), grown);
    // At 1.9 seconds the cached list still answers with the built-in and "one"; 200 milliseconds
    // more make 2.1 seconds, and the file is read again.
    clock = clock.addMSecs(1900);
    EXPECT_EQ(names().size(), 2);
    clock = clock.addMSecs(200);
    EXPECT_EQ(names().size(), 3);

    // Another collection folder becomes active: its own schema at once, not the cached one.
    QTemporaryDir other;
    // The clock is not moved here, so the cache must be tied to the folder as well as to its age.
    QHCollectionPath::setOverrideDocumentsDirectory(other.path());
    EXPECT_EQ(names(), QStringList({ "manuscript-role" }));
    QHCollectionPath::setOverrideDocumentsDirectory(root.path());
    EXPECT_EQ(names().size(), 3);
}

TEST_F(PropertySchemaStore, AReadOnlyCollectionRefusesEveryChangeFirst)
{
    place(QStringLiteral("schema.json"));
    // The temporary folder is entered as a collection so that the store can find its mode, which
    // is then switched to read-only.
    QHCollectionRecord record = QHCollectionStore::shared().registerCollection(QStringLiteral("Shelf"), std::nullopt,
        root.path(), false, QHCollectionMode::quillhive, std::nullopt, false, false);
    record.mode = QHCollectionMode::readOnly;
    QHCollectionStore::shared().update(record);
    const QHPropertyDefinition summary = store.loadAll().at(1);
    // Two of these would fail anyway, as title is reserved and the built-in property cannot be
    // removed. Getting the read-only error for them too shows that the mode is checked first.
    const std::initializer_list<std::function<void()>> changes {
        [&] { store.add(made(QStringLiteral("title"))); },
        [&] { store.update(summary); },
        [&] { store.remove(QHBuiltInProperties::manuscriptRoleID()); },
        [&] { store.saveAll({}); },
    };
    for (const std::function<void()> &change : changes) {
        // The refusal is a note file error, which schemaError() does not catch, so it is handled
        // here.
        try {
            change();
            ADD_FAILURE() << "changed a read-only collection";
        } catch (const QHNoteFileError &error) {
            EXPECT_EQ(error.errorCase(), QHNoteFileError::Case::collectionReadOnly);
        }
    }
    // The collection store is shared by the process, so the record must not outlive the test.
    QHCollectionStore::shared().remove(record.id);
    EXPECT_EQ(bytes(), fixtureBytes(QStringLiteral("schema.json")));
}

TEST_F(PropertySchemaStore, AFileWaitingForItsDownloadIsNotChanged)
{
    const auto ubiquity = std::make_shared<FakeUbiquity>(root.path());
    QHUbiquity::setShared(ubiquity);
    const QString path = QHPropertySchemaStore::fileURL();
    // The placeholder stands where the file has not arrived yet. Taken for a plain missing file,
    // it would let the add create a new schema beside the one still to come.
    QHTest::writeFile(QHFileAvailability::placeholderPath(path), "placeholder");
    EXPECT_EQ(schemaError([&] { store.add(made(QStringLiteral("one"))); }), Error(Case::schemaNotDownloaded));
    QFile::remove(QHFileAvailability::placeholderPath(path));

    place(QStringLiteral("schema.json"));
    // Now the file is there, but its status says that its content is not. Loading falls back to
    // the built-ins, and a change is refused.
    ubiquity->statuses.insert(path, QHDownloadingStatus::notDownloaded);
    EXPECT_EQ(store.loadAll(), QHBuiltInProperties::all());
    EXPECT_EQ(schemaError([&] { store.add(made(QStringLiteral("one"))); }), Error(Case::schemaNotDownloaded));
    // One request for each of the three calls made on the store: the add with the placeholder, the
    // load and the second add.
    EXPECT_EQ(ubiquity->requested.count(path), 3);
    QHUbiquity::setShared(nullptr);
    EXPECT_EQ(bytes(), fixtureBytes(QStringLiteral("schema.json")));
    EXPECT_EQ(Error(Case::schemaNotDownloaded).errorDescription(),
        QStringLiteral("This collection's property list hasn't finished downloading from the cloud. Try again in a "
                       "moment."));
}

TEST_F(PropertySchemaStore, AFailedWriteKeepsWhatWasThereAndAnnouncesNothing)
{
    place(QStringLiteral("schema.json"));
    QHTest::PostedNames posted;
    QHPropertyDefinition infinite = made(QStringLiteral("Huge"), 1, QHPropertyType::number);
    // JSON has no number for infinity, so encoding throws and the old file has to be left as it
    // was.
    infinite.maxValue = std::numeric_limits<double>::infinity();
    EXPECT_THROW(store.add(infinite), QHJsonCodingError);
    EXPECT_EQ(bytes(), fixtureBytes(QStringLiteral("schema.json")));

    // Something other than a file at the path is never replaced.
    const QString path = QHPropertySchemaStore::fileURL();
    ASSERT_TRUE(QFile::remove(path));
    // A folder with something in it now takes the place of the file, so a save that cleared the
    // path first would lose its content.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    EXPECT_THROW(store.saveAll({ made(QStringLiteral("one")) }), QHError);
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    // The counter was set up before both failures, so it covers the encoding error and the blocked
    // path alike.
    EXPECT_EQ(posted.count(qhPropertySchemaChanged), 0);
}

TEST_F(PropertySchemaStore, ChangesOfTwoProcessesAtOnceAreAllKept)
{
    QProcess first;
    QProcess second;
    // Both writers are started before either is waited for, so their changes overlap. Each add
    // reads the list and writes it back whole; if two could interleave, one would write over the
    // property the other had just added.
    first.start(QStringLiteral(QH_SCHEMA_WRITER_EXE), { root.path(), "add", "first", "25" });
    second.start(QStringLiteral(QH_SCHEMA_WRITER_EXE), { root.path(), "add", "second", "25" });
    for (QProcess *writer : { &first, &second }) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }
    // Twice 25 added properties and the built-in one.
    EXPECT_EQ(names().size(), 51);
}

TEST_F(PropertySchemaStore, AWriterKilledMidChangeLeavesASchemaThatLoadsWhole)
{
    place(QStringLiteral("schema.json"));
    for (int kill = 0; kill < 30; ++kill) {
        QProcess writer;
        writer.start(QStringLiteral(QH_SCHEMA_WRITER_EXE), { root.path(), "update" });
        ASSERT_TRUE(writer.waitForStarted());
        // The writer prints its line after the first update, so from here on it is in its endless
        // loop and the kill cannot fall into its startup.
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
        // A random pause of 1 to 30 milliseconds lets the kills land at different points of a
        // change. The description varies in length from one update to the next, so a half-written
        // file would be unlikely to decode.
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 30000));
        // A writer that had already ended would make the kill prove nothing.
        ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        // Decoded straight from the disk, as loadAll() would hide a damaged file behind the
        // built-ins. The update changes a description only, so all 23 definitions have to be there
        // after every kill.
        const std::optional<QList<QHPropertyDefinition>> read = QHPropertySchemaStore::decode(bytes());
        ASSERT_TRUE(read) << "after kill " << kill;
        ASSERT_EQ(read->size(), 23);
    }
}
