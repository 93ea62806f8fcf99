#pragma once
// The Appearance tab: follow the desktop's light or dark mode with a preferred theme for each, or
// one fixed theme; and the credit line of the theme in force when it comes from a published one.
// The choices are loaded each time the pane is shown; a choice writes at once.

#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHTheme;
class QLabel;

class ThemeSettingsView : public QWidget {
    Q_OBJECT
public:
    // The light-side and dark-side themes, in the themes' order.
    static QList<QHMacThemeName> lightThemes();
    static QList<QHMacThemeName> darkThemes();

    ThemeSettingsView(const QHPreferencesContext &context, QHTheme &theme, QWidget *parent = nullptr);

    // Registers the pane of the Appearance tab over the application's theme.
    static void registerPane();

    QHMacThemeName selectedLightTheme() const { return m_selectedLight; }
    QHMacThemeName selectedDarkTheme() const { return m_selectedDark; }
    QHMacThemeName selectedFixedTheme() const { return m_selectedFixed; }

    // Loads the three choices from the settings and the theme in force, as showing the pane does.
    void loadSelections();
    // Shows the sections of the follow setting and the credit of the theme in force.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *addPicker(QGroupBox *section, const QString &title, const QList<QHMacThemeName> &themes,
        void (ThemeSettingsView::*chosen)(QHMacThemeName));
    void followChanged(bool on);
    void lightChosen(QHMacThemeName theme);
    void darkChosen(QHMacThemeName theme);
    void fixedChosen(QHMacThemeName theme);

    QHPreferencesContext m_context;
    QHTheme &m_theme;
    QHMacThemeName m_selectedLight = QHMacThemeName::light;
    QHMacThemeName m_selectedDark = QHMacThemeName::dark;
    QHMacThemeName m_selectedFixed = QHMacThemeName::light;
    QCheckBox *m_follow;
    QLabel *m_followHelp;
    QGroupBox *m_lightSection;
    QGroupBox *m_darkSection;
    QGroupBox *m_fixedSection;
    QButtonGroup *m_light;
    QButtonGroup *m_dark;
    QButtonGroup *m_fixed;
    QGroupBox *m_creditSection;
    QLabel *m_credit;
};
