// The table sheet's tools: the find and replace bar, sorting by a column, pasting rows copied
// from a spreadsheet, and note links and pictures in cells.

#include "QHEditableTableHeaderView.h"
#include "QHRowNumberGutter.h"
#include "QHTableEditModel.h"
#include "QHTableEditorSheet.h"

#include "QHCore/Rendering/QHInlineImage.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "Quillhive/EditorTextView/QHBacklinkPreviewViewController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

namespace {

// The glyph stays set as the button's text, so a button for which setSymbol finds no picture still
// shows something. The accessible name is separate because a glyph such as "‹" says nothing when
// read aloud.
QToolButton *flatButton(QWidget *parent, const QString &glyph, const QString &name, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(glyph);
    button->setAccessibleName(name);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

QString trimmedBlanks(const QString &text)
{
    return QHTaskLineText::trimmedSpacesAndTabs(text).toString();
}

} // namespace

// ---- Find and replace ----

void QHTableEditorSheet::setSymbol(QToolButton *button, const QString &symbol, const QColor &tint)
{
    // Without the symbol the button keeps its glyph.
    const QPixmap mask = QHSymbolImage::templateImage(symbol, 12, button->devicePixelRatioF());
    if (mask.isNull())
        return;
    // The tint is painted into the pixmap here, so a button takes a new colour only when setSymbol
    // is called for it again. Icon-only style hides the glyph but does not remove it.
    button->setIcon(QIcon(QHSymbolImage::tinted(mask, tint)));
    button->setIconSize(QSize(12, 12));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Builds the bar's widgets once and wires them to the search methods; buttons and fields hold no
// search state of their own, which lives in m_findMatches and m_findMatchIndex. Both fields also
// pass their events through this sheet's event filter, so keys such as Return and Escape can be
// taken before the line edit acts on them.
void QHTableEditorSheet::buildFindBar(QWidget *bar)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    m_findField = new QLineEdit(bar);
    m_findField->setObjectName(QStringLiteral("findField"));
    m_findField->setPlaceholderText(QStringLiteral("Find in table"));
    m_findField->setClearButtonEnabled(true);
    m_findField->setMinimumWidth(100);
    m_findField->setMaximumWidth(170);
    m_findField->installEventFilter(this);
    // Each change of the search text, the clear button included, starts a new search and selects
    // its first match.
    connect(m_findField, &QLineEdit::textChanged, this, [this] { findAgain(true); });
    auto *previous = flatButton(bar, QStringLiteral("‹"), QStringLiteral("Previous match"),
        QStringLiteral("Previous match (Shift+Ctrl+G)"));
    previous->setObjectName(QStringLiteral("findPreviousButton"));
    setSymbol(previous, QStringLiteral("chevron.left"), QHTheme::shared().tableEditorToolbarTint());
    connect(previous, &QToolButton::clicked, this, [this] { findPreviousClicked(); });
    auto *next = flatButton(bar, QStringLiteral("›"), QStringLiteral("Next match"), QStringLiteral("Next match (Ctrl+G)"));
    next->setObjectName(QStringLiteral("findNextButton"));
    setSymbol(next, QStringLiteral("chevron.right"), QHTheme::shared().tableEditorToolbarTint());
    connect(next, &QToolButton::clicked, this, [this] { findNextClicked(); });
    m_findMatchLabel = new QLabel(bar);
    m_findMatchLabel->setObjectName(QStringLiteral("findMatchLabel"));
    // A fixed width keeps the widgets to the right from shifting as the label goes from blank to
    // "Not found" or "3 of 12".
    m_findMatchLabel->setFixedWidth(64);
    QFont small = m_findMatchLabel->font();
    small.setPixelSize(11);
    m_findMatchLabel->setFont(small);
    m_replaceField = new QLineEdit(bar);
    m_replaceField->setObjectName(QStringLiteral("replaceField"));
    m_replaceField->setPlaceholderText(QStringLiteral("Replace with"));
    m_replaceField->setMinimumWidth(60);
    m_replaceField->setMaximumWidth(150);
    m_replaceField->installEventFilter(this);
    connect(m_replaceField, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString clean = QHTableEditModel::cleaned(text);
        // setText emits textChanged again, so this handler runs a second time, nested, with the
        // cleaned text. The comparison is what ends that: once cleaning changes nothing, the field
        // is left alone. Without it the handler would call itself without end. A correction moves
        // the caret to the end of the field.
        if (clean != text) {
            m_replaceField->setText(clean);
            m_replaceField->setCursorPosition(int(clean.size()));
        }
    });
    auto *replace = flatButton(bar, QStringLiteral("Replace"), QStringLiteral("Replace"),
        QStringLiteral("Replace in the current match's cell"));
    replace->setObjectName(QStringLiteral("replaceButton"));
    replace->setAutoRaise(false);
    connect(replace, &QToolButton::clicked, this, [this] { replaceCurrentMatch(); });
    auto *all = flatButton(bar, QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("Replace in every matching cell"));
    all->setObjectName(QStringLiteral("replaceAllButton"));
    all->setAutoRaise(false);
    connect(all, &QToolButton::clicked, this, [this] { replaceAllMatches(); });
    auto *close = flatButton(bar, QStringLiteral("✕"), QStringLiteral("Close find bar"), QString());
    close->setObjectName(QStringLiteral("closeFindBarButton"));
    setSymbol(close, QStringLiteral("xmark.circle"), QHTheme::shared().lightText());
    connect(close, &QToolButton::clicked, this, [this] { hideFindBar(); });
    row->addWidget(m_findField, 1);
    row->addSpacing(8);
    row->addWidget(previous);
    row->addSpacing(4);
    row->addWidget(next);
    row->addSpacing(8);
    row->addWidget(m_findMatchLabel);
    row->addSpacing(10);
    row->addWidget(m_replaceField, 1);
    row->addSpacing(8);
    row->addWidget(replace);
    row->addSpacing(4);
    row->addWidget(all);
    row->addStretch(0);
    row->addSpacing(8);
    row->addWidget(close);
}

