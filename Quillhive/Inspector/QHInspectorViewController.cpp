/*
 * Runs a pane with a row of segment buttons above one embedded tab controller. Button ids are
 * positions in m_visibleTabs, so a click goes from id to tab to selectTab, which takes the old
 * controller out of the content layout and puts the new one in. Controllers are made on first use,
 * kept in m_tabs and reused; the layout alone says which one is shown. refreshCurrentTab is the
 * common path when the pane opens or is shown: it updates the badge, fits the segments to the
 * document and restarts the current tab. Observing is started only while the pane is open.
 */
#include "QHInspectorViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Inspector/QHOutlineViewController.h"
#include "Quillhive/Inspector/QHTasksViewController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The threshold is info, so the debug trace of the segments appears only when this category's
// debug output is switched on.
Q_LOGGING_CATEGORY(qhInspectorLog, "com.quillhive.inspector", QtInfoMsg)

constexpr int hoistBadgeShownHeight = 16;

// A function-local static is built on first call, so a tab can be registered even during static
// initialisation.
QHash<int, QHInspectorViewController::TabFactory> &registeredTabs()
{
    static QHash<int, QHInspectorViewController::TabFactory> tabs;
    return tabs;
}

QHDocumentCore *coreOf(const QHEditorViewController *editor)
{
    const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
    return model ? model->core() : nullptr;
}

} // namespace

void QHInspectorViewController::registerTab(QHInspectorTab tab, TabFactory factory)
{
    // A second registration for the same tab replaces the first, but a controller an inspector has
    // already made stays in use.
    registeredTabs().insert(int(tab), std::move(factory));
}

void QHInspectorViewController::unregisterTab(QHInspectorTab tab)
{
    registeredTabs().remove(int(tab));
}

bool QHInspectorViewController::isTabAvailable(QHInspectorTab tab)
{
    // The outline and the tasks are built in by controllerFor; the other tabs exist only while a
    // factory is registered.
    return tab == QHInspectorTab::outline || tab == QHInspectorTab::tasks || registeredTabs().contains(int(tab));
}

QHInspectorViewController::QHInspectorViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QHInspectorPane"));
    setAutoFillBackground(true);

    m_segmentedControl = new QWidget(this);
    m_segmentedControl->setObjectName(QStringLiteral("QHInspectorSegments"));
    auto *segmentsLayout = new QHBoxLayout(m_segmentedControl);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(2);
    m_segmentGroup = new QButtonGroup(this);
    m_segmentGroup->setExclusive(true);
    // idClicked fires for user clicks, not for setChecked, so selectTab can check a segment
    // without being called again.
    connect(m_segmentGroup, &QButtonGroup::idClicked, this, [this](int index) { segmentChanged(index); });

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("QHInspectorCloseButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setToolTip(
        QStringLiteral("Close the Inspector (%1)")
            .arg(QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_I).toString(QKeySequence::NativeText)));
    m_closeButton->setAccessibleName(QStringLiteral("Close Inspector"));
    m_closeButton->hide();
    connect(m_closeButton, &QToolButton::clicked, this, &QHInspectorViewController::closeRequested);

    auto *stack = new QHBoxLayout;
    stack->setSpacing(6);
    stack->addWidget(m_segmentedControl, 1);
    stack->addWidget(m_closeButton);

    m_hoistBadge = new QLabel(this);
    m_hoistBadge->setObjectName(QStringLiteral("QHInspectorHoistBadge"));
    QFont badgeFont = m_hoistBadge->font();
    badgeFont.setPointSizeF(11);
    badgeFont.setWeight(QFont::Medium);
    m_hoistBadge->setFont(badgeFont);
    m_hoistBadge->setFixedHeight(0);
    m_hoistBadge->setContentsMargins(2, 0, 2, 0);
    m_hoistBadge->hide();

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("QHInspectorContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(0);
    auto *stackMargins = new QVBoxLayout;
    stackMargins->setContentsMargins(8, 0, 8, 4);
    stackMargins->addLayout(stack);
    layout->addLayout(stackMargins);
    auto *badgeMargins = new QHBoxLayout;
    badgeMargins->setContentsMargins(10, 0, 10, 0);
    badgeMargins->addWidget(m_hoistBadge);
    layout->addLayout(badgeMargins);
    layout->addSpacing(6);
    layout->addWidget(m_content, 1);

    // Every tab is offered at first; the segments are made for them here.
    m_visibleTabs = QHInspectorTabs::all();
    for (int i = 0; i < m_visibleTabs.size(); ++i) {
        auto *segment = new QToolButton(m_segmentedControl);
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is the position in m_visibleTabs, not the tab's raw value. The two agree only
        // while every tab is offered.
        m_segmentGroup->addButton(segment, i);
        segmentsLayout->addWidget(segment);
        updateSegment(i, m_visibleTabs[i]);
    }

    // The graph is made with the inspector, so that the notes handed to it are never lost.
    if (registeredTabs().contains(int(QHInspectorTab::graph)))
        controllerFor(QHInspectorTab::graph);
    selectTab(QHInspectorTab::outline, true);
    applyTheme();
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.addObserver(qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { applyTheme(); });
    center.addObserver(qhHoistChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { updateHoistBadge(); });
}

