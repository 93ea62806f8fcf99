/*
 * Runs the window-modal dialog that edits one table: a spreadsheet-like grid with a row gutter, a
 * find bar and a Cancel/Done bar. Menu items, key presses and callbacks from the views lead to
 * calls on one shared model, whose signals come back here to refit column widths and row heights.
 * Commands work out their row or column from the selection, the open cell editor and the cell or
 * header last clicked. Text in an open editor is not yet in the model, so key moves and undo store
 * it first. Done tidies the table and hands it to onCommit, while Cancel and Escape only call
 * onCancel.
 */
#include "QHTableEditorSheet.h"

#include "QHEditableTableHeaderView.h"
#include "QHRowNumberGutter.h"
#include "QHTableEditModel.h"
#include "QHTableHoverOverlay.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/MainWindow/QHMainMenu.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <map>

namespace {

using Alignment = QHTableData::Column::Alignment;
using Direction = QHSpreadsheetTableView::CellMoveDirection;

// Clipboard format written beside the plain text, holding the copied part as a Markdown table.
// writeClipboard leaves it out when the copied part has no columns.
const QString kMarkdownType = QStringLiteral("application/x-com.quillhive.markdown");

// The cell's line edit: what is typed into a cell is cleaned as it arrives.
class QHTableCellFieldEditor : public QLineEdit {
public:
    explicit QHTableCellFieldEditor(QWidget *parent)
        : QLineEdit(parent)
    {
        setFrame(false);
        connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
            const QString clean = QHTableEditModel::cleaned(text);
            if (clean != text) {
                // setText emits textChanged again from inside this handler. The nested pass finds
                // nothing left to clean, so the recursion stops there. Pasting "a|b" into an empty
                // cell gives "a b" with the caret at 3; the caret goes to the end even when the
                // change was made in the middle.
                setText(clean);
                setCursorPosition(int(clean.size()));
            }
        });
    }
};

// Supplies the editor for a cell and the look of a cell at rest, both in the sheet's cell font. It
// also passes the editor's key presses to the sheet, which is how Tab, Return and the arrows come
// to move between cells.
class QHTableCellDelegate : public QStyledItemDelegate {
public:
    QHTableCellDelegate(QHTableEditorSheet *sheet, const QFont &font)
        : QStyledItemDelegate(sheet)
        , m_sheet(sheet)
        , m_font(font)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QHTableCellFieldEditor(parent);
        // The guarded pointer turns null once the sheet is gone, so a late signal from an editor
        // does nothing.
        QPointer<QHTableEditorSheet> sheet(m_sheet);
        // After the cleaning, which is connected first.
        connect(editor, &QLineEdit::textChanged, m_sheet, [sheet] {
            if (sheet)
                sheet->updateLinkCompletion();
        });
        // A caret move alone updates the completion only while an anchor is set; a text change
        // updates it in any case, as it may be what starts one.
        connect(editor, &QLineEdit::cursorPositionChanged, m_sheet, [sheet] {
            if (sheet && sheet->backlinkAnchor())
                sheet->updateLinkCompletion();
        });
        editor->setFont(m_font);
        // Only the horizontal part of the model's alignment is taken, so text stays on the same
        // side when its cell opens for editing. The vertical part is fixed to the centre.
        editor->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask)
            | Qt::AlignVCenter);
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The ordinary commit goes through setData. storeOpenEdit writes the same text by the
        // other path, setCellQuietly, when a key or command must have it in the table before the
        // editor closes.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = m_font;
        // Without these two states the style draws no focus frame and does not switch to its
        // highlighted text colour, so the theme's cell text colour set below applies to selected
        // cells too.
        option->state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
        option->palette.setColor(QPalette::Text, QHTheme::shared().tableEditorCellText());
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The item view installs its delegate as event filter on the editors it opens. A key the
        // sheet takes must be swallowed here, or the base class would go on to apply its own Tab,
        // Return and Escape handling, which commits or closes the editor.
        if (event->type() == QEvent::KeyPress && m_sheet->cellEditorKey(static_cast<QKeyEvent *>(event)))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QHTableEditorSheet *m_sheet;
    QFont m_font;
};

// Height of the header and of a one-line row: the code font's point size, rounded, plus 8, so 13
// points give 21. A font sized in pixels reports a point size of -1, and QFontInfo then supplies
// the size really in use.
int baseRowHeight()
{
    const QFont font = QHEditorSettings::shared().codeFont();
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    return int(std::lround(size)) + 8;
}

// The code font made two points smaller, so 13 becomes 11. A size of 2 or less is left alone
// because a point size must stay above zero; this also covers fonts sized in pixels, which report
// -1.
QFont cellFont()
{
    QFont font = QHEditorSettings::shared().codeFont();
    if (font.pointSizeF() > 2)
        font.setPointSizeF(font.pointSizeF() - 2);
    return font;
}

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// The chord of a key event: its key and exactly its modifiers.
struct Chord {
    int key;
    Qt::KeyboardModifiers modifiers;
};

// Folds keys that mean the same into one: Backtab into Tab, Enter into Return, Delete into
// Backspace. Shift stays among the modifiers, so Shift+Tab is still distinct from Tab. The keypad
// flag is kept as well, which means a chord with it does not equal the same chord without it.
Chord chordOf(const QKeyEvent *event)
{
    Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    int key = event->key();
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    if (key == Qt::Key_Delete)
        key = Qt::Key_Backspace;
    if (event->modifiers() & Qt::KeypadModifier)
        mods |= Qt::KeypadModifier;
    return { key, mods };
}

} // namespace

