/*
 * Builds a window's toolbar from the list of identifiers in m_model and keeps its buttons in step
 * with the panes, the note title, the task mode and the theme. The model's inserted and removed
 * signals lead to insertItemView() and removeItemView(), which keep m_actions parallel to the
 * model's items; makeItem() turns an identifier into an action or widget. Clicks travel through
 * QHCommandRouter or straight to slots here, which act on the root split view, the theme or a
 * popover. The setters change existing buttons in place, and some also change the model, so code
 * that walks both lists must run after such a change.
 */
#include "Quillhive/MainWindow/QHMainToolbar.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHNoteRenamePopover.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHSyncToolbarItems.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "Quillhive/MainWindow/QHToolbarCustomizeDialog.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace ids = QHToolbarIdentifiers;

namespace {

// One maker serves the toolbars of all windows. It is empty until setSearchPopoverMaker() fills
// it, and callers test it as a bool before use. Keeping it as a function-local static means it is
// constructed on first use, whatever the order of static initialisation.
QHMainToolbar::SearchPopoverMaker &searchPopoverMaker()
{
    static QHMainToolbar::SearchPopoverMaker maker;
    return maker;
}

// The hook the search button calls in task mode. Like the maker above it may be empty, which
// leaves the button disabled in that mode once updateSearchButtonEnabled() has run.
QHMainToolbar::TaskListsFind &taskListsFind()
{
    static QHMainToolbar::TaskListsFind find;
    return find;
}

// Names of dynamic properties. The sort order and the theme name are stored on the menu items
// themselves, so sortOrderChanged() and themeChanged() read the choice from their sender rather
// than from its title, which is display text.
const char *identifierProperty = "qhToolbarIdentifier";
const char *sortOrderProperty = "qhSortOrder";
const char *themeProperty = "qhThemeName";
const QString themeMenuName = QStringLiteral("qh.themeMenu");
const QString searchTooltip = QStringLiteral("Search all notes (Ctrl+Shift+F)");
const QString taskSearchTooltip = QStringLiteral("Find in tasks (Ctrl+F)");

// Read from the palette at each call rather than cached, so a later refresh of the title picks up
// a changed palette.
QColor labelColor() { return QApplication::palette().color(QPalette::WindowText); }

// A pane button's label, kept on the button: its action gives the button its own text and
// tooltip back whenever the action changes, so the label is put back after that.
const char *paneLabelStyleProperty = "qhPaneLabelStyle";
const char *paneLabelTitleProperty = "qhPaneLabelTitle";
const char *paneLabelTooltipProperty = "qhPaneLabelTooltip";

void applyPaneLabel(QToolButton *button)
{
    // Buttons that were given no label carry no style property and keep what their action gives
    // them. This also covers the first change signals of a button that has just been made.
    const QVariant style = button->property(paneLabelStyleProperty);
    if (!style.isValid())
        return;
    QFont font = button->font();
    // The size is derived from the application font, not from the button's current font, because
    // this runs again after each action change: a 10 pt application font gives 8.5 pt every time,
    // where scaling the button's own font would shrink it further on each pass.
    font.setPointSizeF(QApplication::font().pointSizeF() * 0.85);
    button->setFont(font);
    button->setToolButtonStyle(Qt::ToolButtonStyle(style.toInt()));
    button->setText(button->property(paneLabelTitleProperty).toString());
    button->setToolTip(button->property(paneLabelTooltipProperty).toString());
}

void setPaneLabel(QToolButton *button, Qt::ToolButtonStyle style, const QString &title, const QString &tooltip)
{
    // The button is null while its item is not in the toolbar, so state updates can call this
    // without checking which items the user has kept.
    if (!button)
        return;
    // The label is stored first and then applied, so the same values can be put back by
    // applyPaneLabel() when the action overwrites them.
    button->setProperty(paneLabelStyleProperty, int(style));
    button->setProperty(paneLabelTitleProperty, title);
    button->setProperty(paneLabelTooltipProperty, tooltip);
    applyPaneLabel(button);
}

// Compact is the look for a pane that is already showing: the icon alone, with the title moved to
// the tooltip. For a hidden pane the title stands beside the icon and the tooltip is empty, since
// it would repeat the visible text.
void setPaneButtonLabel(QToolButton *button, bool compact, const QString &title)
{
    if (compact)
        setPaneLabel(button, Qt::ToolButtonIconOnly, QString(), title);
    else
        setPaneLabel(button, Qt::ToolButtonTextBesideIcon, title, QString());
}

void setImageOnly(QToolButton *button, const QString &tooltip)
{
    setPaneLabel(button, Qt::ToolButtonIconOnly, QString(), tooltip);
}

// The shortcut the main menu binds to the action, in Qt's native text.
QString shortcutText(const QString &action)
{
    // Searches the actions below the top-level widgets and takes the first match that has a
    // shortcut; the toolbar's own action for the same command has none set here, so it is passed
    // over. The result is empty when nothing binds the command, for instance when an item is built
    // before a menu exists.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        for (QAction *item : widget->findChildren<QAction *>()) {
            if (QHCommandRouter::action(item) == action && !item->shortcut().isEmpty())
                return item->shortcut().toString(QKeySequence::NativeText);
        }
    }
    return {};
}

struct SortEntry {
    QString title;
    QHDocSortOrder order;
};

// Each inner list becomes one block of the Sort menu with a separator between blocks. "Manual" has
// a block to itself and comes first, which menuNeedsUpdate() relies on when it hides that entry
// together with the separator after it.
const QList<QList<SortEntry>> &sortGroups()
{
    static const QList<QList<SortEntry>> groups {
        { { QStringLiteral("Manual"), QHDocSortOrder::manual } },
        { { QStringLiteral("Date Modified — Newest first"), QHDocSortOrder::modifiedDate },
            { QStringLiteral("Date Modified — Oldest first"), QHDocSortOrder::modifiedDateOldest },
            { QStringLiteral("Date Created — Newest first"), QHDocSortOrder::creationDate },
            { QStringLiteral("Date Created — Oldest first"), QHDocSortOrder::creationDateOldest } },
        { { QStringLiteral("Title — A–Z"), QHDocSortOrder::titleAZ },
            { QStringLiteral("Title — Z–A"), QHDocSortOrder::titleZA } },
        { { QStringLiteral("Due Date"), QHDocSortOrder::dueDate } },
    };
    return groups;
}

} // namespace

