// The outline rows of the external folders gathered as items: a fixture of outlines (rows with
// and without ids, empty rows, a damaged file, a sub-folder, a pipe where an outline should be)
// registered as two folders, the first of which no longer resolves; coalesced requests; the
// feature switched off; a source gone before its scan ends.

#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DatabaseViews/QHBikeItemSource.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

// A schema of one property, Owner. It lets the scan report a row's Owner value among the item's
// properties, as the flagged row with Ann shows.
class FixedSchema : public QHPropertySchemaSource {
public:
    QList<QHPropertyDefinition> loadAll() override
    {
        QHPropertyDefinition owner;
        owner.name = "Owner";
        owner.type = QHPropertyType::singleSelect;
        return { owner };
    }
};

// Googletest builds a new fixture for each test, so each one gets its own temporary folder,
// outlines and registry, and may delete files without disturbing the others.
class BikeItemSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        outlines = dir.path() + "/outlines";
        // A copy is scanned, since the tests add a pipe and remove an outline; the shared fixture
        // folder stays as it is.
        fs::copy(QFile::encodeName(QHTest::fixturePath("DatabaseViews/outlines")).toStdString(),
            QFile::encodeName(outlines).toStdString(), fs::copy_options::recursive);
        // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does
        // here. A scan that opened it like a plain file would hang.
        ASSERT_EQ(::mkfifo(QFile::encodeName(outlines + "/pipe.bike").constData(), 0600), 0);
        const QString gone = dir.path() + "/gone";
        QDir().mkpath(gone);
        {
            // This store lives only in the inner block. The one the tests use is built afterwards
            // from the JSON file, so its folders come from disk and not from memory.
            QHExternalFoldersStore registering(dir.path() + "/externalFolders.json");
            ASSERT_TRUE(registering.addFolder(gone, QString("Gone")));
            ASSERT_TRUE(registering.addFolder(outlines, QString("Outlines")));
        }
        // The folder existed while it was registered and is deleted now, which leaves an entry in
        // the registry with nothing behind it.
        QDir(gone).removeRecursively();
        store = std::make_unique<QHExternalFoldersStore>(dir.path() + "/externalFolders.json");
        QHUserDefaults::standard().setBool(QHExternalFoldersStore::featureEnabledKey(), true);
    }
    // The defaults are shared by the whole process, so the key is removed again and later tests do
    // not inherit the switch.
    void TearDown() override { QHUserDefaults::standard().removeObject(QHExternalFoldersStore::featureEnabledKey()); }

    QTemporaryDir dir;
    QString outlines;
    std::unique_ptr<QHExternalFoldersStore> store;
    std::shared_ptr<QHPropertySchemaSource> schema = std::make_shared<FixedSchema>();

    // The test's registry, read as the application reads its own.
    QHBikeItemSource::Folders folders()
    {
        // Two callbacks: one lists the folder roots, the other applies pending rewrites. The first
        // reads the switch and the store at the time of the call, so a change of either counts for
        // a source already built.
        return { [this] {
                    QStringList roots;
                    if (!QHExternalFoldersStore::isFeatureEnabled())
                        return roots;
                    for (const QHExternalFolder &folder : store->folders()) {
                        // A folder that does not resolve is passed over without an error, so Gone
                        // leaves no trace in the report.
                        if (const auto root = store->resolvedURL(folder))
                            roots.append(*root);
                    }
                    return roots;
                },
            [] { QHPropertyRewriteOutlines::applyPending(); } };
    }
};

} // namespace