QHInspectorViewController::~QHInspectorViewController()
{
    // The child widgets are deleted later, by the base destructor, so the shown controller can
    // still be told to stop here.
    if (QHInspectorTabController *shown = shownController())
        shown->stopObserving();
}

void QHInspectorViewController::setEditor(QHEditorViewController *editor)
{
    m_editor = editor;
}

QHEditorViewController *QHInspectorViewController::editor() const
{
    return static_cast<QHEditorViewController *>(m_editor.data());
}

QList<QAbstractButton *> QHInspectorViewController::segments() const
{
    QList<QAbstractButton *> buttons;
    // Walks the visible tabs rather than the group's buttons, which leaves out the segments hidden
    // for this document.
    for (int i = 0; i < m_visibleTabs.size(); ++i)
        buttons.append(m_segmentGroup->button(i));
    return buttons;
}

void QHInspectorViewController::updateSegment(int index, QHInspectorTab tab)
{
    QAbstractButton *segment = m_segmentGroup->button(index);
    if (!segment)
        return;
    const QString title = QHInspectorTabs::title(tab);
    const QPixmap image = QHSymbolImage::templateImage(QHInspectorTabs::symbolName(tab), 16, devicePixelRatioF());
    if (image.isNull()) {
        // A symbol without an icon shows its label instead.
        segment->setIcon({});
        segment->setText(title);
    } else {
        // The tint is baked into the pixmap, so a theme change has to come through here again to
        // recolour the icon.
        segment->setIcon(QIcon(QHSymbolImage::tinted(image, QHTheme::shared().bodyText())));
        segment->setText({});
    }
    segment->setToolTip(title);
    segment->setAccessibleName(title);
    segment->setEnabled(isTabAvailable(tab));
    // applyVisibleTabs may have hidden this button for an earlier, shorter list of tabs.
    segment->setVisible(true);
}

QHInspectorTabController *QHInspectorViewController::shownController() const
{
    if (m_contentLayout->count() == 0)
        return nullptr;
    // The layout holds at most one controller, because selectTab detaches before it embeds.
    return qobject_cast<QHInspectorTabController *>(m_contentLayout->itemAt(0)->widget());
}

QHInspectorGraphTab *QHInspectorViewController::graph() const
{
    return qobject_cast<QHInspectorGraphTab *>(m_tabs.value(int(QHInspectorTab::graph)));
}

// Returns the cached controller of the tab or makes it. Null means no factory is registered or the
// factory gave nothing; that result is not cached, so a later call tries again.
QHInspectorTabController *QHInspectorViewController::controllerFor(QHInspectorTab tab)
{
    if (QHInspectorTabController *existing = m_tabs.value(int(tab)))
        return existing;
    QHInspectorTabController *made = nullptr;
    switch (tab) {
    case QHInspectorTab::outline:
        made = new QHOutlineViewController;
        break;
    case QHInspectorTab::tasks:
        made = new QHTasksViewController;
        break;
    case QHInspectorTab::graph:
    case QHInspectorTab::words:
    case QHInspectorTab::references:
        if (const TabFactory factory = registeredTabs().value(int(tab)))
            made = factory();
        break;
    }
    if (!made)
        return nullptr;
    // The controller is made without a parent; from here m_content owns it, also while it is
    // detached from the layout.
    made->setParent(m_content);
    made->hide();
    m_tabs.insert(int(tab), made);
    // Hands over the note that arrived before the graph existed. The exchange empties the pending
    // id, so it is delivered once.
    if (auto *graphTab = qobject_cast<QHInspectorGraphTab *>(made); graphTab && m_pendingNoteID)
        graphTab->setCurrentNote(*std::exchange(m_pendingNoteID, std::nullopt));
    return made;
}

void QHInspectorViewController::segmentChanged(int index)
{
    if (index < 0 || index >= m_visibleTabs.size())
        return;
    selectTab(m_visibleTabs[index], false);
}

