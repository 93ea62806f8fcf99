#pragma once
// The settings window: one fixed 680 × 620 window, built on first use and kept for the run, whose
// toolbar of tabs switches the panes under it; the window is titled by the selected tab. Closing
// it only hides it, so the panes are made once and the last tab is shown again. Main thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QActionGroup;
class QHEditorSettings;
class QHUserDefaults;
class QStackedWidget;
class QToolBar;

enum class QHPreferencesTab { general, notes, editor, appearance, projects, bike, exportTab };

namespace QHPreferencesTabs {
// Every tab in the window's order.
const QList<QHPreferencesTab> &allCases();
QString title(QHPreferencesTab tab);
QString symbolName(QHPreferencesTab tab);
} // namespace QHPreferencesTabs

// What a pane is made from.
struct QHPreferencesContext {
    QHEditorSettings &settings;
    QHUserDefaults &defaults;
};

class QHPreferencesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 680;
    static constexpr int height = 620;

    // One pane per tab, made once here, in the order of `tabs`; the first is selected.
    QHPreferencesWindow(
        const QHPreferencesContext &context, const QList<QHPreferencesTab> &tabs, QWidget *parent = nullptr);

    // Selects the tab's pane and titles the window by it; a tab the window lacks changes nothing.
    void select(QHPreferencesTab tab);
    std::optional<QHPreferencesTab> selectedTab() const;
    QList<QHPreferencesTab> tabs() const { return m_tabs; }
    QWidget *pane(QHPreferencesTab tab) const;
    QToolBar *toolBar() const { return m_toolBar; }

private:
    void selectIndex(qsizetype index);

    QList<QHPreferencesTab> m_tabs;
    QToolBar *m_toolBar;
    QActionGroup *m_actions;
    QStackedWidget *m_stack;
};

class QHPreferencesWindowController {
public:
    using PaneFactory = std::function<QWidget *(const QHPreferencesContext &)>;

    // Builds the window on first use, selects the tab when one is given, shows the window and
    // makes it active.
    static void show(std::optional<QHPreferencesTab> tab = std::nullopt);
    // The window once built; empty before.
    static QHPreferencesWindow *window();

    // The pane of a tab; General, Notes and Editor are built in. A registration after the window
    // was built shows from the next run on.
    static void registerPane(QHPreferencesTab tab, PaneFactory factory);
    static QWidget *paneView(QHPreferencesTab tab, const QHPreferencesContext &context);
    // The tabs the window shows, in its order: General, Notes, Editor, Appearance, Projects, Bike
    // (beside an outside folder in the default collection), Export; only those whose pane is
    // registered. Decided each time the window is built.
    static QList<QHPreferencesTab> visibleTabs();
};
