// The Appearance tab over a theme that follows a stand-in desktop portal on a private bus: the
// preferred theme of each side, the fixed theme, and the credit line of the theme in force.

#include "Quillhive/SettingsWindow/ThemeSettingsView.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/QHPlatform/QHFakeDesktopPortal.h"
#include "tests/SettingsWindow/QHSettingsPaneFixture.h"

#include <QGroupBox>
#include <QRadioButton>

namespace {

// Builds a theme, the portal it listens to and the pane on top, while the base fixture keeps the
// panes. Members of a derived class are destroyed before those of its base, so without the clear
// in the destructor a pane would outlive the theme it refers to.
class Appearance : public SettingsPane {
protected:
    // The pane goes before the theme it follows.
    ~Appearance() override { panes.clear(); }
    // A theme following a desktop that prefers dark (1) or light (2), and the pane over it.
    ThemeSettingsView *open(uint colorScheme)
    {
        // This method returns a value, so ASSERT cannot be used in it; a failure is recorded and
        // the set-up goes on.
        EXPECT_TRUE(desktop.isRunning()) << "dbus-daemon did not start";
        // Published before the client connects, so the theme's first read already finds the wanted
        // scheme.
        EXPECT_TRUE(desktop.publish(colorScheme));
        // The theme is created here and not with the fixture, so a test can change preferences
        // before open() and have the theme start from them.
        theme = std::make_unique<QHTheme>(defaults, *settings);
        portal = std::make_unique<QHAppearancePortal>(desktop.clientConnection());
        theme->startFollowingSystemAppearance(*portal);
        // Both conditions are needed. With a light desktop the dark flag may be false before
        // anything has been read, so the flag alone would prove nothing; the count shows that the
        // portal was asked.
        EXPECT_TRUE(qhWaitFor([&] { return desktop.readCount() == 1 && theme->systemIsDark() == (colorScheme == 1); },
            5000));
        // The portal counts a read on its own side, and the answer may still be on its way to the
        // theme, so a short wait follows before the pane is built.
        qhWait(50);
        ThemeSettingsView *pane = make<ThemeSettingsView>(*theme);
        pane->show();
        // Cleared last, so the list then holds only keys written by what the test itself does.
        written.clear();
        return pane;
    }
    // The picker of the section with that title; its rows by theme name.
    static QGroupBox *picker(QWidget *pane, const QString &title)
    {
        // Finds hidden sections as well, so a test has to check separately whether the section it
        // gets is shown.
        for (QGroupBox *box : pane->findChildren<QGroupBox *>())
            if (box->title() == title)
                return box;
        ADD_FAILURE() << "no section " << title.toStdString();
        return nullptr;
    }
    // The rows come in the order of the child widgets, and the tests compare that order too.
    static QStringList rowsOf(QGroupBox *box)
    {
        QStringList names;
        for (QRadioButton *row : box->findChildren<QRadioButton *>())
            names.append(row->text());
        return names;
    }
    // Empty when no row is checked, which cannot be confused with a theme because every row is
    // named.
    static QString checkedRow(QGroupBox *box)
    {
        for (QRadioButton *row : box->findChildren<QRadioButton *>())
            if (row->isChecked())
                return row->text();
        return {};
    }
    // A click goes the way a user's would and emits clicked; setChecked would leave out code
    // connected to that signal.
    static void choose(QGroupBox *box, const QString &theme) { findNamed<QRadioButton>(box, theme)->click(); }
    // The credit is recognised by its ending, so it is found whatever theme it names. A label that
    // exists but is hidden counts as no credit.
    static std::optional<QString> creditShown(QWidget *pane)
    {
        for (QLabel *label : pane->findChildren<QLabel *>())
            if (label->text().endsWith(QStringLiteral(" — MIT License")))
                return label->isVisibleTo(pane) ? std::optional(label->text()) : std::nullopt;
        return std::nullopt;
    }

