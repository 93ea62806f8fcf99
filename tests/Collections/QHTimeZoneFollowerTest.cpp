#include "QHCore/Collections/QHTimeZoneFollower.h"
#include "QHPlatform/QHTimeZoneWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include "tests/support/QHTestSupport.h"

using QHTest::icuDefaultZone;

namespace {

void pointZoneLink(const QString &link, const QString &zone)
{
    QFile::remove(link + QStringLiteral(".new"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/") + zone, link + QStringLiteral(".new")));
    ASSERT_EQ(
        ::rename(QFile::encodeName(link + QStringLiteral(".new")).constData(), QFile::encodeName(link).constData()), 0);
}

} // namespace

// ICU caches the zone it found first; the follower makes later local computations use the zone
// the system changed to.
TEST(TimeZoneFollower, AChangedSystemZoneReachesLaterComputations)
{
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")))
        GTEST_SKIP() << "no zone database";
    const QByteArray saved = qgetenv("TZ");
    // The follower follows one watch for the rest of the process, as the application's does.
    static QTemporaryDir etc;
    const QString link = etc.filePath(QStringLiteral("localtime"));
    pointZoneLink(link, QStringLiteral("Etc/UTC"));
    static QHTimeZoneWatch watch(link);
    QHTimeZoneFollower::start(watch);
    QHTimeZoneFollower::start(watch);
    QHTimeZoneFollower::start();
    QCoreApplication::processEvents();
    qputenv("TZ", "Etc/UTC");
    QHTimeZoneWatch::resetSystemTimeZone();

    // The zone tool changes the setting, then the zone file.
    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(icuDefaultZone(), "Etc/UTC");
    pointZoneLink(link, QStringLiteral("Asia/Tokyo"));
    QDeadlineTimer deadline(3000);
    while (icuDefaultZone() != "Asia/Tokyo" && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    EXPECT_EQ(icuDefaultZone(), "Asia/Tokyo");

    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    QHTimeZoneWatch::resetSystemTimeZone();
}