QHTableEditorSheet::QHTableEditorSheet(const QHTableData &tableData, QWidget *parentWindow)
    : QDialog(parentWindow)
    , m_originalData(tableData)
    , m_undo(std::make_unique<QHUndoManager>())
    , m_cellFont(cellFont())
{
    m_undo->setGroupsByEvent(false);
    const QFontMetricsF cells(m_cellFont);
    const QFontMetricsF bold(boldOf(m_cellFont));
    // Fills the widths for 0x20 to 0x7e that advance() adds up. This has to happen before
    // wireViews(), whose last step measures every cell through them. The other entries of the
    // arrays are not filled, and advance() does not read them.
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        m_cellAdvances[c] = cells.horizontalAdvance(QChar(c));
        m_boldAdvances[c] = bold.horizontalAdvance(QChar(c));
    }
    // The model only borrows the undo manager. As a child object it is deleted by the base class
    // destructor, after the sheet's own members are gone, so an edit still open must be ended
    // while m_undo exists.
    m_model = new QHTableEditModel(tableData, m_undo.get(), this);
    setWindowTitle(QStringLiteral("Edit Table"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(500, 280);
    resize(initialSize(parentWindow));
    // The order matters: the menus attach to the header and grid made by buildLayout(), and
    // wireViews() finishes with a first rebuildColumns(), which needs the model, the header and
    // the overlay in place.
    buildLayout();
    buildMenus();
    wireViews();
    applyTheme();
}

QHTableEditorSheet::~QHTableEditorSheet()
{
    dismissLinkPreview();
    // The panel's pointer back to the sheet is dropped first, so nothing set off by detaching or
    // closing it can call into a sheet that is being destroyed.
    if (m_backlinkPanel) {
        m_backlinkPanel->helperDelegate = nullptr;
        m_backlinkPanel->detach();
        m_backlinkPanel->orderOut();
    }
    // Hiding ends an open cell edit, which must still find the undo history.
    hide();
}

// 85 percent of the parent window's frame, but at least 640 by 360. A 1200 by 800 window gives
// 1020 by 680; a 600 by 400 one would give 510 by 340 and is raised to the minimum on both sides.
QSize QHTableEditorSheet::initialSize(const QWidget *parentWindow)
{
    if (!parentWindow)
        return QSize(900, 650);
    const QSize frame = parentWindow->window()->frameGeometry().size();
    return QSize(std::max(640, int(frame.width() * 0.85)), std::max(360, int(frame.height() * 0.85)));
}

const QHTableData &QHTableEditorSheet::tableData() const
{
    return m_model->table();
}

void QHTableEditorSheet::setTableData(const QHTableData &table)
{
    m_model->replaceTable(table);
}

// Null when no cell is open. Many methods here use that as their test for whether a cell is being
// edited, so a delegate editor that is not a QLineEdit would count as no edit at all.
QLineEdit *QHTableEditorSheet::cellEditor() const
{
    return qobject_cast<QLineEdit *>(m_tableView->cellEditor());
}

void QHTableEditorSheet::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tableView = new QHSpreadsheetTableView(this);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new QHTableCellDelegate(this, m_cellFont));
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered from the style's minimum section size, which could otherwise override the heights
    // that heightOfRow() works out.
    m_tableView->verticalHeader()->setMinimumSectionSize(1);
    m_tableView->verticalHeader()->setDefaultSectionSize(baseRowHeight());
    m_header = new QHEditableTableHeaderView(m_tableView);
    m_header->setFixedHeight(baseRowHeight());
    m_tableView->setHorizontalHeader(m_header);
    m_header->setStretchLastSection(true);
    // The overlay is a child of the viewport and lies over all of it, but Qt does not resize it
    // along with its parent. eventFilter() does that on each viewport resize, and
    // refreshRowHeights() does it again after layout changes.
    m_overlay = new QHTableHoverOverlay(m_tableView, m_tableView->viewport());
    m_overlay->setGeometry(m_tableView->viewport()->rect());
    m_tableView->setHoverOverlay(m_overlay);
    m_tableView->viewport()->installEventFilter(this);
    m_tableView->installEventFilter(this);

    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    m_findBar->setAutoFillBackground(true);
    buildFindBar(m_findBar);
    m_findBar->setFixedHeight(0);
    m_findBar->hide();
    layout->addWidget(m_findBar);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    m_gutter = new QHRowNumberGutter(this);
    // Parented to the gutter and given the header's height, so the button fills the corner to the
    // left of the column headings.
    m_findToggle = new QToolButton(m_gutter);
    m_findToggle->setObjectName(QStringLiteral("findToggleButton"));
    m_findToggle->setAutoRaise(true);
    m_findToggle->setText(QStringLiteral("⌕"));
    m_findToggle->setAccessibleName(QStringLiteral("Find in table"));
    m_findToggle->setToolTip(QStringLiteral("Find in table (Ctrl+F)"));
    setSymbol(m_findToggle, QStringLiteral("magnifyingglass"), QHTheme::shared().lightText());
    m_findToggle->setGeometry(0, 0, QHRowNumberGutter::gutterWidth, baseRowHeight());
    connect(m_findToggle, &QToolButton::clicked, this, [this] { toggleFindBar(); });
    middle->addWidget(m_gutter);
    middle->addWidget(m_tableView, 1);
    layout->addLayout(middle, 1);

    m_bottomBar = new QWidget(this);
    m_bottomBar->setFixedHeight(36);
    m_bottomBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_bottomBar);
    bar->setContentsMargins(12, 0, 12, 0);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_bottomBar);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over Return.
    // Switching that off here leaves Done as the default button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QHTableEditorSheet::cancelClicked);
    auto *hint = new QLabel(QStringLiteral("Click any cell to type — new rows appear as you need them. Add columns "
                                           "from a header's ⌄ menu, or right-click a header."),
        m_bottomBar);
    hint->setAlignment(Qt::AlignCenter);
    QFont hintFont = hint->font();
    hintFont.setPixelSize(11);
    hint->setFont(hintFont);
    auto *done = new QPushButton(QStringLiteral("Done"), m_bottomBar);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QHTableEditorSheet::doneClicked);
    bar->addWidget(cancel);
    bar->addWidget(hint, 1);
    bar->addWidget(done);
    layout->addWidget(m_bottomBar);
    m_gutter->setTableView(m_tableView);
}