void QHTableEditorSheet::toggleFindBar()
{
    if (m_findBarVisible)
        hideFindBar();
    else
        showFindBar();
}

// Also serves when the bar is already open: it then just takes the focus back and selects the old
// search text, so that typing replaces it.
void QHTableEditorSheet::showFindBar()
{
    if (!m_findBarVisible) {
        m_findBarVisible = true;
        m_findBar->show();
        // hideFindBar pins the height to 0, so showing the widget alone would not bring the bar
        // back.
        m_findBar->setFixedHeight(34);
    }
    m_findField->setFocus(Qt::ShortcutFocusReason);
    m_findField->selectAll();
    // The matches were dropped on hiding and the table may have changed since, so they are
    // collected again. Passing false leaves the user's selected cell where it is.
    findAgain(false);
}

// Clears the matches but keeps the search text for the next showing. With the list empty, the
// next, previous and replace commands return early until a new search fills it.
void QHTableEditorSheet::hideFindBar()
{
    if (!m_findBarVisible)
        return;
    m_findBarVisible = false;
    m_findBar->setFixedHeight(0);
    m_findBar->hide();
    m_findMatches.clear();
    m_findMatchLabel->clear();
    m_tableView->setFocus(Qt::OtherFocusReason);
}

// Collects the matches from the model's present table and starts again at the first one. The list
// is a snapshot: later edits do not update it, so code that changes the table through the bar must
// call this again. With move set the first match is also selected; otherwise only the label
// changes.
void QHTableEditorSheet::findAgain(bool move)
{
    m_findMatches = QHTableSheetTools::findMatches(m_model->table(), m_findField->text());
    m_findMatchIndex = 0;
    if (move && !m_findMatches.isEmpty())
        moveToCurrentMatch();
    else
        updateMatchLabel();
}

// An empty search field gives a blank label rather than "Not found", since nothing was looked for.
// The index counts from 0 and the label from 1: index 2 of 5 matches reads "3 of 5".
void QHTableEditorSheet::updateMatchLabel()
{
    if (!m_findBarVisible || m_findField->text().isEmpty())
        m_findMatchLabel->clear();
    else if (m_findMatches.isEmpty())
        m_findMatchLabel->setText(QStringLiteral("Not found"));
    else
        m_findMatchLabel->setText(QStringLiteral("%1 of %2").arg(m_findMatchIndex + 1).arg(m_findMatches.size()));
}

