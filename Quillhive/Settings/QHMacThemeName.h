#pragma once
// The built-in colour themes. The raw value is both the name shown to the user and the stored
// form under "colourTheme", "lightThemeName" and "darkThemeName"; lists keep this order.

#include <QString>

#include <array>
#include <optional>

enum class QHMacThemeName {
    light,
    solarizedLight,
    dynamic,
    solarizedDark,
    dark,
    slate,
    mocha,
    nord,
    catppuccinLatte,
    catppuccinMocha,
    dracula,
    gruvboxLight,
    seaShell,
};

namespace QHMacThemeNames {

inline constexpr std::array<QHMacThemeName, 13> allCases { QHMacThemeName::light, QHMacThemeName::solarizedLight,
    QHMacThemeName::dynamic, QHMacThemeName::solarizedDark, QHMacThemeName::dark, QHMacThemeName::slate,
    QHMacThemeName::mocha, QHMacThemeName::nord, QHMacThemeName::catppuccinLatte, QHMacThemeName::catppuccinMocha,
    QHMacThemeName::dracula, QHMacThemeName::gruvboxLight, QHMacThemeName::seaShell };

QString rawValue(QHMacThemeName theme);
// Exact and case-sensitive; none for any other text.
std::optional<QHMacThemeName> fromRawValue(const QString &rawValue);
// Dark backgrounds with light text; "Dynamic" counts as light.
bool isDark(QHMacThemeName theme);
// The credit line of a palette taken from a published one; none for our own palettes.
std::optional<QString> credit(QHMacThemeName theme);

} // namespace QHMacThemeNames
