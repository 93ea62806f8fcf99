/*
 * Checks how a theme loads, switches, stores its choice and tells others about it. Selecting a
 * theme is followed through its effects: the stored name, the preferred light or dark name in the
 * settings, the notifications, the application palette and the observers of single roles. The
 * fixture gives each test an empty settings file in a temporary directory and builds the theme on
 * first use, so stored values a test depends on must be written before that. The last test covers
 * the colour text used for CSS.
 */
#include "Quillhive/Themes/QHTheme.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/QHTestSupport.h"

using QHTest::PostedNames;

namespace {

class Theme : public ::testing::Test {
protected:
    Theme()
        : m_defaults(m_dir.filePath(QStringLiteral("settings.json")))
    {
        QHEditorSettings::registerDefaults(m_defaults);
    }
    // Builds the settings and the theme on the first call and returns the same theme afterwards. A
    // default written after that call is not part of what the theme loaded.
    QHTheme &theme()
    {
        if (!m_theme) {
            m_settings = std::make_unique<QHEditorSettings>(m_defaults);
            m_theme = std::make_unique<QHTheme>(m_defaults, *m_settings);
        }
        return *m_theme;
    }
    // Counts how often one member changes while the action runs. The observer is added just before
    // and removed just after, since it refers to the local counter.
    int countChanges(int member, const std::function<void()> &action)
    {
        int changes = 0;
        const auto token
            = theme().observationRegistrar().observe(member, [&](int, QHObservationRegistrar::Phase phase) {
                  // Observers are told of more than one phase of a change; adding one only for
                  // didChange keeps a single change from counting twice.
                  changes += phase == QHObservationRegistrar::Phase::didChange;
              });
        action();
        theme().observationRegistrar().removeObserver(token);
        return changes;
    }

    QTemporaryDir m_dir;
    QHUserDefaults m_defaults;
    // Stands before m_theme because the theme is built on these settings and must be destroyed
    // first.
    std::unique_ptr<QHEditorSettings> m_settings;
    std::unique_ptr<QHTheme> m_theme;
};

} // namespace

TEST_F(Theme, LoadsTheStoredThemeWithoutWritingOrPosting)
{
    // Must exist before the first call to theme(), so that a notification posted during loading
    // would be caught.
    PostedNames posted;
    EXPECT_EQ(theme().name(), QHMacThemeName::light);
    EXPECT_EQ(hexString(theme().backgroundText()), QStringLiteral("#ffffff"));
    EXPECT_FALSE(m_defaults.hasStoredValue(QStringLiteral("colourTheme")));
    EXPECT_TRUE(posted.names.isEmpty());
}

TEST_F(Theme, AStoredNameOfNoThemeLoadsLight)
{
    // Two wrong spellings of real themes and a name that belongs to none; matching does not
    // correct case.
    for (const QString &stored :
        { QStringLiteral("nord"), QStringLiteral("Solarized light"), QStringLiteral("Sepia") }) {
        SCOPED_TRACE(stored.toStdString());
        m_defaults.setString(QStringLiteral("colourTheme"), stored);
        // Made afresh on each pass, as the fixture's own theme loads only once and would not see
        // the new stored name.
        QHEditorSettings settings(m_defaults);
        QHTheme loaded(m_defaults, settings);
        EXPECT_EQ(loaded.name(), QHMacThemeName::light);
        EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("colourTheme")), stored) << "kept until the next selection";
    }
    m_defaults.setString(QStringLiteral("colourTheme"), QStringLiteral("Nord"));
    QHEditorSettings settings(m_defaults);
    EXPECT_EQ(QHTheme(m_defaults, settings).name(), QHMacThemeName::nord);
}

TEST_F(Theme, SelectingAThemeStoresItRecordsItsKindAndPostsOnce)
{
    PostedNames posted;
    // Dynamic is a light theme, so it becomes the preferred light name and the preferred dark one
    // stays "Dark".
    theme().setTheme(QHMacThemeName::dynamic);
    EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("colourTheme")), QStringLiteral("Dynamic"));
    EXPECT_EQ(m_settings->lightThemeName(), QStringLiteral("Dynamic"));
    EXPECT_EQ(m_settings->darkThemeName(), QStringLiteral("Dark"));
    // The settings post first because the preferred name is recorded before the theme announces
    // itself.
    EXPECT_EQ(posted.names, (QStringList { qhEditorSettingsChanged, qhThemeChanged }));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme().toolbarBackground());

    // Storing the preferred name in advance means that selecting Nord finds it already equal, and
    // so the settings have nothing to post.
    m_settings->setDarkThemeName(QStringLiteral("Nord"));
    posted.names.clear();
    theme().setTheme(QHMacThemeName::nord);
    EXPECT_EQ(posted.names, QStringList { qhThemeChanged }) << "an equal preferred name is left alone";
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x3b, 0x42, 0x52));

    // The same theme again runs every step, but the name does not change.
    posted.names.clear();
    // Removing the stored name makes it visible that selecting the current theme writes it again.
    m_defaults.removeObject(QStringLiteral("colourTheme"));
    const int nameChanges = countChanges(QHTheme::nameMember, [&] { theme().setTheme(QHMacThemeName::nord); });
    EXPECT_EQ(nameChanges, 0);
    EXPECT_EQ(posted.names, QStringList { qhThemeChanged });
    EXPECT_EQ(m_defaults.stringForKey(QStringLiteral("colourTheme")), QStringLiteral("Nord"));
}

