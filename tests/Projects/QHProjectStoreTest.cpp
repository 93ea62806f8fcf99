// The project list of a collection folder standing in for the active one.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Origin = QHProjectEntry::Origin;

// Gives one member of the JSON object, for place() to join with others. The name is put in
// unescaped, so it must not hold quotes or backslashes. A null origin leaves the key out
// altogether, which differs from an empty one.
QByteArray entryJson(const char *name, bool archived = false, const char *origin = "auto")
{
    QByteArray text = QByteArray("\"") + name
        + "\": {\"createdDate\": \"2024-06-01T10:00:00Z\", \"isArchived\": " + (archived ? "true" : "false");
    if (origin)
        text += QByteArray(", \"origin\": \"") + origin + "\"";
    return text + "}";
}

// Points the shared store at a temporary folder and watches three things: the names it returns,
// the bytes of its file, and how often it announces a change. place() writes a list behind the
// store's back and drops the cache; keysOnDisk() drops the cache too, so it shows what was really
// written, whereas keys() may answer from the cache. Tests set announced to zero after their
// preparation, so that only the calls under test are counted.
class ProjectStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHCollectionPath::setOverrideDocumentsDirectory(root.path());
        store.invalidateCache();
        // Delivery on the posting thread needs no event loop, so the count can be checked straight
        // after a call to the store.
        QHNotificationCenter::defaultCenter().addObserver(qhProjectsChanged, &observer,
            QHNotificationCenter::Delivery::postingThread, [this](const auto &) { ++announced; });
    }
    void TearDown() override
    {
        store.invalidateCache();
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
    }
    void place(const QList<QByteArray> &entries)
    {
        QByteArray text = "{";
        for (qsizetype i = 0; i < entries.size(); ++i)
            text += (i ? ", " : "") + entries[i];
        QHTest::writeFile(QHProjectStore::fileURL(), text + "}");
        // Without this the store could go on answering from the list it read before the file was
        // replaced.
        store.invalidateCache();
    }
    QByteArray bytes() const { return QHTest::readFile(QHProjectStore::fileURL()); }
    QStringList keys() { return store.loadAll().keys(); }
    // The list as a fresh read of the file gives it.
    QStringList keysOnDisk()
    {
        store.invalidateCache();
        return keys();
    }

    QTemporaryDir root;
    QHProjectStore &store = QHProjectStore::shared();
    QObject observer;
    int announced = 0;
};

} // namespace

TEST_F(ProjectStore, ChangesAreWrittenSortedAndReadBackWithTheirEntries)
{
    EXPECT_TRUE(keys().isEmpty()) << "no file is an empty list";
    store.add(QStringLiteral("Work"), Origin::manual);
    // "work" finds the registered "Work", so the entry stays as it is; the manual origin checked
    // below shows that auto_ did not replace it.
    store.add(QStringLiteral("work"), Origin::auto_);
    store.add(QStringLiteral("Alpha"), Origin::auto_);
    EXPECT_EQ(announced, 2) << "a name registered in another case adds nothing and announces nothing";
    EXPECT_EQ(keysOnDisk(), (QStringList { "Alpha", "Work" }));
    const QHProjectEntry work = store.loadAll().value(QStringLiteral("Work"));
    EXPECT_EQ(work.origin, Origin::manual);
    EXPECT_FALSE(work.isArchived);
    // The file keeps whole seconds, so the date read back is compared with a few seconds of
    // leeway.
    EXPECT_LE(qAbs(work.createdDate.secsTo(QDateTime::currentDateTimeUtc())), 5);
    const QByteArray text = bytes();
    EXPECT_LT(text.indexOf("\"Alpha\""), text.indexOf("\"Work\""));
    EXPECT_TRUE(text.contains("\"createdDate\" : \"")) << "our one pretty printer writes it";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\""))
                    .match(QString::fromUtf8(text))
                    .hasMatch());

    place({ entryJson("Plain", false, nullptr) });
    // The lower-case name finds the key "Plain", whose spelling is kept on writing.
    store.archive(QStringLiteral("plain"));
    EXPECT_FALSE(bytes().contains("origin")) << "an entry without an origin is written back without one";
    EXPECT_TRUE(store.loadAll().value(QStringLiteral("Plain")).isArchived);
}

