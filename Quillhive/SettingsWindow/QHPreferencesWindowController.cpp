/*
 * Keeps one settings window and fills it with a page for each visible tab. show() builds the
 * window when there is none: visibleTabs() picks the tabs, and the window's constructor asks
 * paneView() for each page. Tab list, toolbar actions and stacked pages share one order, so a
 * single index serves all three. selectIndex() is the one place where page, checked action and
 * window title change together.
 */
#include "QHPreferencesWindowController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SettingsWindow/BikeSettingsView.h"
#include "Quillhive/SettingsWindow/QHEditorSettingsPane.h"
#include "Quillhive/SettingsWindow/QHGeneralSettingsPane.h"
#include "Quillhive/SettingsWindow/QHNotesSettingsPane.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace QHPreferencesTabs {

const QList<QHPreferencesTab> &allCases()
{
    // This order is the toolbar's order, and the first visible tab is the one a new window opens
    // on. A tab absent from this list is not shown even when a pane is registered for it.
    static const QList<QHPreferencesTab> cases { QHPreferencesTab::general, QHPreferencesTab::notes,
        QHPreferencesTab::editor, QHPreferencesTab::appearance, QHPreferencesTab::projects, QHPreferencesTab::bike,
        QHPreferencesTab::exportTab };
    return cases;
}

// The title is also the key by which QHPreferencesWindow::select() finds a tab, so no two tabs may
// share one.
QString title(QHPreferencesTab tab)
{
    switch (tab) {
    case QHPreferencesTab::general:
        return QStringLiteral("General");
    case QHPreferencesTab::notes:
        return QStringLiteral("Notes");
    case QHPreferencesTab::editor:
        return QStringLiteral("Editor");
    case QHPreferencesTab::appearance:
        return QStringLiteral("Appearance");
    case QHPreferencesTab::projects:
        return QStringLiteral("Projects");
    case QHPreferencesTab::bike:
        return QStringLiteral("Bike");
    case QHPreferencesTab::exportTab:
        return QStringLiteral("Export");
    }
    return {};
}

// The name becomes part of a resource path: "gearshape" is loaded from :/symbols/gearshape.svg, so
// a new name needs an image resource to match.
QString symbolName(QHPreferencesTab tab)
{
    switch (tab) {
    case QHPreferencesTab::general:
        return QStringLiteral("gearshape");
    case QHPreferencesTab::notes:
        return QStringLiteral("doc.text");
    case QHPreferencesTab::editor:
        return QStringLiteral("textformat");
    case QHPreferencesTab::appearance:
        return QStringLiteral("paintpalette");
    case QHPreferencesTab::projects:
        return QStringLiteral("folder");
    case QHPreferencesTab::bike:
        return QStringLiteral("list.bullet.indent");
    case QHPreferencesTab::exportTab:
        return QStringLiteral("square.and.arrow.up");
    }
    return {};
}

} // namespace QHPreferencesTabs

// ---- The window ----

QHPreferencesWindow::QHPreferencesWindow(
    const QHPreferencesContext &context, const QList<QHPreferencesTab> &tabs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_tabs(tabs)
    , m_toolBar(new QToolBar(this))
    , m_actions(new QActionGroup(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("QHPreferencesWindow"));
    // If closing deleted the window, the pointer in builtWindow() would turn null and the next
    // show() would make every pane again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    // Checking one action unchecks the previous one, so selectIndex() only has to check the new
    // one.
    m_actions->setExclusive(true);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_stack, 1);
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const QHPreferencesTab tab = m_tabs.at(i);
        const QString title = QHPreferencesTabs::title(tab);
        QAction *action = m_toolBar->addAction(
            QIcon(QStringLiteral(":/symbols/%1.svg").arg(QHPreferencesTabs::symbolName(tab))), title);
        action->setCheckable(true);
        action->setData(title);
        m_actions->addAction(action);
        // The index is captured by value because the loop variable is gone when the action fires.
        // setChecked() does not emit triggered, so selectIndex() does not call itself through this
        // connection.
        connect(action, &QAction::triggered, this, [this, i] { selectIndex(i); });
        // The pane is made without a parent and the stack takes ownership in addWidget(). Each
        // pass adds exactly one page, which keeps page i and tab i together.
        QWidget *pane = QHPreferencesWindowController::paneView(tab, context);
        pane->setWindowTitle(title);
        m_stack->addWidget(pane);
    }
    // These are the class's own constants, which hide QWidget::width() and QWidget::height() here.
    setFixedSize(width, height);
    if (!m_tabs.isEmpty())
        selectIndex(0);
}

void QHPreferencesWindow::selectIndex(qsizetype index)
{
    // With three tabs, 0 to 2 pass; -1 and 3 leave page, action and title as they are.
    if (index < 0 || index >= m_tabs.size())
        return;
    m_stack->setCurrentIndex(int(index));
    const QList<QAction *> actions = m_actions->actions();
    actions.at(index)->setChecked(true);
    setWindowTitle(actions.at(index)->text());
}

