/*
 * Maps each built-in theme to its stored text and back, and answers from fixed switches whether it
 * is dark and which credit it carries. rawValue holds the only table of texts; fromRawValue
 * searches by calling it, so altering a text there also alters what can be read back.
 */
#include "QHMacThemeName.h"

QString QHMacThemeNames::rawValue(QHMacThemeName theme)
{
    switch (theme) {
    case QHMacThemeName::light:
        return QStringLiteral("Light");
    case QHMacThemeName::solarizedLight:
        return QStringLiteral("Solarized Light");
    case QHMacThemeName::dynamic:
        return QStringLiteral("Dynamic");
    case QHMacThemeName::solarizedDark:
        return QStringLiteral("Solarized Dark");
    case QHMacThemeName::dark:
        return QStringLiteral("Dark");
    case QHMacThemeName::slate:
        return QStringLiteral("Slate");
    case QHMacThemeName::mocha:
        return QStringLiteral("Mocha");
    case QHMacThemeName::nord:
        return QStringLiteral("Nord");
    case QHMacThemeName::catppuccinLatte:
        return QStringLiteral("Catppuccin Latte");
    case QHMacThemeName::catppuccinMocha:
        return QStringLiteral("Catppuccin Mocha");
    case QHMacThemeName::dracula:
        return QStringLiteral("Dracula");
    case QHMacThemeName::gruvboxLight:
        return QStringLiteral("Gruvbox Light");
    case QHMacThemeName::seaShell:
        return QStringLiteral("Sea Shell");
    }
    // Reached only by a value outside the enumeration: the switch names each theme and has no
    // default, so compilers can warn when a new one is left out.
    return {};
}

std::optional<QHMacThemeName> QHMacThemeNames::fromRawValue(const QString &text)
{
    // A theme missing from allCases could be written but not read back. "Nord" stops at nord;
    // "nord" passes all 13 and yields none.
    for (QHMacThemeName theme : allCases) {
        if (rawValue(theme) == text)
            return theme;
    }
    return std::nullopt;
}

bool QHMacThemeNames::isDark(QHMacThemeName theme)
{
    switch (theme) {
    case QHMacThemeName::solarizedDark:
    case QHMacThemeName::dark:
    case QHMacThemeName::slate:
    case QHMacThemeName::mocha:
    case QHMacThemeName::nord:
    case QHMacThemeName::catppuccinMocha:
    case QHMacThemeName::dracula:
        return true;
    // The light themes and dynamic end here, as would a new theme, without a warning; a new dark
    // one needs a case above.
    default:
        return false;
    }
}

std::optional<QString> QHMacThemeNames::credit(QHMacThemeName theme)
{
    switch (theme) {
    case QHMacThemeName::solarizedLight:
    case QHMacThemeName::solarizedDark:
        return QStringLiteral("Solarized theme by Ethan Schoonover — MIT License");
    case QHMacThemeName::nord:
        return QStringLiteral("Nord theme by Arctic Ice Studio — MIT License");
    case QHMacThemeName::catppuccinLatte:
    case QHMacThemeName::catppuccinMocha:
        return QStringLiteral("Catppuccin theme by Catppuccin Org — MIT License");
    case QHMacThemeName::dracula:
        return QStringLiteral("Dracula theme by Zeno Rocha — MIT License");
    case QHMacThemeName::gruvboxLight:
        return QStringLiteral("Gruvbox theme by Pavel Pertsev — MIT License");
    default:
        return std::nullopt;
    }
}
