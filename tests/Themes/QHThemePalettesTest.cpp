/*
 * Pins the theme names and the colours of all thirteen palettes to literal values, so that an
 * accidental edit to a palette shows up as a failure. The name test covers the order of the cases,
 * their stored spelling, their dark or light kind and their credits. The palette tests then look
 * up each theme by its case: one compares seventeen main colours as text, the other checks
 * relations between roles, such as colours that must share a base and differ only in alpha. Small
 * helpers turn colours into text or whole hundredths so that rounding inside QColor can't upset a
 * comparison.
 */
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Themes/QHThemePalettes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Roles are optional in a palette. An absent one becomes "(none)", which matches no colour text,
// so a lost role fails the comparison instead of reading an empty optional.
QString hexOf(QHMacThemeName theme, QHColorRole role)
{
    const std::optional<QColor> &color = QHThemePalettes::palette(theme)[role];
    return color ? hexString(*color) : QStringLiteral("(none)");
}

// In hundredths, as the palettes give them.
long alphaOf(const QColor &color)
{
    // QColor keeps alpha as a 16-bit integer, so 0.35 comes back as roughly 0.349996. Rounded to
    // hundredths it is 35 again and can be compared exactly.
    return std::lround(color.alphaF() * 100);
}

long hundredths(double alpha)
{
    return std::lround(alpha * 100);
}

// Takes its argument by value and changes the copy. With alpha out of the way, two colours can be
// compared by their base alone.
QColor opaque(QColor color)
{
    color.setAlphaF(1);
    return color;
}

} // namespace

TEST(QHMacThemeName, CasesNamesAndKinds)
{
    QStringList names;
    for (QHMacThemeName theme : QHMacThemeNames::allCases)
        names.append(QHMacThemeNames::rawValue(theme));
    // Compared as a whole list, so the order of allCases is fixed along with the spelling. A new
    // theme must be added here at its place.
    EXPECT_EQ(names,
        (QStringList { "Light", "Solarized Light", "Dynamic", "Solarized Dark", "Dark", "Slate", "Mocha", "Nord",
            "Catppuccin Latte", "Catppuccin Mocha", "Dracula", "Gruvbox Light", "Sea Shell" }));
    // Each stored name must lead back to its own case, or a saved selection would load as another
    // theme.
    for (QHMacThemeName theme : QHMacThemeNames::allCases)
        EXPECT_EQ(QHMacThemeNames::fromRawValue(QHMacThemeNames::rawValue(theme)), theme);
    // Matching is exact: a different case or a leading space gives no theme rather than a near
    // match.
    EXPECT_EQ(QHMacThemeNames::fromRawValue(QStringLiteral("dark")), std::nullopt);
    EXPECT_EQ(QHMacThemeNames::fromRawValue(QStringLiteral("Solarized light")), std::nullopt);
    EXPECT_EQ(QHMacThemeNames::fromRawValue(QStringLiteral(" Nord")), std::nullopt);

    QStringList dark;
    for (QHMacThemeName theme : QHMacThemeNames::allCases) {
        if (QHMacThemeNames::isDark(theme))
            dark.append(QHMacThemeNames::rawValue(theme));
    }
    // The dark themes in the order of allCases. The kind matters beyond display, as it decides
    // whether a selection is recorded as the preferred light or dark theme.
    EXPECT_EQ(
        dark, (QStringList { "Solarized Dark", "Dark", "Slate", "Mocha", "Nord", "Catppuccin Mocha", "Dracula" }));

    // These themes carry no credit at all, which is an absent value and not an empty string.
    for (QHMacThemeName theme : { QHMacThemeName::light, QHMacThemeName::dynamic, QHMacThemeName::dark,
             QHMacThemeName::slate, QHMacThemeName::mocha, QHMacThemeName::seaShell })
        EXPECT_EQ(QHMacThemeNames::credit(theme), std::nullopt);
    EXPECT_EQ(QHMacThemeNames::credit(QHMacThemeName::catppuccinMocha),
        QStringLiteral("Catppuccin theme by Catppuccin Org — MIT License"));
    // Writing std::pair without its types lets the literals decay to plain pointers, so entries
    // with names of different lengths have one type, as the braced list requires.
    for (auto [theme, family] :
        { std::pair { QHMacThemeName::solarizedLight, "Solarized" },
            std::pair { QHMacThemeName::solarizedDark, "Solarized" }, std::pair { QHMacThemeName::nord, "Nord" },
            std::pair { QHMacThemeName::dracula, "Dracula" }, std::pair { QHMacThemeName::gruvboxLight, "Gruvbox" } }) {
        // An absent credit becomes an empty string here, so it fails the two text checks below
        // instead of throwing.
        const QString credit = QHMacThemeNames::credit(theme).value_or(QString());
        EXPECT_TRUE(credit.startsWith(QString::fromLatin1(family) + QStringLiteral(" theme by ")))
            << credit.toStdString();
        EXPECT_TRUE(credit.endsWith(QStringLiteral(" — MIT License"))) << credit.toStdString();
    }
}

