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
#include "Quillhive/DatabaseViews/QHDatabaseRowPreviewSource.h"
#include "Quillhive/DatabaseViews/QHDatabaseTableRows.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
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
    // The index the rows come from.
    std::shared_ptr<QHModelStore> indexStore() const { return store(); }
    // Whether outline folders are attached: the application registers the answer.
    static void setFoldersAttached(std::function<bool()> attached);
    static bool foldersAttached();

    // ---- Clicks, keys and navigation (QHNativeDatabaseViewControllerInput.cpp) ----
    // The focus column: negative for the title column, else a column of the main table.
    int currentColumnIndex() const { return m_currentColumnIndex; }
    std::optional<QUuid> lastNavigatedNoteID() const { return m_lastNavigatedNoteID; }
    // The view column a table's column shows; none for a negative index or no such column.
    std::optional<QHDatabaseColumn> databaseColumn(const QTableView *table, int column) const;
    std::optional<QHDatabaseColumn> currentDatabaseColumn() const;
    // Favourites and user properties whose property is not derived.
    bool isEditable(const QHDatabaseColumn &column);
    void tableSingleClick(QTableView *table, const QModelIndex &index);
    void tableDoubleClick(QTableView *table, const QModelIndex &index);
    // A key the tables did not keep; true when it was used here.
    bool handleKey(QKeyEvent *event);
    void moveFocusLeft();
    void moveFocusRight();
    bool openSelectedRow();
    void navigate(const QUuid &noteID);
    void openOutlineRow(const QString &fileURL, const std::optional<QString> &rowID, const QString &text);
    void requestOpenNote(const QUuid &noteID);
    void toggleFavourite(const QUuid &noteID);
    void editCurrentCell();
    void previewSelectedRow();
    QHPopover *activePreviewPopover() const { return m_activePreviewPopover; }
    // The system beep; tests listen.
    static std::function<void()> &beep();
    // What the table asks of the main window and the preview, which the application installs.
    struct Links {
        // The first main window; none while none is open.
        std::function<QWidget *()> mainWindow;
        // The window's note list shows All Notes, switched to it when it shows another list.
        std::function<void(QWidget *window)> showAllNotes;
        // Asks for the note to be opened, in that window when one is given, later in this turn.
        std::function<void(QWidget *window, const QUuid &noteID)> openNote;
        std::function<QWidget *(const QHDatabaseRowPreviewSource &source)> makePreview;
    };
    static void setLinks(Links links);
    static const Links &links();

    // ---- Cell editors and property writes (QHNativeDatabaseViewControllerEditing.cpp) ----
    // Without a definition the property edits as text.
    void beginEditing(QHPropertyType type, const QString &property, const QUuid &noteID, QTableView *table,
        int column, int row);
    void toggleCheckbox(const QString &property, const QUuid &noteID);
    void beginTextEditing(int row, int column, const QString &property, const QString &value);
    // The in-place text field has ended: its text becomes the value.
    void textEditingEnded();
    // An empty value removes the key.
    void writeProperty(const QUuid &noteID, const QString &name, const QString &value);
    void propertyWritten(const QUuid &noteID, const QString &name, const std::optional<QString> &value);
    QHPopover *activeDatePopover() const { return m_activeDatePopover; }
    QHPopover *activeRatingPopover() const { return m_activeRatingPopover; }
    QHPopover *activeSelectPopover() const { return m_activeSelectPopover; }
    QLineEdit *activeTextField() const { return m_textField; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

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

    // Clicks, keys, editors and the preview.
    void updateCellFocusOverlay();
    // The focus column follows a click on a note row; the clicked view column.
    std::optional<QHDatabaseColumn> followClick(QTableView *table, const QModelIndex &index);
    void scrollToMainColumn(int column);
    std::optional<int> selectedRow() const;
    // The index row's properties as they are now; none without a row.
    std::optional<QMap<QString, QString>> storedProperties(const QUuid &noteID);
    QHPopover *presentValuePopover(QWidget *content, QTableView *table, int column, int row);
    void presentPreview(QWidget *content, int row);
    void dropTextField();
    // New rows: a field being typed in stays while its row still shows its note; one whose text
    // was written, or whose note moved, goes.
    void keepOrDropTextField(const QList<TableItem> &rows);
    std::optional<QUuid> m_lastNavigatedNoteID;
    QPointer<QHPopover> m_activePreviewPopover;
    QPointer<QHPopover> m_activeDatePopover;
    QPointer<QHPopover> m_activeRatingPopover;
    QPointer<QHPopover> m_activeSelectPopover;
    QPointer<QLineEdit> m_textField;
    int m_textFieldRow = -1;
    QUuid m_textFieldNoteID;
};