void QHTableEditorSheet::moveToCurrentMatch()
{
    if (m_findMatchIndex >= m_findMatches.size())
        return;
    const QHTableSheetTools::CellPosition match = m_findMatches.at(m_findMatchIndex);
    // The match may be older than the table: if rows or columns were removed since the last
    // search, its position can lie outside, and then the selection stays as it is.
    if (match.row >= m_model->rowCount() || match.column >= m_model->columnCount())
        return;
    m_tableView->setSelectedCellRange(QHSpreadsheetTableView::CellRange::single(match.row, match.column));
    m_tableView->scrollTo(m_model->index(match.row, match.column));
    updateMatchLabel();
}

void QHTableEditorSheet::findNextClicked()
{
    if (m_findMatches.isEmpty())
        return;
    // Wraps from the last match to the first: with 3 matches, index 2 gives (2 + 1) % 3 = 0.
    m_findMatchIndex = int((m_findMatchIndex + 1) % m_findMatches.size());
    moveToCurrentMatch();
}

void QHTableEditorSheet::findPreviousClicked()
{
    if (m_findMatches.isEmpty())
        return;
    // The size is added before 1 is taken off because % keeps the sign of a negative value. With 3
    // matches, index 0 gives (0 + 3 - 1) % 3 = 2, the last match.
    m_findMatchIndex = int((m_findMatchIndex + m_findMatches.size() - 1) % m_findMatches.size());
    moveToCurrentMatch();
}

// Changes one cell, searches again and stays at the same place in the list. When the changed cell
// no longer matches, the same index already points at the following match, so repeated calls walk
// through the table.
void QHTableEditorSheet::replaceCurrentMatch()
{
    const QString find = m_findField->text();
    if (find.isEmpty() || m_findMatchIndex >= m_findMatches.size())
        return;
    const QHTableSheetTools::CellPosition match = m_findMatches.at(m_findMatchIndex);
    const QHTableData &current = m_model->table();
    // The column is checked against this row's own cell count, as a row need not hold a cell for
    // each column.
    if (match.row >= current.rows.size() || match.column >= current.rows.at(match.row).size())
        return;
    // current refers to the model's own table, so the change is made in a copy and handed over
    // whole; applyTable then receives it as one named action.
    QHTableData table = current;
    QString &cell = table.rows[match.row][match.column];
    cell = QHTableSheetTools::replacedInCell(cell, find, QHTableEditModel::cleaned(m_replaceField->text()));
    m_model->applyTable(QStringLiteral("Replace"), table);
    const int old = m_findMatchIndex;
    findAgain(false);
    if (!m_findMatches.isEmpty()) {
        // findAgain has set the index to 0, so the old one is put back, limited to the shorter
        // list. Replacing the last of 3 matches leaves 2, and min(2, 1) selects the new last one.
        m_findMatchIndex = std::min(old, int(m_findMatches.size()) - 1);
        moveToCurrentMatch();
    }
}

void QHTableEditorSheet::replaceAllMatches()
{
    // The fresh search is required, not a courtesy: the loop below indexes rows and cells without
    // range checks, which holds only while the positions come from the very table being copied.
    findAgain(false);
    const QString find = m_findField->text();
    if (find.isEmpty() || m_findMatches.isEmpty())
        return;
    const QString replacement = QHTableEditModel::cleaned(m_replaceField->text());
    QHTableData table = m_model->table();
    for (const QHTableSheetTools::CellPosition &match : std::as_const(m_findMatches)) {
        QString &cell = table.rows[match.row][match.column];
        cell = QHTableSheetTools::replacedInCell(cell, find, replacement);
    }
    // Applied once after the loop, so the whole replacement is one action instead of one for each
    // cell.
    m_model->applyTable(QStringLiteral("Replace All"), table);
    findAgain(false);
}

