// The stand-alone editor window's toolbar, its title and rename, the search popover, the
// inspector pane, and the validation of Back, Forward and Rename.

#include "Quillhive/EditorWindow/QHEditorOnlyWindowController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/MainWindow/QHMainToolbar.h"
#include "Quillhive/MainWindow/QHNoteRenamePopover.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

namespace items = QHEditorOnlyToolbarItems;

namespace {


// Scales the application font by 11/13, so a 13-point font becomes 11 points and other sizes keep
// the proportion.
QFont smallSystemFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 11 / 13);
    return font;
}

} // namespace

QToolButton *QHEditorOnlyWindowController::inspectorToggleButton() const
{
    return m_inspectorButton;
}

QToolButton *QHEditorOnlyWindowController::searchToolbarButton() const
{
    return m_searchButton;
}

QHPopover *QHEditorOnlyWindowController::searchPopover() const
{
    return m_searchPopover;
}

// Builds the items in the order the toolbar model lists them, then registers the window's command
// handlers. The Back and Forward items reach these handlers by name through the router.
void QHEditorOnlyWindowController::buildToolbar()
{
    QMainWindow *window = mainWindow();
    m_toolbar = new QToolBar(window);
    m_toolbar->setObjectName(items::toolbar);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Without this, a right click would bring up QMainWindow's own menu, from which the toolbar
    // can be hidden.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toolbarModel = new QHToolbarModel(items::toolbar, items::defaultList(), QHUserDefaults::standard(), this);
    for (const QString &identifier : m_toolbarModel->items()) {
        // Names outside the allowed list are passed over, so a stored list cannot bring in an item
        // this window does not offer.
        if (!items::allowedList().contains(identifier))
            continue;
        // QToolBar has no spacer item, so empty widgets stand in. The expanding one takes the free
        // width and pushes later items to the far end; the other is 8 pixels wide. Neither is
        // entered in m_items.
        if (identifier == u"flexibleSpace" || identifier == u"space") {
            auto *spacer = new QWidget(m_toolbar);
            if (identifier == u"flexibleSpace")
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                spacer->setFixedWidth(8);
            m_toolbar->addWidget(spacer);
            continue;
        }
        // makeItem gives null for a name it does not know, so m_items holds real actions only and
        // validateToolbarItems can look them up by identifier.
        if (QAction *item = makeItem(identifier))
            m_items.insert(identifier, item);
    }

    // Wraps a plain function as a router handler. A validate step is added only when an action
    // name is given, so commands such as toggleInspector: have none.
    const auto handler = [this](std::function<void()> perform, const QString &action = {}) {
        QHCommandRouter::Handler made;
        made.perform = [perform = std::move(perform)](QAction *) { perform(); };
        if (!action.isEmpty())
            made.validate = [this, action](QAction *) { return validate(action); };
        return made;
    };
    QHCommandRouter::registerHandlers(window,
        {
            { QStringLiteral("titleClicked:"), handler([this] { titleClicked(); }) },
            { QStringLiteral("renameNote:"), handler([this] { renameNote(); }, QStringLiteral("renameNote:")) },
            { QStringLiteral("toggleInspector:"), handler([this] { toggleInspector(); }) },
            { QStringLiteral("toggleInspectorPane:"), handler([this] { toggleInspector(); }) },
            { QStringLiteral("showNoteSearch:"), handler([this] { showNoteSearch(); }) },
            { QStringLiteral("searchButtonClicked:"), handler([this] { toggleSearchPopover(m_searchButton); }) },
            { QStringLiteral("navigateBack:"), handler([this] { navigateBack(); }, QStringLiteral("navigateBack:")) },
            { QStringLiteral("navigateForward:"),
                handler([this] { navigateForward(); }, QStringLiteral("navigateForward:")) },
        });
}