    // Declared first and so destroyed last: the portal object uses a connection that comes from
    // this desktop.
    QHFakeDesktopPortal desktop;
    std::unique_ptr<QHTheme> theme;
    std::unique_ptr<QHAppearancePortal> portal;
    // Records from the start of the fixture, including what is posted while the theme starts up,
    // so tests that count notifications clear it first.
    PostedNames posted;
};

} // namespace

TEST_F(Appearance, AFreshInstallationFollowsTheDesktopWithLightAndDark)
{
    ThemeSettingsView *pane = open(2);
    EXPECT_TRUE(switchNamed(pane, QStringLiteral("Follow system light/dark mode"))->isChecked());
    EXPECT_TRUE(showsText(pane, QStringLiteral("The app automatically switches between your chosen light and dark "
                                               "themes when the system appearance changes.")));
    QGroupBox *light = picker(pane, QStringLiteral("Light Appearance"));
    QGroupBox *dark = picker(pane, QStringLiteral("Dark Appearance"));
    EXPECT_TRUE(light->isVisibleTo(pane));
    EXPECT_TRUE(dark->isVisibleTo(pane));
    // The fixed picker exists all the time and is only hidden while the theme follows the desktop.
    EXPECT_FALSE(picker(pane, QStringLiteral("Colour Theme"))->isVisibleTo(pane));
    EXPECT_EQ(rowsOf(light),
        QStringList({ "Light", "Solarized Light", "Dynamic", "Catppuccin Latte", "Gruvbox Light", "Sea Shell" }));
    EXPECT_EQ(rowsOf(dark),
        QStringList({ "Solarized Dark", "Dark", "Slate", "Mocha", "Nord", "Catppuccin Mocha", "Dracula" }));
    EXPECT_EQ(checkedRow(light), QStringLiteral("Light"));
    EXPECT_EQ(checkedRow(dark), QStringLiteral("Dark"));
    EXPECT_EQ(creditShown(pane), std::nullopt) << "our own themes have no credit line";
    const QList<QGroupBox *> sections = pane->findChildren<QGroupBox *>();
    // Counts visible sections only. The two pickers are among the three, so an empty box left for
    // the credit would make it four.
    EXPECT_EQ(std::count_if(sections.begin(), sections.end(), [&](QGroupBox *box) { return box->isVisibleTo(pane); }), 3)
        << "no empty section where the credit would be";
    EXPECT_TRUE(written.isEmpty()) << "showing the pane writes nothing";
}

TEST_F(Appearance, WithADarkDesktopALightChoiceIsStoredAndADarkOneAppliedWithItsCredit)
{
    ThemeSettingsView *pane = open(1);
    // The rest depends on a dark theme being in force, so the test stops here if it is not.
    ASSERT_EQ(theme->name(), QHMacThemeName::dark);
    posted.names.clear();

    // The desktop is dark, so a light choice is only saved for later: one key is written, and the
    // theme in force stays without a notification.
    choose(picker(pane, QStringLiteral("Light Appearance")), QStringLiteral("Sea Shell"));
    EXPECT_EQ(settings->lightThemeName(), QStringLiteral("Sea Shell"));
    EXPECT_EQ(theme->name(), QHMacThemeName::dark) << "the editor keeps its dark theme";
    EXPECT_EQ(written, QStringList({ "lightThemeName" }));
    EXPECT_EQ(posted.count(qhThemeChanged), 0);

    choose(picker(pane, QStringLiteral("Dark Appearance")), QStringLiteral("Nord"));
    EXPECT_EQ(theme->name(), QHMacThemeName::nord);
    EXPECT_EQ(settings->darkThemeName(), QStringLiteral("Nord"));
    // Exactly one: saving the preference and applying the theme must not each announce the change.
    EXPECT_EQ(posted.count(qhThemeChanged), 1);
    EXPECT_EQ(creditShown(pane), QStringLiteral("Nord theme by Arctic Ice Studio — MIT License"));
}

