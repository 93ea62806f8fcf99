/*
 * Builds three exclusive radio groups over the same set of themes and shows either the light and
 * dark pair or the single list, depending on the follow setting. A click travels from the group's
 * idToggled to one of the chosen methods, which hands it to the settings, the theme object or
 * both. Changes come back through follow() and an observer of the theme's name, both of which call
 * refresh(). That method sets the switch, the visible sections and the credit; the radio buttons
 * are set by loadSelections(), which runs at construction and at each show.
 */
#include "ThemeSettingsView.h"

#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace QHSettingsForm;

namespace {

QList<QHMacThemeName> themesOfSide(bool dark)
{
    QList<QHMacThemeName> themes;
    for (QHMacThemeName theme : QHMacThemeNames::allCases)
        if (QHMacThemeNames::isDark(theme) == dark)
            themes.append(theme);
    return themes;
}

// Selects a button without announcing it: the blocker silences the group's idToggled, while the
// button still repaints and the exclusive group still unchecks the previous one. Without it,
// loading the selections would run the chosen handlers, which write settings and may switch the
// theme. A theme that has no button here leaves the group as it was.
void check(QButtonGroup *group, QHMacThemeName theme)
{
    const QSignalBlocker blocker(group);
    if (QAbstractButton *button = group->button(int(theme)))
        button->setChecked(true);
}

} // namespace

QList<QHMacThemeName> ThemeSettingsView::lightThemes()
{
    return themesOfSide(false);
}

QList<QHMacThemeName> ThemeSettingsView::darkThemes()
{
    return themesOfSide(true);
}