// The object name is more than a label: validate() decides by it whether an item is enabled. Both
// menus use the same names, such as "deleteColumn", and so share one rule. The sheet also keeps
// every action it makes here in m_actions.
QAction *QHTableEditorSheet::addSheetAction(
    QMenu *menu, const QString &title, const QString &name, std::function<void()> run, const QKeySequence &keys)
{
    auto *action = new QAction(title, menu);
    action->setObjectName(name);
    if (!keys.isEmpty()) {
        // Shown in the menu; the key itself is read by the sheet's key equivalents.
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(action);
    m_actions.append(action);
    return action;
}

void QHTableEditorSheet::buildMenus()
{
    m_columnMenu = new QMenu(this);
    addSheetAction(m_columnMenu, QStringLiteral("Sort Ascending"), QStringLiteral("sortColumnAscending"),
        [this] { sortColumnAscending(); });
    addSheetAction(m_columnMenu, QStringLiteral("Sort Descending"), QStringLiteral("sortColumnDescending"),
        [this] { sortColumnDescending(); });
    m_columnMenu->addSeparator();
    addSheetAction(m_columnMenu, QStringLiteral("Insert Column to the Left"), QStringLiteral("addColumnLeft"),
        [this] { addColumnLeft(); });
    addSheetAction(m_columnMenu, QStringLiteral("Insert Column to the Right"), QStringLiteral("addColumnRight"),
        [this] { addColumnRight(); }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return));
    m_columnMenu->addSeparator();
    addSheetAction(
        m_columnMenu, QStringLiteral("Copy Column"), QStringLiteral("copyClickedColumn"), [this] { copyClickedColumn(); });
    addSheetAction(
        m_columnMenu, QStringLiteral("Cut Column"), QStringLiteral("cutClickedColumn"), [this] { cutClickedColumn(); });
    addSheetAction(m_columnMenu, QStringLiteral("Paste into Column"), QStringLiteral("pasteAsColumn"),
        [this] { pasteAsColumn(); });
    addSheetAction(m_columnMenu, QStringLiteral("Delete Column"), QStringLiteral("deleteColumn"),
        [this] { deleteColumn(); }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Backspace));
    m_columnMenu->addSeparator();
    const std::pair<QString, Alignment> aligns[] = { { QStringLiteral("Left"), Alignment::left },
        { QStringLiteral("Center"), Alignment::center }, { QStringLiteral("Right"), Alignment::right } };
    for (const auto &[word, alignment] : aligns) {
        QAction *item = addSheetAction(m_columnMenu, QStringLiteral("Align ") + word,
            QStringLiteral("alignColumn") + word, [this, alignment] { alignColumn(alignment); });
        item->setCheckable(true);
        // validate() compares this word with the target column's alignment to decide which of the
        // three items carries the tick.
        item->setData(QString::fromLatin1(toString(alignment)));
    }
    m_columnMenu->addSeparator();
    addSheetAction(m_columnMenu, QStringLiteral("Rename Column…"), QStringLiteral("renameClickedHeader"),
        [this] { renameClickedHeader(); });

    m_tableMenu = new QMenu(this);
    addSheetAction(m_tableMenu, QStringLiteral("Add Row Below"), QStringLiteral("addRowBelow"), [this] { addRowBelow(); },
        QKeySequence(Qt::CTRL | Qt::Key_Return));
    addSheetAction(
        m_tableMenu, QStringLiteral("Add Row Above"), QStringLiteral("addRowAbove"), [this] { addRowAbove(); });
    m_tableMenu->addSeparator();
    addSheetAction(m_tableMenu, QStringLiteral("Copy Selected Rows"), QStringLiteral("copySelectedRowsFromMenu"),
        [this] { copySelectedRowsFromMenu(); });
    addSheetAction(m_tableMenu, QStringLiteral("Cut Selected Rows"), QStringLiteral("cutSelectedRowsFromMenu"),
        [this] { cutSelectedRowsFromMenu(); });
    addSheetAction(m_tableMenu, QStringLiteral("Delete Row"), QStringLiteral("deleteRow"), [this] { deleteRow(); },
        QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    m_tableMenu->addSeparator();
    addSheetAction(m_tableMenu, QStringLiteral("Fill Down"), QStringLiteral("fillDown"), [this] { fillDown(); },
        QKeySequence(Qt::CTRL | Qt::Key_D));
    addSheetAction(m_tableMenu, QStringLiteral("Fill Right"), QStringLiteral("fillRight"), [this] { fillRight(); },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    m_tableMenu->addSeparator();
    addSheetAction(m_tableMenu, QStringLiteral("Add Column to the Right"), QStringLiteral("addColumnRight"),
        [this] { addColumnRight(); }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return));
    addSheetAction(m_tableMenu, QStringLiteral("Add Column to the Left"), QStringLiteral("addColumnLeft"),
        [this] { addColumnLeft(); });
    addSheetAction(m_tableMenu, QStringLiteral("Delete Column"), QStringLiteral("deleteColumn"),
        [this] { deleteColumn(); }, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Backspace));

    for (QMenu *menu : { m_columnMenu, m_tableMenu }) {
        // Checked again on each opening, because the answer depends on the selection, on the size
        // of the table and on the row or column the menu was opened on.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction *item : menu->actions()) {
                if (!item->isSeparator())
                    item->setEnabled(validate(item));
            }
        });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // After the chosen item's action, which still sees the column the menu was opened on.
            QTimer::singleShot(0, this, [this] {
                // -1 means no menu position, so targetRow() and targetColumn() fall through to
                // their other sources once the menu is done. A value left behind in
                // m_headerMenuColumn would override the selection for later key commands.
                m_headerMenuColumn = -1;
                m_clickedRow = -1;
                m_clickedColumn = -1;
            });
        });
    }
    m_header->setColumnMenu(m_columnMenu);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](QPoint point) {
        // For a scroll area the point arrives in viewport coordinates, as rowAt and columnAt
        // expect. Below the last row or right of the last column they give -1, which turns Delete
        // Row or Delete Column off and leaves the other commands to the next source of a target.
        m_clickedRow = m_tableView->rowAt(point.y());
        m_clickedColumn = m_tableView->columnAt(point.x());
        m_tableMenu->popup(m_tableView->viewport()->mapToGlobal(point));
    });

    // A window-modal sheet blocks the menu bar, so the application's Table menu keys come here.
    const std::map<QString, std::function<void()>> tableCommands {
        { QStringLiteral("alignColumnLeft"), [this] { alignColumn(Alignment::left); } },
        { QStringLiteral("alignColumnCenter"), [this] { alignColumn(Alignment::center); } },
        { QStringLiteral("alignColumnRight"), [this] { alignColumn(Alignment::right); } },
        { QStringLiteral("addRowBelowFromToolbar"), [this] { addRowBelow(); } },
        { QStringLiteral("addColumnRightFromToolbar"), [this] { addColumnRight(); } },
        { QStringLiteral("deleteRowFromToolbar"), [this] { m_model->deleteRow(targetRow()); } },
        { QStringLiteral("deleteColumnFromToolbar"), [this] { m_model->deleteColumn(targetColumn()); } },
    };
    for (const QHMenuEntry &menu : QHMainMenu::description()) {
        if (menu.kind != QHMenuEntry::Kind::submenu || menu.title != QLatin1String("Table"))
            continue;
        for (const QHMenuEntry &entry : menu.children) {
            // An entry gets an action only if the sheet has a command of that name and the entry
            // has a key. Title and shortcuts are taken from the main menu's own description, so a
            // key changed there changes here too.
            const auto command = tableCommands.find(entry.action);
            if (command == tableCommands.end() || entry.shortcuts.isEmpty())
                continue;
            auto *action = new QAction(entry.title, this);
            action->setObjectName(entry.action);
            action->setShortcuts(entry.shortcuts);
            action->setShortcutContext(Qt::WindowShortcut);
            connect(action, &QAction::triggered, this, [run = command->second] { run(); });
            addAction(action);
        }
    }
}