// Returns true when the key was used and must not reach the field, false to let the field handle
// it as usual.
bool QHTableEditorSheet::findFieldKey(QLineEdit *field, QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        hideFindBar();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The field is tested before the modifier, so Shift+Return in the replace field still
    // replaces; only in the find field does Shift turn the search backwards.
    if (field == m_replaceField)
        replaceCurrentMatch();
    else if (event->modifiers() & Qt::ShiftModifier)
        findPreviousClicked();
    else
        findNextClicked();
    return true;
}

// ---- Sorting ----

void QHTableEditorSheet::sortColumn(bool ascending)
{
    // Must come before the table is copied below, so that text still in an open cell editor takes
    // part in the sort and is not lost when the sorted copy is applied.
    storeOpenEdit();
    const int column = targetColumn();
    if (column < 0 || column >= m_model->columnCount())
        return;
    m_sortAscending = ascending;
    QHTableData table = m_model->table();
    table.rows = QHTableSheetTools::sortedRows(table.rows, column, ascending);
    // The edited row may land elsewhere in the new order, so the editor is closed before the rows
    // move under it.
    m_tableView->endCellEditing();
    m_model->applyTable(QStringLiteral("Sort Column"), table);
    m_header->setSortMark(column,
        ascending ? QHTableHeaderCell::SortDirection::ascending : QHTableHeaderCell::SortDirection::descending);
}

// ---- Tabular paste ----