TEST_F(Theme, RolesNotifyOnlyWhenTheirColourChanges)
{
    const int member = QHTheme::roleMember(QHColorRole::bodyText);
    const QColor current = theme().bodyText();
    // rgb() has 8 bits a channel while QColor holds 16, so the rebuilt colour may differ in its
    // lowest bits. It must still count as the same colour.
    EXPECT_EQ(countChanges(member, [&] { theme().setColor(QHColorRole::bodyText, QColor(current.rgb())); }), 0);
    QColor translucent = current;
    translucent.setAlphaF(0.5);
    // The base colour is unchanged, so this shows that alpha takes part in the comparison.
    EXPECT_EQ(countChanges(member, [&] { theme().setColor(QHColorRole::bodyText, translucent); }), 1);

    // Applying the palette in place changes nothing; a real switch notifies each changed role once.
    theme().applyPalette(QHMacThemeName::light);
    // One counter is shared by the observers of all roles, so the total must equal the number of
    // roles when each changes once.
    int changes = 0;
    std::vector<QHObservationRegistrar::Token> tokens;
    for (int role = 0; role < QHColorRoles::count; ++role) {
        tokens.push_back(theme().observationRegistrar().observe(
            QHTheme::roleMember(QHColorRole(role)), [&](int, QHObservationRegistrar::Phase phase) {
                changes += phase == QHObservationRegistrar::Phase::didChange;
            }));
    }
    theme().applyPalette(QHMacThemeName::light);
    EXPECT_EQ(changes, 0);
    theme().applyPalette(QHMacThemeName::dark);
    // Light and dark differ in each role. A role notified twice would push the total above the
    // count.
    EXPECT_EQ(changes, QHColorRoles::count);
    theme().applyPalette(QHMacThemeName::light);
    // Alphas become bytes by rounding: 0.18 × 255 is 45.9, so 46 or 2e; 0.75 gives 191 or bf; 0.85
    // gives 217 or d9.
    EXPECT_EQ(hexString(theme().tableEditorRangeSelectionFill()), QStringLiteral("#0073e62e"));
    EXPECT_EQ(hexString(theme().tableEditorRangeSelectionStroke()), QStringLiteral("#0073e6bf"));
    EXPECT_EQ(hexString(theme().tableEditorAffordanceAccent()), QStringLiteral("#0073e6d9"));
}

TEST_F(Theme, DynamicKeepsTheTaskCirclesItFinds)
{
    // Stored before the first call to theme(), so that Dynamic is the first palette applied and
    // the circles still hold their starting colours.
    m_defaults.setString(QStringLiteral("colourTheme"), QStringLiteral("Dynamic"));
    EXPECT_EQ(theme().taskCircleDone(), QColor::fromRgbF(0.3f, 0.75f, 0.35f, 0.8f)) << "the placeholder at start";
    EXPECT_EQ(theme().taskCircleOverdue(), QColor::fromRgbF(0.84f, 0.33f, 0.37f, 1.0f));
    // Dracula does give circle colours. Dynamic has none and leaves them in place, so its circles
    // depend on the theme shown before it.
    theme().setTheme(QHMacThemeName::dracula);
    theme().setTheme(QHMacThemeName::dynamic);
    EXPECT_EQ(hexString(theme().taskCircleOverdue()), QStringLiteral("#ff5555"));
}

TEST_F(Theme, HelpersForHeadingsListsAndHtml)
{
    theme().setTheme(QHMacThemeName::dracula);
    EXPECT_EQ(theme().headingColor(1), theme().heading1Color());
    EXPECT_EQ(theme().headingColor(5), theme().heading5Color());
    // Levels outside 1 to 5 get a fallback instead of a heading role, and it differs between this
    // dark theme and the light one below.
    for (int level : { 0, -1, 6 })
        EXPECT_EQ(theme().headingColor(level), QColor::fromRgbF(0.93f, 0.55f, 0.68f, 1.0f));
    EXPECT_TRUE(theme().tableBackgroundLuminance().isDark);
    EXPECT_EQ(theme().previewBackground().hex, QStringLiteral("#282a36"));
    EXPECT_TRUE(theme().previewBackground().isDark);

    theme().setTheme(QHMacThemeName::gruvboxLight);
    EXPECT_EQ(theme().headingColor(6), QColor::fromRgbF(0.72f, 0.18f, 0.42f, 1.0f));
    EXPECT_FALSE(theme().tableBackgroundLuminance().isDark);
    // The theme stays Gruvbox Light, yet the answer turns to dark: it is worked out from the
    // current table colour, not from the theme's kind. Greys of 0.49 and 0.51 place the border
    // near the middle.
    theme().setColor(QHColorRole::tableBackground, QColor::fromRgbF(0.49f, 0.49f, 0.49f));
    EXPECT_TRUE(theme().tableBackgroundLuminance().isDark);
    theme().setColor(QHColorRole::tableBackground, QColor::fromRgbF(0.51f, 0.51f, 0.51f));
    EXPECT_FALSE(theme().tableBackgroundLuminance().isDark);
}

TEST(QHThemeHexString, CssColourText)
{
    EXPECT_EQ(hexString(QColor(Qt::white)), QStringLiteral("#ffffff"));
    // 0.48 × 255 is 122.4, so 122 or 7a; the alpha of 0.25 gives 64 or 40.
    EXPECT_EQ(hexString(QColor::fromRgbF(0, 0.48f, 1, 0.25f)), QStringLiteral("#007aff40"));
    // An alpha of 0.9995 rounds to 255, so it counts as opaque and the alpha digits are dropped.
    EXPECT_EQ(hexString(QColor::fromRgbF(1, 0, 0, 0.9995f)), QStringLiteral("#ff0000"));
    EXPECT_EQ(hexString(QColor::fromHsvF(0.5f, 1, 1)), QStringLiteral("#00ffff")) << "converted to RGB first";
    // An invalid colour gives opaque black rather than an empty string.
    EXPECT_EQ(hexString(QColor()), QStringLiteral("#000000"));
}