void QHTableEditorSheet::wireViews()
{
    QPointer<QHTableEditorSheet> self(this);
    // A click beyond the table's edge grows the table first, because beginEditingCell() ignores
    // positions outside the model. The columns are rebuilt before editing so that the editor opens
    // at the final cell width.
    m_tableView->onClickEmptyCell = [this](int row, int column) {
        m_model->expandTo(row, column);
        rebuildColumns();
        beginEditingCell(row, column, false);
    };
    m_tableView->onCellClicked = [this](int row, int column, int clicks) {
        // beginEditingCell() sets the flag while it moves the selection and focus, and clicks
        // reported during that time are ignored so it cannot start itself again. One click opens
        // the cell with its text selected, more clicks with the caret at the end.
        if (m_isNavigatingCells || row >= m_model->rowCount() || column >= m_model->columnCount())
            return;
        beginEditingCell(row, column, clicks > 1);
    };
    m_tableView->onCellShouldEdit = [this](int row, int column, std::optional<QString> text) {
        if (row >= m_model->rowCount() || column >= m_model->columnCount())
            return;
        if (!text) {
            beginEditingCell(row, column, true);
            return;
        }
        // setCellQuietly records no undo step, so the step must be registered while the old text
        // is still in the table. With "x" typed over "abc", the step holds "abc", the cell is
        // emptied and the editor opens with "x" and the caret after it.
        m_model->registerUndo(QStringLiteral("Replace Cell"));
        m_model->setCellQuietly(row, column, QString());
        beginEditingCell(row, column, true);
        if (QLineEdit *editor = cellEditor()) {
            editor->setText(*text);
            editor->setCursorPosition(int(editor->text().size()));
        }
    };
    m_tableView->onCellClearRequested = [this](int row, int column) {
        m_model->clearCell(row, column, QStringLiteral("Clear Cell"));
    };
    m_tableView->onCellMoveRequested
        = [this](int row, int column, Direction direction) { moveCellSelection(row, column, direction); };
    m_tableView->onRowDropped = [this](int source, int dropRow) { return m_model->moveRow(source, dropRow); };
    m_overlay->onInsertRow = [this](int boundary) {
        m_model->insertRow(boundary);
        m_overlay->setGeometry(m_tableView->viewport()->rect());
    };
    m_overlay->onDragRow = [this](int row) { dragRow(row); };
    m_overlay->onHoverPoint = [this](std::optional<QPoint> point) { hoverPoint(point); };
    m_header->onRenameColumn = [this](int column, const QString &name) {
        if (column < 0 || column >= m_model->columnCount())
            return;
        // Renaming adds no undo step. The name, measured in bold, counts towards the column's
        // width, so the columns are refitted afterwards.
        m_model->renameColumn(column, name);
        rebuildColumns();
    };
    m_header->onPrepareHeaderMenu = [this](int column) { m_headerMenuColumn = column; };
    // Row -1 stands for the header, so a column counts as selected only when the range reaches up
    // into the header row. A range of body cells alone does not mark it.
    m_header->isColumnInSelection = [this](int column) {
        const auto &range = m_tableView->selectedCellRange();
        return range && range->minRow() < 0 && range->minCol() <= column && column <= range->maxCol();
    };
    m_header->onHeaderShiftDrag = [this](int start, QPoint point) {
        if (start < 0 || start >= m_model->columnCount())
            return;
        const int rows = m_model->rowCount();
        const int columns = m_model->columnCount();
        // A point outside the cells is clamped: above gives row 0, below the last row, left the
        // starting column, right the last column. Since the range starts at row -1, a drag from
        // header 1 to below a table of five rows selects header 1 and rows 0 to 4.
        int row = m_tableView->rowAt(point.y());
        if (row < 0)
            row = point.y() < 0 ? 0 : std::max(0, rows - 1);
        int column = m_tableView->columnAt(point.x());
        if (column < 0)
            column = point.x() < 0 ? start : std::max(0, columns - 1);
        m_tableView->setSelectedCellRange(QHSpreadsheetTableView::CellRange { -1, start, row, column });
    };
    m_header->onHeaderShiftDragEnd = [] {};
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        // Lists the data position found at each place on screen. Dragging the first of three
        // columns to the end gives 1, 2, 0, which is the order reorderColumns() expects.
        QList<int> order;
        for (int visual = 0; visual < m_header->count(); ++visual)
            order.append(m_header->logicalIndex(visual));
        // Deferred until the header has finished its own move, since changing the columns from
        // inside its signal would alter the sections it is still working on. rebuildColumns() then
        // puts the sections back in data order, as the data itself now has the new order.
        QTimer::singleShot(0, this, [this, order] {
            m_model->reorderColumns(order);
            rebuildColumns();
        });
    });
    // Text wraps within its cell, so a new column width can change the height of any row.
    connect(m_header, &QHeaderView::sectionResized, this, [this] { refreshRowHeights(); });
    connect(m_model, &QHTableEditModel::columnsChanged, this, [this] { rebuildColumns(); });
    connect(m_model, &QHTableEditModel::rowTextChanged, this, [this](int row) { rowHeightChanged(row); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { refreshRowHeights(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { refreshRowHeights(); });
    connect(m_model, &QAbstractItemModel::rowsMoved, this, [this] { refreshRowHeights(); });
    // The notification reaches every listener and carries only a file name;
    // handleInsertAttachment() decides whether this sheet should act on it. A notification without
    // a file name is ignored.
    QHNotificationCenter::defaultCenter().addObserver(QHEditorViewController::insertAttachmentNotification, this,
        QHNotificationCenter::Delivery::mainThread, [self](const QHNotification &notification) {
            if (!self)
                return;
            if (const std::optional<QString> name = qhUserInfoString(notification.userInfo, QStringLiteral("filename")))
                self->handleInsertAttachment(*name);
        });
    rebuildColumns();
}

void QHTableEditorSheet::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.tableEditorBackground());
    setPalette(palette);
    QPalette table = m_tableView->palette();
    table.setColor(QPalette::Base, theme.tableEditorBackground());
    table.setColor(QPalette::Text, theme.tableEditorCellText());
    m_tableView->setPalette(table);
    QPalette bar = m_bottomBar->palette();
    bar.setColor(QPalette::Window, theme.tableEditorButtonBarBackground());
    bar.setColor(QPalette::WindowText, theme.lightText());
    m_bottomBar->setPalette(bar);
    m_findBar->setPalette(bar);
    m_gutter->update();
    m_header->viewport()->update();
    m_tableView->viewport()->update();
    m_overlay->update();
}

void QHTableEditorSheet::rebuildColumns()
{
    m_header->setSortMark(-1, QHTableHeaderCell::SortDirection::none);
    // Columns come back in data order: a dragged section is already in the data.
    if (m_header->sectionsMoved()) {
        // The header's signals are blocked because moveSection would report sectionMoved and start
        // another reorder. Going left to right, each section is moved to its own index and the
        // ones already placed stay put: from 1, 2, 0, moving section 0 to the front already gives
        // 0, 1, 2.
        const QSignalBlocker blocker(m_header);
        for (int logical = 0; logical < m_header->count(); ++logical)
            m_header->moveSection(m_header->visualIndex(logical), logical);
    }
    const QHTableData &table = m_model->table();
    {
        // Blocked here too, or each new width would refresh the height of every row. One refresh
        // after the loop does it for all columns.
        const QSignalBlocker blocker(m_header);
        for (int i = 0; i < table.columns.size(); ++i) {
            qreal widest = advance(table.columns.at(i).name, true);
            for (const QStringList &row : table.rows) {
                if (i < row.size() && !row.at(i).isEmpty())
                    widest = std::max(widest, advance(row.at(i), false));
            }
            // The widest text plus 24 for padding, rounded up, but at least 80. A widest text of
            // 100.3 gives 125, one of 50 gives 80. Rows that are too short to have this column are
            // passed over.
            m_tableView->setColumnWidth(i, std::max(80, int(std::ceil(widest + 24))));
        }
    }
    refreshRowHeights();
    m_header->viewport()->update();
}

// The height is the largest of the default row height and, for each cell with text, the height of
// that text plus 6. A row outside the table gets the default height, so callers need not check
// first.
int QHTableEditorSheet::heightOfRow(int row) const
{
    const int base = m_tableView->verticalHeader()->defaultSectionSize();
    const QHTableData &table = m_model->table();
    if (row < 0 || row >= table.rows.size())
        return base;
    const QStringList &cells = table.rows.at(row);
    const QFontMetrics metrics(m_cellFont);
    int height = base;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        if (visual >= cells.size() || cells.at(visual).isEmpty())
            continue;
        const int width = std::max(0, m_tableView->columnWidth(m_header->logicalIndex(visual)) - 6);
        const QString &text = cells.at(visual);
        // Most cells fit on one line: no layout is needed to know its height. The sum of the
        // characters' advances may differ from the shaped text by kerning, hence the margin.
        if (advance(text, false) + 2 <= width || metrics.horizontalAdvance(text) <= width) {
            height = std::max(height, metrics.height() + 6);
            continue;
        }
        // The rectangle is as good as unlimited in height, so only the width makes the text wrap.
        // Half of INT_MAX leaves room for sums of coordinates without overflow.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text);
        height = std::max(height, bounds.height() + 6);
    }
    return height;
}

