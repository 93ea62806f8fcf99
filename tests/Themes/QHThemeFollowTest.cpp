/*
 * Runs a real theme against a fake desktop portal on its own D-Bus daemon and checks when the
 * desktop's light or dark setting changes the theme. A test first publishes a value, then builds
 * the settings and theme, opens a portal on the fake's connection and starts following. Replies
 * and change signals arrive through the event loop, so the tests wait for a state or for a span of
 * time before they check. The fixture also records the name of each notification posted, which
 * shows how often a theme was really applied.
 */
#include "Quillhive/Themes/QHTheme.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "tests/QHPlatform/QHFakeDesktopPortal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FollowingTheDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here skips the test body, which would otherwise wait for replies that
        // can't come.
        ASSERT_TRUE(m_desktop.isRunning()) << "dbus-daemon did not start";
        QHEditorSettings::registerDefaults(m_defaults);
    }
    // Called by each test after it has stored its defaults, since the theme takes its stored name
    // when it is built.
    void makeTheme()
    {
        m_settings = std::make_unique<QHEditorSettings>(m_defaults);
        m_theme = std::make_unique<QHTheme>(m_defaults, *m_settings);
        m_theme->applyWindowAppearance();
    }
    int themeChangedCount() const { return m_posted.count(qhThemeChanged); }

    QHFakeDesktopPortal m_desktop;
    QTemporaryDir m_dir;
    // Needs m_dir for its path, so it must be declared after it: members are built in the order of
    // declaration.
    QHUserDefaults m_defaults { m_dir.filePath(QStringLiteral("settings.json")) };
    std::unique_ptr<QHEditorSettings> m_settings;
    // Declared after the settings it is built on, so it is destroyed before them.
    std::unique_ptr<QHTheme> m_theme;
    QStringList m_posted;
    QMetaObject::Connection m_observer = QObject::connect(&QHNotificationCenter::defaultCenter(),
        &QHNotificationCenter::posted, [this](const QHNotification &n) { m_posted.append(n.name); });
};

} // namespace

TEST_F(FollowingTheDesktop, ADarkDesktopAtLaunchSelectsThePreferredDarkTheme)
{
    m_defaults.setString(QStringLiteral("colourTheme"), QStringLiteral("Light"));
    m_defaults.setString(QStringLiteral("darkThemeName"), QStringLiteral("Dracula"));
    // The value 1 stands for a dark desktop and 2 for a light one.
    ASSERT_TRUE(m_desktop.publish(1));
    makeTheme();
    QHAppearancePortal portal(m_desktop.clientConnection());
    EXPECT_EQ(m_theme->name(), QHMacThemeName::light) << "the stored theme shows first";
    m_theme->startFollowingSystemAppearance(portal);
    ASSERT_TRUE(qhWaitFor([&] { return m_theme->name() == QHMacThemeName::dracula; }, 5000));
    EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("colourTheme")), QStringLiteral("Dracula"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x21, 0x22, 0x2c));
    // Leaves time for a second, unwanted change to arrive before the posts are counted.
    qhWait(100);
    EXPECT_EQ(themeChangedCount(), 1);

    // A second start adds no observer and applies nothing.
    m_theme->startFollowingSystemAppearance(portal);
    EXPECT_EQ(m_desktop.readCount(), 1);
}

TEST_F(FollowingTheDesktop, ASwitchToDarkIsAppliedAfterTheDelayAndOnlyOnce)
{
    ASSERT_TRUE(m_desktop.publish(2));
    makeTheme();
    QHAppearancePortal portal(m_desktop.clientConnection());
    // The first value is read asynchronously. Waiting for this signal proves that the light value
    // was handled and left the light theme alone, before the switch is announced.
    int initial = 0;
    QObject::connect(&portal, &QHAppearancePortal::initialValueRead, [&] { ++initial; });
    m_theme->startFollowingSystemAppearance(portal);
    ASSERT_TRUE(qhWaitFor([&] { return initial == 1; }, 5000));
    EXPECT_EQ(m_theme->name(), QHMacThemeName::light);

    int changed = 0;
    QObject::connect(&portal, &QHAppearancePortal::colorSchemeChanged, [&] { ++changed; });
    QElapsedTimer clock;
    // Started before the announcement, so the time measured can't come out shorter than the delay
    // itself.
    clock.start();
    m_desktop.announce(1);
    ASSERT_TRUE(qhWaitFor([&] { return changed == 1; }, 5000));
    // The signal has arrived but the theme must still be the old one; the change waits for
    // appearanceChangeDelayMS.
    EXPECT_EQ(m_theme->name(), QHMacThemeName::light) << "the desktop's setting is tested after the delay";
    ASSERT_TRUE(qhWaitFor([&] { return m_theme->name() == QHMacThemeName::dark; }, 5000));
    EXPECT_GE(clock.elapsed(), QHTheme::appearanceChangeDelayMS);

    m_desktop.announce(1);
    qhWait(QHTheme::appearanceChangeDelayMS * 2);
    EXPECT_EQ(themeChangedCount(), 1) << "a second event for the same state applies nothing";
}

TEST_F(FollowingTheDesktop, NothingChangesWhileNotFollowingOrForAThemeOfNoName)
{
    ASSERT_TRUE(m_desktop.publish(2));
    m_defaults.setBool(QStringLiteral("followSystemAppearance"), false);
    makeTheme();
    QHAppearancePortal portal(m_desktop.clientConnection());
    m_theme->startFollowingSystemAppearance(portal);
    m_desktop.announce(1);
    // Nothing is expected to happen, so there is no state to wait for; three delays give a wrongly
    // scheduled change time to show itself.
    qhWait(QHTheme::appearanceChangeDelayMS * 3);
    EXPECT_EQ(m_theme->name(), QHMacThemeName::light);

    m_settings->setFollowSystemAppearance(true);
    // No theme is called "Midnight", so although following is now on and the desktop is dark,
    // there is nothing to apply and nothing is posted.
    m_settings->setDarkThemeName(QStringLiteral("Midnight"));
    m_theme->applySystemAppearanceIfFollowing();
    EXPECT_EQ(m_theme->name(), QHMacThemeName::light);
    EXPECT_EQ(themeChangedCount(), 0);
}

TEST_F(FollowingTheDesktop, AThemeOfTheOtherKindGivesWayToTheDesktopsChoice)
{
    ASSERT_TRUE(m_desktop.publish(2));
    makeTheme();
    QHAppearancePortal portal(m_desktop.clientConnection());
    int initial = 0;
    QObject::connect(&portal, &QHAppearancePortal::initialValueRead, [&] { ++initial; });
    m_theme->startFollowingSystemAppearance(portal);
    ASSERT_TRUE(qhWaitFor([&] { return initial == 1; }, 5000));
    m_settings->setLightThemeName(QStringLiteral("Sea Shell"));
    // Nord is dark while the desktop is light. Selecting it records Nord as the preferred dark
    // theme, and then following brings back the preferred light one, Sea Shell.
    m_theme->setTheme(QHMacThemeName::nord);
    ASSERT_TRUE(qhWaitFor([&] { return m_theme->name() == QHMacThemeName::seaShell; }, 5000));
    EXPECT_EQ(m_settings->darkThemeName(), QStringLiteral("Nord"));
}
