#pragma once
// The application's colour set: the current built-in theme and a colour for every role, which
// views read when they draw. Selecting a theme replaces every role from its palette, stores the
// choice, gives the application the theme's palette and posts "QHThemeChanged". While the user
// follows the desktop, the preferred light or dark theme is selected when the desktop switches.
// Main thread only.

#include "QHPlatform/QHAppearancePortal.h"
#include "QHPlatform/QHObservation.h"
#include "Quillhive/Themes/QHColorRole.h"
#include "Quillhive/Settings/QHMacThemeName.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <array>
#include <optional>

class QHEditorSettings;
class QHUserDefaults;

// Posted with no object after every selection of a theme, the same one included.
inline const QString qhThemeChanged = QStringLiteral("QHThemeChanged");

class QHTheme : public QObject {
    Q_OBJECT
public:
    // Observation names: the theme name, the appearance observation, then the roles in order.
    static constexpr int nameMember = 0;
    static constexpr int appearanceObservationMember = 1;
    static constexpr int roleMember(QHColorRole role) { return 2 + static_cast<int>(role); }
    // The wait after the desktop announces a switch, before its setting is tested.
    static constexpr int appearanceChangeDelayMS = 200;

    // The one theme of the application, made on first use with the stored theme loaded.
    static QHTheme &shared();

    // Loads the stored theme from the store; the application makes only the shared one.
    QHTheme(QHUserDefaults &defaults, QHEditorSettings &settings, QObject *parent = nullptr);

    QHMacThemeName name() const
    {
        m_registrar.access(nameMember);
        return m_name;
    }
    QColor color(QHColorRole role) const
    {
        m_registrar.access(roleMember(role));
        return m_colors[static_cast<int>(role)];
    }
    // Observers hear of it only when the colour differs (colour space or components).
    void setColor(QHColorRole role, const QColor &color);

#define QH_THEME_ROLE_GETTER(role)                                                                                     \
    QColor role() const                                                                                                \
    {                                                                                                                  \
        return color(QHColorRole::role);                                                                               \
    }
    QH_COLOR_ROLES(QH_THEME_ROLE_GETTER)
#undef QH_THEME_ROLE_GETTER

    // The appearance source followed since following started; none before.
    QHAppearancePortal *appearanceObservation() const
    {
        m_registrar.access(appearanceObservationMember);
        return m_appearanceObservation;
    }

    void setTheme(QHMacThemeName theme);
    void loadTheme();
    void applyPalette(QHMacThemeName theme);
    // The application and its windows take the theme's colours.
    void applyWindowAppearance();
    // The theme as the application palette: window backgrounds, text, bases, selection, links.
    QPalette applicationPalette() const;

    // Follows the desktop's light or dark setting from now on and applies its choice right away;
    // a second call does nothing.
    void startFollowingSystemAppearance();
    void startFollowingSystemAppearance(QHAppearancePortal &portal);
    void applySystemAppearanceIfFollowing();
    // Whether the desktop prefers dark, as the appearance source followed answers (the desktop
    // portal before following starts).
    bool systemIsDark() const;

    // Levels 1 to 5 have their own colours; any other level a fixed one by the theme's darkness.
    QColor headingColor(int level) const;
    struct Luminance {
        double luminance;
        bool isDark;
    };
    Luminance tableBackgroundLuminance() const;
    struct PreviewBackground {
        QString hex;
        bool isDark;
    };
    PreviewBackground previewBackground() const;

    QHObservationRegistrar &observationRegistrar()
    {
        return m_registrar;
    }

private:
    void setName(QHMacThemeName name);

    QHUserDefaults &m_defaults;
    QHEditorSettings &m_settings;
    mutable QHObservationRegistrar m_registrar;
    QHMacThemeName m_name = QHMacThemeName::light;
    QPointer<QHAppearancePortal> m_appearanceObservation;
    std::array<QColor, QHColorRoles::count> m_colors;
    // Whether the windows last took a dark palette; a change of kind tests the desktop again.
    std::optional<bool> m_appliedDark;
};

// Whether the desktop prefers dark, from the desktop portal; false without one.
bool systemAppearanceIsDark();
// The colour as CSS text: "#rrggbb", or "#rrggbbaa" below an alpha of 0.999; lower-case digits.
QString hexString(const QColor &color);