void QHPreferencesWindow::select(QHPreferencesTab tab)
{
    // Tabs are matched by their title, the identifier of their toolbar item.
    const QString title = QHPreferencesTabs::title(tab);
    const QList<QAction *> actions = m_actions->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions.at(i)->data().toString() == title) {
            selectIndex(i);
            return;
        }
    }
}

std::optional<QHPreferencesTab> QHPreferencesWindow::selectedTab() const
{
    // A stack without pages reports -1, so a window built with no tabs has no selected tab.
    const int index = m_stack->currentIndex();
    if (index < 0 || index >= m_tabs.size())
        return std::nullopt;
    return m_tabs.at(index);
}

QWidget *QHPreferencesWindow::pane(QHPreferencesTab tab) const
{
    // The position in m_tabs is also the page's position in the stack, since the constructor added
    // the pages in that order.
    const qsizetype index = m_tabs.indexOf(tab);
    return index < 0 ? nullptr : m_stack->widget(int(index));
}

// ---- The controller ----

namespace {

Q_LOGGING_CATEGORY(qhSettingsLog, "com.quillhive.settings", QtInfoMsg)

QHash<int, QHPreferencesWindowController::PaneFactory> &factories()
{
    // The table is filled on the first call, so registerPane() works however early it is called
    // and finds the built-in entries already there.
    static QHash<int, QHPreferencesWindowController::PaneFactory> registered {
        { int(QHPreferencesTab::general),
            [](const QHPreferencesContext &context) -> QWidget * { return new QHGeneralSettingsPane(context); } },
        { int(QHPreferencesTab::notes),
            [](const QHPreferencesContext &context) -> QWidget * { return new QHNotesSettingsPane(context); } },
        { int(QHPreferencesTab::editor),
            [](const QHPreferencesContext &context) -> QWidget * { return new QHEditorSettingsPane(context); } },
    };
    return registered;
}

QPointer<QHPreferencesWindow> &builtWindow()
{
    // The QPointer becomes null if the window is destroyed, so show() then builds a new one
    // instead of using a dangling pointer.
    static QPointer<QHPreferencesWindow> window;
    return window;
}

void buildWindow()
{
    const QList<QHPreferencesTab> tabs = QHPreferencesWindowController::visibleTabs();
    QStringList titles;
    for (QHPreferencesTab tab : tabs)
        titles.append(QHPreferencesTabs::title(tab));
    qCDebug(qhSettingsLog).noquote() << "settings.tabs —" << titles.join(u' ');
    // The window gets no parent, and the context passes on references only, so the shared settings
    // and defaults must outlive the panes.
    auto *window = new QHPreferencesWindow({ QHEditorSettings::shared(), QHUserDefaults::standard() }, tabs);
    // Subtracting the window's own centre turns the screen's centre into a top-left corner: on a
    // free area of 1920 × 1080 at the origin, (959, 539) less (339, 309) gives (620, 230).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    builtWindow() = window;
}

} // namespace

void QHPreferencesWindowController::show(std::optional<QHPreferencesTab> tab)
{
    if (!builtWindow())
        buildWindow();
    QHPreferencesWindow *window = builtWindow();
    // Selecting before showing keeps a hidden window from appearing on its former page first.
    // Without a tab the current page stays.
    if (tab)
        window->select(*tab);
    window->show();
    window->raise();
    window->activateWindow();
}

QHPreferencesWindow *QHPreferencesWindowController::window()
{
    return builtWindow();
}

void QHPreferencesWindowController::registerPane(QHPreferencesTab tab, PaneFactory factory)
{
    // Inserting replaces an earlier factory for the same tab, including a built-in one.
    factories().insert(int(tab), std::move(factory));
}

QWidget *QHPreferencesWindowController::paneView(QHPreferencesTab tab, const QHPreferencesContext &context)
{
    const auto found = factories().constFind(int(tab));
    // A tab without a factory gets an empty widget instead of null, so the window's constructor
    // can still add a page for it.
    if (found == factories().constEnd())
        return new QWidget;
    return (*found)(context);
}

QList<QHPreferencesTab> QHPreferencesWindowController::visibleTabs()
{
    // The Bike tab only beside an outside folder, in the default collection; a tab whose pane is
    // not registered is left out.
    QList<QHPreferencesTab> tabs;
    // With only the built-in factories the result is General, Notes, Editor. Bike has to pass both
    // tests: being available and having a registered pane.
    for (QHPreferencesTab tab : QHPreferencesTabs::allCases()) {
        if (tab == QHPreferencesTab::bike && !BikeSettingsView::isAvailable())
            continue;
        if (factories().contains(int(tab)))
            tabs.append(tab);
    }
    return tabs;
}