qreal QHTableEditorSheet::advance(const QString &text, bool bold) const
{
    // Opening a large table measures every cell: printable ASCII is summed from a table, only
    // other text is shaped.
    const std::array<qreal, 128> &advances = bold ? m_boldAdvances : m_cellAdvances;
    qreal sum = 0;
    // A single character outside 0x20 to 0x7e abandons the sum and has the whole string shaped,
    // because combining marks and glyphs from fallback fonts cannot be measured one by one. Empty
    // text gives 0.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return QFontMetricsF(bold ? boldOf(m_cellFont) : m_cellFont).horizontalAdvance(text);
        sum += advances[c.unicode()];
    }
    return sum;
}

// Unlike rebuildColumns(), this shapes each text in full and so includes kerning. The result is
// the widest text rounded up plus 24, but at least 60: 30.2 gives 55 and is raised to 60. A
// position beyond the table's columns gets the header's present width if it has such a section,
// otherwise 80.
int QHTableEditorSheet::fittedWidthOfColumn(int position) const
{
    const QHTableData &table = m_model->table();
    if (position < table.columns.size()) {
        qreal widest = QFontMetricsF(boldOf(m_cellFont)).horizontalAdvance(table.columns.at(position).name);
        const QFontMetricsF cells(m_cellFont);
        for (const QStringList &row : table.rows) {
            if (position < row.size())
                widest = std::max(widest, cells.horizontalAdvance(row.at(position)));
        }
        return std::max(60, int(std::ceil(widest)) + 24);
    }
    if (position < m_header->count())
        return m_tableView->columnWidth(position);
    return 80;
}

void QHTableEditorSheet::rowHeightChanged(int row)
{
    const int height = heightOfRow(row);
    // Setting a height makes the header lay out again, so rows that already fit are left alone.
    if (m_tableView->rowHeight(row) != height)
        m_tableView->setRowHeight(row, height);
}

void QHTableEditorSheet::refreshRowHeights()
{
    const int rows = m_model->rowCount();
    // With its updates off the header does not place each resized row on screen, which would
    // lay out every row before it again: thousands of new rows are sized in one pass.
    QHeaderView *heights = m_tableView->verticalHeader();
    const bool updates = heights->updatesEnabled();
    heights->setUpdatesEnabled(false);
    for (int row = 0; row < rows; ++row)
        rowHeightChanged(row);
    // The earlier state is put back rather than simply switched on, so a caller that had updates
    // off keeps them off. The viewport is repainted explicitly because nothing was drawn for the
    // resized rows in the meantime.
    heights->setUpdatesEnabled(updates);
    m_tableView->viewport()->update();
    m_overlay->setGeometry(m_tableView->viewport()->rect());
}

void QHTableEditorSheet::resignFirstResponder()
{
    m_tableView->endCellEditing();
    // Emitting the field's own signal ends a header rename just as leaving the field would, so
    // doneClicked() reads the table with the new name in it.
    if (m_header->editField())
        emit m_header->editField()->editingFinished();
}

// ---- Cells ----

void QHTableEditorSheet::selectCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_model->rowCount() || column >= m_model->columnCount())
        return;
    // The open editor is closed before the selection moves. Focus goes to the grid last, so that
    // the next key press reaches it.
    m_tableView->endCellEditing();
    m_tableView->setSelectedCellRange(QHSpreadsheetTableView::CellRange::single(row, column));
    m_tableView->scrollTo(m_model->index(row, column));
    m_tableView->setFocus(Qt::OtherFocusReason);
}

void QHTableEditorSheet::beginEditingCell(int row, int column, bool caretAtEnd)
{
    if (row < 0 || column < 0 || row >= m_model->rowCount() || column >= m_model->columnCount())
        return;
    // Kept set from closing the old editor until the new one has focus, so clicks reported on the
    // way are ignored by onCellClicked. There is no early return before it is cleared; one added
    // here would leave the grid deaf to clicks.
    m_isNavigatingCells = true;
    m_tableView->endCellEditing();
    m_tableView->setSelectedCellRange(QHSpreadsheetTableView::CellRange::single(row, column));
    const QModelIndex index = m_model->index(row, column);
    m_tableView->scrollTo(index);
    m_tableView->setCurrentIndex(index);
    m_tableView->edit(index);
    if (QLineEdit *editor = cellEditor()) {
        editor->setFocus(Qt::OtherFocusReason);
        // With the whole text selected, the next character typed replaces it. With the caret at
        // the end, typing continues the text.
        if (caretAtEnd) {
            editor->deselect();
            editor->setCursorPosition(int(editor->text().size()));
        } else {
            editor->selectAll();
        }
    }
    m_isNavigatingCells = false;
}

// Right and left run on across row ends, up and down keep the column. With three columns, right
// from row 1, column 2 goes to row 2, column 0, and left from there goes back. Left from the first
// cell and up from the first row do nothing. The target cell is selected, not opened for editing.
void QHTableEditorSheet::moveCellSelection(int row, int column, Direction direction)
{
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    int r = row;
    int c = column;
    switch (direction) {
    case Direction::right:
        if (++c >= columns) {
            c = 0;
            ++r;
        }
        break;
    case Direction::left:
        if (--c < 0) {
            if (r == 0)
                return;
            c = columns - 1;
            --r;
        }
        break;
    case Direction::up:
        if (r == 0)
            return;
        --r;
        break;
    case Direction::down:
        ++r;
        break;
    }
    // Moving past the last row adds one without an undo step, so a table can be typed from top to
    // bottom with Tab or Return alone.
    if (r >= m_model->rowCount())
        m_model->appendRowQuietly();
    selectCell(r, c);
}

void QHTableEditorSheet::storeOpenEdit()
{
    // Writes the typed text without closing the editor and without an undo step; with no cell open
    // it does nothing. Commands call it before they change the table, so that the step they
    // register, which holds the table before the change, already includes what was typed.
    if (QLineEdit *editor = cellEditor())
        m_model->setCellQuietly(m_tableView->editedRow(), m_tableView->editedColumn(),
            QHTableEditModel::cleaned(editor->text()));
}

bool QHTableEditorSheet::cellEditorKey(QKeyEvent *event)
{
    QLineEdit *editor = cellEditor();
    if (!editor)
        return false;
    // A visible completion list gets the key first. Otherwise its arrow keys and Return would be
    // taken as moves between cells.
    if (m_backlinkAnchor && m_backlinkPanel && m_backlinkPanel->isVisible() && m_backlinkPanel->handleKeyDown(event))
        return true;
    // Tabular clipboard text is spread over cells starting at the edited one. When
    // pasteTabularText returns false the key goes on to the line edit, which pastes as usual.
    if (event->matches(QKeySequence::Paste))
        return pasteTabularText(std::max(0, m_tableView->editedRow()), std::max(0, m_tableView->editedColumn()));
    if (performKeyEquivalent(event))
        return true;
    const int row = m_tableView->editedRow();
    const int column = m_tableView->editedColumn();
    // The keypad flag is dropped here, so Enter and the arrows on the number pad move between
    // cells like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool caretOnly = !editor->hasSelectedText();
    switch (event->key()) {
    case Qt::Key_Tab:
        if (!plain)
            return false;
        storeOpenEdit();
        moveCellSelection(row, column, Direction::right);
        return true;
    case Qt::Key_Backtab:
        // Swallowed even though there is no earlier cell; passing it on would let the default
        // handling close the editor or move the focus away.
        if (row == 0 && column == 0)
            return true;
        storeOpenEdit();
        moveCellSelection(row, column, Direction::left);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return false;
        storeOpenEdit();
        moveCellSelection(row, column, Direction::down);
        return true;
    case Qt::Key_Up:
        if (!plain)
            return false;
        if (row > 0) {
            storeOpenEdit();
            moveCellSelection(row, column, Direction::up);
        }
        return true;
    case Qt::Key_Down:
        if (!plain)
            return false;
        storeOpenEdit();
        moveCellSelection(row, column, Direction::down);
        return true;
    case Qt::Key_Left:
        // Left and Right leave the cell only from the very edge of its text and with nothing
        // selected; otherwise the line edit moves its caret. In "abc", Left moves on with the
        // caret at 0 and Right with the caret at 3. In an empty cell both move on at once.
        if (!plain || !caretOnly || editor->cursorPosition() != 0)
            return false;
        if (row == 0 && column == 0)
            return true;
        storeOpenEdit();
        moveCellSelection(row, column, Direction::left);
        return true;
    case Qt::Key_Right:
        if (!plain || !caretOnly || editor->cursorPosition() != editor->text().size())
            return false;
        storeOpenEdit();
        moveCellSelection(row, column, Direction::right);
        return true;
    default:
        return false;
    }
}