ThemeSettingsView::ThemeSettingsView(const QHPreferencesContext &context, QHTheme &theme, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_theme(theme)
{
    QVBoxLayout *form = column(this);

    QGroupBox *system = section(form, QStringLiteral("System Appearance"));
    m_follow = addSwitch(system, QStringLiteral("Follow system light/dark mode"), {}, [this](bool on) {
        followChanged(on);
    });
    m_followHelp = addHelp(system,
        QStringLiteral("The app automatically switches between your chosen light and dark themes when the system "
                       "appearance changes."));

    m_lightSection = section(form, QStringLiteral("Light Appearance"));
    m_light = addPicker(m_lightSection, QStringLiteral("Light Theme"), lightThemes(), &ThemeSettingsView::lightChosen);
    m_darkSection = section(form, QStringLiteral("Dark Appearance"));
    m_dark = addPicker(m_darkSection, QStringLiteral("Dark Theme"), darkThemes(), &ThemeSettingsView::darkChosen);
    m_fixedSection = section(form, QStringLiteral("Colour Theme"));
    m_fixed = addPicker(m_fixedSection, QStringLiteral("Theme"),
        QList<QHMacThemeName>(QHMacThemeNames::allCases.begin(), QHMacThemeNames::allCases.end()),
        &ThemeSettingsView::fixedChosen);

    m_creditSection = section(form, QString());
    m_creditSection->setFlat(true);
    m_credit = addHelp(m_creditSection, QString());

    follow(this, m_context.settings, [this] { refresh(); });
    // The credit line belongs to the theme in force, whoever changed it.
    QHObservationRegistrar &registrar = m_theme.observationRegistrar();
    const QHObservationRegistrar::Token token
        = registrar.observe(QHTheme::nameMember, [self = QPointer<ThemeSettingsView>(this)](int, auto phase) {
              if (self && phase == QHObservationRegistrar::Phase::didChange)
                  self->refresh();
          });
    // The lambda runs while the base class is being destroyed, when this view's own members are
    // already gone, so it captures just the registrar and the token. The registrar is held by
    // reference and must outlive the view.
    connect(this, &QObject::destroyed, [&registrar, token] { registrar.removeObserver(token); });
    loadSelections();
    refresh();
}

void ThemeSettingsView::registerPane()
{
    QHPreferencesWindowController::registerPane(QHPreferencesTab::appearance,
        [](const QHPreferencesContext &context) -> QWidget * { return new ThemeSettingsView(context, QHTheme::shared()); });
}

// Each button's id is the theme's enum value, which lets check() find a button by theme and lets
// the handler cast the id back to a theme.
QButtonGroup *ThemeSettingsView::addPicker(QGroupBox *section, const QString &title,
    const QList<QHMacThemeName> &themes, void (ThemeSettingsView::*chosen)(QHMacThemeName))
{
    auto *group = new QButtonGroup(section);
    group->setExclusive(true);
    section->setAccessibleName(title);
    for (QHMacThemeName theme : themes) {
        // The name as it stands: no mnemonic is made of it.
        auto *row = new QRadioButton(QHMenuText::escaped(QHMacThemeNames::rawValue(theme)), section);
        row->setAccessibleName(QHMacThemeNames::rawValue(theme));
        group->addButton(row, int(theme));
        rows(section)->addWidget(row);
    }
    connect(group, &QButtonGroup::idToggled, this, [this, chosen](int id, bool checked) {
        // A new choice toggles two buttons, the old one off and the new one on; only the second is
        // passed on, so one click calls the handler once.
        if (checked)
            (this->*chosen)(QHMacThemeName(id));
    });
    return group;
}

void ThemeSettingsView::showEvent(QShowEvent *event)
{
    loadSelections();
    refresh();
    QWidget::showEvent(event);
}

void ThemeSettingsView::loadSelections()
{
    const QHEditorSettings &settings = m_context.settings;
    // A stored name that matches no theme falls back to the default in the pane alone; nothing is
    // written until the user chooses.
    m_selectedLight = QHMacThemeNames::fromRawValue(settings.lightThemeName()).value_or(QHMacThemeName::light);
    m_selectedDark = QHMacThemeNames::fromRawValue(settings.darkThemeName()).value_or(QHMacThemeName::dark);
    m_selectedFixed = m_theme.name();
    check(m_light, m_selectedLight);
    check(m_dark, m_selectedDark);
    check(m_fixed, m_selectedFixed);
}

void ThemeSettingsView::refresh()
{
    const bool following = m_context.settings.followSystemAppearance();
    setChecked(m_follow, following);
    m_followHelp->setVisible(following);
    m_lightSection->setVisible(following);
    m_darkSection->setVisible(following);
    m_fixedSection->setVisible(!following);
    const std::optional<QString> credit = QHMacThemeNames::credit(m_theme.name());
    m_credit->setText(credit.value_or(QString()));
    m_creditSection->setVisible(credit.has_value());
}

void ThemeSettingsView::followChanged(bool on)
{
    // Written first, because refresh() reads the setting back to decide which sections to show.
    // Switching off leaves the theme in force as it stands.
    m_context.settings.setFollowSystemAppearance(on);
    if (on)
        m_theme.applySystemAppearanceIfFollowing();
    refresh();
}

void ThemeSettingsView::lightChosen(QHMacThemeName theme)
{
    m_selectedLight = theme;
    m_context.settings.setLightThemeName(QHMacThemeNames::rawValue(theme));
    // The choice is stored in either case, but with a dark system the theme in force stays as it
    // is.
    if (!m_theme.systemIsDark())
        m_theme.setTheme(theme);
}

void ThemeSettingsView::darkChosen(QHMacThemeName theme)
{
    m_selectedDark = theme;
    m_context.settings.setDarkThemeName(QHMacThemeNames::rawValue(theme));
    if (m_theme.systemIsDark())
        m_theme.setTheme(theme);
}

void ThemeSettingsView::fixedChosen(QHMacThemeName theme)
{
    m_selectedFixed = theme;
    // Makes no settings call of its own; loadSelections() reads this choice back from the theme's
    // name.
    m_theme.setTheme(theme);
}
