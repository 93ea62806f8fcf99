/*
 * Checks that a watch on the system's zone link signals when the link is replaced, and that ICU
 * can be made to read the zone again. The first test works on a link in a temporary folder and
 * runs the event loop by hand, since the signals are awaited there. The second changes TZ for the
 * whole process and puts it back at the end.
 */
#include "QHPlatform/QHTimeZoneWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/support/QHTestSupport.h"

using QHTest::icuDefaultZone;

namespace {

// Replaces the zone link the way zone tools do: a new link renamed over the old one.
void pointZoneLink(const QString &link, const QString &zone)
{
    const QString fresh = link + QStringLiteral(".new");
    // QFile::link fails if the name is taken, so a leftover has to go first.
    QFile::remove(fresh);
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/") + zone, fresh));
    // The C function replaces an existing target in one step, while QFile::rename refuses to.
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()), 0);
}

bool processEventsUntil(const std::function<bool()> &done, int milliseconds = 3000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Asks once more, so a condition met during the last slice before the deadline still counts.
    return done();
}

void settle()
{
    // The condition never holds, so the full 300 ms pass and a late or surplus signal has time to
    // arrive.
    processEventsUntil([] { return false; }, 300);
}

} // namespace

TEST(TimeZoneWatch, AnnouncesANewZoneButNotOtherFilesInTheFolder)
{
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")))
        GTEST_SKIP() << "no zone database";
    QTemporaryDir etc;
    const QString link = etc.filePath(QStringLiteral("localtime"));
    pointZoneLink(link, QStringLiteral("Etc/UTC"));

    QHTimeZoneWatch watch(link);
    int changes = 0;
    QObject::connect(&watch, &QHTimeZoneWatch::systemTimeZoneChanged, [&] { ++changes; });

    QFile unrelated(etc.filePath(QStringLiteral("hostname")));
    ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));
    unrelated.write("box\n");
    unrelated.close();
    settle();
    EXPECT_EQ(changes, 0);

    pointZoneLink(link, QStringLiteral("Asia/Tokyo"));
    EXPECT_TRUE(processEventsUntil([&] { return changes == 1; }));
    // The wait above stops at the first signal; this pause would reveal a second one for the same
    // replacement.
    settle();
    EXPECT_EQ(changes, 1);

    // The replaced link is watched again, so a second change is heard too.
    pointZoneLink(link, QStringLiteral("Europe/Berlin"));
    EXPECT_TRUE(processEventsUntil([&] { return changes == 2; }));
}

TEST(TimeZoneWatch, ResetMakesIcuTakeTheZoneInForceNow)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Etc/UTC");
    // ICU may already hold a zone from earlier in this process, so it is reset before the first
    // check.
    QHTimeZoneWatch::resetSystemTimeZone();
    EXPECT_EQ(icuDefaultZone(), "Etc/UTC");

    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(icuDefaultZone(), "Etc/UTC") << "ICU keeps the zone it found first until told otherwise";
    QHTimeZoneWatch::resetSystemTimeZone();
    EXPECT_EQ(icuDefaultZone(), "Asia/Tokyo");

    // A null value means TZ was not set at all, which differs from set but empty. The checks above
    // don't end the test when they fail, so this is reached either way.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    QHTimeZoneWatch::resetSystemTimeZone();
}