// The published surfaces, texts and accents of every palette, as the theme pane shows them.
TEST(QHThemePalettes, SurfacesTextsAndAccents)
{
    using R = QHColorRole;
    // The order of these roles is the order of the colours in each row below; a change to one must
    // be made to the other.
    const std::vector<R> columns { R::backgroundText, R::codeBlockBackground, R::tableBackground,
        R::containerBackground, R::toolbarBackground, R::bodyText, R::headingText, R::lightText, R::accentText,
        R::linkText, R::heading1Color, R::heading2Color, R::heading3Color, R::heading4Color, R::heading5Color,
        R::selectionColor, R::highlightBackground };
    // Eight digits after the sign mean a translucent colour with alpha last. The light selection
    // "#007aff40" has alpha 0.25: 0.25 × 255 is 63.75, rounded to 64, which is 40 in hexadecimal.
    // Six digits mean an opaque one, such as the Sea Shell selection.
    const std::vector<std::pair<QHMacThemeName, QStringList>> rows {
        { QHMacThemeName::light,
            { "#ffffff", "#ebebeb", "#f7f7f7", "#f0f0f0", "#f0f0f0", "#262626", "#0d0d0d", "#888888", "#007aff",
                "#007aff", "#0073e6", "#8c4dcc", "#d9801a", "#33a659", "#4099b3", "#007aff40", "#fff27366" } },
        { QHMacThemeName::dark,
            { "#1f1f1f", "#333333", "#2b2b2b", "#262626", "#262626", "#d9d9d9", "#f2f2f2", "#8c8c8c", "#66b3ff",
                "#66b3ff", "#73b3ff", "#bf8cf2", "#ffb340", "#66d180", "#66c7d9", "#66b3ff40", "#ffd93380" } },
        { QHMacThemeName::solarizedLight,
            { "#fdf6e3", "#e8e3cf", "#eee8d5", "#e9e3d0", "#e9e3d0", "#657b83", "#586e75", "#73878c", "#268bd2",
                "#268bd2", "#268bd2", "#6c71c4", "#d33682", "#2aa198", "#859900", "#268bd240", "#f24d8c59" } },
        { QHMacThemeName::dynamic,
            { "#ededed", "#d6dbde", "#ededed", "#d9dbe0", "#e6e6e6", "#000000", "#000000", "#787878", "#990000",
                "#384f70", "#990000", "#30455e", "#9e5400", "#007a00", "#964a96", "#384f704d", "#99000033" } },
        { QHMacThemeName::solarizedDark,
            { "#0b3742", "#144d59", "#07181e", "#041116", "#041116", "#93a1a1", "#aab5b5", "#76898e", "#268bd2",
                "#268bd2", "#268bd2", "#6c71c4", "#d33682", "#2aa198", "#859900", "#268bd240", "#b5890066" } },
        { QHMacThemeName::slate,
            { "#2e333b", "#424a54", "#383d45", "#333840", "#333840", "#c7ccd1", "#e0e6eb", "#8c9199", "#59a6e6",
                "#59a6e6", "#66adf2", "#ad85e6", "#f2ad47", "#61c77a", "#61bfd1", "#59a6e640", "#ffd93380" } },
        { QHMacThemeName::mocha,
            { "#33291f", "#4d4033", "#40362b", "#3b3026", "#3b3026", "#d1c2b0", "#ebdecc", "#998a78", "#d68c47",
                "#d68c47", "#d68c47", "#b380bf", "#e6a640", "#80b359", "#73b3b8", "#d68c4740", "#ffcc4080" } },
        { QHMacThemeName::nord,
            { "#2e3440", "#3b4252", "#3b4252", "#2e3440", "#3b4252", "#d8dee9", "#eceff4", "#7b88a1", "#88c0d0",
                "#88c0d0", "#88c0d0", "#b48ead", "#d08770", "#a3be8c", "#8fbcbb", "#88c0d040", "#ebcb8b80" } },
        { QHMacThemeName::catppuccinLatte,
            { "#eff1f5", "#e6e9ef", "#e6e9ef", "#dce0e8", "#e6e9ef", "#4c4f69", "#3c3f58", "#7c7f93", "#1e66f5",
                "#1e66f5", "#1e66f5", "#8839ef", "#fe640b", "#40a02b", "#179299", "#1e66f540", "#df8e1d4d" } },
        { QHMacThemeName::catppuccinMocha,
            { "#1e1e2e", "#313244", "#181825", "#11111b", "#181825", "#cdd6f4", "#cdd6f4", "#7f849c", "#89b4fa",
                "#89b4fa", "#89b4fa", "#cba6f7", "#fab387", "#a6e3a1", "#94e2d5", "#89b4fa40", "#f9e2af80" } },
        { QHMacThemeName::dracula,
            { "#282a36", "#44475a", "#21222c", "#21222c", "#21222c", "#f8f8f2", "#f8f8f2", "#6272a4", "#bd93f9",
                "#bd93f9", "#8be9fd", "#bd93f9", "#ffb86c", "#50fa7b", "#ff79c6", "#bd93f940", "#f1fa8c80" } },
        { QHMacThemeName::gruvboxLight,
            { "#fbf1c7", "#ebdbb2", "#ebdbb2", "#ebdbb2", "#ebdbb2", "#3c3836", "#282828", "#928374", "#076678",
                "#076678", "#076678", "#8f3f71", "#af3a03", "#427b58", "#79740e", "#07667840", "#e640804d" } },
        { QHMacThemeName::seaShell,
            { "#fcfaf1", "#e1e6e2", "#f3f1e9", "#ebebdf", "#f3f1e9", "#222222", "#50565d", "#777777", "#007494",
                "#4d798b", "#007494", "#764ca2", "#ad5b00", "#008100", "#50565d", "#c0dfe8", "#00749433" } },
    };
    for (const auto &[theme, expected] : rows) {
        SCOPED_TRACE(QHMacThemeNames::rawValue(theme).toStdString());
        QStringList actual;
        for (R role : columns)
            actual.append(hexOf(theme, role));
        // Comparing whole lists prints all seventeen colours of a failing theme at once, and the
        // trace above names the theme.
        EXPECT_EQ(actual, expected);
    }
}