bool QHTableEditorSheet::pasteTabularText(int row, int column)
{
    // Returns false when the clipboard holds no tabular text, which leaves the paste to the
    // caller, and true when the paste was dealt with here, even if the user cancelled it. The
    // table is changed in a copy and applied once at the end, so an early return leaves no
    // half-pasted rows.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    if (!QHTableSheetTools::isTabular(text))
        return false;
    // Stored before the table is copied, so the copy holds what was typed in the open cell; the
    // editor is then closed because its cell may be overwritten.
    storeOpenEdit();
    m_tableView->endCellEditing();
    QList<QStringList> rows = QHTableSheetTools::parseTabularText(text);
    if (rows.isEmpty())
        return false;
    QHTableData table = m_model->table();
    QString actionName = QStringLiteral("Paste");
    // The header question comes up only for a paste at the top left cell with at least two rows,
    // at least two cells in the first, and column names that are still placeholders. In other
    // cases the first pasted row is plain data.
    if (row == 0 && column == 0 && rows.size() >= 2 && rows.first().size() >= 2
        && QHTableSheetTools::hasPlaceholderHeaders(table)) {
        QHAlert alert;
        alert.messageText = headerQuestion;
        alert.informativeText = QStringLiteral("The clipboard looks like a CSV / TSV with a header row at the top.");
        alert.buttons = { QStringLiteral("Use as Headers"), QStringLiteral("Use as Data"), QStringLiteral("Cancel") };
        const int answer = alert.runModal();
        // Answers follow the order of the buttons: 0 takes the first row as headers, 1 as data,
        // and the rest counts as cancelling. The paste is then still reported as handled, so the
        // caller does not go on to paste the text in another way.
        if (answer != 0 && answer != 1)
            return true;
        if (answer == 0) {
            // The first pasted row becomes the column list and the table's former columns and rows
            // are dropped. takeFirst also removes it from rows, so the loop below fills in only
            // the data: 4 pasted rows give one header and 3 table rows.
            const QStringList names = rows.takeFirst();
            table.columns.clear();
            for (const QString &name : names)
                table.columns.append({ QHTableEditModel::cleaned(name), QHTableData::Column::Alignment::none });
            table.rows.clear();
            actionName = QStringLiteral("Paste with Headers");
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype target = row + i;
        // Grows the table downwards as needed: pasting 3 rows at row 2 of a 3-row table has
        // targets 2, 3 and 4, so two empty rows are added.
        while (table.rows.size() <= target)
            table.rows.append(QStringList(table.columns.size(), QString()));
        const QStringList &cells = rows.at(i);
        for (qsizetype j = 0; j < cells.size(); ++j) {
            const qsizetype at = column + j;
            // Grows the table to the right, giving each existing row an empty cell for the new
            // column. The column is already appended, so its index is size - 1: going from 3 to 4
            // columns inserts at 3, while a row with just 2 cells gets it at its end, since an
            // insert past the end is not allowed.
            while (table.columns.size() <= at) {
                table.columns.append({ QStringLiteral("New"), QHTableData::Column::Alignment::none });
                for (QStringList &each : table.rows)
                    each.insert(std::min(each.size(), table.columns.size() - 1), QString());
            }
            QStringList &cellsOfRow = table.rows[target];
            // Rows shorter than the column list are filled up until the target cell exists.
            while (cellsOfRow.size() <= at)
                cellsOfRow.append(QString());
            cellsOfRow[at] = QHTableEditModel::cleaned(cells.at(j));
        }
    }
    m_model->applyTable(actionName, table);
    // The paste may have added or replaced columns, so this comes before a cell in them is opened
    // for editing.
    rebuildColumns();
    const int lastRow = std::max(row, int(row + rows.size() - 1));
    // Editing resumes in the last pasted cell, with the width taken from the first data row. Two
    // cells pasted at column 1 end at 1 + 2 - 1 = 2, limited to the table's last column.
    const int lastColumn
        = std::min(int(m_model->columnCount()) - 1, column + int(rows.isEmpty() ? 1 : rows.first().size()) - 1);
    beginEditingCell(lastRow, std::max(0, lastColumn), false);
    return true;
}

// ---- Links in cells ----

void QHTableEditorSheet::endLinkCompletion()
{
    if (!m_backlinkAnchor)
        return;
    // m_backlinkAnchor being set is what marks a completion as running. It is cleared before the
    // panel is touched, so a nested call made while the panel closes returns at the check above.
    m_backlinkAnchor.reset();
    if (m_backlinkPanel) {
        m_backlinkPanel->detach();
        m_backlinkPanel->orderOut();
    }
    backlinkHelperDidDismiss();
}

// Follows the text and caret of the open cell editor. Without an anchor it waits for the caret to
// stand right behind "[[" and makes that position the anchor; from then on the text between anchor
// and caret is the query. In "see [[Pla" the anchor is 6, the caret 9 and the query "Pla".
void QHTableEditorSheet::updateLinkCompletion()
{
    QLineEdit *editor = cellEditor();
    if (!editor) {
        endLinkCompletion();
        return;
    }
    const QString text = editor->text();
    // With a selection the caret counts as standing at its start, so the selected text stays out
    // of the query.
    const qsizetype caret = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (caret < 0 || caret > text.size())
        return;
    if (!m_backlinkAnchor) {
        if (caret >= 2 && text.mid(caret - 2, 2) == QLatin1String("[[")) {
            m_backlinkAnchor = caret;
            showLinkCompletion(caret);
        }
        return;
    }
    const qsizetype anchor = *m_backlinkAnchor;
    // The caret was moved in front of the anchor or the text became too short to contain it, for
    // instance by deleting a bracket, so there is no query left to follow.
    if (caret < anchor || text.size() < anchor) {
        endLinkCompletion();
        return;
    }
    const QString query = text.mid(anchor, caret - anchor);
    // A "]" closes the link and a "|" ends its title, so what follows is no longer a note to
    // search for.
    if (query.contains(u']') || query.contains(u'|')) {
        endLinkCompletion();
        return;
    }
    if (m_backlinkPanel) {
        m_backlinkPanel->setSearchText(query);
        m_backlinkPanel->updateResults(query);
    }
}

void QHTableEditorSheet::showLinkCompletion(qsizetype at)
{
    QLineEdit *editor = cellEditor();
    if (!editor || !editor->window())
        return;
    // The panel is made at first use and kept for later completions. When no maker is installed,
    // or it gives none, nothing is shown.
    if (!m_backlinkPanel && QHEditorPanelMakers::installed().backlinkHelper) {
        m_backlinkPanel = QHEditorPanelMakers::installed().backlinkHelper();
        if (m_backlinkPanel)
            m_backlinkPanel->helperDelegate = this;
    }
    if (!m_backlinkPanel)
        return;
    // The caret's rectangle on screen at the anchor.
    const int keep = editor->cursorPosition();
    editor->setCursorPosition(int(at));
    QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    editor->setCursorPosition(keep);
    // An empty rectangle is widened to at least one pixel each way, so the panel has a real area
    // to be placed against.
    if (caret.width() <= 0)
        caret.setSize(QSize(1, std::max(1, caret.height())));
    m_backlinkPanel->show(currentNoteID, std::nullopt, QRect(editor->mapToGlobal(caret.topLeft()), caret.size()), this);
}

// Replaces the two brackets and the typed query with the finished link and a blank. With "see
// [[Pla" and the title "Plan", anchor 6 and caret 9, it keeps the 4 characters "see ", drops the
// rest up to the caret and adds "[[Plan]] ". An anchor below 2 would leave no room for the
// brackets and is refused.
void QHTableEditorSheet::insertChosenLink(const QString &title)
{
    QLineEdit *editor = cellEditor();
    if (!m_backlinkAnchor || *m_backlinkAnchor < 2 || !editor)
        return;
    const qsizetype anchor = *m_backlinkAnchor;
    const QString text = editor->text();
    const qsizetype caret = editor->cursorPosition();
    if (caret < anchor || caret > text.size())
        return;
    // This resets m_backlinkAnchor, hence the local copy above. It comes before setText, so a text
    // change that reaches updateLinkCompletion does not find the old anchor and take the link for
    // a query.
    endLinkCompletion();
    const QString link = QStringLiteral("[[") + title + QStringLiteral("]] ");
    const QString changed = text.left(anchor - 2) + link + text.mid(caret);
    editor->setText(changed);
    // Counted with the cleaned form of the link, whose length can differ from the raw one if the
    // title holds characters that cleaning alters.
    editor->setCursorPosition(int(anchor - 2 + QHTableEditModel::cleaned(link).size()));
}

void QHTableEditorSheet::backlinkHelperDidChooseNote(const QString &title, const QUuid &)
{
    insertChosenLink(title);
}

// An external file gives no link in a cell; the choice only ends the completion.
void QHTableEditorSheet::backlinkHelperDidChooseExternalFile(const QHExternalFileEntry &)
{
    endLinkCompletion();
}

void QHTableEditorSheet::backlinkHelperDidCommitText(const QString &text)
{
    insertChosenLink(text);
}

void QHTableEditorSheet::backlinkHelperDidDismiss()
{
    m_backlinkAnchor.reset();
}

// Takes a point in the grid's viewport and returns the picture or note link drawn there, with its
// rectangle in the same coordinates. It finds the links in the cell's text, lays that text out
// again and tests the point against where each link falls.
std::optional<QHTableEditorSheet::LinkUnderPoint> QHTableEditorSheet::linkUnderPoint(QPoint point) const
{
    const int row = m_tableView->rowAt(point.y());
    const int column = m_tableView->columnAt(point.x());
    if (row < 0 || column < 0 || row >= m_model->rowCount() || column >= m_model->columnCount())
        return std::nullopt;
    const QString text = m_model->cell(row, column);
    const QRect frame(m_tableView->columnViewportPosition(column), m_tableView->rowViewportPosition(row),
        m_tableView->columnWidth(column), m_tableView->rowHeight(row));
    struct Found {
        qsizetype start;
        qsizetype length;
        QString text;
        bool isImage;
    };
    QList<Found> found;
    if (text.contains(QLatin1String("!["))) {
        static const QRegularExpression images(QStringLiteral(R"(!\[([^\]]*)\]\(([^)\s]+)\))"));
        for (auto it = images.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // For "![cat](a.png)" the second capture is "a.png"; a size fragment is split off, and
            // a picture without a reference is passed over.
            const QString reference = QHInlineImageParser::splitSizeFragment(match.captured(2)).reference;
            if (!reference.isEmpty())
                found.append({ match.capturedStart(), match.capturedLength(), reference, true });
        }
    }
    // Pictures go first: in a cell where one was found, note links are not looked for at all.
    if (found.isEmpty() && text.contains(QLatin1String("[["))) {
        static const QRegularExpression links(QStringLiteral(R"(\[\[([^\]]+)\]\])"));
        for (auto it = links.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // The range covers the whole link with its brackets, while the title is only the part
            // before the first "|": "[[Plan | my plan]]" gives "Plan".
            found.append({ match.capturedStart(), match.capturedLength(),
                trimmedBlanks(match.captured(1).section(u'|', 0, 0)), false });
        }
    }
    if (found.isEmpty())
        return std::nullopt;
    // Font, wrapping and the margin of 2 pixels on each side (hence the width less 4) have to
    // agree with how the cell is drawn, or the rectangles found here miss the visible text.
    QTextLayout layout(text, m_cellFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const qreal width = std::max(1, frame.width() - 4);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Turns the viewport point into layout coordinates: with the cell's corner at (100, 40), the
    // point (130, 50) becomes (28, 8).
    const QPointF local = QPointF(point - frame.topLeft()) - QPointF(2, 2);
    for (const Found &each : found) {
        QRectF bounds;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // A link can wrap, so its overlap with each line is added to one rectangle. A link
            // over characters 10 to 30, with lines of 0 to 20 and 20 to 35, gives the pieces 10 to
            // 20 and 20 to 30; lines without overlap are skipped.
            const qsizetype from = std::max<qsizetype>(each.start, line.textStart());
            const qsizetype to = std::min<qsizetype>(each.start + each.length, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal x0 = line.cursorToX(int(from));
            const qreal x1 = line.cursorToX(int(to));
            // In right-to-left text the end lies left of the start, so the smaller x is the left
            // edge and the width is taken without its sign.
            bounds |= QRectF(std::min(x0, x1), line.y(), std::abs(x1 - x0), line.height());
        }
        bounds.adjust(-1, -1, 1, 1);
        if (bounds.contains(local))
            return LinkUnderPoint { each.text, bounds.translated(frame.topLeft() + QPointF(2, 2)).toAlignedRect(),
                each.isImage };
    }
    return std::nullopt;
}

// Called with each pointer position, or with no point once the pointer has left. A new link starts
// a half-second wait before its preview opens; leaving the link cancels the wait or closes the
// preview.
void QHTableEditorSheet::hoverPoint(const std::optional<QPoint> &point)
{
    if (!point) {
        dismissLinkPreview();
        return;
    }
    const std::optional<LinkUnderPoint> link = linkUnderPoint(*point);
    if (!link) {
        dismissLinkPreview();
        return;
    }
    // The same link is still under the pointer, so the running wait or open preview is left alone.
    // Without this each small movement would restart the timer.
    if (m_previewedLinkTitle == link->text)
        return;
    dismissLinkPreview();
    m_previewedLinkTitle = link->text;
    m_linkPreviewTimer = new QTimer(this);
    m_linkPreviewTimer->setSingleShot(true);
    m_linkPreviewTimer->setInterval(500);
    // The link is captured by value because the local one is gone when the timer fires.
    connect(m_linkPreviewTimer, &QTimer::timeout, this, [this, found = *link] {
        QHPopover *popover = nullptr;
        if (found.isImage) {
            popover = makeImagePreviewPopover ? makeImagePreviewPopover(found.text) : nullptr;
        } else {
            popover = new QHPopover(this);
            popover->setBehavior(QHPopover::Behavior::transient);
            popover->setContentWidget(new QHBacklinkPreviewViewController(std::nullopt, found.text));
            popover->setContentSize(QSize(QHBacklinkPreviewViewController::width, QHBacklinkPreviewViewController::height));
        }
        // Without a popover the remembered title stays set, so the same link is not tried again
        // until the pointer leaves it.
        if (!popover)
            return;
        m_linkPreview = popover;
        popover->showRelativeTo(found.rect, m_tableView->viewport(), Qt::BottomEdge);
    });
    m_linkPreviewTimer->start();
}

// Ends both stages of a preview, the wait and the open popover, and may be called when neither
// exists. Forgetting the title lets the same link be previewed again. deleteLater is used so that
// a call made from a signal of either object does not destroy it while it is still emitting.
void QHTableEditorSheet::dismissLinkPreview()
{
    if (m_linkPreviewTimer) {
        m_linkPreviewTimer->stop();
        m_linkPreviewTimer->deleteLater();
        m_linkPreviewTimer = nullptr;
    }
    m_previewedLinkTitle.reset();
    if (m_linkPreview) {
        m_linkPreview->close();
        m_linkPreview->deleteLater();
    }
    m_linkPreview = nullptr;
}
