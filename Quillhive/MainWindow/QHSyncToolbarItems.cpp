// The toolbar's sync status item and its conflicts button with the count badge.

#include "QHSyncToolbarItems.h"

#include "QHCore/Sync/QHConflictManager.h"
#include "QHCore/Sync/QHSyncCatchUp.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/MainWindow/QHConflictListPanel.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace {

// The button fills the whole container and the badge's position is worked out from this width, so
// a change here moves both together.
constexpr int containerWidth = 40;
constexpr int containerHeight = 28;
// Also the least width of the badge, so a one-digit count is as wide as it is high. The 7px corner
// radius in the badge's style sheet is half of it and has to change with it.
constexpr int badgeHeight = 14;

} // namespace

// The toolbar is also the QObject parent, so this object is deleted with it. No item exists until
// a make method is called, yet the observer may call updateConflictBadge before that, so that
// method checks each pointer it uses.
QHSyncToolbarItems::QHSyncToolbarItems(QToolBar *toolbar, StatusSource status, SymbolIcon icon)
    : QObject(toolbar)
    , m_toolbar(toolbar)
    , m_status(std::move(status))
    , m_icon(std::move(icon))
{
    // The badge follows the queue.
    m_conflictsObserver
        = QHNotificationCenter::defaultCenter().addObserver(QHConflictManager::conflictsChangedNotification, this,
            QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { updateConflictBadge(); });
}

QHSyncToolbarItems::~QHSyncToolbarItems()
{
    // The callback captures this, so it must not be called once the object is gone.
    QHNotificationCenter::defaultCenter().removeObserver(m_conflictsObserver);
    // The popover is a child of the toolbar's window, not of this object, so it would otherwise
    // stay behind. The pointer is null when the window has already deleted it.
    if (m_conflictPopover)
        m_conflictPopover->deleteLater();
}

// ---- Sync status ----

QAction *QHSyncToolbarItems::makeSyncStatusItem()
{
    auto *item = new QAction(m_icon(QStringLiteral("cloud")), QStringLiteral("Sync"), m_toolbar);
    item->setIconText(QStringLiteral("Sync"));
    item->setToolTip(syncedTooltip);
    item->setProperty("qhPaletteLabel", QStringLiteral("Sync Status"));
    // Stored before the monitor starts, because its first check runs at once and sets the icon and
    // tooltip of the stored item.
    m_syncStatusItem = item;
    m_showsSyncing = false;
    startSyncMonitor();
    return item;
}

void QHSyncToolbarItems::startSyncMonitor()
{
    // Deleting the old timer also ends its connection, so repeated calls leave one timer running.
    // On the first call the pointer is null and nothing happens.
    delete m_syncMonitor;
    m_syncMonitor = new QTimer(this);
    m_syncMonitor->setTimerType(Qt::PreciseTimer);
    m_syncMonitor->setInterval(monitorIntervalMilliseconds);
    connect(m_syncMonitor, &QTimer::timeout, this, &QHSyncToolbarItems::checkSyncStatus);
    m_syncMonitor->start();
    // The timer first fires after a full interval, so without this call the item could show a
    // stale state for a second.
    checkSyncStatus();
}

void QHSyncToolbarItems::checkSyncStatus()
{
    // A catch-up after a long absence counts as syncing, with or without an engine; every other
    // state of the engine (idle, unavailable, an error) does not.
    const std::optional<QHSyncEngine::SyncStatus> status = m_status ? m_status() : std::nullopt;
    // With no engine the status is empty and the catch-up alone decides: no status and an active
    // catch-up still give true.
    const bool syncing
        = (status && status->kind == QHSyncEngine::SyncStatus::Kind::syncing) || QHSyncCatchUp::shared().isActive();
    // Kept before the item is looked at, so showsSyncing() stays right even when there is no item.
    m_showsSyncing = syncing;
    if (!m_syncStatusItem)
        return;
    // The toolbar has a widget for the action only while it holds the action, and adding it again
    // makes a new widget, so the name is set on each check.
    if (QWidget *view = m_toolbar->widgetForAction(m_syncStatusItem))
        view->setAccessibleName(QStringLiteral("Sync"));
    m_syncStatusItem->setIcon(
        m_icon(syncing ? QStringLiteral("arrow.triangle.2.circlepath.icloud") : QStringLiteral("cloud")));
    m_syncStatusItem->setToolTip(syncing ? syncingTooltip : syncedTooltip);
}

// ---- Conflicts ----