// Makes the action for one identifier. The title, search and inspector items wrap a button through
// addWidget; the last two also store it in a member, which the popover and the button update rely
// on later.
QAction *QHEditorOnlyWindowController::makeItem(const QString &identifier)
{
    if (identifier == items::title) {
        QAction *item = m_toolbar->addWidget(titleButton());
        item->setText(QStringLiteral("Document Title"));
        return item;
    }
    // Back, Forward and Preview go to whoever answers them from the focus on.
    const auto sent = [this, identifier](const QString &symbol, const QString &label, const QString &action) {
        QAction *item = m_toolbar->addAction(QHSymbolImage::icon(symbol), label);
        item->setObjectName(identifier);
        item->setToolTip(label);
        connect(item, &QAction::triggered, this, [this, action] { QHCommandRouter::sendAction(action, window()); });
        return item;
    };
    if (identifier == items::back)
        return sent(QStringLiteral("chevron.left"), QStringLiteral("Back"), QStringLiteral("navigateBack:"));
    if (identifier == items::forward)
        return sent(QStringLiteral("chevron.right"), QStringLiteral("Forward"), QStringLiteral("navigateForward:"));
    if (identifier == items::preview)
        return sent(QStringLiteral("play.fill"), QStringLiteral("Preview"), QStringLiteral("showPreview:"));
    if (identifier == items::search) {
        auto *button = new QToolButton(m_toolbar);
        button->setObjectName(identifier);
        button->setIcon(QHSymbolImage::icon(QStringLiteral("magnifyingglass")));
        button->setAccessibleName(QStringLiteral("Search"));
        button->setAutoRaise(false);
        m_searchButton = button;
        connect(button, &QToolButton::clicked, this, [this, button] { toggleSearchPopover(button); });
        QAction *item = m_toolbar->addWidget(button);
        item->setText(QStringLiteral("Search"));
        item->setToolTip(QStringLiteral("Search all notes (Ctrl+Shift+F)"));
        button->setToolTip(item->toolTip());
        return item;
    }
    if (identifier == items::inspector) {
        auto *button = new QToolButton(m_toolbar);
        button->setObjectName(identifier);
        button->setIcon(QHSymbolImage::icon(QStringLiteral("sidebar.trailing")));
        button->setAccessibleName(QStringLiteral("Inspector"));
        button->setFont(smallSystemFont());
        m_inspectorButton = button;
        connect(button, &QToolButton::clicked, this, [this] { toggleInspector(); });
        QAction *item = m_toolbar->addWidget(button);
        item->setText(QStringLiteral("Inspector"));
        // Must follow the assignment of m_inspectorButton, since the update returns at once
        // without it. It gives the new button the look for the pane's present state.
        updateInspectorButton();
        return item;
    }
    return nullptr;
}

// Made on the first call and reused after that. The button starts without a parent; the toolbar
// takes it over when makeItem adds it.
QPushButton *QHEditorOnlyWindowController::titleButton()
{
    if (!m_titleButton) {
        auto *button = new QPushButton(QStringLiteral("Untitled"));
        button->setObjectName(items::title);
        button->setFlat(true);
        QFont font = QApplication::font();
        font.setPointSize(13);
        font.setWeight(QFont::Medium);
        button->setFont(font);
        // A fixed width keeps the other items in place when the title changes length.
        button->setFixedWidth(180);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
        connect(button, &QPushButton::clicked, this, [this] { titleClicked(); });
        m_titleButton = button;
    }
    return m_titleButton;
}

// ---- Validation ----

bool QHEditorOnlyWindowController::validate(const QString &action) const
{
    // Each history action is known by two names: the router asks with the command,
    // validateToolbarItems with the item identifier. With three entries and index 1 both
    // directions are on, as 1 > 0 and 1 < 2. A hoist turns Back on even at index 0, because
    // navigateBack then unhoists, and turns Forward off.
    const macOSDocumentModel *model = m_editor ? m_editor->documentModel().get() : nullptr;
    const bool hoisted = model && model->core() && model->core()->isHoisted();
    if (action == u"navigateBack:" || action == items::back)
        return hoisted || m_navigationIndex > 0;
    if (action == u"navigateForward:" || action == items::forward)
        return !hoisted && m_navigationIndex < m_navigationStack.size() - 1;
    if (action == u"renameNote:")
        return isRenamable();
    return true;
}

// Does not watch for changes itself, so it has to be called after each change of the index, the
// history or the hoist. An item the toolbar lacks is skipped.
void QHEditorOnlyWindowController::validateToolbarItems()
{
    if (QAction *back = m_items.value(items::back))
        back->setEnabled(validate(items::back));
    if (QAction *forward = m_items.value(items::forward))
        forward->setEnabled(validate(items::forward));
}

// Daily notes and both kinds of outside file keep their names. The title click and the rename
// command check this themselves, so neither depends on validation having run.
bool QHEditorOnlyWindowController::isRenamable() const
{
    const QHDocument *document = shownDocument();
    return document && !document->dailyDate && !document->isExternalBike && !document->isExternalPlain;
}