TEST(QHThemePalettes, RulesThatHoldInEveryPalette)
{
    using R = QHColorRole;
    // Alphas of the translucent roles: tag, highlight, find, selection, warning, info, accent banner,
    // selected table-editor cell.
    const std::vector<std::pair<QHMacThemeName, std::array<double, 8>>> alphas {
        { QHMacThemeName::light, { 1, 0.4, 0.35, 0.25, 0.2, 0.12, 0.08, 1 } },
        { QHMacThemeName::solarizedLight, { 1, 0.35, 0.45, 0.25, 0.12, 0.12, 0.08, 1 } },
        { QHMacThemeName::dynamic, { 1, 0.2, 0.3, 0.3, 0.15, 0.12, 0.08, 0.15 } },
        { QHMacThemeName::solarizedDark, { 1, 0.4, 0.5, 0.25, 0.1, 0.1, 0.08, 1 } },
        { QHMacThemeName::dark, { 1, 0.5, 0.6, 0.25, 0.12, 0.12, 0.1, 1 } },
        { QHMacThemeName::slate, { 1, 0.5, 0.6, 0.25, 0.12, 0.12, 0.1, 1 } },
        { QHMacThemeName::mocha, { 1, 0.5, 0.6, 0.25, 0.12, 0.12, 0.1, 1 } },
        { QHMacThemeName::nord, { 0.3, 0.5, 0.6, 0.25, 0.15, 0.25, 0.1, 0.3 } },
        { QHMacThemeName::catppuccinLatte, { 0.12, 0.3, 0.4, 0.25, 0.15, 0.12, 0.08, 0.12 } },
        { QHMacThemeName::catppuccinMocha, { 0.15, 0.5, 0.6, 0.25, 0.12, 0.15, 0.1, 0.15 } },
        { QHMacThemeName::dracula, { 0.15, 0.5, 0.6, 0.25, 0.1, 0.15, 0.08, 0.15 } },
        { QHMacThemeName::gruvboxLight, { 0.12, 0.3, 0.4, 0.25, 0.15, 0.12, 0.08, 0.12 } },
        { QHMacThemeName::seaShell, { 1, 0.2, 0.3, 1, 0.15, 0.12, 0.08, 0.15 } },
    };
    for (const auto &[theme, expectedAlphas] : alphas) {
        SCOPED_TRACE(QHMacThemeNames::rawValue(theme).toStdString());
        const QHThemePalette &palette = QHThemePalettes::palette(theme);
        // An absent role becomes an invalid QColor, so two absent roles would compare as equal
        // below. The count of given colours near the end of the loop is what notices an absence.
        const auto at = [&](R role) { return palette[role].value_or(QColor()); };
        std::array<long, 8> actual {};
        std::array<long, 8> expected {};
        // The order must match the eight numbers in each row of the table above, since the two are
        // paired by index.
        const std::array<R, 8> translucent { R::tagBackground, R::highlightBackground, R::findHighlightBackground,
            R::selectionColor, R::bannerWarningBackground, R::bannerInfoBackground, R::bannerAccentBackground,
            R::tableEditorSelectedCellBackground };
        for (size_t i = 0; i < translucent.size(); ++i)
            actual[i] = alphaOf(at(translucent[i]));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = hundredths(expectedAlphas[i]);
        // The arrays are compared whole, so a failure shows all eight alphas. For Nord both sides
        // should read 30, 50, 60, 25, 15, 25, 10, 30.
        EXPECT_EQ(actual, expected);

        // Several table-editor roles and the tag text have no colour of their own but repeat
        // another role. Changing body text or the first heading in a palette means changing these
        // with it.
        EXPECT_EQ(at(R::tagText), at(R::bodyText));
        EXPECT_EQ(at(R::tableEditorCellText), at(R::bodyText));
        EXPECT_EQ(at(R::tableEditorToolbarTint), at(R::bodyText));
        EXPECT_EQ(at(R::tableEditorHeaderLineText), at(R::heading1Color));
        // The three editor accents are the first heading's colour at fixed alphas, the same in
        // each theme. Base and alpha are checked apart, so a failure tells which of them is off.
        for (auto [role, alpha] : { std::pair { R::tableEditorRangeSelectionFill, 0.18 },
                 std::pair { R::tableEditorRangeSelectionStroke, 0.75 },
                 std::pair { R::tableEditorAffordanceAccent, 0.85 } }) {
            EXPECT_EQ(opaque(at(role)), opaque(at(R::heading1Color)));
            EXPECT_EQ(alphaOf(at(role)), hundredths(alpha));
        }
        EXPECT_EQ(opaque(at(R::bannerAccentBackground)), opaque(at(R::accentText)));
        EXPECT_EQ(alphaOf(at(R::blockquoteStripe)), 60);
        // In the other themes, find and highlight share a base colour and may differ in alpha.
        // Light is left out of this rule.
        if (theme != QHMacThemeName::light) {
            EXPECT_EQ(opaque(at(R::findHighlightBackground)), opaque(at(R::highlightBackground)));
        }
        // Dynamic must leave the task circles absent, not merely transparent: a theme that applies
        // it then keeps the circle colours it had before.
        if (theme == QHMacThemeName::dynamic) {
            EXPECT_FALSE(palette[R::taskCircleDone] || palette[R::taskCircleOverdue] || palette[R::taskCircleActive]);
        } else {
            EXPECT_EQ(alphaOf(at(R::taskCircleDone)), 80);
            EXPECT_EQ(alphaOf(at(R::taskCircleActive)), 80);
            EXPECT_EQ(alphaOf(at(R::taskCircleOverdue)), 100);
        }
        // Adds one for each role that has a colour, as true counts as 1.
        int given = 0;
        for (const std::optional<QColor> &color : palette.colors)
            given += color.has_value();
        // Dynamic has three fewer than the others, which are its three absent task circles: 57 - 3
        // = 54.
        EXPECT_EQ(given, theme == QHMacThemeName::dynamic ? 54 : 57);
        // Dark themes have dark backgrounds and light text, the others the reverse.
        EXPECT_EQ(at(R::backgroundText).lightnessF() < 0.5, QHMacThemeNames::isDark(theme));
        // Together with the line above, this ties isDark to the real colours. Light has body text
        // "#262626", a lightness of about 0.15, so the comparison is false, as isDark must be.
        EXPECT_EQ(at(R::bodyText).lightnessF() > 0.5, QHMacThemeNames::isDark(theme));
    }
}
