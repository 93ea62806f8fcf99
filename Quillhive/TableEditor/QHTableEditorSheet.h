#pragma once
// The window in which one Markdown table is edited as a spreadsheet: a window-modal dialog on
// the editor's window holding the grid, its editable header, the row affordances and a bar with
// Cancel, a hint and Done. It owns the working copy of the table, the copy taken when it opened
// and an undo history of its own; it hands the edited table to onCommit or calls onCancel and
// never touches the note's text itself.

#include "QHSpreadsheetTableView.h"
#include "QHTableSheetTools.h"

#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/Widgets/QHPopover.h"

#include "QHCore/Lexer/QHTableData.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QHRowNumberGutter;
class QLabel;
class QTimer;
class QToolButton;
class QHEditableTableHeaderView;
class QHTableEditModel;
class QHTableHoverOverlay;
class QHUndoManager;
class QKeyEvent;
class QLineEdit;
class QMenu;

class QHTableEditorSheet : public QDialog, public QHBacklinkHelperDelegate {
    Q_OBJECT

public:
    QHTableEditorSheet(const QHTableData &tableData, QWidget *parentWindow);
    ~QHTableEditorSheet() override;

    // The content size for a parent window (none: the default size).
    static QSize initialSize(const QWidget *parentWindow);

    const QHTableData &tableData() const;
    const QHTableData &originalData() const { return m_originalData; }
    void setTableData(const QHTableData &table);

    std::function<void(const QHTableData &)> onCommit;
    std::function<void()> onCancel;
    std::optional<QUuid> currentNoteID;
    bool isCreatingNewTable = false;

    QHTableEditModel *model() const { return m_model; }
    QHSpreadsheetTableView *tableView() const { return m_tableView; }
    QHEditableTableHeaderView *headerView() const { return m_header; }
    QHTableHoverOverlay *hoverOverlay() const { return m_overlay; }
    QHUndoManager *tableUndoManager() const { return m_undo.get(); }
    QMenu *columnMenu() const { return m_columnMenu; }
    QMenu *tableMenu() const { return m_tableMenu; }
    // The cell editor while a cell is being edited.
    QLineEdit *cellEditor() const;
    int headerMenuColumn() const { return m_headerMenuColumn; }
    void setHeaderMenuColumn(int column) { m_headerMenuColumn = column; }

    void applyTheme();
    void rebuildColumns();
    // Ends an open cell edit, storing its text.
    void resignFirstResponder();

    // ---- Cells ----
    void selectCell(int row, int column);
    void beginEditingCell(int row, int column, bool caretAtEnd);
    void moveCellSelection(int row, int column, QHSpreadsheetTableView::CellMoveDirection direction);
    // The cell editor's text written straight into its cell, without an undo step.
    void storeOpenEdit();
    // A key in the cell editor; true when it was used.
    bool cellEditorKey(QKeyEvent *event);

    // ---- Targets ----
    int targetRow() const;
    int targetColumn() const;

    // ---- Commands ----
    void addRowBelow();
    void addRowAbove();
    void deleteRow();
    void addColumnRight();
    void addColumnLeft();
    void deleteColumn();
    void alignColumn(QHTableData::Column::Alignment alignment);
    void fillDown();
    void fillRight();
    void copyClickedColumn();
    void cutClickedColumn();
    void pasteAsColumn();
    void renameClickedHeader();
    void copySelectedRowsFromMenu();
    void cutSelectedRowsFromMenu();
    void copySelectedRows();
    void deleteSelectedRows();
    void copyRange(bool withHeader);
    void handleInsertAttachment(const QString &fileName);
    void undo();
    void redo();

    // Enables and ticks a menu item of the sheet by its action name.
    bool validate(QAction *item) const;
    // The sheet's key equivalents; true when the key was used.
    bool performKeyEquivalent(QKeyEvent *event);
    // A marker wrapped around or taken off the cell editor's selection.
    bool applyInlineMarker(const QString &marker);

