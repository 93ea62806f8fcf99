#pragma once
// The two sync items of the main window toolbar: the sync status item, a cloud that turns into
// the syncing symbol while the sync engine gathers or the application catches up after a long
// absence (looked at once a second), and the conflicts item, a warning button with a red count
// badge while sync conflicts wait in the queue, which opens the list of conflicts in a popover.
// Main thread only.

#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <optional>

class QTimer;
class QToolBar;

class QHSyncToolbarItems : public QObject {
    Q_OBJECT

public:
    // The status of the window's sync engine; none when it has no engine.
    using StatusSource = std::function<std::optional<QHSyncEngine::SyncStatus>()>;
    // The icon of a named symbol as the toolbar draws it.
    using SymbolIcon = std::function<QIcon(const QString &symbol)>;

    static constexpr int monitorIntervalMilliseconds = 1000;
    static inline const QString syncedTooltip = QStringLiteral("Synced");
    static inline const QString syncingTooltip = QStringLiteral("Sync in progress");

    QHSyncToolbarItems(QToolBar *toolbar, StatusSource status, SymbolIcon icon);
    ~QHSyncToolbarItems() override;

    // The items, made for the toolbar; each call makes a new one and stores it.
    QAction *makeSyncStatusItem();
    QAction *makeConflictItem();

    // Replaces the running status check with a new one, which looks at once and then every second.
    void startSyncMonitor();
    // The conflicts item's visibility, label and badge from the number of conflicts not snoozed.
    void updateConflictBadge();
    // Opens the list of conflicts under the button, or closes the list it opened.
    void conflictButtonClicked();
    // The height of the list for that many conflicts: one row of 56 each, one to eight rows, and
    // 80 for the header and the buttons.
    static int popoverHeight(int conflictCount);

    void setStatusSource(StatusSource status) { m_status = std::move(status); }
    QAction *syncStatusItem() const { return m_syncStatusItem; }
    bool showsSyncing() const { return m_showsSyncing; }
    QAction *conflictItem() const { return m_conflictItem; }
    QToolButton *conflictButton() const { return m_conflictButton; }
    QLabel *conflictBadgeLabel() const { return m_conflictBadgeLabel; }
    QHPopover *conflictPopover() const { return m_conflictPopover; }

private:
    void checkSyncStatus();

    QToolBar *m_toolbar;
    StatusSource m_status;
    SymbolIcon m_icon;
    QPointer<QAction> m_syncStatusItem;
    QTimer *m_syncMonitor = nullptr;
    bool m_showsSyncing = false;
    QPointer<QToolButton> m_conflictButton;
    QPointer<QLabel> m_conflictBadgeLabel;
    QPointer<QAction> m_conflictItem;
    QPointer<QHPopover> m_conflictPopover;
    QMetaObject::Connection m_conflictsObserver;
};
