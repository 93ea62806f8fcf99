#pragma once
// The table of one database view: a pinned title table with the view's first column beside the
// main table with the others, over one model of rows and one selection, their vertical scrolling
// joined. Notes views compute their rows on the thread pool (one computation at a time, a result
// for an earlier view or another collection dropped) and look their notes up by id in batches
// around the rows shown; item views list note tasks or outline rows through the item view
// engine. Sorting by a header, column widths and order and the divider change the view in place
// and report it; changes of the index while the window is in front are counted, not shown.
// Main thread only.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/DatabaseViews/QHItemViewExecutor.h"
#include "QHPlatform/QHDateFormatter.h"
#include "Quillhive/DatabaseViews/QHDatabaseCells.h"
#include "Quillhive/DatabaseViews/QHDatabaseTableRows.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractTableModel;
class QHBikeItemSource;
class QHModelStore;
class QItemSelectionModel;
class QLabel;
class QTableView;

class QHNativeDatabaseViewController : public QWidget {
    Q_OBJECT

public:
    explicit QHNativeDatabaseViewController(QWidget *parent = nullptr);
    ~QHNativeDatabaseViewController() override;

    static constexpr int rowHeight = 26;
    static constexpr int groupRowHeight = 28;
    static constexpr double titlePaneMinWidth = 140;
    static constexpr double titlePaneMaxWidth = 604;

    std::optional<QHDatabaseView> currentView;
    std::function<void(const QHDatabaseView &)> onViewChanged;
    std::function<void(int)> onPendingChangesChanged;
    bool windowIsActive = true;
    int pendingChangeCount = 0;
    // None: not scanned yet, or discarded by the window.
    std::optional<QList<QHItem>> bikeItems;
    std::optional<QHItemViewResult> lastItemResult;

    // A whole view: the count reset, the columns rebuilt, the rows computed anew.
    void display(const QHDatabaseView &view);
    // An explicit reload always replaces the rows; any other replaces a notes view's rows only
    // while the window is not active, and otherwise counts one pending change.
    void reloadRows(bool explicitReload);

    const QList<TableItem> &items() const { return m_items; }
    // The note of a note row, looked up with the rows around it; none for other rows and notes
    // the index does not have.
    const QHViewNote *note(int row);
    std::optional<QUuid> selectedNoteID() const;
    void selectRow(int row, bool focus);
    void selectFirstDataRow();
    QString info() const;
    void setInfo(const QString &text);

    // What the cell of the row and view column shows; the title table shows column 0.
    QHDatabaseCell cell(int row, int column);
    bool isComputing() const { return m_notesReloadRunning || m_itemsRunning; }
    // Index lookups made so far, for the batch rule's checks.
    int lookupCount() const { return m_lookupCount; }

    QTableView *titleTable() const { return m_titleTable; }
    QTableView *mainTable() const { return m_mainTable; }
    QWidget *dividerGrab() const { return m_dividerGrab; }
    double titlePaneWidth() const;
    // The divider dragged by dx from where it began, then let go.
    void dragDivider(double dx);
    void toggleGroupCollapse(const QString &key);
    const QSet<QString> &collapsedGroups() const { return m_collapsedGroups; }
    // The index changed (tags, a rebuild).
    void dataChanged();
    // Another index than the active collection's, for benchmarks; none: the active one.
    void setStore(std::shared_ptr<QHModelStore> store) { m_store = std::move(store); }
    // Whether outline folders are attached: the application registers the answer.
    static void setFoldersAttached(std::function<bool()> attached);
    static bool foldersAttached();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class QHDatabaseDividerGrab;
    void rebuildColumns();
    void updateSortIndicator();
    void headerClicked(int logical);
    void columnResized(int logical, int newSize);
    void columnMoved(int oldVisual, int newVisual);
    void setTitlePaneWidth(double width);
    void reloadNotes(bool explicitReload);
    void showNotesRows(const NotesRows &rows);
    void reloadItems();
    void showItemRows(const QHItemViewResult &result);
    void setItems(QList<TableItem> items);
    void emptyLookups();
    void reportPending(int count);
    bool isItemView() const;
    std::shared_ptr<QHModelStore> store() const;

    QAbstractTableModel *m_model;
    QTableView *m_titleTable;
    QTableView *m_mainTable;
    QItemSelectionModel *m_selection;
    QLabel *m_infoBar;
    QWidget *m_separator;
    QWidget *m_dividerGrab;
    QWidget *m_focusOverlay;
    QHBikeItemSource *m_bikeSource;
    std::shared_ptr<QHModelStore> m_store;
    QHDateFormatter m_dateFormatter;
    QList<TableItem> m_items;
    QHash<QUuid, QHViewNote> m_resolvedNotes;
    QSet<QUuid> m_missingNotes;
    QSet<QString> m_collapsedGroups;
    std::optional<QString> m_collapsedGroupKey;
    std::optional<QHPropertyType> typeOf(const QString &name);
    std::optional<QHash<QString, QHPropertyType>> m_types;
    bool m_isRebuildingColumns = false;
    bool m_isSyncingScroll = false;
    bool m_isDraggingDivider = false;
    double m_dividerDragStartWidth = 0;
    bool m_notesReloadRunning = false;
    bool m_notesReloadPending = false;
    bool m_notesReloadPendingRequested = false;
    int m_notesReloadGeneration = 0;
    bool m_itemsRunning = false;
    int m_lookupCount = 0;
    int m_currentColumnIndex = -1;
};
