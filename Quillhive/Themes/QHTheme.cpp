/*
 * Holds the current theme's name and one colour per role, and passes changes on to the settings,
 * the application palette and the observers. Selecting a theme goes through setTheme, which stores
 * the choice, fills the colours, updates the windows and then posts a notification. Start-up goes
 * through loadTheme, which only reads the stored name and fills the colours. While the desktop's
 * appearance is followed, its changes end in setTheme as well.
 */
#include "QHTheme.h"

#include "QHPlatform/QHAppearancePortal.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHThemePalettes.h"

#include <QApplication>
#include <QTimer>

#include <cmath>

namespace {

const QString colourThemeKey = QStringLiteral("colourTheme");

// Turns a 0 to 1 channel into 0 to 255, rounded; values outside the range are clamped first.
int byte(double component)
{
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

} // namespace

QHTheme &QHTheme::shared()
{
    // Created on first use and never deleted, so it stays valid for code that runs during
    // shutdown.
    static QHTheme *theme = new QHTheme(QHUserDefaults::standard(), QHEditorSettings::shared());
    return *theme;
}

QHTheme::QHTheme(QHUserDefaults &defaults, QHEditorSettings &settings, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_settings(settings)
{
    // Placeholders until the stored theme's palette replaces them; only the task circles can
    // show, when the loaded theme gives none of its own.
    m_colors.fill(QColor(0, 0, 0));
    m_colors[static_cast<int>(QHColorRole::taskCircleDone)] = QColor::fromRgbF(0.3f, 0.75f, 0.35f, 0.8f);
    m_colors[static_cast<int>(QHColorRole::taskCircleOverdue)] = QColor::fromRgbF(0.84f, 0.33f, 0.37f, 1.0f);
    m_colors[static_cast<int>(QHColorRole::taskCircleActive)] = QColor::fromRgbF(0.3f, 0.5f, 0.9f, 0.8f);
    loadTheme();
}

void QHTheme::setColor(QHColorRole role, const QColor &color)
{
    QColor &stored = m_colors[static_cast<int>(role)];
    // Observers hear nothing about a role whose colour stays the same, so applying a palette again
    // is quiet.
    if (stored == color)
        return;
    m_registrar.willSet(roleMember(role));
    stored = color;
    m_registrar.didSet(roleMember(role));
}

void QHTheme::setName(QHMacThemeName name)
{
    if (m_name == name)
        return;
    m_registrar.willSet(nameMember);
    m_name = name;
    m_registrar.didSet(nameMember);
}

void QHTheme::loadTheme()
{
    const QString stored = m_defaults.stringForKey(colourThemeKey).value_or(QStringLiteral("Light"));
    // A missing or unknown stored name falls back to the light theme.
    setName(QHMacThemeNames::fromRawValue(stored).value_or(QHMacThemeName::light));
    applyPalette(m_name);
}

void QHTheme::setTheme(QHMacThemeName theme)
{
    setName(theme);
    const QString rawValue = QHMacThemeNames::rawValue(theme);
    m_defaults.setString(colourThemeKey, rawValue);
    // Every selected theme becomes the preferred one of its kind.
    if (QHMacThemeNames::isDark(theme)) {
        // Written only when different, so selecting the same theme again leaves the setting alone.
        if (m_settings.darkThemeName() != rawValue)
            m_settings.setDarkThemeName(rawValue);
    } else if (m_settings.lightThemeName() != rawValue) {
        m_settings.setLightThemeName(rawValue);
    }
    applyPalette(theme);
    applyWindowAppearance();
    // Posted last, so that listeners already find the new colours and the new application palette.
    QHNotificationCenter::defaultCenter().post(qhThemeChanged);
}

void QHTheme::applyPalette(QHMacThemeName theme)
{
    const QHThemePalette &palette = QHThemePalettes::palette(theme);
    // The literal roles in their order, the selection after them, and last the three roles
    // derived from the header line, so they always belong to the palette just applied.
    const auto isLate = [](QHColorRole role) {
        return role == QHColorRole::selectionColor || role == QHColorRole::tableEditorRangeSelectionFill
            || role == QHColorRole::tableEditorRangeSelectionStroke || role == QHColorRole::tableEditorAffordanceAccent;
    };
    for (int index = 0; index < QHColorRoles::count; ++index) {
        const auto role = static_cast<QHColorRole>(index);
        // A role the palette leaves out keeps the colour it had.
        if (!isLate(role) && palette[role])
            setColor(role, *palette[role]);
    }
    // Read without a test, so a palette has to supply this role.
    setColor(QHColorRole::selectionColor, *palette[QHColorRole::selectionColor]);
    // A copy, taken after the loop has stored the new header line. Each pass sets its own alpha on
    // it, so the three colours differ only in opacity.
    QColor headerLine = m_colors[static_cast<int>(QHColorRole::tableEditorHeaderLineText)];
    for (auto [role, alpha] : { std::pair { QHColorRole::tableEditorRangeSelectionFill, 0.18 },
             std::pair { QHColorRole::tableEditorRangeSelectionStroke, 0.75 },
             std::pair { QHColorRole::tableEditorAffordanceAccent, 0.85 } }) {
        headerLine.setAlphaF(alpha);
        setColor(role, headerLine);
    }
}

QPalette QHTheme::applicationPalette() const
{
    QPalette palette(containerBackground(), toolbarBackground());
    const QColor text = bodyText();
    palette.setColor(QPalette::Window, toolbarBackground());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, backgroundText());
    palette.setColor(QPalette::AlternateBase, tableBackground());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, containerBackground());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, headingText());
    palette.setColor(QPalette::ToolTipBase, containerBackground());
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, lightText());
    palette.setColor(QPalette::Link, linkText());
    palette.setColor(QPalette::LinkVisited, linkText());
    const QColor selected = cellSelectedBackground();
    palette.setColor(QPalette::Highlight, selected);
    // Weighted brightness of the selection: a dark one gets white text, a light one the heading
    // colour.
    const double selectedLuminance = 0.299 * selected.redF() + 0.587 * selected.greenF() + 0.114 * selected.blueF();
    palette.setColor(QPalette::HighlightedText, selectedLuminance < 0.5 ? QColor(Qt::white) : headingText());
    // Comes after the general colours, because setColor without a group covers the disabled state
    // too and would overwrite these.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, lightText());
    return palette;
}