TEST_F(ProjectStore, OneByOneChangesActOnTheKeyTheNameFinds)
{
    place({ entryJson("Work"), entryJson("Work/Alpha"), entryJson("Old", true) });
    announced = 0;
    store.archive(QStringLiteral("Old"));
    EXPECT_EQ(announced, 1) << "archiving an archived project still saves and announces";
    // Names the list lacks are passed over without an exception, so callers need not look first.
    store.archive(QStringLiteral("Nowhere"));
    store.remove(QStringLiteral("Nowhere"));
    store.rename(QStringLiteral("Nowhere"), QStringLiteral("X"));
    EXPECT_EQ(announced, 1) << "a name the list lacks changes nothing";

    store.remove(QStringLiteral("work"));
    EXPECT_EQ(keysOnDisk(), (QStringList { "Old", "Work/Alpha" })) << "sub-projects stay";
    // The new name equals the old one when case is ignored. It must not be refused as already
    // taken, since this is how a project's spelling is changed.
    store.rename(QStringLiteral("work/alpha"), QStringLiteral("WORK/ALPHA"));
    EXPECT_EQ(keysOnDisk(), (QStringList { "Old", "WORK/ALPHA" }));
    store.unarchive(QStringLiteral("OLD"));
    EXPECT_EQ(store.activeProjectNames(), (QStringList { "Old", "WORK/ALPHA" }));
}

TEST_F(ProjectStore, SubtreeChangesSpareNamesThatOnlyBeginAlike)
{
    place({ entryJson("Work"), entryJson("work/Alpha"), entryJson("WORK/Alpha/Beta"), entryJson("Workshop"),
        entryJson("Work2/X") });
    // The project itself is not in the result, only what lies below it. "Workshop" and "Work2/X"
    // lack the slash after "Work" and stay out.
    EXPECT_EQ(store.registeredNamesUnder(QStringLiteral("Work")), (QStringList { "work/Alpha", "WORK/Alpha/Beta" }));

    store.setArchivedSubtree(QStringLiteral("work"), true);
    EXPECT_EQ(store.archivedNameFolds(), (QSet<QString> { "work", "work/alpha", "work/alpha/beta" }));
    // Within each half the order ignores case. By plain character codes "WORK/Alpha/Beta" would
    // come before "Work".
    EXPECT_EQ(store.allProjectNames(), (QStringList { "Work2/X", "Workshop", "Work", "work/Alpha", "WORK/Alpha/Beta" }))
        << "active names before archived ones";

    // Only the leading part is replaced, whatever its case, and the rest keeps its spelling:
    // "WORK/Alpha/Beta" becomes "Job/Alpha/Beta".
    store.renameSubtree(QStringLiteral("Work"), QStringLiteral("Job"));
    EXPECT_EQ(keysOnDisk(), (QStringList { "Job", "Job/Alpha", "Job/Alpha/Beta", "Work2/X", "Workshop" }));

    store.removeSubtree(QStringLiteral("job"));
    EXPECT_EQ(keysOnDisk(), (QStringList { "Work2/X", "Workshop" }));

    announced = 0;
    // Nothing is registered at or below this name, so the call makes a new entry, and that is
    // announced once.
    store.setArchivedSubtree(QStringLiteral("Only/InNotes"), true);
    EXPECT_EQ(announced, 1);
    const QHProjectEntry made = store.loadAll().value(QStringLiteral("Only/InNotes"));
    EXPECT_TRUE(made.isArchived);
    EXPECT_EQ(made.origin, Origin::auto_) << "archiving a name only notes use registers it";
    store.setArchivedSubtree(QStringLiteral("Other"), false);
    EXPECT_FALSE(store.loadAll().contains(QStringLiteral("Other"))) << "un-archiving never registers";
}

TEST_F(ProjectStore, EnsureExistsAddsNewNamesOnceAndAnnouncesNothing)
{
    place({ entryJson("Work") });
    announced = 0;
    const QByteArray before = bytes();
    // The empty name is skipped and "WORK" already exists as "Work", so the file is not touched.
    store.ensureExists({ QString(), QStringLiteral("WORK") });
    EXPECT_EQ(bytes(), before) << "nothing new is nothing written";
    store.ensureExists({ QStringLiteral("Home"), QStringLiteral("Lab") });
    EXPECT_EQ(keysOnDisk(), (QStringList { "Home", "Lab", "Work" }));
    EXPECT_EQ(store.loadAll().value(QStringLiteral("Lab")).origin, Origin::auto_);
    // Covers both calls: even the one that added two names stayed silent, unlike add().
    EXPECT_EQ(announced, 0);
}