// Replaces the maker for all toolbars at once. The search button's enabled state is not touched
// here; it follows at the next updateSearchButtonEnabled().
void QHMainToolbar::setSearchPopoverMaker(SearchPopoverMaker maker) { searchPopoverMaker() = std::move(maker); }

void QHMainToolbar::setTaskListsFind(TaskListsFind find) { taskListsFind() = std::move(find); }

QHMainToolbar::QHMainToolbar(QMainWindow *window, QHRootSplitViewController *splitView, QHUserDefaults &defaults)
    : QObject(window)
    , systemIsDark([] { return systemAppearanceIsDark(); })
    , m_window(window)
    , m_splitView(splitView)
{
    m_renamePopover = new QHNoteRenamePopover(this);
    // The toolbar must exist before the model is connected, because insertItemView() makes its
    // actions as children of the toolbar and inserts them there.
    m_toolbar = new QToolBar(QStringLiteral("Toolbar"), window);
    m_toolbar->setObjectName(ids::toolbar);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Without this the main window would offer its own context menu for showing and hiding
    // toolbars on a right click.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    window->setUnifiedTitleAndToolBarOnMac(true);

    m_model = new QHToolbarModel(ids::toolbar, defaults, this);
    connect(m_model, &QHToolbarModel::itemInserted, this, &QHMainToolbar::insertItemView);
    connect(m_model, &QHToolbarModel::itemRemoved, this, &QHMainToolbar::removeItemView);
    // The items the model already holds were not announced by a signal, so their views are made by
    // hand. The two calls that may add items come after this loop: run earlier, an item they added
    // would be drawn once by the signal and again by the loop.
    for (qsizetype i = 0; i < m_model->count(); ++i)
        insertItemView(i, m_model->items().at(i));
    m_model->addNewTaskItemIfNeeded();
    m_model->restoreDocListSeparatorIfNeeded();

    // The New Task button carries the accent colour as a fixed value in its style sheet and icon,
    // so it has to be painted again when the theme changes.
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { refreshNewTaskItems(); });
    if (splitView)
        connect(splitView, &QSplitter::splitterMoved, this, &QHMainToolbar::updateTrackingSeparators);
    registerWindowCommands();
    connect(m_renamePopover, &QHNoteRenamePopover::renamed, this, &QHMainToolbar::refreshNoteTitle);
    observeWindow();
}

// The search popover is created with the window, not with this object, so it would outlive the
// toolbar if it were not released here.
QHMainToolbar::~QHMainToolbar()
{
    if (m_searchPopover)
        m_searchPopover->deleteLater();
}

void QHMainToolbar::registerWindowCommands()
{
    if (!m_window)
        return;
    QHCommandRouter::Handlers handlers;
    // Each command has an action and, second, a validator that decides whether its menu item is
    // enabled; an empty validator sets no condition here. Sharing renameTarget() between the two
    // keeps the menu item disabled in just the cases where renameNote() would do nothing.
    handlers.insert(QStringLiteral("renameNote:"),
        { [this](QAction *) { renameNote(); }, [this](QAction *) { return renameTarget() != nullptr; } });
    handlers.insert(QStringLiteral("showNoteSearch:"),
        { [this](QAction *) { toggleSearchPopover(searchButton()); },
            [](QAction *) { return bool(searchPopoverMaker()); } });
    handlers.insert(QStringLiteral("resetToolbar:"), { [this](QAction *) { resetToDefaultItems(); }, {} });
    handlers.insert(QStringLiteral("runToolbarCustomizationPalette:"), { [this](QAction *) { customize(); }, {} });
    handlers.insert(QStringLiteral("toggleToolbarShown:"),
        { [this](QAction *) {
             // isHidden() is true only when the toolbar itself was hidden. isVisible() would also
             // be false while the window is not on screen yet, and the command would then show a
             // toolbar that is already switched on.
             const bool show = m_toolbar->isHidden();
             m_toolbar->setVisible(show);
             if (show)
                 QTimer::singleShot(0, this, [this] {
                     // Runs in a later turn of the event loop, once the toolbar is showing again,
                     // because the state may have moved on while it was hidden and the separators
                     // can only be measured on visible widgets.
                     reloadItems();
                     validateVisibleItems();
                     syncToolbarState();
                 });
         },
            [this](QAction *item) {
                // The validator also sets the title, so the menu names what the command will do
                // next. It may be asked without an item and then only answers that the command is
                // available.
                if (item)
                    item->setText(m_toolbar->isHidden() ? QStringLiteral("Show Toolbar") : QStringLiteral("Hide Toolbar"));
                return true;
            } });
    QHCommandRouter::registerHandlers(m_window, handlers);
}

QAction *QHMainToolbar::itemAction(const QString &identifier) const
{
    // The model's index is valid for m_actions because the two lists run in parallel. The result
    // is null for an identifier that is not in the toolbar, and also in the middle of a change,
    // when the model is ahead of the views.
    const qsizetype index = m_model->indexOf(identifier);
    return index >= 0 && index < m_actions.size() ? m_actions.at(index) : nullptr;
}

void QHMainToolbar::insertItemView(qsizetype index, const QString &identifier)
{
    // The new action goes in front of the one that holds this index now. With five actions, index
    // 2 puts it before the third, while index 5 finds none and the null makes insertAction()
    // append.
    QAction *before = index < m_actions.size() ? m_actions.at(index) : nullptr;
    QAction *item = makeItem(identifier);
    if (!item) {
        // Nothing to draw: an empty placeholder keeps the views index for index with the model.
        item = new QAction(m_toolbar);
        item->setVisible(false);
    }
    item->setProperty(identifierProperty, identifier);
    m_toolbar->insertAction(before, item);
    m_actions.insert(index, item);
    // An item added while tasks are showing has missed the pass in setShowingTasks(), so it is
    // hidden here.
    if (m_showingTasks && ids::hiddenInTaskMode().contains(identifier))
        item->setVisible(false);
    // A new title button starts with the text "Untitled"; this gives it the stored title, colour
    // and alignment.
    if (identifier == ids::documentTitle)
        refreshTitleButton();
    // A widget inserted just now has no position yet, so the separators are measured after the
    // layout has run.
    QTimer::singleShot(0, this, &QHMainToolbar::updateTrackingSeparators);
}

