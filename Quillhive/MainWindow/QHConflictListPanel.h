#pragma once
// The list of pending sync conflicts that the toolbar's conflicts button shows in a popover: one
// row per conflict of the queue with the note's title, what differs, and where and when the other
// version came from. A double-click opens one conflict in the diff viewer; the footer keeps this
// computer's text or the other one for all of them, or puts them all aside. The panel holds no
// conflict of its own: it copies the queue on every refresh. Main thread only.

#include "QHCore/Sync/QHConflictManager.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

class QHConflictListPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 380;
    static constexpr int rowHeight = 56;

    explicit QHConflictListPanel(QWidget *parent = nullptr);
    ~QHConflictListPanel() override;

    // Copies the queue and updates the header, the rows and what shows for an empty queue.
    void reloadConflicts();
    const QList<QHConflictManager::PendingConflict> &conflicts() const { return m_conflicts; }

    // Opens the conflict of the row in the diff viewer; a row past the list does nothing.
    void openConflict(int row);
    // Takes every conflict out of the queue and publishes this computer's text or the other one.
    void keepAllMine();
    void keepAllTheirs();
    // Snoozes every conflict and closes the panel.
    void dismissAll();

    // The lines of a row.
    static QString titleText(const QHConflictManager::PendingConflict &conflict);
    static QString summaryText(const QHConflictManager::PendingConflict &conflict);
    static QString metaText(const QHConflictManager::PendingConflict &conflict, const QDateTime &now);

    QLabel *headerLabel() const { return m_headerLabel; }
    QTableWidget *tableView() const { return m_tableView; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QWidget *footer() const { return m_footer; }
    QPushButton *keepMineButton() const { return m_keepMineButton; }
    QPushButton *keepTheirsButton() const { return m_keepTheirsButton; }
    QPushButton *dismissAllButton() const { return m_dismissAllButton; }

signals:
    // The panel asks to be closed (with its popover).
    void dismissRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void keepAll(bool mine);
    void dismiss();

    QTableWidget *m_tableView = nullptr;
    QLabel *m_headerLabel = nullptr;
    QPushButton *m_keepMineButton = nullptr;
    QPushButton *m_keepTheirsButton = nullptr;
    QPushButton *m_dismissAllButton = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QList<QHConflictManager::PendingConflict> m_conflicts;
    QMetaObject::Connection m_conflictsObserver;
};
