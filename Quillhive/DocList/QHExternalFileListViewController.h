#pragma once
// The middle pane's list of the files directly in an external folder (or one of its sub-folders):
// sorted like the note list, kept current while the folder changes on disk, a chosen row opened in
// the main window's editor. The note-list container shows it as its external-files mode: it makes
// one, calls load(scope) when the sidebar picks a folder and stopMonitoring() when it shows
// another mode.

#include "QHCore/Sync/QHFileSystemMonitor.h"
#include "Quillhive/DocList/QHExternalFileCellDelegate.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QMenu;

class QHExternalFileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // The rows in display order and the folder root their relative paths start from.
    void setRows(QList<QHExternalFileEntry> rows, std::optional<QString> root);
    const QList<QHExternalFileEntry> &rows() const { return m_rows; }
    // Rows' counts, pictures and heights may have changed; the selection stays.
    void refreshAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    // Qt::DisplayRole the name, Qt::UserRole the QHExternalFileCellDelegate::Row.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QHExternalFileEntry> m_rows;
    std::optional<QString> m_root;
};

class QHExternalFileListViewController : public QWidget {
    Q_OBJECT

public:
    // What the list shows; equal when all three fields are.
    struct Scope {
        QUuid folderID;
        // The sub-folder inside the folder; empty for the folder itself.
        QString relativePath;
        // The name the sidebar shows for it.
        QString displayName;

        friend bool operator==(const Scope &, const Scope &) = default;
    };

    // Posted with no object and {"url": the file's absolute path} to open a file in the key
    // window's editor.
    static QString openExternalFileRequestedNotification() { return QStringLiteral("qhOpenExternalFileRequested"); }
    static QString scanningText() { return QStringLiteral("Scanning\u2026"); }
    static QString unavailableText() { return QStringLiteral("Folder unavailable"); }
    static QString emptyText() { return QStringLiteral("No Markdown or Bike files"); }
    // How long after the last file event the folder is listed again.
    static constexpr int refreshDebounceMilliseconds = 400;

    explicit QHExternalFileListViewController(QWidget *parent = nullptr);
    QHExternalFileListViewController(QHExternalFoldersStore &store, QWidget *parent = nullptr);
    ~QHExternalFileListViewController() override;

    // Shows the scope: a new one clears the rows and says "Scanning…"; the same one keeps its
    // rows. Either way the folder is listed again and watched.
    void load(const Scope &scope);
    // Lists the scope again in the background; only the latest listing is shown.
    void rescan();
    // Sorts the listing by the note list's order, shows it, then selects a pending file and
    // carries out a pending automatic selection.
    void resortAndReload();
    // Stops watching the folder and drops a pending refresh; the container calls it on leaving.
    void stopMonitoring();

    // A file to select (not open) as soon as a listing holds it.
    std::optional<QString> pendingRevealURL;
    // The next display selects and opens the first row, or calls onScanFoundNothing without rows.
    bool autoSelectFirstPending = false;
    std::function<void()> onScanFoundNothing;

    const std::optional<Scope> &scope() const { return m_scope; }
    const QList<QHExternalFileEntry> &entries() const { return m_entries; }
    const QList<QHExternalFileEntry> &sorted() const { return m_model->rows(); }
    const std::optional<QString> &currentRoot() const { return m_currentRoot; }
    // The number of the latest listing started.
    quint64 scanGeneration() const { return m_scanGeneration; }
    // A listing was started and its result is not shown yet.
    bool isScanning() const { return m_shownGeneration != m_scanGeneration; }
    bool isMonitoring() const { return m_monitor != nullptr; }
    // The centred message; empty while hidden.
    QString statusText() const;
    QListView *tableView() const { return m_table; }
    QHExternalFileCellDelegate *delegate() const { return m_delegate; }

    // The context menu's actions, on the row under the last right click (none: nothing happens).
    void openClickedRow();
    void openClickedRowInNewWindow();
    void revealClickedRow();
    // The row the context menu acts on; -1 for none.
    void setClickedRow(int row) { m_clickedRow = row; }
    QMenu *contextMenu() const { return m_menu; }

private:
    void startMonitoring();
    void scheduleRefresh();
    void showStatus(const QString &text);
    void revealAndAutoSelect();
    void selectRowSilently(int row);
    void openEntry(int row);
    // The file's path for a row, through the store; none when the folder or file no longer qualifies.
    std::optional<QString> fileURLOfRow(int row, bool *folderGone = nullptr);
    void bikeTaskCountsChanged();

    QHExternalFoldersStore &m_store;
    std::optional<Scope> m_scope;
    QList<QHExternalFileEntry> m_entries;
    std::optional<QString> m_currentRoot;
    quint64 m_scanGeneration = 0;
    quint64 m_shownGeneration = 0;
    bool m_observingTaskCounts = false;
    bool m_suppressSelectionOpen = false;
    int m_clickedRow = -1;
    QHExternalFileListModel *m_model;
    QHExternalFileCellDelegate *m_delegate;
    QListView *m_table;
    QLabel *m_statusLabel;
    QMenu *m_menu;
    std::unique_ptr<QHFileSystemMonitor> m_monitor;
    QTimer *m_refreshDebounce;
};