void QHMainToolbar::removeItemView(qsizetype index)
{
    if (index < 0 || index >= m_actions.size())
        return;
    // The action leaves the list before it leaves the toolbar, which keeps the following indexes
    // right for the next signal. It is deleted later rather than at once because the removal may
    // have been started by this very item, whose signal is then still running. A widget action
    // takes its widget with it.
    QAction *item = m_actions.takeAt(index);
    m_toolbar->removeAction(item);
    item->deleteLater();
}

QSplitter *QHMainToolbar::trackedSplitter(const QString &identifier) const
{
    // Separators other than the preview's follow the dividers of the root split view, which may
    // itself be null.
    if (identifier != ids::previewTrackingSeparator)
        return m_splitView;
    // The docked preview's divider, only while the preview shows.
    QHEditorPreviewSplitViewController *dock = previewDock();
    return dock && dock->isPreviewShown() ? dock : nullptr;
}

QHEditorPreviewSplitViewController *QHMainToolbar::previewDock() const
{
    // The editor area is not bound to be a pane of this type, and it may be missing; in each of
    // these cases the cast gives null and so does the method.
    auto *pane = m_splitView ? qobject_cast<QHEditorControllerPane *>(m_splitView->editorVC()) : nullptr;
    return pane ? pane->previewDock() : nullptr;
}

QAction *QHMainToolbar::makeTrackingSeparator(const QString &identifier, int handle)
{
    QSplitter *splitter = trackedSplitter(identifier);
    // Handle n of a QSplitter lies in front of pane n, so a splitter with three panes has usable
    // handles 1 and 2. Asking for handle 3 gives null here, and insertItemView() puts a hidden
    // placeholder in its place.
    if (!splitter || handle >= splitter->count())
        return nullptr;
    auto *spacer = new QWidget;
    // The name and the property are read back by updateTrackingSeparators(): the name finds the
    // splitter again, which may have changed by then, and the property both marks the widget as a
    // tracking separator and holds its handle.
    spacer->setObjectName(identifier);
    spacer->setProperty("qhSplitterHandle", handle);
    spacer->setFixedWidth(1);
    auto *item = new QWidgetAction(m_toolbar);
    item->setDefaultWidget(spacer);
    return item;
}

void QHMainToolbar::updateTrackingSeparators()
{
    // A tracking separator stands at its splitter handle. Before a flexible space the items keep
    // their place as it widens, so it stretches until the item after it starts at the handle;
    // after one they keep their end, so it starts at the handle. Measured the other way round,
    // each update would widen it by what the last one moved it.
    bool afterFlexibleSpace = false;
    // Runs from left to right, since afterFlexibleSpace must be known before a separator to the
    // right of the space is measured. Once set it stays set for the rest of the row.
    for (QAction *item : std::as_const(m_actions)) {
        auto *widgetItem = qobject_cast<QWidgetAction *>(item);
        QWidget *spacer = widgetItem ? widgetItem->defaultWidget() : nullptr;
        // Skips plain actions, which have no widget of their own here, and widgets that are not
        // showing, whose positions would be stale.
        if (!spacer || !spacer->isVisible())
            continue;
        if (!spacer->property("qhSplitterHandle").isValid()) {
            // The size policy alone is not enough: a widget with a fixed width can still have an
            // expanding policy, and it moves nothing. So the minimum and maximum widths must
            // differ as well.
            afterFlexibleSpace = afterFlexibleSpace
                || ((spacer->sizePolicy().expandingDirections() & Qt::Horizontal)
                    && spacer->minimumWidth() != spacer->maximumWidth());
            continue;
        }
        const int handle = spacer->property("qhSplitterHandle").toInt();
        QSplitter *splitter = trackedSplitter(spacer->objectName());
        QSplitterHandle *splitterHandle = splitter ? splitter->handle(handle) : nullptr;
        if (!splitterHandle)
            continue;
        // Both positions are taken in window coordinates, as the handle and the spacer sit in
        // different parents and their own x values can't be compared.
        const int handleX = splitterHandle->mapTo(m_window, QPoint(0, 0)).x();
        const int spacerX = spacer->mapTo(m_window, QPoint(0, 0)).x();
        // Before a flexible space, a spacer at 200 with its handle at 260 becomes 60 wide, so the
        // next item starts at 260. After one, a spacer at 700 that is 40 wide ends at 740; with
        // the handle at 690 it becomes 50 wide and so starts at 690. A handle on the wrong side
        // gives a negative width, which is held at 1.
        spacer->setFixedWidth(std::max(1, afterFlexibleSpace ? spacerX + spacer->width() - handleX : handleX - spacerX));
    }
    updateTitleCentring();
}