QAction *QHSyncToolbarItems::makeConflictItem()
{
    auto *container = new QWidget;
    container->setFixedSize(containerWidth, containerHeight);
    auto *button = new QToolButton(container);
    button->setIcon(m_icon(QStringLiteral("exclamationmark.triangle")));
    button->setAccessibleName(QStringLiteral("Conflicts"));
    button->setToolTip(QStringLiteral("Show pending sync conflicts"));
    button->setAutoRaise(true);
    button->setGeometry(0, 0, containerWidth, containerHeight);
    connect(button, &QToolButton::clicked, this, &QHSyncToolbarItems::conflictButtonClicked);

    // Over the button's top right corner, growing to the left for wider numbers.
    auto *badge = new QLabel(container);
    badge->setObjectName(QStringLiteral("conflictBadge"));
    QFont font = QHControlStyle::systemFont(badge, 9, QFont::Bold);
    badge->setFont(font);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: white; background-color: #FF3B30; border-radius: 7px; padding: 0 3px; }"));
    badge->setFixedHeight(badgeHeight);
    badge->setMinimumWidth(badgeHeight);
    // Stays hidden until updateConflictBadge finds something to count.
    badge->hide();

    auto *item = new QWidgetAction(m_toolbar);
    // The action takes ownership of the container, which was made without a parent, and through it
    // of the button and the badge.
    item->setDefaultWidget(container);
    item->setText(QStringLiteral("Conflicts"));
    item->setIconText(QStringLiteral("Conflicts"));
    item->setToolTip(QStringLiteral("Show pending sync conflicts"));
    item->setProperty("qhPaletteLabel", QStringLiteral("Sync Conflicts"));
    // These three are stored before updateConflictBadge runs, since it reaches the new widgets
    // only through them.
    m_conflictButton = button;
    m_conflictBadgeLabel = badge;
    m_conflictItem = item;
    updateConflictBadge();
    return item;
}

void QHSyncToolbarItems::updateConflictBadge()
{
    const int active = QHConflictManager::shared().activeCount();
    const bool shown = active >= 1;
    // The button's parent is the container, so this hides or shows the button and the badge
    // together.
    if (m_conflictButton)
        m_conflictButton->parentWidget()->setVisible(shown);
    if (m_conflictItem)
        m_conflictItem->setVisible(shown);
    if (!shown) {
        if (m_conflictBadgeLabel)
            m_conflictBadgeLabel->hide();
        // The count is taken out of the text, so that no old number is left where the action's
        // text is shown.
        if (m_conflictItem)
            m_conflictItem->setText(QStringLiteral("Conflicts"));
        return;
    }
    if (m_conflictBadgeLabel) {
        m_conflictBadgeLabel->setText(QString::number(active));
        m_conflictBadgeLabel->adjustSize();
        // The right edge stays put while the badge widens: a hint of 11 gives width 14 and x = 40
        // + 2 - 14 = 28, a hint of 22 gives width 22 and x = 20, and both end at 42.
        const int width = std::max(badgeHeight, m_conflictBadgeLabel->sizeHint().width());
        // Trailing edge 2 past the container's, top 2 above it.
        m_conflictBadgeLabel->setGeometry(containerWidth + 2 - width, -2, width, badgeHeight);
        m_conflictBadgeLabel->show();
        m_conflictBadgeLabel->raise();
    }
    if (m_conflictItem)
        m_conflictItem->setText(QStringLiteral("Conflicts (%1)").arg(active));
}

// With rows of 56, three conflicts give 3 * 56 + 80 = 248. Zero counts as one row and gives 136;
// twenty count as eight and give 528.
int QHSyncToolbarItems::popoverHeight(int conflictCount)
{
    return std::clamp(conflictCount, 1, 8) * QHConflictListPanel::rowHeight + 80;
}

// Goes by the total count, while the badge shows the active count, so the list may be sized for
// more conflicts than the badge names.
void QHSyncToolbarItems::conflictButtonClicked()
{
    const int total = QHConflictManager::shared().totalCount();
    // With nothing to list, the click only brings a button that is out of date back in line with
    // the queue.
    if (total == 0) {
        updateConflictBadge();
        return;
    }
    // A second click closes the list.
    if (m_conflictPopover && m_conflictPopover->isVisible()) {
        m_conflictPopover->close();
        m_conflictPopover = nullptr;
        return;
    }
    // A popover that was hidden by other means than this button is still held here. It is
    // replaced, not shown again, because its height was set for the count at the time it opened.
    if (m_conflictPopover)
        m_conflictPopover->deleteLater();
    auto *popover = new QHPopover(m_toolbar ? m_toolbar->window() : nullptr);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(new QHConflictListPanel);
    popover->setContentSize(QSize(QHConflictListPanel::panelWidth, popoverHeight(total)));
    m_conflictPopover = popover;
    // Without the button the popover hangs from the toolbar itself.
    QWidget *anchor = m_conflictButton ? static_cast<QWidget *>(m_conflictButton) : m_toolbar;
    popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
}