TEST_F(BikeItemSource, TheReportHoldsTheRowsWithTextOfTheFoldersThatResolve)
{
    // Taken before the scan, to compare byte for byte once it has run.
    const QByteArray damaged = QHTest::readFile(outlines + "/broken.bike");
    QHBikeItemSource source(folders(), schema);
    std::optional<QHBikeItemSource::Report> report;
    source.scan([&](const QHBikeItemSource::Report &r) { report = r; });
    // scan returns before the work is done. The report arrives while the event loop runs, which
    // the wait below provides.
    EXPECT_TRUE(source.scanInFlight());
    ASSERT_TRUE(QHEventWait::until([&] { return report.has_value(); }, 20000));
    EXPECT_FALSE(source.scanInFlight());

    // The reported paths have symbolic links resolved, and a temporary folder may lie behind one,
    // so the plain path could differ.
    const QString root = QDir(outlines).canonicalPath();
    EXPECT_EQ(report->scannedFiles, 3) << "Home, Plans and the damaged file; the empty rows' file counts";
    EXPECT_EQ(report->failedFiles, QStringList { root + "/pipe.bike" });
    EXPECT_TRUE(report->skippedDataless.isEmpty());
    // Each row is squeezed into one string, with the id cut to the part from '#'. Home's rows have
    // no context, so their strings end in " / " with nothing after it.
    QStringList rows;
    for (const QHItem &item : report->items)
        rows.append(item.id.mid(item.id.indexOf('#')) + " " + item.text + " [" + item.status + "] "
            + item.outlineLabel.value_or("?") + " / " + item.context.join(">"));
    EXPECT_EQ(rows,
        (QStringList { "#h1 Buy *milk* [todo] Home / ", "#1 A row without an id [todo] Home / ",
            "#h5 Flagged note [] Home / ", "#w2 Hire a designer [started] Work / Plans / Quarter three",
            "#w3 Close the books [done] Work / Plans / Quarter three" }));
    // An assertion that stops the test, as the lines below index the list up to 4.
    ASSERT_EQ(report->items.size(), 5);
    EXPECT_EQ(report->items[0].id, "bike:" + root + "/Home.bike#h1");
    EXPECT_EQ(report->items[0].due, QString("2025-03-14"));
    EXPECT_EQ(report->items[0].priority, QString("1"));
    // A row without its own id gets an id starting with "line:" instead of "bike:", and its source
    // is not actionable.
    EXPECT_TRUE(report->items[1].id.startsWith("line:" + root + "/Home.bike#"));
    EXPECT_FALSE(report->items[1].source.isActionable());
    EXPECT_EQ(report->items[2].properties, (QMap<QString, QString> { { "Owner", "Ann" } }));
    EXPECT_EQ(report->items[2].flagged, QString("red"));
    EXPECT_EQ(report->items[3].estimate, QString("2h"));
    EXPECT_EQ(report->items[4].doneDate, QString("2025-03-01"));
    EXPECT_EQ(QHTest::readFile(outlines + "/broken.bike"), damaged) << "a damaged outline is left as it was";
}

TEST_F(BikeItemSource, RequestsDuringAScanRunOneMoreAndCallOnlyTheLatest)
{
    QHBikeItemSource source(folders(), schema);
    int a = 0;
    int b = 0;
    QList<qsizetype> c;
    // The first request starts a scan, the second queues another, and the third takes the second's
    // place. When the first scan ends, the newest callback gets its report, then the queued scan
    // reports to it too: c is called twice, a and b not at all.
    source.scan([&](const QHBikeItemSource::Report &) { ++a; });
    source.scan([&](const QHBikeItemSource::Report &) { ++b; });
    EXPECT_TRUE(source.rescanQueued());
    source.scan([&](const QHBikeItemSource::Report &r) { c.append(r.items.size()); });
    ASSERT_TRUE(QHEventWait::until([&] { return c.size() == 2; }, 20000));
    // Leaves time for a stray further call, which would show up in the counts below.
    QHEventWait::wait(200);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, (QList<qsizetype> { 5, 5 }));
    EXPECT_FALSE(source.scanInFlight());
    EXPECT_FALSE(source.rescanQueued());

    // Idle again: the next request scans afresh.
    QFile::remove(outlines + "/Home.bike");
    source.scan([&](const QHBikeItemSource::Report &r) { c.append(r.items.size()); });
    ASSERT_TRUE(QHEventWait::until([&] { return c.size() == 3; }, 20000));
    // Home held three of the five rows, so two are left.
    EXPECT_EQ(c.last(), 2);
}

TEST_F(BikeItemSource, FeatureOffGivesAnEmptyReportAndAGoneSourceIsNeverCalled)
{
    QHUserDefaults::standard().setBool(QHExternalFoldersStore::featureEnabledKey(), false);
    QHBikeItemSource source(folders(), schema);
    std::optional<QHBikeItemSource::Report> report;
    source.scan([&](const QHBikeItemSource::Report &r) { report = r; });
    // With the feature off there is still a callback, so a caller waiting for the report is not
    // left hanging; it just gets an empty one.
    ASSERT_TRUE(QHEventWait::until([&] { return report.has_value(); }, 20000));
    EXPECT_TRUE(report->items.isEmpty());
    EXPECT_EQ(report->scannedFiles, 0);
    EXPECT_TRUE(report->failedFiles.isEmpty());

    QHUserDefaults::standard().setBool(QHExternalFoldersStore::featureEnabledKey(), true);
    bool called = false;
    // Held by pointer so that it can be destroyed while its scan is under way. The callback must
    // then be dropped, and the wait gives the scan time to end.
    auto doomed = std::make_unique<QHBikeItemSource>(folders(), schema);
    doomed->scan([&](const QHBikeItemSource::Report &) { called = true; });
    doomed.reset();
    QHEventWait::wait(500);
    EXPECT_FALSE(called);
}
