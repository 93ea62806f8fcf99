/*
 * Checks an index of outline files against a folder tree built afresh on disk for each test. A
 * test may first change files there, then hands a list of folders to refresh, which returns while
 * the scan may still be running. waitIdle keeps the event loop turning until the scan is over, and
 * the answers are read after that: task counts, picture lists, and the way from a root id to a
 * path and back.
 */
#include "QHCore/NoteFiles/QHBikeOutlineIndex.h"

#include "tests/support/QHOutlineFolderFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

constexpr int waitMs = 20000;

// Turns the event loop in slices of up to 20 ms instead of sleeping, so that work posted to this
// thread can run. Gives false if the scan outlasts waitMs.
bool waitIdle(const QHBikeOutlineIndex &index)
{
    const QDeadlineTimer deadline(waitMs);
    while (index.isScanning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !index.isScanning();
}

class OutlineIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHOutlineFolderFixture::make(folder);
        // 5 × 1024 × 1024 bytes, the same limit the scanner's folder test uses.
        index.setMaxFileSize(5'242'880);
    }
    QString at(const QString &relative) const { return folder.root + u'/' + relative; }

    QHOutlineFolderFixture::Folder folder;
    QHBikeOutlineIndex index;
};

} // namespace

TEST_F(OutlineIndex, CountsPicturesAndRootIdsOfTheScannedFolder)
{
    QHTest::LoggedLines logged;
    // Has to exist before refresh, or a notice posted by this scan could be missed.
    const QHTest::PostedNames posted;
    index.refresh({ folder.root });
    ASSERT_TRUE(waitIdle(index));
    EXPECT_EQ(posted.count(QHBikeOutlineIndex::changedNotification()), 1);

    // Due yesterday and open: overdue; done or canceled with the same date: neither; today: not yet.
    EXPECT_EQ(index.count(at(QStringLiteral("tasks.bike"))), (QHBikeTaskCount { 3, 1, 1 }));
    // The same file by a roundabout path: twins/.. leads back to the root, so the lookup has to
    // normalise what it is given.
    EXPECT_EQ(index.count(at(QStringLiteral("./twins/../tasks.bike"))), (QHBikeTaskCount { 3, 1, 1 }));
    EXPECT_EQ(index.count(at(QStringLiteral("more.bike"))), (QHBikeTaskCount { 1, 1, 0 }));
    EXPECT_FALSE(index.count(at(QStringLiteral("pics.biked"))));
    EXPECT_FALSE(index.count(at(QStringLiteral(".hidden/secret.bike"))));

    const QString assets = at(QStringLiteral("pics.biked/assets/"));
    // The package holds more pictures than these, d.png among them, but the list stops at three
    // names.
    EXPECT_EQ(index.imageAssets(at(QStringLiteral("pics.biked"))),
        (QStringList { assets + QStringLiteral("a.PNG"), assets + QStringLiteral("b.jpg"), assets + QStringLiteral("c.gif") }));
    EXPECT_EQ(index.url(QStringLiteral("picsRoot")), at(QStringLiteral("pics.biked")));
    EXPECT_EQ(index.rootID(at(QStringLiteral("pics.biked"))), QStringLiteral("picsRoot"));
    EXPECT_FALSE(index.url(QStringLiteral("farRoot")));

    // The newer outline keeps the shared id; the older one answers none.
    EXPECT_EQ(index.url(QStringLiteral("twinRoot")), at(QStringLiteral("twins/twin-new.bike")));
    EXPECT_FALSE(index.rootID(at(QStringLiteral("twins/twin-old.bike"))));
    EXPECT_EQ(logged.countMentioning({ QStringLiteral("com.quillhive.BikeOutlineIndex"),
                  QStringLiteral("ROOT-ID-COLLISION twinRoot in twin-new.bike and twin-old.bike; links resolve to twin-new.bike") }),
        1)
        << logged.lines().join(u'\n').toStdString();
    // The tag alone also occurs once, which rules out a second collision line with other names in
    // it.
    EXPECT_EQ(logged.countMentioning({ QStringLiteral("ROOT-ID-COLLISION") }), 1);
}