TEST_F(ProjectStore, NamesMatchByTheirLowerCasedForms)
{
    const QSet<QString> folds { QStringLiteral("work/alpha") };
    struct Case {
        const char *name;
        // A name is archived when it or one of its parents is in the set. "Work/Alpha/Beta" is,
        // through "work/alpha"; "Work" is not, because a child does not archive its parent. Empty
        // parts are ignored, so "work//alpha" matches too.
        bool archived;
    } const cases[]
        = { { "Work/Alpha/Beta", true }, { "work//alpha", true }, { "Work", false }, { "Work/Alphabet", false } };
    for (const Case &c : cases)
        EXPECT_EQ(QHProjectStore::isArchived(QString::fromUtf8(c.name), folds), c.archived) << c.name;
    EXPECT_FALSE(QHProjectStore::isArchived(QStringLiteral("Work"), {}));

    struct Under {
        const char *name;
        const char *prefix;
        // A name counts as under itself here, as "WORK" under "Work" shows, unlike in
        // registeredNamesUnder(). An empty prefix holds nothing, not even the empty name.
        bool under;
    } const unders[] = { { "Work/Alpha", "work", true }, { "WORK", "Work", true }, { "Workshop", "Work", false },
        { "Work2/Alpha", "Work", false }, { "Work", "Work/Alpha", false }, { "", "", false }, { "Work", "", false },
        { "Ärger/x", "ärger", true } };
    // The names go through fromUtf8 because one has a letter outside ASCII, which must match in
    // either case as well.
    for (const Under &u : unders)
        EXPECT_EQ(QHProjectStore::isUnder(QString::fromUtf8(u.name), QString::fromUtf8(u.prefix)), u.under)
            << u.name << " under " << u.prefix;
}

TEST_F(ProjectStore, AFileItCannotReadReadsAsEmptyAndRefusesEveryChange)
{
    // The three cases are an origin the store does not know, a date with fractions of a second,
    // and an entry without its date.
    const QList<QByteArray> unreadable[] = {
        { entryJson("Work", false, "imported") },
        { "\"Work\": {\"createdDate\": \"2024-06-01T10:00:00.5Z\", \"isArchived\": false}" },
        { "\"Work\": {\"isArchived\": false}" },
    };
    for (const QList<QByteArray> &entries : unreadable) {
        place(entries);
        const QByteArray before = bytes();
        // Reading does not report the problem: the result looks the same as for no file at all.
        // Only an attempted change tells the two apart.
        EXPECT_TRUE(keys().isEmpty()) << before.constData();
        announced = 0;
        try {
            store.add(QStringLiteral("New"), Origin::manual);
            // Reached only if add() returns normally, so a change that wrongly succeeds fails the
            // test.
            ADD_FAILURE() << "a change over an unreadable list goes through";
        } catch (const QHProjectStoreError &error) {
            EXPECT_EQ(error.errorDescription(),
                QStringLiteral("Quillhive can't read this collection's project list, so it won't change it."));
        }
        // Unlike add(), this must not throw. It leaves the file alone and returns, and an
        // exception here would end the test.
        store.ensureExists({ QStringLiteral("Auto") });
        EXPECT_EQ(bytes(), before) << "the file keeps its bytes";
        EXPECT_EQ(announced, 0);
    }
}

TEST_F(ProjectStore, AFailedSaveLeavesTheListAsItWasAndAnnouncesNothing)
{
    // The configuration folder's place is taken by a file, so the write cannot be made.
    QHTest::writeFile(root.path() + QStringLiteral("/.config"), "not a folder");
    EXPECT_TRUE(keys().isEmpty());
    announced = 0;
    // Both calls must pass the failure on to the caller, the single change as well as the one over
    // a subtree.
    EXPECT_ANY_THROW(store.add(QStringLiteral("New"), Origin::manual));
    EXPECT_ANY_THROW(store.setArchivedSubtree(QStringLiteral("New"), true));
    // If the change stayed in the cache, the store would show "New" until the next fresh read,
    // although it was never saved.
    EXPECT_TRUE(keys().isEmpty()) << "the cache does not keep the failed change";
    EXPECT_EQ(announced, 0);
}

TEST_F(ProjectStore, AChangeBuildsOnWhatAnotherProcessWroteMeanwhile)
{
    place({ entryJson("Work") });
    EXPECT_EQ(keys(), (QStringList { "Work" }));
    // Another process adds a project; this store's cache still holds the old list.
    QHTest::writeFile(QHProjectStore::fileURL(), "{" + entryJson("Work") + ", " + entryJson("FromIntents") + "}");
    // The cache is deliberately not dropped before this call. A change starting from the cached
    // list would write only Work and Mine and lose FromIntents, so the store has to read the file
    // again before it saves.
    store.add(QStringLiteral("Mine"), Origin::manual);
    EXPECT_EQ(keysOnDisk(), (QStringList { "FromIntents", "Mine", "Work" }));
}

TEST_F(ProjectStore, TheCacheFollowsTheActiveCollection)
{
    place({ entryJson("Work") });
    EXPECT_EQ(keys(), (QStringList { "Work" }));
    QTemporaryDir other;
    QHCollectionPath::setOverrideDocumentsDirectory(other.path());
    // No invalidateCache() here: the store itself has to notice that the folder changed and must
    // not answer with the first folder's "Work".
    EXPECT_TRUE(keys().isEmpty());
    // The override goes back before the second folder is deleted at the end of the test, so it
    // does not point to a folder that no longer exists.
    QHCollectionPath::setOverrideDocumentsDirectory(root.path());
}