// Makes the view for one identifier. Null means there is nothing to draw at the moment, for an
// unknown identifier as well as for a separator or preview item whose splitter or pane is absent;
// insertItemView() relies on that answer to keep the lists aligned.
QAction *QHMainToolbar::makeItem(const QString &identifier)
{
    QWidget *window = m_window;
    // For commands that need no button of their own: the toolbar makes the button, and the router
    // runs and validates the command in this window.
    const auto plain = [&](const QString &label, const QString &tooltip, const QString &symbol,
                           const QString &action) {
        QAction *item = QHCommandRouter::makeItem(label, action, m_toolbar);
        item->setIcon(QHSymbolImage::icon(symbol));
        item->setToolTip(tooltip);
        item->setIconText(label);
        QHCommandRouter::connectItem(item, window);
        return item;
    };
    // For pane toggles, whose label changes with the pane. The button is made here so that it can
    // be kept in a member and labelled apart from its action. The command becomes a child of the
    // button, so both go when the outer widget action is deleted.
    const auto button = [&](const QString &label, const QString &tooltip, const QString &symbol,
                            const QString &action, QPointer<QToolButton> &keep) -> QAction * {
        QAction *command = plain(label, tooltip, symbol, action);
        auto *toolButton = new QToolButton;
        toolButton->setDefaultAction(command);
        toolButton->setAutoRaise(true);
        toolButton->setToolTip(tooltip);
        command->setParent(toolButton);
        // Connected after setDefaultAction(), with the button as context, so the connection ends
        // with the button. Applying the label changes the button and not the action, so it does
        // not set off another change.
        connect(command, &QAction::changed, toolButton, [toolButton] { applyPaneLabel(toolButton); });
        keep = toolButton;
        auto *item = new QWidgetAction(m_toolbar);
        item->setDefaultWidget(toolButton);
        item->setText(label);
        return item;
    };
    const auto menuItem = [&](const QString &label, const QString &tooltip, const QString &symbol, QMenu *menu) {
        auto *toolButton = new QToolButton;
        toolButton->setIcon(QHSymbolImage::icon(symbol));
        toolButton->setToolTip(tooltip);
        toolButton->setAutoRaise(true);
        toolButton->setPopupMode(QToolButton::InstantPopup);
        // Giving a widget a parent without flags would clear its window flags, and the menu would
        // turn into an ordinary child inside the button. The flags are passed on to keep it a
        // popup. The button now owns the menu.
        menu->setParent(toolButton, menu->windowFlags());
        toolButton->setMenu(menu);
        auto *item = new QWidgetAction(m_toolbar);
        item->setDefaultWidget(toolButton);
        item->setText(label);
        return item;
    };

    if (identifier == ids::toggleSidebar)
        return button(QStringLiteral("Sidebar"), QStringLiteral("Sidebar"), QStringLiteral("sidebar.left"),
            QStringLiteral("toggleContainerPane:"), m_sidebarButton);
    if (identifier == ids::toggleDocList)
        return button(QStringLiteral("List"), QStringLiteral("List"), QStringLiteral("sidebar.squares.left"),
            QStringLiteral("toggleDocListPane:"), m_docListButton);
    if (identifier == ids::toggleGallery) {
        QAction *item = button(QStringLiteral("Gallery"), QStringLiteral("Gallery"),
            QStringLiteral("square.grid.2x2"), QStringLiteral("toggleBrowseMode:"), m_galleryButton);
        // The button takes its action's state again whenever the action changes.
        connect(m_galleryButton->defaultAction(), &QAction::changed, this, [this] {
            if (!m_galleryEnabled)
                updateGalleryAvailability();
        });
        updateGalleryAvailability();
        return item;
    }
    if (identifier == ids::newNote)
        return plain(QStringLiteral("New Note"), QStringLiteral("New Note"), QStringLiteral("square.and.pencil"),
            QStringLiteral("newNote:"));
    if (identifier == ids::newTask) {
        const QString shortcut = shortcutText(QStringLiteral("newTask:"));
        QAction *item = plain(QStringLiteral("New Task"),
            shortcut.isEmpty() ? QStringLiteral("New Task") : QStringLiteral("New Task (%1)").arg(shortcut),
            QStringLiteral("checkmark.circle.badge.plus"), QStringLiteral("newTask:"));
        // The tint is applied to the QToolButton the toolbar makes, and that does not exist until
        // insertItemView() has inserted the action. The QPointer covers an item removed before
        // this runs.
        QTimer::singleShot(0, this, [this, item = QPointer<QAction>(item)] {
            if (item)
                applyNewTaskTint(item);
        });
        return item;
    }
    if (identifier == ids::navigateBack)
        return plain(QStringLiteral("Back"), QStringLiteral("Back"), QStringLiteral("chevron.left"),
            QStringLiteral("navigateBack:"));
    if (identifier == ids::navigateForward)
        return plain(QStringLiteral("Forward"), QStringLiteral("Forward"), QStringLiteral("chevron.right"),
            QStringLiteral("navigateForward:"));
    if (identifier == ids::preview)
        return plain(QStringLiteral("Preview"), QStringLiteral("Preview"), QStringLiteral("play.fill"),
            QStringLiteral("showPreview:"));
    if (identifier == ids::bold)
        return plain(QStringLiteral("Bold"), QStringLiteral("Bold"), QStringLiteral("bold"),
            QStringLiteral("toggleBold:"));
    if (identifier == ids::italic)
        return plain(QStringLiteral("Italic"), QStringLiteral("Italic"), QStringLiteral("italic"),
            QStringLiteral("toggleItalic:"));
    if (identifier == ids::strikethrough)
        return plain(QStringLiteral("Strikethrough"), QStringLiteral("Strikethrough"), QStringLiteral("strikethrough"),
            QStringLiteral("toggleStrikethrough:"));
    if (identifier == ids::code)
        return plain(QStringLiteral("Code"), QStringLiteral("Code"),
            QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("toggleInlineCode:"));
    if (identifier == ids::search) {
        QToolButton *view = searchButton();
        // The button may have been made earlier and in the other mode, so its tooltip is set again
        // for the current one.
        view->setToolTip(m_showingTasks ? taskSearchTooltip : searchTooltip);
        auto *item = new QWidgetAction(m_toolbar);
        item->setDefaultWidget(view);
        item->setText(QStringLiteral("Search"));
        return item;
    }
    if (identifier == ids::sortOrder)
        return menuItem(QStringLiteral("Sort"), QStringLiteral("Change sort order"),
            QStringLiteral("arrow.up.arrow.down"), makeSortMenu());
    if (identifier == ids::theme)
        return menuItem(
            QStringLiteral("Theme"), QStringLiteral("Choose theme"), QStringLiteral("paintpalette"), makeThemeMenu());
    if (identifier == ids::syncStatus)
        return syncItems()->makeSyncStatusItem();
    if (identifier == ids::conflicts)
        return syncItems()->makeConflictItem();
    if (identifier == ids::toggleInspector) {
        QAction *item = button(QStringLiteral("Inspector"), QString(), QStringLiteral("sidebar.trailing"),
            QStringLiteral("toggleInspectorPane:"), m_inspectorButton);
        // A new button starts with its title showing, as for a hidden inspector, until
        // setInspectorShown() says otherwise.
        setPaneButtonLabel(m_inspectorButton, false, QStringLiteral("Inspector"));
        return item;
    }
    if (identifier == ids::documentTitle) {
        auto *container = new QWidget;
        // The fixed width keeps the neighbouring items still as titles change length.
        // refreshTitleButton() shortens the text to 170, which leaves 10 for the button's own
        // edges, so the two numbers belong together.
        container->setFixedWidth(180);
        auto *layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        m_titleButton = new QPushButton(QStringLiteral("Untitled"), container);
        m_titleButton->setFlat(true);
        m_titleButton->setObjectName(ids::documentTitle);
        QFont font = m_titleButton->font();
        font.setPointSizeF(13);
        font.setWeight(QFont::Medium);
        m_titleButton->setFont(font);
        m_titleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(m_titleButton, &QPushButton::clicked, this, &QHMainToolbar::titleClicked);
        layout->addWidget(m_titleButton);
        auto *item = new QWidgetAction(m_toolbar);
        item->setDefaultWidget(container);
        item->setText(QStringLiteral("Document Title"));
        return item;
    }
    // The numbers are handle indexes in the root split view, counted from the left. The preview
    // separator below also uses 1, but in the docked preview's own splitter.
    if (identifier == ids::sidebarTrackingSeparator)
        return makeTrackingSeparator(identifier, 1);
    if (identifier == ids::docListTrackingSeparator)
        return makeTrackingSeparator(identifier, 2);
    if (identifier == ids::inspectorTrackingSeparator)
        return makeTrackingSeparator(identifier, 3);
    if (identifier == ids::previewTrackingSeparator)
        return makeTrackingSeparator(identifier, 1);
    if (identifier == ids::previewTheme || identifier == ids::previewZoom || identifier == ids::previewContent
        || identifier == ids::previewExport) {
        // These items belong to the preview pane, which builds them itself. With no pane there is
        // nothing to build, and a hidden placeholder stands in.
        QHEditorPreviewSplitViewController *dock = previewDock();
        QHPreviewPaneViewController *pane = dock ? dock->previewPane() : nullptr;
        if (!pane)
            return nullptr;
        using Kind = QHPreviewPaneViewController::ToolbarItemKind;
        // The last case needs no test of its own, because the condition above lets in just these
        // four identifiers.
        const Kind kind = identifier == ids::previewTheme ? Kind::theme
            : identifier == ids::previewZoom              ? Kind::zoom
            : identifier == ids::previewContent           ? Kind::content
                                                          : Kind::exportWithSharing;
        QAction *item = pane->makeToolbarItem(kind, identifier, m_toolbar);
        if (kind == Kind::theme) {
            item->setText(QStringLiteral("Preview Theme"));
            if (auto *widgetItem = qobject_cast<QWidgetAction *>(item))
                if (auto *toolButton = qobject_cast<QToolButton *>(widgetItem->defaultWidget()))
                    toolButton->setText(QStringLiteral("Preview Theme"));
        }
        // A toolbar passes its button style to the buttons it makes, not to a widget handed to it
        // ready made, so the style is copied here.
        if (auto *widgetItem = qobject_cast<QWidgetAction *>(item))
            if (auto *toolButton = qobject_cast<QToolButton *>(widgetItem->defaultWidget()))
                toolButton->setToolButtonStyle(m_toolbar->toolButtonStyle());
        return item;
    }
    if (identifier == ids::previewDetach)
        return plain(QStringLiteral("Detach"), QStringLiteral("Move the Preview into its own window"),
            QStringLiteral("macwindow.on.rectangle"), QStringLiteral("detachPreview:"));
    if (identifier == ids::space || identifier == ids::flexibleSpace) {
        // updateTrackingSeparators() tells the two apart by their size: the plain space has equal
        // minimum and maximum widths, the flexible one does not.
        auto *spacer = new QWidget;
        if (identifier == ids::space)
            spacer->setFixedWidth(16);
        else
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *item = new QWidgetAction(m_toolbar);
        item->setDefaultWidget(spacer);
        return item;
    }
    // The sync items and the preview pane's own items come with the services that make them.
    return nullptr;
}