// Makes the tab current and shows its controller. Without force, choosing the tab already shown
// does nothing, except that the graph is rebuilt. If the tab is current but nothing is embedded,
// the full path runs, so a tab that had no factory before gets another chance.
void QHInspectorViewController::selectTab(QHInspectorTab tab, bool force)
{
    if (!force && tab == m_currentTab && shownController()) {
        if (tab == QHInspectorTab::graph && graph())
            graph()->rebuildGraph();
        return;
    }
    m_currentTab = tab;
    if (const qsizetype index = m_visibleTabs.indexOf(tab); index >= 0) {
        if (QAbstractButton *segment = m_segmentGroup->button(int(index)); segment && !segment->isChecked())
            segment->setChecked(true);
    }
    detachShownController();
    QHInspectorTabController *controller = controllerFor(tab);
    // With no controller the tab stays current and the content area stays empty.
    if (!controller)
        return;
    // The editor has to be set before observing and refreshing, since both work from it.
    controller->setEditor(editor());
    if (auto *graphTab = qobject_cast<QHInspectorGraphTab *>(controller))
        graphTab->showLocalScope();
    embed(controller);
    // A closed pane still gets its content built below, but does not follow the note.
    if (m_paneOpen)
        controller->startObserving();
    controller->refresh();
}

void QHInspectorViewController::detachShownController()
{
    while (m_contentLayout->count() > 0) {
        // takeAt hands the layout item to the caller, so it is deleted below. Deleting the item
        // leaves the widget alive, and m_tabs can show it again.
        QLayoutItem *item = m_contentLayout->takeAt(0);
        if (auto *controller = qobject_cast<QHInspectorTabController *>(item->widget())) {
            controller->stopObserving();
            controller->hide();
        }
        delete item;
    }
}

void QHInspectorViewController::embed(QHInspectorTabController *controller)
{
    m_contentLayout->addWidget(controller);
    controller->show();
}

QList<QHInspectorTab> QHInspectorViewController::tabsForCurrentDocument() const
{
    const std::shared_ptr<macOSDocumentModel> model = editor() ? editor()->documentModel() : nullptr;
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    // For these documents the graph and the references are not offered.
    if (document && (document->isExternalBike || document->isExternalPlain))
        return { QHInspectorTab::outline, QHInspectorTab::words, QHInspectorTab::tasks };
    return QHInspectorTabs::all();
}

// Reuses the existing buttons for the new list and hides the surplus. With outline, words and
// tasks, button 1 changes from graph to words, button 2 becomes tasks, and buttons 3 and 4 are
// hidden.
void QHInspectorViewController::applyVisibleTabs(const QList<QHInspectorTab> &tabs)
{
    if (tabs == m_visibleTabs)
        return;
    m_visibleTabs = tabs;
    const QList<QAbstractButton *> buttons = m_segmentGroup->buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        if (i < tabs.size())
            updateSegment(i, tabs[i]);
        else
            m_segmentGroup->button(i)->setVisible(false);
    }
    // The current tab may have moved to another button: tasks goes from position 3 to 2 in the
    // short list. If the tab is gone, refreshCurrentTab selects another.
    if (const qsizetype index = m_visibleTabs.indexOf(m_currentTab); index >= 0)
        m_segmentGroup->button(int(index))->setChecked(true);
}

void QHInspectorViewController::refreshCurrentTab()
{
    updateHoistBadge();
    applyVisibleTabs(tabsForCurrentDocument());
    // Tabs registered since the inspector was made become available.
    QStringList enabled;
    for (int i = 0; i < m_visibleTabs.size(); ++i) {
        m_segmentGroup->button(i)->setEnabled(isTabAvailable(m_visibleTabs[i]));
        if (isTabAvailable(m_visibleTabs[i]))
            enabled.append(QHInspectorTabs::title(m_visibleTabs[i]));
    }
    // Logged only for an open, visible pane and only when the list differs from the last one
    // logged.
    if (isVisible() && m_paneOpen && enabled != m_tracedSegments) {
        m_tracedSegments = enabled;
        qCDebug(qhInspectorLog).noquote() << QStringLiteral("inspector.segments \u2014 enabled: ") + enabled.join(QStringLiteral(", "));
    }
    // The new document does not offer the current tab, as when the graph was shown and an external
    // document opens. The first tab takes over, and selectTab already refreshes it.
    if (!m_visibleTabs.contains(m_currentTab)) {
        selectTab(m_visibleTabs.isEmpty() ? QHInspectorTab::outline : m_visibleTabs.first(), true);
        return;
    }
    // The graph follows the note its owner hands it; a closed pane waits until it opens.
    if (m_currentTab == QHInspectorTab::graph || !m_paneOpen)
        return;
    if (QHInspectorTabController *controller = m_tabs.value(int(m_currentTab))) {
        controller->setEditor(editor());
        // Stopping before starting again keeps observation from being set up twice and moves it to
        // the note the editor has now.
        controller->stopObserving();
        controller->startObserving();
        controller->refresh();
    }
}

