// The toolbar following its window: the panes, the middle pane's list or gallery, the docked
// preview and the shown note reach it through the window's own notices, and its items are
// validated again whenever the keyboard focus or the window's state moves.

#include "Quillhive/MainWindow/QHMainToolbar.h"

#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHDocListContainerViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHEditorControllerPane.h"
#include "Quillhive/MainWindow/QHEditorPane.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHToolbarModel.h"
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace ids = QHToolbarIdentifiers;

void QHMainToolbar::observeWindow()
{
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    m_toolbar->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == m_window)
            scheduleWindowSync();
    });
    if (!m_splitView)
        return;
    m_splitView->installEventFilter(this);
    for (int i = 0; i < m_splitView->count(); ++i)
        m_splitView->widget(i)->installEventFilter(this);
    if (QHDocListContainerViewController *middle = m_splitView->docListContainerVC())
        connect(middle, &QHDocListContainerViewController::modeChanged, this, [this](auto mode) {
            // The gallery cannot show the files of an external folder.
            setGalleryEnabled(mode != QHDocListContainerViewController::Mode::externalFiles);
            scheduleWindowSync();
        });
    if (QHEditorPane *editor = m_splitView->editorVC())
        connect(editor, &QHEditorPane::shownNoteChanged, this, [this] {
            refreshNoteTitle();
            scheduleWindowSync();
        });
    if (QHEditorPreviewSplitViewController *dock = previewDock()) {
        connect(dock, &QHEditorPreviewSplitViewController::previewShownChanged, this,
            &QHMainToolbar::setPreviewItemsShown);
        connect(dock, &QSplitter::splitterMoved, this, &QHMainToolbar::updateTrackingSeparators);
        setPreviewItemsShown(dock->isPreviewShown());
    }
}

bool QHMainToolbar::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        if (watched != m_toolbar || event->type() == QEvent::Resize)
            scheduleWindowSync();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void QHMainToolbar::scheduleWindowSync()
{
    if (m_windowSyncScheduled)
        return;
    m_windowSyncScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_windowSyncScheduled = false;
        // The panes have their sizes only once the window is on screen.
        if (!m_window || !m_window->isVisible())
            return;
        // Validation first: a button takes its action's text again when the action changes.
        validateVisibleItems();
        syncToolbarState();
        updateTrackingSeparators();
    });
}

void QHMainToolbar::syncToolbarPaneButtons()
{
    if (!m_splitView)
        return;
    using Pane = QHRootSplitViewController::Pane;
    const bool listCollapsed = m_splitView->isPaneCollapsed(Pane::middlePane);
    const QHDocListContainerViewController *middle = m_splitView->docListContainerVC();
    const bool gallery = middle && middle->currentMode() == QHDocListContainerViewController::Mode::gallery;
    updatePaneButtons(!m_splitView->isPaneCollapsed(Pane::sidebarPane), !listCollapsed, gallery);
    updateGalleryIcon(gallery);
    updateListButtons(listCollapsed, gallery);
}

void QHMainToolbar::syncToolbarState()
{
    syncToolbarPaneButtons();
    // In task mode the inspector button follows the task lists' detail pane, which they push in.
    if (m_splitView && !m_showingTasks)
        setInspectorShown(!m_splitView->isPaneCollapsed(QHRootSplitViewController::Pane::inspectorPane));
}

void QHMainToolbar::refreshNoteTitle()
{
    QHEditorPane *editor = m_splitView ? m_splitView->editorVC() : nullptr;
    if (!editor)
        return;
    QHDocument *document = editor->document();
    if (!document) {
        // A note still downloading is named after its file.
        const auto *pane = qobject_cast<QHEditorControllerPane *>(editor);
        const std::optional<QString> downloading
            = pane && pane->editorVC() ? pane->editorVC()->datalessPreviewFileURL() : std::nullopt;
        const QString base = downloading ? QFileInfo(*downloading).completeBaseName() : QString();
        setNoteTitle(downloading && QHNoteFilename::isUUIDBasename(base) ? QStringLiteral("Untitled") : base, false);
        return;
    }
    const QString name = document->displayName();
    const QString title = name.isEmpty() ? QStringLiteral("Untitled") : name;
    setNoteTitle(title, QHNoteFilename::isUntitledDisplayName(title.trimmed()));
}

void QHMainToolbar::validateVisibleItems()
{
    if (!m_window)
        return;
    for (QAction *item : std::as_const(m_actions)) {
        if (!QHCommandRouter::action(item).isEmpty())
            QHCommandRouter::validate(item, m_window);
        else if (auto *widgetItem = qobject_cast<QWidgetAction *>(item)) {
            auto *button = qobject_cast<QToolButton *>(widgetItem->defaultWidget());
            if (button && button->defaultAction() && !QHCommandRouter::action(button->defaultAction()).isEmpty())
                QHCommandRouter::validate(button->defaultAction(), m_window);
        }
    }
    updateSearchButtonEnabled();
}

void QHMainToolbar::updateTitleCentring()
{
    QAction *title = itemAction(ids::documentTitle);
    QWidget *titleView = title ? m_toolbar->widgetForAction(title) : nullptr;
    if (!m_showingTasks || !titleView || !title->isVisible()) {
        if (m_titleGuardItem && m_toolbar->actions().contains(m_titleGuardItem))
            m_toolbar->removeAction(m_titleGuardItem);
        return;
    }
    if (!m_titleGuardItem) {
        m_titleGuard = new QWidget;
        m_titleGuard->setObjectName(QStringLiteral("qhTitleCentring"));
        m_titleGuard->setFixedWidth(0);
        auto *item = new QWidgetAction(this);
        item->setDefaultWidget(m_titleGuard);
        m_titleGuardItem = item;
    }
    // The spacer sits right before the title, whatever was inserted since.
    const QList<QAction *> actions = m_toolbar->actions();
    const qsizetype at = actions.indexOf(title);
    if (at <= 0 || actions.at(at - 1) != m_titleGuardItem) {
        if (actions.contains(m_titleGuardItem))
            m_toolbar->removeAction(m_titleGuardItem);
        m_toolbar->insertAction(title, m_titleGuardItem);
    }
    if (QLayout *layout = m_toolbar->layout())
        layout->activate();
    if (!m_titleGuard)
        return;
    // Widen the spacer until the title's middle is the toolbar's; the flexible space after the
    // title gives up what the spacer takes.
    const int current = m_titleGuard->minimumWidth();
    const int width = std::max(0, current + m_toolbar->width() / 2 - titleView->geometry().center().x());
    if (width != current)
        m_titleGuard->setFixedWidth(width);
}