QColor QHMainToolbar::contrastingColor(const QColor &color)
{
    if (!color.isValid())
        return Qt::white;
    const QColor rgb = color.toRgb();
    // A weighted brightness from 0 to 1 in which green counts most. Pure yellow gives 0.299 +
    // 0.587 = 0.886, above the limit, and gets a black symbol; pure green gives 0.587 and gets a
    // white one. An invalid colour is treated as dark.
    const double luminance = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return luminance > 0.72 ? Qt::black : Qt::white;
}

void QHMainToolbar::applyNewTaskTint(QAction *item)
{
    const QColor accent = QHTheme::shared().accentText();
    const QColor symbol = contrastingColor(accent);
    item->setIcon(QHSymbolImage::icon(QStringLiteral("checkmark.circle.badge.plus"), symbol));
    // The objects an action is attached to include the toolbar itself, so the cast picks out the
    // button. When the action is not in a toolbar yet the loop finds none, and just the icon
    // changes.
    for (QObject *object : item->associatedObjects()) {
        if (auto *toolButton = qobject_cast<QToolButton *>(object)) {
            toolButton->setObjectName(QStringLiteral("qhNewTaskButton"));
            // The selector names the object so that the background stays on this one button and
            // does not spread to other tool buttons.
            toolButton->setStyleSheet(QStringLiteral("QToolButton#qhNewTaskButton { background: %1; border-radius: 6px; }")
                                          .arg(accent.name()));
        }
    }
}

void QHMainToolbar::refreshNewTaskItems()
{
    // Bounded by both lists, since the model can be one step ahead of the views while an item is
    // being added or removed.
    for (qsizetype i = 0; i < m_model->count() && i < m_actions.size(); ++i) {
        if (m_model->items().at(i) == ids::newTask)
            applyNewTaskTint(m_actions.at(i));
    }
}

QHSyncToolbarItems *QHMainToolbar::syncItems()
{
    // Made on first need and shared by the sync status and conflict items. The status callback
    // looks the engine up at each call, so it follows a change of engine, and it answers with no
    // value when there is no split view or no engine.
    if (!m_syncItems)
        m_syncItems = new QHSyncToolbarItems(
            m_toolbar,
            [splitView = m_splitView]() -> std::optional<QHSyncEngine::SyncStatus> {
                const std::shared_ptr<QHSyncEngine> engine = splitView ? splitView->syncEngine() : nullptr;
                return engine ? std::optional(engine->status()) : std::nullopt;
            },
            [](const QString &symbol) { return QHSymbolImage::icon(symbol); });
    return m_syncItems;
}

QToolButton *QHMainToolbar::searchButton()
{
    // Made on demand, so callers get a button even when the user has taken the search item out of
    // the toolbar. Such a button is not visible, and toggleSearchPopover() then places the popover
    // on the split view instead.
    if (!m_searchButton) {
        m_searchButton = new QToolButton;
        m_searchButton->setObjectName(ids::search);
        m_searchButton->setIcon(QHSymbolImage::icon(QStringLiteral("magnifyingglass")));
        m_searchButton->setAutoRaise(true);
        m_searchButton->setToolTip(m_showingTasks ? taskSearchTooltip : searchTooltip);
        connect(m_searchButton, &QToolButton::clicked, this, &QHMainToolbar::searchButtonClicked);
    }
    return m_searchButton;
}