void QHInspectorViewController::setPaneOpen(bool open)
{
    if (open == m_paneOpen)
        return;
    m_paneOpen = open;
    // Each opening of the pane traces its segments again.
    m_tracedSegments.clear();
    if (open) {
        refreshCurrentTab();
    } else if (QHInspectorTabController *shown = shownController()) {
        // Closing only ends the observing; the controller stays embedded with its last content.
        shown->stopObserving();
    }
}

void QHInspectorViewController::setCurrentNote(const QUuid &noteID)
{
    if (QHInspectorGraphTab *graphTab = graph())
        graphTab->setCurrentNote(noteID);
    else
        m_pendingNoteID = noteID;
}

// Strips heading, quote and list marks from the start of the row: "## - Plan" gives "Plan". Marks
// further in stay, as in "a - b", and a row of nothing but marks, such as "***", gives "subtree".
QString QHInspectorViewController::hoistTitle(const QString &rootText)
{
    static const QRegularExpression leadingMarks(QStringLiteral("^[#>\\-*\\s]+"));
    QString title = rootText.trimmed();
    title.remove(leadingMarks);
    return title.isEmpty() ? QStringLiteral("subtree") : title;
}

void QHInspectorViewController::updateHoistBadge()
{
    const QHDocumentCore *core = coreOf(editor());
    std::optional<QString> title;
    // The badge needs a core, a hoisted root and an index inside the current paragraphs; if one is
    // missing, title stays empty and the badge is hidden.
    if (core && core->isHoisted()) {
        if (const std::optional<QUuid> root = core->hoistedRootID()) {
            const std::optional<qsizetype> index = core->indexForParagraphId(*root);
            if (index && *index >= 0 && *index < core->paragraphs().size()) {
                const Paragraph &row = core->paragraphs().at(*index);
                title = hoistTitle(row.text.value_or(QString()));
            }
        }
    }
    if (title) {
        m_hoistBadge->setText(QStringLiteral("\u2196 Hoisted: ") + *title);
        m_hoistBadge->setToolTip(QStringLiteral("Outline, Tasks, Words and References show only this subtree."));
        m_hoistBadge->setFixedHeight(hoistBadgeShownHeight);
        m_hoistBadge->show();
    } else {
        m_hoistBadge->hide();
        m_hoistBadge->setFixedHeight(0);
    }
}

void QHInspectorViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each opening of the pane traces its segments again.
    m_tracedSegments.clear();
    // Done at each showing, because the pane may have been moved to another window since the last
    // one.
    watchWindow();
    refreshCurrentTab();
}

void QHInspectorViewController::watchWindow()
{
    QWidget *top = window();
    // When the pane is itself the top-level window there is no host window to watch.
    if (!top || top == this)
        return;
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    // Runs even for an unchanged window, whose toolbars may have changed while the pane was
    // hidden.
    updateCloseButtonVisibility();
}

bool QHInspectorViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A toolbar shown or hidden lays the window out again.
    if (watched == m_watchedWindow && event->type() == QEvent::LayoutRequest)
        updateCloseButtonVisibility();
    // The event is only observed; the base call lets the window go on handling it.
    return QWidget::eventFilter(watched, event);
}

// The close button appears only when the window has toolbars of its own and all of them are
// hidden. Without a watched window or without toolbars it stays hidden.
void QHInspectorViewController::updateCloseButtonVisibility()
{
    bool hidden = true;
    if (m_watchedWindow) {
        const QList<QToolBar *> toolbars = m_watchedWindow->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
        // isHidden asks about the toolbar itself, so a toolbar is not counted as hidden merely
        // because its window is not on screen.
        hidden = toolbars.isEmpty()
            || std::any_of(toolbars.begin(), toolbars.end(), [](const QToolBar *bar) { return !bar->isHidden(); });
    }
    // Changing the button can itself cause a layout request, which would bring the event filter
    // back here, so it is touched only on a real change.
    if (m_closeButton->isHidden() != hidden)
        m_closeButton->setHidden(hidden);
}

// Reapplies the colours that do not follow the theme by themselves: the two palettes and the
// tinted icons. The constructor calls it once for the initial look.
void QHInspectorViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    QHInspectorTabController::setBackgroundColor(this);
    QHInspectorTabController::setTextColor(m_hoistBadge, theme.accentText());
    const QPixmap close = QHSymbolImage::templateImage(QStringLiteral("xmark"), 11, devicePixelRatioF());
    if (close.isNull())
        m_closeButton->setText(QStringLiteral("\u00D7"));
    else
        m_closeButton->setIcon(QIcon(QHSymbolImage::tinted(close, theme.lightText())));
    for (int i = 0; i < m_visibleTabs.size(); ++i)
        updateSegment(i, m_visibleTabs[i]);
}