// ---- Targets ----

int QHTableEditorSheet::targetRow() const
{
    // The first source that gives a row wins: the selected range, the open editor, the row under
    // the context menu, the first remembered row, then the last row. A range that starts in the
    // header has row -1 and is passed over. An empty table gives 0, which need not exist, so
    // callers have to allow for that.
    const auto &range = m_tableView->selectedCellRange();
    if (range && range->minRow() >= 0)
        return range->minRow();
    if (m_tableView->editedRow() >= 0)
        return m_tableView->editedRow();
    if (m_clickedRow >= 0)
        return m_clickedRow;
    if (!m_selectedRows.isEmpty())
        return m_selectedRows.first();
    return std::max(0, m_model->rowCount() - 1);
}

// The column whose header menu is open comes first, even before the selected range, because the
// user has just pointed at it. After that come the range, the open editor and the clicked cell,
// and with none of them column 0.
int QHTableEditorSheet::targetColumn() const
{
    if (m_headerMenuColumn >= 0)
        return m_headerMenuColumn;
    const auto &range = m_tableView->selectedCellRange();
    if (range && range->minCol() >= 0)
        return range->minCol();
    if (m_tableView->editedColumn() >= 0)
        return m_tableView->editedColumn();
    if (m_clickedColumn >= 0)
        return m_clickedColumn;
    return 0;
}

// ---- Commands ----

void QHTableEditorSheet::addRowBelow()
{
    // The clamp matters for a table without rows: targetRow() gives 0 there, and the new row goes
    // in at 0 rather than 1. With five rows and the last one as target, the position is 5, the
    // end.
    m_model->insertRow(std::min(targetRow() + 1, m_model->rowCount()));
}

void QHTableEditorSheet::addRowAbove()
{
    m_model->insertRow(targetRow());
}

void QHTableEditorSheet::deleteRow()
{
    m_model->deleteRow(targetRow());
}

void QHTableEditorSheet::addColumnRight()
{
    // The same clamp as for rows, so a table without columns gets its first one at 0.
    m_model->insertColumn(std::min(targetColumn() + 1, m_model->columnCount()));
}

void QHTableEditorSheet::addColumnLeft()
{
    m_model->insertColumn(targetColumn());
}

void QHTableEditorSheet::deleteColumn()
{
    m_model->deleteColumn(targetColumn());
}

void QHTableEditorSheet::alignColumn(Alignment alignment)
{
    m_model->setAlignment(targetColumn(), alignment);
}

void QHTableEditorSheet::fillDown()
{
    // The text being typed may be the very text to fill from, so it is stored before the model
    // copies anything. The editor is then closed so that it cannot lie over a cell the fill
    // changes. Without a selected range nothing is filled.
    storeOpenEdit();
    m_tableView->endCellEditing();
    if (const auto &range = m_tableView->selectedCellRange())
        m_model->fillDown(range->minRow(), range->maxRow(), range->minCol(), range->maxCol());
}

void QHTableEditorSheet::fillRight()
{
    storeOpenEdit();
    m_tableView->endCellEditing();
    if (const auto &range = m_tableView->selectedCellRange())
        m_model->fillRight(range->minRow(), range->maxRow(), range->minCol(), range->maxCol());
}

void QHTableEditorSheet::writeClipboard(
    const QString &text, const QList<qsizetype> &rows, const QList<qsizetype> &columns) const
{
    auto *mime = new QMimeData;
    mime->setText(text);
    const QHTableData part = m_model->table().part(rows, columns);
    if (!part.columns.isEmpty())
        mime->setData(kMarkdownType, part.toMarkdown().toUtf8());
    QGuiApplication::clipboard()->clear();
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void QHTableEditorSheet::copyClickedColumn()
{
    const int c = targetColumn();
    const QHTableData &table = m_model->table();
    if (c >= table.columns.size())
        return;
    QStringList lines;
    QList<qsizetype> rows;
    // The plain text has one line for each row and no heading, so it can be pasted back into a
    // column line by line.
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        lines.append(m_model->cell(int(r), c));
        rows.append(r);
    }
    writeClipboard(lines.join(u'\n'), rows, { c });
}

void QHTableEditorSheet::cutClickedColumn()
{
    // The copy has to come first: once the column is deleted, the same target position stands for
    // its neighbour.
    copyClickedColumn();
    m_model->deleteColumn(targetColumn());
}

void QHTableEditorSheet::pasteAsColumn()
{
    const int c = targetColumn();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (c >= m_model->columnCount() || !data || !data->hasText())
        return;
    m_model->pasteIntoColumn(c, data->text());
}

void QHTableEditorSheet::renameClickedHeader()
{
    // Only a column chosen through its header menu can be renamed, with no fallback to
    // targetColumn(). This works because m_headerMenuColumn is cleared by a deferred call, after
    // the menu item's action has run.
    if (m_headerMenuColumn < 0 || m_headerMenuColumn >= m_header->count())
        return;
    m_header->beginRenamingColumn(m_headerMenuColumn);
}

void QHTableEditorSheet::copyRange(bool withHeader)
{
    const auto &range = m_tableView->selectedCellRange();
    if (!range)
        return;
    const QHTableData &table = m_model->table();
    QStringList lines;
    QList<qsizetype> rows;
    QList<qsizetype> columns;
    for (int c = range->minCol(); c <= range->maxCol(); ++c)
        columns.append(c);
    // Column names become the first line when asked for, or when the range itself includes the
    // header row at -1. Rows -1 to 1 over two columns thus give three lines of two tab-separated
    // fields.
    if (range->minRow() < 0 || withHeader) {
        QStringList names;
        for (int c = range->minCol(); c <= range->maxCol(); ++c) {
            if (c >= 0 && c < table.columns.size())
                names.append(table.columns.at(c).name);
        }
        lines.append(names.join(u'\t'));
    }
    for (int r = range->minRow(); r <= range->maxRow(); ++r) {
        rows.append(r);
        // The header row was written above, and rows past the end have no text, so neither adds a
        // line here.
        if (r < 0 || r >= table.rows.size())
            continue;
        QStringList cells;
        for (int c = range->minCol(); c <= range->maxCol(); ++c) {
            if (c >= 0 && c < table.rows.at(r).size())
                cells.append(table.rows.at(r).at(c));
        }
        lines.append(cells.join(u'\t'));
    }
    writeClipboard(lines.join(u'\n'), rows, columns);
}

