/*
 * Runs the appearance reader against a private session bus, where a fake desktop answers reads and
 * announces changes. Answers and signals arrive through the event loop, so the first test waits
 * for each of them before it compares. The second covers a bus without a portal and a connection
 * that does not exist, both of which must leave the appearance light.
 */
#include "QHPlatform/QHAppearancePortal.h"

#include "tests/QHPlatform/QHFakeDesktopPortal.h"

#include <gtest/gtest.h>

TEST(QHAppearancePortal, ReadsTheDesktopPreferenceAndFollowsItsChanges)
{
    QHFakeDesktopPortal desktop;
    ASSERT_TRUE(desktop.isRunning()) << "dbus-daemon did not start";
    ASSERT_TRUE(desktop.publish(1));

    QHAppearancePortal portal(desktop.clientConnection());
    int initial = 0;
    int changed = 0;
    QObject::connect(&portal, &QHAppearancePortal::initialValueRead, [&] { ++initial; });
    QObject::connect(&portal, &QHAppearancePortal::colorSchemeChanged, [&] { ++changed; });
    EXPECT_FALSE(portal.prefersDark()) << "nothing is known before the portal answers";
    ASSERT_TRUE(qhWaitFor([&] { return initial == 1; }, 5000));
    EXPECT_TRUE(portal.prefersDark());

    desktop.announce(2);
    ASSERT_TRUE(qhWaitFor([&] { return changed == 1; }, 5000));
    EXPECT_FALSE(portal.prefersDark());
    // "No preference" is not dark either.
    desktop.announce(1);
    ASSERT_TRUE(qhWaitFor([&] { return portal.prefersDark(); }, 5000));
    desktop.announce(0);
    ASSERT_TRUE(qhWaitFor([&] { return !portal.prefersDark(); }, 5000));
    // Changes announced later must not be reported as another initial read.
    EXPECT_EQ(initial, 1);
}

TEST(QHAppearancePortal, WithoutAPortalTheAppearanceIsLight)
{
    QHFakeDesktopPortal desktop;
    ASSERT_TRUE(desktop.isRunning()) << "dbus-daemon did not start";
    QHAppearancePortal portal(desktop.clientConnection());
    // No signal is awaited here, so the loop simply runs long enough for a failed read to come
    // back.
    qhWait(300);
    EXPECT_FALSE(portal.prefersDark());

    QHAppearancePortal unconnected(QDBusConnection(QStringLiteral("qh-no-such-connection")));
    EXPECT_FALSE(unconnected.prefersDark());
}