// ---- State updates ----

void QHMainToolbar::updatePaneButtons(bool sidebarShown, bool docListShown, bool galleryMode)
{
    // The list pane has two buttons, and the one for the current mode carries the pane's label.
    // With the list hidden outside gallery mode, "List" stands beside its icon and Gallery is an
    // icon alone; in gallery mode the roles swap. The gallery's availability is applied last
    // because these labels replace the tooltip.
    setPaneButtonLabel(m_sidebarButton, sidebarShown, QStringLiteral("Tag List"));
    if (!galleryMode) {
        setPaneButtonLabel(m_docListButton, docListShown, QStringLiteral("List"));
        setImageOnly(m_galleryButton, QStringLiteral("Gallery"));
    } else {
        setPaneButtonLabel(m_galleryButton, docListShown, QStringLiteral("Gallery"));
        setImageOnly(m_docListButton, QStringLiteral("List"));
    }
    // An unavailable gallery says why.
    if (!m_galleryEnabled)
        updateGalleryAvailability();
}

void QHMainToolbar::updateGalleryIcon(bool galleryMode)
{
    // The icon is set on the action because the button takes its icon from there. The change
    // signal that follows makes the pane label go back on.
    if (m_galleryButton && m_galleryButton->defaultAction())
        m_galleryButton->defaultAction()->setIcon(
            QHSymbolImage::icon(galleryMode ? QStringLiteral("square.grid.2x2.fill") : QStringLiteral("square.grid.2x2")));
}

void QHMainToolbar::updateListButtons(bool docListCollapsed, bool galleryMode)
{
    // While the list pane is collapsed, just the button of the current mode stays; when it is open
    // both do. Collapsed in gallery mode therefore hides List, and collapsed outside it hides
    // Gallery.
    if (m_docListButton)
        m_docListButton->setHidden(docListCollapsed && galleryMode);
    if (m_galleryButton)
        m_galleryButton->setHidden(docListCollapsed && !galleryMode);
    // The model gets the same two conditions, the second written the other way round: "gallery or
    // not collapsed" is the opposite of "collapsed and not gallery". The two pairs must be changed
    // together.
    m_model->setItem(ids::toggleDocList, !(docListCollapsed && galleryMode),
        { ids::toggleGallery, ids::documentTitle, ids::navigateBack, ids::flexibleSpace });
    m_model->setItem(ids::toggleGallery, galleryMode || !docListCollapsed,
        { ids::documentTitle, ids::navigateBack, ids::flexibleSpace });
}

void QHMainToolbar::setInspectorShown(bool shown) { setPaneButtonLabel(m_inspectorButton, shown, QStringLiteral("Inspector")); }

void QHMainToolbar::setGalleryEnabled(bool enabled)
{
    // Kept in a member and not just on the button, so that a gallery button made later starts in
    // the right state.
    m_galleryEnabled = enabled;
    updateGalleryAvailability();
}

void QHMainToolbar::updateGalleryAvailability()
{
    if (!m_galleryButton)
        return;
    m_galleryButton->setEnabled(m_galleryEnabled);
    m_galleryButton->setToolTip(
        m_galleryEnabled ? QStringLiteral("Gallery") : QStringLiteral("Gallery isn't available for External Files"));
}

void QHMainToolbar::setShowingTasks(bool showing)
{
    // A repeated call must not reach the model again, as the doc list separator would be taken or
    // restored a second time.
    if (showing == m_showingTasks)
        return;
    // Set before anything else, because the title, the search button and any item inserted by the
    // model calls below read the new mode.
    m_showingTasks = showing;
    refreshTitleButton();
    if (showing)
        m_model->takeDocListSeparatorForTasks();
    else
        m_model->restoreDocListSeparatorIfNeeded();
    // Comes after the model calls, which can insert or remove items, so the indexes used here are
    // those of the final list.
    for (qsizetype i = 0; i < m_model->count() && i < m_actions.size(); ++i) {
        if (ids::hiddenInTaskMode().contains(m_model->items().at(i)))
            m_actions.at(i)->setVisible(!showing);
    }
    searchButton()->setToolTip(showing ? taskSearchTooltip : searchTooltip);
    updateSearchButtonEnabled();
    updateTitleCentring();
    QTimer::singleShot(0, this, &QHMainToolbar::updateTrackingSeparators);
}

void QHMainToolbar::setNoteTitle(const QString &title, bool isUntitled)
{
    // Stored even when there is no title button, or while the task title covers it; the title
    // appears when the button is added or the task mode ends.
    m_noteTitle = title;
    m_noteUntitled = isUntitled;
    refreshTitleButton();
}

void QHMainToolbar::refreshTitleButton()
{
    if (!m_titleButton)
        return;
    // An untitled note is shown in orange. In task mode the heading has nothing to do with the
    // note, so it keeps the normal colour whatever the note's state.
    const bool orange = !m_showingTasks && m_noteUntitled;
    const QColor colour = orange ? QHEditorColors::systemOrange() : labelColor();
    QPalette palette = m_titleButton->palette();
    palette.setColor(QPalette::ButtonText, colour);
    m_titleButton->setPalette(palette);
    // In task mode the title sits centred; otherwise it starts at the left. A style sheet draws
    // the text in its own colour, so the colour goes there too.
    m_titleButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: %2; }")
                                     .arg(colour.name(), m_showingTasks ? u"center" : u"left"));
    const QString text = m_showingTasks ? QStringLiteral("Tasks") : m_noteTitle;
    const QFontMetrics metrics(m_titleButton->font());
    // Shortened first and escaped afterwards: the width is then measured on the text as it is
    // read, and the cut can't fall inside an escape sequence. The tooltip holds the full text.
    m_titleButton->setText(QHMenuText::escaped(metrics.elidedText(text, Qt::ElideRight, 170)));
    m_titleButton->setToolTip(text);
}

void QHMainToolbar::setPreviewItemsShown(bool shown)
{
    // The callback tells the model whether an item can be made right now, on the same conditions
    // makeItem() uses. For the separator this means the dock must already report its preview as
    // shown when this is called; otherwise the answer is no.
    m_model->setPreviewItemsShown(shown, [this](const QString &identifier) {
        if (identifier == ids::previewTrackingSeparator)
            return trackedSplitter(identifier) != nullptr;
        if (identifier == ids::previewDetach)
            return true;
        QHEditorPreviewSplitViewController *dock = previewDock();
        return dock && dock->previewPane() != nullptr;
    });
}