TEST_F(OutlineIndex, PicturesNotDownloadedWaitUntilTheyAreHereAndOnlyTheFirstThreeNamesCount)
{
    const QString assets = at(QStringLiteral("pics.biked/assets/"));
    QFile::remove(assets + QStringLiteral("c.gif"));
    const QStringList expected { assets + QStringLiteral("a.PNG"), assets + QStringLiteral("b.jpg"), assets + QStringLiteral("d.png") };
    // Reads the package on disk without a scan, so it works before refresh. With c.gif gone, d.png
    // moves up to third place.
    EXPECT_EQ(QHBikeOutlineIndex::packageAssets(at(QStringLiteral("pics.biked"))), expected);
    QFile::remove(assets + QStringLiteral("d.png"));
    index.refresh({ folder.root });
    ASSERT_TRUE(waitIdle(index));
    // With d.png gone too, photo.png is third. imageAssets lists it although it is not here yet;
    // materialisedImageAssets drops it and gives two.
    EXPECT_EQ(index.imageAssets(at(QStringLiteral("pics.biked"))).last(), assets + QStringLiteral("photo.png"));
    EXPECT_EQ(index.materialisedImageAssets(at(QStringLiteral("pics.biked"))),
        (QStringList { assets + QStringLiteral("a.PNG"), assets + QStringLiteral("b.jpg") }));
}

TEST_F(OutlineIndex, EqualDatesGiveTheIdToThePathThatSortsFirstByCodePoint)
{
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-3);
    const QByteArray twin = QHTest::readFile(at(QStringLiteral("twins/twin-old.bike")));
    QHTest::writeFile(at(QStringLiteral("twins/twin-old.bike")), twin, when);
    QHTest::writeFile(at(QStringLiteral("twins/Twin-upper.bike")), twin, when);
    QHTest::writeFile(at(QStringLiteral("twins/twin-new.bike")), twin, when);
    index.refresh({ folder.root + QStringLiteral("/twins") });
    ASSERT_TRUE(waitIdle(index));
    // Three files share one id and one date, so the path decides. T is U+0054 and t is U+0074,
    // which puts Twin-upper first; an order that ignores case would pick twin-new.
    EXPECT_EQ(index.url(QStringLiteral("twinRoot")), at(QStringLiteral("twins/Twin-upper.bike")));
}

TEST_F(OutlineIndex, ABurstOfRefreshesDuringAScanCostsOneMoreScanOfTheLastList)
{
    index.refresh({});
    EXPECT_FALSE(index.isScanning());

    index.refresh({ folder.root });
    index.refresh({ folder.outside });
    index.refresh({ folder.outside, folder.root });
    index.refresh({ folder.outside });
    ASSERT_TRUE(waitIdle(index));
    // The first list is already being scanned when the other three arrive. They replace one
    // another, so one more scan follows, of the last list: 1 + 1 = 2.
    EXPECT_EQ(index.finishedScans(), 2);
    // The index mirrors the last list alone.
    EXPECT_EQ(index.url(QStringLiteral("farRoot")), QHBikeTaskScanner::standardisedPath(folder.outside + QStringLiteral("/far.bike")));
    EXPECT_FALSE(index.count(at(QStringLiteral("tasks.bike"))));

    // Only root ids changed: no notice.
    const QHTest::PostedNames posted;
    QByteArray far = QHTest::readFile(folder.outside + QStringLiteral("/far.bike"));
    QHTest::writeFile(folder.outside + QStringLiteral("/far.bike"), far.replace("farRoot", "otherRoot"));
    index.refresh({ folder.outside });
    ASSERT_TRUE(waitIdle(index));
    EXPECT_EQ(index.url(QStringLiteral("otherRoot")), QHBikeTaskScanner::standardisedPath(folder.outside + QStringLiteral("/far.bike")));
    EXPECT_EQ(posted.count(QHBikeOutlineIndex::changedNotification()), 0);
}

TEST_F(OutlineIndex, ALinkHostLowerCasedByTheURLParserStillFindsItsOutline)
{
    // Puts MOREroot beside the moreRoot of more.bike, two ids with the same lower-case form.
    QHTest::writeFile(at(QStringLiteral("twins/other.bike")),
        QHTest::readFile(at(QStringLiteral("more.bike"))).replace("moreRoot", "MOREroot"));
    index.refresh({ folder.root });
    ASSERT_TRUE(waitIdle(index));
    EXPECT_EQ(index.urlForLinkHost(QStringLiteral("tasksroot")), at(QStringLiteral("tasks.bike")));
    // An exact match wins, even with another id that differs only by case.
    EXPECT_EQ(index.urlForLinkHost(QStringLiteral("moreRoot")), at(QStringLiteral("more.bike")));
    // Two ids that differ only by case: the host alone cannot tell them apart.
    EXPECT_FALSE(index.urlForLinkHost(QStringLiteral("moreroot")));
}