// ---- Title and rename ----

void QHEditorOnlyWindowController::titleClicked()
{
    if (!isRenamable() || !m_titleButton)
        return;
    m_renamePopover->show(shownDocument(), m_titleButton->rect(), m_titleButton, Qt::BottomEdge);
}

void QHEditorOnlyWindowController::renameNote()
{
    if (!isRenamable())
        return;
    // The title button may be missing from the toolbar or hidden for lack of room. The popover
    // then opens at the central widget, so the command still works.
    if (m_titleButton && m_titleButton->window() == window() && m_titleButton->isVisible()) {
        m_renamePopover->show(shownDocument(), m_titleButton->rect(), m_titleButton, Qt::BottomEdge);
        return;
    }
    if (window())
        m_renamePopover->showBelow(shownDocument(), mainWindow()->centralWidget());
}

// ---- Search ----

void QHEditorOnlyWindowController::showNoteSearch()
{
    // The popover needs the search button as its anchor, so a toolbar without that item makes this
    // do nothing.
    if (m_searchButton)
        toggleSearchPopover(m_searchButton);
}

void QHEditorOnlyWindowController::toggleSearchPopover(QWidget *button)
{
    if (!button)
        return;
    // True means an open popover was just closed, which completes the toggle. Otherwise a new
    // popover is made and kept for the next press to close.
    if (QHMainToolbar::closeSearchPopover(m_searchPopover))
        return;
    // The search belongs to the button's window: the popover's parent.
    QHPopover *popover = QHMainToolbar::makeSearchPopover(button->window(), QString(), false);
    if (!popover)
        return;
    m_searchPopover = popover;
    popover->showRelativeTo(button->rect(), button, Qt::BottomEdge);
}

// ---- Inspector ----

void QHEditorOnlyWindowController::hideInspector(bool animated)
{
    Q_UNUSED(animated);
    // The code below takes pane 0 as the editor and pane 1 as the inspector, so both must be in
    // the splitter.
    if (!m_splitView || m_splitView->count() < 2)
        return;
    const QList<int> sizes = m_splitView->sizes();
    // Remembered only while the pane has width; a second hide would otherwise store 0 and the pane
    // would reopen empty. Sizes of 700 and 300 store 300 and become 1000 and 0, and showInspector
    // turns them back into 700 and 300.
    if (sizes.value(1) > 0)
        m_lastInspectorWidth = sizes.value(1);
    const int total = sizes.value(0) + sizes.value(1);
    m_splitView->setSizes({ total, 0 });
    m_inspectorVisible = false;
    if (m_inspector)
        m_inspector->setPaneOpen(false);
    updateInspectorButton();
}

void QHEditorOnlyWindowController::showInspector(bool animated)
{
    Q_UNUSED(animated);
    if (!m_splitView || m_splitView->count() < 2)
        return;
    const QList<int> sizes = m_splitView->sizes();
    const int laidOut = sizes.value(0) + sizes.value(1);
    // Before the splitter is laid out its sizes add up to 0, so its own width stands in for the
    // total.
    const int total = laidOut > 0 ? laidOut : m_splitView->width();
    m_splitView->setSizes({ total - m_lastInspectorWidth, m_lastInspectorWidth });
    // Set before updateInspectorButton, which chooses the button's look from this flag.
    m_inspectorVisible = true;
    updateInspectorButton();
    if (m_inspector) {
        m_inspector->setPaneOpen(true);
        m_inspector->selectTab(m_inspector->currentTab(), false);
    }
}

// Goes by the flag, not by the width the pane has at the moment.
void QHEditorOnlyWindowController::toggleInspector()
{
    if (m_inspectorVisible)
        hideInspector(true);
    else
        showInspector(true);
}

void QHEditorOnlyWindowController::updateInspectorButton()
{
    if (!m_inspectorButton)
        return;
    // An open pane leaves only the icon, with the name as a tooltip. A closed one shows the name
    // beside the icon, so the tooltip is cleared.
    if (m_inspectorVisible) {
        m_inspectorButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_inspectorButton->setText(QString());
        m_inspectorButton->setToolTip(QStringLiteral("Inspector"));
    } else {
        m_inspectorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_inspectorButton->setText(QStringLiteral("Inspector"));
        m_inspectorButton->setToolTip(QString());
    }
}