QList<int> QHTableEditorSheet::selectedRows() const
{
    // Sorts a copy and leaves the stored order alone. deleteSelectedRows() depends on the first
    // entry being the topmost row.
    QList<int> rows = m_selectedRows;
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QHTableEditorSheet::copyRows(const QList<int> &rows) const
{
    // Returning early leaves the clipboard as it was. writeClipboard() clears it first, so copying
    // nothing would throw away what the user had there.
    if (rows.isEmpty())
        return;
    const QHTableData &table = m_model->table();
    QStringList lines;
    QList<qsizetype> rowPositions;
    QList<qsizetype> columns;
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        columns.append(c);
    for (int r : rows) {
        if (r < 0 || r >= table.rows.size())
            continue;
        lines.append(table.rows.at(r).join(u'\t'));
        rowPositions.append(r);
    }
    writeClipboard(lines.join(u'\n'), rowPositions, columns);
}

void QHTableEditorSheet::selectClickedRowIfNeeded()
{
    // A right click on a row outside the remembered rows makes it the only one; a click on one of
    // them keeps the whole set, so the menu can act on several rows.
    if (m_clickedRow >= 0 && !m_selectedRows.contains(m_clickedRow))
        m_selectedRows = { m_clickedRow };
}

void QHTableEditorSheet::copySelectedRowsFromMenu()
{
    const auto &range = m_tableView->selectedCellRange();
    if (range && !range->isSingleCell()) {
        copyRange(false);
        return;
    }
    selectClickedRowIfNeeded();
    copyRows(selectedRows());
}

void QHTableEditorSheet::cutSelectedRowsFromMenu()
{
    const auto &range = m_tableView->selectedCellRange();
    // A range of more than one cell takes precedence over whole rows, and cutting it only empties
    // the cells. Only in the other case are rows really removed.
    if (range && !range->isSingleCell()) {
        copyRange(false);
        m_model->clearCells(range->minRow(), range->maxRow(), range->minCol(), range->maxCol());
        return;
    }
    selectClickedRowIfNeeded();
    copyRows(selectedRows());
    deleteSelectedRows();
}

void QHTableEditorSheet::copySelectedRows()
{
    const auto &range = m_tableView->selectedCellRange();
    if (range && !range->isSingleCell())
        copyRange(false);
    else
        copyRows(selectedRows());
}

void QHTableEditorSheet::deleteSelectedRows()
{
    const QList<int> rows = selectedRows();
    if (!m_model->deleteRows(rows))
        return;
    // Remembers the row above the topmost deleted one, so a repeated delete has a target. After
    // rows 3 and 5 are deleted that is row 2, after row 0 it is the new row 0, and in a table left
    // empty it is none. An empty list must make deleteRows() return false, since first() needs an
    // element.
    const int keep = std::max(rows.first() - 1, 0);
    m_selectedRows.clear();
    if (keep < m_model->rowCount())
        m_selectedRows = { keep };
}

void QHTableEditorSheet::handleInsertAttachment(const QString &fileName)
{
    if (!isVisible())
        return;
    // A copy, not a reference as in other methods: closing the editor and changing the cell may
    // alter the view's range, and the old one is put back afterwards. The link goes into one body
    // cell only, so larger ranges and header cells are refused.
    const auto range = m_tableView->selectedCellRange();
    if (!range || !range->isSingleCell() || range->minRow() < 0 || range->minCol() < 0)
        return;
    m_tableView->endCellEditing();
    if (m_model->insertAttachment(range->anchorRow, range->anchorCol, fileName))
        m_tableView->setSelectedCellRange(range);
}

void QHTableEditorSheet::undo()
{
    // The typed text is stored and the editor closed before the table is swapped. An editor left
    // open could later commit its old text over the restored table.
    if (cellEditor()) {
        storeOpenEdit();
        m_tableView->endCellEditing();
    }
    if (m_undo->canUndo())
        m_undo->undo();
}

void QHTableEditorSheet::redo()
{
    if (cellEditor()) {
        storeOpenEdit();
        m_tableView->endCellEditing();
    }
    if (m_undo->canRedo())
        m_undo->redo();
}

bool QHTableEditorSheet::validate(QAction *item) const
{
    // Decides by object name, and names without a rule here are enabled. Delete Row needs a row
    // under the menu. Delete Column needs a clicked column and at least two columns, so the menu
    // cannot take away the last one.
    const QString action = item->objectName();
    const QHTableData &table = m_model->table();
    if (action == QLatin1String("deleteRow"))
        return m_clickedRow >= 0 && !table.rows.isEmpty();
    if (action == QLatin1String("deleteRowFromToolbar"))
        return !table.rows.isEmpty();
    if (action == QLatin1String("deleteColumn"))
        return (m_clickedColumn >= 0 || m_headerMenuColumn >= 0) && table.columns.size() >= 2;
    if (action == QLatin1String("deleteColumnFromToolbar"))
        return table.columns.size() >= 2;
    if (action == QLatin1String("fillDown") || action == QLatin1String("fillRight"))
        return m_tableView->selectedCellRange().has_value();
    if (action.startsWith(QLatin1String("alignColumn"))) {
        const int c = targetColumn();
        const QString wanted = item->data().toString();
        // This check also sets the tick, so it has an effect beyond its answer. An action without
        // a stored word, or a column whose alignment is none, ends up without a tick.
        item->setChecked(c >= 0 && c < table.columns.size() && !wanted.isEmpty()
            && table.columns.at(c).alignment != Alignment::none
            && wanted == QLatin1String(toString(table.columns.at(c).alignment)));
        return true;
    }
    return true;
}

bool QHTableEditorSheet::applyInlineMarker(const QString &marker)
{
    QLineEdit *editor = cellEditor();
    if (!editor)
        return false;
    const QString s = editor->text();
    // Without a selection the marker is applied at the caret, with a length of 0. All positions
    // are worked out from the old text, because setText below drops both caret and selection.
    const qsizetype l = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    const qsizetype n = editor->hasSelectedText() ? editor->selectedText().size() : 0;
    if (l < 0 || l + n > s.size())
        return false;
    const QString t = s.mid(l, n);
    const qsizetype m = marker.size();
    // The selection itself includes the markers, so they are removed: "**bold**" becomes "bold",
    // still selected. The length check keeps a bare "**" from counting as both its own opening and
    // closing marker.
    if (t.startsWith(marker) && t.endsWith(marker) && t.size() >= 2 * m) {
        const QString inner = t.mid(m, t.size() - 2 * m);
        editor->setText(s.left(l) + inner + s.mid(l + n));
        editor->setSelection(int(l), int(inner.size()));
    } else if (l - m >= 0 && l + n + m <= s.size() && s.mid(l - m, m) == marker && s.mid(l + n, m) == marker) {
        // The markers stand just outside the selection. In "a **bold** b" with "bold" selected at
        // 4, the result is "a bold b" with the selection at 2, so applying the marker twice
        // restores the text. A caret between two empty markers removes them in the same way.
        editor->setText(s.left(l - m) + t + s.mid(l + n + m));
        editor->setSelection(int(l - m), int(n));
    } else {
        // Otherwise the text is wrapped. With nothing selected the caret lands between the
        // markers: in "ab" at position 2, "**" gives "ab****" with the caret at 4, ready for
        // typing.
        editor->setText(s.left(l) + marker + t + marker + s.mid(l + n));
        if (n > 0)
            editor->setSelection(int(l + m), int(n));
        else
            editor->setCursorPosition(int(l + m));
    }
    return true;
}

// Returns true when the key was used up; false lets it travel on to the editor, the grid or the
// dialog. It is called for keys in the cell editor, in the grid and in the sheet itself, so each
// branch checks for the state it needs. Modifiers must match exactly, which keeps Ctrl+Z and
// Ctrl+Shift+Z apart.
bool QHTableEditorSheet::performKeyEquivalent(QKeyEvent *event)
{
    const Chord chord = chordOf(event);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const bool editing = cellEditor() != nullptr;

    // Inline formatting inside the cell being edited.
    const std::tuple<Qt::KeyboardModifiers, int, const char *> markers[] = {
        { ctrl, Qt::Key_B, "**" },
        { ctrl, Qt::Key_I, "*" },
        { ctrlAlt, Qt::Key_S, "~~" },
        { ctrlShift, Qt::Key_H, "==" },
        { ctrlShift, Qt::Key_E, "`" },
    };
    for (const auto &[mods, key, marker] : markers) {
        if (editing && chord.modifiers == mods && chord.key == key && applyInlineMarker(QString::fromLatin1(marker)))
            return true;
    }
    if (chord.modifiers == ctrl && chord.key == Qt::Key_F) {
        showFindBar();
        return true;
    }
    if (m_findBarVisible && chord.key == Qt::Key_G && (chord.modifiers == ctrl || chord.modifiers == ctrlShift)) {
        if (chord.modifiers == ctrl)
            findNextClicked();
        else
            findPreviousClicked();
        return true;
    }
    if (chord.modifiers == ctrl) {
        switch (chord.key) {
        case Qt::Key_Return:
            storeOpenEdit();
            addRowBelow();
            return true;
        case Qt::Key_Backspace:
            if (m_model->rowCount() == 0)
                return false;
            storeOpenEdit();
            deleteRow();
            return true;
        case Qt::Key_Z:
            undo();
            return true;
        case Qt::Key_D:
            fillDown();
            return true;
        case Qt::Key_R:
            fillRight();
            return true;
        default:
            break;
        }
    }
    if (chord.modifiers == ctrlShift && chord.key == Qt::Key_Z) {
        redo();
        return true;
    }
    if (chord.modifiers == ctrlAlt && chord.key == Qt::Key_Return) {
        storeOpenEdit();
        addColumnRight();
        return true;
    }
    if (chord.modifiers == ctrlAlt && chord.key == Qt::Key_Backspace) {
        // The last remaining column cannot be deleted by key. The check comes before the open edit
        // is stored, so a refused key changes nothing.
        if (m_model->columnCount() < 2)
            return false;
        storeOpenEdit();
        deleteColumn();
        return true;
    }
    const auto &range = m_tableView->selectedCellRange();
    // Not while a cell is being edited: there, copy, cut and Backspace belong to the text in the
    // line edit. This block comes before the one for whole rows, so a larger range is used before
    // any remembered rows.
    if (range && !range->isSingleCell() && !editing) {
        if (chord.modifiers == ctrl && chord.key == Qt::Key_C) {
            copyRange(false);
            return true;
        }
        if (chord.modifiers == ctrlAlt && chord.key == Qt::Key_C) {
            copyRange(true);
            return true;
        }
        if (chord.modifiers == ctrl && chord.key == Qt::Key_X) {
            copyRange(false);
            m_model->clearCells(range->minRow(), range->maxRow(), range->minCol(), range->maxCol());
            return true;
        }
        if (chord.modifiers == Qt::NoModifier && chord.key == Qt::Key_Backspace) {
            m_model->clearCells(range->minRow(), range->maxRow(), range->minCol(), range->maxCol());
            return true;
        }
    }
    // Row commands need the focus on the grid itself, so the same keys in another field of the
    // sheet do not copy or delete rows.
    if (!editing && m_tableView->hasFocus()) {
        if (chord.modifiers == ctrl && chord.key == Qt::Key_C) {
            copyRows(selectedRows());
            return true;
        }
        if (chord.modifiers == ctrl && chord.key == Qt::Key_X) {
            copyRows(selectedRows());
            deleteSelectedRows();
            return true;
        }
        // A single selected cell is cleared by the grid itself.
        if (chord.modifiers == Qt::NoModifier && chord.key == Qt::Key_Backspace && !m_selectedRows.isEmpty()) {
            deleteSelectedRows();
            return true;
        }
    }
    return false;
}

bool QHTableEditorSheet::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_findField || watched == m_replaceField) && event->type() == QEvent::KeyPress
        && findFieldKey(static_cast<QLineEdit *>(watched), static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == m_tableView->viewport() && event->type() == QEvent::Resize)
        m_overlay->setGeometry(m_tableView->viewport()->rect());
    if (watched == m_tableView && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The grid's key presses are offered to the sheet before the view's own handling, which
        // would otherwise use keys such as Ctrl+C itself.
        if (event->type() == QEvent::KeyPress && performKeyEquivalent(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void QHTableEditorSheet::keyPressEvent(QKeyEvent *event)
{
    if (performKeyEquivalent(event))
        return;
    // Escape is not among the sheet's chords, so it gets here, and QDialog turns it into reject(),
    // which this class overrides.
    QDialog::keyPressEvent(event);
}

void QHTableEditorSheet::dragRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    auto *mime = new QMimeData;
    // The drag carries just the row number as decimal text. A drop arrives through onRowDropped,
    // which has the model move the row.
    mime->setData(QString::fromLatin1(QHSpreadsheetTableView::rowMimeType), QByteArray::number(row));
    auto *drag = new QDrag(m_overlay);
    drag->setMimeData(mime);
    const QRect rect(0, m_tableView->rowViewportPosition(row), m_tableView->viewport()->width(),
        m_tableView->rowHeight(row));
    QPixmap image = m_tableView->viewport()->grab(rect);
    QPixmap faded(image.size());
    faded.fill(Qt::transparent);
    {
        // The inner block ends the painter before the finished pixmap is given to the drag.
        QPainter painter(&faded);
        painter.setOpacity(0.85);
        painter.drawPixmap(0, 0, image);
    }
    drag->setPixmap(faded);
    // Does not return until the drag is over. The drag object owns the data set on it.
    drag->exec(Qt::MoveAction);
}

void QHTableEditorSheet::doneClicked()
{
    // Ends an open cell edit or header rename first, so that the last thing typed is part of the
    // table handed over.
    resignFirstResponder();
    // The tidied table goes back into the model before the callback, so tableData() and the value
    // given to onCommit agree. Closing the sheet is left to the callback.
    m_model->replaceTable(QHTableEditModel::tidied(m_model->table()));
    if (onCommit)
        onCommit(m_model->table());
}

void QHTableEditorSheet::cancelClicked()
{
    if (onCancel)
        onCancel();
}

// The base class version is not called, so the dialog does not close by itself. Whoever set
// onCancel has to close it, the same as for the Cancel button.
void QHTableEditorSheet::reject()
{
    // Escape, and the window's close button.
    cancelClicked();
}