void QHTheme::applyWindowAppearance()
{
    const bool dark = QHMacThemeNames::isDark(name());
    const QPalette palette = applicationPalette();
    // Every window, panels included, takes its background (Window) from the application palette.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(palette);
    else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setPalette(palette);

    // A switch to the other kind is a change of the application's appearance: while following,
    // the desktop's choice is tested again, which restores the preferred theme of its kind.
    const bool kindChanged = m_appliedDark && *m_appliedDark != dark;
    m_appliedDark = dark;
    // Queued, so that the running setTheme finishes and notifies first. For example, with a light
    // desktop, choosing a dark theme applies it and saves it as the preferred dark one; the queued
    // test then brings back the preferred light theme.
    if (kindChanged && m_appearanceObservation)
        QMetaObject::invokeMethod(this, &QHTheme::applySystemAppearanceIfFollowing, Qt::QueuedConnection);
}

void QHTheme::startFollowingSystemAppearance()
{
    startFollowingSystemAppearance(QHAppearancePortal::shared());
}

void QHTheme::startFollowingSystemAppearance(QHAppearancePortal &portal)
{
    // A second call would connect the signals twice, so following starts only once.
    if (appearanceObservation())
        return;
    m_registrar.willSet(appearanceObservationMember);
    m_appearanceObservation = &portal;
    m_registrar.didSet(appearanceObservationMember);
    // The first answer is the state the desktop is in now: applied at once.
    connect(&portal, &QHAppearancePortal::initialValueRead, this, &QHTheme::applySystemAppearanceIfFollowing);
    // A switch is tested after a short wait, as the desktop may announce it before it settles.
    connect(&portal, &QHAppearancePortal::colorSchemeChanged, this,
        [this] { QTimer::singleShot(appearanceChangeDelayMS, this, &QHTheme::applySystemAppearanceIfFollowing); });
    // Does not wait for the portal's first answer; that answer runs the same test again when it
    // comes.
    applySystemAppearanceIfFollowing();
}

bool QHTheme::systemIsDark() const
{
    return m_appearanceObservation ? m_appearanceObservation->prefersDark() : systemAppearanceIsDark();
}

void QHTheme::applySystemAppearanceIfFollowing()
{
    if (!m_settings.followSystemAppearance())
        return;
    const QString preferred = systemIsDark() ? m_settings.darkThemeName() : m_settings.lightThemeName();
    const std::optional<QHMacThemeName> theme = QHMacThemeNames::fromRawValue(preferred);
    // A preferred name that matches no theme leaves the current one in place.
    if (!theme)
        return;
    // Also ends the cycle: setTheme may queue this test again, which then finds the theme already
    // set.
    if (*theme != name())
        setTheme(*theme);
}

QColor QHTheme::headingColor(int level) const
{
    switch (level) {
    case 1:
        return heading1Color();
    case 2:
        return heading2Color();
    case 3:
        return heading3Color();
    case 4:
        return heading4Color();
    case 5:
        return heading5Color();
    // Levels outside 1 to 5 have no role and get a fixed pink by the theme's kind.
    default:
        return QHMacThemeNames::isDark(name()) ? QColor::fromRgbF(0.93f, 0.55f, 0.68f, 1.0f)
                                               : QColor::fromRgbF(0.72f, 0.18f, 0.42f, 1.0f);
    }
}

QHTheme::Luminance QHTheme::tableBackgroundLuminance() const
{
    const QColor rgb = tableBackground().toRgb();
    // Green weighs most and blue least, as the eye sees them; below 0.5 the background counts as
    // dark.
    const double luminance = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return { luminance, luminance < 0.5 };
}

QHTheme::PreviewBackground QHTheme::previewBackground() const
{
    return { hexString(backgroundText()), QHMacThemeNames::isDark(name()) };
}

bool systemAppearanceIsDark()
{
    return QHAppearancePortal::shared().prefersDark();
}

QString hexString(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    // Every palette colour is sRGB already; colours from elsewhere are converted the same way.
    const QColor rgb = color.toRgb();
    // Two hex digits per channel, padded with zero: (255, 59, 48) gives "#ff3b30".
    QString text = QStringLiteral("#%1%2%3")
                       .arg(byte(rgb.redF()), 2, 16, QLatin1Char('0'))
                       .arg(byte(rgb.greenF()), 2, 16, QLatin1Char('0'))
                       .arg(byte(rgb.blueF()), 2, 16, QLatin1Char('0'));
    // The alpha goes at the end, as in CSS, while Qt's own eight-digit form puts it first. Half
    // opacity adds "80"; an opaque colour keeps six digits.
    if (rgb.alphaF() < 0.999)
        text += QStringLiteral("%1").arg(byte(rgb.alphaF()), 2, 16, QLatin1Char('0'));
    return text;
}