TEST_F(Appearance, FollowOffKeepsTheThemeAndAFixedChoiceBecomesThePreferenceOfItsSide)
{
    ThemeSettingsView *pane = open(1);
    QCheckBox *follow = switchNamed(pane, QStringLiteral("Follow system light/dark mode"));
    posted.names.clear();
    // Turning follow off keeps the theme in force, so nothing changes on screen and nothing is
    // posted; only the choice of pickers differs.
    follow->click();
    EXPECT_FALSE(settings->followSystemAppearance());
    EXPECT_EQ(theme->name(), QHMacThemeName::dark);
    EXPECT_EQ(posted.count(qhThemeChanged), 0);
    QGroupBox *fixed = picker(pane, QStringLiteral("Colour Theme"));
    EXPECT_TRUE(fixed->isVisibleTo(pane));
    EXPECT_FALSE(picker(pane, QStringLiteral("Light Appearance"))->isVisibleTo(pane));
    // The six light and seven dark themes of the two other pickers, now in one list with an order
    // of its own.
    EXPECT_EQ(rowsOf(fixed).size(), 13);
    EXPECT_EQ(rowsOf(fixed).first(), QStringLiteral("Light"));
    EXPECT_EQ(rowsOf(fixed).last(), QStringLiteral("Sea Shell"));
    EXPECT_EQ(checkedRow(fixed), QStringLiteral("Dark")) << "the theme in force";

    // A fixed choice is also saved as the preference of its own side: Dracula replaces the dark
    // name here, and Dynamic below replaces the light one while Dracula stays.
    choose(fixed, QStringLiteral("Dracula"));
    EXPECT_EQ(theme->name(), QHMacThemeName::dracula);
    EXPECT_EQ(settings->darkThemeName(), QStringLiteral("Dracula"));
    EXPECT_EQ(creditShown(pane), QStringLiteral("Dracula theme by Zeno Rocha — MIT License"));
    choose(fixed, QStringLiteral("Dynamic"));
    EXPECT_EQ(settings->lightThemeName(), QStringLiteral("Dynamic")) << "Dynamic is a light theme";
    EXPECT_EQ(settings->darkThemeName(), QStringLiteral("Dracula"));

    // Follow on again with the desktop dark: the preferred dark theme, Dracula, comes back.
    follow->click();
    // Dynamic was in force until the click, so Dracula can only have come from the dark preference
    // saved by the earlier fixed choice.
    EXPECT_EQ(theme->name(), QHMacThemeName::dracula);
}

TEST_F(Appearance, FollowOnAppliesThePreferredThemeOnlyWhenItIsNotInForce)
{
    // Both are set before the theme exists. With follow off, the preferred light theme is not
    // applied at the start, so the plain light theme is in force when the pane opens.
    settings->setLightThemeName(QStringLiteral("Gruvbox Light"));
    settings->setFollowSystemAppearance(false);
    ThemeSettingsView *pane = open(2);
    QCheckBox *follow = switchNamed(pane, QStringLiteral("Follow system light/dark mode"));
    ASSERT_EQ(theme->name(), QHMacThemeName::light);
    follow->click();
    EXPECT_EQ(theme->name(), QHMacThemeName::gruvboxLight) << "applied at once";
    EXPECT_EQ(creditShown(pane), QStringLiteral("Gruvbox theme by Pavel Pertsev — MIT License"));

    // Turning follow off leaves Gruvbox Light in force, which sets up the case where the preferred
    // theme and the current one are the same.
    follow->click();
    // Cleared between the two clicks, so only turning follow on again is counted.
    posted.names.clear();
    follow->click();
    EXPECT_TRUE(settings->followSystemAppearance());
    EXPECT_EQ(posted.count(qhThemeChanged), 0) << "Gruvbox Light was in force already";
}