void QHMainToolbar::resetToDefaultItems()
{
    // The preview items are switched off after the default list is in place, so that step works on
    // the new items and not on those being replaced.
    m_model->setItems(ids::defaultList());
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    setPreviewItemsShown(false);
}

void QHMainToolbar::reloadItems() { m_model->setItems(m_model->items()); }

// ---- Menus ----

QMenu *QHMainToolbar::makeSortMenu()
{
    // Made without a parent, since menuItem() hands it to the button. Ticks and visibility are
    // left to menuNeedsUpdate(), which runs each time the menu opens.
    auto *menu = new QMenu;
    bool first = true;
    for (const QList<SortEntry> &group : sortGroups()) {
        // No separator before the first block, so the first action is a sort entry;
        // menuNeedsUpdate() recognises the menu by that.
        if (!first)
            menu->addSeparator();
        first = false;
        for (const SortEntry &entry : group) {
            QAction *item = menu->addAction(entry.title);
            item->setCheckable(true);
            item->setProperty(sortOrderProperty, int(entry.order));
            connect(item, &QAction::triggered, this, [this, item] { sortOrderChanged(item); });
        }
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

QList<QHMacThemeName> QHMainToolbar::themeChoices() const
{
    QList<QHMacThemeName> choices;
    const bool follow = QHEditorSettings::shared().followSystemAppearance();
    // Without the setting, dark stays false and the filter below is not applied, so all themes are
    // offered. With it, just the themes that match the system are: on a dark system the light ones
    // are left out. A missing systemIsDark counts as light.
    const bool dark = follow && systemIsDark && systemIsDark();
    for (QHMacThemeName name : QHMacThemeNames::allCases) {
        if (!follow || QHMacThemeNames::isDark(name) == dark)
            choices.append(name);
    }
    return choices;
}

void QHMainToolbar::addThemeItems(QMenu *menu, QHMacThemeName current)
{
    for (QHMacThemeName name : themeChoices()) {
        // The visible title is escaped for menus while the property keeps the raw value, which is
        // what themeChanged() needs to find the theme again.
        QAction *item = menu->addAction(QHMenuText::escaped(QHMacThemeNames::rawValue(name)));
        item->setCheckable(true);
        item->setChecked(name == current);
        item->setProperty(themeProperty, QHMacThemeNames::rawValue(name));
        connect(item, &QAction::triggered, this, [this, item] { themeChanged(item); });
    }
}

QMenu *QHMainToolbar::makeThemeMenu()
{
    auto *menu = new QMenu;
    // menuNeedsUpdate() serves both menus and tells this one by its name.
    menu->setObjectName(themeMenuName);
    // A hidden empty entry leads the menu here and after each rebuild, so both ways of filling it
    // give the same layout.
    menu->addAction(QString())->setVisible(false);
    const QHMacThemeName current = QHTheme::shared().name();
    addThemeItems(menu, current);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

void QHMainToolbar::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    if (menu->objectName() == themeMenuName) {
        const QHMacThemeName current = QHTheme::shared().name();
        // Rebuilt from nothing, because the choices and the explanatory lines depend on the
        // setting and on the system's appearance at the moment of opening. The actions belong to
        // the menu, so clearing it also deletes them.
        menu->clear();
        menu->addAction(QString())->setVisible(false);
        const bool follow = QHEditorSettings::shared().followSystemAppearance();
        const bool dark = follow && systemIsDark && systemIsDark();
        if (follow) {
            QAction *header = menu->addAction(
                dark ? QStringLiteral("Dark themes — following system") : QStringLiteral("Light themes — following system"));
            // A heading, not a choice: disabled so that it can't be picked.
            header->setEnabled(false);
        }
        addThemeItems(menu, current);
        if (follow) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Your pick becomes your %1 theme").arg(dark ? u"dark" : u"light"))
                ->setEnabled(false);
            QAction *settings
                = QHCommandRouter::makeItem(QHMenuText::escaped(QStringLiteral("Set Light & Dark Themes…")),
                    QStringLiteral("showPreferences:"), menu);
            menu->addAction(settings);
            // The item is created while the menu is already opening, so it is validated by hand
            // here and shows the right state at once.
            QHCommandRouter::connectItem(settings, m_window);
            if (m_window)
                QHCommandRouter::validate(settings, m_window);
        }
        return;
    }
    // The sort menu is updated in place. An empty menu, or one whose first item carries no sort
    // order, is some other menu and is left as it is.
    const QList<QAction *> items = menu->actions();
    if (items.isEmpty() || !items.first()->property(sortOrderProperty).isValid() || !m_splitView)
        return;
    const QHRootSplitViewController::SortState state = m_splitView->effectiveSortState();
    // Hides the separator that follows a hidden entry. Where manual order isn't allowed, "Manual"
    // is hidden and sets this, the next separator goes too and clears it, and the menu opens with
    // the date entries instead of a stray line. Later separators stay.
    bool hiddenSinceSeparator = false;
    for (QAction *item : items) {
        if (item->isSeparator()) {
            item->setVisible(!hiddenSinceSeparator);
            hiddenSinceSeparator = false;
            continue;
        }
        const QVariant value = item->property(sortOrderProperty);
        if (!value.isValid())
            continue;
        const auto order = QHDocSortOrder(value.toInt());
        const bool hidden = order == QHDocSortOrder::manual && !state.allowsManual;
        item->setVisible(!hidden);
        if (hidden)
            hiddenSinceSeparator = true;
        // Sorting by due date is disabled for external files rather than hidden, so its block and
        // separator stay in place.
        item->setEnabled(!(order == QHDocSortOrder::dueDate && state.isExternal));
        // Sets the tick on each entry, which also undoes the toggle a click made on a checkable
        // item, so that one order is ticked at most.
        item->setChecked(order == state.order);
    }
}

void QHMainToolbar::sortOrderChanged(QAction *sender)
{
    const QVariant value = sender ? sender->property(sortOrderProperty) : QVariant();
    if (value.isValid() && m_splitView)
        m_splitView->applySortOrder(QHDocSortOrder(value.toInt()));
}

void QHMainToolbar::themeChanged(QAction *sender)
{
    if (!sender)
        return;
    // A name that matches no theme gives no value and changes nothing.
    if (const auto name = QHMacThemeNames::fromRawValue(sender->property(themeProperty).toString()))
        QHTheme::shared().setTheme(*name);
}

// ---- Search and rename ----

void QHMainToolbar::searchButtonClicked()
{
    // Only the button switches its meaning with the mode. The showNoteSearch: command goes
    // straight to toggleSearchPopover() and searches notes in task mode too.
    if (!m_showingTasks) {
        toggleSearchPopover(searchButton());
        return;
    }
    // In task mode the button finds in the task lists.
    if (m_splitView && taskListsFind())
        taskListsFind()(m_splitView);
}

bool QHMainToolbar::closeSearchPopover(QPointer<QHPopover> &slot)
{
    if (!slot || !slot->isVisible())
        return false;
    QHPopover *popover = slot;
    // The slot is emptied before close(), because closing can run the closed handler at once, and
    // that handler compares the slot with its own popover. The return value tells the caller that
    // a popover was open, which makes the command a toggle.
    slot = nullptr;
    popover->close();
    popover->deleteLater();
    return true;
}

QHPopover *QHMainToolbar::makeSearchPopover(QWidget *window, const QString &query, bool plainText)
{
    if (!searchPopoverMaker())
        return nullptr;
    auto *popover = new QHPopover(window);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(searchPopoverMaker()(query, plainText));
    return popover;
}

void QHMainToolbar::toggleSearchPopover(QWidget *anchor)
{
    // An open popover is closed and nothing else happens. The pending query is not read in that
    // case, which is why showSearch() closes an open popover itself first.
    if (closeSearchPopover(m_searchPopover))
        return;
    // Taking the values also resets them, so a query handed over by showSearch() is used once and
    // the next click on the button opens an empty search.
    const QString query = std::exchange(m_pendingSearchQuery, QString());
    const bool plainText = std::exchange(m_pendingSearchIsPlainText, false);
    QHPopover *popover = makeSearchPopover(m_window, query, plainText);
    if (!popover)
        return;
    QWidget *host = m_splitView ? static_cast<QWidget *>(m_splitView) : nullptr;
    m_searchPopover = popover;
    connect(popover, &QHPopover::closed, this, [this, popover] {
        // A popover may report its closing after a newer one has taken the slot. The comparison
        // keeps the old one from clearing its successor.
        if (m_searchPopover == popover)
            m_searchPopover = nullptr;
        popover->deleteLater();
    });
    const auto shownAndVisible = [](QWidget *widget) { return widget && widget->window() && widget->isVisible(); };
    // The button is the preferred anchor, but not in full screen, where the popover is placed on
    // the split view instead.
    if (shownAndVisible(anchor) && !(host && host->window()->isFullScreen())) {
        popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
        return;
    }
    if (host && host->window()->isVisible()) {
        // With no visible button the popover hangs from a one-pixel spot at the top centre: on a
        // split view 800 wide this is x 399, y 1. With a visible one the button's own rectangle is
        // used, carried over into the split view's coordinates.
        QRect rect(host->rect().center().x(), host->rect().top() + 1, 1, 1);
        if (shownAndVisible(anchor))
            rect = QRect(anchor->mapTo(host, QPoint(0, 0)), anchor->size());
        popover->showRelativeTo(rect, host, Qt::BottomEdge);
        return;
    }
    // There is nowhere to show it, so the popover is dropped; left in the slot it would be an
    // invisible one that nothing closes.
    m_searchPopover = nullptr;
    popover->deleteLater();
}

void QHMainToolbar::updateSearchButtonEnabled()
{
    // Which hook matters depends on the mode: the task finder while tasks show, the popover maker
    // otherwise. This has to run again when the mode changes.
    if (m_searchButton)
        m_searchButton->setEnabled(m_showingTasks ? bool(taskListsFind()) : bool(searchPopoverMaker()));
}

void QHMainToolbar::showSearch(const QString &query)
{
    // Closed first so that the toggle at the end opens a fresh popover with the new query. If it
    // were still open, the toggle would just close it and the query would wait for a later click.
    if (m_searchPopover && m_searchPopover->isVisible()) {
        QHPopover *popover = m_searchPopover;
        m_searchPopover = nullptr;
        popover->close();
        popover->deleteLater();
    }
    m_pendingSearchQuery = query;
    // A query from elsewhere is text to find, never a pattern.
    m_pendingSearchIsPlainText = true;
    toggleSearchPopover(searchButton());
}

QHDocument *QHMainToolbar::renamableDocument(QHDocument *document)
{
    // Notes that carry a daily date and external files are not renamed from here. A null document
    // gives null as well, so callers have one case to check.
    if (!document || document->dailyDate || document->isExternalBike || document->isExternalPlain)
        return nullptr;
    return document;
}

QHDocument *QHMainToolbar::renameTarget() const
{
    // In task mode the title reads "Tasks" and names no note, so there is nothing to rename even
    // though a document may still be open in the editor.
    if (m_showingTasks || !m_splitView || !m_splitView->editorVC())
        return nullptr;
    return renamableDocument(m_splitView->editorVC()->document());
}

void QHMainToolbar::titleClicked()
{
    // The click can arrive when there is nothing to rename, as the title button stays enabled for
    // such notes; it then does nothing.
    if (QHDocument *document = renameTarget())
        m_renamePopover->show(document, m_titleButton->rect(), m_titleButton, Qt::BottomEdge);
}

void QHMainToolbar::renameNote()
{
    QHDocument *document = renameTarget();
    if (!document)
        return;
    // The menu command must also work when the toolbar is hidden or has no title item, so the
    // popover then opens below the window's central widget instead.
    if (m_titleButton && m_titleButton->isVisible()) {
        m_renamePopover->show(document, m_titleButton->rect(), m_titleButton, Qt::BottomEdge);
        return;
    }
    if (m_window && m_window->centralWidget())
        m_renamePopover->showBelow(document, m_window->centralWidget());
}

void QHMainToolbar::customize()
{
    // The dialog works on its own list, and the model gets the result just when it is accepted;
    // cancelling leaves the toolbar as it was. The dialog is modal, so this call returns after it
    // has closed.
    QHToolbarCustomizeDialog dialog(m_model->items(), ids::allowedList(), m_window);
    if (dialog.exec() == QDialog::Accepted)
        m_model->setItems(dialog.items());
}