    // The rows selected as rows (a range spanning whole rows counts them).
    QList<int> selectedRows() const;
    void setSelectedRows(const QList<int> &rows) { m_selectedRows = rows; }
    // The row and column the last context menu was opened on (-1 for none).
    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }
    void setClickedCell(int row, int column)
    {
        m_clickedRow = row;
        m_clickedColumn = column;
    }

    void doneClicked();
    void cancelClicked();

    // ---- Find and replace ----
    QHRowNumberGutter *rowNumberGutter() const { return m_gutter; }
    QWidget *findBar() const { return m_findBar; }
    QLineEdit *findField() const { return m_findField; }
    QLineEdit *replaceField() const { return m_replaceField; }
    QLabel *findMatchLabel() const { return m_findMatchLabel; }
    QToolButton *findToggleButton() const { return m_findToggle; }
    bool findBarVisible() const { return m_findBarVisible; }
    const QList<QHTableSheetTools::CellPosition> &findMatches() const { return m_findMatches; }
    int findMatchIndex() const { return m_findMatchIndex; }
    void toggleFindBar();
    void showFindBar();
    void hideFindBar();
    void findNextClicked();
    void findPreviousClicked();
    void replaceCurrentMatch();
    void replaceAllMatches();

    // ---- Sorting ----
    bool sortAscending() const { return m_sortAscending; }
    void sortColumnAscending() { sortColumn(true); }
    void sortColumnDescending() { sortColumn(false); }

    // ---- Tabular paste ----
    // The clipboard's rows spread over the table from (row, column); false when the text is not
    // tabular and an ordinary paste is to follow.
    bool pasteTabularText(int row, int column);
    static inline const QString headerQuestion = QStringLiteral("Use first row as column headers?");

    // ---- Links in cells ----
    // The picture preview of a reference; set by the sheet's opener, none shows no picture.
    std::function<QHPopover *(const QString &reference)> makeImagePreviewPopover;
    std::optional<qsizetype> backlinkAnchor() const { return m_backlinkAnchor; }
    QHBacklinkHelperPanel *backlinkHelperPanel() const { return m_backlinkPanel.get(); }
    void updateLinkCompletion();
    void insertChosenLink(const QString &title);
    struct LinkUnderPoint {
        QString text;
        QRect rect;
        bool isImage = false;
    };
    // The picture reference or note link under a point of the grid's viewport.
    std::optional<LinkUnderPoint> linkUnderPoint(QPoint point) const;
    void hoverPoint(const std::optional<QPoint> &point);
    void dismissLinkPreview();
    QHPopover *linkPreviewPopover() const { return m_linkPreview; }
    std::optional<QString> previewedLinkTitle() const { return m_previewedLinkTitle; }

    void backlinkHelperDidChooseNote(const QString &title, const QUuid &id) override;
    void backlinkHelperDidChooseExternalFile(const QHExternalFileEntry &entry) override;
    void backlinkHelperDidCommitText(const QString &text) override;
    void backlinkHelperDidDismiss() override;

    // Row heights, kept per row and remade for the rows that change.
    int heightOfRow(int row) const;
    int fittedWidthOfColumn(int position) const;
    void refreshRowHeights();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static void setSymbol(QToolButton *button, const QString &symbol, const QColor &tint);
    void buildFindBar(QWidget *bar);
    void findAgain(bool move);
    void moveToCurrentMatch();
    void updateMatchLabel();
    bool findFieldKey(QLineEdit *field, QKeyEvent *event);
    void sortColumn(bool ascending);
    void endLinkCompletion();
    void showLinkCompletion(qsizetype at);
    void buildLayout();
    void buildMenus();
    void wireViews();
    void writeClipboard(const QString &text, const QList<qsizetype> &rows, const QList<qsizetype> &columns) const;
    void copyRows(const QList<int> &rows) const;
    void selectClickedRowIfNeeded();
    QAction *addSheetAction(QMenu *menu, const QString &title, const QString &name, std::function<void()> run,
        const QKeySequence &keys = {});
    void dragRow(int row);
    void rowHeightChanged(int row);

    QHTableData m_originalData;
    std::unique_ptr<QHUndoManager> m_undo;
    QHTableEditModel *m_model = nullptr;
    QHSpreadsheetTableView *m_tableView = nullptr;
    QHEditableTableHeaderView *m_header = nullptr;
    QHTableHoverOverlay *m_overlay = nullptr;
    QMenu *m_columnMenu = nullptr;
    QMenu *m_tableMenu = nullptr;
    QWidget *m_bottomBar = nullptr;
    QHRowNumberGutter *m_gutter = nullptr;
    QToolButton *m_findToggle = nullptr;
    QWidget *m_findBar = nullptr;
    QLineEdit *m_findField = nullptr;
    QLineEdit *m_replaceField = nullptr;
    QLabel *m_findMatchLabel = nullptr;
    bool m_findBarVisible = false;
    QList<QHTableSheetTools::CellPosition> m_findMatches;
    int m_findMatchIndex = 0;
    bool m_sortAscending = true;
    std::unique_ptr<QHBacklinkHelperPanel> m_backlinkPanel;
    std::optional<qsizetype> m_backlinkAnchor;
    QPointer<QHPopover> m_linkPreview;
    QTimer *m_linkPreviewTimer = nullptr;
    std::optional<QString> m_previewedLinkTitle;
    QList<QAction *> m_actions;
    QList<int> m_selectedRows;
    int m_headerMenuColumn = -1;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    bool m_isNavigatingCells = false;
    bool m_ended = false;
    QFont m_cellFont;
    // Advances of the printable ASCII characters in the cell font and in its bold.
    std::array<qreal, 128> m_cellAdvances {};
    std::array<qreal, 128> m_boldAdvances {};
    qreal advance(const QString &text, bool bold) const;
};
